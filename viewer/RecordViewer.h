// The record viewer's logic without its window: what a caller opens it with,
// how it reads the records in portions (formatted on the server, or on the
// client for a record that exists only there), pages through them both ways
// and changes the display format. The window (viewer/ui/FormForEntryMemo.h)
// shows what the engine holds.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"
#include "main/WorkstationSettings.h"
#include "viewer/PageRenderer.h"

#include <QString>
#include <QStringList>
#include <string>

class TPreparedJobs;

// The main window's provision state, which the viewer reads each time it uses
// it: the viewer does not block the main window, whose commands change this
// state while the viewer shows (a branch chosen, the provision-coefficient
// button released, a report's half-year).
class TViewerProvisionState {
public:
    virtual ~TViewerProvisionState() = default;
    // The half-year code: "0" autumn, "9" spring, empty for none.
    virtual std::string HalfYearCode() const = 0;
    // Empty for the main collection, else the branch code (code page 1251).
    virtual std::string BranchCode() const = 0;
    // The provision-coefficient button is shown and down.
    virtual bool CoefficientDown() const = 0;
    // The student query the provision calculation used for each record (the
    // line's object its MFN).
    virtual TStringList ProvisionQueries() const = 0;
    // The link pane's current item text and link key, and the text of the
    // search-type choice (UTF-8), which head the provision view's list.
    virtual std::string LinkItemText() const = 0;
    virtual std::string LinkKey() const = 0;
    virtual std::string SearchTypeText() const = 0;
};

// What a caller hands the viewer. The viewer keeps its own copies of the
// lists, so that a caller may change its lists while the viewer pages.
struct TViewerInput {
    // 0 the record of Record (client side), 1 the MFNs of Mfns, 2 the hits of
    // Query (with Filter), 3 the records of EditMfns, each in the database at
    // the same line of EditDatabases.
    int ViewMode = 1;
    // The database of the main window's current pane (modes 0 to 2).
    std::string Database;
    TStringList Mfns;            // line 0 the number of MFNs, then one MFN a line
    TSearchQuery Query;          // a search expression (UTF-8)
    TSequentialCondition Filter; // a sequential filter; empty for none
    TStringList EditMfns;        // MFNs as decimal text
    TStringList EditDatabases;   // the database of each
    TStringList Record;          // a record list
    std::string LocalFormat;     // mode 0: the format of the optimised entry
    // "1" when the main window is in its provision mode, otherwise empty.
    std::string ProvisionView;
    // The current search prefix of the main window (code page 1251).
    std::string SearchPrefix;
    // Raised while the main window shows similar records; with LinkPane, the
    // viewer was opened on the link pane.
    bool SimilarRecords = false;
    bool LinkPane = false;
    // The pane's display-format list: code, " - ", description (code page 1251).
    TStringList DisplayFormats;
    // The workstation's databases (upper case): links name only these.
    TStringList Databases;
    // Marks the viewer may change (the deletion buffer's): when given, the mark
    // box shows and changes whether the shown MFN is in the list (MFNs as text).
    TStringList *MarkedMfns = nullptr;

    // The main window's half-year, branch and provision view; null: no
    // half-year, the main collection and no provision view. In the provision
    // view (the coefficient button down, with queries) the students list
    // takes the record's query and its heading from there.
    const TViewerProvisionState *Provision = nullptr;

    // The edit panel (the add-contingent command): the pane's record list the
    // panel changes and Apply writes, the main window's kept contingents, and
    // the batch-job window that runs the queued jobs.
    TStringList *EditRecord = nullptr;
    TStringList *KeptContingents = nullptr;
    TPreparedJobs *JobHost = nullptr;

    // The workstation settings the main window holds, from which the viewer
    // reads every setting of the settings table; null: the table's defaults.
    const TWorkstationSettings *Settings = nullptr;
};

// The settings, or the settings table's defaults when there are none.
const TWorkstationSettings &ViewerSettings(const TWorkstationSettings *settings);

// The record the viewer shows.
struct TViewerRecord {
    int mfn = 0;          // negative for a logically deleted record
    std::string database; // the record's database
    std::string text;     // the formatted text, line breaks decoded (UTF-8)
    bool present = false; // false when the portion holds no such line
};

class TRecordViewerEngine {
public:
    // Resets to the first record and reads the first portion. optimisedEntry is
    // the text of the format list's last entry (the server's optimised
    // display), appended when the list does not end with it. entry is the
    // format entry to read with; -1 (or an entry the list lacks) the last one.
    // Returns the request's result (1 read; 7 another request is running,
    // nothing read).
    int Open(const TViewerInput &input, const QString &optimisedEntry, int entry = -1);

    const TViewerInput &Input() const { return input_; }
    int ViewMode() const { return input_.ViewMode; }
    // The format list (the last entry the optimised display) and the chosen entry.
    const QStringList &FormatEntries() const { return formats_; }
    int FormatEntry() const { return formatEntry_; }
    // The chosen format's name; empty for the optimised display.
    const std::string &FormatName() const { return formatName_; }

    // Moves one record on or back, reading a portion when the record lies
    // outside the one held. False when there is no such record.
    bool Next();
    bool Previous();
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    // Chooses a format entry. Modes 1 and 2 read the shown record's portion
    // again, mode 0 formats the record again; mode 3 uses the format from the
    // next record on. True when the shown record was formatted again.
    bool ChooseFormat(int entry);
    // The entry whose code (its text before the first blank) is name without
    // regard to case; -1 when no entry has that code.
    int FormatEntryOf(const std::string &name) const;
    // Chooses an entry without reading: the format applies from the next
    // portion read.
    void SelectFormat(int entry);

    // Replaces the portion by one formatted text (line breaks encoded) of
    // the shown record, as the edit panel shows its changes.
    void ShowText(const std::string &encodedText);

    TViewerRecord Current() const;
    // The shown record's database: the link record's in mode 3, else the pane's.
    std::string CurrentDatabase() const;
    int Index() const { return index_; }
    int Position() const { return position_; }
    // The number of records: the list's count, the search's hits, the link records.
    int Total() const;
    const TStringList &Portion() const { return portion_; }
    // For catalogue databases, the same records formatted by "(v691/)".
    const TStringList &Portion691() const { return portion691_; }

    // The window's caption for the shown record: base, the database, the total,
    // the position and the MFN (a deleted record's MFN shown without its sign).
    QString Caption(const QString &base) const;
    // How the viewer's pages are post-processed for the shown record.
    TRenderContext RenderContext() const;

    // The analogue textbooks of a record: when the database's analogue format
    // ([Display] CheckAnalog) answers "1", the codes it lists are searched with
    // the analogue prefix and the hits numbered as HTML lines. Empty when none.
    QString AnalogueList(int mfn, const std::string &database) const;

    // The settings the viewer was opened with (the table's defaults without any).
    const TWorkstationSettings &Settings() const { return ViewerSettings(input_.Settings); }

private:
    int readPortion(int start);
    int readOne(int index);
    // Formats the MFNs with the chosen format into the portion, and by "(v691/)"
    // for catalogue databases.
    int readFormatted(const std::string &database, const TStringList &mfns);
    void selectEntry(int entry);
    int formatLocal();
    std::string serverFormat() const;

    TViewerInput input_;
    QStringList formats_;
    int formatEntry_ = -1;
    std::string formatName_;
    TStringList portion_;
    TStringList portion691_;
    int index_ = 0;
    int position_ = 1;
    int total_ = 0;
};

// How the viewer's pages of a database are post-processed: barcodes as the
// workstation ini's [Main] BARCODEHEIGHT and BARCODETYPE give them (keys of
// the viewer alone, read on every call), no running numbers.
TRenderContext ViewerRenderContext(const std::string &database);

// [Display] MaxShowPortion (at least 1).
int ViewerPortionSize(const TWorkstationSettings &settings);
// Whether the viewer reads the "(v691/)" portion: any database but the
// university ([Main] NameVUZ) and the readers ([Main] NameRdr) database.
bool IsCatalogueDatabase(const TWorkstationSettings &settings, const std::string &database);

// What the main window asks of subsystems built after it: each is a small
// interface that the subsystem implements and the program hands to the main
// window (TFormBooks::SetSubsystems). Until a subsystem is there its pointer is
// null: the start-up skips the call and a command that needs it says so.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <QString>
#include <string>
#include <vector>

class TIniFile;
struct TPaneView;

// The record-entry library.
class TWorksheetLibrary {
public:
    virtual ~TWorksheetLibrary() = default;
    // Initialises the library with the workstation ini (at start-up and again
    // before every edit, so that the [WS] keys written just before take effect).
    virtual int WsInit(TIniFile &ini) = 0;
    // Shows the worksheet editor modally on the record list; an empty worksheet
    // and format let the library choose. 1 save, 2 exit, 10 to 18 the
    // navigation results, 20 restore, 21 saved after its question; -1 when
    // WsInit was never called, -2 when no database is known.
    virtual int WsEditRecords(const std::string &database, const std::string &worksheet,
                              const std::string &format, TStringList &record,
                              const QString &caption) = 0;
    // The pane's changed flag handed to the next edit (below 0: none).
    virtual void SetInitiallyChanged(int value) = 0;
    // After 16 or 18: the user chose to save the record first (it came back
    // with the result); the caller writes it before the command.
    virtual bool SavedBeforeCommand() const { return false; }
};

// The web navigator.
class TWebNavigator {
public:
    virtual ~TWebNavigator() = default;
    // Reads the [Navigator] settings of the workstation ini (once, at start-up).
    virtual void LoadNavigatorSettings(const TIniFile &ini) = 0;
    // Opens the navigator for browsing from its start page.
    virtual void Browse() = 0;
    // The refresh: the start address emptied, so that the next opening of
    // the navigator, a picker's too, starts afresh.
    virtual void EmptyStartAddress() = 0;
};

// The record viewer and the text viewer.
class TRecordViewer {
public:
    virtual ~TRecordViewer() = default;
    // Shows records of the current pane's database without waiting, as the
    // viewer lists of the state (TBooksState::Viewer) name them: view mode 1
    // the MFN list (line 0 the count), 2 the query with its filter, 3 the
    // edit lists; provisionView "1" in the provision mode.
    virtual void ShowRecords(int viewMode, const std::string &provisionView) = 0;
    // The same in the database named instead of the current pane's, for a
    // window that keeps the databases it was opened with while the panes may
    // take others. A viewer that knows no other database shows the current
    // pane's.
    virtual void ShowRecordsIn(const std::string &database, int viewMode) {
        (void)database;
        ShowRecords(viewMode, std::string());
    }
    // Brings a showing viewer to the front.
    virtual void Raise() = 0;
    // Closes the viewer when it is showing.
    virtual void Close() = 0;
    // Shows lines of text modally.
    virtual void ShowText(const TStringList &lines) = 0;
    // Hides the buttons of readers, of textbooks and of analogues, which mean
    // nothing for the records the log viewer shows; called before ShowRecords.
    virtual void HideReaderBookAnalogButtons() = 0;
    // The add-contingent command's viewer: the record of the view MFN list
    // (one MFN) in the current pane's database, shown modally with the edit
    // panel, which changes the pane's record list and keeps the record's
    // contingents in TBooksState::Viewer. The modal result: 6 applied.
    virtual int EditContingents() { return 0; }
    // Shows the records of an MFN list (line 0 the count) of the database
    // modally, over a modal window that would block a viewer shown without
    // waiting. With marks (MFNs as text) the viewer's mark box shows whether
    // each record is among them and changes them.
    virtual void ShowRecordsModal(const std::string &database, const TStringList &mfns,
                                  TStringList *marks) = 0;
};

// The workstation's own entry forms.
class TEntryForms {
public:
    virtual ~TEntryForms() = default;
    // Hides the subfield dialog's check box "Не предлагать больше задание
    // параметров вычисления ККО" (done when the main window is shown).
    virtual void HideCalculationQuestion() = 0;
    // The move command's parameter dialogs, true after OK: the subfield
    // dialog editing field 1 of a new record with the worksheet (the value is
    // that field's text), and the value-choice window over a menu.
    virtual bool EditWorksheetParameter(const std::string &worksheet, const std::string &database,
                                        const QString &caption, std::string &value) = 0;
    virtual bool ChooseMenuValue(const std::string &menu, const QString &caption,
                                 std::string &value) = 0;
    // The same subfield dialog answered by its "Дальше" button, shown in the
    // place of OK, for a command that asks one value after another.
    virtual bool EditWorksheetParameterNext(const std::string &worksheet,
                                            const std::string &database, const QString &caption,
                                            std::string &value) {
        return EditWorksheetParameter(worksheet, database, caption, value);
    }
    // The one-page worksheet dialog: the first page of the worksheet (name +
    // ".WS" of the current pane's database, loaded into the pane) over the
    // record; true after OK with the entered values in the record, which
    // Cancel leaves as it was.
    virtual bool EditRecordOnePage(const std::string &, const QString &, TStringList &) {
        return false;
    }
};

// --- provision commands: the calculation's parameter dialog ---
// The parameter dialog of the provision calculation, shown before each
// computation while [PRIVATE] PrModeCalcKKO is on; the entry forms implement it.
class TKKOParameterDialog {
public:
    virtual ~TKKOParameterDialog() = default;
    // Edits occurrence 1 of field 1 of the record with the worksheet of the
    // database. offerAgain comes in on and goes out as the user left the
    // dialog's "do not offer again" check box (unticked: on). True after OK.
    virtual bool EditKKOParameters(TStringList &record, const std::string &worksheet,
                                   const std::string &database, bool &offerAgain) = 0;
};
// --- end provision commands ---

// The curriculum, contingent and import windows.
class TCurriculumWindows {
public:
    virtual ~TCurriculumWindows() = default;
    // Closes the import window (done when the main window is shown).
    virtual void CloseImportWindow() = 0;
    // Makes the curriculum editor read its lists and trees again when next shown.
    virtual void ClearCurriculumLoaded() = 0;
};

// The batch-job, link-task and marked-records windows.
class TBatchWindows {
public:
    virtual ~TBatchWindows() = default;
    // The batch-job window over the records chosen in the pane the view
    // shows (its marks, its search or the whole database); its modal result.
    virtual int ShowBatchJobs(const TPaneView &view) = 0;
    // The record-linking window over the records to link (MFN texts; empty:
    // the search of the pane the view shows), handed over by the cataloguer
    // when handover is set; 1 when links were made.
    virtual int ShowLinkRecords(const TStringList &records, bool handover,
                                const TPaneView &view) = 0;
    // The marked-records window over the lines (brief text in UTF-8, the MFN
    // as object), each marked when its MFN is in chosen (MFN texts); after OK
    // (1) chosen holds the records the user left marked. Its filter searches
    // the transfer pane's database within the pane's query (UTF-8). Its modal
    // result.
    virtual int ShowMarkedRecords(const TStringList &, TStringList &, const TSearchQuery &) {
        return 0;
    }
    // The deletion buffer over the records (MFNs) of the database with the
    // column list and the deletion job, under the caption; with a work
    // programme's term (8-bit) it also offers to delete only that work
    // programme. Its modal result (0 when it was not shown).
    virtual int ShowDataDeletion(const std::string &, const std::string &, const std::string &,
                                 const std::vector<int> &, const QString &, const std::string *) {
        return 0;
    }
};

// The batch-job window running one prepared job over one record, shown
// modally with its protocol on screen (the record viewer's Apply).
class TPreparedJobs {
public:
    virtual ~TPreparedJobs() = default;
    // Empties the current job name.
    virtual void ClearCurrentJob() = 0;
    // Runs the job of the current pane's database over the record; text991
    // (UTF-8, empty for none) goes into the record's field 991 for the run.
    // The window's caption and the protocol's first line name the job.
    // Returns the window's modal result (1 when the run ended).
    virtual int RunPreparedJob(const std::string &job, int mfn, const std::string &text991) = 0;
};

// How a batch recomputation ended.
struct TLinkCorrectionEnd {
    // False when part of the records was not recomputed (a failed search or
    // read, which the last line says).
    bool Complete = true;
    // The batch interrupt flag stopped it between portions: the first of its
    // lines is the interruption line, which goes to the top of the protocol
    // window, above what the window already holds.
    bool Interrupted = false;
};

// The provision engine's batch recomputation (used by the move command).
class TLinkCorrection {
public:
    virtual ~TLinkCorrection() = default;
    // Recomputes the book-provision values of catalogue records of the current
    // pane's database and stores them in field `tag`: the query's hits, else
    // the MFNs (one a line, no count line), else every record with field 691.
    // Its protocol lines (8-bit) are appended to protocol.
    virtual TLinkCorrectionEnd RunLinkCorrection(int tag, bool actualize,
                                                 const std::string &academicYears,
                                                 const TSearchQuery &query, const TStringList &mfns,
                                                 const std::string &modeSpec,
                                                 bool collectReaderKeys, TStringList &protocol) = 0;
    // The job of the run the recomputation belongs to, which an interruption
    // line names.
    virtual void SetJobName(const std::string &jobName) = 0;
};

// A window of a later subsystem that a tool button (and its menu item, when
// it has one) opens; it prepares and tidies up what its command needs.
class TServiceWindow {
public:
    virtual ~TServiceWindow() = default;
    virtual void Show() = 0;
};

// The implementations the program hands over; any may be null.
struct TSubsystems {
    TWorksheetLibrary *Worksheets = nullptr;
    TWebNavigator *Navigator = nullptr;
    TRecordViewer *Viewer = nullptr;
    TEntryForms *EntryForms = nullptr;
    TCurriculumWindows *Curriculum = nullptr;
    TBatchWindows *Batch = nullptr;
    TLinkCorrection *LinkCorrection = nullptr;
    // Provision commands.
    TKKOParameterDialog *KKOParameters = nullptr;
    // The service windows. While one is null its tool button and menu item
    // are hidden (the batch job and the link-records command follow Batch).
    TServiceWindow *ReferenceLists = nullptr; // "Формирование справочников"
    TServiceWindow *CurriculumPlan = nullptr; // "Учебный план"
    TServiceWindow *StudentNumbers = nullptr; // "Ввод количества студентов"
    TServiceWindow *Reformat = nullptr;       // "Переформатирование БД"
    TServiceWindow *Import = nullptr;         // "Импорт из XML-CSV-XLS"
    TServiceWindow *Statistics = nullptr;     // "Оперативная статистика"
    TServiceWindow *DataDeletion = nullptr;   // "Удаление данных в записи"
};

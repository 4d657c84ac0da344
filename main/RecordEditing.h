// Editing a pane's records in the worksheet editor: collecting the records
// (the marked ones, the records of the marked terms, the whole search when
// everything is marked, or the current row's), the edit loop over the
// record-entry library with every result it gives, and saving a record with
// the format-logic check and command "D". The lists live in the state's
// viewer area (EditMfns, EditDatabases, EditedRecords), which the record
// viewer reads too.
#pragma once

#include "main/BooksState.h"

#include <QString>
#include <string>

class TGridAccess;
class TIniFile;
class TWorksheetLibrary;

// What the edit loop needs of the main window.
class TRecordEditHost {
public:
    virtual ~TRecordEditHost() = default;
    virtual void CloseViewer() = 0;
    // The protocol window with one line, modally.
    virtual void ShowProtocol(const QString &caption, const QString &line) = 0;
    // The link command over the edited records.
    virtual void RunLinkCommand() = 0;
};

// The pane's grids: the first one (term list or brief list) and whether it is
// shown, the grid whose current row names a record.
struct TEditPaneGrids {
    bool FirstGridShown = false;
    const TGridAccess *FirstGrid = nullptr;
    const TGridAccess *ShownGrid = nullptr;
};

// What CollectEditRecords returns when every record of a table is marked and
// none was found, or when the current term cannot be searched: the editor is
// not opened.
inline constexpr int kNothingToEdit = -1;

// Fills the edit lists from the pane; returns the mode (1 when the edit
// database list names each record's database, else 0), or kNothingToEdit.
// The link table's all-marked flag with no marked row (select all over a
// computed provision table or a table built whole) stands for every record
// row of the table shown.
int CollectEditRecords(TBooksState &state, int pane, const TEditPaneGrids &grids);

struct TEditLoopResult {
    int Result = 0; // the last save's MFN, 0 nothing saved, -1 refused by the check
    QString Protocol;
};

// The edit loop over the edit lists.
TEditLoopResult RunRecordEditor(TBooksState &state, TIniFile &ini, TWorksheetLibrary &library,
                                TRecordEditHost &host, int mode);

// Checks and writes one record: its MFN when written, 0 when the server
// refused it or gave no answer, -1 when the format-logic check refused it
// (the record is then not written). Messages are appended to protocol in code
// page 1251.
int SaveEditedRecords(TBooksState &state, const std::string &database, TStringList &record,
                      std::string &protocol);

// Collects and edits; the loop's result.
int EditPaneRecords(TBooksState &state, TIniFile &ini, TWorksheetLibrary &library,
                    TRecordEditHost &host, int pane, const TEditPaneGrids &grids);

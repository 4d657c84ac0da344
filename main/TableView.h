// The table view's logic: the buffer of the tables kept during the run, the
// worksheet table of field 691 built from the link pane's records, and the
// saving of a table as a text file for a spreadsheet or a web page.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <QStringList>
#include <string>

class TBooksState;
class TGridAccess;
class TProgressDisplay;

// The tables kept during the run. Lines: per grid row the cells of columns 1
// to the last, each followed by "&&&", and after each table one closing
// line. Names: one line per table. Starts: per table the index of its first
// line (decimal text) with its column count as object.
struct TTableBuffer {
    TStringList Lines;
    TStringList Names;
    TStringList Starts;

    int Count() const { return Starts.Count(); }
    // Appends the grid (header row included) as a new table; sourceColumns
    // fixes the closing line ("&&&" once per column after the first; empty
    // for 0).
    void Keep(const TGridAccess &grid, int sourceColumns, const std::string &name);
    // Table k into the grid (every cell emptied first); false for no such table.
    bool Restore(int k, TGridAccess &grid) const;
};

// The forms a table is saved in, by the save dialog's filter position.
enum class TTableSaveForm { Tab = 1, Separator = 2, Blank = 3, Html = 4 };

// The form and the extension of the save dialog's filter (1-based) in the
// table view or in the list view.
TTableSaveForm TableSaveForm(bool tableView, int filterIndex);
QString TableSaveExtension(bool tableView, int filterIndex);
// The name with the extension appended when the file's own name (not its
// folders) holds no ".".
QString TableSaveFileName(const QString &chosen, bool tableView, int filterIndex);

// The file's lines in code page 1251: the title, then every grid row with
// every column (the empty column 0 too). A cell holding the separator, a
// double quote or a line break is quoted in the separator form (inner quotes
// doubled); "&", "<", ">" and '"' are escaped in the HTML form.
TStringList TableSaveLines(const TGridAccess &grid, const QString &title, TTableSaveForm form,
                           const std::string &separator);
// Writes the lines with CR LF after each through the safe writer; false, and
// the file as it was, when any of it cannot be written.
bool WriteTableFile(const QString &path, const TStringList &lines);

// The columns of a subfield worksheet as the table view shows them: titles
// and the row format ("'&&&&&'" before each column's format, a blank for
// column 0).
struct TWssTableColumns {
    QStringList Titles; // column 1 on
    std::string RowFormat;
};
bool WssTableColumns(const TStringList &worksheet, TWssTableColumns &columns);

// What building the worksheet table left for the window.
struct TWssTableResult {
    bool WorksheetMissing = false;
    // The distinct databases of the records when there are more than one.
    QStringList Databases;
    // The rows filled stopped at the interrupt.
    bool Interrupted = false;
};

// Builds the table of the link pane's records (their brief lines) by the
// worksheet, read from the current pane's database folder: the grid gets the
// worksheet's columns and one row per table row. With further catalogue
// databases the records are read from each one's database. The worksheet name
// gets ".wss" unless it holds ".wss" or ".WSS".
TWssTableResult BuildWssTable(TBooksState &state, TGridAccess &grid, std::string worksheet,
                              TProgressDisplay *progress);

// The brief list in one column: rows 1 and down take the link pane's brief
// lines; with [PRIVATE] ShowAnalog a line is cut before "!!!".
void FillBriefListTable(const TBooksState &state, TGridAccess &grid, bool cutAnalogues);

// What the link pane's table button copies into the table view.
enum class TTableViewSource {
    DisplayTable,   // the read-only result table, copied unchanged
    ProvisionTable, // the provision table shown by its toggle, copied unchanged
    Table691,       // the whole brief list is loaded: the table of field 691
    BriefList,      // the brief list in one column
    WholeTable,     // every row of the link table
};
TTableViewSource ChooseTableViewSource(const TBooksState &state, bool provisionDown,
                                       bool table693Down);

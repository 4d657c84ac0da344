// The search items of the panes: which item lists a database choice takes, the
// transfer formats of an item, the table worksheet that turns a search item
// into a record table, and the requests a search-type choice makes.
#pragma once

#include "common/StringList.h"
#include "main/PaneDatabase.h"

#include <string>
#include <vector>

class TWorkstationSettings;

// The current search item lists of the left pane, each indexed by the item
// index of the left search-type combo (8-bit texts as the settings hold them).
struct TSearchItemLists {
    TStringList Prefixes;
    // Menus that decode terms into the term list's last column.
    TStringList Menus;
    TStringList Names;
    TStringList LeftTables;
    TStringList StudentTables;
    // Formats of the link pane: key, search, title, brief, and its table worksheet.
    TStringList KeyFormats;
    TStringList SearchFormats;
    TStringList TitleFormats;
    TStringList BriefFormats;
    TStringList LinkTables;
    TStringList ProvisionTables;
    TStringList SemesterFormats;
    TStringList SemesterValues;
    // Catalogues: the switch that offers the title search in the right pane.
    TStringList TitleSwitches;
};

// The current item lists of the right pane.
struct TTransferItemLists {
    TStringList Prefixes;
    TStringList Menus;
    TStringList Names;
    TStringList Tables;
    TStringList DeleteTables;
    TStringList DeleteCaptions;
    TStringList DeleteJobs;
};

// Copies the lists that fit the kind of the left database; with the
// university database on the left the link lists follow the link database.
void CopySearchItemLists(const TWorkstationSettings &settings, TDatabaseKind left,
                         TDatabaseKind link, TSearchItemLists &lists);
// With the university database on the left: the link lists of the link database's kind.
void CopyLinkItemLists(const TWorkstationSettings &settings, TDatabaseKind link,
                       TSearchItemLists &lists);
void CopyTransferItemLists(const TWorkstationSettings &settings, TDatabaseKind right,
                           TTransferItemLists &lists);

// A transfer: the format and the job of an item (both empty when there is none).
struct TTransferPair {
    std::string Format;
    std::string Job;
};
TTransferPair LeftToRightTransfer(const TWorkstationSettings &settings, TDatabaseKind left,
                                  TDatabaseKind right, int item);
TTransferPair LinkToRightTransfer(const TWorkstationSettings &settings, TDatabaseKind link,
                                  TDatabaseKind right, int item);

// A worksheet name as the panes keep it: upper-cased, ".WSS" appended when missing.
std::string TableWorksheetName(const std::string &entry);
// A file name with the extension appended when the name has no "." (worksheets)
// or does not already end in it (menus, in either case).
std::string WorksheetFileName(const std::string &name);
std::string MenuFileName(const std::string &name);

// One column of a table worksheet (".WSS"): line 0 is the number of columns N;
// column k is described by the ten lines from line 10 x (k - 1) + 1.
struct TTableColumn {
    std::string Title;
    std::string InputMode;
    std::string ModeParameter;
    std::string Format;
};
// The columns of a table worksheet; missing lines give empty entries, a count
// that is no number or not positive gives no columns.
std::vector<TTableColumn> ReadTableWorksheet(const TStringList &lines);
// The row format: "'&&&&&'" before every column's format, a blank for column 0.
std::string TableRowFormat(const std::vector<TTableColumn> &columns);

// A menu file's lines up to its end mark ("*****" or any line beginning with
// "*" in the code position), as pairs of code and text.
TStringList MenuPairs(const TStringList &menu);

// The number of records of a prefix: "K" for the prefix followed by "$" (line 1
// of the answer; 0 when the answer has fewer than two lines).
int CountPrefixRecords(const std::string &database, const std::string &prefixUtf8);

// "&uf('+1')," on MFN 1 of the database, so that the server's format variables
// start empty; the answer is not used.
void ResetFormatVariables(const std::string &database);

// Opening a database in a pane of the main window and loading a worksheet of
// the pane's database. Every window that works on a database does so through
// a pane: it sets the current pane index and, when the pane holds another
// database, opens the database there first.
#pragma once

#include "common/StringList.h"

#include <string>
#include <string_view>

class TBooksState;
struct TEntryContext;

// Opens the database in the pane of the current pane index: state 3, flags
// cleared, the name stored, the maximum MFN from command "O"; then one group
// read of the format menu, the second menu, the default worksheet, the
// worksheet-choice file and the format-choice file of the database's folder,
// which fills the pane's menus and format choice and leaves the files in the
// client file cache. 0, or -1 after the warning when the server refuses the
// database (its lists then stay as they were).
int OpenPaneDatabase(TBooksState &state, const std::string &dbName);

// Loads the worksheet name + ".WS" of the current pane's database into the
// pane: its field lines, page names and an empty list of parsed lines. False
// when the file gives no lines or its page or field counts are not numbers.
bool LoadWorksheetMy(TBooksState &state, const std::string &wsName);

// A menu (pairs of code and text up to a code beginning with "*") as entries
// of the upper-case code and " - " and the text (the code alone when the text
// is empty), leaving out codes that begin with the given prefix.
void ReadFormatMenu(const TStringList &menu, std::string_view hiddenPrefix, TStringList &entries);

// The format-choice file as the pane's table of key values and format names;
// a first line that is no positive tag becomes the choice expression.
void ReadFormatChoice(const TStringList &file, TEntryContext &pane);

// The server file references of the five files a pane opening reads.
TStringList PaneFileReferences(const TBooksState &state, const std::string &dbName);

class TWorkstationSettings;

// The kinds of database the panes tell apart by name (compared exactly).
enum class TDatabaseKind { University, Readers, Catalogue };
TDatabaseKind DatabaseKind(const TWorkstationSettings &settings, const std::string &dbName);

// The names of the search items the left pane offers for a database of that
// kind, and of the transfer items the right pane offers.
const TStringList &SearchItemNames(const TWorkstationSettings &settings, TDatabaseKind kind);
const TStringList &TransferItemNames(const TWorkstationSettings &settings, TDatabaseKind kind);

// The steps of the workstation's start-up that need no window: the login name
// and [PRIVATE] FIO, the settings and reader mode, the one group read of the
// database list, the character tables and the menus the start-up needs, the
// filtering of the database list, the upper-case table, purpose codes,
// category delimiters, branches, the link menu and the access rights. The main
// window runs them in its start-up timer and applies the results to its controls.
#pragma once

#include "common/StringList.h"

#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

class TBooksState;
class TWorkstationSettings;

// Keeps the login name; when [PRIVATE] FIO differs from it (without regard to
// case), adds "FIO=" + the name to the changed-settings list and writes it
// into the workstation ini.
void KeepLoginName(TBooksState &state, const std::string &loginName);

// Reads the workstation settings from the workstation ini and the values the
// state derives from them (the private database, the first form of study).
void ReadWorkstationSettings(TBooksState &state);

// Reader mode ([MAIN] ReaderMode above 0): the rights it switches off and on,
// and the transfer pane it hides.
void ApplyReaderMode(TWorkstationSettings &settings);
bool ReaderMode(const TWorkstationSettings &settings);

// [PRIVATE] DBN, or "KVCAT" when that is empty.
std::string PrivateDatabaseName(const TWorkstationSettings &settings);
// The database opened in the left and right panes at start: [Main]
// NameDbnStart, else the university database; in reader mode the private database.
std::string StartDatabaseName(const TWorkstationSettings &settings);

// The references of the database list and the two character tables.
std::string DatabaseListReference(const TWorkstationSettings &settings);
std::string UpperCaseTableReference(const TWorkstationSettings &settings);
std::string AlphabetTableReference(const TWorkstationSettings &settings);

// Reads, in one request, every file the start-up needs that is not cached yet:
// the database list, the two character tables, the three menus of the
// university database, the purpose codes, category delimiters, branches and
// the link menu of the start database; all of them stay in the client file
// cache. Returns the request's result; `databaseList` gets the list's lines
// and `found` whether the server gave the list at all.
int FetchStartupFiles(const TBooksState &state, TStringList &databaseList, bool &found);

// The database list's pairs of lines (name, description) up to the first line
// beginning with "*", filtered: service databases (except the university
// database and "KVCAT"), the readers database without readers access, the
// complement database unless it is offered, and in reader mode the databases
// of the reader-mode list (again except the university database and "KVCAT")
// and the complement database. `list` gets the upper-case names (object -1 for
// a name written with a leading "-"), `items` the combo texts "name - description".
void FilterDatabaseList(const TBooksState &state, const TStringList &fileLines, TStringList &list,
                        QStringList &items);
// The object the readers database ([Main] NameRdr) takes in the filtered list:
// -1 when the list file writes it with a leading "-", else 0 (also when the
// file does not name it).
int ReadersDatabaseObject(const TWorkstationSettings &settings, const TStringList &fileLines);
// Readers access switched on or off after the start: the readers database
// joins the filtered list with its object, or every entry of its name leaves it.
void SwitchReadersDatabase(TBooksState &state, bool on);

// The formatter's upper-case table from the server's table of character codes
// separated by blanks; the system's upper case when it gives no code.
std::string UpperCaseTableFrom(const TStringList &tableLines);

// Purpose codes: the first line of each pair, upper case, in UTF-8, up to an
// empty line or one beginning with "*".
void ReadPurposeCodes(const TStringList &menu, TStringList &codes);
// Category delimiters: every line in UTF-8 and upper case.
void ReadCategoryDelimiters(const TStringList &menu, TStringList &delimiters);
// Branches: "code (name)" (the code alone without a name) for each pair up
// to a code line "*****", the object the index of the code's line.
void ReadBranches(const TStringList &menu, TStringList &branches);
// The link menu's lines up to the first beginning with "*".
void ReadLinkMenu(const TStringList &menu, TStringList &lines);

// Reads the menus of the start-up (from the client file cache after
// FetchStartupFiles): forms and kinds of study, purpose codes, category
// delimiters, branches. The link menu is read later, from the database then
// current (ReadLinkMenuOfPane).
void ReadStartupMenus(TBooksState &state);
void ReadLinkMenuOfPane(TBooksState &state);

// A tool button or menu item of the main window and whether a right shows it.
struct TControlSwitch {
    std::string_view objectName;
    bool on;
};
// The rights' effect: tool buttons shown or hidden, menu items enabled or disabled.
std::vector<TControlSwitch> AccessRightButtons(const TWorkstationSettings &settings);
std::vector<TControlSwitch> AccessRightMenuItems(const TWorkstationSettings &settings);

// The index of the first item whose name (the text before the first blank)
// equals the name without regard to case; -1 when none.
int FindDatabaseItem(const QStringList &items, const std::string &name);
// The index of the first item that begins with the prefix (without regard to
// case); -1 when none.
int FindItemByPrefix(const QStringList &items, const std::string &prefix);
// The database name of a combo item: the text before the first blank, 8-bit.
std::string DatabaseOfItem(const QString &item);

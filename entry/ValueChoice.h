// The value-choice window of the workstation's entry forms without its
// widgets: what a mode parameter names (a menu, a dictionary, a tree menu),
// the menu rows and their key search, the value a formatted dictionary
// answer gives, and which choice rows have a tool at all.
#pragma once

#include "common/StringList.h"

#include <string>
#include <vector>

class TIniFile;

// A menu parameter: name, optionally "\" + folder part, optionally "\" +
// search column (1 codes, 2 texts). A folder part holding "SYS" is the system
// folder (path code 0), or with ",1" the folder of the database list (path
// code 1); any other the current database's folder (path code 10).
struct TMenuParameter {
    std::string PathCode;
    std::string Database;
    std::string Name;
    int SearchColumn = 0;
};
TMenuParameter ParseMenuParameter(const std::string &currentDatabase, const std::string &parameter);

// A dictionary parameter: database "," prefix "," format part. The database
// is upper-cased; empty, it is the current database; "@" + section "/" + key
// "/" + default is that key of the workstation ini, its default when the key
// is missing, or the current database when both are empty. A key that is
// there but empty gives the default in the value-choice windows, and the
// current database in the multi-choice of terms.
enum class TEmptyIniKey { TakesDefault, TakesCurrentDatabase };
struct TDictionParameter {
    std::string Database;
    std::string Prefix;
    std::string Format;
};
TDictionParameter ParseDictionParameter(const std::string &currentDatabase,
                                        const std::string &parameter, const TIniFile &ini,
                                        TEmptyIniKey emptyKey = TEmptyIniKey::TakesDefault);

// A tree parameter: name, optionally "\" + folder part, optionally "\" +
// separator (kept as written); the folder part holding "SYS" is the system
// folder, any other the given database's folder.
struct TTreeParameter {
    std::string PathCode;
    std::string Database;
    std::string Name;
    std::string Separator;
};
TTreeParameter ParseTreeParameter(const std::string &database, const std::string &parameter);

// The tree-menu pickers' parameter, also read by the record editor's
// value-choice window: the file name, optionally "\" and a rest (ASCII
// letters upper-cased); a further "\" in the rest gives the delimiter after
// it and cuts the rest before it; a rest holding "SYS" is the system folder,
// any other the given database's.
TTreeParameter ParseMultiTreeParameter(const std::string &database, const std::string &parameter);

// The menu's rows: its lines cut before the first "*****" or 0x1A line, in
// pairs of code and text (a last code without text is no row).
struct TMenuRow {
    std::string Code;
    std::string Text;
};
std::vector<TMenuRow> MenuRows(const TStringList &lines);
// The rows in the order of the search column's texts (1 codes, 2 texts),
// compared without regard to case; file order for column 0.
void SortMenuRows(std::vector<TMenuRow> &rows, int searchColumn);
// The orders the rows stand in: the load's (the upper-cased texts' bytes), or
// after a title click the grids' text order (compareAlphabetically).
enum class TMenuOrder { Bytes, Alphabet };
// The first row whose search-column text, cut to the typed text's length and
// upper-cased, is not smaller than the typed text in the rows' order; the last
// row when none.
int MenuKeyRow(const std::vector<TMenuRow> &rows, int searchColumn, const std::string &typed,
               TMenuOrder order = TMenuOrder::Bytes);
// The row whose code equals the value (8-bit); 0 when none does.
int MenuValueRow(const std::vector<TMenuRow> &rows, const std::string &value);

// The value of one term formatted by the server (command "H" with a format):
// with at least two answer lines the second, decoded from wire form, gives
// the result lines; with at least three, the first result line's third
// "#"-separated part n selects result line n + 1 (line 2 when there are fewer
// than n + 2). Empty when the answer cannot be read so.
std::string FormattedTermValue(const TStringList &answer);

// The multiple-choice pickers' menu parameter: the file name, optionally "\"
// and a rest (upper-cased); a further "\" in the rest gives the sort column
// after it (1 codes, 2 texts, else 0) and cuts the rest before it; a rest
// holding "SYS" is the system folder, any other the current database's.
TMenuParameter ParseMultiMenuParameter(const std::string &currentDatabase,
                                       const std::string &parameter);

// The chosen values joined by a result format: "D" prefix|suffix around each
// value; "L^" + codes, each value a subfield of the next code (values beyond
// the codes dropped); "L" + prefix before each value; "R" + separator between
// them; any other first character: the values run together.
std::string JoinChosenValues(const std::string &resultFormat, const TStringList &values);

// The editors that open the pickers of a row's input mode: the record-entry
// library's (record editor, subfield editor, table input) and the
// workstation's own forms (parameter dialog and subfield editor).
enum class TToolEditor { Library, Workstation };

// A choice row (1 menu, 2 dictionary, 3 rubricator, 6 tree menu) gives one
// value through the value-choice window; with entry 9 (its result format) set
// it takes several, which only the mode's multi-choice picker gives. Where
// the editor has none for the mode the row has no tool: its button is not
// shown and the tool's command does nothing, since one chosen value is not
// what the row asks for. No editor has one for the rubricator behind the
// button (the record editor takes its several rubrics by F3); the
// workstation's own forms have none for the tree menu either.
bool SeveralValuesHaveNoTool(int mode, const std::string &resultFormat, TToolEditor editor);

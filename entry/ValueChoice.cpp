/*
 * Turns a value-choice row's mode parameter into the folder code, database and file name to read,
 * and handles the menu rows the window shows. It builds rows from a menu file's lines, orders them
 * by a search column, and finds a row by typed key or by stored code. It also picks the value out
 * of a formatted dictionary answer, joins several chosen values by a result format, and tells
 * which row modes have no picker. None of the functions keep state. The window parses the
 * parameter for its mode, then builds, sorts and searches the rows it got.
 */
#include "entry/ValueChoice.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MenuFiles.h"
#include "common/RecordList.h"
#include "common/SortHelpers.h"

#include <algorithm>

namespace {

// Splits on every backslash and keeps empty parts, so "a\\\\b" gives "a", "" and "b". Text with no
// backslash, even empty text, gives one part, so the result is never empty and callers may read
// parts[0] without a check.
std::vector<std::string> splitBackslashes(const std::string &text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('\\', start);
        // When no backslash remains, slash - start is huge and substr takes the rest of the text.
        parts.push_back(text.substr(start, slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// Column 1 searches the codes; any other column, 0 included, searches the texts. Both are
// upper-cased through cp1251UpperCase, so comparisons of search texts ignore case.
std::string searchText(const TMenuRow &row, int column) {
    return cp1251UpperCase(column == 1 ? row.Code : row.Text);
}

} // namespace

TMenuParameter ParseMenuParameter(const std::string &currentDatabase,
                                  const std::string &parameter) {
    const std::vector<std::string> parts = splitBackslashes(parameter);
    TMenuParameter menu;
    menu.Name = parts[0];
    // Only the second part is checked for the folder, and it is upper-cased first, so "sys" counts
    // too.
    const std::string folder = parts.size() > 1 ? cp1251UpperCase(parts[1]) : std::string();
    if (folder.find("SYS") != std::string::npos) {
        // ",1" anywhere in the folder part, as in "SYS,1", gives path code 1; plain "SYS" gives 0.
        // Only the current-database folder carries a database name.
        menu.PathCode = folder.find(",1") != std::string::npos ? "1" : "0";
    } else {
        menu.PathCode = "10";
        menu.Database = currentDatabase;
    }
    if (parts.size() > 2) {
        // Any third part that is not 1 or 2 leaves search column 0, which means no key search.
        const int column = StrToIntOrZero(parts[2]);
        menu.SearchColumn = column == 1 || column == 2 ? column : 0;
    }
    return menu;
}

TDictionParameter ParseDictionParameter(const std::string &currentDatabase,
                                        const std::string &parameter, const TIniFile &ini,
                                        TEmptyIniKey emptyKey) {
    TDictionParameter dictionary;
    // The text before the first comma is the database, up to the second comma the prefix, and the
    // rest the format. "IBIS,T=,fmt,x" gives prefix "T=" and format "fmt,x", because only two
    // commas split. Without a second comma the prefix runs to the end.
    const std::size_t first = parameter.find(',');
    std::string database = parameter.substr(0, first);
    if (first != std::string::npos) {
        const std::size_t second = parameter.find(',', first + 1);
        dictionary.Prefix = parameter.substr(first + 1, second - first - 1);
        if (second != std::string::npos)
            dictionary.Format = parameter.substr(second + 1);
    }
    // "@Main/DB/IBIS" gives section Main, key DB and fallback IBIS.
    if (!database.empty() && database[0] == '@') {
        const std::string spec = database.substr(1);
        const std::size_t a = spec.find('/');
        // b stays npos when there is no first slash, so key and fallback are then both empty.
        const std::size_t b = a == std::string::npos ? a : spec.find('/', a + 1);
        const std::string section = spec.substr(0, a);
        const std::string key =
            a == std::string::npos ? std::string() : spec.substr(a + 1, b - a - 1);
        const std::string fallback = b == std::string::npos ? std::string() : spec.substr(b + 1);
        // Here the fallback is only ReadString's default. Whatever it returns, empty included, is
        // kept, and an empty result becomes the current database below.
        if (emptyKey == TEmptyIniKey::TakesCurrentDatabase) {
            database = ini.ReadString(section, key, fallback);
        } else {
            // Otherwise an empty result, for whatever reason, is replaced by the parameter's
            // fallback.
            database = ini.ReadString(section, key, "");
            if (database.empty())
                database = fallback;
        }
    }
    // The current database is used as given; any other name is upper-cased.
    dictionary.Database = database.empty() ? currentDatabase : cp1251UpperCase(database);
    return dictionary;
}

TTreeParameter ParseTreeParameter(const std::string &database, const std::string &parameter) {
    const std::vector<std::string> parts = splitBackslashes(parameter);
    TTreeParameter tree;
    tree.Name = parts[0];
    // Unlike the menu parameter, any "SYS" folder gives path code 0; there is no ",1" case.
    const std::string folder = parts.size() > 1 ? cp1251UpperCase(parts[1]) : std::string();
    if (folder.find("SYS") != std::string::npos) {
        tree.PathCode = "0";
    } else {
        tree.PathCode = "10";
        tree.Database = database;
    }
    // The separator keeps its case, since only the folder part was upper-cased.
    if (parts.size() > 2)
        tree.Separator = parts[2];
    return tree;
}

// Everything after the first backslash is upper-cased before the second backslash is looked for,
// so the separator is upper-cased too, unlike in ParseTreeParameter. "T\\sys\\x" gives name T,
// path code 0 and separator "X".
TTreeParameter ParseMultiTreeParameter(const std::string &database, const std::string &parameter) {
    TTreeParameter tree;
    const std::size_t slash = parameter.find('\\');
    tree.Name = parameter.substr(0, slash);
    std::string rest =
        slash == std::string::npos ? std::string() : asciiUpperCase(parameter.substr(slash + 1));
    const std::size_t second = rest.find('\\');
    if (second != std::string::npos) {
        tree.Separator = rest.substr(second + 1);
        rest.resize(second);
    }
    if (rest.find("SYS") != std::string::npos) {
        tree.PathCode = "0";
    } else {
        tree.PathCode = "10";
        tree.Database = database;
    }
    return tree;
}

std::vector<TMenuRow> MenuRows(const TStringList &lines) {
    // Lines are read two at a time. i + 1 < Count drops an odd last line, so 5 lines make 2 rows.
    const TStringList pairs = MenuPairs(lines, TMenuEnd::EndLineOrEofMark);
    std::vector<TMenuRow> rows;
    for (int i = 0; i + 1 < pairs.Count(); i += 2)
        rows.push_back({pairs[i], pairs[i + 1]});
    return rows;
}

// Columns other than 1 and 2 keep file order. stable_sort keeps file order among rows whose
// upper-cased keys are equal. The comparison is bytewise, through std::string's less-than.
void SortMenuRows(std::vector<TMenuRow> &rows, int searchColumn) {
    if (searchColumn != 1 && searchColumn != 2)
        return;
    std::stable_sort(rows.begin(), rows.end(),
                     [searchColumn](const TMenuRow &a, const TMenuRow &b) {
                         return searchText(a, searchColumn) < searchText(b, searchColumn);
                     });
}

// Scans the rows in order and compares each search text, cut to the typed length, with the
// upper-cased key, by bytes or by compareAlphabetically. For rows ABC, ABD and B, typed "az" gives
// 2, because "AB" < "AZ" twice and then "B" >= "AZ". An empty typed text matches row 0.
int MenuKeyRow(const std::vector<TMenuRow> &rows, int searchColumn, const std::string &typed,
               TMenuOrder order) {
    // -1 only for no rows; the caller then moves nothing.
    if (rows.empty())
        return -1;
    const std::string key = cp1251UpperCase(typed);
    const QString wideKey = AnsiToWide(key);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string text = searchText(rows[r], searchColumn).substr(0, key.size());
        if (order == TMenuOrder::Bytes ? text >= key
                                       : compareAlphabetically(AnsiToWide(text), wideKey) >= 0)
            return static_cast<int>(r);
    }
    // A key above every row lands on the last row, not -1.
    return static_cast<int>(rows.size()) - 1;
}

// Looks for an exact, case-sensitive code match, and the first of any duplicates wins. With no
// match, or no rows, it returns 0, the first row.
int MenuValueRow(const std::vector<TMenuRow> &rows, const std::string &value) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].Code == value)
            return static_cast<int>(r);
    }
    return 0;
}

// For head "a#b#3#c" the loop stops past the second '#', so n = 3. With 5 result lines, 3 + 2 <= 5
// selects result[4]. A negative or too large n selects result[2], which exists because Count >= 3.
std::string FormattedTermValue(const TStringList &answer) {
    if (answer.Count() < 2)
        return {};
    TStringList result;
    result.SetText(DecodeLineBreaks(answer[1]));
    if (result.Count() < 3)
        return {};
    const std::string &head = result[0];
    std::size_t start = 0;
    for (int part = 0; part < 2 && start != std::string::npos; ++part) {
        start = head.find('#', start);
        if (start != std::string::npos)
            ++start;
    }
    const int n = start == std::string::npos
                      ? 0
                      : StrToIntOrZero(head.substr(start, head.find('#', start) - start));
    const int line = n >= 0 && n + 2 <= result.Count() ? n + 1 : 2;
    return result[line];
}

// The sort column comes after the second backslash. There is no ",1" case here, so "SYS,1" also
// gives path code 0.
TMenuParameter ParseMultiMenuParameter(const std::string &currentDatabase,
                                       const std::string &parameter) {
    TMenuParameter menu;
    const std::size_t slash = parameter.find('\\');
    menu.Name = parameter.substr(0, slash);
    std::string rest =
        slash == std::string::npos ? std::string() : asciiUpperCase(parameter.substr(slash + 1));
    const std::size_t second = rest.find('\\');
    if (second != std::string::npos) {
        const int column = StrToIntOrZero(rest.substr(second + 1));
        menu.SearchColumn = column == 1 || column == 2 ? column : 0;
        rest.resize(second);
    }
    if (rest.find("SYS") != std::string::npos) {
        menu.PathCode = "0";
    } else {
        menu.PathCode = "10";
        menu.Database = currentDatabase;
    }
    return menu;
}

std::string JoinChosenValues(const std::string &resultFormat, const TStringList &values) {
    std::string result;
    if (resultFormat.empty())
        return result;
    // The format is not empty here, so substr(1) is valid; rest is everything after the selector
    // letter.
    const std::string rest = resultFormat.substr(1);
    switch (resultFormat[0]) {
    // "D<|>" with values a and b gives "<a><b>". Without a bar the whole rest is the prefix and
    // the suffix is empty.
    case 'D': {
        const std::size_t bar = rest.find('|');
        const std::string prefix = rest.substr(0, bar);
        const std::string suffix = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
        for (int i = 0; i < values.Count(); ++i)
            result += prefix + values[i] + suffix;
        break;
    }
    case 'L':
        // "L^ab" with values x, y and z gives "^ax^by", and z is dropped. A "^" followed by fewer
        // than two codes is a plain prefix: "L^a" puts "^a" before each value.
        if (rest.size() >= 3 && rest[0] == '^') {
            const std::string codes = rest.substr(1);
            for (int i = 0; i < values.Count() && i < static_cast<int>(codes.size()); ++i)
                result += "^" + std::string(1, codes[i]) + values[i];
        } else {
            for (int i = 0; i < values.Count(); ++i)
                result += rest + values[i];
        }
        break;
    // "R; " with a and b gives "a; b"; no separator comes before the first value.
    case 'R':
        for (int i = 0; i < values.Count(); ++i)
            result += (i > 0 ? rest : std::string()) + values[i];
        break;
    default:
        for (int i = 0; i < values.Count(); ++i)
            result += values[i];
        break;
    }
    return result;
}

// Only modes 3 and 6 with a non-empty result format return true, and mode 6 only for the
// workstation's editor. Mode 6 with format "R;" for the Library editor gives false.
bool SeveralValuesHaveNoTool(int mode, const std::string &resultFormat, TToolEditor editor) {
    if (resultFormat.empty())
        return false;
    return mode == 3 || (mode == 6 && editor == TToolEditor::Workstation);
}

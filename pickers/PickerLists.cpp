/*
 * Prepares the lists behind the menu pickers and the full-view format choice. It removes values by
 * text or by their stored position and keeps the positions above a removed one in step. A menu is
 * loaded from a server text file or produced by a format over the working record, cut at its end
 * line, and then paired into code and text rows, sorted when the parameter names a key column. The
 * full view's format items come from the same code-and-text line pairs.
 */
#include "pickers/PickerLists.h"

#include "common/Codecs.h"
#include "common/SortHelpers.h"
#include "entry/ValueChoice.h"
#include "format/FormatRunner.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "worksheet/WsLibrary.h"

#include <algorithm>
#include <numeric>
#include <utility>

bool RemoveFirstEqualNoCase(TStringList &values, const std::string &value) {
    // The comparison uses upper case in cp1251 on both sides, so "abc" removes the first "ABC";
    // only one match is removed.
    const std::string upper = cp1251UpperCase(value);
    for (int i = 0; i < values.Count(); ++i) {
        if (cp1251UpperCase(values[i]) == upper) {
            values.Delete(i);
            return true;
        }
    }
    return false;
}

void DecrementIndexesAbove(TStringList &values, int position) {
    for (int i = 0; i < values.Count(); ++i) {
        // Objects hold positions, so when the value at position 3 is removed, the objects 1, 4 and
        // 5 become 1, 3 and 4.
        if (values.Objects(i) > position)
            values.PutObject(i, values.Objects(i) - 1);
    }
}

bool RemoveValueAtPosition(TStringList &values, int position) {
    const int i = values.IndexOfObject(position);
    if (i < 0)
        return false;
    values.Delete(i);
    // The other positions are shifted only after the deletion, so they stay contiguous with no gap
    // where the removed value was.
    DecrementIndexesAbove(values, position);
    return true;
}

namespace {

bool isMenuEndLine(const std::string &line) {
    return line == "*****" || line == "\x1a";
}

// A format-made menu: a format text runs here, "@" and a name runs here only
// for a new record filled with defaults, otherwise the server formats the
// working record. The output is UTF-8; the menu is 8-bit.
void formatMenuLines(const std::string &format, TStringList &lines) {
    TWsState &state = WsState();
    TStringList output;
    int code = 0;
    if (!format.empty() && format[0] == '@' && state.RecordState != kRecordNewDefaults) {
        TStringList answer;
        RequestFormatVirtualRecord(state.CurrentDatabase, format, state.Record, answer);
        // An empty answer is counted as code 2, so it reaches the error lines below.
        if (answer.IsEmpty()) {
            code = 2;
        } else {
            code = StrToIntOrZero(answer[0]);
            for (int i = 1; i < answer.Count(); ++i)
                output.Append(answer[i]);
        }
    } else if (!format.empty() && format[0] == '@') {
        code = FormatRecordByFile(std::as_const(state.Record), state.CurrentDatabase,
                                  format.substr(1), output);
    } else {
        code =
            FormatRecordLocal(std::as_const(state.Record), state.CurrentDatabase, format, output);
    }
    // A failed run still gives a menu: the code and an error text become its last two lines, after
    // whatever output there was.
    if (code != 0) {
        output.Append(std::to_string(code));
        output.Append("***Format error");
    }
    for (int i = 0; i < output.Count(); ++i)
        lines.Append(Utf8ToAnsiText(output[i]));
}

} // namespace

void LoadMultiMenu(int inputMode, std::string &inputParam, TStringList &lines, int &keyColumn) {
    lines.Clear();
    keyColumn = 0;
    // Input mode 15 takes the parameter as a format; any other mode parses it as a menu parameter.
    if (inputMode == 15) {
        formatMenuLines(inputParam, lines);
    } else {
        const TMenuParameter menu = ParseMultiMenuParameter(WsState().CurrentDatabase, inputParam);
        // The caller's parameter is replaced by the parsed menu name.
        inputParam = menu.Name;
        keyColumn = menu.SearchColumn;
        if (!menu.Name.empty())
            GetServerTextFile(menu.PathCode, menu.Database, menu.Name, lines);
    }
    // A menu ends at its end line: what follows it goes first, then the line.
    while (true) {
        int end = -1;
        for (int i = 0; i < lines.Count(); ++i) {
            if (isMenuEndLine(lines[i])) {
                end = i;
                break;
            }
        }
        if (end < 0)
            break;
        // Each pass drops the last line until no end line remains, which cuts the menu off at its
        // first end line: a, b, *****, c becomes a, b.
        lines.Delete(lines.Count() - 1);
    }
}

std::vector<TMultiMenuRow> MultiMenuRows(const TStringList &lines, int keyColumn) {
    std::vector<TMultiMenuRow> rows;
    // Lines pair up as code then text; an odd last line is dropped.
    for (int i = 0; i + 1 < lines.Count(); i += 2)
        rows.push_back({lines[i], lines[i + 1]});
    if (keyColumn != 1 && keyColumn != 2)
        return rows;
    // The grids' text order, which the header re-sort and the search edit follow too.
    std::vector<QString> keys;
    keys.reserve(rows.size());
    for (const auto &row : rows)
        keys.push_back(AnsiToWide(keyColumn == 1 ? row.Code : row.Text));
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Key column 1 sorts by code and 2 by text; the sort is stable, so rows with equal keys keep
    // their file order.
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
        return compareAlphabetically(keys[a], keys[b]) < 0;
    });
    std::vector<TMultiMenuRow> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(rows[i]));
    return sorted;
}

TStringList FullViewFormatItems(const TStringList &menuLines, const std::string &database) {
    TStringList items;
    for (int i = 0; i + 1 < menuLines.Count(); i += 2) {
        // The list stops at the first pair whose code begins with "*".
        if (!menuLines[i].empty() && menuLines[i][0] == '*')
            break;
        items.Append(menuLines[i] + " - " + menuLines[i + 1]);
    }
    // With no pair at all, the database name stands in as the only item.
    if (items.IsEmpty())
        items.Append(database + " - ");
    return items;
}

std::string FullViewFormatFile(const std::string &item) {
    // The file name is the text before the first space, so "BRIEF - short" gives "BRIEF.PFT"; an
    // item with no space is used whole.
    return item.substr(0, item.find(' ')) + ".PFT";
}

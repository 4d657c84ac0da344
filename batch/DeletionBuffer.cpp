/*
 * Turns the deletion buffer's worksheets and the server's formatted lines into a table, and the
 * table back into field-991 texts. ReadDeletionColumns gives the columns and DeletionRowFormat the
 * format; DeletionRows splits that format's output into cells at the "&&&&&" separator, so a row's
 * cell c + 1 holds column c's value and cell 0 the mark. DropEmptyDeletionRows, DeletionSortOrder
 * and FilterDeletionRows reshape the table, and DeletionTexts turns the rows marked "1" into
 * field-991 texts. Filter values are 8-bit while cells are UTF-8, so each comparison converts the
 * cell first; FilterSearchQuery turns the same values into a server search instead.
 */
#include "DeletionBuffer.h"

#include "common/Codecs.h"
#include "common/ServerValues.h"

#include <algorithm>
#include <cstdio>

std::vector<TDeletionColumn> ReadDeletionColumns(const TStringList &worksheet) {
    std::vector<TDeletionColumn> columns;
    if (worksheet.IsEmpty())
        return columns;
    // A count that is not a number, or is negative, gives no columns.
    const int count = std::max(0, std::atoi(worksheet[0].c_str()));
    for (int k = 1; k <= count; ++k) {
        const int base = 10 * k - 9;
        if (base >= worksheet.Count())
            break;
        TDeletionColumn column;
        column.Code = worksheet[base];
        column.Title = base + 1 < worksheet.Count() ? worksheet[base + 1] : std::string();
        column.Format = base + 9 < worksheet.Count() ? worksheet[base + 9] : std::string();
        std::string mode = base + 4 < worksheet.Count() ? worksheet[base + 4] : std::string();
        // A protected mode "!1" counts as mode 1, so its column still offers its menu.
        if (!mode.empty() && mode[0] == '!')
            mode.erase(0, 1);
        if (mode == "1" && base + 5 < worksheet.Count())
            column.Menu = worksheet[base + 5];
        columns.push_back(column);
    }
    return columns;
}

TStringList ReadMaskWorksheet(const TStringList &worksheet) {
    TStringList lines;
    if (worksheet.IsEmpty())
        return lines;
    const int count = std::max(0, std::atoi(worksheet[0].c_str()));
    const int end = std::min(worksheet.Count(), 10 * count + 1);
    for (int i = 1; i < end; ++i) {
        const std::string &line = worksheet[i];
        if ((i - 1) % 10 == 4 && !line.empty() && line[0] == '!')
            lines.AddObject(line.substr(1), 1);
        else
            lines.AddObject(line, 0);
    }
    return lines;
}

std::string DeletionRowFormat(const std::vector<TDeletionColumn> &columns) {
    // The leading separator makes cell 0, the mark, the empty text before the first column's
    // separator, so column c's output lands in cell c + 1.
    std::string format = "'&&&&&'";
    for (const TDeletionColumn &column : columns)
        format += "'&&&&&'" + column.Format;
    return format;
}

namespace {

// Cell i is the text after the (i+1)-th separator; a text that does not begin
// with one gives empty cells.
std::vector<std::string> cellsOf(const std::string &text, int count) {
    static const std::string separator = "&&&&&";
    std::vector<std::string> cells(static_cast<std::size_t>(count));
    // Text that does not start with the separator leaves every cell empty instead of putting stray
    // text into a cell.
    if (text.compare(0, separator.size(), separator) != 0)
        return cells;
    std::size_t at = 0;
    // The loop stops once no separator follows, and the last cell found takes the rest of the
    // text: with count 3 and "&&&&&&&&&&X" the cells are "", "X" and "".
    for (int i = 0; i < count && at != std::string::npos; ++i) {
        const std::size_t from = at + separator.size();
        const std::size_t next = text.find(separator, from);
        cells[static_cast<std::size_t>(i)] =
            text.substr(from, next == std::string::npos ? std::string::npos : next - from);
        at = next;
    }
    return cells;
}

std::vector<std::string> linesOfCell(const std::string &text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        std::size_t end = text.find('\n', from);
        std::string line = text.substr(from, end == std::string::npos ? end : end - from);
        // Column formats end each occurrence with a blank so that an empty
        // subfield keeps its line; the blanks are no part of the value.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // Every piece is kept, empty ones too, so the lines of different cells stay aligned by
        // index: "a\n\nb" gives "a", "" and "b".
        out.push_back(line);
        if (end == std::string::npos)
            return out;
        from = end + 1;
    }
}

bool emptyRow(const TDeletionRow &row) {
    // Cell 0 is the mark and does not count; here Cells has columnCount + 1 entries.
    return std::all_of(row.Cells.begin() + 1, row.Cells.end(),
                       [](const std::string &cell) { return cell.empty(); });
}

} // namespace

std::vector<TDeletionRow> DeletionRows(const TStringList &lines, int columnCount, bool byLines) {
    std::vector<TDeletionRow> rows;
    // One cell more than there are columns, for the mark.
    const int cells = columnCount + 1;
    for (int i = 0; i < lines.Count(); ++i) {
        std::string text = lines[i];
        // A negative object marks a discipline row; the MFN is its absolute value.
        bool discipline = lines.Objects(i) < 0;
        const std::size_t mark = text.find("@@@@@");
        if (mark != std::string::npos) {
            // The marker is removed before splitting, so it never shows in a cell.
            text.erase(mark, 5);
            discipline = true;
        }
        const int mfn = std::abs(lines.Objects(i));
        const std::vector<std::string> all = cellsOf(text, cells);
        if (!byLines) {
            rows.push_back({all, mfn, discipline});
            continue;
        }
        std::vector<std::vector<std::string>> split;
        // The row's height is the largest number of lines in any cell, and shorter cells leave
        // later rows empty in that column: cells "", "a\nb", "c" give the rows "", "a", "c" and
        // "", "b", "", each with the line's MFN.
        std::size_t height = 1;
        for (const std::string &cell : all) {
            split.push_back(linesOfCell(cell));
            height = std::max(height, split.back().size());
        }
        for (std::size_t r = 0; r < height; ++r) {
            TDeletionRow row{std::vector<std::string>(static_cast<std::size_t>(cells)), mfn,
                             discipline};
            for (std::size_t c = 0; c < split.size(); ++c)
                if (r < split[c].size())
                    row.Cells[c] = split[c][r];
            // A continuation row with nothing after the mark is left out, but the first row of a
            // line is kept even when empty, so every line yields at least one row.
            if (r > 0 && emptyRow(row))
                continue;
            rows.push_back(row);
        }
    }
    return rows;
}

void DropEmptyDeletionRows(std::vector<TDeletionRow> &rows) {
    // The size is checked before each row, so the last remaining row is kept even when empty: two
    // empty rows become one.
    for (auto row = rows.begin(); row != rows.end() && rows.size() > 1;) {
        const bool empty =
            std::all_of(row->Cells.begin() + (row->Cells.empty() ? 0 : 1), row->Cells.end(),
                        [](const std::string &cell) { return cell.empty(); });
        row = empty ? rows.erase(row) : row + 1;
    }
}

void DeletionTexts(const std::vector<TDeletionRow> &rows, const std::vector<int> &marks,
                   const std::vector<TDeletionColumn> &columns, bool wholeDiscipline,
                   const std::string &extra, TStringList &per991, std::vector<int> &mfns) {
    per991.Clear();
    mfns.clear();
    // marks runs parallel to rows; rows beyond the end of marks count as unmarked.
    for (std::size_t r = 0; r < rows.size() && r < marks.size(); ++r) {
        if (marks[r] != 1)
            continue;
        const TDeletionRow &row = rows[r];
        std::string text;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // columns[c] reads cell c + 1 because cell 0 is the mark, and a short row gives empty
            // cells. With codes A and B and the cells "1", "X", "-", the text is "^AX".
            const std::string &cell = c + 1 < row.Cells.size() ? row.Cells[c + 1] : std::string();
            if (columns[c].Code.empty() || cell.empty() || cell == "-" || cell == " ")
                continue;
            text += "^" + columns[c].Code + cell;
        }
        // A row with no usable cell keeps an empty text, without "^X1" or extra, but is still
        // listed with its MFN.
        if (!text.empty()) {
            if (wholeDiscipline)
                text += "^X1";
            text += extra;
        }
        per991.AddObject(text, row.Mfn);
        // mfns keeps the MFNs in the order of their first marked rows.
        if (std::find(mfns.begin(), mfns.end(), row.Mfn) == mfns.end())
            mfns.push_back(row.Mfn);
    }
}

int RememberedRecompute(bool yes, bool remember) {
    // Without the box the question stays open, whatever the answer was.
    if (!remember)
        return 0;
    return yes ? 1 : 2;
}

namespace {

// One record as one + " N", several as many + " N M ...".
std::string recordsWorded(const char *one, const char *many, const std::vector<int> &mfns) {
    // Both callers pass a non-empty list, so the plural wording is never returned alone.
    if (mfns.size() == 1)
        return std::string(one) + " " + std::to_string(mfns.front());
    std::string text = many;
    for (int mfn : mfns)
        text += " " + std::to_string(mfn);
    return text;
}

} // namespace

std::string RecomputedMessage(const std::vector<int> &corrected, const std::vector<int> &failed) {
    std::string text;
    if (!corrected.empty())
        text = recordsWorded("Откорректирована запись", "Откорректированы записи", corrected);
    // The failed part starts a line of its own only after corrected records: corrected {5} and
    // failed {7, 9} give two lines.
    if (!failed.empty())
        text += (text.empty() ? "" : "\n") +
                recordsWorded("Не откорректирована запись", "Не откорректированы записи", failed);
    return text;
}

namespace {

// A cell as the sort compares it: Latin letters in capitals, padded with
// blanks to 30 characters (UTF-8, counted in characters).
std::string deletionSortCell(const std::string &cell) {
    std::string text = cell;
    std::size_t characters = 0;
    for (char &c : text) {
        // Only ASCII letters are raised; other bytes, Cyrillic UTF-8 ones among them, compare as
        // they stand.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        // Every byte that is not a UTF-8 continuation byte (10xxxxxx) begins a character, so a
        // two-byte Cyrillic letter counts once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++characters;
    }
    // Padding gives each cell at least 30 characters in the joined key, so a short cell compares
    // against blanks rather than against the next column's text: padded "AB" sorts before "ABC".
    // Longer cells are not cut.
    if (characters < 30)
        text.append(30 - characters, ' ');
    return text;
}

} // namespace

std::vector<std::size_t> DeletionSortOrder(const std::vector<TDeletionRow> &rows,
                                           const std::vector<std::string> &marks, int column) {
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const TDeletionRow &row : rows) {
        const auto cell = [&row](std::size_t c) {
            return c < row.Cells.size() ? row.Cells[c] : std::string();
        };
        // The sort column leads the key and every other column follows from 1 up, so ties fall to
        // the remaining columns in order; the mark cell is left out unless column is 0.
        std::string key = deletionSortCell(cell(static_cast<std::size_t>(column)));
        for (std::size_t c = 1; c < row.Cells.size(); ++c)
            if (c != static_cast<std::size_t>(column))
                key += deletionSortCell(row.Cells[c]);
        char mfn[16];
        // The MFN is zero-padded to 11 digits so that text order matches numeric order: 7 becomes
        // "00000000007", which sorts before "00000000042".
        std::snprintf(mfn, sizeof mfn, "%011d", row.Mfn);
        keys.push_back(key + mfn);
    }
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto last = [&marks](std::size_t i) { return i < marks.size() && marks[i] == "2"; };
    // A row marked "2" goes after every other row whatever its key. Within each of the two groups
    // the keys decide, and stable_sort keeps equal keys in table order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (last(a) != last(b))
            return last(b);
        return keys[a] < keys[b];
    });
    return order;
}

std::vector<TDeletionRow> FilterDeletionRows(const std::vector<TDeletionRow> &rows,
                                             const std::vector<std::string> &values) {
    std::vector<TDeletionRow> kept;
    for (const TDeletionRow &row : rows) {
        bool equal = true;
        // Every filled value must match. A row that lacks cell k + 1 compares as empty, so it
        // fails any filled value.
        for (std::size_t k = 0; k < values.size() && equal; ++k) {
            if (values[k].empty())
                continue;
            const std::string cell =
                k + 1 < row.Cells.size() ? Utf8ToAnsiText(row.Cells[k + 1]) : std::string();
            equal = cp1251UpperCase(cell) == cp1251UpperCase(values[k]);
        }
        if (equal)
            kept.push_back(row);
    }
    return kept;
}

std::string DeletionFilterText(const std::vector<std::string> &values) {
    // The caption is converted to 8-bit to match the values appended to it.
    std::string text = Utf8ToAnsiText("Значения фильтра:  ");
    bool first = true;
    for (const std::string &value : values) {
        if (value.empty())
            continue;
        // Empty values leave no gap: the values "a", "" and "b" end the text with "a, b".
        if (!first)
            text += ", ";
        text += value;
        first = false;
    }
    return text;
}

TSearchQuery FilterSearchQuery(const TStringList &worksheet, const std::vector<std::string> &values,
                               const TSearchQuery &paneQuery) {
    std::vector<std::pair<std::string, TSearchQuery>> groups; // code, joined terms
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (values[k].empty())
            continue;
        const int base = 10 * static_cast<int>(k) + 1;
        const auto entry = [&worksheet, base](int n) {
            return base + n < worksheet.Count() ? worksheet[base + n] : std::string();
        };
        // Typed values of a search that only picks records to show: what
        // cannot stand in a term is dropped.
        const TSearchQuery term =
            TSearchQuery::Lenient(AnsiToUtf8Text(entry(7)), AnsiToUtf8Text(values[k]));
        const std::string code = entry(0);
        // Groups keep the order in which their codes first appear: the codes A, B, A give (A
        // terms)*(B terms).
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&code](const auto &g) { return g.first == code; });
        if (group == groups.end())
            groups.emplace_back(code, term);
        else
            group->second += term;
    }
    TSearchQuery terms;
    for (const auto &[code, joined] : groups)
        terms *= joined.Grouped();
    // When either side is empty the other is returned unbracketed; when both are empty the result
    // is an empty query.
    if (paneQuery.IsEmpty() || terms.IsEmpty())
        return paneQuery.IsEmpty() ? terms : paneQuery;
    return paneQuery.Grouped() * terms.Grouped();
}

/*
 * Fills grid rows from TStringList lines. Each line's text holds cells, each opened by
 * kCellSeparator, and its object holds the MFN, where a negative value marks the row. Cells are
 * UTF-8 with their own line breaks. FillTableGrid spreads a multi-line cell over further rows,
 * while FillTableGridSimple and FillBriefGridRow show first lines only. The sort helpers build
 * code page 1251 upper-case keys and reorder the lines stably, keeping each line's object.
 */
#include "GridFill.h"

#include "common/Codecs.h"
#include "common/IntList.h"
#include "main/BooksState.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

bool isLineBreak(char c) {
    return c == '\x1F' || c == '\x1E' || c == '\r' || c == '\n';
}

// Calls f for each line of a cell: line breaks are 0x1F/0x1E (CR/LF) or CR/LF
// themselves; CR LF is one break and a final break adds no line.
template <typename F> void forEachCellLine(std::string_view cell, F f) {
    // f returns false to stop. Example: "a\x1F\x1Eb\n" gives "a" and "b", "a\n\nb" gives "a", ""
    // and "b", and an empty cell gives no call.
    std::size_t start = 0;
    while (start < cell.size()) {
        std::size_t end = start;
        while (end < cell.size() && !isLineBreak(cell[end]))
            ++end;
        if (!f(cell.substr(start, end - start)))
            return;
        if (end >= cell.size())
            return;
        const bool carriageReturn = cell[end] == '\x1F' || cell[end] == '\r';
        ++end;
        // Only a carriage return followed by a line feed forms one break; "\n\r" is two breaks.
        if (carriageReturn && end < cell.size() && (cell[end] == '\x1E' || cell[end] == '\n'))
            ++end;
        start = end;
    }
}

// A cell longer than kLongTextSize is shown as the kSizeExceeded text in place of its lines.
bool tooLong(std::string_view cell) {
    return cell.size() > static_cast<std::size_t>(kLongTextSize);
}

bool anyText(const TGridAccess &grid, int row, int fromColumn) {
    for (int c = fromColumn; c < grid.ColCount(); ++c)
        if (!grid.Cells(c, row).isEmpty())
            return true;
    return false;
}

// Row r exists and is empty: the grid grows to hold it, or its cells are cleared.
void provideRow(TGridAccess &grid, int row) {
    // Growing adds one row with empty cells. A row that already exists has its texts cleared but
    // keeps its objects.
    if (row >= grid.RowCount())
        grid.SetRowCount(row + 1);
    else
        grid.ClearRowTexts(row);
}

// Only the objects of columns 0 to 2 are reset, and never past the last column.
void clearRowObjects(TGridAccess &grid, int row) {
    for (int c = 0; c < std::min(3, grid.ColCount()); ++c)
        grid.SetObject(c, row, 0);
}

// A grid of fewer than 2 rows gets the title row and one empty row.
void keepTwoRows(TGridAccess &grid) {
    // A grid that already has 2 rows is left as it is.
    if (grid.RowCount() >= 2)
        return;
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    grid.ClearRowTexts(1);
    grid.SetObject(0, 1, 0);
}

// The MFN of a line: a negative one marks the row through column 2's object.
int takeMfn(TGridAccess &grid, int row, int object) {
    // Example: object -15 gives MFN 15 and object 2 in column 2. A non-negative object resets
    // column 1's object instead.
    if (object < 0) {
        grid.SetObject(2, row, 2);
        return -object;
    }
    grid.SetObject(1, row, 0);
    return object;
}

// Sort keys in the order the comparison of list items gives: upper-cased
// UTF-8 turned into code page 1251 with a to z folded, compared byte by byte.
std::string comparableKey(std::string_view utf8) {
    return asciiUpperCase(Utf8ToAnsiText(UpperCaseUtf8(utf8)));
}

void sortByKeys(TStringList &lines, const std::vector<std::string> &keys) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so lines with equal keys keep their input order.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    TStringList sorted;
    sorted.Reserve(lines.Count());
    for (const int i : order)
        sorted.AddObject(lines.TakeString(i), lines.Objects(i));
    lines = std::move(sorted);
}

// The cell a table row is sorted by for a column other than 1: the separators
// are walked from a counter of -2, the text losing its first five characters
// at each step, so that a row with a sort key meets its first separator twice.
std::string_view tableSortCell(std::string_view text, int column) {
    // Returns the text after the separator reached when the counter equals column, up to the next
    // separator. When the separators run out first, it returns an empty view.
    int counter = -2;
    std::size_t pos = text.find(kCellSeparator);
    while (pos != std::string_view::npos) {
        ++counter;
        if (counter == column) {
            const std::string_view rest = text.substr(pos + kCellSeparator.size());
            return rest.substr(0, rest.find(kCellSeparator));
        }
        text = text.substr(std::min(text.size(), kCellSeparator.size()));
        pos = text.find(kCellSeparator);
        if (pos == std::string_view::npos)
            break;
        text = text.substr(pos);
        pos = 0;
    }
    return {};
}

} // namespace

std::string_view FormattedCell(std::string_view row, int index) {
    // A row must open with the separator. With separator S, "SaSb" gives "a" for index 0 and "b"
    // for index 1, and "" for index 2. The last cell runs to the end of the row.
    if (index < 0 || row.substr(0, kCellSeparator.size()) != kCellSeparator)
        return {};
    std::size_t start = kCellSeparator.size();
    for (int i = 0; i < index; ++i) {
        const std::size_t next = row.find(kCellSeparator, start);
        if (next == std::string_view::npos)
            return {};
        start = next + kCellSeparator.size();
    }
    const std::size_t end = row.find(kCellSeparator, start);
    return row.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

QStringList DecodeCellLines(std::string_view cell) {
    if (tooLong(cell))
        return {QString::fromLatin1(kSizeExceeded)};
    QStringList lines;
    // An empty cell gives an empty list.
    forEachCellLine(cell, [&lines](std::string_view line) {
        lines.append(utf8ToWide(line));
        return true;
    });
    return lines;
}

QString DecodeCellFirstLine(std::string_view cell) {
    if (tooLong(cell))
        return QString::fromLatin1(kSizeExceeded);
    QString first;
    // Returning false stops after the first line. An empty cell gives an empty text.
    forEachCellLine(cell, [&first](std::string_view line) {
        first = utf8ToWide(line);
        return false;
    });
    return first;
}

std::string_view TextAfterSortKey(std::string_view line) {
    const std::size_t pos = line.find(kSortKeySeparator);
    // A line without the sort-key separator is all text; SortKeyOf then gives an empty key.
    return pos == std::string_view::npos ? line : line.substr(pos + kSortKeySeparator.size());
}

std::string_view SortKeyOf(std::string_view line) {
    const std::size_t pos = line.find(kSortKeySeparator);
    return pos == std::string_view::npos ? std::string_view() : line.substr(0, pos);
}

// Writes from firstRow on and returns the last row it wrote to, or firstRow - 1 when it wrote
// none.
int FillTableGrid(const TStringList &lines, TGridAccess &grid, int markFlag, int firstRow) {
    grid.SetColWidth(0, kMarkColumnWidth);
    const int columns = grid.ColCount();
    // Only texts are cleared here; objects are reset row by row below.
    for (int r = std::max(0, firstRow); r < firstRow + lines.Count(); ++r)
        grid.ClearRowTexts(r);
    int last = firstRow - 1;
    if (lines.IsEmpty()) {
        // On an empty list the last row loses its texts from column 1 on; a grid with no rows is
        // left as it is.
        grid.ClearRowTexts(grid.RowCount() - 1, 1);
    } else if (firstRow >= 0) {
        const QString mark = markFlag == 1 ? QStringLiteral("1") : QString();
        int r = firstRow;
        std::vector<QStringList> cellLines(static_cast<std::size_t>(columns));
        for (const auto &line : lines) {
            provideRow(grid, r);
            // takeMfn comes first because it writes the marker objects. Column 0's object then
            // holds the positive MFN.
            const int mfn = takeMfn(grid, r, line.object);
            grid.SetObject(0, r, mfn);
            grid.SetCell(0, r, mark);
            int extraRows = 0;
            for (int i = 1; i < columns; ++i) {
                QStringList &cell = cellLines[static_cast<std::size_t>(i)];
                cell = DecodeCellLines(FormattedCell(line.text, i));
                grid.SetCell(i, r, cell.isEmpty() ? QString() : cell.front());
                // extraRows is the largest number of lines in any cell, less one.
                extraRows = std::max(extraRows, static_cast<int>(cell.size()) - 1);
            }
            const bool content = anyText(grid, r, 1);
            // A single-line entry with text moves on. An empty entry on the last row shrinks the
            // grid to drop it. Any other empty row has its objects reset and is reused by the next
            // line.
            if (extraRows == 0) {
                if (content) {
                    last = r++;
                } else if (r == grid.RowCount() - 1) {
                    grid.SetRowCount(r);
                } else {
                    clearRowObjects(grid, r);
                }
                continue;
            }
            // Further lines of the cells, one row each, then one empty row.
            for (int k = 0; k <= extraRows; ++k) {
                // When the first lines are all empty, the row is not passed, so the second lines
                // land in it. Example: row 3 with text and a two-line cell puts its second lines
                // in row 4, provides row 5 empty, and leaves last and r at 5.
                if (k > 0 || content) {
                    ++r;
                    provideRow(grid, r);
                }
                if (k == extraRows)
                    break;
                bool further = false;
                for (int i = 1; i < columns; ++i) {
                    const QStringList &cell = cellLines[static_cast<std::size_t>(i)];
                    further = further || (k + 1 < cell.size() && !cell[k + 1].isEmpty());
                }
                // A row whose further lines are all empty stays blank.
                if (!further)
                    continue;
                // Each row of an entry repeats its mark and MFN object.
                grid.SetCell(0, r, grid.Cells(0, r - 1));
                grid.SetObject(0, r, mfn);
                for (int i = 1; i < columns; ++i) {
                    const QStringList &cell = cellLines[static_cast<std::size_t>(i)];
                    grid.SetCell(i, r, k + 1 < cell.size() ? cell[k + 1] : QString());
                }
            }
            last = r;
        }
    }
    keepTwoRows(grid);
    return last;
}

void FillTableGridSimple(const TStringList &lines, TGridAccess &grid, int markFlag) {
    grid.SetColWidth(0, kMarkColumnWidth);
    const int columns = grid.ColCount();
    // Rows start at 1, below one title row. Only rows that exist are cleared, and for them column
    // 2's marker object too.
    for (int r = 1; r <= lines.Count() && r < grid.RowCount(); ++r) {
        grid.ClearRowTexts(r);
        grid.SetObject(2, r, 0);
    }
    if (lines.IsEmpty()) {
        grid.ClearRowTexts(grid.RowCount() - 1, 1);
    } else {
        const QString mark = markFlag == 1 ? QStringLiteral("1") : QString();
        int r = 1;
        for (const auto &line : lines) {
            if (r >= grid.RowCount())
                grid.SetRowCount(r + 1);
            const int mfn = takeMfn(grid, r, line.object);
            grid.SetObject(0, r, mfn);
            grid.SetCell(0, r, mark);
            bool content = false;
            for (int i = 1; i < columns; ++i) {
                const QString text = DecodeCellFirstLine(FormattedCell(line.text, i));
                grid.SetCell(i, r, text);
                content = content || !text.isEmpty();
            }
            // A line with no text leaves r in place, so the next line overwrites its row.
            if (content)
                ++r;
        }
        // A last line without content leaves no record behind in its row.
        if (r < grid.RowCount() && r <= lines.Count() && !anyText(grid, r, 1)) {
            grid.SetCell(0, r, QString());
            clearRowObjects(grid, r);
        }
    }
    keepTwoRows(grid);
}

void FillBriefGridRow(TGridAccess &grid, std::string_view line, int markFlag,
                      std::string_view status, int row, int mfn, const TBriefRowStyle &style) {
    grid.SetColWidth(0, kMarkColumnWidth);
    // Column 0 keeps its mark while the other cells are cleared.
    grid.ClearRowTexts(row, 1);
    if (grid.RowCount() > 0 && !line.empty()) {
        int colour = style.OtherColour;
        // Only a one-character status from "0" to "3" picks a status colour; anything else,
        // including empty, gives OtherColour.
        if (status.size() == 1 && status[0] >= '0' && status[0] <= '3')
            colour = style.StatusColours[static_cast<std::size_t>(status[0] - '0')];
        grid.SetObject(0, row, mfn);
        if (grid.ColCount() > 4)
            grid.SetObject(4, row, colour);
        // A mark of "2" already in column 0 is kept. Otherwise the mark shows whether the MFN is
        // in MarkedMfns.
        if (grid.Cells(0, row) != QLatin1String("2")) {
            const bool marked = style.MarkedMfns && style.MarkedMfns->IndexOf(mfn) >= 0;
            grid.SetCell(0, row, marked ? QStringLiteral("1") : QString());
        }
        // markFlag 1 sets the mark last, so it overrides a "2" as well.
        if (markFlag == 1)
            grid.SetCell(0, row, QStringLiteral("1"));
        for (int i = 1; i < grid.ColCount(); ++i)
            grid.SetCell(i, row, DecodeCellFirstLine(FormattedCell(line, i)));
    }
    keepTwoRows(grid);
}

void SortGridLinesByColumn(TStringList &lines, int column) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(lines.Count()));
    for (const auto &line : lines)
        keys.push_back(comparableKey(FormattedCell(line.text, column)));
    sortByKeys(lines, keys);
}

void SortTableRowsByColumn(TStringList &lines, int column) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(lines.Count()));
    for (const auto &line : lines)
        keys.push_back(
            comparableKey(column == 1 ? SortKeyOf(line.text) : tableSortCell(line.text, column)));
    sortByKeys(lines, keys);
}

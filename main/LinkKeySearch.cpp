/*
 * Moves the link pane's grid selection to the first row whose text reaches a typed key, paging the
 * brief list or the table through the link fillers when the key lies beyond the page shown. Texts
 * and key compare upper-cased in code page 1251, each text cut to the key's length, so a row
 * reaches the key when its prefix is not less than it. Column 1's object, the index of the line or
 * table row shown there, tells each search where to page from.
 */
#include "LinkKeySearch.h"

#include "common/Codecs.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/LinkFillers.h"

#include <algorithm>

namespace {

std::string comparable(std::string text, std::size_t length) {
    // Example: with a key of three characters, "abcdef" compares as "ABC" and so equals the key
    // "ABC".
    text = cp1251UpperCase(text);
    if (text.size() > length)
        text.resize(length);
    return text;
}

std::string rowText(const TGridAccess &grid, int column, int row, std::size_t length) {
    return comparable(WideToAnsi(grid.Cells(column, row)), length);
}

std::string lineText(const std::string &utf8, std::size_t length) {
    return comparable(Utf8ToAnsiText(utf8), length);
}

const TStringList *databaseList(const TBooksState &state) {
    // An empty list passes null, so the brief reads only the pane's database.
    return state.Link.DatabaseList.IsEmpty() ? nullptr : &state.Link.DatabaseList;
}

void fillBrief(TBooksState &state, TGridAccess &grid, int position) {
    FillLinkBriefPage(state, grid, position, state.Link.Query, databaseList(state),
                      state.Link.KeyPrefix + state.Link.BriefFormat);
}

void fillTable(TBooksState &state, TGridAccess &grid, int position) {
    FillLinkTablePage(state, grid, position, state.Link.Query, state.Link.TableFilter,
                      state.Link.KeyPrefix + state.Views.LinkRowFormat);
}

// With every record marked, a row read in is marked too.
void markReadRow(TBooksState &state, TGridAccess &grid, int row) {
    TPaneMarks &marks = state.Marks[kLinkPane];
    const int mfn = grid.Objects(0, row);
    // Only when every record is marked and the row holds a record; the MFN is added at most once.
    if (marks.AllMarked != 1 || mfn == 0)
        return;
    grid.SetCell(0, row, QStringLiteral("1"));
    if (marks.MarkedMfns.IndexOf(mfn) < 0)
        marks.MarkedMfns.Add(mfn);
}

} // namespace

std::string LinkSearchKey(const QString &text) {
    return cp1251UpperCase(WideToAnsi(text));
}

TLinkKeyFound FindKeyInLinkBrief(TBooksState &state, TGridAccess &grid, const QString &text) {
    // The link pane becomes current, so the fillers work on its lines.
    state.CurrentPane = kLinkPane;
    const std::string key = LinkSearchKey(text);
    const std::size_t length = key.size();
    const TStringList &lines = state.Pane(kLinkPane).BriefLines;
    const int last = grid.RowCount() - 1;
    TLinkKeyFound found;
    // The search starts from the selected row, held within rows 1 to the last.
    int row = std::clamp(grid.Row(), 1, std::max(1, last));
    if (key.empty()) {
        fillBrief(state, grid, 0);
        row = 1;
    } else if (rowText(grid, 1, row, length) < key) {
        while (row < last && rowText(grid, 1, row, length) < key)
            ++row;
        if (row == last && rowText(grid, 1, row, length) < key) {
            int position = grid.Objects(1, last) + 1;
            while (position < lines.Count() && lineText(lines[position], length) < key)
                ++position;
            if (position >= lines.Count())
                position = std::max(0, lines.Count() - grid.RowCount() + 1);
            fillBrief(state, grid, position);
            row = 1;
        }
    } else {
        // Otherwise the selection climbs while the row above still reaches the key.
        while (row > 1 && rowText(grid, 1, row - 1, length) >= key)
            --row;
        if (row == 1) {
            // At row 1 the lines before it are scanned backwards, and the page is refilled from
            // the first line of the run only when that is not the line already shown.
            int position = grid.Objects(1, 1) - 1;
            while (position >= 0 && lineText(lines[position], length) >= key)
                --position;
            const int start = position + 1;
            if (start != grid.Objects(1, 1))
                fillBrief(state, grid, start);
        }
    }
    grid.SetRow(row);
    found.Row = row;
    found.HitPosition = grid.Objects(1, row);
    return found;
}

TLinkKeyFound FindKeyInLinkTable(TBooksState &state, TGridAccess &grid, const QString &text) {
    state.CurrentPane = kLinkPane;
    const std::string key = LinkSearchKey(text);
    const std::size_t length = key.size();
    const int column = state.Link.KeyColumn;
    const int last = grid.RowCount() - 1;
    const auto textOf = [&](int r) { return rowText(grid, column, r, length); };
    int row = std::clamp(grid.Row(), 1, std::max(1, last));
    if (key.empty()) {
        // The table from its first record, as the brief list.
        fillTable(state, grid, 0);
        row = 1;
    } else if (textOf(row) < key) {
        while (row < last && textOf(row) < key)
            ++row;
        if (row == last && textOf(row) < key) {
            // Page on until the last row reaches the key or the hits run out.
            int position = grid.Objects(1, last);
            // Each step redraws from the last row's position so that row becomes row 1; the loop
            // ends when the last row reaches the key or its position stops growing.
            while (position >= 1 && textOf(last) < key) {
                fillTable(state, grid, position);
                markReadRow(state, grid, last);
                const int next = grid.Objects(1, last);
                if (next <= position)
                    break;
                position = next;
            }
            // The scan ends on the last row, which is then selected: once
            // the rows above it are less than the key it is the first row
            // that reaches the key. A row without a record selects the one
            // above it, the last row included.
            row = last;
            for (int r = 1; r <= last; ++r) {
                if (grid.Objects(0, r) == 0) {
                    row = std::max(1, r - 1);
                    break;
                }
                if (r == last)
                    break;
                const std::string t = textOf(r);
                if (t == key) {
                    row = r;
                    break;
                }
                if (t > key) {
                    row = std::max(1, r - 1);
                    break;
                }
            }
        }
    } else if (textOf(row) > key) {
        while (row > 1 && textOf(row - 1) >= key)
            --row;
        if (row == 1 && textOf(1) > key) {
            // Row 1's object is its 0-based position among the hits.
            while (textOf(1) > key && grid.Objects(1, 1) > 0) {
                const int before = grid.Objects(1, 1);
                fillTable(state, grid, before - 1);
                markReadRow(state, grid, 1);
                if (grid.Objects(1, 1) >= before)
                    break;
            }
            // The first row not less than the key, never the one above it.
            if (textOf(1) < key && last >= 2)
                row = 2;
        }
    } else {
        // A row equal to the key moves up to the first of the equal rows above it.
        while (row > 1 && textOf(row - 1) == key)
            --row;
    }
    row = std::min(row, last);
    grid.SetRow(row);
    TLinkKeyFound found;
    found.Row = row;
    // Previous when row 1 lies past the first hit; Next when the last row's index is 1 or more.
    found.Previous = grid.Objects(1, 1) >= 1;
    found.Next = grid.Objects(1, last) >= 1;
    found.HitPosition = grid.Objects(1, row);
    return found;
}

// Grid rows from formatted lines and the two row sorts, on in-memory grids.
#include "main/GridFill.h"

#include "common/IntList.h"
#include "main/BooksState.h"
#include "tests/main/Lines.h"

#include <gtest/gtest.h>

namespace {

// Each pair becomes one line whose object is the MFN, which is where the fillers and sorts read a
// row's record number.
TStringList rowsOf(std::initializer_list<std::pair<const char *, int>> rows) {
    TStringList list;
    for (const auto &[text, mfn] : rows)
        list.AddObject(text, mfn);
    return list;
}

QString cell(const TGridAccess &grid, int column, int row) {
    return grid.Cells(column, row);
}

// Reads the objects back in list order, so a sort's result can be checked as a sequence of MFNs.
std::vector<int> objectsOf(const TStringList &list) {
    std::vector<int> out;
    for (const auto &item : list)
        out.push_back(item.object);
    return out;
}

} // namespace

// Cells are counted from the first "&&&&&": in "&&&&&12&&&&&Title&&&&&Author", cell 0 is "12" and
// cell 2 is "Author", and asking for cell 3 gives an empty string rather than failing.
TEST(FormattedCellTest, CellsAreFoundBySeparatorsFromTheStart) {
    struct Case {
        const char *row;
        int index;
        const char *cell;
    } cases[] = {
        {"&&&&&12&&&&&Title&&&&&Author", 0, "12"},
        {"&&&&&12&&&&&Title&&&&&Author", 2, "Author"},
        {"&&&&&12&&&&&Title&&&&&Author", 3, ""}, // a cell the row lacks
        {"&&&&&&&&&&&&&&&last", 2, "last"},      // empty cells between
        {"KEY#####&&&&&0&&&&&T", 1, ""},         // a sort key must be removed first
        {"plain text", 0, ""},
        {"", 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormattedCell(c.row, c.index), c.cell) << c.row << " cell " << c.index;
    // "#####" splits a row into its sort key and its text; a row without it has an empty key and
    // keeps all of its text.
    EXPECT_EQ(TextAfterSortKey("KEY#####&&&&&0"), "&&&&&0");
    EXPECT_EQ(SortKeyOf("KEY#####&&&&&0"), "KEY");
    EXPECT_EQ(SortKeyOf("&&&&&0"), "");
}

TEST(FormattedCellTest, CellLinesAreDecodedFromLineBreakCodesAndUtf8) {
    // The pair 0x1F 0x1E ends each line of a cell, so a trailing pair adds no empty third line,
    // and the Cyrillic bytes must decode as UTF-8.
    EXPECT_EQ(DecodeCellLines("Учебник\x1F\x1Eч. 2\x1F\x1E"),
              (QStringList{QStringLiteral("Учебник"), QStringLiteral("ч. 2")}));
    EXPECT_TRUE(DecodeCellLines("").isEmpty());
    EXPECT_EQ(DecodeCellFirstLine("a\x1F\x1E"
                                  "b"),
              QStringLiteral("a"));

    // One byte over kLongTextSize turns the whole cell into a single notice line, while exactly
    // kLongTextSize still decodes in full.
    const std::string huge(kLongTextSize + 1, 'x');
    EXPECT_EQ(DecodeCellLines(huge), QStringList{QStringLiteral("Size is exceeded")});
    EXPECT_EQ(DecodeCellFirstLine(std::string(kLongTextSize, 'x')).size(), kLongTextSize);
}

TEST(FillTableGridTest, CellsGoToTheirColumnsAndTheMarkColumnHoldsTheMfn) {
    TGridModel grid(4, 2);
    // The third argument is the mark flag (1 writes "1" in column 0, 0 leaves it empty), and the
    // fourth is the first row to fill; the result is the last row used.
    const int last = FillTableGrid(rowsOf({{"&&&&&12&&&&&Физика&&&&&Иванов", 12}}), grid, 1, 1);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(cell(grid, 0, 1), "1");
    EXPECT_EQ(grid.Objects(0, 1), 12);
    EXPECT_EQ(cell(grid, 1, 1), QStringLiteral("Физика"));
    EXPECT_EQ(cell(grid, 2, 1), QStringLiteral("Иванов"));
    EXPECT_EQ(cell(grid, 3, 1), "");
    // Column c shows formatted cell c, so cell 0 ("12") is not shown, and column 0 holds the mark
    // text and the MFN as its object.
    EXPECT_EQ(grid.ColWidth(0), kMarkColumnWidth);
    // A single line that fits adds no rows.
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST(FillTableGridTest, AMultiLineCellSpreadsOverRowsWithTheMarkAndMfnAndOneEmptyRow) {
    TGridModel grid(3, 2);
    const int last = FillTableGrid(
        rowsOf({{"&&&&&0&&&&&one\x1F\x1Etwo\x1F\x1Ethree&&&&&author", 5}}), grid, 1, 1);
    // Three lines of one cell take rows 1 to 3, plus one empty row 4, so the grid grows from 2
    // rows to 5 and the result is 4; the other cells appear only on the first row.
    ASSERT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(last, 4);
    const QString expected[][3] = {{"1", "one", "author"}, {"1", "two", ""}, {"1", "three", ""}};
    for (int r = 1; r <= 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(cell(grid, c, r), expected[r - 1][c]) << "row " << r << " column " << c;
        EXPECT_EQ(grid.Objects(0, r), 5) << "row " << r;
    }
    EXPECT_EQ(cell(grid, 1, 4), "");
    EXPECT_EQ(grid.Objects(0, 4), 0);
}

TEST(FillTableGridTest, ANegativeMfnMarksTheRowThroughColumnTwo) {
    TGridModel grid(3, 2);
    // The MFN is stored as its absolute value, 57, and column 2's object 2 flags the negative
    // sign.
    FillTableGrid(rowsOf({{"&&&&&0&&&&&Title", -57}}), grid, 0, 1);
    EXPECT_EQ(grid.Objects(0, 1), 57);
    EXPECT_EQ(grid.Objects(2, 1), 2);
    EXPECT_EQ(cell(grid, 0, 1), "");

    // The same row filled again with a positive MFN clears column 1's object only.
    grid.SetObject(1, 1, 9);
    FillTableGrid(rowsOf({{"&&&&&0&&&&&Title", 8}}), grid, 0, 1);
    EXPECT_EQ(grid.Objects(1, 1), 0);
    EXPECT_EQ(grid.Objects(0, 1), 8);
}

TEST(FillTableGridTest, RecordsFilledOneAfterAnotherContinueFromTheLastRow) {
    TGridModel grid(3, 2);
    int last = FillTableGrid(rowsOf({{"&&&&&0&&&&&A", 1}}), grid, 0, 1);
    // B starts after A's row 1. Its two lines take rows 2 and 3, and the result is its trailing
    // empty row 4.
    last = FillTableGrid(rowsOf({{"&&&&&0&&&&&B1\x1F\x1E"
                                  "B2",
                                  2}}),
                         grid, 0, last + 1);
    // C is given last rather than last + 1, so it overwrites B's empty row 4 and no gap is left.
    last = FillTableGrid(rowsOf({{"&&&&&0&&&&&C", 3}}), grid, 0, last);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(cell(grid, 1, 1), "A");
    EXPECT_EQ(cell(grid, 1, 2), "B1");
    EXPECT_EQ(cell(grid, 1, 3), "B2");
    EXPECT_EQ(cell(grid, 1, 4), "C");
    EXPECT_EQ(grid.Objects(0, 4), 3);

    // A whole list in one call gives the same rows.
    TGridModel once(3, 2);
    EXPECT_EQ(FillTableGrid(rowsOf({{"&&&&&0&&&&&A", 1},
                                    {"&&&&&0&&&&&B1\x1F\x1E"
                                     "B2",
                                     2},
                                    {"&&&&&0&&&&&C", 3}}),
                            once, 0, 1),
              4);
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(cell(once, 1, r), cell(grid, 1, r)) << "row " << r;
}

TEST(FillTableGridTest, ALineWithoutContentIsDropped) {
    TGridModel grid(3, 2);
    // A line with no separators fills nothing and returns 0, leaving the grid's size and row 1
    // untouched.
    EXPECT_EQ(FillTableGrid(rowsOf({{"no separators", 4}}), grid, 1, 1), 0);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Objects(0, 1), 0);
    EXPECT_EQ(cell(grid, 0, 1), "");

    // A line whose shown cells are all empty is dropped as well, so C moves up to row 2 and the
    // grid grows by only one row.
    EXPECT_EQ(
        FillTableGrid(rowsOf({{"&&&&&0&&&&&A", 1}, {"&&&&&9&&&&&&&&&&", 2}, {"&&&&&0&&&&&C", 3}}),
                      grid, 0, 1),
        2);
    EXPECT_EQ(cell(grid, 1, 2), "C");
    EXPECT_EQ(grid.Objects(0, 2), 3);
    EXPECT_EQ(grid.RowCount(), 3);
}

TEST(FillTableGridSimpleTest, OneRowPerLineAndEmptyLinesAreOverwritten) {
    TGridModel grid(3, 4);
    grid.SetCell(1, 3, "stale");
    grid.SetObject(0, 3, 77);
    // The simple fill gives each line one row and shows a multi-line cell's first line only. The
    // empty second line's row is reused by the third line, and the stale row 3 is cleared without
    // shrinking the grid.
    FillTableGridSimple(rowsOf({{"&&&&&0&&&&&first\x1F\x1Emore&&&&&x", 1},
                                {"&&&&&0&&&&&&&&&&", 2},
                                {"&&&&&0&&&&&third", -3}}),
                        grid, 0);
    EXPECT_EQ(cell(grid, 1, 1), "first");
    EXPECT_EQ(cell(grid, 2, 1), "x");
    EXPECT_EQ(cell(grid, 1, 2), "third");
    EXPECT_EQ(grid.Objects(0, 2), 3);
    EXPECT_EQ(grid.Objects(2, 2), 2);
    EXPECT_EQ(cell(grid, 1, 3), "");
    EXPECT_EQ(grid.Objects(0, 3), 0);
    EXPECT_EQ(grid.RowCount(), 4);

    // A grid with no data rows grows to the header plus three rows, and mark flag 1 writes "1" in
    // column 0.
    TGridModel small(2, 1, 0);
    FillTableGridSimple(rowsOf({{"&&&&&0&&&&&a", 1}, {"&&&&&0&&&&&b", 2}, {"&&&&&0&&&&&c", 3}}),
                        small, 1);
    EXPECT_EQ(small.RowCount(), 4);
    EXPECT_EQ(cell(small, 1, 3), "c");
    EXPECT_EQ(cell(small, 0, 3), "1");
}

TEST(FillBriefGridRowTest, StatusColourMarksAndCells) {
    TIntList marked;
    marked.Add(40);
    TBriefRowStyle style;
    style.StatusColours = {0x10, 0x20, 0x30, 0x40};
    style.OtherColour = 0x99;
    style.MarkedMfns = &marked;

    TGridModel grid(5, 3);
    // The arguments after the line are the mark flag, the status, the row, the MFN and the style;
    // status "2" picks StatusColours[2], 0x30, as column 4's object.
    FillBriefGridRow(grid, "&&&&&0&&&&&Title\x1F\x1Etail&&&&&A&&&&&B&&&&&AN", 0, "2", 1, 41, style);
    EXPECT_EQ(grid.Objects(4, 1), 0x30);
    EXPECT_EQ(grid.Objects(0, 1), 41);
    EXPECT_EQ(cell(grid, 1, 1), "Title");
    EXPECT_EQ(cell(grid, 4, 1), "AN");
    EXPECT_EQ(cell(grid, 0, 1), "");

    // Status "x" is not one of the four, so OtherColour is used; MFN 40 is in MarkedMfns, so
    // column 0 gets "1".
    FillBriefGridRow(grid, "&&&&&0&&&&&Marked", 0, "x", 2, 40, style);
    EXPECT_EQ(grid.Objects(4, 2), 0x99);
    EXPECT_EQ(cell(grid, 0, 2), "1");
    EXPECT_EQ(cell(grid, 2, 2), "");

    // A "2" stays; the mark flag marks every row.
    grid.SetCell(0, 1, "2");
    // With mark flag 0, an existing "2" is kept even though MFN 40 is marked; flag 1 overwrites it
    // with "1".
    FillBriefGridRow(grid, "&&&&&0&&&&&Title", 0, "0", 1, 40, style);
    EXPECT_EQ(cell(grid, 0, 1), "2");
    FillBriefGridRow(grid, "&&&&&0&&&&&Title", 1, "0", 1, 40, style);
    EXPECT_EQ(cell(grid, 0, 1), "1");

    // Four columns hold no colour; an empty line only clears the row.
    TGridModel narrow(4, 2);
    FillBriefGridRow(narrow, "&&&&&0&&&&&T&&&&&U&&&&&V", 0, "1", 1, 3, style);
    EXPECT_EQ(narrow.Objects(4, 1), 0);
    // The empty line clears the cells but leaves MFN 3 from the previous call in column 0's
    // object.
    FillBriefGridRow(narrow, "", 0, "1", 1, 9, style);
    EXPECT_EQ(cell(narrow, 1, 1), "");
    EXPECT_EQ(narrow.Objects(0, 1), 3);
}

TEST(RowSortTest, GridLinesSortByOneCellWithoutRegardToCase) {
    TStringList lines = rowsOf({{"&&&&&1&&&&&яблоко", 1},
                                {"&&&&&2&&&&&Арбуз", 2},
                                {"&&&&&3&&&&&banana", 3},
                                {"&&&&&4&&&&&Apple", 4},
                                {"&&&&&5", 5}});
    // Cell 1 is compared without regard to case, and the line lacking cell 1 sorts first: 5, then
    // Apple, banana, Арбуз and яблоко.
    SortGridLinesByColumn(lines, 1);
    EXPECT_EQ(objectsOf(lines), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(lines[1], "&&&&&4&&&&&Apple");
}

TEST(RowSortTest, TableRowsSortByTheKeyForColumnOneAndByCellsOtherwise) {
    const TStringList rows = rowsOf({{"b#####&&&&&z0&&&&&T1&&&&&y2", 1},
                                     {"&&&&&a0&&&&&T2&&&&&x2", 2},
                                     {"A#####&&&&&y0&&&&&T3&&&&&z2", 3},
                                     {"c#####&&&&&x0&&&&&T4&&&&&w2", 4}});
    struct Case {
        int column;
        std::vector<int> order;
    } cases[] = {
        // Rows without a key come first; keys compare without regard to case.
        {1, {2, 3, 1, 4}},
        // Row 2 has no key, so its cells count one further on: it sorts by "T2"
        // for column 0, and its "cell 2" is missing and sorts first.
        {0, {2, 4, 3, 1}},
        {2, {2, 4, 1, 3}},
    };
    for (const Case &c : cases) {
        // Each case sorts a fresh copy of the rows, so every order is measured from the same
        // starting order.
        TStringList lines = rows;
        SortTableRowsByColumn(lines, c.column);
        EXPECT_EQ(objectsOf(lines), c.order) << "column " << c.column;
    }
}

// Table worksheets of the panes: the columns a worksheet describes, also when
// it is cut short or its count is no number, and the row format made of them.
#include "main/PaneChoice.h"

#include <gtest/gtest.h>

namespace {

TStringList worksheetLines(const std::string &count, int lines) {
    TStringList ws;
    ws.Append(count);
    for (int i = 1; i <= lines; ++i)
        ws.Append("L" + std::to_string(i));
    return ws;
}

} // namespace

TEST(TableWorksheetTest, ColumnsFromTheirTenLinesAndShortOrBadWorksheets) {
    const struct {
        std::string count;
        int lines;
        std::size_t columns;
    } cases[] = {
        {"2", 20, 2}, // two whole columns
        {"3", 15, 2}, // cut in its second column: the missing lines are empty
        {"3", 0, 0},  // the count alone
        {"x", 20, 0}, {"-1", 20, 0}, {"0", 20, 0}, {"", 0, 0},
    };
    for (const auto &c : cases) {
        const auto columns = ReadTableWorksheet(worksheetLines(c.count, c.lines));
        EXPECT_EQ(columns.size(), c.columns) << c.count << " / " << c.lines;
    }
    EXPECT_TRUE(ReadTableWorksheet(TStringList()).empty());

    const auto columns = ReadTableWorksheet(worksheetLines("3", 15));
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].Title, "L2");
    EXPECT_EQ(columns[0].InputMode, "L5");
    EXPECT_EQ(columns[0].ModeParameter, "L6");
    EXPECT_EQ(columns[0].Format, "L10");
    EXPECT_EQ(columns[1].Title, "L12");
    EXPECT_EQ(columns[1].Format, "");
    EXPECT_EQ(TableRowFormat(columns), "'&&&&&' '&&&&&'L10'&&&&&'");
}

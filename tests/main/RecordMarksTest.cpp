// Record marks on in-memory grids, and the counts the server gives for term
// marks and for select all under a table filter.
#include "main/RecordMarks.h"

#include "SmallDatabase.h"

#include "common/MessageBox.h"

#include "main/FilterMask.h"

#include <gtest/gtest.h>

namespace {

// A record table of `rows` data rows showing the given MFNs (0: an empty row).
TGridModel marksTable(const std::vector<int> &mfns) {
    TGridModel grid(4, static_cast<int>(mfns.size()) + 1);
    for (std::size_t i = 0; i < mfns.size(); ++i)
        grid.SetObject(0, static_cast<int>(i) + 1, mfns[i]);
    return grid;
}

std::vector<std::pair<int, int>> marksListed(const TPaneMarks &marks) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < marks.MarkedMfns.Count(); ++i)
        out.emplace_back(marks.MarkedMfns.Get(i), marks.MarkCounts.Get(i));
    return out;
}

using MarkPairs = std::vector<std::pair<int, int>>;

} // namespace

TEST(RecordMarksTest, OneMfnInTwoRowsIsCountedPerRowAndLeavesWithItsLastRow) {
    TGridModel grid = marksTable({7, 9, 7, 0});
    TPaneMarks marks;
    EXPECT_EQ(ToggleTableRowMark(grid, 1, marks, false), TMarkChange::Marked);
    EXPECT_EQ(ToggleTableRowMark(grid, 3, marks, false), TMarkChange::Marked);
    EXPECT_EQ(ToggleTableRowMark(grid, 2, marks, false), TMarkChange::Marked);
    EXPECT_EQ(marksListed(marks), (MarkPairs{{7, 2}, {9, 1}}));
    // An empty row and the title row hold no record.
    EXPECT_EQ(ToggleTableRowMark(grid, 4, marks, false), TMarkChange::None);
    EXPECT_EQ(ToggleTableRowMark(grid, 0, marks, false), TMarkChange::None);

    EXPECT_EQ(ToggleTableRowMark(grid, 1, marks, false), TMarkChange::Unmarked);
    EXPECT_EQ(marksListed(marks), (MarkPairs{{7, 1}, {9, 1}}));
    EXPECT_EQ(ToggleTableRowMark(grid, 3, marks, false), TMarkChange::Unmarked);
    EXPECT_EQ(marksListed(marks), (MarkPairs{{9, 1}}));
    EXPECT_EQ(grid.Cells(0, 1), "");
    EXPECT_EQ(grid.Cells(0, 2), "1");
    EXPECT_EQ(MarkStatusText(QStringLiteral("  Отмечено: "), marks.MarkedMfns.Count()),
              QStringLiteral("  Отмечено: 1"));
    EXPECT_EQ(MarkStatusText(QStringLiteral("  Отмечено: "), 0), QStringLiteral("  Отмечено: "));
}

TEST(RecordMarksTest, LinkRowsMarkedTwoNeverTakeAMarkAndListTheirDatabase) {
    TGridModel grid = marksTable({5, 6, 8});
    grid.SetCell(0, 2, "2");
    TPaneMarks marks;
    TStringList databases;
    EXPECT_EQ(ToggleTableRowMark(grid, 2, marks, true, &databases, "KVCAT"), TMarkChange::None);
    EXPECT_EQ(ToggleTableRowMark(grid, 1, marks, true, &databases, "KVCAT"), TMarkChange::Marked);
    EXPECT_EQ(databases.Count(), 1);
    EXPECT_EQ(databases.Objects(0), 5);
    EXPECT_EQ(ToggleTableRowMark(grid, 3, marks, true, &databases, "KV2"), TMarkChange::Marked);
    // An unmarked record takes its database entry along.
    EXPECT_EQ(ToggleTableRowMark(grid, 1, marks, true, &databases, "KVCAT"), TMarkChange::Unmarked);
    EXPECT_EQ(databases.Join("|"), "KV2");
    EXPECT_EQ(databases.Objects(0), 8);

    ClearPaneMarks(marks, &grid);
    SelectAllTableRows(grid, marks, true);
    EXPECT_EQ(grid.Cells(0, 2), "2");
    EXPECT_EQ(marksListed(marks), (MarkPairs{{5, 1}, {8, 1}}));
    ClearPaneMarks(marks, &grid);
    EXPECT_EQ(grid.Cells(0, 1), "");
    EXPECT_EQ(grid.Cells(0, 2), "2");
}

TEST(RecordMarksTest, AllMarkedTablesToggleNothingButTheLinkTableTurnsMarksExplicit) {
    TGridModel left = marksTable({1, 2});
    TPaneMarks leftMarks;
    SelectAllTableRows(left, leftMarks, false);
    EXPECT_EQ(leftMarks.AllMarked, 1);
    EXPECT_EQ(ToggleTableRowMark(left, 1, leftMarks, false), TMarkChange::None);
    EXPECT_EQ(left.Cells(0, 1), "1");

    // Select all, then a page down: rows read while all are marked enter the
    // list once each, however often a page is read.
    TGridModel link = marksTable({11, 12, 11});
    TPaneMarks linkMarks;
    SelectAllTableRows(link, linkMarks, true);
    link = marksTable({13, 14, 11});
    MarkPageRows(link, linkMarks, true);
    MarkPageRows(link, linkMarks, true);
    EXPECT_EQ(marksListed(linkMarks), (MarkPairs{{11, 2}, {12, 1}, {13, 1}, {14, 1}}));

    // The first unmark makes the marks of the table explicit, one per row.
    link = marksTable({21, 22, 21});
    SelectAllTableRows(link, linkMarks, true);
    ClearPaneMarks(linkMarks, nullptr);
    linkMarks.AllMarked = 1;
    EXPECT_EQ(ToggleTableRowMark(link, 1, linkMarks, true), TMarkChange::Unmarked);
    EXPECT_EQ(linkMarks.AllMarked, 0);
    EXPECT_EQ(marksListed(linkMarks), (MarkPairs{{21, 1}, {22, 1}}));
    EXPECT_EQ(link.Cells(0, 3), "1");
}

// A computed table: a record over several rows counts once, the same MFN of
// another database (column 8) counts again, the rows without a record not.
TEST(RecordMarksTest, AllMarkedLinkRecordsCountEachRecordOfEachDatabaseOnce) {
    TGridModel table(9, 7);
    const int rows[][2] = {{5, 1}, {5, 1}, {7, 1}, {5, 2}, {0, 0}, {0, 0}};
    for (int r = 0; r < 6; ++r) {
        table.SetObject(0, r + 1, rows[r][0]);
        table.SetObject(8, r + 1, rows[r][1]);
    }
    table.SetCell(0, 5, "3");
    table.SetCell(0, 6, "2");
    EXPECT_EQ(AllMarkedLinkRecordCount(table), 3);
    EXPECT_EQ(AllMarkedLinkRecordCount(marksTable({})), 0);
}

TEST(RecordMarksTest, BriefRowsKeepTheirDatabasesInStep) {
    TGridModel brief(6, 4);
    for (int row = 1; row <= 3; ++row) {
        brief.SetCell(1, row, "x");
        brief.SetObject(0, row, row * 10);
        brief.SetCell(5, row, row == 2 ? "EBS" : "KVCAT");
    }
    TPaneMarks marks;
    TLinkPaneState link;
    for (int row : {1, 2, 3})
        ToggleBriefRowMark(brief, row, marks, link, true);
    marks.AllMarked = 1;
    EXPECT_EQ(ToggleBriefRowMark(brief, 2, marks, link, true), TMarkChange::Unmarked);
    EXPECT_EQ(marks.AllMarked, 0);
    ASSERT_EQ(link.BriefMarkedMfns.Count(), 2);
    EXPECT_EQ(link.BriefMarkedMfns.Get(1), 30);
    EXPECT_EQ(link.MarkedDatabases.Join("|"), "KVCAT|KVCAT");
    ClearLinkMarks(marks, link, nullptr, &brief);
    EXPECT_EQ(link.BriefMarkedMfns.Count(), 0);
    EXPECT_EQ(brief.Cells(0, 1), "");
}

TEST(RecordMarksTest, RemovingATermTakesItsPartWithOnePlus) {
    struct Case {
        std::vector<std::string> marked;
        std::string removed;
        std::string query;
    };
    const std::vector<Case> cases{
        {{"A", "B", "C"}, "A", "\"T=B\"+\"T=C\""},
        {{"A", "B", "C"}, "B", "\"T=A\"+\"T=C\""},
        {{"A", "B", "C"}, "C", "\"T=A\"+\"T=B\""},
        {{"A"}, "A", ""},
        // A term that another one ends with is not a part of it.
        {{"AB", "B"}, "B", "\"T=AB\""},
        {{"B", "AB"}, "B", "\"T=AB\""},
    };
    for (const Case &c : cases) {
        TPaneMarks marks;
        for (const std::string &term : c.marked)
            AddTermMark(marks, "T=", term);
        RemoveTermMark(marks, "T=", c.removed);
        EXPECT_EQ(marks.MarkedTermQuery.Text(), c.query) << c.removed;
        EXPECT_EQ(marks.MarkedTerms.IndexOf(c.removed), -1);
    }
    EXPECT_EQ(TermQueryPart("T=", "\xC0").Text(), "\"T=\xD0\x90\"");
    // A term that cannot stand as it is in the query the marked-record
    // commands run over is not marked: the query stays as it was.
    TPaneMarks marks;
    AddTermMark(marks, "T=", "A");
    for (const std::string term : {"SAY \"HI\"", "ABC$", "A\x1E"}) {
        const TServerValue refused = AddTermMark(marks, "T=", term);
        EXPECT_FALSE(refused.Ok()) << term;
        EXPECT_EQ(refused.Value, term);
        EXPECT_EQ(TermQueryPart("T=", term).Refusal().Value, term);
        RemoveTermMark(marks, "T=", term);
    }
    EXPECT_EQ(marks.MarkedTerms.Count(), 1);
    EXPECT_EQ(marks.MarkedTermQuery.Text(), "\"T=A\"");
}

namespace {

class MarksServerTest : public SmallDatabaseTest {
protected:
    static void SetUpTestSuite() { startServer("MARKS", kSmallKeys, kSmallRecords); }
    static void TearDownTestSuite() { stopServer(); }
    void SetUp() override { connect(); }
};

} // namespace

TEST_F(MarksServerTest, TermMarksAreCountedTogetherAndTheLastUnmarkClearsThem) {
    TGridModel terms(3, 4);
    const char *names[] = {"CHEMISTRY", "PHYSICS", "BIOLOGY"};
    for (int row = 1; row <= 3; ++row) {
        terms.SetCell(1, row, "2");
        terms.SetCell(2, row, names[row - 1]);
    }
    TPaneMarks marks;
    ToggleTermRowMark(terms, 1, marks, "MARKS", "K=");
    EXPECT_EQ(marks.MarkedCount, 1);
    ToggleTermRowMark(terms, 2, marks, "MARKS", "K=");
    EXPECT_EQ(marks.MarkedTermQuery.Text(), "\"K=CHEMISTRY\"+\"K=PHYSICS\"");
    EXPECT_EQ(marks.MarkedCount, 4);
    ToggleTermRowMark(terms, 1, marks, "MARKS", "K=");
    EXPECT_EQ(marks.MarkedCount, 3);
    // A term that finds nothing: the unmark of the other leaves nothing to count.
    ToggleTermRowMark(terms, 3, marks, "MARKS", "K=");
    EXPECT_EQ(marks.MarkedCount, 3);
    ToggleTermRowMark(terms, 2, marks, "MARKS", "K=");
    EXPECT_EQ(marks.MarkedTerms.Count(), 0);
    EXPECT_EQ(marks.MarkedTermQuery.Text(), "");
    EXPECT_EQ(marks.MarkedCount, 0);
    EXPECT_EQ(terms.Cells(0, 3), "");
}

// The marked terms' query is the record set of the commands and batch jobs
// over marked records: a term shown that the query cannot hold as it is (one
// ending in "$" would take every term it begins) stays unmarked and is named.
TEST_F(MarksServerTest, ATermTheQueryCannotHoldIsNotMarked) {
    msgbox::resetForTest();
    TGridModel terms(3, 3);
    const char *names[] = {"CHEMISTRY", "PHYS$"};
    for (int row = 1; row <= 2; ++row) {
        terms.SetCell(1, row, "1");
        terms.SetCell(2, row, names[row - 1]);
    }
    TPaneMarks marks;
    EXPECT_EQ(ToggleTermRowMark(terms, 1, marks, "MARKS", "K="), TMarkChange::Marked);
    EXPECT_EQ(ToggleTermRowMark(terms, 2, marks, "MARKS", "K="), TMarkChange::None);
    EXPECT_EQ(terms.Cells(0, 2), "");
    EXPECT_EQ(marks.MarkedTermQuery.Text(), "\"K=CHEMISTRY\"");
    EXPECT_EQ(marks.MarkedCount, 1);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown()[0].text.contains(QStringLiteral("\"PHYS$\"")))
        << msgbox::shown()[0].text.toStdString();
    msgbox::stopRecordingForTest();
}

TEST_F(MarksServerTest, SelectAllCountsThroughTheTableFilter) {
    EXPECT_EQ(CountSelectAll("MARKS", "T=", {}, 17), 17);
    std::vector<TMaskColumn> columns(2);
    columns[0].FilterFormat = "v700^A";
    columns[1].FilterFormat = "v610";
    const TTableMaskTexts one = BuildTableMask(columns, {"IVANOV"});
    EXPECT_EQ(CountSelectAll("MARKS", "T=", one.FilterCondition, 17), 2);
    const TTableMaskTexts two = BuildTableMask(columns, {"IVANOV", "PHYSICS"});
    EXPECT_EQ(CountSelectAll("MARKS", "T=", two.FilterCondition, 17), 1);
}

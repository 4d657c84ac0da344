// The records commands take from a pane, read from marks set directly.
#include "main/ChosenRecords.h"
#include "main/BooksState.h"
#include "main/UserPlugins.h"

#include <gtest/gtest.h>

namespace {

void markMfns(TPaneMarks &marks, std::initializer_list<int> mfns) {
    for (const int mfn : mfns) {
        marks.MarkedMfns.Add(mfn);
        marks.MarkCounts.Add(1);
    }
}

struct ChoiceCase {
    const char *name;
    int pane;
    bool listShown;
    // Marks: 0 none, 1 MFNs, 2 all records, 3 terms.
    int marks;
    int sourceKind;
    std::string query;
    std::vector<int> mfns;
};

void PrintTo(const ChoiceCase &c, std::ostream *os) {
    *os << c.name;
}

class ChosenRecordsTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChosenRecordsTest, MarksOfTheShownGrid) {
    const ChoiceCase &c = GetParam();
    TBooksState state;
    TPaneMarks &marks = state.Marks[static_cast<std::size_t>(c.pane)];
    if (c.marks == 1) {
        markMfns(marks, {7, 3});
        state.Link.BriefMarkedMfns.Add(11);
    } else if (c.marks == 2) {
        marks.AllMarked = 1;
        // Select-all in the brief list also lists every record it shows.
        state.Link.BriefMarkedMfns.Add(11);
    } else if (c.marks == 3) {
        marks.MarkedTermQuery = TSearchQuery("\"V=FAK\"+\"V=DISC\"");
    }
    TPaneView view;
    view.Pane = c.pane;
    view.ListShown = c.listShown;
    view.ItemPrefix = "DISCN=";
    view.LinkQuery = TSearchQuery("\"LINK=1\"");
    // The marks decide; the current term counts only for user modes.
    view.CurrentTerm = "TERM";

    const TChosenRecords marked = MarkedRecords(state, view);
    EXPECT_EQ(marked.SourceKind, c.sourceKind);
    EXPECT_EQ(marked.Query.Text(), c.query);
    EXPECT_EQ(marked.Mfns, c.mfns);
}

INSTANTIATE_TEST_SUITE_P(
    Panes, ChosenRecordsTest,
    ::testing::Values(
        ChoiceCase{"LeftTableMarked", kLeftPane, false, 1, kLeftTableGrid, "", {7, 3}},
        ChoiceCase{"LeftTableAll", kLeftPane, false, 2, kLeftTableGrid, "\"DISCN=$\"", {}},
        ChoiceCase{"LeftTableNothing", kLeftPane, false, 0, kLeftTableGrid, "", {}},
        ChoiceCase{"LeftTerms", kLeftPane, true, 3, kLeftTermsGrid, "\"V=FAK\"+\"V=DISC\"", {}},
        // MFN marks of the table do not count while the term list is shown.
        ChoiceCase{"LeftTermsWithTableMarks", kLeftPane, true, 1, kLeftTermsGrid, "", {}},
        ChoiceCase{"RightTableMarked", kRightPane, false, 1, kRightTableGrid, "", {7, 3}},
        ChoiceCase{"RightTableAll", kRightPane, false, 2, kRightTableGrid, "\"DISCN=$\"", {}},
        ChoiceCase{"RightTerms", kRightPane, true, 3, kRightTermsGrid, "\"V=FAK\"+\"V=DISC\"", {}},
        ChoiceCase{"LinkTableMarked", kLinkPane, false, 1, kLinkTableGrid, "", {7, 3}},
        ChoiceCase{"LinkBriefMarked", kLinkPane, true, 1, kLinkBriefGrid, "", {11}},
        ChoiceCase{"LinkBriefAll", kLinkPane, true, 2, kLinkBriefGrid, "\"LINK=1\"", {}},
        ChoiceCase{"LinkTableAll", kLinkPane, false, 2, kLinkTableGrid, "\"LINK=1\"", {}}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

// The link-records command: the marked rows' MFNs, else how many records the
// pane's marked terms or its wholly marked search cover; the cataloguer's
// records go before all and are taken once.
TEST(ChosenRecords, RecordsToLink) {
    struct Case {
        int pane;
        bool listShown;
        // Marks: 0 none, 1 MFNs, 2 all records.
        int marks;
        std::vector<std::string> mfns;
        int count;
    };
    const Case cases[] = {
        {kLeftPane, false, 1, {"7", "3"}, 2}, {kLeftPane, false, 2, {}, 40},
        {kLeftPane, false, 0, {}, 0},         {kLeftPane, true, 0, {}, 5},
        {kRightPane, false, 2, {}, 60},       {kRightPane, true, 1, {}, 0},
        {kLinkPane, true, 1, {"11"}, 1},      {kLinkPane, false, 1, {"7", "3"}, 2},
        {kLinkPane, true, 2, {}, 90},
    };
    for (const Case &c : cases) {
        TBooksState state;
        state.Views.LeftHitCount = 40;
        state.Views.RightHitCount = 60;
        state.Link.HitCount = 90;
        state.Marks[kLeftPane].MarkedCount = 5;
        TPaneMarks &marks = state.Marks[static_cast<std::size_t>(c.pane)];
        if (c.marks == 1) {
            markMfns(marks, {7, 3});
            state.Link.BriefMarkedMfns.Add(11);
        }
        marks.AllMarked = c.marks == 2;
        TPaneView view;
        view.Pane = c.pane;
        view.ListShown = c.listShown;
        const TLinkRecords chosen = LinkRecordsChoice(state, view);
        std::vector<std::string> mfns;
        for (const auto &line : chosen.Mfns)
            mfns.push_back(line.text);
        EXPECT_EQ(mfns, c.mfns) << c.pane << c.listShown << c.marks;
        EXPECT_EQ(chosen.Count, c.count) << c.pane << c.listShown << c.marks;
        EXPECT_FALSE(chosen.Handover);
    }
    TBooksState state;
    state.Handover.Mfns.Add("21");
    markMfns(state.Marks[kLeftPane], {7});
    const TLinkRecords handed = LinkRecordsChoice(state, TPaneView{});
    ASSERT_EQ(handed.Mfns.Count(), 1);
    EXPECT_EQ(handed.Mfns[0], "21");
    EXPECT_EQ(handed.Count, 1);
    EXPECT_TRUE(handed.Handover);
    EXPECT_TRUE(state.Handover.Mfns.IsEmpty());
    EXPECT_FALSE(LinkRecordsChoice(state, TPaneView{}).Handover);
}

// User modes take the current term of the left term list when nothing is
// marked; every other view without marks hands over nothing.
TEST(ChosenRecords, UserModesTakeTheCurrentTermAlone) {
    TBooksState state;
    TPaneView view;
    view.Pane = kLeftPane;
    EXPECT_TRUE(UserModeRecords(state, view).Empty());

    // A term becomes a query of its own.
    view.ListShown = true;
    view.ItemPrefix = "DISCN=";
    view.CurrentTerm = "A B C";
    const TChosenRecords term = UserModeRecords(state, view);
    EXPECT_EQ(term.Query.Text(), "\"DISCN=A B C\"");
    EXPECT_EQ(term.SourceKind, kLeftTermsGrid);
    EXPECT_TRUE(term.Mfns.empty());
    EXPECT_TRUE(term.Refused.Ok());
    // A '"' in it would end the term early: nothing is chosen and the term is named.
    view.CurrentTerm = "A \"B\" C";
    const TChosenRecords quoted = UserModeRecords(state, view);
    EXPECT_TRUE(quoted.Empty());
    EXPECT_EQ(quoted.Refused.Fault, TValueFault::DoubleQuote);
    EXPECT_EQ(quoted.Refused.Value, "A \"B\" C");
    // Marked terms come first.
    state.Marks[kLeftPane].MarkedTermQuery = TSearchQuery("\"V=FAK\"");
    EXPECT_EQ(UserModeRecords(state, view).Query.Text(), "\"V=FAK\"");

    // The right term list without marks: nothing.
    view.Pane = kRightPane;
    view.CurrentTerm = "TERM";
    EXPECT_TRUE(UserModeRecords(state, view).Empty());
    view.Pane = kLinkPane;
    view.ListShown = false;
    EXPECT_TRUE(UserModeRecords(state, view).Empty());
}

} // namespace

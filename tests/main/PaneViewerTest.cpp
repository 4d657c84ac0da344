// Which records the panes' view commands hand the record viewer (the state's
// viewer lists), over in-memory grids; and the window's view button, double
// click and navigator button against the test server with fake subsystems.
#include "MainWindowFixture.h"

#include "common/Codecs.h"
#include "controls/MyAdvStringGrid.h"
#include "main/GridAccess.h"
#include "main/PaneViewer.h"

#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> lines(const TStringList &list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}

// A record table with a title row and rows of the given MFNs, the current row set.
TGridModel table(std::initializer_list<int> mfns, int currentRow) {
    TGridModel grid(3, 1 + static_cast<int>(mfns.size()), 1);
    int row = 1;
    for (int mfn : mfns)
        grid.SetObject(0, row++, mfn);
    grid.SetRow(currentRow);
    return grid;
}

TEST(PaneViewer, TablesGiveMarksTheCurrentRowOrTheWholeSearch) {
    struct Case {
        const char *name;
        std::vector<int> marked;
        int allMarked;
        std::string filter;
        int currentRow;
        int mode;
        std::vector<std::string> mfns;
        std::string query, sequential;
    };
    const Case cases[] = {
        {"three marked", {12, 5, 40}, 0, "", 1, 1, {"3", "12", "5", "40"}, "", ""},
        {"current row", {}, 0, "", 2, 1, {"1", "8"}, "", ""},
        {"row without a record", {}, 0, "", 3, 0, {}, "", ""},
        {"title row", {}, 0, "", 0, 0, {}, "", ""},
        {"all marked", {12}, 1, "", 1, 2, {}, "\"T=$", ""},
        {"all marked with a filter",
         {},
         1,
         "(v200^a:'X')",
         1,
         2,
         {},
         "\"T=$",
         "(v200^a:'X')'1' FI"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int pane : {kLeftPane, kRightPane}) {
            TBooksState state;
            state.Viewer.ViewMfns.Add("stale");
            TPaneMarks &marks = state.Marks[static_cast<std::size_t>(pane)];
            for (int mfn : c.marked)
                marks.MarkedMfns.Add(mfn);
            marks.AllMarked = c.allMarked;
            (pane == kLeftPane ? state.Views.LeftPrefix : state.Views.RightPrefix) = "\"T=";
            (pane == kLeftPane ? state.Views.LeftFilter : state.Views.RightFilter) = c.filter;
            const TGridModel grid = table({3, 8, 0}, c.currentRow);
            const bool shown = pane == kLeftPane ? PrepareLeftPaneView(state, false, grid)
                                                 : PrepareRightPaneView(state, grid);
            EXPECT_EQ(shown, c.mode != 0);
            EXPECT_EQ(state.CurrentPane, pane);
            EXPECT_EQ(state.Viewer.ViewMode, c.mode);
            EXPECT_EQ(lines(state.Viewer.ViewMfns), c.mfns);
            EXPECT_EQ(state.Viewer.Query, c.query);
            EXPECT_EQ(state.Viewer.Filter, c.sequential);
        }
    }
}

TEST(PaneViewer, TermListSearchesTheMarkedTermsOrTheCurrentTerm) {
    TBooksState state;
    state.Views.LeftPrefix = Utf8ToAnsiText("А=");
    TGridModel terms(3, 3, 1);
    terms.SetCell(2, 1, QStringLiteral("ФИЗИКА \"ОБЩАЯ\""));
    terms.SetRow(1);
    ASSERT_TRUE(PrepareLeftPaneView(state, true, terms));
    EXPECT_EQ(state.Viewer.ViewMode, 2);
    // The prefix in UTF-8, the quotes inside the term dropped.
    EXPECT_EQ(state.Viewer.Query, "\"А=ФИЗИКА ОБЩАЯ\"");
    EXPECT_TRUE(state.Viewer.Filter.empty());

    terms.SetRow(2); // a row without a term
    EXPECT_FALSE(PrepareLeftPaneView(state, true, terms));
    EXPECT_EQ(state.Viewer.ViewMode, 0);
    EXPECT_TRUE(state.Viewer.Query.empty());

    state.Marks[kLeftPane].MarkedTerms.Add("ФИЗИКА");
    state.Marks[kLeftPane].MarkedTermQuery = "\"А=ФИЗИКА\"+\"А=ХИМИЯ\"";
    ASSERT_TRUE(PrepareLeftPaneView(state, true, terms));
    EXPECT_EQ(state.Viewer.Query, "\"А=ФИЗИКА\"+\"А=ХИМИЯ\"");
}

TEST(PaneViewer, LinkPaneTakesTheMarksOfTheGridShown) {
    TBooksState state;
    state.CurrentPane = kLeftPane;
    state.Link.BriefMarkedMfns.Add(7);
    const TGridModel grid = table({4}, 1);
    ASSERT_TRUE(PrepareLinkPaneView(state, true, grid));
    EXPECT_EQ(state.CurrentPane, kLinkPane);
    EXPECT_EQ(lines(state.Viewer.ViewMfns), (std::vector<std::string>{"1", "7"}));
    // The table has no marks: its current row.
    ASSERT_TRUE(PrepareLinkPaneView(state, false, grid));
    EXPECT_EQ(lines(state.Viewer.ViewMfns), (std::vector<std::string>{"1", "4"}));
    // Everything marked: the link search with the filter of the grid shown.
    state.Marks[kLinkPane].AllMarked = 1;
    state.Link.Query = "\"K=Д01\"";
    state.Link.BriefFilter = "brief";
    state.Link.TableFilter = "table";
    ASSERT_TRUE(PrepareLinkPaneView(state, true, grid));
    EXPECT_EQ(state.Viewer.ViewMode, 2);
    EXPECT_EQ(state.Viewer.Query, "\"K=Д01\"");
    EXPECT_EQ(state.Viewer.Filter, "brief");
    ASSERT_TRUE(PrepareLinkPaneView(state, false, grid));
    EXPECT_EQ(state.Viewer.Filter, "table");
    EXPECT_TRUE(state.Viewer.ViewMfns.Count() == 0);
}

// What the window hands its subsystems.
struct FakeViewer : TRecordViewer {
    TBooksState *state = nullptr;
    std::vector<int> modes;
    std::string query;
    int closed = 0;
    void ShowRecords(int viewMode, const std::string &) override {
        modes.push_back(viewMode);
        query = state->Viewer.Query;
    }
    void Raise() override {}
    void Close() override { ++closed; }
    void ShowText(const TStringList &) override {}
};

struct FakeNavigator : TWebNavigator {
    int browsed = 0;
    void LoadNavigatorSettings(const TIniFile &) override {}
    void Browse() override { ++browsed; }
};

using PaneViewerWindowTest = MainWindowTest;

TEST_F(PaneViewerWindowTest, ViewButtonDoubleClickAndNavigatorButton) {
    start();
    ASSERT_TRUE(form_->Started());
    FakeViewer viewer;
    viewer.state = &form_->State();
    FakeNavigator navigator;
    TSubsystems subsystems;
    subsystems.Viewer = &viewer;
    subsystems.Navigator = &navigator;
    form_->SetSubsystems(subsystems);

    auto *button = form_->findChild<QToolButton *>(QStringLiteral("ToolNavigator"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), form_->ToolBarService);
    button->click();
    EXPECT_EQ(navigator.browsed, 1);

    // The left pane starts with its term list: the view button searches the
    // current term with the pane's prefix.
    TMyAdvStringGrid *terms = form_->StrG1;
    ASSERT_TRUE(terms->isVisible());
    ASSERT_GT(terms->RowCount(), 1);
    terms->FocusCell(2, 1);
    const QString term = terms->Cells(2, 1);
    ASSERT_FALSE(term.isEmpty());
    form_->ToolButtonLook1->click();
    ASSERT_EQ(viewer.modes, std::vector<int>{2});
    EXPECT_EQ(viewer.query,
              "\"" + AnsiToUtf8Text(form_->State().Views.LeftPrefix) + term.toStdString() + "\"");
    EXPECT_EQ(form_->State().GridCode, 2);
    EXPECT_EQ(form_->State().ActivePane, kLeftPane);

    // A double click in the term list opens nothing, even after the timer.
    emit terms->cellDoubleClicked(1, 2);
    ASSERT_TRUE(form_->TimerDBLCLC->isActive());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->TimerDBLCLC->isActive(); }, 2000));
    EXPECT_EQ(viewer.modes.size(), 1u);
}

} // namespace

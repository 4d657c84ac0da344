// Which records the panes' view commands hand the record viewer (the state's
// viewer lists), over in-memory grids; and the window's view button, double
// click and navigator button against the test server with fake subsystems.
#include "MainWindowFixture.h"

#include "common/Codecs.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "main/GridAccess.h"
#include "main/PaneViewer.h"
#include "main/ui/MaskForm.h"
#include "main/ui/MnuPrivateForm.h"
#include "main/ui/StatusPanels.h"
#include "tests/support/DoubleClicks.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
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
        TSequentialCondition filter;
        int currentRow;
        int mode;
        std::vector<std::string> mfns;
        std::string query, sequential;
    };
    const Case cases[] = {
        {"three marked", {12, 5, 40}, 0, {}, 1, 1, {"3", "12", "5", "40"}, "", ""},
        {"current row", {}, 0, {}, 2, 1, {"1", "8"}, "", ""},
        {"row without a record", {}, 0, {}, 3, 0, {}, "", ""},
        {"title row", {}, 0, {}, 0, 0, {}, "", ""},
        {"all marked", {12}, 1, {}, 1, 2, {}, "\"T=$", ""},
        {"all marked with a filter",
         {},
         1,
         TSequentialCondition("(v200^a:") + JobLiteral("X") + ")",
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
            EXPECT_EQ(state.Viewer.Query.Text(), c.query);
            EXPECT_EQ(state.Viewer.Filter.Text(), c.sequential);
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
    EXPECT_EQ(state.Viewer.Query.Text(), "\"А=ФИЗИКА ОБЩАЯ\"");
    EXPECT_TRUE(state.Viewer.Filter.IsEmpty());

    terms.SetRow(2); // a row without a term
    EXPECT_FALSE(PrepareLeftPaneView(state, true, terms));
    EXPECT_EQ(state.Viewer.ViewMode, 0);
    EXPECT_TRUE(state.Viewer.Query.IsEmpty());

    state.Marks[kLeftPane].MarkedTerms.Add("ФИЗИКА");
    state.Marks[kLeftPane].MarkedTermQuery = TSearchQuery("\"А=ФИЗИКА\"+\"А=ХИМИЯ\"");
    ASSERT_TRUE(PrepareLeftPaneView(state, true, terms));
    EXPECT_EQ(state.Viewer.Query.Text(), "\"А=ФИЗИКА\"+\"А=ХИМИЯ\"");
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
    state.Link.Query = TSearchQuery("\"K=Д01\"");
    state.Link.BriefFilter = TSequentialCondition("brief");
    state.Link.TableFilter = TSequentialCondition("table");
    ASSERT_TRUE(PrepareLinkPaneView(state, true, grid));
    EXPECT_EQ(state.Viewer.ViewMode, 2);
    EXPECT_EQ(state.Viewer.Query.Text(), "\"K=Д01\"");
    EXPECT_EQ(state.Viewer.Filter.Text(), "brief");
    ASSERT_TRUE(PrepareLinkPaneView(state, false, grid));
    EXPECT_EQ(state.Viewer.Filter.Text(), "table");
    EXPECT_TRUE(state.Viewer.ViewMfns.Count() == 0);
}

// A link search over KVCAT and KV2: each record goes to the viewer with its
// own database (mode 3, the edit lists).
TEST(PaneViewer, LinkPaneOverSeveralDatabasesGivesEachRecordItsDatabase) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    auto prepare = [](TBooksState &state, bool brief, const TGridModel &grid) {
        state.Viewer.EditMfns.Append("stale");
        const bool shown = PrepareLinkPaneView(state, brief, grid);
        EXPECT_EQ(state.Viewer.ViewMode, shown ? 3 : 0);
        Pairs pairs;
        for (int i = 0; i < state.Viewer.EditMfns.Count(); ++i)
            pairs.emplace_back(state.Viewer.EditMfns[i], state.Viewer.EditDatabases[i]);
        return pairs;
    };
    auto linkOverTwo = [](TBooksState &state) {
        state.Link.Database = "KVCAT";
        state.Link.DatabaseList.Append("KVCAT");
        state.Link.DatabaseList.Append("KV2");
    };
    // Rows: MFN 4 from KV2 (column-8 object 2), 6 from the link database
    // (object 0), 9 with an object past the list.
    TGridModel grid(9, 4, 1);
    const int rows[][2] = {{4, 2}, {6, 0}, {9, 5}};
    for (int r = 0; r < 3; ++r) {
        grid.SetObject(0, r + 1, rows[r][0]);
        grid.SetObject(8, r + 1, rows[r][1]);
    }
    grid.SetCell(5, 1, QStringLiteral("KV2"));
    grid.SetRow(1);

    TBooksState state;
    linkOverTwo(state);
    EXPECT_EQ(prepare(state, true, grid), (Pairs{{"4", "KV2"}})) << "brief, current row: column 5";
    EXPECT_EQ(prepare(state, false, grid), (Pairs{{"4", "KV2"}}));
    grid.SetRow(2);
    EXPECT_EQ(prepare(state, false, grid), (Pairs{{"6", "KVCAT"}}));
    grid.SetRow(3);
    EXPECT_EQ(prepare(state, false, grid), (Pairs{{"9", ""}}));

    // Marks: the database listed with each MFN, the link database for one not listed.
    state.Link.BriefMarkedMfns.Add(7);
    state.Link.BriefMarkedMfns.Add(11);
    state.Link.MarkedDatabases.AddObject("KV2", 7);
    EXPECT_EQ(prepare(state, true, grid), (Pairs{{"7", "KV2"}, {"11", "KVCAT"}}));
    state.Link.MarkedDatabases.Clear();
    state.Marks[kLinkPane].MarkedMfns.Add(6);
    state.Marks[kLinkPane].MarkedMfns.Add(4);
    state.Link.MarkedDatabases.AddObject("KV2", 4);
    EXPECT_EQ(prepare(state, false, grid), (Pairs{{"6", "KVCAT"}, {"4", "KV2"}}));

    // Everything marked in the brief list: the hits select all collected.
    TBooksState all;
    linkOverTwo(all);
    all.Marks[kLinkPane].AllMarked = 1;
    all.Link.Query = TSearchQuery("\"DISC=Д01\"");
    for (const char *line : {"0", "2"}) {
        all.MarksArea.LinkAllHits.Append(line);
        all.MarksArea.LinkAllDatabases.Append(line);
    }
    all.MarksArea.LinkAllHits.AddObject("", 3);
    all.MarksArea.LinkAllDatabases.AddObject("KVCAT", 3);
    all.MarksArea.LinkAllHits.AddObject("", 12);
    all.MarksArea.LinkAllDatabases.AddObject("KV2", 12);
    EXPECT_EQ(prepare(all, true, grid), (Pairs{{"3", "KVCAT"}, {"12", "KV2"}}));
    all.MarksArea.LinkAllHits.Clear();
    EXPECT_EQ(prepare(all, true, grid), Pairs{}) << "nothing collected: nothing shown";

    // The university and readers databases keep one database, whatever the case.
    TBooksState university;
    linkOverTwo(university);
    university.Link.Database = "vuz";
    grid.SetRow(1);
    ASSERT_TRUE(PrepareLinkPaneView(university, false, grid));
    EXPECT_EQ(university.Viewer.ViewMode, 1);

    // The special table names the record: column 3 the MFN, column 2 the database.
    TBooksState special;
    special.Link.SpecialTable = true;
    grid.SetCell(1, 1, QStringLiteral("Учебник"));
    grid.SetCell(2, 1, QStringLiteral("KV2"));
    grid.SetCell(3, 1, QStringLiteral("15"));
    EXPECT_EQ(prepare(special, false, grid), (Pairs{{"15", "KV2"}}));
    grid.SetCell(2, 1, QString());
    EXPECT_EQ(prepare(special, false, grid), Pairs{});
}

// Provision mode of the link table: with DbNameForKKO each record in its own
// database; without it, the current row's database is named for opening in
// the link pane when it is another than the pane's. The rows number their
// databases in the computed table's own list (a menu of further databases
// computes over databases the link search does not know).
TEST(PaneViewer, ProvisionRowsAreReadInTheirOwnDatabase) {
    TGridModel grid(9, 4, 1);
    const int rows[][2] = {{4, 2}, {6, 1}, {9, 5}};
    for (int r = 0; r < 3; ++r) {
        grid.SetObject(0, r + 1, rows[r][0]);
        grid.SetObject(8, r + 1, rows[r][1]);
    }
    TBooksState state;
    state.Pane(kLinkPane).DbName = "kvcat";
    state.Link.Database = "RDR"; // one database kept: no multi-database mode of its own
    state.Settings.SetText(Key("NameRdr"), "RDR");
    state.Provision.TableDatabases.Append("KVCAT");
    state.Provision.TableDatabases.Append("KV2");
    struct Case {
        int row;
        bool provision;
        std::string opened;
    };
    for (const Case &c :
         {Case{1, true, "KV2"}, Case{2, true, ""}, Case{3, true, ""}, Case{1, false, ""}}) {
        grid.SetRow(c.row);
        std::string opened = "stale";
        ASSERT_TRUE(PrepareLinkPaneView(state, false, grid, c.provision, &opened)) << c.row;
        EXPECT_EQ(opened, c.opened) << c.row;
        EXPECT_EQ(state.Viewer.ViewMode, 1) << c.row;
        EXPECT_EQ(lines(state.Viewer.ViewMfns),
                  (std::vector<std::string>{"1", std::to_string(rows[c.row - 1][0])}));
    }

    state.Settings.SetText(Key("DbNameForKKO"), "KVCAT");
    grid.SetRow(1);
    std::string opened;
    ASSERT_TRUE(PrepareLinkPaneView(state, false, grid, true, &opened));
    EXPECT_EQ(state.Viewer.ViewMode, 3);
    EXPECT_EQ(lines(state.Viewer.EditMfns), std::vector<std::string>{"4"});
    EXPECT_EQ(lines(state.Viewer.EditDatabases), std::vector<std::string>{"KV2"});
    EXPECT_EQ(opened, "");
    // Marked records, each in the database of its first marked row; a number
    // past the table's list names no database.
    for (const int mfn : {9, 6, 4}) {
        state.Marks[kLinkPane].MarkedMfns.Add(mfn);
        for (int r = 1; r <= 3; ++r)
            if (grid.Objects(0, r) == mfn)
                grid.SetCell(0, r, QStringLiteral("1"));
    }
    ASSERT_TRUE(PrepareLinkPaneView(state, false, grid, true, &opened));
    EXPECT_EQ(state.Viewer.ViewMode, 3);
    EXPECT_EQ(lines(state.Viewer.EditMfns), (std::vector<std::string>{"9", "6", "4"}));
    EXPECT_EQ(lines(state.Viewer.EditDatabases), (std::vector<std::string>{"", "KVCAT", "KV2"}));

    // Select all marks none of the rows: every record the table shows, once
    // per database, a row that cannot be marked ("2") left out.
    state.Marks[kLinkPane].MarkedMfns.Clear();
    state.Marks[kLinkPane].MarkCounts.Clear();
    state.Marks[kLinkPane].AllMarked = 1;
    grid.SetRowCount(6);
    const int more[][2] = {{4, 2}, {4, 1}};
    for (int r = 0; r < 2; ++r) {
        grid.SetObject(0, r + 4, more[r][0]);
        grid.SetObject(8, r + 4, more[r][1]);
    }
    for (int r = 1; r <= 5; ++r)
        grid.SetCell(0, r, r == 3 ? QStringLiteral("2") : QString());
    ASSERT_TRUE(PrepareLinkPaneView(state, false, grid, true, &opened));
    EXPECT_EQ(state.Viewer.ViewMode, 3);
    EXPECT_EQ(lines(state.Viewer.EditMfns), (std::vector<std::string>{"4", "6", "4"}));
    EXPECT_EQ(lines(state.Viewer.EditDatabases),
              (std::vector<std::string>{"KV2", "KVCAT", "KVCAT"}));
}

// What the window hands its subsystems.
struct FakeViewer : TRecordViewer {
    TBooksState *state = nullptr;
    std::vector<int> modes;
    std::string query, filter;
    std::vector<std::string> mfns;
    int closed = 0;
    void ShowRecords(int viewMode, const std::string &) override {
        modes.push_back(viewMode);
        query = state->Viewer.Query.Text();
        filter = state->Viewer.Filter.Text();
        mfns.clear();
        for (int i = 0; i < state->Viewer.ViewMfns.Count(); ++i)
            mfns.push_back(state->Viewer.ViewMfns[i]);
    }
    void Raise() override {}
    void Close() override { ++closed; }
    void ShowText(const TStringList &) override {}
    void HideReaderBookAnalogButtons() override {}
    void ShowRecordsModal(const std::string &, const TStringList &, TStringList *) override {}
};

struct FakeNavigator : TWebNavigator {
    int browsed = 0;
    void LoadNavigatorSettings(const TIniFile &) override {}
    int emptied = 0;
    void Browse() override { ++browsed; }
    void EmptyStartAddress() override { ++emptied; }
};

class PaneViewerWindowTest : public MainWindowTest {
protected:
    void useFakes() {
        viewer_.state = &form_->State();
        TSubsystems subsystems;
        subsystems.Viewer = &viewer_;
        subsystems.Navigator = &navigator_;
        form_->SetSubsystems(subsystems);
    }
    // Starts the window on the fakes with the first term current; true once
    // it started and its link pane was filled.
    bool startOnTheFirstTerm() {
        start();
        if (!form_->Started())
            return false;
        form_->resize(1000, 640);
        useFakes();
        form_->StrG1->FocusCell(2, 1);
        return linkRefillEnded();
    }
    // A cell's centre in the grid's viewport and in the main window.
    static QPoint cellCentre(TMyAdvStringGrid *grid, int column, int row) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    QPoint inWindow(TMyAdvStringGrid *grid, QPoint pos) const {
        return grid->viewport()->mapTo(form_.get(), pos);
    }
    FakeViewer viewer_;
    FakeNavigator navigator_;
};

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
    DoubleClickItem(terms, terms->model()->index(1, 2), Qt::LeftButton);
    ASSERT_TRUE(form_->TimerDBLCLC->isActive());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->TimerDBLCLC->isActive(); }, 2000));
    EXPECT_EQ(viewer.modes.size(), 1u);
}

// Only the left button's double click acts: in the panes' grids, the list of
// further databases, the tool bar's free area and the private values' list.
TEST_F(PaneViewerWindowTest, OnlyTheLeftDoubleClickActs) {
    ASSERT_TRUE(startOnTheFirstTerm());
    ASSERT_FALSE(form_->StrgLink->Cells(1, 1).isEmpty());
    TMyAdvStringGrid source;
    source.SetColCount(3);
    source.SetRowCount(3);
    source.SetCellText(1, 1, QStringLiteral("Кафедра"));
    source.SetCellText(2, 1, QStringLiteral("К01"));
    TMnuPrivateForm values(&source);
    const auto cell = [](TMyAdvStringGrid *grid, int column, int row) {
        return [grid, column, row] { return cellCentre(grid, column, row); };
    };
    // The tool bar's free area: a point of its frame that no tool bar covers.
    QWidget *bar = form_->ControlBarMain;
    const auto freeArea = [bar] {
        for (int x = bar->width() - 2; x > 0; --x)
            if (!bar->childAt(x, bar->height() / 2))
                return QPoint(x, bar->height() / 2);
        ADD_FAILURE() << "the tool bar has no free area";
        return QPoint();
    };
    const auto number = [](int n) { return QString::number(n); };
    struct Case {
        const char *place;
        std::function<void()> prepare;
        QWidget *target;
        std::function<QPoint()> at;
        std::function<QString()> state;
    };
    const Case cases[] = {
        {"left term list", [] {}, form_->StrG1->viewport(), cell(form_->StrG1, 2, 1),
         [&] { return number(form_->TimerDBLCLC->isActive()); }},
        {"link brief list", [] {}, form_->StrgLink->viewport(), cell(form_->StrgLink, 1, 1),
         [&] { return number(int(viewer_.modes.size())); }},
        {"further databases", [&] { form_->LoopSBdbnClick(); }, form_->MNUStringGrid->viewport(),
         cell(form_->MNUStringGrid, 1, 1), [&] { return form_->MNUStringGrid->Cells(0, 1); }},
        {"tool bar", [] {}, bar, freeArea, [&] { return number(navigator_.emptied); }},
        {"private values", [&] { values.show(); }, values.MnuUnnamedStringGrid->viewport(),
         cell(values.MnuUnnamedStringGrid, 1, 1), [&] { return number(values.isVisible()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        c.prepare();
        const QString before = c.state();
        for (const Qt::MouseButton button : kNotLeftButtons) {
            DoubleClickAt(c.target, c.at(), button);
            EXPECT_EQ(c.state(), before) << button;
        }
        DoubleClickAt(c.target, c.at(), Qt::LeftButton);
        EXPECT_NE(c.state(), before);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->TimerDBLCLC->isActive(); }, 5000));
        ASSERT_TRUE(linkRefillEnded());
    }
    EXPECT_EQ(values.result(), 1);
    EXPECT_EQ(values.SelectedValue(), QStringLiteral("К01"));
    // The further databases' tick column takes a press of the left button only.
    form_->LoopSBdbnClick();
    TMyAdvStringGrid *databases = form_->MNUStringGrid;
    const QString tick = databases->Cells(0, 1);
    for (const Qt::MouseButton button : kNotLeftButtons) {
        QTest::mouseClick(databases->viewport(), button, {}, cellCentre(databases, 0, 1));
        EXPECT_EQ(databases->Cells(0, 1), tick) << button;
    }
    QTest::mouseClick(databases->viewport(), Qt::LeftButton, {}, cellCentre(databases, 0, 1));
    EXPECT_NE(databases->Cells(0, 1), tick);
    form_->BitBtnCancel->click();
}

// The disciplines search item shows a record table (name and cycle, the
// cycle with a filter format for the mask).
TEST_F(PaneViewerWindowTest, MarkClicksAndSelectAllWithAMaskReachTheViewer) {
    data_.writeFile("databases/VUZ/ViewTab.wss", "2\nA\nДисциплина\n0\n\n0\n\n\n\nv3^A\nv3^A\n"
                                                 "B\nЦикл\n0\n\n0\n\n\n\nv4\nv4\n");
    data_.setIni("SearchKO", "ItemTab0", "ViewTab");
    data_.setIni("MAIN", "Scalable", "0");
    start();
    ASSERT_TRUE(form_->Started());
    form_->resize(1000, 640);
    useFakes();
    TMyAdvStringGrid *table = form_->StrgTab;
    ASSERT_TRUE(table->isVisible());
    ASSERT_GT(table->RowCount(), 3);

    // Three rows marked by clicks in their mark cells.
    std::vector<std::string> marked{"3"};
    for (int row = 1; row <= 3; ++row) {
        ASSERT_GT(table->Objects(0, row), 0) << row;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, 0, row));
        EXPECT_EQ(table->Cells(0, row), QStringLiteral("1")) << row;
        marked.push_back(std::to_string(table->Objects(0, row)));
    }
    EXPECT_EQ(form_->StatusBarLeft->PanelText(2), QStringLiteral("  Отмечено: 3"));
    form_->ToolButtonLook1->click();
    ASSERT_EQ(viewer_.modes, std::vector<int>{1});
    EXPECT_EQ(viewer_.mfns, marked);
    EXPECT_EQ(viewer_.query, "");

    // A mask on the cycle, then select all: the whole search under the mask's filter.
    QTimer::singleShot(0, [] {
        MaskForm->StrgMask->SetCellText(1, 1, QStringLiteral("Б1"));
        MaskForm->accept();
    });
    form_->ToolButtonMask->click();
    const std::string filter = form_->State().Views.LeftFilter.Text();
    ASSERT_EQ(filter, "IF S('!'v4'!'): '!" + WideToAnsi(QStringLiteral("Б1")) + "!' THEN ");
    EXPECT_EQ(table->Cells(0, 1), QString()) << "the mask clears the marks";
    form_->ToolButtonSel->click();
    form_->ToolButtonLook1->click();
    ASSERT_EQ(viewer_.modes, (std::vector<int>{1, 2}));
    EXPECT_EQ(viewer_.query, AnsiToUtf8Text(form_->State().Views.LeftPrefix) + "$");
    EXPECT_EQ(viewer_.filter, filter + "'1' FI");
    EXPECT_TRUE(viewer_.mfns.empty());
}

// A double click in the link table's mark column marks the row once (the
// second click does not unmark it) and opens the viewer on the marked record.
TEST_F(PaneViewerWindowTest, DoubleClickInTheLinkTableTogglesTheMarkOnce) {
    // The contingents of a discipline in a link table.
    useContingentLinkTable(QStringLiteral(""));
    start();
    ASSERT_TRUE(form_->Started());
    form_->resize(1000, 640);
    useFakes();
    QComboBox *links = form_->ComboBoxLink;
    links->setCurrentIndex(links->findText(QStringLiteral("VUZ"), Qt::MatchStartsWith));
    form_->ComboBoxLinkChange();
    form_->StrG1->FocusCell(2, 1);
    ASSERT_TRUE(linkRefillEnded());
    TMyAdvStringGrid *table = form_->StrgTabLink;
    ASSERT_TRUE(table->isVisible());
    ASSERT_GT(table->Objects(0, 1), 0);
    QWindow *window = form_->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint mark = inWindow(table, cellCentre(table, 0, 1));

    QTest::mouseDClick(window, Qt::LeftButton, {}, mark);
    EXPECT_EQ(table->Cells(0, 1), QStringLiteral("1"));
    ASSERT_EQ(viewer_.modes, std::vector<int>{1});
    EXPECT_EQ(viewer_.mfns, (std::vector<std::string>{"1", std::to_string(table->Objects(0, 1))}));
    // While TimerDbl runs after a double click, a press does not reach the
    // marks; once it has fired, a click unmarks the row again.
    form_->StrgTabLinkDblClick(1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, 0, 1));
    EXPECT_EQ(table->Cells(0, 1), QStringLiteral("1"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->TimerDbl->isActive(); }, 2000));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, 0, 1));
    EXPECT_EQ(table->Cells(0, 1), QString());
}

// In the term list and the brief list each press of a double click toggles
// the mark, so a double click leaves it as it was.
TEST_F(PaneViewerWindowTest, DoubleClickInTheOtherMarkColumnsTogglesTwice) {
    ASSERT_TRUE(startOnTheFirstTerm());
    QWindow *window = form_->windowHandle();
    ASSERT_NE(window, nullptr);
    for (TMyAdvStringGrid *grid : {form_->StrG1, form_->StrgLink}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_TRUE(grid->isVisible());
        ASSERT_FALSE(grid->Cells(1, 1).isEmpty());
        const QPoint mark = inWindow(grid, cellCentre(grid, 0, 1));
        QTest::mouseClick(window, Qt::LeftButton, {}, mark);
        EXPECT_FALSE(grid->Cells(0, 1).isEmpty()) << "a click marks";
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QTest::mouseDClick(window, Qt::LeftButton, {}, mark);
        EXPECT_FALSE(grid->Cells(0, 1).isEmpty()) << "a double click leaves the mark";
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QTest::mouseClick(window, Qt::LeftButton, {}, mark);
        EXPECT_TRUE(grid->Cells(0, 1).isEmpty()) << "a click unmarks";
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    }
}

} // namespace

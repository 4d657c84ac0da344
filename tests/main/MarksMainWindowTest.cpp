// Marks in the main window against the test server program with the sample
// data: term marks of the search pane counted by the server, the link pane's
// brief marks and select all, and clearing; the transfer pane's chosen records.
#include "MainWindowFixture.h"

#include "common/MessageBox.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "main/AddContingent.h"
#include "main/ChosenRecords.h"
#include "main/ui/StatusPanels.h"
#include "main/ui/WindowsColors.h"

#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <tuple>
#include <utility>

namespace {

class MarksMainWindow : public MainWindowTest {
protected:
    // The first data rows of the term list that hold a term.
    std::vector<int> termRows(int wanted) const {
        std::vector<int> rows;
        for (int row = 1; row < form_->StrG1->RowCount() && static_cast<int>(rows.size()) < wanted;
             ++row)
            if (!form_->StrG1->Cells(1, row).isEmpty())
                rows.push_back(row);
        return rows;
    }
    QString marked(TStatusPanels *bar) const { return bar->PanelText(2); }
};

} // namespace

TEST_F(MarksMainWindow, TermMarksAreCountedAndCleared) {
    data_.setIni("MAIN", "Scalable", "0");
    start();
    form_->resize(1000, 640);
    ASSERT_TRUE(form_->StrG1->isVisible());
    const std::vector<int> rows = termRows(2);
    ASSERT_EQ(rows.size(), 2u);
    const int first = form_->StrG1->Cells(1, rows[0]).toInt();
    const int second = form_->StrG1->Cells(1, rows[1]).toInt();

    form_->MarkGridMouseDown(form_->StrG1, true, 0, rows[0]);
    EXPECT_EQ(form_->StrG1->Cells(0, rows[0]), QStringLiteral("1"));
    EXPECT_EQ(marked(form_->StatusBarLeft), QStringLiteral("  Отмечено: %1").arg(first));
    form_->MarkGridMouseDown(form_->StrG1, true, 0, rows[1]);
    const int both = marked(form_->StatusBarLeft).mid(12).toInt();
    EXPECT_GE(both, std::max(first, second));
    EXPECT_LE(both, first + second);
    // Another button or column only activates the pane.
    form_->MarkGridMouseDown(form_->StrG1, false, 0, rows[1]);
    form_->MarkGridMouseDown(form_->StrG1, true, 2, rows[1]);
    EXPECT_EQ(form_->StrG1->Cells(0, rows[1]), QStringLiteral("1"));

    form_->MarkGridMouseDown(form_->StrG1, true, 0, rows[0]);
    EXPECT_EQ(marked(form_->StatusBarLeft), QStringLiteral("  Отмечено: %1").arg(second));
    form_->ToolButtonNoSel->click();
    EXPECT_EQ(form_->StrG1->Cells(0, rows[1]), QString());
    EXPECT_EQ(marked(form_->StatusBarLeft), QStringLiteral("  Отмечено: "));
}

TEST_F(MarksMainWindow, LinkBriefMarksAndSelectAll) {
    data_.setIni("MAIN", "Scalable", "0");
    start();
    form_->resize(1000, 640);
    const std::vector<int> rows = termRows(1);
    ASSERT_EQ(rows.size(), 1u);
    form_->StrG1->FocusCell(2, rows[0]);
    ASSERT_TRUE(linkRefillEnded());
    // The sample's first term links records, more than one.
    ASSERT_TRUE(form_->StrgLink->isVisible());
    ASSERT_GT(form_->StrgLink->Objects(0, 1), 0);
    const int hits = form_->State().Link.HitCount;
    ASSERT_GT(hits, 1);

    form_->MarkGridMouseDown(form_->StrgLink, true, 0, 1);
    EXPECT_EQ(form_->StrgLink->Cells(0, 1), QStringLiteral("1"));
    EXPECT_EQ(marked(form_->StatusBarLink), QStringLiteral("  Отмечено: 1"));
    form_->ToolButtonSelLink->click();
    const QString all = marked(form_->StatusBarLink);
    EXPECT_GE(all.mid(12).toInt(), 1) << all.toStdString();
    // Select all counts every hit of the search and marks every record row in view.
    EXPECT_EQ(all.mid(12).toInt(), hits) << all.toStdString();
    for (int row = 1; row < form_->StrgLink->RowCount(); ++row) {
        if (form_->StrgLink->Objects(0, row) > 0) {
            EXPECT_EQ(form_->StrgLink->Cells(0, row), QStringLiteral("1")) << row;
        }
    }
    form_->ToolButtonNoSelLimk->click();
    EXPECT_EQ(form_->StrgLink->Cells(0, 1), QString());
    EXPECT_EQ(marked(form_->StatusBarLink), QStringLiteral("  Отмечено: "));
}

// The link pane's mask ends with the link pane active, also when it has no
// column to mask: the next command works on the link pane's records.
TEST_F(MarksMainWindow, TheLinkMaskLeavesTheLinkPaneActiveWhateverItsEnd) {
    start();
    ASSERT_TRUE(form_->Started());
    TBooksState &state = form_->State();
    // A search item whose link table names no column worksheet.
    state.Views.LinkTableWorksheet.clear();
    state.ActivePane = kLeftPane;
    form_->ToolButtonMaskLink->click();
    EXPECT_EQ(state.ActivePane, kLinkPane);
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

// A click activates its pane: in the search and link panes it shows the
// transfer buttons the search choices allow, also after the start-up or a
// scroll of the search pane hid the link pane's; a special link table keeps
// its colour.
TEST_F(MarksMainWindow, AClickShowsTheTransferButtonsAndTheTableColourOfItsKind) {
    data_.setIni("MAIN", "NameLinkStart", "VUZ");
    data_.setIni("SearchKO", "ItemFstVuz0", "MoveLeft");
    data_.setIni("SearchKO", "ItemGlobVuz0", "MoveLeft");
    data_.setIni("SearchKO", "ItemSecFstVuz0", "MoveLink");
    data_.setIni("SearchKO", "ItemSecGlobVuz0", "MoveLink");
    start();
    ASSERT_TRUE(form_->Started());
    ASSERT_TRUE(linkRefillEnded());
    TFormBooks &f = *form_;
    // The start-up leaves the link pane's button hidden.
    EXPECT_FALSE(f.ToolButtonMove2->isVisibleTo(&f));
    f.MarkGridMouseDown(f.StrgLink, true, 1, 1);
    EXPECT_TRUE(f.ToolButtonMove->isVisibleTo(&f));
    EXPECT_TRUE(f.ToolButtonMove2->isVisibleTo(&f));
    f.DictionScrollBarScroll(1, f.DictionScrollBar->value());
    EXPECT_FALSE(f.ToolButtonMove2->isVisibleTo(&f));
    f.MarkGridMouseDown(f.StrG1, true, 2, 1);
    EXPECT_TRUE(f.ToolButtonMove2->isVisibleTo(&f));

    const QColor active = WindowsColor(f.State().Settings.Int(Key("ColorActiv")), f.palette());
    const QColor special = WindowsColor(f.State().Settings.Int(Key("StrgColor2")), f.palette());
    for (const bool specialTable : {true, false}) {
        f.State().Link.SpecialTable = specialTable;
        f.MarkGridMouseDown(f.StrgTabLink, false, 1, 0);
        EXPECT_EQ(f.StrgTabLink->palette().color(QPalette::Base), specialTable ? special : active);
        EXPECT_EQ(f.StrgLink->palette().color(QPalette::Base), active);
    }
}

// Unmarking a row after select all in the link table reads the whole table
// first: from the link database, also when another pane became the current
// one in between.
TEST_F(MarksMainWindow, UnmarkingAfterSelectAllReadsTheTableFromTheLinkDatabase) {
    useContingentLinkTable(QStringLiteral("v68^A"));
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    f.resize(1000, 640);
    showTerms({QStringLiteral("Математический анализ")});
    f.StrG1->FocusCell(2, 1);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_TRUE(f.StrgTabLink->isVisible());
    ASSERT_GT(f.StrgTabLink->Objects(0, 1), 0);
    TBooksState &state = f.State();
    ASSERT_FALSE(state.Link.TableComplete);

    f.ToolButtonSelLink->click();
    ASSERT_EQ(state.Marks[kLinkPane].AllMarked, 1);
    // The transfer pane opens the catalogue and becomes the current pane.
    f.ComboBoxDbName2->setCurrentIndex(
        f.ComboBoxDbName2->findText(QStringLiteral("KVCAT"), Qt::MatchStartsWith));
    f.ComboBoxDbName2Change();
    ASSERT_EQ(state.CurrentPane, kRightPane);

    const qsizetype before = loggedRequests("K").size();
    f.MarkGridMouseDown(f.StrgTabLink, true, 0, 1);
    const QStringList searches = loggedRequests("K").mid(before);
    ASSERT_FALSE(searches.isEmpty());
    for (const QString &search : searches)
        EXPECT_TRUE(search.startsWith(QStringLiteral("K VUZ |"))) << search.toStdString();
    EXPECT_TRUE(state.Link.TableComplete);
    EXPECT_EQ(state.Marks[kLinkPane].AllMarked, 0);
    EXPECT_EQ(f.StrgTabLink->Cells(0, 1), QString());
    EXPECT_EQ(state.CurrentPane, kLinkPane);
}

// A click beside the cells of a pane grid (right of its last column) makes
// its pane the current and active one, as a click on a cell does.
TEST_F(MarksMainWindow, AClickBesideTheCellsMakesItsPaneActive) {
    data_.setIni("MAIN", "Scalable", "0");
    start();
    form_->resize(1000, 640);
    ASSERT_TRUE(linkRefillEnded());
    TBooksState &state = form_->State();
    const std::tuple<TMyAdvStringGrid *, int, int> grids[] = {
        {form_->StrG1, kLeftPane, kRightPane},
        {form_->StrgLink, kLinkPane, kLeftPane},
        {form_->StrgTab2, kRightPane, kLinkPane}};
    for (const auto &[grid, pane, other] : grids) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_TRUE(grid->isVisible());
        for (int c = 0; c < grid->ColCount(); ++c)
            grid->setColumnWidth(c, 10);
        QWidget *viewport = grid->viewport();
        const QPoint beside(viewport->width() - 3, viewport->height() / 2);
        ASSERT_LT(grid->columnAt(beside.x()), 0);
        state.CurrentPane = other;
        form_->ActivatePaneColours(other);
        ASSERT_EQ(state.ActivePane, other);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, beside);
        EXPECT_EQ(state.ActivePane, pane);
        EXPECT_EQ(state.CurrentPane, pane);
    }
}

// A mark click on a row past the dictionary's end marks nothing and makes its
// pane the active one, with the right pane's chosen records too.
TEST_F(MarksMainWindow, AMarkClickPastTheTermsOnlyActivatesThePane) {
    start();
    ASSERT_TRUE(linkRefillEnded());
    TBooksState &state = form_->State();
    state.RightMarkedRecords.Append("1");
    // The right pane shows its dictionary, as after a search by terms.
    form_->StrgTab2->hide();
    form_->StrG2->show();
    const std::tuple<TMyAdvStringGrid *, int, int> grids[] = {
        {form_->StrG1, kLeftPane, kRightPane}, {form_->StrG2, kRightPane, kLeftPane}};
    for (const auto &[grid, pane, other] : grids) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_TRUE(grid->isVisible());
        const int row = grid->RowCount() - 1;
        ASSERT_GE(row, 1);
        for (int c = 0; c < grid->ColCount(); ++c)
            grid->SetCellText(c, row, QString());
        const std::string query = state.Marks[pane].MarkedTermQuery.Text();
        state.CurrentPane = other;
        form_->ActivatePaneColours(other);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0, row).center());
        EXPECT_EQ(state.ActivePane, pane);
        EXPECT_TRUE(grid->Cells(0, row).isEmpty());
        EXPECT_EQ(state.Marks[pane].MarkedTermQuery.Text(), query);
    }
}

// The transfer pane's chosen records and marks belong to its database and
// search: a change of either forgets them and empties the mark cells shown,
// so the grid and the status bar, which show no marks then, tell the truth
// and the add-contingent command takes none of the old records (here with no
// current row, nothing at all). The catalogue of the sample offers the
// transfer pane no search type.
TEST_F(MarksMainWindow, ARightDatabaseOrSearchTypeChangeForgetsTheChosenRecords) {
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    TBooksState &state = f.State();
    const auto choose = [](QComboBox *combo, const QString &text) {
        const int index = combo->findText(text, Qt::MatchStartsWith);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
    };
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"database", [&] {
             choose(f.ComboBoxDbName2, QStringLiteral("KVCAT"));
             f.ComboBoxDbName2Change();
         }},
        {"search type", [&] {
             f.ComboBoxSchType2->setCurrentIndex(state.Views.Transfer.Prefixes.IndexOf("DISCKH="));
             f.ComboBoxSchType2Change();
         }}};
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        choose(f.ComboBoxDbName2, QStringLiteral("VUZ"));
        f.ComboBoxDbName2Change();
        f.ComboBoxSchType2->setCurrentIndex(state.Views.Transfer.Prefixes.IndexOf("DISCN="));
        f.ComboBoxSchType2Change();
        ASSERT_EQ(state.Views.RightPrefix, "DISCN=");
        // The first row of the pane's grid marked; records 1 and 2 chosen in
        // the marked-records window, record 1 also marked in the table.
        TMyAdvStringGrid *grid = f.StrG2->isVisible() ? f.StrG2 : f.StrgTab2;
        ASSERT_TRUE(grid->isVisible());
        f.MarkGridMouseDown(grid, true, 0, 1);
        ASSERT_EQ(grid->Cells(0, 1), QStringLiteral("1"));
        state.RightMarkedRecords.Append("1");
        state.RightMarkedRecords.Append("2");
        state.Marks[kRightPane].MarkedMfns.Add(1);
        state.Marks[kRightPane].MarkCounts.Add(1);
        f.ShowMarkCount(kRightPane, 2);

        change();
        // Whatever rows the pane still shows, none shows a mark.
        for (TMyAdvStringGrid *shown : {f.StrgTab2, f.StrG2})
            for (int row = 1; shown->isVisible() && row < shown->RowCount(); ++row)
                EXPECT_NE(shown->Cells(0, row), QStringLiteral("1"))
                    << shown->objectName().toStdString() << " row " << row;
        EXPECT_TRUE(state.RightMarkedRecords.IsEmpty());
        EXPECT_EQ(state.Marks[kRightPane].MarkedMfns.Count(), 0);
        EXPECT_EQ(state.Marks[kRightPane].MarkCounts.Count(), 0);
        EXPECT_EQ(marked(f.StatusBarRight), QStringLiteral("  Отмечено:  "));
        EXPECT_TRUE(AddContingentRecords(state, TPaneView{}, 0).empty());
    }
}

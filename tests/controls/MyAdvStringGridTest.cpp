#include "controls/MyAdvStringGrid.h"
#include "controls/HintHelpers.h"
#include "controls/ListGrid.h"
#include "controls/MouseMoveFilter.h"
#include "controls/UnicodeForm.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WindowManagerDisplay.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A form with a 3 x 4 grid (one fixed row of titles, one fixed column of
// numbers), found by its object name as a window's grid would be.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto *layout = new QVBoxLayout(&form);
        auto *g = new TMyAdvStringGrid(&form);
        g->setObjectName("TBIStringGrid");
        layout->addWidget(g);
        g->SetColCount(3);
        g->SetRowCount(4);
        g->SetFixedRows(1);
        g->SetFixedCols(1);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) {
                g->SetCellText(c, r, QString("c%1r%2").arg(c).arg(r));
                g->SetObject(c, r, 10 * r + c);
            }
        form.resize(400, 300);
        form.show();
    }

    TMyAdvStringGrid *grid() { return form.findChild<TMyAdvStringGrid *>("TBIStringGrid"); }

    QWidget form;
};

TEST_F(GridTest, CellsObjectsAndBoundsAreSafe) {
    TMyAdvStringGrid *g = grid();
    ASSERT_NE(g, nullptr);
    g->SetCellText(2, 3, "Учебник «Физика»");
    EXPECT_EQ(g->GetCellText(2, 3), "Учебник «Физика»");
    EXPECT_EQ(g->Objects(1, 2), 21);
    // Outside the grid: nothing read, nothing written, nothing grows.
    g->SetCellText(5, 9, "x");
    g->SetObject(-1, 0, 5);
    EXPECT_EQ(g->GetCellText(5, 9), "");
    EXPECT_EQ(g->Objects(-1, 0), 0);
    EXPECT_EQ(g->ColCount(), 3);
    EXPECT_EQ(g->RowCount(), 4);
    // Fixed cells cannot be selected; data cells can.
    EXPECT_FALSE(g->item(0, 1)->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(g->item(2, 0)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(g->item(2, 1)->flags() & Qt::ItemIsSelectable);
    g->FocusCell(1, 2);
    form.grab().save(ScreenshotPath(QStringLiteral("ctl-Grid.png")));
}

TEST_F(GridTest, ColumnListWritesBackAtOnce) {
    TMyAdvStringGrid *g = grid();
    TGridLineList &column = g->GetColumnList(1);
    ASSERT_EQ(column.Count(), 4);
    EXPECT_EQ(column.Strings(2), "c1r2");
    EXPECT_EQ(column.Objects(2), 21);

    column.Put(2, "новый");
    EXPECT_EQ(g->GetCellText(1, 2), "новый");
    column.PutObject(3, -7);
    EXPECT_EQ(g->Objects(1, 3), -7);
    // Other columns untouched.
    EXPECT_EQ(g->GetCellText(2, 2), "c2r2");

    // Deleting a line shifts the rows up; the last row, beyond the list, stays.
    column.Delete(1);
    EXPECT_EQ(g->GetCellText(1, 1), "новый");
    EXPECT_EQ(g->GetCellText(1, 2), "c1r3");
    EXPECT_EQ(g->GetCellText(1, 3), "c1r3");
    // Lines beyond the grid's rows are not written anywhere.
    column.Add("a");
    column.Add("b");
    EXPECT_EQ(g->RowCount(), 4);
}

TEST_F(GridTest, RowListAndTheOneListFollowsTheLastHandedOut) {
    TMyAdvStringGrid *g = grid();
    TGridLineList &row = g->GetRowList(2);
    EXPECT_EQ(row.Count(), 3);
    row.BeginUpdate();
    row.Put(0, "2");
    row.Put(1, "x");
    row.EndUpdate();
    EXPECT_EQ(g->GetCellText(0, 2), "2");
    EXPECT_EQ(g->GetCellText(1, 2), "x");

    // The same list now stands for row 3; edits no longer reach row 2.
    TGridLineList &again = g->GetRowList(3);
    EXPECT_EQ(&again, &row);
    again.Put(1, "y");
    EXPECT_EQ(g->GetCellText(1, 3), "y");
    EXPECT_EQ(g->GetCellText(1, 2), "x");

    // Filling from a list (UTF-8 texts) writes texts and objects.
    TStringList lines;
    lines.AddObject("один", 1);
    lines.AddObject("два", 2);
    g->SetColumnFromList(2, lines);
    EXPECT_EQ(g->GetCellText(2, 0), "один");
    EXPECT_EQ(g->Objects(2, 1), 2);
    EXPECT_EQ(g->GetCellText(2, 2), "c2r2");
}

TEST_F(GridTest, SortKeepsFixedRowAndCurrentRowFollowsItsData) {
    TMyAdvStringGrid *g = grid();
    g->SetCellText(1, 1, "в");
    g->SetCellText(1, 2, "а");
    g->SetCellText(1, 3, "б");
    g->FocusCell(1, 1); // the row of "в"
    g->SortByColumn(1, 0);
    EXPECT_EQ(g->GetCellText(1, 0), "c1r0");
    EXPECT_EQ(g->GetCellText(1, 1), "а");
    EXPECT_EQ(g->GetCellText(1, 2), "б");
    EXPECT_EQ(g->GetCellText(1, 3), "в");
    EXPECT_EQ(g->Objects(1, 3), 11); // objects travel with their rows
    EXPECT_EQ(g->Row(), 3);
    g->SortByColumn(-1, 0);
    EXPECT_EQ(g->GetCellText(1, 1), "в");
    EXPECT_FALSE(g->item(0, 1)->flags() & Qt::ItemIsSelectable);
}

TEST_F(GridTest, InsertedRowsAndCellControls) {
    TMyAdvStringGrid *g = grid();
    g->InsertRows(2, 1);
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_EQ(g->GetCellText(1, 2), "");
    EXPECT_EQ(g->GetCellText(1, 3), "c1r2");
    EXPECT_FALSE(g->item(2, 0) && (g->item(2, 0)->flags() & Qt::ItemIsSelectable));
    g->RemoveRows(2, 1);
    EXPECT_EQ(g->GetCellText(1, 2), "c1r2");

    auto *editor = new QLineEdit(&form);
    g->SetCellControl(2, 2, editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->geometry(), g->CellRect(2, 2));
    g->setColumnWidth(1, 150);
    EXPECT_EQ(editor->geometry(), g->CellRect(2, 2));
    g->RemoveCellControl(editor);
    EXPECT_FALSE(editor->isVisible());

    const QRect cell = g->CellRect(2, 3);
    int c = -1, r = -1;
    g->MouseToCell(cell.center().x(), cell.center().y(), c, r);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 3);
}

TEST_F(GridTest, UserSizesColumnsInTheTitleRowAndRowsInTheNumberColumn) {
    TMyAdvStringGrid *g = grid();
    g->ColSizing = true;
    g->RowSizing = true;
    g->setColumnWidth(1, 80);
    g->setRowHeight(2, 24);
    auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(g->viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, g->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &move);
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, to);
    };
    const QRect title = g->CellRect(1, 0);
    drag(QPoint(title.right() + 1, title.center().y()),
         QPoint(title.right() + 41, title.center().y()));
    EXPECT_EQ(g->columnWidth(1), 120);
    const QRect number = g->CellRect(0, 2);
    drag(QPoint(number.center().x(), number.bottom() + 1),
         QPoint(number.center().x(), number.bottom() + 11));
    EXPECT_EQ(g->rowHeight(2), 34);
    // A border in the data cells does not size.
    const QRect data = g->CellRect(1, 2);
    drag(QPoint(data.right() + 1, data.center().y()), QPoint(data.right() + 30, data.center().y()));
    EXPECT_EQ(g->columnWidth(1), 120);
}

// Fixed cells that keep the current cell: a click, a double click and a drag
// on a title or number are told of while the data cell stays current, and
// the keys stop at the first data row and column.
TEST_F(GridTest, FixedCellsKeepTheCurrentCellAndAreToldOf) {
    TMyAdvStringGrid *g = grid();
    g->SetFixedCellsKeepCurrent(true);
    QSignalSpy pressed(g, &QTableWidget::cellPressed), clicked(g, &QTableWidget::cellClicked),
        doubleClicked(g, &QTableWidget::cellDoubleClicked),
        changed(g, &QTableWidget::currentCellChanged);
    g->FocusCell(2, 2);
    changed.clear();
    const QPoint title = g->CellRect(1, 0).center(), number = g->CellRect(0, 3).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, number);
    // A double click: press and release, then the double click and its release.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, title);
    // Pressed on a title and let go over a data cell: no click, nothing selected.
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, title);
    const QPoint data = g->CellRect(1, 3).center();
    QMouseEvent move(QEvent::MouseMove, data, g->viewport()->mapToGlobal(data), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &move);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, data);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(pressed.size(), 4);
    ASSERT_EQ(clicked.size(), 3) << "title, number and the double click's first click";
    EXPECT_EQ(clicked[0], (QList<QVariant>{0, 1}));
    EXPECT_EQ(clicked[1], (QList<QVariant>{3, 0}));
    ASSERT_EQ(doubleClicked.size(), 1);
    EXPECT_EQ(doubleClicked[0], (QList<QVariant>{0, 1}));

    // From the first data cell no key reaches a title or a number.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Up, {}},
                {Qt::Key_Left, {}},
                {Qt::Key_PageUp, {}},
                {Qt::Key_Home, {}},
                {Qt::Key_Home, Qt::ControlModifier}};
    for (const auto &k : keys) {
        g->FocusCell(1, 1);
        g->setFocus();
        QTest::keyClick(g, k.key, k.modifiers);
        EXPECT_EQ(g->Col(), 1) << k.key;
        EXPECT_EQ(g->Row(), 1) << k.key;
    }
    // A data cell is clicked current as ever.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, 3).center());
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 3);
}

// Tab and Shift+Tab move the focus to the window's next or previous control,
// as in every other control, and leave the grid's current cell where it is:
// a keyboard user leaves a grid with one key, whatever its size.
TEST(GridTab, TabMovesTheFocusOnAndLeavesTheCurrentCell) {
    // A plain grid and a list grid, each between two edits.
    const auto between = [](QWidget &form, TMyAdvStringGrid *g) {
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(new QLineEdit(&form));
        layout->addWidget(g);
        layout->addWidget(new QLineEdit(&form));
        g->SetColCount(4);
        g->SetRowCount(4);
        g->SetFixedRows(1);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                g->SetCellText(c, r, QString("c%1r%2").arg(c).arg(r));
        return g;
    };
    QWidget plainForm, listForm;
    TUnicodeForm characterMap;
    const struct {
        const char *what;
        TMyAdvStringGrid *grid;
        int column, row;
    } cases[] = {
        {"plain grid", between(plainForm, new TMyAdvStringGrid(&plainForm)), 1, 2},
        {"list grid", between(listForm, new TListStringGrid(&listForm)), 1, 2},
        {"character map", characterMap.findChild<TMyAdvStringGrid *>("UnicodeStringGrid"), 0,
         5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.grid, nullptr);
        QWidget *window = c.grid->window();
        window->show();
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Backtab");
            c.grid->FocusCell(c.column, c.row);
            c.grid->setFocus();
            ASSERT_EQ(window->focusWidget(), c.grid);
            QTest::keyClick(c.grid, key);
            EXPECT_NE(window->focusWidget(), c.grid);
            EXPECT_EQ(c.grid->Col(), c.column);
            EXPECT_EQ(c.grid->Row(), c.row);
        }
        window->hide();
    }
}

// A grid of more rows and columns than it shows: titles in the fixed row 0,
// numbers in the fixed column 0.
class ScrolledGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto *layout = new QVBoxLayout(&form);
        grid = new TMyAdvStringGrid(&form);
        grid->setObjectName("StrgTabLink");
        layout->addWidget(grid);
        grid->SetColCount(12);
        grid->SetRowCount(40);
        grid->SetFixedRows(1);
        grid->SetFixedCols(1);
        grid->verticalHeader()->setDefaultSectionSize(20);
        for (int c = 0; c < 12; ++c) {
            grid->setColumnWidth(c, 70);
            grid->SetCellText(c, 0, QString("Заглавие %1").arg(c));
        }
        for (int r = 1; r < 40; ++r) {
            grid->SetCellText(0, r, QString::number(r));
            for (int c = 1; c < 12; ++c)
                grid->SetCellText(c, r, QString("c%1r%2").arg(c).arg(r));
        }
        form.resize(360, 260);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    void scrollToEnd() {
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    }
    // What the viewport shows: on a real display the screen's pixels (where a
    // scroll moves what was drawn before), else the widget's own picture.
    QImage shot() {
        QApplication::processEvents();
        QGuiApplication::sync();
        QApplication::processEvents();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint at = grid->viewport()->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), grid->viewport()->width(), grid->viewport()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Whether the part of the viewport comes to show what `expected` shows: a
    // busy X server puts the pixels on the screen a while after they were
    // sent, so the screen is looked at again until it does or time runs out.
    bool comesToShow(const QRect &part, const QImage &expected) {
        return QTest::qWaitFor([&] { return shot().copy(part) == expected.copy(part); }, 5000);
    }
    // The viewport once two looks in a row agree: the first paint has landed.
    QImage settledShot() {
        QImage last = shot();
        // A screen that never settles is compared as last seen.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                QImage now = shot();
                const bool same = now == last;
                last = std::move(now);
                return same;
            },
            5000));
        return last;
    }

    QWidget form;
    TMyAdvStringGrid *grid = nullptr;
};

TEST_F(ScrolledGridTest, FixedRowAndColumnStayInViewAndAreDrawnThere) {
    const QRect title = grid->CellRect(3, 0), number = grid->CellRect(0, 5);
    const QImage before = settledShot();
    // Down a step at a time, and at once to the end: the title row shows the
    // same pixels as before.
    const QRect band(0, 0, grid->viewport()->width(), title.bottom() + 1);
    for (int step : {1, 1, grid->verticalScrollBar()->maximum()}) {
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + step);
        EXPECT_TRUE(comesToShow(band, before)) << grid->verticalScrollBar()->value();
    }
    // Right only: the number column (of the rows now shown) stays at the left.
    grid->verticalScrollBar()->setValue(0);
    const QRect column(0, 0, number.right() + 1, grid->viewport()->height());
    for (int step : {1, grid->horizontalScrollBar()->maximum()}) {
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->value() + step);
        EXPECT_TRUE(comesToShow(column, before)) << grid->horizontalScrollBar()->value();
    }

    scrollToEnd();
    EXPECT_EQ(grid->CellRect(0, 0).topLeft(), QPoint(0, 0));
    EXPECT_EQ(grid->CellRect(3, 0).top(), 0);
    EXPECT_EQ(grid->CellRect(0, 39).left(), 0);
    EXPECT_EQ(grid->CellRect(0, 39).bottom(), grid->CellRect(11, 39).bottom());
    // What a point of the bands names is the fixed cell drawn there.
    int c = -1, r = -1;
    const QRect last = grid->CellRect(11, 39);
    grid->MouseToCell(last.center().x(), 5, c, r);
    EXPECT_EQ(c, 11);
    EXPECT_EQ(r, 0);
    grid->MouseToCell(5, last.center().y(), c, r);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 39);
    EXPECT_EQ(grid->indexAt(QPoint(last.center().x(), 5)), grid->model()->index(0, 11));
    EXPECT_EQ(grid->rowAt(5), 0);
    EXPECT_EQ(grid->columnAt(5), 0);
    // The first row shown below the titles is a data row shown whole.
    const int top = grid->TopRow();
    EXPECT_GT(top, 1);
    EXPECT_GE(grid->rowViewportPosition(top), grid->CellRect(0, 0).bottom());
    EXPECT_EQ(grid->ScrolledArea().topLeft(), QPoint(grid->columnWidth(0), grid->rowHeight(0)));
    form.grab().save(ScreenshotPath(QStringLiteral("ctl-Grid-scrolled.png")));
}

// Only fixed rows and columns that leave the data room stay in place; a grid
// without them scrolls as it always did.
TEST_F(ScrolledGridTest, WhatScrollsAwayWithTheData) {
    struct Case {
        const char *what;
        int fixedRows, fixedCols, titleHeight;
        bool hideNumbers, held;
    };
    const Case cases[] = {
        {"no fixed rows or columns", 0, 0, 20, false, false},
        {"titles taller than the viewport", 1, 0, 400, false, false},
        {"a hidden number column", 0, 1, 20, true, false},
        {"one fixed row", 1, 0, 20, false, true},
    };
    for (const Case &k : cases) {
        grid->SetFixedRows(k.fixedRows);
        grid->SetFixedCols(k.fixedCols);
        grid->setRowHeight(0, k.titleHeight);
        grid->setColumnHidden(0, k.hideNumbers);
        grid->verticalScrollBar()->setValue(0);
        grid->horizontalScrollBar()->setValue(0);
        const QRect atRest = grid->CellRect(3, 0);
        scrollToEnd();
        QApplication::processEvents();
        EXPECT_EQ(grid->CellRect(3, 0).top() == atRest.top(), k.held) << k.what;
        EXPECT_EQ(grid->rowAt(5) == 0, k.held) << k.what;
        EXPECT_EQ(grid->ScrolledArea().top(), k.held ? k.titleHeight : 0) << k.what;
        EXPECT_EQ(grid->ScrolledArea().left(), 0) << k.what;
    }
}

TEST_F(ScrolledGridTest, AClickOnTheTitleAfterAScrollHitsRowZero) {
    scrollToEnd();
    QSignalSpy clicked(grid, &QTableWidget::cellClicked);
    // Where the title of the last column shows: above its last row.
    const QRect last = grid->CellRect(11, 39);
    const QPoint title(last.center().x(), grid->rowHeight(0) / 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, title);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), 0);
    EXPECT_EQ(clicked[0][1].toInt(), 11);
    // The titles' borders size their columns where they are drawn.
    grid->ColSizing = true;
    const int width = grid->columnWidth(11);
    const QPoint from(last.left() - 1, title.y()), to(last.left() - 21, title.y());
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, grid->viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(grid->columnWidth(10), 50);
    EXPECT_EQ(grid->columnWidth(11), width);
}

// A cell that scrolled partly under the fixed column shows only a part of
// its text: the mouse over that part gets the whole text as the hint.
TEST_F(ScrolledGridTest, ACellPartlyUnderTheFixedColumnGetsItsHint) {
    new TMouseMoveFilter(grid->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(grid, x, y, &form); });
    grid->setColumnWidth(1, 100);
    grid->horizontalScrollBar()->setValue(1);
    const QRect cell = grid->CellRect(1, 3), shown = cell.intersected(grid->ScrolledArea());
    ASSERT_LT(shown.width(), cell.width());
    ASSERT_FALSE(shown.isEmpty());
    grid->setToolTip(QStringLiteral("stale"));
    const QPoint at = shown.center();
    QMouseEvent move(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &move);
    EXPECT_EQ(grid->toolTip(), QStringLiteral("c1r3"));
}

TEST_F(ScrolledGridTest, CellControlsStayOverTheirCells) {
    grid->setRowHeight(0, 30); // a step down leaves row 2 half under the titles
    auto *filter = new QLineEdit(&form);
    auto *value = new QLineEdit(&form);
    grid->SetCellControl(4, 0, filter); // a cell of the fixed row
    grid->SetCellControl(4, 2, value);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    grid->horizontalScrollBar()->setValue(1);
    EXPECT_EQ(filter->geometry(), grid->CellRect(4, 0));
    EXPECT_EQ(filter->y(), 0);
    EXPECT_TRUE(filter->mask().isEmpty()); // shown whole
    // A data cell scrolled under the titles: its control does not cover them.
    grid->verticalScrollBar()->setValue(1);
    EXPECT_EQ(value->geometry(), grid->CellRect(4, 2));
    const QRect titles(0, 0, grid->viewport()->width(), grid->rowHeight(0));
    ASSERT_TRUE(value->geometry().intersects(titles));
    const QRegion shown = value->mask().translated(value->pos());
    EXPECT_EQ(shown, QRegion(value->geometry()).subtracted(titles));
    grid->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(value->mask().isEmpty());
}

TEST_F(ScrolledGridTest, KeysKeepTheCurrentCellBelowAndRightOfTheBands) {
    grid->setFocus();
    grid->FocusCell(1, 1);
    const auto shownWhole = [this] {
        const QRect cell = grid->CellRect(grid->Col(), grid->Row());
        return grid->ScrolledArea().contains(cell) && grid->CellRect(0, 0).topLeft() == QPoint();
    };
    for (int i = 0; i < 25; ++i) {
        QTest::keyClick(grid, Qt::Key_Down);
        if (i < 10)
            QTest::keyClick(grid, Qt::Key_Right);
        EXPECT_TRUE(shownWhole()) << "down and right to " << grid->Col() << "," << grid->Row();
    }
    ASSERT_EQ(grid->Row(), 26);
    ASSERT_EQ(grid->Col(), 11);
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    // Back up and left: the rows and columns scrolled under the bands come out.
    for (int i = 0; i < 25; ++i) {
        QTest::keyClick(grid, Qt::Key_Up);
        if (i < 10)
            QTest::keyClick(grid, Qt::Key_Left);
        EXPECT_TRUE(shownWhole()) << "up and left to " << grid->Col() << "," << grid->Row();
    }
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
}

// The same on a real X display with a window manager, where a scroll moves
// the pixels already on the screen and keys come through the window system.
TEST(ScrolledGridUnderAWindowManager, BandsStayDrawnAndTheCurrentCellShown) {
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(QStringLiteral("ScrolledGridTest.*"));
}

} // namespace

#include "controls/MyAdvStringGrid.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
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

} // namespace

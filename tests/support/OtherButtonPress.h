// Right and middle presses on another item of a window's grid, list or tree.
#pragma once

#include "controls/MyAdvStringGrid.h"

#include <QAbstractItemView>
#include <QTest>
#include <gtest/gtest.h>

// The view shown with its window, `current` its current item: a right and a
// middle click, and a double click of each, on `other` leave the current item
// where it is, so that what the window then does with it (OK, Enter, Delete,
// a button, its editor) takes the item the user chose with the left button or
// the keys.
inline void ExpectOtherButtonsMoveNoItem(QAbstractItemView *view, const QModelIndex &current,
                                         const QModelIndex &other) {
    for (QWidget *w = view; w; w = w->parentWidget())
        w->show();
    view->setCurrentIndex(current);
    ASSERT_EQ(view->currentIndex().row(), current.row());
    const QPoint at = view->visualRect(other).center();
    ASSERT_TRUE(view->viewport()->rect().contains(at));
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(view->viewport(), button, {}, at);
        QTest::mouseDClick(view->viewport(), button, {}, at);
        EXPECT_EQ(view->currentIndex().row(), current.row()) << "button " << button;
        EXPECT_EQ(view->currentIndex().column(), current.column()) << "button " << button;
    }
}

// The same on a grid: the column's first row below the titles current, the
// presses two rows lower.
inline void ExpectOtherButtonsMoveNoRow(TMyAdvStringGrid *grid, int column) {
    if (grid->ColCount() <= column)
        grid->SetColCount(column + 1);
    const int first = grid->FixedRows();
    if (grid->RowCount() < first + 3)
        grid->SetRowCount(first + 3);
    ExpectOtherButtonsMoveNoItem(grid, grid->model()->index(first, column),
                                 grid->model()->index(first + 2, column));
}

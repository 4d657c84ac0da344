// A letter typed in a read-only list grid of a window.
#pragma once

#include "controls/MyAdvStringGrid.h"

#include <QString>
#include <QTest>
#include <gtest/gtest.h>

// The grid shown with its window, its first three rows below the titles
// reading "alpha", "bravo" and "charlie" in a column, the first of them
// current: a typed "c" leaves the current cell where it is, so that what the
// window then does with the current row (OK, Insert, Delete, a button) takes
// the row the user chose.
inline void ExpectATypedLetterMovesNoRow(TMyAdvStringGrid *grid, int column) {
    for (QWidget *w = grid; w; w = w->parentWidget())
        w->show();
    if (grid->ColCount() <= column)
        grid->SetColCount(column + 1);
    const int first = grid->FixedRows();
    if (grid->RowCount() < first + 3)
        grid->SetRowCount(first + 3);
    const QString texts[] = {QStringLiteral("alpha"), QStringLiteral("bravo"),
                             QStringLiteral("charlie")};
    for (int i = 0; i < 3; ++i)
        grid->SetCellText(column, first + i, texts[i]);
    grid->setFocus();
    grid->FocusCell(column, first);
    ASSERT_EQ(grid->Row(), first);
    QTest::keyClicks(grid, QStringLiteral("c"));
    EXPECT_EQ(grid->Row(), first);
    EXPECT_EQ(grid->Col(), column);
}

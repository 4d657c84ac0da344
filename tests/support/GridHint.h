// The hint a grid shows after the mouse moved over one of its cells.
#pragma once

#include "controls/MyAdvStringGrid.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QString>
#include <gtest/gtest.h>

inline QString HintUnderMouse(TMyAdvStringGrid *grid, int column, int row) {
    grid->setToolTip(QStringLiteral("stale"));
    const QPoint at = grid->CellRect(column, row).center();
    QMouseEvent move(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &move);
    return grid->toolTip();
}

// A grid of a shown window with a long title clipped in cell (1, 1) and a short
// number in cell (2, 1): only the title gets a hint.
inline void ExpectHintOnlyForTheClippedCell(TMyAdvStringGrid *grid) {
    grid->SetColCount(3);
    grid->SetRowCount(2);
    grid->setColumnWidth(1, 60);
    grid->setColumnWidth(2, 60);
    const QString title = QStringLiteral("Информационные технологии в управлении библиотекой");
    grid->SetCellText(1, 1, title);
    grid->SetCellText(2, 1, QStringLiteral("12"));
    EXPECT_EQ(HintUnderMouse(grid, 1, 1), title);
    EXPECT_EQ(HintUnderMouse(grid, 2, 1), QString());
}

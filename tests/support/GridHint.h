// The hint a control shows after the mouse moved over it.
#pragma once

#include "controls/MyAdvStringGrid.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QString>
#include <gtest/gtest.h>

// The hint of a control after the mouse moved to a point of the widget that
// takes its mouse (a view's viewport), in that widget's coordinates.
inline QString HintAfterMouseMove(QWidget *control, QWidget *receiver, QPoint at) {
    control->setToolTip(QStringLiteral("stale"));
    QMouseEvent move(QEvent::MouseMove, at, receiver->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &move);
    return control->toolTip();
}

inline QString HintUnderMouse(TMyAdvStringGrid *grid, int column, int row) {
    return HintAfterMouseMove(grid, grid->viewport(), grid->CellRect(column, row).center());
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

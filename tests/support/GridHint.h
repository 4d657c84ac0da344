// The hint a grid shows after the mouse moved over one of its cells.
#pragma once

#include "controls/MyAdvStringGrid.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QString>

inline QString HintUnderMouse(TMyAdvStringGrid *grid, int column, int row) {
    grid->setToolTip(QStringLiteral("stale"));
    const QPoint at = grid->CellRect(column, row).center();
    QMouseEvent move(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &move);
    return grid->toolTip();
}

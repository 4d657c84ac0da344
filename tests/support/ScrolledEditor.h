// A cell editor over a grid as a user sees it while the grid scrolls: the
// window sized so that a step of the mouse wheel puts a row or a column where
// the test wants it, the wheel step itself, and the check that every editor
// widget shown stands over the part of the current cell that the grid shows.
#pragma once

#include "controls/MyAdvStringGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

inline std::string RectText(const QRect &rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

// The extent of a grid's rows (vertical) or columns (horizontal) from `first` on.
inline int GridExtent(const TMyAdvStringGrid *grid, Qt::Orientation orientation, int first) {
    const bool vertical = orientation == Qt::Vertical;
    int extent = 0;
    for (int i = first; i < (vertical ? grid->RowCount() : grid->ColCount()); ++i)
        extent += vertical ? grid->rowHeight(i) : grid->columnWidth(i);
    return extent;
}

// Resizes the window until its grid's viewport is `extent` high (vertical) or
// wide (horizontal).
inline bool SizeGridViewport(QWidget *window, TMyAdvStringGrid *grid, Qt::Orientation orientation,
                             int extent) {
    const bool vertical = orientation == Qt::Vertical;
    QWidget *viewport = grid->viewport();
    const auto current = [&] { return vertical ? viewport->height() : viewport->width(); };
    // A scroll bar that comes or goes changes the viewport again: a few rounds.
    for (int round = 0; round < 6 && current() != extent; ++round) {
        const int before = current(), missing = extent - before;
        window->resize(window->size() + (vertical ? QSize(0, missing) : QSize(missing, 0)));
        if (!QTest::qWaitFor([&] { return current() != before; }, 5000))
            break; // the window takes no other size
    }
    QApplication::processEvents();
    return current() == extent;
}

// Steps of the mouse wheel over a widget: down (vertical) or to the right
// (horizontal); negative steps go back.
inline void WheelSteps(QWidget *target, Qt::Orientation orientation, int steps = 1) {
    const QPoint at = target->rect().center();
    const QPoint delta =
        orientation == Qt::Vertical ? QPoint(0, -120 * steps) : QPoint(-120 * steps, 0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// Every editor widget shown over the grid stands over the part of the current
// cell that the grid shows, so over no title and no row number, and the
// focus is on no widget the user cannot see.
inline void ExpectEditorOverShownCell(TMyAdvStringGrid *grid, const std::string &what) {
    const QRect shown = grid->CellRect(grid->Col(), grid->Row()).intersected(grid->ScrolledArea());
    for (QWidget *w : grid->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w->isVisible()) {
            EXPECT_TRUE(shown.contains(w->geometry()))
                << what << ": " << w->objectName().toStdString() << " at "
                << RectText(w->geometry()) << ", the cell shows at " << RectText(shown);
        }
    }
    if (const QWidget *focus = QApplication::focusWidget()) {
        EXPECT_TRUE(focus->isVisible() && !focus->visibleRegion().isEmpty())
            << what << ": the focus is on " << focus->objectName().toStdString();
    }
}

// An editor widget stands over the current cell and has the focus.
inline void ExpectEditorShownAndFocused(TMyAdvStringGrid *grid, const std::string &what) {
    ExpectEditorOverShownCell(grid, what);
    const QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && grid->viewport()->isAncestorOf(focus) && focus->isVisible())
        << what << ": the focus is on " << (focus ? focus->objectName().toStdString() : "nothing");
}

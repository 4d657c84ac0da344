// Double clicks of any mouse button as the mouse makes them: a click, then
// the double click and its release. Only the left button's double click acts
// in the windows; the others must leave everything as it was.
#pragma once

#include <QAbstractItemView>
#include <QPoint>
#include <QTest>
#include <QWidget>

// The buttons whose double click does nothing.
inline constexpr Qt::MouseButton kNotLeftButtons[] = {Qt::RightButton, Qt::MiddleButton};

inline void DoubleClickAt(QWidget *widget, QPoint at, Qt::MouseButton button) {
    QTest::mouseClick(widget, button, {}, at);
    QTest::mouseDClick(widget, button, {}, at);
    QTest::mouseRelease(widget, button, {}, at);
}

// On an item of a view (a grid's cell, a list's or a tree's item), scrolled
// into sight first.
inline void DoubleClickItem(QAbstractItemView *view, const QModelIndex &index,
                            Qt::MouseButton button) {
    view->scrollTo(index);
    DoubleClickAt(view->viewport(), view->visualRect(index).center(), button);
}

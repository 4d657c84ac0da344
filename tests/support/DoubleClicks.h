// Double clicks of any mouse button as the mouse makes them: a click, then
// the double click and its release. Only the left button's double click acts
// in the windows; the others must leave everything as it was.
#pragma once

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>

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

// Two clicks of a button in the middle of a widget, sent through its window
// (which must be shown) as the window system hands them in: `between` runs
// after the first click with the event loop free (a wait for what that click
// opens, say). With `asDoubleClick` the second press comes within the
// double-click time and the widget gets it as the double click; otherwise it
// comes later and is a second single click.
inline void TwoClicksThroughWindow(QWidget *widget, Qt::MouseButton button, bool asDoubleClick,
                                   const std::function<void()> &between) {
    QWindow *window = widget->window()->windowHandle();
    const QPoint at = window->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
    const auto send = [&](QEvent::Type type, Qt::MouseButtons state) {
        QTest::lastMouseTimestamp += 10;
        qt_handleMouseEvent(window, at, window->mapToGlobal(at), state, button, type, {},
                            QTest::lastMouseTimestamp);
    };
    // The first press is no double click with an earlier one.
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    send(QEvent::MouseButtonPress, button);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    between();
    if (!asDoubleClick)
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    send(QEvent::MouseButtonPress, button);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    QCoreApplication::processEvents();
}

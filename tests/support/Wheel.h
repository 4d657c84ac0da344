// The mouse wheel turned over a widget.
#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

// Turns the wheel by whole notches over the widget: positive towards the user
// (down the list), negative away from the user.
inline void TurnWheel(QWidget *widget, int notches) {
    const QPointF at(2, 2);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

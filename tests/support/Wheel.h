// The mouse wheel turned over a widget.
#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

// Turns the wheel over the widget by the angle given as a QWheelEvent gives
// it: y > 0 away from the user, y < 0 towards; x is a sideways turn (a tilt
// wheel, a touchpad's swipe).
inline void TurnWheelBy(QWidget *widget, QPoint angleDelta) {
    const QPointF at(2, 2);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// Turns the wheel by whole notches over the widget: positive towards the user
// (down the list), negative away from the user.
inline void TurnWheel(QWidget *widget, int notches) {
    TurnWheelBy(widget, QPoint(0, -120 * notches));
}

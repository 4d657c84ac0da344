// A paging button held down with the mouse: an auto-repeat button clicks
// again and again until it is released.
#pragma once

#include <QAbstractButton>
#include <QObject>
#include <QTest>

#include <functional>

// True when the button, pressed and held, clicked at least twice before its release.
inline bool RepeatsWhileHeld(QAbstractButton *button) {
    int clicks = 0;
    const QMetaObject::Connection counting =
        QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QTest::mousePress(button, Qt::LeftButton);
    const bool repeated = QTest::qWaitFor([&clicks] { return clicks >= 2; }, 2000);
    QTest::mouseRelease(button, Qt::LeftButton);
    QObject::disconnect(counting);
    return repeated;
}

// True when what the button moves has moved as far as `moved` says while the
// button is still held (its repeated clicks keep coming), not only after the release.
inline bool MovesWhileHeld(QAbstractButton *button, const std::function<bool()> &moved) {
    QTest::mousePress(button, Qt::LeftButton);
    const bool done = QTest::qWaitFor(moved, 5000);
    QTest::mouseRelease(button, Qt::LeftButton);
    return done;
}

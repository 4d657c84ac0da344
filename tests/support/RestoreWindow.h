// Minimizes a shown window and brings it back as a user does from the task
// bar: on the restore the window system shows it again, which reaches the
// window as a spontaneous show event, not one the program made.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

// True once the restored window has had the window system's show event.
inline bool MinimizeAndRestore(QWidget *window) {
    struct ShowWatch : QObject {
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Show && event->spontaneous())
                seen = true;
            return false;
        }
        bool seen = false;
    } watch;
    window->installEventFilter(&watch);
    window->showMinimized();
    const bool minimized = QTest::qWaitFor([window] { return window->isMinimized(); });
    window->showNormal();
    const bool shown = minimized && QTest::qWaitFor([&watch] { return watch.seen; });
    window->removeEventFilter(&watch);
    return shown;
}

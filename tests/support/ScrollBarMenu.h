// The scroll bar's own context menu, opened with the mouse and answered.
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <memory>

// Right-clicks the bar at height y and chooses the entry of its own menu whose
// text begins with `entry`; false when the menu has no such entry.
inline bool ChooseFromBarMenu(QScrollBar *bar, int y, const QString &entry) {
    const auto found = std::make_shared<bool>(false);
    // Runs inside the menu's own event loop.
    QTimer::singleShot(0, bar, [found, entry] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            if (action->text().startsWith(entry)) {
                *found = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        menu->close();
    });
    const QPoint at(bar->width() / 2, y);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &event);
    return *found;
}

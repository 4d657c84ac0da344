// The scroll bar's own context menu, opened with the mouse and answered.
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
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

// A dictionary list's bar driven through its menu: "Scroll here" moves the
// list with the thumb; "Top" and "Bottom" then give the thumb back the list's
// position and leave the list. `firstShown` reads the list's first term.
inline void ExpectBarMenuMovesTheList(QScrollBar *bar, const std::function<QString()> &firstShown) {
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->isEnabled());
    ASSERT_LT(bar->minimum(), bar->maximum());
    const QString first = firstShown();
    const int top = bar->value();
    ASSERT_TRUE(ChooseFromBarMenu(bar, bar->height() * 3 / 4, QStringLiteral("Scroll here")));
    const QString moved = firstShown();
    const int there = bar->value();
    EXPECT_NE(there, top);
    EXPECT_NE(moved.toStdString(), first.toStdString());
    for (const QString &entry : {QStringLiteral("Top"), QStringLiteral("Bottom")}) {
        SCOPED_TRACE(entry.toStdString());
        ASSERT_TRUE(ChooseFromBarMenu(bar, bar->height() / 4, entry));
        EXPECT_EQ(bar->value(), there);
        EXPECT_EQ(firstShown().toStdString(), moved.toStdString());
    }
}

// Keys and text as a user gives them: to the widget that has the focus,
// wherever the window under test put it.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

inline void keyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

inline void typeToFocus(const QString &text) {
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, text);
}

using TKeyMoves = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;

// The keys one after the other, each to the widget that has the focus then.
inline void keysToFocus(const TKeyMoves &moves) {
    for (const auto &[key, modifiers] : moves)
        keyToFocus(key, modifiers);
}

// How long a window may take to become active on a busy machine.
constexpr int kActiveWaitMs = 30000;

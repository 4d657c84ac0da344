// Retyping starts from the layout the user types in on an X display, not from
// the locale the program runs in.
#include "controls/DesktopKeyboardLayout.h"
#include "common/TextEscapes.h"
#include "tests/support/WindowManagerDisplay.h"

#include <QGuiApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

bool setLayouts(const QString &layouts) {
    QProcess process;
    process.start(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layouts});
    return process.waitForFinished(20000) && process.exitCode() == 0;
}

} // namespace

// Run on an X display by the test below.
TEST(DesktopKeyboardLayoutOnX, FollowsTheActiveGroup) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on an X display only";
    const DesktopKeyboardLayout layout;
    ASSERT_TRUE(setLayouts(QStringLiteral("us,ru")));
    EXPECT_EQ(layout.languageId(), 1033);
    setKeyboardLayout(std::make_unique<DesktopKeyboardLayout>());
    // "библиотека" typed on the US layout.
    EXPECT_EQ(SwitchKeyboardLayout(QStringLiteral(",b,kbjntrf")), QStringLiteral("библиотека"));
    ASSERT_TRUE(setLayouts(QStringLiteral("ru,us")));
    EXPECT_EQ(layout.languageId(), 1049);
    EXPECT_EQ(SwitchKeyboardLayout(QStringLiteral("ишидшщеутф")), QStringLiteral("bibliotena"));
    setKeyboardLayout(nullptr);
}

// The switch F6 makes after retyping locks the X keyboard to its next group,
// after the last one the first; a remembered group is locked again.
TEST(DesktopKeyboardLayoutOnX, SwitchesTheGroup) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on an X display only";
    ASSERT_TRUE(setLayouts(QStringLiteral("us,ru")));
    setKeyboardLayout(std::make_unique<DesktopKeyboardLayout>());
    activateKeyboardLayout(0);
    ASSERT_EQ(currentKeyboardGroup(), 0);
    activateNextKeyboardLayout();
    EXPECT_EQ(currentKeyboardGroup(), 1);
    EXPECT_EQ(currentKeyboardLayout().languageId(), 1049);
    activateNextKeyboardLayout();
    EXPECT_EQ(currentKeyboardGroup(), 0);
    EXPECT_EQ(currentKeyboardLayout().languageId(), 1033);
    activateKeyboardLayout(1);
    EXPECT_EQ(currentKeyboardLayout().languageId(), 1049);
    activateKeyboardLayout(0);
    setKeyboardLayout(nullptr);
}

TEST(DesktopKeyboardLayoutUnderX, FollowsTheActiveGroup) {
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        GTEST_SKIP() << "setxkbmap is not installed (Debian: x11-xkb-utils)";
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(
        QStringLiteral("DesktopKeyboardLayoutOnX.FollowsTheActiveGroup"));
}

TEST(DesktopKeyboardLayoutUnderX, SwitchesTheGroup) {
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        GTEST_SKIP() << "setxkbmap is not installed (Debian: x11-xkb-utils)";
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(
        QStringLiteral("DesktopKeyboardLayoutOnX.SwitchesTheGroup"));
}

// Without an X display nothing switches, and nothing fails.
TEST(DesktopKeyboardLayout, SwitchesNothingWithoutX) {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "runs without an X display";
    DesktopKeyboardLayout layout;
    layout.activateNext();
    layout.activate(1);
    EXPECT_EQ(layout.group(), 0);
}

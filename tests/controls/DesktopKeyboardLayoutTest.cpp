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

TEST(DesktopKeyboardLayoutUnderX, FollowsTheActiveGroup) {
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        GTEST_SKIP() << "setxkbmap is not installed (Debian: x11-xkb-utils)";
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(
        QStringLiteral("DesktopKeyboardLayoutOnX.FollowsTheActiveGroup"));
}

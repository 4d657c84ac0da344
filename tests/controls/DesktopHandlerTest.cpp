// Handing addresses to the desktop's xdg-open: a handler that starts and
// then finds no program for the file is heard, a moment later, once.
#include "controls/DesktopHandler.h"
#include "tests/support/FakeXdgOpen.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The handler runs as a child of the application until its end has been
// heard, and is deleted then.
bool handlerRunning(const FakeXdgOpen &desktop) {
    const auto processes =
        QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly);
    return std::any_of(processes.begin(), processes.end(), [&](const QProcess *process) {
        return QFileInfo(process->program()) == QFileInfo(desktop.program());
    });
}

} // namespace

TEST(DesktopHandler, AHandlerThatEndsWithAnErrorIsHeard) {
    struct Case {
        int exitCode;
        QUrl url;
        QString address; // what xdg-open gets
        int failures;
    };
    const Case cases[] = {
        {0, QUrl::fromLocalFile(QStringLiteral("/tmp/Отчет 1.rtf")),
         QStringLiteral("/tmp/Отчет 1.rtf"), 0},
        {3, QUrl::fromLocalFile(QStringLiteral("/tmp/list.rtf")), QStringLiteral("/tmp/list.rtf"),
         1},
        {4, QUrl(QStringLiteral("https://library.example/a b")),
         QStringLiteral("https://library.example/a%20b"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exitCode);
        FakeXdgOpen desktop(c.exitCode);
        int failures = 0;
        ASSERT_TRUE(OpenWithDesktopHandler(c.url, [&failures] { ++failures; }));
        ASSERT_TRUE(handlerRunning(desktop));
        // The handler's end arrives a moment after its last step: every
        // callback it makes has come once its process is gone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.ended(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !handlerRunning(desktop); }, 10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(desktop.addresses(), QStringList{c.address});
        EXPECT_EQ(failures, c.failures);
    }
}

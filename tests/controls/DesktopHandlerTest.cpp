// Handing addresses to the desktop's xdg-open: a handler that starts and
// then finds no program for the file is heard, a moment later, once.
#include "controls/DesktopHandler.h"
#include "tests/support/FakeXdgOpen.h"

#include <QTest>
#include <gtest/gtest.h>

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
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.addresses().isEmpty(); }, 10000));
        EXPECT_EQ(desktop.addresses(), QStringList{c.address});
        // The handler's end arrives a moment after what it noted.
        if (c.failures)
            EXPECT_TRUE(QTest::qWaitFor([&] { return failures > 0; }, 10000));
        else
            QTest::qWait(500);
        EXPECT_EQ(failures, c.failures);
    }
}

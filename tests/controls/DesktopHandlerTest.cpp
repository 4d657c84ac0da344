// Handing addresses to the desktop's xdg-open: a handler that starts and
// then finds no program for the file is heard, a moment later, once.
#include "controls/DesktopHandler.h"
#include "tests/support/FakeXdgOpen.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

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

// What this process writes to its standard error while it lives.
class StandardErrorCapture {
public:
    StandardErrorCapture() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        file_.open();
        ::dup2(file_.handle(), 2);
    }
    ~StandardErrorCapture() { restore(); }
    QString text() {
        restore();
        file_.seek(0);
        return QString::fromLocal8Bit(file_.readAll());
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

} // namespace

// A handler that ends with an error is heard once, with the reason xdg-open
// gives; its own lines stay off the workstation's log.
TEST(DesktopHandler, AHandlerThatEndsWithAnErrorIsHeard) {
    struct Case {
        int exitCode;
        QUrl url;
        QString address; // what xdg-open gets
        QStringList reasons;
    };
    const Case cases[] = {
        {0,
         QUrl::fromLocalFile(QStringLiteral("/tmp/Отчет 1.rtf")),
         QStringLiteral("/tmp/Отчет 1.rtf"),
         {}},
        {3,
         QUrl::fromLocalFile(QStringLiteral("/tmp/list.rtf")),
         QStringLiteral("/tmp/list.rtf"),
         {QStringLiteral("нет программы, открывающей файлы этого типа")}},
        {4,
         QUrl(QStringLiteral("https://library.example/a b")),
         QStringLiteral("https://library.example/a%20b"),
         {QStringLiteral("нет программы, открывающей файлы этого типа")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exitCode);
        FakeXdgOpen desktop(c.exitCode);
        QStringList reasons;
        StandardErrorCapture log;
        ASSERT_TRUE(OpenWithDesktopHandler(
            c.url, [&reasons](const QString &reason) { reasons.append(reason); }));
        ASSERT_TRUE(handlerRunning(desktop));
        // The handler's end arrives a moment after its last step: every
        // callback it makes has come once its process is gone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.ended(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !handlerRunning(desktop); }, 10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(desktop.addresses(), QStringList{c.address});
        EXPECT_EQ(reasons, c.reasons);
        // xdg-open's own lines stay off the log: a failure is one line of ours.
        const QStringList lines = log.text().split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), c.reasons.size()) << log.text().toStdString();
        for (const QString &line : lines)
            EXPECT_TRUE(line.contains(QStringLiteral("desktop: xdg-open ended with code")))
                << line.toStdString();
    }
}

TEST(DesktopHandler, TheReasonOfAFailure) {
    EXPECT_EQ(DesktopFailureReason(3, QString()),
              QStringLiteral("нет программы, открывающей файлы этого типа"));
    EXPECT_EQ(DesktopFailureReason(2, QString()), QStringLiteral("файл не найден"));
    EXPECT_EQ(DesktopFailureReason(4, QStringLiteral("xdg-open: no method available for 'a'")),
              QStringLiteral("нет программы, открывающей файлы этого типа"));
    EXPECT_EQ(DesktopFailureReason(1, QStringLiteral("error")), QString());
    EXPECT_EQ(WithDesktopFailureReason(QStringLiteral("Не открыт"), QString()),
              QStringLiteral("Не открыт"));
    EXPECT_EQ(WithDesktopFailureReason(QStringLiteral("Не открыт"), QStringLiteral("причина")),
              QStringLiteral("Не открыт: причина"));
}

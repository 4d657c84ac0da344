// The workstation program itself makes a web view where the tests run as
// root, the way a fresh machine's set-up often runs it: Chromium refuses its
// sandbox to root, so the program must turn it off on its own. Its log holds
// the program's lines, not the web engine's reports.
#include "tests/support/ChildTests.h"
#include "viewer/ui/NavigatorSchemes.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(Program, RunAsRootItShowsAWebView) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the program keeps its sandbox for a plain user";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tests' own switch must not hide what the program does.
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    environment.insert(QStringLiteral("KVORN_CHECK_WEB_VIEW"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // This test looks at the sandbox only.
    SkipLibraryFaultChecks(environment);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KV_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(120000));
    const QString log = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("without Chromium's sandbox")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("showed its page"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("GL Type"))) << log.toStdString();
}

// Chromium logs only its fatal lines unless the user's flags give a level;
// Qt's report of the graphics set-up and the pages' console warnings stay out
// unless the user set logging rules.
TEST(WebEngineLog, ChromiumAndQtKeepToWhatMatters) {
    const QByteArray kept = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const struct {
        const char *set;
        const char *result;
    } cases[] = {
        {"", "--log-level=3"},
        {"--disable-gpu", "--disable-gpu --log-level=3"},
        {"--log-level=0 --disable-gpu", "--log-level=0 --disable-gpu"},
    };
    for (const auto &c : cases) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", c.set);
        QuietWebEngineLog();
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), c.result) << c.set;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kept);
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") ||
        qEnvironmentVariableIsSet("QT_LOGGING_CONF"))
        return;
    EXPECT_FALSE(QLoggingCategory("qt.webenginecontext").isInfoEnabled());
    EXPECT_FALSE(QLoggingCategory("js").isWarningEnabled());
    EXPECT_TRUE(QLoggingCategory("js").isCriticalEnabled());
    EXPECT_TRUE(QLoggingCategory("kvorn.renderer").isWarningEnabled());
}

// The workstation program itself makes a web view where the tests run as
// root, the way a fresh machine's set-up often runs it: Chromium refuses its
// sandbox to root, so the program must turn it off on its own.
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
    // In a sanitizer build the browser library's own mismatched deletes and
    // the objects it keeps to the end are its own (the browser tests of this
    // binary say so for themselves); this test looks at the sandbox only.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") +
                           QStringLiteral("new_delete_type_mismatch=0:detect_leaks=0"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KV_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(120000));
    const QString log = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("without Chromium's sandbox"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("showed its page"))) << log.toStdString();
}

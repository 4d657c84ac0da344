// A virtual X display of the test's own (Xvfb picks a free number) with the
// openbox window manager on it: where stacking, focus and layout faults show
// that the offscreen platform hides. Tests that need one skip when Xvfb or
// openbox is not installed (Debian: xvfb, openbox, x11-utils).
#pragma once

#include "tests/support/ChildTests.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

// What a missing tool is, or empty when every one of `tools` is installed.
inline QString MissingDisplayTool(const QStringList &tools = {"Xvfb", "openbox", "xprop"}) {
    for (const QString &tool : tools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool + QStringLiteral(" is not installed (Debian: xvfb, openbox, x11-utils)");
    return {};
}

// A program's standard output on `display` ("" when it cannot run or fails).
inline QString DisplayCommandOutput(const QString &program, const QStringList &arguments,
                                    const QString &display) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

class TWindowManagerDisplay {
public:
    TWindowManagerDisplay() = default;
    TWindowManagerDisplay(const TWindowManagerDisplay &) = delete;
    TWindowManagerDisplay &operator=(const TWindowManagerDisplay &) = delete;
    ~TWindowManagerDisplay() { stop(); }
    // Empty when the display and its window manager run, otherwise why not.
    // A loaded machine (twenty other jobs on two cores) can take a minute to
    // start either one, so the waits are generous and a failure says what the
    // program itself printed and how it ended.
    // A start that fails is tried once more, on a new display number: on a
    // loaded machine a window manager has been seen not to find the display
    // it was just given.
    QString Start() {
        QString why = startOnce();
        if (why.isEmpty())
            return why;
        stop();
        const QString again = startOnce();
        return again.isEmpty() ? again : why + QStringLiteral("\nand again: ") + again;
    }
    const QString &Display() const { return display_; }

    // The environment of a program shown there: the X11 platform, and (with
    // `forQt`) no leak report, since the X11 platform's D-Bus and font
    // libraries keep memory to the end; the offscreen runs check leaks.
    QProcessEnvironment Environment(bool forQt = true) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        if (forQt) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            SkipLibraryFaultChecks(environment);
        }
        return environment;
    }

    // Runs tests of this test program (a gtest filter) on the display; empty
    // when they passed, otherwise what they printed.
    QString RunTests(const QString &filter) const { return RunTestsInChild(filter, Environment()); }

private:
    static constexpr int kStartWaitMs = 120000;

    QString startOnce() {
        server_.start(QStringLiteral("Xvfb"),
                      {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        QByteArray number;
        const bool numbered = QTest::qWaitFor(
            [&] {
                number += server_.readAllStandardOutput();
                return number.contains('\n') || server_.state() == QProcess::NotRunning;
            },
            kStartWaitMs);
        if (!numbered || !number.contains('\n') || number.trimmed().isEmpty())
            return Failure(QStringLiteral("Xvfb"), server_);
        display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        windowManager_.setProcessEnvironment(Environment(false));
        windowManager_.setProcessChannelMode(QProcess::MergedChannels);
        windowManager_.start(QStringLiteral("openbox"), {"--sm-disable"});
        const bool managed = QTest::qWaitFor(
            [this] {
                if (windowManager_.state() == QProcess::NotRunning)
                    return true;
                return DisplayCommandOutput("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"},
                                            display_)
                    .contains(QStringLiteral("window id"));
            },
            kStartWaitMs);
        if (server_.state() == QProcess::NotRunning)
            return Failure(QStringLiteral("Xvfb"), server_);
        if (!managed || windowManager_.state() == QProcess::NotRunning)
            return Failure(QStringLiteral("openbox"), windowManager_);
        return {};
    }

    void stop() {
        for (QProcess *process : {&windowManager_, &server_})
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished(5000);
            }
    }

    // Why `program` did not come up: still starting after the wait, or its
    // exit code, with the last lines it printed.
    static QString Failure(const QString &name, QProcess &process) {
        const bool running = process.state() != QProcess::NotRunning;
        QString why =
            running
                ? QStringLiteral("%1 did not start within %2 s").arg(name).arg(kStartWaitMs / 1000)
                : QStringLiteral("%1 did not start: it ended with exit code %2")
                      .arg(name)
                      .arg(process.exitCode());
        if (process.error() == QProcess::FailedToStart)
            why = QStringLiteral("%1 could not be run: %2").arg(name, process.errorString());
        const QStringList lines =
            QString::fromLocal8Bit(process.readAllStandardOutput() +
                                   (process.processChannelMode() == QProcess::MergedChannels
                                        ? QByteArray()
                                        : process.readAllStandardError()))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList last = lines.mid(qMax(0, lines.size() - 10));
        if (!last.isEmpty())
            why += QStringLiteral("; its last lines:\n") + last.join(QLatin1Char('\n'));
        return why;
    }

    QProcess server_;
    QProcess windowManager_;
    QString display_;
};

// From the offscreen run: the tests of this test program that `filter` names,
// run on a display of their own with a window manager. Empty when they
// passed, otherwise what went wrong; `skipped` says why they could not run
// here (started from such a run already, or a tool is missing).
inline QString RunTestsUnderAWindowManager(const QString &filter, QString &skipped) {
    skipped.clear();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        skipped = QStringLiteral("started from the offscreen run");
        return {};
    }
    skipped = MissingDisplayTool();
    if (!skipped.isEmpty())
        return {};
    TWindowManagerDisplay x;
    if (const QString problem = x.Start(); !problem.isEmpty())
        return problem;
    return x.RunTests(filter);
}

// The body of a test that runs the tests `filter` names under a window manager:
// skipped (with the reason) where they cannot run here, failed with what went
// wrong otherwise.
#define KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(filter)                                            \
    do {                                                                                           \
        QString skippedWhy;                                                                        \
        const QString failedWhy = RunTestsUnderAWindowManager(filter, skippedWhy);                 \
        if (!skippedWhy.isEmpty())                                                                 \
            GTEST_SKIP() << skippedWhy.toStdString();                                              \
        EXPECT_TRUE(failedWhy.isEmpty()) << failedWhy.toStdString();                               \
    } while (false)

// Tests that run in a child process: the test program itself started again
// with a gtest filter, where a test needs a process of its own (a display, a
// browser library that cannot recover in this one).
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// In a sanitizer build the browser library's own mismatched deletes, and the
// memory that it and the X11 platform's D-Bus and font libraries keep to the
// end, are theirs: a child program is checked for what its test looks at, and
// the offscreen runs of the test programs check leaks.
inline void SkipLibraryFaultChecks(QProcessEnvironment &environment) {
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") +
                           QStringLiteral("new_delete_type_mismatch=0:detect_leaks=0"));
}

// Runs the tests of this test program that `filter` names in a child with
// `environment`: empty when they ran and passed, otherwise what it printed.
inline QString RunTestsInChild(const QString &filter, const QProcessEnvironment &environment) {
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
    const bool finished = run.waitForFinished(240000);
    if (!finished)
        run.kill();
    const QString output = QString::fromLocal8Bit(run.readAll());
    if (!finished)
        return QStringLiteral("the tests did not end in 240 s:\n") + output;
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0 ||
        !output.contains(QStringLiteral("[  PASSED  ]")) ||
        output.contains(QStringLiteral("[  PASSED  ] 0 tests")) ||
        output.contains(QStringLiteral("[  FAILED  ]")))
        return output.isEmpty() ? QStringLiteral("the tests ended with no output") : output;
    return {};
}

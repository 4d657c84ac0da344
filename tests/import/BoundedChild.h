// Runs a piece of work in a child process that may take only so much memory
// and so much time, so that a test can show a read stays bounded without the
// test run itself taking the memory when it does not: a forked child, or the
// test program started again for one test that bounds itself.
//
// The memory is the heap the child allocates after the start, less what it
// frees, counted the same way with and without sanitizers
// (HeapAllowance.h): the child ends itself with kChildOverMemory the moment
// it passes the allowance. Address space is not limited, so the child's
// threads get their stacks and malloc arenas on a machine of any size.
#pragma once

#include "tests/import/HeapAllowance.h"
#include "tests/support/ChildTests.h"

#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr int kChildOverMemory = 86;

struct TChildEnd {
    // Exited with this code (-1 when ended by a signal).
    int Code = -1;
    // Ended by this signal (SIGALRM: out of time).
    int Signal = 0;
    // What the work wrote for the parent.
    QByteArray Said;
    bool Finished() const { return Code == 0; }
};

// Lets this process take at most `bytes` more memory than it holds now and
// `seconds` of time: past the memory it ends with kChildOverMemory, past the
// time by SIGALRM.
inline void boundThisProcess(qint64 bytes, int seconds) {
    limitHeapFromNow(bytes, kChildOverMemory);
    alarm(static_cast<unsigned>(seconds));
}

// Runs work in a child with at most `bytes` more memory and `seconds` of
// time; what work returns is handed back in Said.
inline TChildEnd runBounded(const std::function<QByteArray()> &work, qint64 bytes, int seconds) {
    int pipeEnds[2];
    TChildEnd end;
    if (pipe(pipeEnds) != 0)
        return end;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        boundThisProcess(bytes, seconds);
        QByteArray said;
        try {
            said = work();
        } catch (const std::bad_alloc &) {
            _exit(kChildOverMemory);
        }
        for (qsizetype at = 0; at < said.size();) {
            const ssize_t n = write(pipeEnds[1], said.constData() + at, size_t(said.size() - at));
            if (n <= 0)
                _exit(2);
            at += n;
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return end;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        end.Said.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        end.Code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        end.Signal = WTERMSIG(status);
    return end;
}

// Whether the current test runs in a test program of its own, where it may
// bound itself with boundThisProcess. When it does not, it is started there
// (this test program with only this test and a mark in its environment),
// that run's result becomes this test's, and false is returned. A test that
// paints windows needs this rather than runBounded: a forked child has none
// of the threads the painting may wait for.
inline bool runsInProcessOfItsOwn() {
    static const char mark[] = "KV_TEST_IN_PROCESS_OF_ITS_OWN";
    if (qEnvironmentVariableIsSet(mark))
        return true;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(mark), QStringLiteral("1"));
    const QString failed =
        RunTestsInChild(QStringLiteral("%1.%2").arg(QString::fromLatin1(test->test_suite_name()),
                                                    QString::fromLatin1(test->name())),
                        environment);
    EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
    return false;
}

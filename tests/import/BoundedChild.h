// Runs a piece of work in a child process that may take only so much memory
// and so much time, so that a test can show a read stays bounded without the
// test run itself taking the memory when it does not: a forked child, or the
// test program started again for one test that bounds itself.
//
// Without a sanitizer the child's address space is limited (RLIMIT_AS) to
// what it holds at the start plus the allowance. AddressSanitizer reserves
// terabytes of address space for its shadow, so there a limit on the address
// space cannot tell what the work takes: the child instead counts the heap
// through the sanitizer's allocation hooks and ends itself the moment the
// bytes allocated since the start (less those freed) pass the allowance.
// Either way the child ends with kChildOverMemory.
#pragma once

#include "tests/support/ChildTests.h"

#include <QByteArray>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KV_CHILD_COUNTS_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_CHILD_COUNTS_HEAP 1
#endif
#endif

#ifdef KV_CHILD_COUNTS_HEAP
#include <atomic>
#include <cstddef>
// The sanitizer's allocator interface (its header does not come with every
// compiler).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void *, size_t),
                                              void (*freed)(const volatile void *));
size_t __sanitizer_get_allocated_size(const volatile void *p);
}
#endif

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

#ifdef KV_CHILD_COUNTS_HEAP
namespace childheap {
inline qint64 allowance = -1;
inline std::atomic<qint64> held{0};
inline void allocated(const volatile void *, size_t size) {
    if (allowance >= 0 && (held += static_cast<qint64>(size)) > allowance)
        _exit(kChildOverMemory);
}
inline void freed(const volatile void *p) {
    if (allowance >= 0)
        held -= static_cast<qint64>(__sanitizer_get_allocated_size(p));
}
} // namespace childheap
#endif

// Lets this process take at most `bytes` more memory than it holds now and
// `seconds` of time: past the memory it ends with kChildOverMemory, past the
// time by SIGALRM.
inline void boundThisProcess(qint64 bytes, int seconds) {
#ifdef KV_CHILD_COUNTS_HEAP
    __sanitizer_install_malloc_and_free_hooks(childheap::allocated, childheap::freed);
    childheap::allowance = bytes;
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    qint64 pages = 0;
    if (statm.open(QIODevice::ReadOnly))
        pages = statm.readAll().split(' ').value(0).toLongLong();
    const rlim_t limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + bytes);
    const rlimit address{limit, limit};
    setrlimit(RLIMIT_AS, &address);
#endif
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

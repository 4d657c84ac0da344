// What the benchmarks share besides the server: waiting on the event loop,
// CPU clocks, percentiles of step times and the server's own share of the
// time, read from its log.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

// Runs the event loop until the condition holds; false after the time-out.
inline bool benchWaitFor(const std::function<bool()> &condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// The seconds a CPU-time clock reads.
inline double benchCpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The value at a fraction of the sorted values (0 when there are none).
inline double benchPercentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

// The server log's request lines from a position on: their number and the
// server's milliseconds (the figure after the return code; a note may follow
// it). The position moves to the log's end.
inline std::pair<int, double> serverLogShare(const QString &log, qint64 &position) {
    static const QRegularExpression spent(QStringLiteral(" rc=-?\\d+ ([0-9.]+)ms"));
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0};
    file.seek(position);
    int lines = 0;
    double ms = 0;
    while (!file.atEnd()) {
        const QRegularExpressionMatch match = spent.match(QString::fromUtf8(file.readLine()));
        if (!match.hasMatch())
            continue;
        ++lines;
        ms += match.captured(1).toDouble();
    }
    position = file.pos();
    return {lines, ms};
}

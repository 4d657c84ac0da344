/*
 * Starts the test server program on port 0 with its log in a temporary folder, then polls that log
 * until the program writes the port it listens on. running() reports whether port_ is nonzero. On
 * failure, problem_ holds the reason and the log read so far. The destructor stops the program if
 * it still runs.
 */
#include "TestServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

TestServerProcess::TestServerProcess()
    : TestServerProcess(QStringLiteral(KV_SOURCE_DIR "/testserver/data")) {}

TestServerProcess::TestServerProcess(const QString &dataFolder)
    : TestServerProcess(dataFolder, {}) {}

TestServerProcess::TestServerProcess(const QString &dataFolder, const QStringList &options) {
    // Port 0: the server picks a free one and says which in its log.
    const QString log = logDir_.filePath(QStringLiteral("server.log"));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(QStringLiteral(KV_BINARY_DIR "/testserver/kvorn-testserver"),
                   QStringList{dataFolder, "--port", "0", "--log", log} + options);
    // A loaded machine (a full test run beside other jobs) can take many
    // seconds to start the sanitized program and copy its sample data.
    if (!process_.waitForStarted(30000)) {
        // port_ stays 0, so running() is false.
        problem_ = process_.errorString();
        return;
    }
    static const QRegularExpression listening(
        QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray output;
    const QDeadlineTimer deadline(90000);
    // The loop also ends early if the program exits.
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        QThread::msleep(20);
        // The whole log is reread on each pass, since it grows while the program writes to it.
        QFile file(log);
        if (file.open(QIODevice::ReadOnly))
            output = file.readAll();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            port_ = static_cast<quint16>(match.captured(1).toUInt());
            return;
        }
    }
    // Tells a program still running past the deadline apart from one that has ended.
    problem_ =
        process_.state() == QProcess::Running
            ? QStringLiteral("the test server did not start within 90 s: ")
            : QStringLiteral("the test server ended with exit code %1: ").arg(process_.exitCode());
    problem_ += QString::fromUtf8(output);
}

TestServerProcess::~TestServerProcess() {
    if (process_.state() == QProcess::NotRunning)
        return;
    // Asks the program to end first; it is killed only if it has not exited after 5 s.
    process_.terminate();
    if (!process_.waitForFinished(5000))
        process_.kill();
    process_.waitForFinished(1000);
}

QString TestServerProcess::logText() const {
    QFile file(logDir_.filePath(QStringLiteral("server.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

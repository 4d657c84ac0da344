// Runs the test server program (kvorn-testserver) on a free loopback port over
// a copy of the bundled sample data (or a data folder the test made), for
// tests of the workstation's own request code against it.
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <string>

class TestServerProcess {
public:
    // The bundled sample data, or a data folder of the test's own.
    TestServerProcess();
    explicit TestServerProcess(const QString &dataFolder);
    // Further options of the program, such as {"--slow", "20"}.
    TestServerProcess(const QString &dataFolder, const QStringList &options);
    ~TestServerProcess();

    bool running() const { return port_ != 0; }
    // Why the server could not be started.
    const QString &problem() const { return problem_; }
    quint16 port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }
    // The server's log: one line per request.
    QString logText() const;

private:
    QTemporaryDir logDir_;
    QProcess process_;
    quint16 port_ = 0;
    QString problem_;
};

// Runs the test server program (kvorn-testserver) on a free loopback port over
// a copy of the bundled sample data, for tests of the workstation's own
// request code against it.
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <string>

class TestServerProcess {
public:
    TestServerProcess();
    ~TestServerProcess();

    bool running() const { return port_ != 0; }
    // Why the server could not be started.
    const QString &problem() const { return problem_; }
    std::string portText() const { return std::to_string(port_); }

private:
    QTemporaryDir logDir_;
    QProcess process_;
    quint16 port_ = 0;
    QString problem_;
};

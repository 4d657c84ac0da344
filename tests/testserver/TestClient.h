// A tiny client of the workstation's protocol for the test server's tests:
// frames requests as the workstation does, and checks answers the way the
// workstation checks them (echoed client id and query number, declared length).
#pragma once

#include "common/StringList.h"
#include "testserver/TestServer.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kvts::test {

struct Answer {
    bool accepted = false; // passed the workstation's checks
    std::string problem;   // why not
    TStringList header;    // lines 0 to 9
    TStringList lines;     // from the return code on
    QByteArray binary;
    bool hasBinary = false;
    QByteArray raw;
    const std::string &line(int i) const { return lines.Strings(i); }
};

// A text as one wire line: CR travels as 0x1F and LF as 0x1E.
inline std::string wire(std::string text) {
    for (char &c : text)
        c = c == '\r' ? '\x1F' : c == '\n' ? '\x1E' : c;
    return text;
}

// A wire line's text with its CR and LF back.
inline std::string unwire(std::string text) {
    for (char &c : text)
        c = c == '\x1F' ? '\r' : c == '\x1E' ? '\n' : c;
    return text;
}

using Lines = std::vector<std::string>;

// An answer's lines from the return code on.
inline Lines all(const Answer &answer) {
    Lines out;
    for (int i = 0; i < answer.lines.Count(); ++i)
        out.push_back(answer.line(i));
    return out;
}

// An inline global-correction job as the workstation sends it: "!" and the
// lines, each followed by CR LF, as one wire line.
inline std::string inlineJob(const Lines &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return "!" + wire(text);
}

// Judges an answer's bytes as the non-blocking transport does.
Answer judgeAnswer(const QByteArray &raw, const std::string &clientId, const std::string &query);

class TestClient {
public:
    explicit TestClient(quint16 port) : port_(port) {}

    std::string workstation = "K";
    std::string clientId = "424242";
    std::string user = "LIBRARIAN";
    std::string password = "lib";
    int query = 0;

    // The request text after the length line, as the workstation builds it.
    QByteArray requestText(const std::string &command, const std::vector<std::string> &params,
                           bool lineFeedAfterLast = false);
    Answer send(const std::string &command, const std::vector<std::string> &params,
                bool lineFeedAfterLast = false);
    Answer login();
    // Sends bytes as they are and returns what comes back until the server closes.
    QByteArray exchange(const QByteArray &packet, quint16 port = 0);

private:
    quint16 port_;
};

// Runs a test server on its own thread over a writable copy of the sample folder.
class ServerThread {
public:
    // With an empty folder the bundled sample folder is copied; slowMs puts
    // the server in slow mode.
    explicit ServerThread(const QString &folder = QString(), bool withTunnel = false,
                          const ServerLimits &limits = {}, int slowMs = 0);
    ~ServerThread();
    bool ok() const { return ok_; }
    quint16 port() const { return port_; }
    quint16 tunnelPort() const { return tunnelPort_; }
    const QString &folder() const { return folder_; }
    // The server's log, in a temporary folder of its own (never in the data folder's parent).
    QString logFile() const { return logDir_.path() + "/server.log"; }
    // Stops the server (changes are written back) and starts it again on the folder.
    void restart();

private:
    void start();
    void stop();

    std::unique_ptr<QTemporaryDir> copy_;
    QTemporaryDir logDir_;
    QString folder_;
    bool withTunnel_ = false;
    ServerLimits limits_;
    int slowMs_ = 0;
    QThread thread_;
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>(); // lives in thread_
    std::unique_ptr<TestServer> server_;                             // made and ended in thread_
    bool ok_ = false;
    quint16 port_ = 0;
    quint16 tunnelPort_ = 0;
};

QString sampleFolder();

// The sample's sizes: the MFN that the next new record of a database gets.
inline const std::string kNextKvcat = "55";
inline const std::string kNextRdr = "68";
inline const std::string kNextVuz = "69";

// A test against a server on a copy of the sample folder, its client logged in.
class LoggedInServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        ASSERT_EQ(client.login().line(0), "0");
    }

    ServerThread server;
    TestClient client{server.port()};
};

} // namespace kvts::test

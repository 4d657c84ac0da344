// The test server's network side: a TCP port that takes length-prefixed
// requests and an optional HTTP tunnel port, one answer per connection, on the
// Qt event loop of the calling thread. Every request is logged as one line.
#pragma once

#include "ServerCore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <list>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace kvts {

// What the server lets one client cost it. The defaults are the ones the
// README gives; tests make them small.
struct ServerLimits {
    WireLimits request;             // size and lines of one request
    int idleMilliseconds = 30000;   // a connection that sends nothing this long is closed
    int headerMilliseconds = 5000;  // the ten header lines must have come by then
    int requestMilliseconds = 60000; // the whole packet must have come by then
    // Open connections. When all are taken, a new one closes the oldest that
    // is not a logged-in client's request; when every one is, it is refused.
    int maxConnections = 64;
    int formatMilliseconds = 10000; // the formats (and searches) of one request, in all
    SearchLimits search;            // terms and postings of one search
    std::size_t variableBytesPerClient = 4 * 1024 * 1024; // the formats' global variables
    std::size_t variableBytesOverall = 64 * 1024 * 1024;
};

class TestServer : public QObject {
    Q_OBJECT
public:
    explicit TestServer(QObject *parent = nullptr);
    ~TestServer() override;

    // Opens the data folder. The bundled sample folder (it holds the file
    // "BUNDLED-SAMPLE") and a folder that is not writable are never changed: the
    // first is copied into a temporary folder, the second is served from memory.
    bool open(const QString &dataFolder, QString &error);
    // Listens on 127.0.0.1 (port 0 picks a free one); tunnelPort -1 means none.
    bool listen(quint16 port, int tunnelPort, QString &error);
    void setLogFile(const QString &path);
    // Before listen.
    void setLimits(const ServerLimits &limits);
    // Slow mode for tests of interruption: "5", "7" and "K" wait this many
    // milliseconds per record, taking in stop packets meanwhile; 0 is off.
    void setSlowMode(int msPerRecord);

    quint16 port() const;
    quint16 tunnelPort() const;
    ServerCore &core() { return core_; }
    const QString &workFolder() const { return workFolder_; }
    void log(const QString &line);

private:
    struct Connection;
    void accept(QTcpServer *server, bool tunnel);
    void serve(QTcpSocket *socket, bool tunnel);
    void receive(QTcpSocket *socket, Connection &connection);
    // Closes the oldest connection that holds no logged-in client's request;
    // false when there is none.
    bool makeRoom();
    // Runs a whole request and answers it; in slow mode, while another one
    // runs, it waits in line.
    void run(QTcpSocket *socket, bool tunnel, const Request &request);
    void answer(QTcpSocket *socket, bool tunnel, const Request &request, const Reply &reply);
    void logRequest(const Request &request, const Reply &reply, qint64 nanoseconds);

    // Requests that came while another one ran (slow mode only).
    struct Waiting {
        QPointer<QTcpSocket> socket;
        Request request;
        bool tunnel = false;
    };
    std::deque<Waiting> waiting_;
    bool busy_ = false;

    ServerCore core_;
    QString workFolder_;
    std::unique_ptr<QTemporaryDir> copy_;
    QTcpServer *tcp_ = nullptr;
    QTcpServer *tunnel_ = nullptr;
    QFile logFile_;
    QTimer flushTimer_;
    ServerLimits limits_;
    // The open connections, oldest first.
    struct Open {
        QTcpSocket *socket = nullptr;
        std::shared_ptr<Connection> connection;
    };
    std::list<Open> open_;
};

// Copies a folder tree; false when anything could not be copied.
bool copyFolder(const QString &from, const QString &to);

} // namespace kvts

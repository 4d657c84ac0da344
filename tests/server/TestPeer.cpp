/*
 * A scripted loopback server for socket tests. PeerWorker runs in the TestPeer's own thread. It
 * accepts connections, buffers each connection's bytes until a whole packet has come, then records
 * it and answers from the next queued script or from the fallback. The test thread and the worker
 * share one Shared block under its mutex. The free helpers build answer texts or pass a request on
 * to another server, and waitFor lets the test thread run its event loop while it waits.
 */
#include "TestPeer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QEventLoop>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <sys/socket.h>

QByteArray protocolAnswer(const QByteArray &clientId, const QByteArray &queryNumber,
                          const QList<QByteArray> &dataLines, bool declareLength,
                          const QByteArray &binary, const QByteArray &lineEnd) {
    QList<QByteArray> lines = {"0", clientId, queryNumber, "", "", "", "", "", "", ""};
    lines += dataLines;
    QByteArray checked; // line 3 empty, CR LF after every line
    for (const QByteArray &line : lines)
        checked += line + "\r\n";
    if (declareLength) {
        qsizetype length = checked.size();
        if (!binary.isEmpty())
            length += 17 + binary.size();
        lines[3] = QByteArray::number(length);
    }
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + lineEnd;
    if (!binary.isEmpty())
        out += "KVORN_BINARY_DATA" + binary;
    return out;
}

QByteArray tunnelWrap(const QByteArray &answer) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nKVORN_START_REQUEST\r\n" + answer +
           "KVORN_END_REQUEST";
}

PeerReply goodReply(const PeerRequest &request, const QList<QByteArray> &dataLines) {
    PeerReply reply;
    reply.bytes = protocolAnswer(request.clientId(), request.queryNumber(), dataLines);
    if (request.tunnel)
        reply.bytes = tunnelWrap(reply.bytes);
    return reply;
}

PeerReply forwardedReply(const PeerRequest &request, quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    PeerReply reply;
    // If the server cannot be reached, the empty default reply is returned, so the peer writes
    // nothing and then closes.
    if (!socket.waitForConnected(5000))
        return reply;
    socket.write(request.raw);
    // Reads until the server closes or stays silent for 10 s; the readAll after the loop takes
    // whatever came with the last wait.
    while (socket.waitForReadyRead(10000))
        reply.bytes += socket.readAll();
    reply.bytes += socket.readAll();
    return reply;
}

// Every access to these fields in the peer holds mutex; both TestPeer and its PeerWorker own this
// block through the shared_ptr.
struct TestPeer::Shared {
    QMutex mutex;
    std::deque<PeerScript> scripts;
    PeerScript fallback = [](const PeerRequest &r) { return goodReply(r); };
    bool closeStop = true;
    QList<PeerRequest> requests;
    QList<QByteArray> stops;
    int connections = 0;
};

namespace {

// Lives in the peer's thread.
class PeerWorker : public QObject {
public:
    explicit PeerWorker(std::shared_ptr<TestPeer::Shared> shared) : shared_(std::move(shared)) {}

    quint16 listen() {
        server_ = new QTcpServer(this);
        server_->listen(QHostAddress::LocalHost, 0);
        connect(server_, &QTcpServer::newConnection, this, &PeerWorker::accept);
        return server_->serverPort();
    }

private:
    void accept() {
        // Each accepted connection gets its own buffer and done flag, which only its readyRead
        // lambda uses.
        while (QTcpSocket *socket = server_->nextPendingConnection()) {
            {
                QMutexLocker lock(&shared_->mutex);
                ++shared_->connections;
            }
            auto buffer = std::make_shared<QByteArray>();
            auto done = std::make_shared<bool>(false);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [=, this] {
                *buffer += socket->readAll();
                // done makes each connection answered at most once: bytes that arrive after the
                // first complete packet are still buffered but never handled.
                if (!*done && complete(*buffer)) {
                    *done = true;
                    handle(socket, *buffer);
                }
            });
        }
    }

    // A tunnel request is whole once it ends with the end marker; any other starts with a decimal
    // length line and is whole once that many bytes follow the first LF, e.g. "5\nabcde" gives 7 -
    // 1 - 1 = 5 >= 5; a length line that does not parse never completes.
    static bool complete(const QByteArray &data) {
        if (data.startsWith("POST "))
            return data.endsWith("KVORN_END_REQUEST");
        const qsizetype lf = data.indexOf('\n');
        if (lf < 0)
            return false;
        bool ok = false;
        const qsizetype length = data.left(lf).toLongLong(&ok);
        return ok && data.size() - lf - 1 >= length;
    }

    void handle(QTcpSocket *socket, const QByteArray &data) {
        PeerRequest request;
        request.raw = data;
        request.tunnel = data.startsWith("POST ");
        if (request.tunnel) {
            const qsizetype head = data.indexOf("\r\n\r\n");
            request.body = data.mid(head + 4);
        } else {
            request.body = data.mid(data.indexOf('\n') + 1);
        }
        for (QByteArray line : request.body.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            request.lines.append(line);
        }
        // Stop packets are recorded apart from the requests and take no script from the queue.
        const bool stop = request.lines.value(2) == "4" && request.lines.value(0) != "4";
        PeerScript script;
        bool closeStop = true;
        {
            QMutexLocker lock(&shared_->mutex);
            if (stop) {
                shared_->stops.append(data);
                closeStop = shared_->closeStop;
            } else {
                shared_->requests.append(request);
                if (!shared_->scripts.empty()) {
                    script = std::move(shared_->scripts.front());
                    shared_->scripts.pop_front();
                } else {
                    script = shared_->fallback;
                }
            }
        }
        // With closeStop off, the stop connection is left open.
        if (stop) {
            if (closeStop)
                socket->disconnectFromHost();
            return;
        }
        const PeerReply reply = script(request);
        // Hold sends nothing and leaves the connection open.
        if (reply.kind == PeerReply::Hold)
            return;
        auto send = [socket, reply] {
            if (reply.kind == PeerReply::Answer)
                socket->write(reply.bytes);
            if (reply.reset) {
                // The bytes go out first; a zero linger time makes the close a reset.
                socket->flush();
                const linger now{1, 0};
                ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now,
                             sizeof now);
                socket->abort();
            } else if (!reply.keepOpen) {
                socket->disconnectFromHost();
            }
        };
        // The timer has the socket as context, so a socket deleted after its disconnect drops the
        // pending send.
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, socket, send);
        else
            send();
    }

    std::shared_ptr<TestPeer::Shared> shared_;
    QTcpServer *server_ = nullptr;
};

} // namespace

TestPeer::TestPeer() : shared_(std::make_shared<Shared>()) {
    auto *worker = new PeerWorker(shared_);
    worker->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker, &QObject::deleteLater);
    thread_.start();
    // Blocking queued call: listen runs in the worker's thread, so the QTcpServer lives there, and
    // port_ is set before the constructor returns.
    QMetaObject::invokeMethod(
        worker, [this, worker] { port_ = worker->listen(); }, Qt::BlockingQueuedConnection);
}

TestPeer::~TestPeer() {
    thread_.quit();
    thread_.wait();
}

void TestPeer::push(PeerScript script) {
    QMutexLocker lock(&shared_->mutex);
    shared_->scripts.push_back(std::move(script));
}

void TestPeer::setFallback(PeerScript script) {
    QMutexLocker lock(&shared_->mutex);
    shared_->fallback = std::move(script);
}

void TestPeer::forwardRefusing(quint16 port, std::function<bool(const PeerRequest &)> refused,
                               const QByteArray &code) {
    setFallback([port, refused = std::move(refused), code](const PeerRequest &r) {
        return refused(r) ? goodReply(r, {code}) : forwardedReply(r, port);
    });
}

void TestPeer::setCloseStopConnections(bool on) {
    QMutexLocker lock(&shared_->mutex);
    shared_->closeStop = on;
}

QList<PeerRequest> TestPeer::requests() const {
    QMutexLocker lock(&shared_->mutex);
    return shared_->requests;
}

QList<QByteArray> TestPeer::stopPackets() const {
    QMutexLocker lock(&shared_->mutex);
    return shared_->stops;
}

int TestPeer::connections() const {
    QMutexLocker lock(&shared_->mutex);
    return shared_->connections;
}

// The condition is checked before each pause, so one already true returns at once; between checks
// the caller's event loop runs for 10 ms so that its sockets can deliver their signals. With a
// condition that never holds, it is a plain pause that returns false.
bool TestPeer::waitFor(const std::function<bool()> &condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Listening on port 0 makes the system pick a free port; closing the server leaves that port with
// no listener.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

/*
 * Serves the ports opened by listen: each accepted socket gets a Connection record, an idle timer
 * and a deadline timer, and its bytes collect in the record's buffer until the framing functions
 * yield a whole request. The header is peeked first, so core_.admits can refuse a request before
 * its body arrives; the rest of a refused packet is then read and dropped. A whole request goes
 * through run to core_.handle, and its answer is written before the socket is closed. In slow
 * mode, busy_ and waiting_ make requests take turns, except stop packets ("4"). open_ keeps the
 * live sockets oldest first, and a socket leaves it when it is destroyed.
 */
#include "TestServer.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>

namespace kvts {

// Recurses into subfolders and takes hidden entries too; it returns false at the first entry that
// fails and keeps whatever was copied up to then.
bool copyFolder(const QString &from, const QString &to) {
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + "/" + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
        // Each copied file gets owner write permission, whatever the mode of its source, so the
        // server can write to the copy.
        if (entry.isFile())
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return true;
}

TestServer::TestServer(QObject *parent) : QObject(parent) {
    // Records go into the journals before each answer; the records files are
    // written whole only when no request has come for a second.
    flushTimer_.setInterval(1000);
    // The timer repeats each second. The core gets the one-second idle span and decides for itself
    // whether anything is written.
    connect(&flushTimer_, &QTimer::timeout, this,
            [this] { core_.compactWhenIdle(std::chrono::milliseconds(1000)); });
}

TestServer::~TestServer() {
    // Flushes the core before the members are destroyed.
    core_.flush();
}

bool TestServer::open(const QString &dataFolder, QString &error) {
    const QFileInfo info(dataFolder);
    if (!info.isDir()) {
        error = "no data folder " + dataFolder;
        return false;
    }
    workFolder_ = info.absoluteFilePath();
    bool writable = info.isWritable();
    if (QFileInfo::exists(workFolder_ + "/BUNDLED-SAMPLE")) {
        copy_ = std::make_unique<QTemporaryDir>();
        if (!copy_->isValid() || !copyFolder(workFolder_, copy_->path())) {
            error = "cannot copy the sample folder";
            return false;
        }
        // The marker is removed from the copy, so the working folder no longer counts as the
        // bundled sample. copy_ keeps the temporary folder for as long as the server lives.
        QFile::remove(copy_->path() + "/BUNDLED-SAMPLE");
        workFolder_ = copy_->path();
        writable = true;
        log("working on a copy of the sample folder: " + workFolder_);
    } else if (!writable) {
        log("data folder is not writable: changes stay in memory");
    }
    if (!core_.open(workFolder_, writable, error))
        return false;
    // With a folder that is not writable, nothing is written back, so the timer is never started.
    if (writable)
        flushTimer_.start();
    return true;
}

bool TestServer::listen(quint16 port, int tunnelPort, QString &error) {
    tcp_ = new QTcpServer(this);
    // With port 0 the system picks the port, and the log line below reads it back through port().
    if (!tcp_->listen(QHostAddress::LocalHost, port)) {
        error = "cannot listen on port " + QString::number(port) + ": " + tcp_->errorString();
        return false;
    }
    connect(tcp_, &QTcpServer::newConnection, this, [this] { accept(tcp_, false); });
    if (tunnelPort >= 0) {
        tunnel_ = new QTcpServer(this);
        if (!tunnel_->listen(QHostAddress::LocalHost, static_cast<quint16>(tunnelPort))) {
            error = "cannot listen on tunnel port " + QString::number(tunnelPort) + ": " +
                    tunnel_->errorString();
            return false;
        }
        connect(tunnel_, &QTcpServer::newConnection, this, [this] { accept(tunnel_, true); });
    }
    log("listening on 127.0.0.1:" + QString::number(this->port()) +
        (tunnel_ ? ", tunnel on " + QString::number(this->tunnelPort()) : QString()));
    return true;
}

void TestServer::setLogFile(const QString &path) {
    logFile_.setFileName(path);
    // If the file cannot be opened, logFile_ stays closed and log() keeps writing to stdout.
    if (!logFile_.open(QIODevice::Append | QIODevice::Text))
        std::fprintf(stderr, "cannot open log file %s\n", qPrintable(path));
}

quint16 TestServer::port() const {
    // 0 until listen has created the server.
    return tcp_ ? tcp_->serverPort() : 0;
}
quint16 TestServer::tunnelPort() const {
    return tunnel_ ? tunnel_->serverPort() : 0;
}

// Control bytes a client sent (terminal escapes among them) go into the log
// as \xHH, so that reading the log cannot act on a terminal.
static QByteArray escapeControlBytes(const QByteArray &text) {
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            // The two hex digits of the byte: ESC (0x1B) becomes "\x1B", with 1 from b >> 4 and B
            // from b & 15. Bytes from 0x80 up are kept, so UTF-8 text passes through.
            out += digits[b >> 4];
            out += digits[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

void TestServer::log(const QString &line) {
    // The whole line is escaped, the timestamp included. It is flushed at once, so the log is
    // complete even if the process is killed.
    const QByteArray text =
        escapeControlBytes(
            (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + " " + line).toUtf8()) +
        "\n";
    if (logFile_.isOpen()) {
        logFile_.write(text);
        logFile_.flush();
    } else {
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        std::fflush(stdout);
    }
}

void TestServer::setLimits(const ServerLimits &limits) {
    // serve and receive read limits_ when connections come, so limits set later reach only
    // connections that come later.
    limits_ = limits;
    core_.setFormatTimeLimit(limits.formatMilliseconds);
    core_.setSearchLimits(limits.search);
    core_.setVariableLimits(limits.variableBytesPerClient, limits.variableBytesOverall);
}

void TestServer::accept(QTcpServer *server, bool tunnel) {
    // One newConnection signal can stand for several queued sockets, so all of them are taken.
    while (QTcpSocket *socket = server->nextPendingConnection())
        serve(socket, tunnel);
}

// One connection: the bytes of its packet as they arrive, and how far it got.
struct TestServer::Connection {
    bool tunnel = false;
    QByteArray buffer;
    // Set once the header has been peeked, so core_.admits runs at most once per connection.
    bool headerChecked = false;
    bool loggedIn = false;    // the header is a logged-in client's: never closed to make room
    bool answered = false;    // nothing more is read into the buffer
    // -1 means no draining. 0 or more counts the bytes of a refused packet that are still unread.
    qsizetype drainLeft = -1; // after an answer given early: bytes of the packet still to drop
};

bool TestServer::makeRoom() {
    // open_ is in order of arrival, so the first entry that is not a logged-in client's is the
    // oldest such connection. Only one is closed per call.
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->connection->loggedIn)
            continue;
        QTcpSocket *socket = it->socket;
        // The entry is erased before the abort, so the destroyed handler finds nothing left to
        // remove.
        open_.erase(it);
        log("connection closed: making room for a new connection");
        socket->abort();
        socket->deleteLater();
        return true;
    }
    return false;
}

void TestServer::serve(QTcpSocket *socket, bool tunnel) {
    socket->setParent(this);
    // If the limit is reached and every open connection is a logged-in client's, the new socket is
    // refused.
    if (static_cast<int>(open_.size()) >= limits_.maxConnections && !makeRoom()) {
        log("connection refused: " + QString::number(open_.size()) +
            " connections are open");
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto connection = std::make_shared<Connection>();
    connection->tunnel = tunnel;
    open_.push_back({socket, connection});
    // Each way a socket ends (disconnect, idle, deadline, makeRoom) ends in its destruction, and
    // this handler keeps open_ in step with it.
    connect(socket, &QObject::destroyed, this, [this, socket] {
        open_.remove_if([socket](const Open &open) { return open.socket == socket; });
    });
    // A client that sends nothing (or reads nothing of its answer) for a while
    // loses its connection, so that idle clients cannot hold the server's sockets.
    auto *idle = new QTimer(socket);
    // receive and run look the idle timer up by this name to stop it while a request waits or
    // runs.
    idle->setObjectName("idle");
    idle->setSingleShot(true);
    idle->setInterval(limits_.idleMilliseconds);
    connect(idle, &QTimer::timeout, this, [this, socket] {
        log("connection closed: idle for " + QString::number(limits_.idleMilliseconds) + " ms");
        socket->abort();
        socket->deleteLater();
    });
    idle->start();
    // A request arrives in a bounded time, however slowly its bytes come: the
    // header first, then the whole packet.
    auto *late = new QTimer(socket);
    late->setSingleShot(true);
    // The first deadline covers only the header. Once the header is in, the deadline is restarted
    // with what remains of requestMilliseconds.
    late->setInterval(limits_.headerMilliseconds);
    connect(late, &QTimer::timeout, this, [this, socket, connection] {
        // After an answer the deadline no longer matters; draining and closing are left to receive
        // and the idle timer.
        if (connection->answered)
            return;
        log(connection->headerChecked
                ? "connection closed: the request did not come whole within " +
                      QString::number(limits_.requestMilliseconds) + " ms"
                : "connection closed: no request header within " +
                      QString::number(limits_.headerMilliseconds) + " ms");
        socket->abort();
        socket->deleteLater();
    });
    late->start();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes the client reads also count as activity, so a large answer that is read slowly does
    // not trip the idle timer.
    connect(socket, &QTcpSocket::bytesWritten, idle, [idle] { idle->start(); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection, idle, late] {
        idle->start();
        const bool hadHeader = connection->headerChecked;
        receive(socket, *connection);
        if (!hadHeader && connection->headerChecked && !connection->answered)
            late->start(std::max(0, limits_.requestMilliseconds - limits_.headerMilliseconds));
    });
}

void TestServer::receive(QTcpSocket *socket, Connection &connection) {
    if (connection.drainLeft >= 0) {
        // The close waits until the whole refused packet has been read, so the client's send can
        // finish before the connection goes.
        connection.drainLeft -= socket->readAll().size();
        if (connection.drainLeft <= 0) {
            connection.drainLeft = -1;
            socket->disconnectFromHost();
        }
        return;
    }
    if (connection.answered) {
        // After the answer, further bytes are read and thrown away so they do not pile up in the
        // socket.
        socket->readAll();
        return;
    }
    connection.buffer.append(socket->readAll());
    const bool tunnel = connection.tunnel;
    const WireLimits &limits = limits_.request;
    Request request;
    // The session is checked as soon as the header is there, before the rest
    // of the request is waited for or split into lines.
    if (!connection.headerChecked &&
        peekRequestHeader(connection.buffer, tunnel, limits, request)) {
        connection.headerChecked = true;
        Reply reply;
        const bool admitted = core_.admits(request, reply);
        // Admitted connections, other than those with commands "A" and "4", are marked so that
        // makeRoom never closes them.
        connection.loggedIn = admitted && request.command != "A" && request.command != "4";
        if (!admitted) {
            reply.logText = request.command + " (parameters not read)";
            answer(socket, tunnel, request, reply);
            logRequest(request, reply, 0);
            const Frame frame = findFrame(connection.buffer, tunnel, limits);
            connection.answered = true;
            // A successful peek means the frame's size is known. With a 500-byte packet of which
            // 120 bytes are buffered, 380 bytes are left to drain; with 0 the socket closes at
            // once.
            connection.drainLeft =
                std::max<qsizetype>(0, frame.packetSize - connection.buffer.size());
            connection.buffer = QByteArray();
            if (connection.drainLeft == 0) {
                connection.drainLeft = -1;
                socket->disconnectFromHost();
            }
            return;
        }
    }
    const FrameState state = takeRequest(connection.buffer, tunnel, limits, request);
    // Nothing is answered until another readyRead completes the frame.
    if (state == FrameState::Incomplete)
        return;
    connection.answered = true;
    connection.buffer = QByteArray();
    switch (state) {
    case FrameState::Malformed:
        log("malformed request dropped");
        socket->disconnectFromHost();
        return;
    case FrameState::TooLarge:
        log("request dropped: larger than " + QString::number(limits.maxBytes) + " bytes");
        // abort drops the connection at once with no answer, because the declared size is already
        // over the limit.
        socket->abort();
        socket->deleteLater();
        return;
    case FrameState::TooManyLines: {
        Reply reply;
        reply.logText = request.command + " (parameters not read)";
        // The refusal is an answer whose only line is the return code. The note goes only into the
        // log line.
        reply.returnCode = kRcBadParameters;
        reply.lines.Append(std::to_string(kRcBadParameters));
        reply.note = "request refused: more than " + std::to_string(limits.maxLines) + " lines";
        answer(socket, tunnel, request, reply);
        logRequest(request, reply, 0);
        socket->disconnectFromHost();
        return;
    }
    default:
        break;
    }
    // In slow mode a request waits between records, and stop packets are
    // taken in meanwhile; other requests wait for their turn.
    if (busy_ && request.command != "4") {
        // While in line the client sends nothing, so the idle timer is stopped to keep the
        // connection open.
        if (QTimer *idle = socket->findChild<QTimer *>("idle"))
            idle->stop();
        // QPointer turns null if the client goes away while waiting; such entries are skipped when
        // the queue is drained.
        waiting_.push_back({QPointer<QTcpSocket>(socket), request, tunnel});
        return;
    }
    run(socket, tunnel, request);
}

void TestServer::run(QTcpSocket *connection, bool tunnel, const Request &request) {
    QElapsedTimer timer;
    timer.start();
    // A stop request never sets busy_, so it runs inside the record pause of the request it
    // interrupts, and it never reopens the queue.
    const bool stop = request.command == "4";
    // A client that gives up while its request waits in slow mode takes its
    // connection with it.
    const QPointer<QTcpSocket> socket(connection);
    // The request is the connection's traffic while it runs: in slow mode the
    // idle timer would otherwise close it between records.
    if (QTimer *idle = connection->findChild<QTimer *>("idle"))
        idle->stop();
    if (!stop)
        busy_ = true;
    const Reply reply = core_.handle(request);
    if (!stop)
        busy_ = false;
    // During a slow request the client may have gone, so the request is still logged but not
    // answered.
    if (socket)
        answer(socket, tunnel, request, reply);
    logRequest(request, reply, timer.nsecsElapsed());
    if (socket)
        socket->disconnectFromHost();
    if (!stop && !waiting_.empty())
        QTimer::singleShot(0, this, [this] {
            while (!busy_ && !waiting_.empty()) {
                Waiting next = std::move(waiting_.front());
                waiting_.pop_front();
                if (next.socket)
                    run(next.socket, next.tunnel, next.request);
            }
        });
}

void TestServer::setSlowMode(int msPerRecord) {
    if (msPerRecord <= 0) {
        core_.setRecordPause({});
        return;
    }
    // Each pause runs a local event loop for msPerRecord ms. During that time sockets are served,
    // which is how stop packets and queued requests get in. A value of 0 or less clears the pause.
    core_.setRecordPause([msPerRecord] {
        QEventLoop loop;
        QTimer::singleShot(msPerRecord, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

void TestServer::answer(QTcpSocket *socket, bool tunnel, const Request &request,
                        const Reply &reply) {
    // A silent reply writes nothing, but the connection is still closed by its caller.
    if (reply.silent)
        return;
    const QByteArray text =
        buildAnswer(request, reply.lines, reply.hasBinary ? &reply.binary : nullptr);
    socket->write(tunnel ? wrapTunnelAnswer(text) : text);
}

// Request text is joined in as it is, never passed through placeholders, so
// that a "%1" in a parameter stays what the client sent.
void TestServer::logRequest(const Request &request, const Reply &reply, qint64 nanoseconds) {
    QString line = QString::fromUtf8(reply.logText);
    line += " client=" + QString::fromUtf8(request.clientId);
    line += " query=" + QString::fromUtf8(request.queryNumber);
    line += " rc=" + QString::number(reply.returnCode);
    // Nanoseconds are shown as milliseconds with two decimals: 1234567 ns gives "1.23ms". Requests
    // refused before running pass 0.
    line += " " + QString::number(static_cast<double>(nanoseconds) / 1e6, 'f', 2) + "ms";
    if (!reply.note.empty())
        line += " " + QString::fromUtf8(reply.note);
    log(line);
}

} // namespace kvts

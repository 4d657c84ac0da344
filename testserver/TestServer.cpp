#include "TestServer.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

namespace kvts {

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
        if (entry.isFile())
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return true;
}

TestServer::TestServer(QObject *parent) : QObject(parent) {
    flushTimer_.setInterval(1000);
    connect(&flushTimer_, &QTimer::timeout, this, [this] { core_.flush(); });
}

TestServer::~TestServer() {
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
        QFile::remove(copy_->path() + "/BUNDLED-SAMPLE");
        workFolder_ = copy_->path();
        writable = true;
        log("working on a copy of the sample folder: " + workFolder_);
    } else if (!writable) {
        log("data folder is not writable: changes stay in memory");
    }
    if (!core_.open(workFolder_, writable, error))
        return false;
    if (writable)
        flushTimer_.start();
    return true;
}

bool TestServer::listen(quint16 port, int tunnelPort, QString &error) {
    tcp_ = new QTcpServer(this);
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
    log(QString("listening on 127.0.0.1:%1%2")
            .arg(this->port())
            .arg(tunnel_ ? QString(", tunnel on %1").arg(this->tunnelPort()) : QString()));
    return true;
}

void TestServer::setLogFile(const QString &path) {
    logFile_.setFileName(path);
    if (!logFile_.open(QIODevice::Append | QIODevice::Text))
        std::fprintf(stderr, "cannot open log file %s\n", qPrintable(path));
}

quint16 TestServer::port() const {
    return tcp_ ? tcp_->serverPort() : 0;
}
quint16 TestServer::tunnelPort() const {
    return tunnel_ ? tunnel_->serverPort() : 0;
}

void TestServer::log(const QString &line) {
    const QByteArray text =
        (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + " " + line + "\n").toUtf8();
    if (logFile_.isOpen()) {
        logFile_.write(text);
        logFile_.flush();
    } else {
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        std::fflush(stdout);
    }
}

void TestServer::accept(QTcpServer *server, bool tunnel) {
    while (QTcpSocket *socket = server->nextPendingConnection())
        serve(socket, tunnel);
}

void TestServer::serve(QTcpSocket *socket, bool tunnel) {
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, done, tunnel] {
        if (*done) {
            socket->readAll();
            return;
        }
        buffer->append(socket->readAll());
        Request request;
        const FrameState state =
            tunnel ? takeTunnelRequest(*buffer, request) : takeTcpRequest(*buffer, request);
        if (state == FrameState::Incomplete)
            return;
        *done = true;
        if (state == FrameState::Malformed) {
            log("malformed request dropped");
            socket->disconnectFromHost();
            return;
        }
        // In slow mode a request waits between records, and stop packets are
        // taken in meanwhile; other requests wait for their turn.
        if (busy_ && request.command != "4") {
            waiting_.push_back({QPointer<QTcpSocket>(socket), request, tunnel});
            return;
        }
        answer(socket, request, tunnel);
    });
}

void TestServer::answer(QTcpSocket *connection, const Request &request, bool tunnel) {
    QElapsedTimer timer;
    timer.start();
    const bool stop = request.command == "4";
    // A client that gives up while its request waits in slow mode takes its
    // connection with it.
    const QPointer<QTcpSocket> socket(connection);
    if (!stop)
        busy_ = true;
    const Reply reply = core_.handle(request);
    if (!stop)
        busy_ = false;
    if (!reply.silent && socket) {
        const QByteArray answer =
            buildAnswer(request, reply.lines, reply.hasBinary ? &reply.binary : nullptr);
        socket->write(tunnel ? wrapTunnelAnswer(answer) : answer);
    }
    log(QString("%1 client=%2 query=%3 rc=%4 %5ms%6")
            .arg(QString::fromUtf8(reply.logText))
            .arg(QString::fromStdString(request.clientId))
            .arg(QString::fromStdString(request.queryNumber))
            .arg(reply.returnCode)
            .arg(static_cast<double>(timer.nsecsElapsed()) / 1e6, 0, 'f', 2)
            .arg(reply.note.empty() ? QString() : " " + QString::fromUtf8(reply.note)));
    if (socket)
        socket->disconnectFromHost();
    if (!stop && !waiting_.empty())
        QTimer::singleShot(0, this, [this] {
            while (!busy_ && !waiting_.empty()) {
                Waiting next = std::move(waiting_.front());
                waiting_.pop_front();
                if (next.socket)
                    answer(next.socket, next.request, next.tunnel);
            }
        });
}

void TestServer::setSlowMode(int msPerRecord) {
    if (msPerRecord <= 0) {
        core_.setRecordPause({});
        return;
    }
    core_.setRecordPause([msPerRecord] {
        QEventLoop loop;
        QTimer::singleShot(msPerRecord, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

} // namespace kvts

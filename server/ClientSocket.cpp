#include "ClientSocket.h"

#include <QEvent>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QSocketNotifier>

#include <sys/socket.h>

TClientSocket::TClientSocket(TClientType type, std::function<void()> onFailure, QObject *parent)
    : QObject(parent), type_(type), onFailure_(std::move(onFailure)) {
    // The workstation talks to its server directly (a proxy is reached through
    // the HTTP tunnel instead); saying so spares the proxy lookup on every connection.
    socket_.setProxy(QNetworkProxy::NoProxy);
    connect(&socket_, &QAbstractSocket::errorOccurred, this, &TClientSocket::socketError);
    if (type_ == ctBlocking)
        return;
    connect(&socket_, &QAbstractSocket::connected, this, [this] {
        // Requests are single writes followed by a wait for the answer: waiting
        // for an acknowledgement before sending would only add latency.
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        watchForReset();
        if (OnConnect)
            OnConnect();
    });
    connect(&socket_, &QIODevice::readyRead, this, [this] {
        if (OnRead)
            OnRead();
    });
    connect(&socket_, &QAbstractSocket::disconnected, this, [this] {
        // After a failure the connection's end is no end of an answer: the
        // failure has been reported instead.
        if (!failed_ && OnDisconnect)
            OnDisconnect();
    });
}

TClientSocket::~TClientSocket() {
    // The owner is going away: its events must not run any more.
    QObject::disconnect(&socket_, nullptr, this, nullptr);
    socket_.abort();
}

void TClientSocket::socketError(QAbstractSocket::SocketError error) {
    // The peer closing the connection is how every answer ends, not a failure;
    // Qt reports a reset the same way, which the read notifications tell apart.
    if (error == QAbstractSocket::RemoteHostClosedError && !resetSeen_)
        return;
    failed_ = true;
    if (onFailure_)
        onFailure_();
}

void TClientSocket::watchForReset() {
    for (QSocketNotifier *notifier : socket_.findChildren<QSocketNotifier *>())
        if (notifier->type() == QSocketNotifier::Read)
            notifier->installEventFilter(this);
}

bool TClientSocket::eventFilter(QObject *watched, QEvent *event) {
    // Before Qt reads the connection: a reset leaves an error pending on it,
    // which Qt's read would turn into an end of data.
    if (event->type() == QEvent::SockAct && !resetSeen_) {
        const int descriptor = int(socket_.socketDescriptor());
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error != 0)
            resetSeen_ = true;
    }
    return QObject::eventFilter(watched, event);
}

void TClientSocket::Open() {
    // A connection left over from a failed request is dropped, not waited on.
    if (Active())
        Close();
    failed_ = false;
    resetSeen_ = false;
    if (Host.empty()) {
        if (onFailure_)
            onFailure_();
        return;
    }
    if (Port < 0 || Port > 65535) {
        if (onFailure_)
            onFailure_();
        return;
    }
    socket_.connectToHost(QString::fromStdString(Host), static_cast<quint16>(Port));
    if (type_ == ctBlocking && socket_.waitForConnected(-1))
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void TClientSocket::Close() {
    const QSignalBlocker blocker(socket_);
    socket_.abort();
}

bool TClientSocket::Active() const {
    return socket_.state() != QAbstractSocket::UnconnectedState;
}

bool TClientSocket::Connected() const {
    return socket_.state() == QAbstractSocket::ConnectedState;
}

void TClientSocket::SendBytes(std::string_view data) {
    if (!Connected())
        return;
    const qint64 written = socket_.write(data.data(), static_cast<qint64>(data.size()));
    if (written < 0)
        return; // errorOccurred has reported it
    // Hand the bytes to the system now rather than on the next pass of the event loop.
    socket_.flush();
    if (type_ == ctBlocking) {
        while (socket_.bytesToWrite() > 0)
            if (!socket_.waitForBytesWritten(-1))
                return;
    }
}

bool TClientSocket::ReceiveBufQuiet(std::string &buffer) {
    if (type_ == ctBlocking && socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(-1))
        return false;
    const QByteArray data = socket_.readAll();
    buffer.append(data.constData(), static_cast<std::size_t>(data.size()));
    return !data.isEmpty();
}

// The socket layer: one client connection over QTcpSocket, non-blocking (driven
// by the Qt event loop, with connect, read and disconnect events) or blocking
// (every call waits). A failure never throws and never shows anything: it is
// reported through the failure callback, which the request window turns into
// its socket-error state.
#pragma once

#include <QObject>
#include <QTcpSocket>
#include <functional>
#include <string>
#include <string_view>

class TClientSocket : public QObject {
    Q_OBJECT
public:
    enum TClientType { ctNonBlocking, ctBlocking };

    TClientSocket(TClientType type, std::function<void()> onFailure, QObject *parent = nullptr);
    ~TClientSocket() override;

    std::string Host;
    int Port = 0;

    TClientType ClientType() const { return type_; }

    // Opens the connection to Host and Port. Non-blocking: returns at once and
    // OnConnect follows; blocking: returns when connected or failed.
    void Open();
    // Drops the connection without raising OnDisconnect.
    void Close();
    // Connected, or still looking up or connecting.
    bool Active() const;
    bool Connected() const;

    // Sends every byte: the non-blocking socket queues what the system cannot
    // take yet and writes it as the socket drains; the blocking one waits.
    void SendBytes(std::string_view data);
    // Appends the bytes waiting to be read; a failure here reports nothing.
    // Blocking: first waits until data arrive or the peer closes; returns false
    // when nothing more will come.
    bool ReceiveBufQuiet(std::string &buffer);

    // Events of the non-blocking socket. OnDisconnect runs when the peer has
    // closed the connection, while its last data can still be read; a reset
    // by the peer is a failure instead, and no OnDisconnect follows it.
    std::function<void()> OnConnect;
    std::function<void()> OnRead;
    std::function<void()> OnDisconnect;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void socketError(QAbstractSocket::SocketError error);
    // Looks at the connection's pending error on each read notification, so a
    // reset is told from the peer's orderly close.
    void watchForReset();

    TClientType type_;
    std::function<void()> onFailure_;
    QTcpSocket socket_;
    bool resetSeen_ = false; // the peer reset the connection
    bool failed_ = false;    // a failure was reported for this connection
};

// The channel between the workstation and the separate programs it hands
// work to, kept private to the user who runs them:
// - a private runtime folder of the user (owner-only) holds the parameter
//   inis and the programs' sockets;
// - a window that takes messages is a local socket in that folder named after
//   its window class ("TCmainForm" for the cataloguer; "TFormBooks." and a
//   handle for the main window, the handle being what the parameter ini calls
//   the return handle);
// - a message is one line: the message number, its two parameters and,
//   optionally, a text (the parameter ini's name of a hand-over), e.g.
//   "2024 1 4711 /run/user/1000/kvorn/ckvorncK.ini";
// - a socket accepts a message only from a process of the same user.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

// The window message of a hand-over and of the cataloguer's return.
inline constexpr int kKvornMessage = 2024;

struct TWindowMessage {
    int Message = 0;
    qint64 WParam = 0;
    qint64 LParam = 0;
    QByteArray Text;
};

// The message as its line ("\n" at the end), and the line back (false when it
// is not three numbers and an optional text).
QByteArray EncodeWindowMessage(const TWindowMessage &message);
bool DecodeWindowMessage(QByteArray line, TWindowMessage &message);

// The user's private runtime folder ("kvorn" in the runtime folder of the
// session), created owner-only (0700) and made so when it is not; empty when
// there is none or it belongs to another user.
QString PrivateRuntimeFolder();

// Creates the file owner-only (0600) when missing and makes an existing one
// owner-only; false when the name is a link or the file cannot be had.
bool MakeOwnerOnlyFile(const QString &path);

// The socket of a window class in the private folder; a handle above 0 is
// appended after a dot. Empty when there is no private folder.
QString WindowSocketName(const QString &windowClass, qint64 handle = 0);

// Posts the message to the window's socket: true once it is written to a
// listener of the same user; false when no such window listens.
bool PostWindowMessage(const QString &socketName, const TWindowMessage &message);
// Whether a window of the same user listens on the socket.
bool WindowListens(const QString &socketName);

// A window that takes messages: listens on its socket and reports each
// message of the same user's processes; connections of other users are
// closed unread.
class TMessageWindow : public QObject {
    Q_OBJECT
public:
    explicit TMessageWindow(QObject *parent = nullptr);
    ~TMessageWindow() override;

    // Listens on the socket (a stale one of the same name is replaced).
    bool Listen(const QString &socketName);
    bool Listening() const;
    QString SocketName() const;

signals:
    void messageReceived(const TWindowMessage &message);

private:
    void takeConnection();
    void readMessage(QLocalSocket *socket);

    std::unique_ptr<QLocalServer> server_;
};

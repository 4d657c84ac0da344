/*
 * Carries one-line window messages between processes of the same user over local sockets that live
 * in a private runtime folder. A sender connects through connectToWindow, which checks the peer's
 * user id, then writes the encoded line and disconnects. A TMessageWindow listens, closes
 * connections from other users unread, reads one line per connection, decodes it and emits
 * messageReceived later from the event loop. PrivateRuntimeFolder and MakeOwnerOnlyFile keep that
 * folder and the files in it owner-only.
 */
#include "main/HandoverChannel.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A message line longer than this is no message of ours.
constexpr qsizetype kMaxMessageLine = 4096;
// Local sockets answer at once; the wait only guards against a hung listener.
constexpr int kChannelWaitMs = 2000;

bool sameUserAtOtherEnd(const QLocalSocket &socket) {
    ucred cred{};
    socklen_t length = sizeof cred;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    // SO_PEERCRED gives the peer process's credentials. Without a descriptor, or when the query
    // fails, the peer is treated as another user.
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == getuid();
}

// A connected socket to a listener of the same user, or null.
std::unique_ptr<QLocalSocket> connectToWindow(const QString &socketName) {
    if (socketName.isEmpty())
        return nullptr;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(socketName);
    // A timeout and a peer of another user both give null, and the unique_ptr then closes the
    // socket.
    if (!socket->waitForConnected(kChannelWaitMs) || !sameUserAtOtherEnd(*socket))
        return nullptr;
    return socket;
}

bool readNumber(const QByteArray &word, qint64 &value) {
    bool ok = false;
    value = word.toLongLong(&ok);
    return ok;
}

} // namespace

QByteArray EncodeWindowMessage(const TWindowMessage &message) {
    QByteArray line = QByteArray::number(message.Message) + ' ' +
                      QByteArray::number(message.WParam) + ' ' + QByteArray::number(message.LParam);
    if (!message.Text.isEmpty())
        line += ' ' + message.Text;
    return line + '\n';
}

bool DecodeWindowMessage(QByteArray line, TWindowMessage &message) {
    // Trailing "\n" and "\r" are removed, so both "\n" and "\r\n" endings decode.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // Any newline left after trimming would mean a second line, so the whole line is refused.
    if (line.contains('\n'))
        return false;
    TWindowMessage decoded;
    qint64 numbers[3] = {};
    qsizetype pos = 0;
    for (qint64 &number : numbers) {
        // After the last number at the end of the line, pos becomes size + 1, so a line with fewer
        // than three numbers fails here. For example, "2024 1" fails on its third number.
        if (pos > line.size())
            return false;
        qsizetype end = line.indexOf(' ', pos);
        if (end < 0)
            end = line.size();
        // An empty word fails to parse, so a double space or a space at the very end rejects the
        // line.
        if (!readNumber(line.mid(pos, end - pos), number))
            return false;
        pos = end + 1;
    }
    // WParam and LParam take the full 64 bits, but the message number must fit in an int.
    if (numbers[0] < INT_MIN || numbers[0] > INT_MAX)
        return false;
    decoded.Message = static_cast<int>(numbers[0]);
    decoded.WParam = numbers[1];
    decoded.LParam = numbers[2];
    // The text is everything after the third number's space, inner spaces included: "2024 1 4711 a
    // b" gives "a b".
    if (pos < line.size())
        decoded.Text = line.mid(pos);
    message = decoded;
    return true;
}

QString PrivateRuntimeFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        return {};
    const QString folder = QDir(base).filePath(QStringLiteral("kvorn"));
    const QByteArray path = QFile::encodeName(folder);
    // An existing folder is accepted here, and the checks below decide whether it can be used.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    // lstat does not follow links, so a link standing in for the folder, a non-folder, or a folder
    // owned by another user gives an empty result.
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return {};
    // Group and other permission bits are cleared on a folder that already existed.
    if ((info.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        return {};
    return folder;
}

bool MakeOwnerOnlyFile(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes open fail on a link, and without O_TRUNC an existing file keeps its
    // content.
    const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    // The mode 0600 given to open applies only to a new file, so fchmod makes an existing file
    // owner-only as well.
    const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid() &&
                    fchmod(fd, 0600) == 0;
    close(fd);
    return ok;
}

QString WindowSocketName(const QString &windowClass, qint64 handle) {
    const QString folder = PrivateRuntimeFolder();
    if (folder.isEmpty())
        return {};
    QString name = windowClass;
    // With a handle of 0 or below, the socket is named after the class alone.
    if (handle > 0)
        name += QLatin1Char('.') + QString::number(handle);
    return QDir(folder).filePath(name);
}

bool PostWindowMessage(const QString &socketName, const TWindowMessage &message) {
    const std::unique_ptr<QLocalSocket> socket = connectToWindow(socketName);
    if (!socket)
        return false;
    socket->write(EncodeWindowMessage(message));
    const bool written = socket->waitForBytesWritten(kChannelWaitMs);
    socket->disconnectFromServer();
    // The wait for the disconnect happens only if the socket has not already disconnected.
    if (socket->state() != QLocalSocket::UnconnectedState)
        socket->waitForDisconnected(kChannelWaitMs);
    return written;
}

bool WindowListens(const QString &socketName) {
    const std::unique_ptr<QLocalSocket> socket = connectToWindow(socketName);
    if (!socket)
        return false;
    socket->disconnectFromServer();
    return true;
}

TMessageWindow::TMessageWindow(QObject *parent) : QObject(parent) {}

TMessageWindow::~TMessageWindow() = default;

bool TMessageWindow::Listen(const QString &socketName) {
    if (socketName.isEmpty())
        return false;
    server_ = std::make_unique<QLocalServer>();
    // This restricts the socket file to the user who runs the program.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &TMessageWindow::takeConnection);
    // A leftover socket file of the same name would make listen fail, so it is removed first.
    QLocalServer::removeServer(socketName);
    if (!server_->listen(socketName)) {
        // After a failed listen there is no server, so Listening and SocketName report nothing.
        server_.reset();
        return false;
    }
    return true;
}

bool TMessageWindow::Listening() const {
    return server_ && server_->isListening();
}

QString TMessageWindow::SocketName() const {
    return server_ ? server_->fullServerName() : QString();
}

void TMessageWindow::takeConnection() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        // Each accepted socket deletes itself once disconnected, so this object keeps no list of
        // sockets.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUserAtOtherEnd(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        // Bytes that arrived before readyRead was connected are read at once.
        if (socket->bytesAvailable() > 0)
            readMessage(socket);
    }
}

void TMessageWindow::readMessage(QLocalSocket *socket) {
    if (!socket->canReadLine()) {
        // Waits for a whole line, but drops a peer whose buffered data reaches the size limit
        // without a newline.
        if (socket->bytesAvailable() > kMaxMessageLine)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxMessageLine);
    // Only one message is taken per connection, and anything after the first line is ignored.
    socket->disconnectFromServer();
    TWindowMessage message;
    // Reported from the event loop: the receiver may send requests and wait.
    if (DecodeWindowMessage(line, message))
        QTimer::singleShot(0, this, [this, message] { emit messageReceived(message); });
}

/*
 * Frames requests and judges answers for tests that speak the workstation's protocol to a test
 * server, and runs that server on a thread of its own. TestClient::send builds the ten header
 * lines and the parameters, prefixes the length line, sends them over one TCP connection per
 * request and passes the bytes to judgeAnswer. judgeAnswer checks the echoed client id and query
 * number and the declared length, then splits the header from the lines. ServerThread creates and
 * destroys the TestServer only inside its worker thread, through blocking calls, so port and state
 * are settled once start returns.
 */
#include "TestClient.h"

#include "common/Codecs.h"

#include <QFile>
#include <QMetaObject>
#include <QTcpSocket>

namespace kvts::test {

QString sampleFolder() {
    return QStringLiteral(KV_SOURCE_DIR "/testserver/data");
}

Answer judgeAnswer(const QByteArray &raw, const std::string &clientId, const std::string &query) {
    Answer answer;
    answer.raw = raw;
    QByteArray text = raw;
    // The 17 added below is this marker's length; the bytes after it form the binary part and are
    // excluded from the text checks.
    const qsizetype marker = raw.indexOf("KVORN_BINARY_DATA");
    if (marker >= 0) {
        answer.hasBinary = true;
        answer.binary = raw.mid(marker + 17);
        text = raw.left(marker);
    }
    TStringList all;
    all.SetText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (all.Count() <= 9 || all[1] != clientId || all[2] != query) {
        answer.problem = "no valid header";
        return answer;
    }
    const std::string declared = all[3];
    if (!declared.empty()) {
        long long expected = StrToIntOrZero(all[3]);
        if (!answer.binary.isEmpty())
            expected -= answer.binary.size() + 17;
        all.Put(3, "");
        if (static_cast<long long>(all.Text().size()) != expected) {
            answer.problem = "length differs from the header";
            return answer;
        }
    }
    answer.accepted = true;
    all.Put(3, declared);
    for (int i = 0; i < all.Count(); ++i)
        (i < 10 ? answer.header : answer.lines).Append(all[i]);
    return answer;
}

QByteArray TestClient::requestText(const std::string &command,
                                   const std::vector<std::string> &params, bool lineFeedAfterLast) {
    // Incremented before the text is built, so send can judge the answer against this same number.
    ++query;
    // Ten header lines: command, workstation, command again, client id, query number, password,
    // user and three empty lines.
    std::string text = command + "\n" + workstation + "\n" + command + "\n" + clientId + "\n" +
                       std::to_string(query) + "\n" + password + "\n" + user + "\n\n\n\n";
    for (std::size_t i = 0; i < params.size(); ++i) {
        text += params[i];
        if (i + 1 < params.size() || lineFeedAfterLast)
            text += "\n";
    }
    return QByteArray::fromStdString(text);
}

Answer TestClient::send(const std::string &command, const std::vector<std::string> &params,
                        bool lineFeedAfterLast) {
    const QByteArray text = requestText(command, params, lineFeedAfterLast);
    // The packet starts with the decimal byte count of the text and LF.
    const QByteArray packet = QByteArray::number(text.size()) + "\n" + text;
    return judgeAnswer(exchange(packet), clientId, std::to_string(query));
}

Answer TestClient::login() {
    // Restarting the count makes the login go out as query 1.
    query = 0;
    return send("A", {user, password});
}

QByteArray TestClient::exchange(const QByteArray &packet, quint16 port) {
    QTcpSocket socket;
    // A port of 0 means the client's own port.
    socket.connectToHost(QHostAddress::LocalHost, port ? port : port_);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(packet);
    // A large packet goes out in many chunks; each wait covers one of them.
    while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState)
        if (!socket.waitForBytesWritten(5000))
            break;
    QByteArray received;
    // The first answer byte may take a while: a busy machine reading a large request.
    int waitMs = 30000;
    // Reads until the server closes or stays quiet: 30 s for the first data, then 5 s between
    // chunks.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(waitMs)) {
        received += socket.readAll();
        waitMs = 5000;
    }
    // Picks up bytes that arrived together with the close.
    received += socket.readAll();
    return received;
}

ServerThread::ServerThread(const QString &folder, bool withTunnel, const ServerLimits &limits,
                           int slowMs)
    : withTunnel_(withTunnel), limits_(limits), slowMs_(slowMs) {
    if (folder.isEmpty()) {
        copy_ = std::make_unique<QTemporaryDir>();
        folder_ = copy_->path() + "/data";
        // On a failed copy the thread is never started and ok_ stays false.
        if (!copyFolder(sampleFolder(), folder_))
            return;
        QFile::remove(folder_ + "/BUNDLED-SAMPLE");
    } else {
        folder_ = folder;
    }
    // Lambdas invoked on context_ then run in thread_.
    context_->moveToThread(&thread_);
    thread_.start();
    start();
}

ServerThread::~ServerThread() {
    // Only stopped when running; without a thread there is no server to reset.
    if (thread_.isRunning())
        stop();
    thread_.quit();
    thread_.wait();
}

void ServerThread::start() {
    QMetaObject::invokeMethod(
        context_.get(),
        [this] {
            server_ = std::make_unique<TestServer>();
            server_->setLogFile(logFile());
            server_->setLimits(limits_);
            server_->setSlowMode(slowMs_);
            QString error;
            // Runs in thread_ and blocks the caller until it finishes, so ok_, port_ and
            // tunnelPort_ are set when start returns; -1 asks for no tunnel.
            ok_ = server_->open(folder_, error) && server_->listen(0, withTunnel_ ? 0 : -1, error);
            port_ = server_->port();
            tunnelPort_ = server_->tunnelPort();
        },
        Qt::BlockingQueuedConnection);
}

void ServerThread::stop() {
    QMetaObject::invokeMethod(
        context_.get(), [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
}

void ServerThread::restart() {
    stop();
    start();
}

} // namespace kvts::test

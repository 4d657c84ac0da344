// What one client may cost the test server: the size and lines of a request,
// the session checked before the rest of a request is waited for, idle and
// surplus connections, and the time the formats of a request may take.
#include "TestClient.h"
#include "common/RecordList.h"

#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace kvts;
using namespace kvts::test;

namespace {

std::string logText(const ServerThread &server) {
    QFile file(server.logFile());
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

bool logHas(const ServerThread &server, const std::string &text) {
    return logText(server).find(text) != std::string::npos;
}

std::unique_ptr<QTcpSocket> connectTo(quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

// Whether the server closed the connection within five seconds.
bool closedByServer(QTcpSocket &socket) {
    return socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000);
}

ServerLimits limitsWith(void (*change)(ServerLimits &)) {
    ServerLimits limits;
    change(limits);
    return limits;
}

} // namespace

TEST(LimitsTest, RequestLargerThan16MBIsDroppedUnread) {
    ServerThread server;
    ASSERT_TRUE(server.ok());
    TestClient client(server.port());
    ASSERT_EQ(client.login().line(0), "0");
    // 16 MB exactly is taken: a keep-alive with one long parameter line.
    const std::size_t limit = 16 * 1024 * 1024;
    QByteArray text = client.requestText("N", {});
    text += QByteArray(static_cast<qsizetype>(limit) - text.size(), 'x');
    const Answer taken = judgeAnswer(client.exchange(QByteArray::number(text.size()) + "\n" + text),
                                     client.clientId, std::to_string(client.query));
    ASSERT_TRUE(taken.accepted) << taken.problem;
    EXPECT_EQ(taken.line(0), "0");
    // One byte more is refused as soon as the length line is there.
    auto socket = connectTo(server.port());
    ASSERT_TRUE(socket);
    socket->write(QByteArray::number(static_cast<qint64>(limit) + 1) + "\n" +
                  client.requestText("N", {}));
    ASSERT_TRUE(closedByServer(*socket));
    EXPECT_TRUE(socket->readAll().isEmpty());
    EXPECT_TRUE(logHas(server, "request dropped: larger than 16777216 bytes"));
}

TEST(LimitsTest, RequestWithTooManyLinesIsRefusedBeforeItIsSplit) {
    ServerThread server(QString(), false,
                        limitsWith([](ServerLimits &l) { l.request.maxLines = 100; }));
    ASSERT_TRUE(server.ok());
    TestClient client(server.port());
    ASSERT_EQ(client.login().line(0), "0");
    // The postings of several terms: ten header lines, four parameters, the terms.
    std::vector<std::string> params{"VUZ", "0", "0", ""};
    params.resize(100 - 10, "NOSUCHTERM");
    Answer answer = client.send("I", params);
    ASSERT_TRUE(answer.accepted) << answer.problem;
    EXPECT_EQ(answer.line(0), "0");
    EXPECT_EQ(answer.lines.Count(), 1 + 86);
    params.push_back("NOSUCHTERM");
    answer = client.send("I", params);
    ASSERT_TRUE(answer.accepted) << answer.problem;
    EXPECT_EQ(answer.lines.Count(), 1);
    EXPECT_EQ(answer.line(0), "-1002");
    EXPECT_TRUE(logHas(server, "I (parameters not read) client=424242 query=3 rc=-1002"));
    EXPECT_TRUE(logHas(server, "request refused: more than 100 lines"));
}

TEST(LimitsTest, SessionIsCheckedBeforeTheRestOfTheRequestArrives) {
    ServerThread server;
    ASSERT_TRUE(server.ok());
    TestClient stranger(server.port());
    // A header promising 15 MB of bare line feeds: the answer comes at once,
    // while the body has not been sent.
    auto socket = connectTo(server.port());
    ASSERT_TRUE(socket);
    const QByteArray header = stranger.requestText("N", {}, true);
    socket->write("15000000\n" + header + QByteArray(1000, '\n'));
    QByteArray received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            socket->waitForReadyRead(50);
            received += socket->readAll();
            return received.contains("-1006");
        },
        5000));
    const Answer answer = judgeAnswer(received, stranger.clientId, std::to_string(stranger.query));
    ASSERT_TRUE(answer.accepted) << answer.problem;
    EXPECT_EQ(answer.line(0), "-1006");
    // The rest of the packet is read and dropped; then the server closes.
    socket->write(QByteArray(15000000 - header.size() - 1000, '\n'));
    ASSERT_TRUE(closedByServer(*socket));
    EXPECT_TRUE(logHas(server, "N (parameters not read) client=424242 query=1 rc=-1006"));

    // A logged-in client's request is waited for as before.
    TestClient client(server.port());
    ASSERT_EQ(client.login().line(0), "0");
    EXPECT_EQ(client.send("N", {}).line(0), "0");
}

TEST(LimitsTest, IdleConnectionsAreClosed) {
    ServerThread server(QString(), false,
                        limitsWith([](ServerLimits &l) { l.idleMilliseconds = 200; }));
    ASSERT_TRUE(server.ok());
    auto silent = connectTo(server.port());
    auto halfSent = connectTo(server.port());
    ASSERT_TRUE(silent && halfSent);
    halfSent->write("100\nN\nK\nN\n");
    EXPECT_TRUE(closedByServer(*silent));
    EXPECT_TRUE(closedByServer(*halfSent));
    EXPECT_TRUE(logHas(server, "connection closed: idle for 200 ms"));
}

TEST(LimitsTest, ConnectionsBeyondTheLimitAreClosedAtOnce) {
    ServerThread server(QString(), false,
                        limitsWith([](ServerLimits &l) { l.maxConnections = 2; }));
    ASSERT_TRUE(server.ok());
    auto first = connectTo(server.port());
    auto second = connectTo(server.port());
    auto third = connectTo(server.port());
    ASSERT_TRUE(first && second && third);
    EXPECT_TRUE(closedByServer(*third));
    EXPECT_TRUE(logHas(server, "connection refused: 2 connections are open"));
    EXPECT_EQ(first->state(), QAbstractSocket::ConnectedState);
    // A connection that ends makes room for the next client.
    first->disconnectFromHost();
    TestClient client(server.port());
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.login().line(0) == "0"; }, 5000));
}

TEST(LimitsTest, FormatsOfARequestStopWhenTheirTimeIsUp) {
    ServerThread server(QString(), false,
                        limitsWith([](ServerLimits &l) { l.formatMilliseconds = 100; }));
    ASSERT_TRUE(server.ok());
    TestClient client(server.port());
    ASSERT_EQ(client.login().line(0), "0");
    EXPECT_EQ(client.send("G", {"VUZ", "!v1", "1", "1"}).line(0), "0");
    // Ten million passes of repeat groups over 4,000 occurrences: seconds of
    // work however fast the formatter gets.
    TStringList record;
    InitNewRecord(record);
    for (int i = 0; i < 4000; ++i)
        AddField(record, 10, 0, "x");
    std::string format = "!";
    for (int i = 0; i < 2500; ++i)
        format += "(v10)";
    const Answer stopped = client.send("G", {"VUZ", format, "-2", RecordToWireText(record)});
    ASSERT_TRUE(stopped.accepted) << stopped.problem;
    EXPECT_EQ(stopped.line(0), "-1007");
    EXPECT_TRUE(logHas(server, "format error 103: the request's formats ran out of time"));
    // The next request has its own time.
    EXPECT_EQ(client.send("G", {"VUZ", "!v1", "1", "1"}).line(0), "0");
}

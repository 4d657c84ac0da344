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

// A logged-in client's request whose header has come and whose parameters
// have not: it holds its connection until its time is up.
std::unique_ptr<QTcpSocket> startRequest(quint16 port, TestClient &client) {
    auto socket = connectTo(port);
    const QByteArray text = client.requestText("N", {});
    socket->write(QByteArray::number(text.size() + 100) + "\n" + text);
    socket->waitForBytesWritten(5000);
    return socket;
}

TEST(LimitsTest, ConnectionsThatHaveNotLoggedInMakeRoomForThoseThatHave) {
    ServerThread server(QString(), false,
                        limitsWith([](ServerLimits &l) { l.maxConnections = 3; }));
    ASSERT_TRUE(server.ok());
    TestClient client(server.port());
    ASSERT_EQ(client.login().line(0), "0");
    auto holding = startRequest(server.port(), client);
    ASSERT_TRUE(holding);
    QTest::qWait(300); // the server reads its header
    // Many silent connections: each new one closes the oldest silent one.
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(connectTo(server.port()));
        ASSERT_TRUE(silent.back());
    }
    EXPECT_TRUE(closedByServer(*silent.front()));
    EXPECT_TRUE(logHas(server, "connection closed: making room for a new connection"));
    // A logged-in client is answered, and the request it started is kept.
    EXPECT_EQ(client.send("N", {}).line(0), "0");
    EXPECT_EQ(holding->state(), QAbstractSocket::ConnectedState);

    // When every connection is a logged-in client's request, a new one is refused.
    auto second = startRequest(server.port(), client);
    auto third = startRequest(server.port(), client);
    ASSERT_TRUE(second && third);
    QTest::qWait(300);
    auto refused = connectTo(server.port());
    ASSERT_TRUE(refused);
    EXPECT_TRUE(closedByServer(*refused));
    EXPECT_TRUE(logHas(server, "connection refused: 3 connections are open"));
    EXPECT_EQ(holding->state(), QAbstractSocket::ConnectedState);
}

TEST(LimitsTest, RequestsThatComeTooSlowlyAreClosed) {
    ServerThread server(QString(), false, limitsWith([](ServerLimits &l) {
                            l.headerMilliseconds = 300;
                            l.requestMilliseconds = 900;
                        }));
    ASSERT_TRUE(server.ok());
    TestClient client(server.port());
    ASSERT_EQ(client.login().line(0), "0");
    // A byte now and then keeps the idle timer going, not the request's.
    auto dribbling = connectTo(server.port());
    ASSERT_TRUE(dribbling);
    dribbling->write("100\nN\n");
    dribbling->waitForBytesWritten(5000);
    auto waiting = startRequest(server.port(), client);
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(closedByServer(*dribbling));
    EXPECT_TRUE(closedByServer(*waiting));
    EXPECT_TRUE(logHas(server, "connection closed: no request header within 300 ms"));
    EXPECT_TRUE(logHas(server, "connection closed: the request did not come whole within 900 ms"));
    EXPECT_EQ(client.send("N", {}).line(0), "0");
}

TEST(LimitsTest, ControlBytesAreLoggedAsHexadecimalEscapes) {
    ServerThread server;
    ASSERT_TRUE(server.ok());
    TestClient stranger(server.port());
    stranger.clientId = "\x1B[2J\x7F";
    EXPECT_EQ(stranger.send("N", {"\x1B]0;title\x07"}).line(0), "-1006");
    const std::string log = logText(server);
    EXPECT_NE(log.find("client=\\x1B[2J\\x7F"), std::string::npos) << log;
    for (const char c : log)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F))
            << static_cast<int>(c);
}

TEST(LimitsTest, CostlySearchesAreRefused) {
    ServerThread server(QString(), false, limitsWith([](ServerLimits &l) {
                            l.search.maxTerms = 3;
                            l.search.maxPostings = 40;
                        }));
    ASSERT_TRUE(server.ok());
    TestClient client(server.port());
    ASSERT_EQ(client.login().line(0), "0");
    struct Case {
        const char *expression;
        const char *answer;
        const char *note;
    };
    const Case cases[] = {
        {"\"A=СЕРГЕЕВ\" + \"A=ФРОЛОВ\"", "0", nullptr},
        {"A=СЕРГЕЕВ + A=ФРОЛОВ + A=НИКТО + A=ЛАЗАРЕВА", "-1003", "more than 3 terms"},
        {"$", "-1003", "more than 40 postings"},
        {"$ + $", "-1003", "more than 40 postings"},
    };
    for (const Case &c : cases) {
        const Answer answer = client.send("K", {"KVCAT", c.expression, "0", "0", ""});
        EXPECT_EQ(answer.line(0), c.answer) << c.expression;
        if (c.note) {
            EXPECT_TRUE(logHas(server, std::string("search refused: ") + c.note)) << c.expression;
        }
    }
    // A global correction's search is bounded alike.
    EXPECT_EQ(client.send("5", {"KVCAT", "1", inlineJob({"0", "DELR", "", "", "", ""}), "$", "0",
                                "0", "", "0 0 0"})
                  .line(0),
              "-1003");
    EXPECT_EQ(client.send("O", {"KVCAT"}).line(0), kNextKvcat);
}

TEST(LimitsTest, GlobalVariablesAreCappedInSize) {
    ServerThread server(QString(), false, limitsWith([](ServerLimits &l) {
                            l.variableBytesPerClient = 1000;
                            l.variableBytesOverall = 1500;
                        }));
    ASSERT_TRUE(server.ok());
    TestClient first(server.port()), second(server.port());
    second.clientId = "515151";
    ASSERT_EQ(first.login().line(0), "0");
    ASSERT_EQ(second.login().line(0), "0");
    auto set = [](TestClient &client, int bytes) {
        return client.send("G", {"VUZ", "!&uf('+7W1#" + std::string(bytes, 'x') + "'),'ok'",
                                 "1", "1"});
    };
    auto read = [](TestClient &client) {
        return client.send("G", {"VUZ", "!'['g1']'", "1", "1"});
    };
    EXPECT_EQ(set(first, 900).line(0), "0");
    EXPECT_EQ(all(read(first)), (Lines{"0", "[" + std::string(900, 'x') + "]"}));
    // Beyond one client's limit: a format error, and the client's variables are gone.
    const Answer tooLarge = set(first, 1100);
    EXPECT_EQ(tooLarge.line(0), "-1007");
    EXPECT_TRUE(logHas(server, "format error: the client's global variables"));
    EXPECT_EQ(all(read(first)), (Lines{"0", "[]"}));
    // Beyond all clients' limit together.
    EXPECT_EQ(set(first, 900).line(0), "0");
    EXPECT_EQ(set(second, 700).line(0), "-1007");
    EXPECT_EQ(set(second, 500).line(0), "0");
    // A client that logs out gives its room back.
    first.send("B", {"LIBRARIAN"});
    EXPECT_EQ(set(second, 950).line(0), "0");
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

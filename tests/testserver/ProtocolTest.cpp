// Framing, login and session of the test server, as the workstation sees them.
#include "TestClient.h"
#include "common/Codecs.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kvts::test;

namespace {

// Each test gets its own server and a client on its port. The server is declared before the client
// because members are built in that order, and the client needs the port.
class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()); }
    ServerThread server;
    TestClient client{server.port()};
};

// Reads the whole log as it stands. If the file cannot be opened, the text is empty, so searches
// for an expected line fail and searches for a secret pass.
std::string logText(const ServerThread &server) {
    QFile file(server.logFile());
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

} // namespace

TEST_F(ProtocolTest, AnswerEchoesHeaderAndDeclaresItsLength) {
    ASSERT_TRUE(client.login().accepted);
    const Answer answer = client.send("N", {});
    ASSERT_TRUE(answer.accepted) << answer.problem;
    EXPECT_EQ(answer.header[0], "N");
    EXPECT_EQ(answer.header[1], client.clientId);
    EXPECT_EQ(answer.header[2], std::to_string(client.query));
    EXPECT_FALSE(answer.header[3].empty());
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(answer.header[i], "");
    ASSERT_EQ(answer.lines.Count(), 1);
    EXPECT_EQ(answer.line(0), "0");
    // Every line ends in CR LF, so the bytes received are the length declared
    // (counted with line 3 empty) and the digits of line 3.
    EXPECT_EQ(answer.raw.size(),
              StrToIntOrZero(answer.header[3]) + static_cast<qsizetype>(answer.header[3].size()));
}

TEST_F(ProtocolTest, RepeatedRequestWithCrLfIsServed) {
    ASSERT_TRUE(client.login().accepted);
    QByteArray text = client.requestText("O", {"VUZ"});
    text.replace("\n", "\r\n");
    // The ninth header line carries "1" in a repeated request.
    QList<QByteArray> lines = text.split('\n');
    // Each piece split at LF still ends in the CR added above, so the new value keeps it and the
    // line still ends in CR LF.
    lines[9] = "1\r";
    text = lines.join('\n');
    // The length prefix is taken after the CR LF conversion, so it counts the added CR bytes.
    const Answer answer =
        judgeAnswer(client.exchange(QByteArray::number(text.size()) + "\n" + text), client.clientId,
                    std::to_string(client.query));
    ASSERT_TRUE(answer.accepted) << answer.problem;
    // An "O" answer is the next MFN, so a value above 1 shows that the request was served and not
    // only framed.
    EXPECT_GT(StrToIntOrZero(answer.line(0)), 1);
}

// A length that is not a number gets no answer at all; the exchange returns no bytes.
TEST_F(ProtocolTest, MalformedPacketsAreDroppedWithoutAnswer) {
    EXPECT_TRUE(client.exchange("not a length\nA\n").isEmpty());
    EXPECT_TRUE(client.exchange("5\nA\nK\nA\n1\n").isEmpty()); // fewer than ten lines
}

TEST_F(ProtocolTest, StopPacketIsLoggedAndNotAnswered) {
    ASSERT_TRUE(client.login().accepted);
    // The running command, then a header with command "4", an empty line and "0".
    const std::string text = "K\nK\n4\n" + client.clientId + "\n7\nlib\nLIBRARIAN\n\n\n\n\n0";
    EXPECT_TRUE(
        client.exchange(QByteArray::number(text.size()) + "\n" + QByteArray::fromStdString(text))
            .isEmpty());
    // 7 is the query number in that header, so the log line names the query asked to stop.
    EXPECT_NE(logText(server).find("stop request for query 7"), std::string::npos);
}

TEST_F(ProtocolTest, LoginAnswersTheWorkstationIniInCodePage1251) {
    const Answer answer = client.login();
    ASSERT_TRUE(answer.accepted) << answer.problem;
    // More than three lines are needed: the code, the dropped line and at least the section
    // heading.
    ASSERT_GT(answer.lines.Count(), 3);
    EXPECT_EQ(answer.line(0), "0");
    // Line 1 is dropped by the workstation; the ini follows.
    EXPECT_EQ(answer.line(2), "[MAIN]");
    EXPECT_NE(answer.lines.IndexOf("NameVUZ=VUZ"), -1);
    // The expected line is converted to code page 1251, as the answer carries it, before it is
    // looked up.
    EXPECT_NE(answer.lines.IndexOf(WideToAnsi(QStringLiteral("FirstFOinTree=Д/О"))), -1);
}

// The last case sends the user name in lower case, which matches, and the password in upper case,
// so its refusal shows that passwords are compared with regard to case.
TEST_F(ProtocolTest, LoginRefusals) {
    struct Case {
        std::string user, password, workstation;
        int code;
    };
    for (const Case &c :
         {Case{"LIBRARIAN", "wrong", "K", -3333}, Case{"NOBODY", "lib", "K", -3333},
          Case{"GUEST", "guest", "K", -3336}, Case{"librarian", "LIB", "K", -3333}}) {
        client.user = c.user;
        client.password = c.password;
        client.workstation = c.workstation;
        const Answer answer = client.login();
        // A refusal is still a well-formed answer, with the code as its only line.
        ASSERT_TRUE(answer.accepted);
        EXPECT_EQ(answer.lines.Count(), 1) << c.user;
        EXPECT_EQ(StrToIntOrZero(answer.line(0)), c.code) << c.user;
    }
    // User names match without regard to case, also in Cyrillic (sent in code page 1251).
    client.user = WideToAnsi(QStringLiteral("иванова"));
    client.password = "1";
    EXPECT_EQ(client.login().line(0), "0");
}

TEST_F(ProtocolTest, PasswordNeverReachesTheLog) {
    client.password = "wrong-secret";
    client.login();
    client.password = "lib";
    client.login();
    const std::string log = logText(server);
    EXPECT_EQ(log.find("wrong-secret"), std::string::npos);
    // The password is looked for in the form a logged parameter takes, after the separator, as in
    // the masked login line checked next.
    EXPECT_EQ(log.find("| lib"), std::string::npos);
    EXPECT_NE(log.find("A LIBRARIAN | ***"), std::string::npos);
    // Settings sent back may hold the mail account's password.
    client.send("8", {"[MAIN]", "MAILPASSWORD=mail-secret"});
    EXPECT_EQ(logText(server).find("mail-secret"), std::string::npos);
}

TEST_F(ProtocolTest, RequestTextIsLoggedAsSent) {
    ASSERT_EQ(client.login().line(0), "0");
    client.send("L", {"10.VUZ.%2e%2e/x", "%1%2%3"});
    // The text is logged as received, percent signs included; query=2 because the login was this
    // client's first query.
    EXPECT_NE(logText(server).find("L 10.VUZ.%2e%2e/x | %1%2%3 client=424242 query=2 rc=0"),
              std::string::npos);
    // Header lines too, also of a client that has not logged in.
    TestClient stranger(server.port());
    stranger.clientId = "%4%5";
    stranger.send("N", {});
    // A client that has not logged in is answered -1006, and its id is still logged exactly as
    // sent.
    EXPECT_NE(logText(server).find("client=%4%5 query=1 rc=-1006"), std::string::npos);
}

TEST_F(ProtocolTest, RequestsNeedALoggedInClient) {
    EXPECT_EQ(client.send("N", {}).line(0), "-1006");
    ASSERT_EQ(client.login().line(0), "0");
    EXPECT_EQ(client.send("N", {}).line(0), "0");
    TestClient other(server.port());
    other.clientId = "777";
    EXPECT_EQ(other.send("N", {}).line(0), "-1006");
    // The session is checked on each request: the right client id with another password is
    // refused.
    client.password = "forged";
    EXPECT_EQ(client.send("N", {}).line(0), "-1006");
    client.password = "lib";
    // After "B" for the user, the same client and password are refused until the next login.
    EXPECT_EQ(client.send("B", {"LIBRARIAN"}).line(0), "0");
    EXPECT_EQ(client.send("N", {}).line(0), "-1006");
}

TEST_F(ProtocolTest, UnimplementedCommandsAnswerUnsupported) {
    ASSERT_EQ(client.login().line(0), "0");
    // Each of these commands gets -1000 instead of being dropped, and the log names it
    // unsupported.
    for (const char *command : {"Z", "Q"}) {
        const Answer answer = client.send(command, {"VUZ", "mfn", "1", "1"});
        ASSERT_TRUE(answer.accepted);
        EXPECT_EQ(answer.line(0), "-1000") << command;
    }
    EXPECT_NE(logText(server).find("unsupported"), std::string::npos);
}

TEST_F(ProtocolTest, SavedSettingsComeBackAtTheNextLogin) {
    ASSERT_EQ(client.login().line(0), "0");
    const std::string fio = WideToAnsi(QStringLiteral("FIO=Петрова А. Н."));
    const Answer saved = client.send(
        "8", {"[PRIVATE]", fio, "SavePanelWidth=420", "[Mine]", "Key=1", "[private]", "dbn=RDR"},
        true);
    EXPECT_EQ(saved.line(0), "0");
    // The settings are looked for after a restart, so they must have been stored in the folder and
    // not only in memory.
    server.restart();
    client = TestClient(server.port());
    const Answer answer = client.login();
    EXPECT_NE(answer.lines.IndexOf(fio), -1);
    EXPECT_NE(answer.lines.IndexOf("SavePanelWidth=420"), -1);
    EXPECT_NE(answer.lines.IndexOf("[Mine]"), -1);
    // The shared, empty FIO line is not sent to this user; the saved one takes its place.
    EXPECT_EQ(answer.lines.IndexOf("FIO="), -1);
    // Names match without regard to case; the stored spelling stays.
    EXPECT_NE(answer.lines.IndexOf("DBN=RDR"), -1);
    EXPECT_EQ(answer.lines.IndexOf("DBN=KVCAT"), -1);
    // Another user keeps the shared settings.
    client.user = WideToAnsi(QStringLiteral("ИВАНОВА"));
    client.password = "1";
    EXPECT_NE(client.login().lines.IndexOf("FIO="), -1);
}

TEST(TunnelTest, PostBodyIsAnsweredBetweenTheMarkers) {
    ServerThread server(QString(), true);
    ASSERT_TRUE(server.ok());
    TestClient client(server.port());
    // The request text goes as the POST body, closed by KVORN_END_REQUEST.
    const QByteArray body = client.requestText("A", {"LIBRARIAN", "lib"}) + "\r\nKVORN_END_REQUEST";
    const QByteArray packet = "POST /cgi-bin/wwwkvorn.exe HTTP/1.1\r\nUser-Agent: TRELK/Kvorn64\r\n"
                              "Host: 127.0.0.1:80\r\nAccept: *.*\r\nContent-length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const QByteArray raw = client.exchange(packet, server.tunnelPort());
    ASSERT_TRUE(raw.endsWith("KVORN_END_REQUEST"));
    const qsizetype start = raw.indexOf("KVORN_START_REQUEST\r\n");
    ASSERT_GE(start, 0);
    // 21 is the length of "KVORN_START_REQUEST\r\n" and 17 that of "KVORN_END_REQUEST", so mid()
    // keeps just the answer between them.
    const QByteArray inner = raw.mid(start + 21, raw.size() - start - 21 - 17);
    // This client sent only this one request, so the answer must carry query 1.
    const Answer answer = judgeAnswer(inner, client.clientId, "1");
    ASSERT_TRUE(answer.accepted) << answer.problem;
    EXPECT_EQ(answer.line(0), "0");
}

// The slow mode for tests of interruption: "5", "7" and "K" wait between
// records, a stop packet of the client ends the running request early with
// what it has done, and other requests wait for their turn.
#include "TestClient.h"
#include "common/Codecs.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace kvts::test;

namespace {

constexpr int kSlowMs = 60; // 53 catalogue records take over three seconds

// The packet of the interrupt button: the running command's code, a header
// with command "4" and the running query's number, an empty line and "0" (or
// "1" at the second press).
QByteArray stopPacket(const TestClient &client, const std::string &command, int query,
                      const char *press) {
    const std::string text = command + "\n" + client.workstation + "\n4\n" + client.clientId +
                             "\n" + std::to_string(query) + "\n" + client.password + "\n" +
                             client.user + "\n\n\n\n\n" + press;
    return QByteArray::number(static_cast<qsizetype>(text.size())) + "\n" +
           QByteArray::fromStdString(text);
}

class SlowModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        ASSERT_EQ(client.login().line(0), "0");
    }
    // Sends the request; meanwhile another connection sends the stop packet
    // (from the client itself, or from a stranger) and a keep-alive of a
    // second client, which is answered after the request.
    Answer interrupted(const std::string &command, const std::vector<std::string> &params,
                       bool ownStop = true) {
        const int query = client.query + 1;
        TestClient stopper = client;
        if (!ownStop)
            stopper.password = "forged";
        TestClient other(server.port());
        other.clientId = "515151";
        EXPECT_EQ(other.login().line(0), "0");
        Answer waiting;
        std::thread helper([&] {
            QThread::msleep(3 * kSlowMs);
            stopper.exchange(stopPacket(stopper, command, query, "0"));
            waiting = other.send("N", {});
        });
        const Answer answer = client.send(command, params);
        helper.join();
        EXPECT_TRUE(waiting.accepted);
        EXPECT_EQ(waiting.line(0), "0");
        return answer;
    }

    ServerThread server{QString(), false, {}, kSlowMs};
    TestClient client{server.port()};
};

const std::string kJob = "!0\x1F\x1EPROT\x1F\x1E'x'\x1F\x1E";

} // namespace

TEST_F(SlowModeTest, StopPacketsEndTheRunningRequestWithWhatItDid) {
    const Answer job = interrupted("5", {"KVCAT", "1", kJob, "", "0", "0", "", "0", "1", "53"});
    ASSERT_TRUE(job.accepted);
    const int processed = StrToIntOrZero(job.line(0));
    EXPECT_GT(processed, 0);
    EXPECT_LT(processed, 53);
    EXPECT_EQ(job.lines.Count(), processed + 1);

    const Answer search =
        interrupted("K", {"KVCAT", "\"V=PAZK\"", "0", "1", "", "0", "0", "if p(v903) then '1' fi"});
    ASSERT_TRUE(search.accepted);
    EXPECT_LT(StrToIntOrZero(search.line(1)), 53);
    EXPECT_EQ(search.lines.Count(), StrToIntOrZero(search.line(1)) + 2);

    ASSERT_EQ(client.send("L", {"10.KVCAT.&short.tbl&COLUMN 100 | x | v903"}).line(0), "0");
    const Answer table =
        interrupted("7", {"KVCAT", "@short", "", "", "", "0", "0", "", "0", "1", "53"});
    ASSERT_TRUE(table.accepted);
    EXPECT_EQ(table.line(0).rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(table.lines.Join("").find("Д04/КУЛ-53"), std::string::npos);
}

TEST_F(SlowModeTest, StopPacketsOfAnotherSessionAreRefused) {
    // A search without a sequential condition or format does not wait: its
    // total is the number the slow one must reach when nothing stops it.
    const std::string all = client.send("K", {"RDR", "\"FAK=ЭФ\"", "0", "0", ""}).line(1);
    ASSERT_GT(StrToIntOrZero(all), 10);
    const Answer search =
        interrupted("K", {"RDR", "\"FAK=ЭФ\"", "0", "1", "", "0", "0", "'1'"}, false);
    EXPECT_EQ(search.line(1), all);
    QFile log(server.logFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("refused: not logged in"));
}

TEST(SlowModeLimitsTest, ARequestThatWaitsIsNoIdleConnection) {
    kvts::ServerLimits limits;
    limits.idleMilliseconds = 4 * kSlowMs;
    ServerThread server(QString(), false, limits, kSlowMs);
    ASSERT_TRUE(server.ok());
    TestClient client(server.port());
    ASSERT_EQ(client.login().line(0), "0");
    // Twelve records take three times the idle limit; the answer still comes.
    const Answer job = client.send("5", {"KVCAT", "1", kJob, "", "0", "0", "", "0", "1", "12"});
    ASSERT_TRUE(job.accepted);
    EXPECT_EQ(job.line(0), "12");
}

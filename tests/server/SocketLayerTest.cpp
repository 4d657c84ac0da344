// The socket layer: failures are reported, never thrown; the peer's close is
// not a failure, and what it sent before closing is still read.
#include "server/ClientSocket.h"
#include "server/RequestPacket.h"
#include "tests/server/TestPeer.h"

#include <gtest/gtest.h>

namespace {
const std::string kPacket = tcpPacket("N", "K\nN\n1\n1\n\n\n\n\n\n");
}

TEST(SocketLayer, NonBlockingFailuresAreReported) {
    int failures = 0, connects = 0;
    TClientSocket socket(TClientSocket::ctNonBlocking, [&] { ++failures; });
    socket.OnConnect = [&] { ++connects; };
    socket.Host = "127.0.0.1";
    socket.Port = closedPort();
    EXPECT_NO_THROW(socket.Open());
    ASSERT_TRUE(TestPeer::waitFor([&] { return failures > 0; }));
    EXPECT_EQ(connects, 0);

    failures = 0;
    socket.Host.clear(); // no host to look up
    socket.Open();
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(socket.Active());
}

TEST(SocketLayer, DataBufferedAtCloseIsDrained) {
    TestPeer peer;
    QList<QByteArray> lines;
    for (int i = 0; i < 20000; ++i)
        lines.append("line " + QByteArray::number(i));
    const QByteArray answer = protocolAnswer("1", "1", lines);
    peer.push([&](const PeerRequest &) { return PeerReply{PeerReply::Answer, answer, 0}; });

    int failures = 0;
    bool closed = false;
    std::string received;
    TClientSocket socket(TClientSocket::ctNonBlocking, [&] { ++failures; });
    socket.Host = "127.0.0.1";
    socket.Port = peer.port();
    socket.OnConnect = [&] { socket.SendBytes(kPacket); };
    // Nothing is read before the close: the drain must get it all.
    socket.OnDisconnect = [&] {
        while (socket.ReceiveBufQuiet(received)) {
        }
        closed = true;
    };
    socket.Open();
    ASSERT_TRUE(TestPeer::waitFor([&] { return closed; }));
    EXPECT_EQ(failures, 0); // the peer's close is how an answer ends
    EXPECT_EQ(received, answer.toStdString());
    EXPECT_EQ(peer.requests().value(0).raw.toStdString(), kPacket);
}

// A reset is a failure, whatever came before it; only the peer's orderly
// close ends an answer.
TEST(SocketLayer, ResetIsFailureAndOrderlyCloseIsNot) {
    struct Case {
        const char *name;
        PeerReply reply;
        int failures;
        bool disconnectEvent;
    };
    const Case cases[] = {
        {"close without answer", {PeerReply::CloseWithoutAnswer, {}, 0}, 0, true},
        {"close after data", {PeerReply::Answer, "0\n1\n", 0}, 0, true},
        {"reset without answer", {PeerReply::CloseWithoutAnswer, {}, 0, false, true}, 1, false},
        {"reset after data", {PeerReply::Answer, "0\n1\n", 0, false, true}, 1, false},
    };
    for (const Case &c : cases) {
        TestPeer peer;
        peer.push([&](const PeerRequest &) { return c.reply; });
        int failures = 0, disconnects = 0;
        TClientSocket socket(TClientSocket::ctNonBlocking, [&] { ++failures; });
        socket.Host = "127.0.0.1";
        socket.Port = peer.port();
        socket.OnConnect = [&] { socket.SendBytes(kPacket); };
        socket.OnDisconnect = [&] { ++disconnects; };
        socket.Open();
        ASSERT_TRUE(TestPeer::waitFor([&] { return failures + disconnects > 0; })) << c.name;
        // Anything that would still follow the first event.
        TestPeer::waitFor([] { return false; }, 100);
        EXPECT_EQ(failures, c.failures) << c.name;
        EXPECT_EQ(disconnects, c.disconnectEvent ? 1 : 0) << c.name;
    }
}

TEST(SocketLayer, BlockingExchangeAndFailure) {
    TestPeer peer;
    peer.push([](const PeerRequest &) { return PeerReply{PeerReply::Answer, "answer\n", 0}; });
    int failures = 0;
    TClientSocket socket(TClientSocket::ctBlocking, [&] { ++failures; });
    socket.Host = "127.0.0.1";
    socket.Port = peer.port();
    socket.Open();
    ASSERT_TRUE(socket.Connected());
    socket.SendBytes(kPacket);
    std::string received;
    while (socket.ReceiveBufQuiet(received)) {
    }
    EXPECT_EQ(received, "answer\n");
    EXPECT_EQ(failures, 0);
    socket.Close();

    socket.Port = closedPort();
    socket.Open();
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(socket.ReceiveBufQuiet(received));
}

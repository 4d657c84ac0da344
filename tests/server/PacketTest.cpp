// The bytes of requests and the checks of answers, without sockets.
#include "server/AnswerCheck.h"
#include "server/RequestPacket.h"
#include "tests/server/TestPeer.h"

#include <gtest/gtest.h>

namespace {

// Identity shared by the packet tests. The header puts the command between its first and second
// fields and then the other four in order, so the nine header lines are K, command, 123456, 7,
// secret, ivanov and three empty lines.
const TRequestIdentity kIdentity{"K", "123456", "7", "secret", "ivanov"};

// Turns the QByteArray answers that protocolAnswer builds into the std::string that takeAnswer and
// the expectations compare.
std::string str(const QByteArray &bytes) {
    return bytes.toStdString();
}

} // namespace

TEST(RequestPacket, HeaderAndTcpPacketOfKeepAlive) {
    const std::string header = requestHeaderLines(kIdentity, "N");
    // The header ends with a line feed after each of its nine lines, so three trailing empty lines
    // give the run of four line feeds after ivanov.
    EXPECT_EQ(header, "K\nN\n123456\n7\nsecret\nivanov\n\n\n\n");
    // The length counts the command line, the nine header lines and their line feeds.
    EXPECT_EQ(tcpPacket("N", header), "32\nN\nK\nN\n123456\n7\nsecret\nivanov\n\n\n\n");
    // Parameters after the header count too: 30 header bytes, 11 for "IBIS\n12\n0\n\n" and 2 for
    // "C\n" make 43.
    EXPECT_EQ(tcpPacket("C", header + "IBIS\n12\n0\n\n"),
              "43\nC\nK\nN\n123456\n7\nsecret\nivanov\n\n\n\nIBIS\n12\n0\n\n");
}

TEST(RequestPacket, TunnelPacket) {
    const std::string text = requestHeaderLines(kIdentity, "O") + "IBIS";
    // The tunnel body is the command line, the header with its parameters, then CR LF and the end
    // marker. Content-length is the size of this body alone, not of the HTTP head before it.
    const std::string body = "O\n" + text + "\r\nKVORN_END_REQUEST";
    EXPECT_EQ(tunnelPacket("/cgi-bin/wwwkvorn.exe", "lib.example", "80", "O", text),
              "POST /cgi-bin/wwwkvorn.exe HTTP/1.1\r\n"
              "User-Agent: TRELK/Kvorn64\r\n"
              "Host: lib.example:80\r\n"
              "Accept: *.*\r\n"
              "Content-length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
    // Only the exact text "80" selects the tunnel; "080" is refused, so the check compares text,
    // not the parsed number.
    EXPECT_TRUE(isTunnelPort("80"));
    EXPECT_FALSE(isTunnelPort("080"));
    EXPECT_FALSE(isTunnelPort("6666"));
}

TEST(RequestPacket, StopPacketsOfFirstAndLaterPress) {
    // In a stop packet the second header line is "4", the command appears only on the command
    // line, an extra empty line follows the header, and the last digit is 0 for the first press.
    // Length: 2 for "C\n" plus 32 for the rest is 34.
    EXPECT_EQ(stopPacket(kIdentity, "C", false),
              "34\nC\nK\n4\n123456\n7\nsecret\nivanov\n\n\n\n\n0");
    // A later press differs only in its last digit, 1, so both packets have the same length.
    EXPECT_EQ(stopPacket(kIdentity, "C", true),
              "34\nC\nK\n4\n123456\n7\nsecret\nivanov\n\n\n\n\n1");
}

TEST(RequestPacket, RenumberedRepeatUsesCrLfAndOneInNinthLine) {
    const std::string text = requestHeaderLines(kIdentity, "C") + "IBIS\n12";
    // Renumbering replaces the fourth line with the new number, puts "1" into the ninth line,
    // turns every separator into CR LF and ends the text with CR LF, even though the input had no
    // final line feed.
    const std::string repeat = renumberedRequestText(text, "8");
    EXPECT_EQ(repeat, "K\r\nC\r\n123456\r\n8\r\nsecret\r\nivanov\r\n\r\n\r\n1\r\nIBIS\r\n12\r\n");
    // A second repeat only changes the number.
    EXPECT_EQ(renumberedRequestText(repeat, "9"),
              "K\r\nC\r\n123456\r\n9\r\nsecret\r\nivanov\r\n\r\n\r\n1\r\nIBIS\r\n12\r\n");
    // Each CR counts in the length: the renumbered text is 50 bytes, and "C\n" makes 52.
    EXPECT_EQ(tcpPacket("C", repeat).substr(0, 3), "52\n");
}

TEST(RequestPacket, DebugDumpMasksPassword) {
    // The parameters repeat the user name and password. The dump must hide the password wherever
    // it appears and keep the user name readable.
    const std::string dump =
        maskedRequestDump(requestHeaderLines(kIdentity, "A") + "ivanov\nsecret");
    EXPECT_EQ(dump.find("secret"), std::string::npos) << dump;
    EXPECT_NE(dump.find("*****"), std::string::npos);
    EXPECT_NE(dump.find("ivanov"), std::string::npos);
}

TEST(RequestPacket, PortNumbers) {
    // A numeric text is parsed; the second argument is the fallback.
    EXPECT_EQ(portNumber("6666", 0), 6666);
    // Text that is not a number gives the fallback, here 6666.
    EXPECT_EQ(portNumber("abc", 6666), 6666);
    // An empty text with fallback 0 gives 0, so callers must treat 0 as "no port".
    EXPECT_EQ(portNumber("", 0), 0);
}

struct AnswerCase {
    const char *name;
    std::string received;
    bool blocking;
    int code;
};

TEST(AnswerCheck, AcceptsAndRejects) {
    // takeAnswer is told to expect client id 123456 and query number 7; answers that echo other
    // values fail the header check.
    const QByteArray id = "123456", qn = "7";
    const QList<QByteArray> data = {"0", "строка"};
    const std::string good = str(protocolAnswer(id, qn, data));
    std::string wrongLength = good;
    wrongLength.replace(wrongLength.find("\n\n") - 2, 2, "99"); // the length line is the fourth
    // Each row gives the received bytes, the blocking flag and the code expected. 0 accepts, -1112
    // marks length and content faults, and -2222 marks header and echo faults. In blocking mode
    // the header faults come back as -1112 instead.
    const AnswerCase cases[] = {
        {"length over LF lines re-joined with CR LF", good, false, 0},
        {"CR LF lines", str(protocolAnswer(id, qn, data, true, {}, "\r\n")), false, 0},
        {"empty length line: no length check", str(protocolAnswer(id, qn, data, false)) + "x",
         false, 0},
        {"wrong declared length", str(protocolAnswer(id, qn, data)) + "extra\n", false, -1112},
        {"huge declared length", "0\n123456\n7\n99999999999999\n\n\n\n\n\n\n0\n", false, -1112},
        {"no client id echo", str(protocolAnswer("1", qn, data)), false, -2222},
        {"no query number echo", str(protocolAnswer(id, "8", data)), false, -2222},
        {"nine lines", "0\n123456\n7\n\n\n\n\n\n\n", false, -2222},
        {"nothing", "", false, -2222},
        {"blocking: no echo is a length error", str(protocolAnswer(id, "8", data)), true, -1112},
        {"blocking: nothing", "", true, -1112},
        {"zero byte inside the text", str(protocolAnswer(id, qn, {"0", QByteArray("a\0b", 3)})),
         false, -1112},
        {"binary marker without data", str(protocolAnswer(id, qn, data, true, "X").chopped(1)),
         false, -1112},
        {"random bytes without line feeds", std::string(5000, '\x07'), false, -2222},
    };
    for (const AnswerCase &c : cases) {
        std::string text, binary;
        TStringList lines;
        const int code =
            takeAnswer(c.received, {"123456", "7", false, c.blocking}, text, binary, lines);
        EXPECT_EQ(code, c.code) << c.name;
        // On any error the text is the code in decimal and the list holds exactly that one entry,
        // so a caller sees the error as a one-line answer.
        if (code != 0) {
            EXPECT_EQ(text, std::to_string(code)) << c.name;
            ASSERT_EQ(lines.Count(), 1) << c.name;
            EXPECT_EQ(lines[0], text) << c.name;
        }
    }
}

TEST(AnswerCheck, BinaryPartCountsInDeclaredLength) {
    // The length is given explicitly so that the leading zero byte does not end the data. The data
    // also holds a line feed and a CR, which must not be treated as line ends.
    const QByteArray binary("\x00\x01KVORN\xff\n\r", 10);
    const std::string received = str(protocolAnswer("1", "2", {"0", "file"}, true, binary));
    std::string text, part;
    TStringList lines;
    // The binary part counts toward the declared length. takeAnswer moves it out of the text into
    // the part argument.
    ASSERT_EQ(takeAnswer(received, {"1", "2"}, text, part, lines), 0);
    EXPECT_EQ(part, str(binary));
    TStringList answer;
    // Skipping 10 lines drops the command line and nine header lines, so the list starts with the
    // answer's first data line.
    fillAnswerList(answer, text, 10);
    ASSERT_EQ(answer.Count(), 2);
    EXPECT_EQ(answer[0], "0");
    EXPECT_EQ(answer[1], "file");
}

TEST(AnswerCheck, TunnelledAnswerIsUnwrapped) {
    const QByteArray answer = protocolAnswer("1", "2", {"0", "a", "b"});
    std::string text, part;
    TStringList lines;
    // The third field set to true makes takeAnswer strip the HTTP wrapper that tunnelWrap added
    // before it checks the header and length.
    ASSERT_EQ(takeAnswer(str(tunnelWrap(answer)), {"1", "2", true}, text, part, lines), 0);
    TStringList list;
    fillAnswerList(list, text, 10);
    EXPECT_EQ(list.Join("|"), "0|a|b");

    // Without a declared length the tunnel's lines still do not reach the caller.
    const QByteArray noLength = protocolAnswer("1", "2", {"0", "a"}, false);
    ASSERT_EQ(takeAnswer(str(tunnelWrap(noLength)), {"1", "2", true}, text, part, lines), 0);
    fillAnswerList(list, text, 10);
    EXPECT_EQ(list.Join("|"), "0|a");

    // A binary part loses the trailing end marker.
    const QByteArray bin = protocolAnswer("1", "2", {"0"}, true, "BYTES");
    ASSERT_EQ(takeAnswer(str(tunnelWrap(bin)), {"1", "2", true}, text, part, lines), 0);
    EXPECT_EQ(part, "BYTES");
    // A binary part shorter than the end marker gives an empty part, not a crash.
    splitBinaryPart("x\nKVORN_BINARY_DATAab", true, text, part);
    EXPECT_EQ(text, "x\n");
    EXPECT_EQ(part, "");
}

TEST(AnswerCheck, FillAnswerListSkipsHeaderLines) {
    TStringList list;
    // Three lines are skipped whatever their separator: CR LF, LF or a lone CR. The empty line
    // between h3 and r stays as an empty entry.
    fillAnswerList(list, "h0\r\nh1\nh2\rh3\n\nr\ndata", 3);
    EXPECT_EQ(list.Join("|"), "h3||r|data");
    // With nothing to skip the whole text is one entry; an empty text gives no entries at all, not
    // one empty entry.
    fillAnswerList(list, "-2222", 0);
    EXPECT_EQ(list.Join("|"), "-2222");
    fillAnswerList(list, "", 0);
    EXPECT_EQ(list.Count(), 0);
}

// The workstation's own request code against the test server: both transports
// and the tunnel accept its answers.
#include "TestClient.h"
#include "common/RecordList.h"
#include "server/WaitForm.h"

#include <gtest/gtest.h>

using namespace kvts::test;

namespace {

// A test parameter: blocking selects the form's blocking socket, tunnel selects the tunnel port
// and WebServer mode.
struct Transport {
    const char *name;
    bool blocking;
    bool tunnel;
};

// Lets gtest print a parameter by its name.
void PrintTo(const Transport &transport, std::ostream *out) {
    *out << transport.name;
}

class WorkstationTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        TWaitForm::setProgramTerminator([] {});
        // The tunnel case connects to the tunnel port, the others to the server's own port.
        form.SetServerAddress(
            "127.0.0.1", std::to_string(GetParam().tunnel ? server.tunnelPort() : server.port()),
            "K");
        form.WebServer = GetParam().tunnel;
        form.BlockSocket = GetParam().blocking;
        form.UserName = "LIBRARIAN";
        form.Password = "lib";
        form.QueryNumber = "0";
        // RunRequest returns 1 when the exchange succeeds; answer[0] is the return code, "0" on a
        // good login.
        ASSERT_EQ(form.RunRequest("A", "LIBRARIAN\nlib", answer), 1);
        ASSERT_EQ(answer[0], "0");
    }

    // Started with a tunnel so that every parameter has a port to use.
    ServerThread server{QString(), true};
    TWaitForm form;
    TStringList answer;
};

} // namespace

TEST_P(WorkstationTest, SearchReadWriteAndFiles) {
    // Returns 4 lines: the return code, the hit count 2 and one hit per line as MFN#format.
    ASSERT_EQ(form.RunRequest("K", "KVCAT\n\"A=СЕРГЕЕВ\"\n0\n1\nmfn", answer), 1);
    ASSERT_EQ(answer.Count(), 4);
    EXPECT_EQ(answer[1], "2");
    EXPECT_EQ(answer[2], "28#28");

    TStringList record;
    InitNewRecord(record);
    AddField(record, 920, 0, "PAZK");
    AddField(record, 200, 0, "^AКнига из рабочей станции");
    // A new record answers with the MFN it was given.
    ASSERT_EQ(form.RunRequest("D", "KVCAT\n0\n1\n" + RecordToWireText(record), answer), 1);
    EXPECT_EQ(answer[0], kNextKvcat);
    ASSERT_EQ(form.RunRequest("C", "KVCAT\n" + kNextKvcat + "\n0\n\n", answer), 1);
    EXPECT_EQ(answer[0], "0");
    EXPECT_EQ(answer[1], kNextKvcat + "#0");
    EXPECT_EQ(answer[3], "2147483647#" + record[3]);
    EXPECT_EQ(answer[5], "200#^AКнига из рабочей станции");

    // Writes bytes given in %-escapes under a lower-case name; reading it back by the upper-case
    // name must return them as the binary part.
    ASSERT_EQ(form.RunRequest("L", "10.KVCAT.&cover.bin&&&&&%00%01%FFz", answer), 1);
    ASSERT_EQ(form.RunRequest("L", "10.KVCAT.@COVER.BIN", answer), 1);
    EXPECT_EQ(form.BinaryPart, std::string("\0\x01\xFFz", 4));
    // Asks for 2 dictionary terms starting at A=СЕ.
    ASSERT_EQ(form.RunRequest("H", "KVCAT\nA=СЕ\n2", answer), 1);
    EXPECT_EQ(answer[1], "2#A=СЕРГЕЕВ");
}

// Each test instance is named after its transport.
INSTANTIATE_TEST_SUITE_P(Transports, WorkstationTest,
                         ::testing::Values(Transport{"NonBlocking", false, false},
                                           Transport{"Blocking", true, false},
                                           Transport{"Tunnel", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The workstation's formatter against the test server: a format that needs the
// server goes there with the record in memory ("G" with "-2"), with a second
// value list ("-3") or by its file name, and comes back formatted.
#include "TestClient.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "format/FormatBackends.h"
#include "format/FormatRunner.h"
#include "format/Formatter.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kvts::test;

namespace {

using Lines = std::vector<std::string>;

Lines all(const TStringList &list) {
    Lines out;
    for (const auto &item : list)
        out.push_back(item.text);
    return out;
}

// Students of the autumn contingents of speciality 09.03.01, semester 1.
const std::string kStudents = "&uf('DVUZ,|?ФИТ-09.03.01-Б-Д/О-1-|,v68^Z')";

class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        msgbox::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        window = std::make_unique<TWaitForm>();
        WaitForm = window.get();
        ResetFormatter();
        UseServerForFormats();
        TStringList answer;
        ASSERT_EQ(ConnectToServer("127.0.0.1", std::to_string(server.port()), "K", "LIBRARIAN",
                                  "lib", answer),
                  1);
        ASSERT_EQ(answer[0], "0");
        InitNewRecord(record);
        AddField(record, 200, 0, "^AНе сохранённое заглавие");
    }
    void TearDown() override {
        Formatter().server = nullptr;
        Formatter().files = nullptr;
        WaitForm = nullptr;
        ClearServerFileCache();
        msgbox::resetForTest();
    }

    ServerThread server{QString(), true};
    std::unique_ptr<TWaitForm> window;
    TStringList record;
    TStringList lines;
};

} // namespace

TEST_F(HandOverTest, ServerOnlyCodesComeBackFormattedWithTheRecordInMemory) {
    // The whole format runs on the server, over the record as the workstation holds it.
    EXPECT_EQ(FormatRecordLocal(record, "VUZ", "!v200^a,' — ',&uf('+D'),': '," + kStudents, lines),
              0);
    EXPECT_EQ(all(lines), (Lines{"Не сохранённое заглавие — VUZ: 35"}));
    // The same by a format file: the server reads it from the database's folder.
    TStringList answer;
    ASSERT_EQ(RequestReadTextFile("10", "VUZ", "&students.pft&!" + kStudents, answer), 1);
    EXPECT_EQ(FormatRecordByFile(record, "VUZ", "students", lines), 0);
    EXPECT_EQ(all(lines), Lines{"35"});
}

TEST_F(HandOverTest, SecondValueListsTravelAsASecondRecord) {
    TFormatValueLists second;
    TStringList carrier;
    InitNewRecord(carrier);
    AddField(carrier, 1, 0, "x|из списка");
    second.push_back({"5", {}});
    second.back().lines.Append(ListToWireText(carrier));
    EXPECT_EQ(FormatRecordLocal(record, "VUZ", "!&uf('-5#1'),' ',&uf('+D'),' '," + kStudents, lines,
                                &second),
              0);
    EXPECT_EQ(all(lines), Lines{"из списка VUZ 35"});
}

TEST_F(HandOverTest, ServerErrorsReachTheCaller) {
    EXPECT_EQ(FormatRecordLocal(record, "VUZ", "!(v200," + kStudents, lines), -1007);
    EXPECT_TRUE(lines.IsEmpty());
    EXPECT_EQ(FormatRecordLocal(record, "NOSUCH", "!" + kStudents, lines), -1001);
}

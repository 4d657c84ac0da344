// The protocol of a curriculum global correction's answer.
#include "curriculum/GlobalAnswer.h"
#include "common/Codecs.h"
#include "common/MessageTable.h"

#include <gtest/gtest.h>

namespace {

class GlobalAnswer : public ::testing::Test {
protected:
    void SetUp() override {
        TStringList lines;
        for (int n = 0; n < 800; ++n)
            lines.Append("M" + std::to_string(n));
        MessageTable().SetLines(lines);
    }
    void TearDown() override { resetMessageTableForTest(); }

    static TStringList answer(std::initializer_list<const char *> lines) {
        TStringList list;
        for (const char *line : lines)
            list.Append(line);
        return list;
    }
    static std::vector<std::string> utf8(const TStringList &protocol) {
        std::vector<std::string> lines;
        for (const auto &line : protocol)
            lines.push_back(AnsiToUtf8Text(line.text));
        return lines;
    }
};

TEST_F(GlobalAnswer, RecordLinesByTheFlags) {
    const TStringList a = answer({
        "3",
        "DBN=VUZ#MFN=5#STATUS=0#UPDATE=0#UPDUF=0",
        "DBN=VUZ#MFN=6#STATUS=1#UPDATE=0#AUTOIN=-5555",
        "DBN=VUZ#MFN=7#UPDATE=-602",
        "DBN=VUZ#MFN=0#UPDATE=0",
        "DBN=VUZ#MFN=8#GBL_ERROR=-608",
        "",
    });
    TStringList protocol;
    EXPECT_EQ(ParseGlobalCorrectionAnswer(a, &protocol, nullptr, true, true), 2);
    EXPECT_EQ(utf8(protocol), (std::vector<std::string>{
                                  "M740 2",
                                  "M67 VUZ: MFN 5: M694",
                                  "M67 VUZ: MFN 6:  M471: M694",
                                  "M67 VUZ: MFN 7: ошибка при записи: -602",
                                  "M67 VUZ: создана новая запись",
                                  "M67 VUZ: MFN 8 (Несовпадение версий записи)",
                              }));
    EXPECT_EQ(protocol.Objects(1), 5);

    // Only the records with a problem, a record the job failed on among them.
    EXPECT_EQ(ParseGlobalCorrectionAnswer(a, &protocol, nullptr, true, false), 2);
    EXPECT_EQ(utf8(protocol), (std::vector<std::string>{
                                  "M740 2",
                                  "M67 VUZ: MFN 6:  M471",
                                  "M67 VUZ: MFN 7: ошибка при записи: -602",
                                  "M67 VUZ: MFN 8 (Несовпадение версий записи)",
                              }));

    EXPECT_EQ(ParseGlobalCorrectionAnswer(answer({"0"}), &protocol, nullptr, true, true), 0);
    EXPECT_EQ(utf8(protocol), std::vector<std::string>{"M740 0"});
}

// Every record the job failed on gets its line, also when only the failed
// records are listed; so does a job the server refused (no MFN).
TEST_F(GlobalAnswer, FailedRecordsAreNeverSilent) {
    const TStringList a = answer({
        "2",
        "DBN=VUZ#MFN=12#STATUS=0#GBL_ERROR=-603",
        "DBN=VUZ#MFN=13#STATUS=0#UPDATE=0#UPDUF=0",
        "DBN=VUZ#GBL_ERROR=PARAM_ERROR=x@@@IND_ERROR=7",
    });
    TStringList protocol;
    EXPECT_EQ(ParseGlobalCorrectionAnswer(a, &protocol, nullptr, true, false), 1);
    EXPECT_EQ(utf8(protocol), (std::vector<std::string>{
                                  "M740 1",
                                  "M67 VUZ: MFN 12 (M302)",
                                  "M67 VUZ ( Ошибка в параметрах задания: x, индекс оператора 2)",
                              }));
    EXPECT_EQ(protocol.Objects(1), 12);

    // The request itself refused: one code line, and nothing read as done.
    std::string why;
    EXPECT_TRUE(GlobalCorrectionRefused(1, answer({"-1001"}), why));
    EXPECT_EQ(AnsiToUtf8Text(why), "отказ сервера (код -1001)");
    EXPECT_TRUE(GlobalCorrectionRefused(2, answer({}), why));
    EXPECT_EQ(AnsiToUtf8Text(why), "запрос не выполнен (код 2)");
    EXPECT_FALSE(GlobalCorrectionRefused(1, answer({"0"}), why));
    EXPECT_TRUE(why.empty());
}

// The job's lines come last: a value in them that reads like the server's
// own item reports no error.
TEST_F(GlobalAnswer, AValueThatReadsLikeAWriteErrorDecidesNothing) {
    const TStringList a = answer({
        "1",
        "DBN=VUZ#MFN=9#STATUS=0#GBL_PROTOCOL=1234567890123Дисциплина "
        "Имя#GBL_ERROR=-603#UPDATE=-603",
    });
    TStringList protocol;
    EXPECT_EQ(ParseGlobalCorrectionAnswer(a, &protocol, nullptr, true, false), 0);
    EXPECT_EQ(utf8(protocol), std::vector<std::string>{"M740 0"});
}

// Every part of the job's protocol carries the key, as the server writes it.
TEST_F(GlobalAnswer, ErrorPartsAndFollowUps) {
    const TStringList a = answer({
        "1",
        "DBN=VUZ#MFN=9#GBL_ERROR=-603x@@@PARAM_ERROR=2@@@IND_ERROR=7#UPDATE=0"
        "#GBL_PROTOCOL=LINKCORR a@@@GBL_PROTOCOL=next",
    });
    TStringList protocol;
    TStringList followUps;
    EXPECT_EQ(ParseGlobalCorrectionAnswer(a, &protocol, &followUps, true, true), 1);
    ASSERT_EQ(protocol.Count(), 2);
    EXPECT_EQ(AnsiToUtf8Text(protocol[1]),
              "M67 VUZ: MFN 9: M694 ( M471 Ошибка в параметрах задания: 2, индекс оператора 2)");
    ASSERT_EQ(followUps.Count(), 2);
    EXPECT_EQ(followUps[0], "LINKCORR a");
    EXPECT_EQ(followUps[1], "next");
}

} // namespace

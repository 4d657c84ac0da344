// The format-logic check over the fixture record: verdicts, the boxes or the
// remarks list, and checks that cannot run.
#include "format/FormatLogicCheck.h"
#include "FormatFixture.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "format/FormatRunner.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Serves check formats from the files map and records each read as "database/fileName"; result is
// returned as the read's status even when the name is not in the map, which then leaves lines
// empty.
class FakeContext : public TFlcContext {
public:
    std::string CurrentDatabase() const override { return "IBIS"; }
    int ReadCheckFormat(const std::string &database, const std::string &fileName,
                        TStringList &lines) override {
        reads.push_back(database + "/" + fileName);
        lines.Clear();
        const auto it = files.find(fileName);
        if (it != files.end())
            lines.SetText(Utf8ToAnsiText(it->second));
        return result;
    }
    std::map<std::string, std::string> files;
    std::vector<std::string> reads;
    // 1 stands for a read that worked; the cannot-run test sets 2.
    int result = 1;
};

// Answers every hand-over with answerText and status 1, and keeps the format and record it was
// sent.
class FakeServer : public FormatServer {
public:
    int formatOnServer(const std::string &, const std::string &format, const TStringList &record,
                       const TStringList *, TStringList &answer) override {
        lastFormat = format;
        lastRecord = record;
        answer.SetText(answerText);
        return 1;
    }
    std::string answerText;
    std::string lastFormat;
    TStringList lastRecord;
};

class FormatLogicCheck : public ::testing::Test {
protected:
    // Installs both fakes and a message table of placeholders m0 to m640, with the three messages
    // the check shows put at 138, 296 and 640 in ANSI.
    void SetUp() override {
        resetFormatterForTest();
        Formatter().server = &server;
        SetFlcContext(&context);
        msgbox::resetForTest();
        TStringList messages;
        for (int i = 0; i <= 640; ++i)
            messages.Append("m" + std::to_string(i));
        messages.Put(138, Utf8ToAnsiText("Внимание"));
        messages.Put(296, Utf8ToAnsiText("Результат ФЛК"));
        messages.Put(640, Utf8ToAnsiText("Запись не сохранена"));
        MessageTable().SetLines(messages);
    }
    // Clears every program-wide pointer and table SetUp set, since the fakes end with this
    // fixture.
    void TearDown() override {
        SetFlcContext(nullptr);
        Formatter().server = nullptr;
        resetMessageTableForTest();
        msgbox::resetForTest();
    }
    // Each shown box as "caption|text", so a whole list compares in one expectation.
    QStringList boxes() const {
        QStringList shown;
        for (const auto &r : msgbox::shown())
            shown << r.caption + "|" + r.text;
        return shown;
    }
    FakeContext context;
    FakeServer server;
    TStringList record = formatFixtureRecord();
};

TEST_F(FormatLogicCheck, VerdictsAndBoxes) {
    struct Case {
        const char *format;
        bool accepted;
        QStringList boxes;
    };
    // The first digit of each output line is its verdict: a 1 line refuses the record, while 0, 2
    // and 3 lines leave it accepted. The texts after 1, 2 and 3 are joined, each after a space,
    // into one box, and a refusal adds the "not saved" box.
    const Case cases[] = {
        {"'0'/'2Шифр не указан'", true, {"Результат ФЛК| Шифр не указан"}},
        {"'2First'/'1Second'/'2Third'",
         false,
         {"Результат ФЛК| First Second Third", "Внимание!|Запись не сохранена"}},
        {"/#/'0'/", true, {}},
        {"", true, {}},
        // The lines are joined before the comment is cut: the rest is gone.
        {"'0'/*'1Refused'\n'1Refused too'", true, {}},
    };
    for (const Case &c : cases) {
        // Boxes are cleared for each case so each list holds only that case's boxes.
        msgbox::resetForTest();
        context.files["check.pft"] = c.format;
        EXPECT_EQ(CheckRecordByFlc(record, "check"), c.accepted) << c.format;
        EXPECT_EQ(boxes(), c.boxes) << c.format;
    }
    // "check" becomes check.pft, read from the database the context reports.
    EXPECT_EQ(context.reads.front(), "IBIS/check.pft");
    // A missing check format accepts.
    EXPECT_TRUE(CheckRecordByFlc(record, "absent"));
}

// With a remarks list, each judged line adds an entry holding all text joined so far, and no box
// is shown even when the record is refused.
TEST_F(FormatLogicCheck, RemarksListGetsTheGrowingTextAndNoBox) {
    context.files["check.pft"] = "'2First'/'1Second'/'2Third'/";
    TStringList remarks;
    EXPECT_FALSE(CheckRecordByFlc(record, "check", &remarks));
    EXPECT_EQ(remarks.Text(), " First\r\n First Second\r\n First Second Third\r\n");
    EXPECT_TRUE(msgbox::shown().isEmpty());

    // A 3 line with a field value accepts the record but still leaves its remark.
    context.files["check.pft"] = "'3Only a warning ',v200^a";
    remarks.Clear();
    EXPECT_TRUE(CheckRecordByFlc(record, "check", &remarks));
    EXPECT_EQ(remarks.Text(), " Only a warning Title\r\n");
}

TEST_F(FormatLogicCheck, ServerRunsWhatTheClientCannot) {
    context.files["check.pft"] = "&uf('+3A'),'1never'";
    server.answerText = "0\n1Дубль\n";
    TStringList remarks;
    EXPECT_FALSE(CheckRecordByFlc(record, "check", &remarks));
    EXPECT_EQ(remarks.Text(), Utf8ToAnsiText(" Дубль\r\n"));
    EXPECT_EQ(server.lastRecord, record);
}

// A check that cannot run accepts the record and adds a warning naming the reason: a failed read
// (status 2), a server status of -1, or a local format error.
TEST_F(FormatLogicCheck, ACheckThatCannotRunWarnsWithTheReason) {
    TStringList remarks;
    context.files["check.pft"] = "'1x'";
    context.result = 2;
    EXPECT_TRUE(CheckRecordByFlc(record, "check", &remarks));
    EXPECT_EQ(remarks.Text(),
              Utf8ToAnsiText(" Проверка ФЛК check.pft не выполнена: файл не прочитан\r\n"));

    context.result = 1;
    server.answerText = "-1\n";
    context.files["check.pft"] = "&uf('+3A')";
    remarks.Clear();
    EXPECT_TRUE(CheckRecordByFlc(record, "check", &remarks));
    EXPECT_EQ(remarks.Text(),
              Utf8ToAnsiText(" Проверка ФЛК check.pft не выполнена: ответ сервера -1\r\n"));

    // A local error: the lines written before it are judged, the warning follows.
    context.files["check.pft"] = "'1Refused'/if p(v200) 'x' fi";
    remarks.Clear();
    EXPECT_FALSE(CheckRecordByFlc(record, "check", &remarks));
    ASSERT_EQ(remarks.Count(), 2);
    EXPECT_EQ(remarks[1], Utf8ToAnsiText(" Refused Проверка ФЛК check.pft не выполнена: "
                                         "ошибка формата 8"));

    // Without a remarks list the warning shows in the box, and the record passes.
    context.files["check.pft"] = "if p(v200) 'x' fi";
    // The same error without a remarks list shows one warning box and lets the record pass.
    EXPECT_TRUE(CheckRecordByFlc(record, "check"));
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].icon, msgbox::Warning);
    EXPECT_TRUE(msgbox::shown()[0].text.contains(QStringLiteral("ошибка формата 8")));
}

} // namespace

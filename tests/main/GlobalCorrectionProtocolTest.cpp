// Reading the server's answer to a global correction: protocol lines, the
// job's own lines and the count of changed records.
#include "main/GlobalCorrectionProtocol.h"
#include "common/Codecs.h"
#include "common/MessageTable.h"

#include "tests/main/Lines.h"

#include <gtest/gtest.h>

namespace {

// Messages "m0" .. "m799": a line names the message it took.
class ProtocolParserTest : public ::testing::Test {
protected:
    // SetUp fills the shared message table with 800 lines "m0".."m799", so any message the parser
    // looks up appears in its output by number. For example, the summary line for one changed
    // record reads "m740 1".
    void SetUp() override {
        TStringList messages;
        for (int i = 0; i < 800; ++i)
            messages.Append("m" + std::to_string(i));
        MessageTable().SetLines(messages);
    }
    // The message table is global, so it is reset here to keep these lines out of other tests.
    void TearDown() override { resetMessageTableForTest(); }
};

// One answer line (UTF-8) after the return code.
TStringList answerOf(const std::string &line) {
    TStringList answer;
    answer.Append("1");
    answer.Append(line);
    return answer;
}

// The lines after the summary, in UTF-8.
std::vector<std::string> recordLines(const TStringList &lines) {
    std::vector<std::string> out;
    // Starts at 1 to skip the summary line "m740 N" that the parser puts first. Each line is
    // converted from the ANSI code page to UTF-8 so it compares equal to the UTF-8 literals in the
    // cases.
    for (int i = 1; i < lines.Count(); ++i)
        out.push_back(AnsiToUtf8Text(lines[i]));
    return out;
}

using Strings = std::vector<std::string>;

} // namespace

// Every case runs twice, once asking for full lines and once for short ones. An empty expected
// string means that no record line is written at all. For example, "written" has UPDATE=0, so it
// counts as 1 changed: its full line is "m67 KVCAT: MFN 12: m694" and it has no short line.
TEST_F(ProtocolParserTest, RecordLinesFullAndShort) {
    struct Case {
        const char *name;
        std::string line;
        std::string full;      // empty: no full line
        std::string shortLine; // empty: no short line
        int changed;
    };
    // Each case checks one kind of item. Keys are matched in any case, and a GBL_ERROR item
    // decides the line even when a FORMAT_ERROR item comes before it. A record with STATUS=0 and
    // no UPDATE item, as in "left as it was", is neither reported nor counted.
    const Case cases[] = {
        {"new record", "DBN=X#MFN=0#UPDATE=0", "m67 X: создана новая запись", "", 0},
        {"written", "DBN=KVCAT#MFN=12#STATUS=0#UPDATE=0#UPDUF=0", "m67 KVCAT: MFN 12: m694", "", 1},
        {"keys in any case", "dbn=KVCAT#mfn=12#update=0", "m67 KVCAT: MFN 12: m694", "", 1},
        {"left as it was", "DBN=KVCAT#MFN=5#STATUS=0", "", "", 0},
        {"version conflict", "DBN=KVCAT#MFN=12#GBL_ERROR=-608",
         "m67 KVCAT: MFN 12 (Несовпадение версий записи)", "Несовпадение версий записи", 0},
        {"absent", "MFN=9#GBL_ERROR=-605", ": MFN 9 (m308)", "m308", 0},
        {"deleted", "MFN=9#GBL_ERROR=-603", ": MFN 9 (m302)", "m302", 0},
        {"locked", "MFN=9#GBL_ERROR=-602", ": MFN 9 (m768)", "m768", 0},
        {"outside", "MFN=99#GBL_ERROR=-140", ": MFN 99 (m276)", "m276", 0},
        {"other value", "MFN=9#GBL_ERROR=abc", ": MFN 9 (Ошибка глобальной: abc)",
         "Ошибка глобальной: abc", 0},
        {"format error with its statement",
         "DBN=KVCAT#MFN=3#GBL_ERROR=FORMAT_ERROR=format error 5@@@IND_ERROR=12",
         "m67 KVCAT: MFN 3 (m580: format error 5, индекс оператора 7)", "m580: format error 5", 0},
        {"index that is not a number", "MFN=3#GBL_ERROR=FORMAT_ERROR=e@@@IND_ERROR=x",
         ": MFN 3 (m580: e)", "m580: e", 0},
        // -603 first, then the labelled parts in the table's order.
        {"parts in table order", "MFN=3#GBL_ERROR=REP_ERROR=r@@@-603@@@NEWREC_ERROR=n",
         ": MFN 3 ( m471 Ошибка новой записи: n Ошибка номера повторения: r)",
         " m471 Ошибка новой записи: n Ошибка номера повторения: r", 0},
        {"FORMAT_ERROR item alone", "MFN=6#FORMAT_ERROR=bad", ": MFN 6 (Ошибка глобальной: bad)",
         "Ошибка глобальной: bad", 0},
        {"GBL_ERROR before FORMAT_ERROR", "MFN=6#FORMAT_ERROR=bad#GBL_ERROR=-602", ": MFN 6 (m768)",
         "m768", 0},
        {"failed write", "DBN=KVCAT#MFN=4#UPDATE=-602", "m67 KVCAT: MFN 4: ошибка при записи: -602",
         ": ошибка при записи: -602", 0},
        {"autoinput error", "MFN=4#AUTOIN=bad#UPDATE=0", ": MFN 4: ошибка автоввода: bad: m694",
         ": ошибка автоввода: bad", 1},
        {"no autoinput error", "MFN=4#AUTOIN=-5555#UPDATE=0", ": MFN 4: m694", "", 1},
        {"format check and deleted status", "MFN=4#FLC=check#STATUS=1#UPDATE=0",
         ": MFN 4 check. :  m471: m694", " check. :  m471", 1},
        {"actualization failed", "MFN=4#UPDATE=0#UPDUF=-7",
         ": MFN 4: m694: ошибка при актуализации: -7", ": ошибка при актуализации: -7", 1},
        {"job that cannot run", "DBN=KVCAT#GBL_ERROR=PARAM_ERROR=unknown operator@@@IND_ERROR=8",
         "m67 KVCAT ( Ошибка в параметрах задания: unknown operator, индекс оператора 3)",
         "m67 KVCAT ( Ошибка в параметрах задания: unknown operator, индекс оператора 3)", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool fullLines : {true, false}) {
            // Fresh lists on each pass, so nothing from the full-lines pass leaks into the
            // short-lines pass.
            TStringList lines;
            TStringList jobLines;
            EXPECT_EQ(
                ParseGlobalCorrectionProtocol(answerOf(c.line), &lines, jobLines, fullLines, true),
                c.changed);
            // The summary comes first even when nothing changed, for example "m740 0".
            EXPECT_EQ(lines[0], "m740 " + std::to_string(c.changed));
            const std::string &expected = fullLines ? c.full : c.shortLine;
            EXPECT_EQ(recordLines(lines), expected.empty() ? Strings{} : Strings{expected})
                << (fullLines ? "full" : "short");
            // None of these lines has a GBL_PROTOCOL item, so the job's lines stay empty.
            EXPECT_TRUE(jobLines.IsEmpty());
        }
    }
}

TEST_F(ProtocolParserTest, LinesCarryTheMfnAndCountTheChangedRecords) {
    // The second record carries GBL_ERROR, so only MFN 7 and MFN 9 count, giving 2. All three
    // still get a full line, because fullLines is true.
    TStringList answer = linesOf({"3", "DBN=KVCAT#MFN=7#UPDATE=0#UPDUF=0",
                                  "DBN=KVCAT#MFN=8#GBL_ERROR=-602", "DBN=KVCAT#MFN=9#UPDATE=0"});
    TStringList lines;
    TStringList jobLines;
    EXPECT_EQ(ParseGlobalCorrectionProtocol(answer, &lines, jobLines, true, false), 2);
    ASSERT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines[0], "m740 2");
    // Objects(i) holds the MFN of record line i, keeping each line tied to its record in the order
    // the answer listed them.
    EXPECT_EQ(lines.Objects(1), 7);
    EXPECT_EQ(lines.Objects(2), 8);
    EXPECT_EQ(lines.Objects(3), 9);
    // Without a list only the count.
    EXPECT_EQ(ParseGlobalCorrectionProtocol(answer, nullptr, jobLines, true, true), 2);
    // Neither kind of line asked: the summary alone.
    ParseGlobalCorrectionProtocol(answer, &lines, jobLines, false, false);
    // The list held four lines before this call and holds one after it. The parser therefore
    // refills the list instead of appending to it.
    EXPECT_EQ(lines.Count(), 1);
}

// A part that is the key alone is an empty line the job wrote, and stays one.
TEST_F(ProtocolParserTest, JobLinesFromEveryPartOfEveryProtocolItem) {
    // The parts of a GBL_PROTOCOL value are split on "@@@". The key is accepted in lower case, "%"
    // and "=" inside a part are kept, and a bare "GBL_PROTOCOL=" gives an empty line.
    TStringList answer = linesOf(
        {"3", "DBN=KVCAT#MFN=1#UPDATE=0#GBL_PROTOCOL=Добавлен контингент: ФИТ",
         "DBN=KVCAT#MFN=2#UPDATE=0#gbl_protocol=first@@@GBL_PROTOCOL=LINKCORRTASK=SetBase%DBN="
         "KVCAT%@@@GBL_PROTOCOL=third",
         "DBN=KVCAT#MFN=3#UPDATE=0#GBL_PROTOCOL=a@@@GBL_PROTOCOL=@@@GBL_PROTOCOL=b"});
    // jobLines starts with "kept" to show that the job's lines are appended after what the caller
    // already had.
    TStringList jobLines = linesOf({"kept"});
    TStringList lines;
    // All three records have UPDATE=0, so the count is 3. With both line kinds off, lines holds
    // only the summary.
    EXPECT_EQ(ParseGlobalCorrectionProtocol(answer, &lines, jobLines, false, true), 3);
    EXPECT_EQ(jobLines, linesOf({"kept", "Добавлен контингент: ФИТ", "first",
                                 "LINKCORRTASK=SetBase%DBN=KVCAT%", "third", "a", "", "b"}));
    // The protocol items are the job's, not record lines of their own.
    EXPECT_EQ(lines.Count(), 1);
}

// The server writes the job's lines last: a value at the end of a record's
// last line that reads like the server's own item is text of that line. The
// record is reported as written, and its line is shown whole.
TEST_F(ProtocolParserTest, AValueThatReadsLikeTheServersItemDecidesNothing) {
    // Each value puts text shaped like "#KEY=value" after the last GBL_PROTOCOL part. The
    // expectations show that this text stays inside that part and changes neither the count nor
    // the record line.
    for (const std::string value : {"Имя#GBL_ERROR=-603", "Имя#UPDATE=-603", "Имя#MFN=9#UPDUF=1"}) {
        SCOPED_TRACE(value);
        const TStringList answer =
            answerOf("DBN=VUZ#MFN=69#STATUS=0#UPDATE=0#UPDUF=0#GBL_PROTOCOL=первая@@@"
                     "GBL_PROTOCOL=Запись обновлена: " +
                     value);
        TStringList lines;
        std::vector<TRecordProtocol> records;
        // This overload gathers the job's parts per record, together with its MFN, instead of
        // appending them to one flat list.
        EXPECT_EQ(ParseGlobalCorrectionProtocol(answer, &lines, records, true, false), 1);
        EXPECT_EQ(recordLines(lines), Strings{"m67 VUZ: MFN 69: m694"});
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Mfn, 69);
        EXPECT_EQ(records[0].Parts, (Strings{"первая", "Запись обновлена: " + value}));
        EXPECT_FALSE(records[0].StrayItem);
    }
}

TEST_F(ProtocolParserTest, BadAnswersSayWhatWasWrongAndCountNothing) {
    TStringList lines = linesOf({"old"});
    TStringList jobLines;
    // An empty answer returns 0 and empties a list that held "old"; no summary line is added.
    EXPECT_EQ(ParseGlobalCorrectionProtocol(TStringList(), &lines, jobLines, true, true), 0);
    EXPECT_TRUE(lines.IsEmpty());

    // The leading "4" is followed by six lines. The empty line produces no output, which leaves
    // five record lines. The one changed record is MFN=6: its UPDATE=0 is still read past the item
    // without "=", and its short line is the message about that item. MFN=5 with UPDATE=x is a
    // failed write.
    TStringList answer = linesOf({"4", "no items here", "MFN=12a#UPDATE=0", "MFN=5#UPDATE=x",
                                  "MFN=6#broken#UPDATE=0", "", "FOO=1#BAR=2"});
    EXPECT_EQ(ParseGlobalCorrectionProtocol(answer, &lines, jobLines, false, true), 1);
    EXPECT_EQ(recordLines(lines),
              (Strings{"Строка ответа сервера не разобрана: no items here",
                       "Неверный MFN в ответе сервера: MFN=12a#UPDATE=0", ": ошибка при записи: x",
                       "Элемент ответа сервера без \"=\": broken",
                       "Строка ответа сервера не разобрана: FOO=1#BAR=2"}));
}

TEST(ProtocolHelpers, SeparatorsAndPrefixes) {
    // Every separator becomes CRLF, including a trailing one; an empty separator leaves the text
    // unchanged.
    EXPECT_EQ(ReplaceSeparatorByLineBreak("a@@@b@@@", "@@@"), "a\r\nb\r\n");
    EXPECT_EQ(ReplaceSeparatorByLineBreak("a@@@b", ""), "a@@@b");
    const TStringList list = linesOf({"DBN=X", "MFN=1", "mfn=2"});
    // Matching ignores case and returns the first hit: "mfn" finds "MFN=1" at index 1 before
    // "mfn=2", and -1 means no line has that prefix.
    EXPECT_EQ(IndexOfPrefix(list, "mfn"), 1);
    EXPECT_EQ(IndexOfPrefix(list, "UPDATE"), -1);
}

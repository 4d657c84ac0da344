// Formatting on the test server: command "G" in its four forms, formats in
// search, dictionary and postings answers, format files with includes, and
// the errors a format can meet.
#include "TestClient.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "format/FormatRunner.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kvts::test;

namespace {

const std::string kBrief1 =
    "Фомин В. П. Математический анализ : учебник для вузов / В. П. Фомин. — "
    "Санкт-Петербург : Лань, 2017. — 130 с.";
const std::string kBrief28 = "Сергеев Р. В. Базы данных : учебник / Р. В. Сергеев. — "
                             "Санкт-Петербург : Питер, 2022. — 130 с.";

class FormatTest : public LoggedInServerTest {
protected:
    Answer format(const std::string &database, const std::string &format, const Lines &rest) {
        std::vector<std::string> params{database, format};
        params.insert(params.end(), rest.begin(), rest.end());
        return client.send("G", params);
    }
    std::string log() const {
        QFile file(server.logFile());
        file.open(QIODevice::ReadOnly);
        return file.readAll().toStdString();
    }
};

} // namespace

TEST_F(FormatTest, OneStoredRecordAnswersItsLines) {
    EXPECT_EQ(all(format("KVCAT", "@brief", {"1", "1"})), (Lines{"0", kBrief1}));
    // The name is matched without regard to case; ".pft" is added to a name without ".".
    EXPECT_EQ(all(format("KVCAT", "@BRIEF.PFT", {"1", "1"})), (Lines{"0", kBrief1}));
    // Inline UTF-8 text, and 8-bit text in the workstation's code page.
    EXPECT_EQ(all(format("KVCAT", "!v200^a/v903", {"1", "3"})),
              (Lines{"0", "Математический анализ в примерах и задачах", "Д01/БЕЛ-3"}));
    EXPECT_EQ(all(format("KVCAT", Utf8ToAnsiText("'Шифр: 'v903"), {"1", "3"})),
              (Lines{"0", "Шифр: Д01/БЕЛ-3"}));
    // Style marks pass through the formatter's output passes, as in a local run.
    TStringList record, local;
    InitNewRecord(record);
    AddField(record, 903, 0, "Д01/БЕЛ-3");
    const std::string marked = "!'{[[b]]',v903,'[[/b]]}'";
    ASSERT_EQ(FormatRecordLocal(record, "KVCAT", marked, local), 0);
    ASSERT_EQ(local[0].find("[["), std::string::npos);
    EXPECT_EQ(all(format("KVCAT", marked, {"1", "3"})), (Lines{"0", local[0]}));
    // A format that writes nothing answers the return code alone.
    EXPECT_EQ(all(format("KVCAT", "!v999", {"1", "3"})), Lines{"0"});
    // Records that cannot be read answer the read's code alone.
    EXPECT_EQ(all(format("KVCAT", "@brief", {"1", kNextKvcat})), Lines{"-140"});
    EXPECT_EQ(all(format("KVCAT", "@brief", {"1", "0"})), Lines{"-140"});
}

TEST_F(FormatTest, ListsAndRangesAnswerOneWireLinePerRecord) {
    EXPECT_EQ(all(format("KVCAT", "@brief", {"2", "28", "1"})),
              (Lines{"0", "28#" + kBrief28, "1#" + kBrief1}));
    EXPECT_EQ(all(format("KVCAT", "!v903/v215^a", {"0", "2", "3"})),
              (Lines{"0", "2#" + wire("Д01/ОРЛ-2\r\n280"), "3#" + wire("Д01/БЕЛ-3\r\n580")}));
    // A range is cut to the database; an MFN outside it comes back negated without text.
    EXPECT_EQ(all(format("KVCAT", "!v903", {"0", "52", "1000"})),
              (Lines{"0", "52#Д05/ЛЕО-52", "53#Д04/КУЛ-53", "54#"}));
    EXPECT_EQ(all(format("KVCAT", "!v903", {"2", "700", "47", "-2147483648"})),
              (Lines{"0", "-700#", "47#Д20/ЛАЗ-47", "2147483648#"}));

    // A logically deleted record is formatted with its MFN negated.
    TStringList record;
    InitNewRecord(record);
    record.Put(1, "1");
    record.PutObject(1, 0);
    AddField(record, 903, 0, "СНЯТ-" + kNextKvcat);
    ASSERT_EQ(client.send("D", {"KVCAT", "0", "1", RecordToWireText(record)}).line(0), kNextKvcat);
    EXPECT_EQ(all(format("KVCAT", "!v903", {"2", kNextKvcat})),
              (Lines{"0", "-" + kNextKvcat + "#СНЯТ-" + kNextKvcat}));
    EXPECT_EQ(all(format("KVCAT", "!v903", {"1", kNextKvcat})), Lines{"-603"});
}

TEST_F(FormatTest, RecordsSentWithTheRequestAreFormattedAsTheyAre) {
    // The workstation sends its record in memory: unsaved changes count, the
    // stored record does not.
    TStringList record;
    InitNewRecord(record);
    SetRecordMfn(record, 28);
    AddField(record, 200, 0, "^AБазы данных (черновик)");
    AddField(record, 700, 0, "^AНовиков");
    AddField(record, 700, 0, "^AКозлова");
    EXPECT_EQ(
        all(format("KVCAT", "!mfn(2),' 'v200^a/(v700^a+|, |)", {"-2", RecordToWireText(record)})),
        (Lines{"0", "28 Базы данных (черновик)", "Новиков, Козлова"}));

    // "-3": the second record travels along; the first is formatted.
    TStringList second;
    InitNewRecord(second);
    AddField(second, 5, 0, "первое");
    EXPECT_EQ(all(format("KVCAT", "!v700^a+|;|",
                         {"-3", RecordToWireText(record), RecordToWireText(second)})),
              (Lines{"0", "Новиков;Козлова"}));
}

TEST_F(FormatTest, FormatFilesIncludeOtherFiles) {
    EXPECT_EQ(all(format("KVCAT", "@briefkonew", {"1", "1"})),
              (Lines{"0", kBrief1 + " [Д01/ФОМ-1]"}));
    // An include in an inline format is read from the same folder.
    EXPECT_EQ(all(format("KVCAT",
                         "!'> ',\x1C"
                         "brief\x1D",
                         {"1", "28"})),
              (Lines{"0", "> " + kBrief28}));
    EXPECT_EQ(all(format("VUZ", "@brief", {"2", "1", "3", "23"})),
              (Lines{"0", "1#ФИТ — Факультет информационных технологий (Д/О)",
                     "3#Д01 — Математический анализ (кафедра ВМ)",
                     "23#ФИТ Д/О, специальность 09.03.01, семестр 1, студентов: 25"}));
    EXPECT_EQ(
        all(format("RDR", "@brief", {"1", "1"})),
        (Lines{"0", "Попова Елизавета Александровна, билет 2601001 — ФИТ, 09.03.01, семестр 1"}));
}

TEST_F(FormatTest, SearchDictionaryAndPostingsAnswerFormattedRecords) {
    EXPECT_EQ(all(client.send("K", {"KVCAT", "\"A=СЕРГЕЕВ\"", "1", "1", "@brief"})),
              (Lines{"0", "2", "28#" + kBrief28}));
    EXPECT_EQ(
        all(client.send("K", {"KVCAT", "\"A=СЕРГЕЕВ\"", "0", "1", "!v903/v215^a"})),
        (Lines{"0", "2", "28#" + wire("Д12/СЕР-28\r\n130"),
               "30#" + format("KVCAT", "!v903/v215^a", {"0", "30", "30"}).line(1).substr(3)}));
    EXPECT_EQ(all(client.send("H", {"KVCAT", "A=СЕРГЕЕВ", "1", "@brief"})),
              (Lines{"0", "2#" + wire("28#700#1#1\r\nA=СЕРГЕЕВ\r\n" + kBrief28)}));
    EXPECT_EQ(all(client.send("I", {"KVCAT", "1", "1", "!v903", "A=СЕРГЕЕВ"})),
              (Lines{"0", "28#700#1#1#Д12/СЕР-28"}));
}

TEST_F(FormatTest, FormatsThatCannotRunAnswerANegativeCodeAndALogLine) {
    struct Case {
        const char *database;
        std::string format;
        Lines rest;
        const char *code;
        const char *logged;
    };
    const Case cases[] = {
        {"NOSUCH", "@brief", {"1", "1"}, "-1001", ""},
        {"KVCAT", "", {"1", "1"}, "-1002", ""},
        {"KVCAT", "@brief", {"1"}, "-1002", ""},
        {"KVCAT", "@brief", {"7", "1"}, "-1000", "unsupported format mode 7"},
        // The formatter's own errors: a group that is not closed, division by zero.
        {"KVCAT", "!(v910^b", {"1", "1"}, "-1007", "format error 19"},
        {"KVCAT", "!f(1/0,1,0)", {"2", "1", "2"}, "-1007", "format error 62"},
        // A universal function that only a server runs and ours does not.
        {"KVCAT", "!&uf('J')", {"1", "1"}, "-1000", "unsupported: the format needs"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(all(format(c.database, c.format, c.rest)), Lines{c.code}) << c.format;
        EXPECT_NE(log().find(c.logged), std::string::npos) << c.logged;
    }
    // The same codes in searches, dictionary and postings answers.
    EXPECT_EQ(all(client.send("K", {"KVCAT", "\"A=СЕРГЕЕВ\"", "0", "1", "!(v910"})),
              Lines{"-1007"});
    EXPECT_EQ(all(client.send("H", {"KVCAT", "A=СЕРГЕЕВ", "1", "!(v910"})), Lines{"-1007"});
    EXPECT_EQ(all(client.send("I", {"KVCAT", "0", "1", "!(v910", "A=СЕРГЕЕВ"})), Lines{"-1007"});
    // A missing format file reads as an empty format; the log says so.
    EXPECT_EQ(all(format("KVCAT", "@nosuch", {"1", "1"})), Lines{"0"});
    EXPECT_NE(log().find("format file nosuch.pft not found"), std::string::npos);
    // A name that would leave the database's folder is never read.
    EXPECT_EQ(all(format("KVCAT", "@../../server/users.txt", {"1", "1"})), Lines{"0"});
}

TEST_F(FormatTest, UniversalFunctionsRunOnTheServer) {
    // The link key prefix puts the key into field 991 of each hit's copy.
    const std::string key = Utf8ToAnsiText("Д01!ФИТ");
    EXPECT_EQ(all(client.send("K", {"KVCAT", "\"A=СЕРГЕЕВ\"", "1", "1",
                                    "&unifor('+M" + key + "'),v991,'/',v903"})),
              (Lines{"0", "2", "28#Д01!ФИТ/Д12/СЕР-28"}));
    EXPECT_EQ(all(format("KVCAT", "!v991", {"1", "28"})), Lines{"0"});

    // "+0": the record in answer form, as the workstation reads it back.
    const Answer record = format("KVCAT", "&unifor('+0')", {"2", "3"});
    ASSERT_EQ(record.lines.Count(), 2);
    TStringList lines;
    lines.SetText(DecodeLineBreaks(record.line(1).substr(2)));
    EXPECT_EQ(lines[0], "0");
    EXPECT_EQ(lines[1], "3#0");
    EXPECT_EQ(lines[2], "0#1");
    EXPECT_EQ(lines[3], "920#PAZK");
    EXPECT_NE(lines.IndexOf("903#Д01/БЕЛ-3"), -1);

    // "+7W" sets a global variable of this client, kept from request to request
    // until "+1" empties them; another client has its own.
    EXPECT_EQ(all(format("KVCAT", "!&uf('+7W1#ФИТ'),g1", {"1", "1"})), (Lines{"0", "ФИТ"}));
    EXPECT_EQ(all(format("KVCAT", "!g1", {"1", "2"})), (Lines{"0", "ФИТ"}));
    TestClient other(server.port());
    other.clientId = "515151";
    ASSERT_EQ(other.login().line(0), "0");
    EXPECT_EQ(all(other.send("G", {"KVCAT", "!'<',g1,'>'", "1", "1"})), (Lines{"0", "<>"}));
    EXPECT_EQ(all(format("KVCAT", "&uf('+1')", {"1", "1"})), Lines{"0"});
    EXPECT_EQ(all(format("KVCAT", "!'<',g1,'>'", {"1", "1"})), (Lines{"0", "<>"}));
}

TEST_F(FormatTest, SearchAndSumCountsStudents) {
    const auto sum = [&](const std::string &argument) {
        return all(format("KVCAT", "!&uf('D" + argument + "')", {"1", "1"}));
    };
    EXPECT_EQ(sum("VUZ,|?ФИТ-09.03.01-Б-Д/О-1-|,v68^Z"), (Lines{"0", "35"}));
    EXPECT_EQ(sum("vuz,|?ЭФ-$|,v68^Z"), (Lines{"0", "489"}));
    // The autumn filter: odd semesters only.
    EXPECT_EQ(sum("VUZ,|?ЭФ-$|,if val(v68^F)=1 or val(v68^F)=3 or val(v68^F)=5 or val(v68^F)=7 "
                  "then v68^Z fi"),
              (Lines{"0", "245"}));
    EXPECT_EQ(sum("VUZ,|?НЕТ-|,v68^Z"), (Lines{"0", "0"}));
    // A malformed argument or an unknown database: no output.
    EXPECT_EQ(sum("VUZ,?ЭФ-$,v68^Z"), Lines{"0"});
    EXPECT_EQ(sum("NOSUCH,|?ЭФ-$|,v68^Z"), Lines{"0"});
    // A format that fails over a hit fails the run.
    EXPECT_EQ(sum("VUZ,|?ЭФ-$|,(v68^Z"), Lines{"-1007"});
    EXPECT_NE(log().find("format error 98"), std::string::npos);
}

TEST_F(FormatTest, FormatFilesAreReadAgainWhenTheyChange) {
    ASSERT_EQ(client.send("L", {"10.KVCAT.&outer.pft&'<',\x1C"
                                "inner\x1D,'>'"})
                  .line(0),
              "0");
    ASSERT_EQ(client.send("L", {"10.KVCAT.&inner.pft&'a'"}).line(0), "0");
    EXPECT_EQ(all(format("KVCAT", "@outer", {"1", "1"})), (Lines{"0", "<a>"}));
    // Written with "L": the next request reads it.
    ASSERT_EQ(client.send("L", {"10.KVCAT.&inner.pft&'b'"}).line(0), "0");
    EXPECT_EQ(all(format("KVCAT", "@outer", {"1", "1"})), (Lines{"0", "<b>"}));
    // Changed on disk by someone else: the included file is looked at again.
    QFile inner(server.folder() + "/databases/KVCAT/inner.pft");
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly | QIODevice::Truncate));
    inner.write("'ccc'");
    inner.close();
    EXPECT_EQ(all(format("KVCAT", "@outer", {"1", "1"})), (Lines{"0", "<ccc>"}));
    // A missing file is noted in every request that needs it.
    format("KVCAT", "@nosuch", {"1", "1"});
    format("KVCAT", "@nosuch", {"1", "1"});
    const std::string text = log();
    const auto first = text.find("format file nosuch.pft not found");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("format file nosuch.pft not found", first + 1), std::string::npos);
}

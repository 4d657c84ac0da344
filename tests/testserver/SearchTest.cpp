// Dictionary ("H", "P"), postings ("I") and search ("K") of the test server.
#include "TestClient.h"
#include "common/Codecs.h"
#include "testserver/InvertedFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kvts::test;

namespace {

std::vector<std::string> tail(const Answer &answer, int from) {
    std::vector<std::string> out;
    for (int i = from; i < answer.lines.Count(); ++i)
        out.push_back(answer.line(i));
    return out;
}

class SearchTest : public LoggedInServerTest {
protected:
    Answer search(const std::string &expression, const std::string &count = "0",
                  const std::string &first = "1", const std::string &format = "") {
        return client.send("K", {"KVCAT", expression, count, first, format});
    }
    std::vector<std::string> hits(const std::string &expression) {
        const Answer answer = search(expression);
        EXPECT_EQ(answer.line(0), "0") << expression;
        EXPECT_EQ(answer.line(1), std::to_string(answer.lines.Count() - 2)) << expression;
        return tail(answer, 2);
    }
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(SearchTest, Operators) {
    struct Case {
        const char *expression;
        Lines mfns;
    };
    const Case cases[] = {
        {"\"A=СЕРГЕЕВ\"", {"28", "30"}},
        {"A=СЕРГЕЕВ", {"28", "30"}},
        {"\"a=сергеев\"", {"28", "30"}},
        {"\"K=АНАЛИЗ\"", {"1", "3", "22", "47", "48"}},
        {"\"K=АНАЛИЗ$\"", {"1", "2", "3", "22", "47", "48"}},
        {"\"K=АНАЛИЗ\" * \"A=ЛАЗАРЕВА\"", {"47"}},
        {"\"K=АНАЛИЗ\" ^ \"DISC=МАТЕМАТИЧЕСКИЙ АНАЛИЗ\"", {"22", "47", "48"}},
        {"\"A=СЕРГЕЕВ\" + \"A=ФРОЛОВ\"", {"26", "28", "30", "42"}},
        {"\"A=СЕРГЕЕВ\" + \"A=ФРОЛОВ\" * \"K=АУДИТ\"", {"28", "30", "42"}},
        {"(\"A=СЕРГЕЕВ\" + \"A=ФРОЛОВ\") * \"K=АУДИТ\"", {"42"}},
        {"\"FAK=ЭФ\" * \"SPEC=09.03.01\"", {"1", "2", "3", "4", "5", "18", "19", "20"}},
        {"\"FAK=ЭФ\" (F) \"SPEC=09.03.01\"", {}},
        {"\"SPEC=09.03.01\" (F) \"SEM=2\"", {"11", "12", "13", "14", "15"}},
        {"\"A=НИКТО\"", {}},
        // Several terms united at once: repeats and terms without hits change nothing.
        {"\"A=НИКТО\" + \"A=СЕРГЕЕВ\" + \"A=ФРОЛОВ\" + \"A=СЕРГЕЕВ\" + \"K=АУДИТ\"",
         {"26", "28", "30", "42", "43"}},
        {"\"A=ФРОЛОВ\" + \"A=СЕРГЕЕВ\" * \"K=АУДИТ\" + \"A=ЛАЗАРЕВА\"", {"26", "42", "43", "47"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hits(c.expression), c.mfns) << c.expression;
}

TEST_F(SearchTest, SyntaxErrorsAnswerMinus1003) {
    for (const char *expression :
         {"", "\"A=СЕРГЕЕВ", "(\"A=X\"", "\"A=X\" +", "\"A=X\" \"A=Y\"", "\"\""})
        EXPECT_EQ(search(expression).line(0), "-1003") << expression;
    EXPECT_EQ(client.send("K", {"NOSUCH", "A=X", "0", "1", ""}).line(0), "-1001");
}

TEST_F(SearchTest, ParenthesesNestAHundredDeep) {
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '(') + "\"A=СЕРГЕЕВ\"" +
               std::string(static_cast<std::size_t>(depth), ')');
    };
    EXPECT_EQ(hits(nested(100)), (Lines{"28", "30"}));
    // Deeper nesting is refused before it can exhaust the server's stack.
    EXPECT_EQ(search(nested(101)).line(0), "-1003");
    EXPECT_EQ(search(nested(30000)).line(0), "-1003");
    EXPECT_EQ(search(std::string(30000, '(')).line(0), "-1003");
}

TEST_F(SearchTest, CountAndFirstChooseThePortion) {
    const std::string query = "\"K=АНАЛИЗ$\"";
    struct Case {
        const char *count, *first;
        Lines lines;
    };
    const Case cases[] = {
        {"0", "0", {"0", "6"}}, // the total only
        {"0", "1", {"0", "6", "1", "2", "3", "22", "47", "48"}},
        {"2", "1", {"0", "6", "1", "2"}},
        {"2", "5", {"0", "6", "47", "48"}},
        {"10", "6", {"0", "6", "48"}},
        {"10", "7", {"0", "6"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tail(search(query, c.count, c.first), 0), c.lines) << c.count << " " << c.first;
}

TEST_F(SearchTest, HitsFormattedWithMfnCarryTheBareMfn) {
    EXPECT_EQ(tail(search("\"A=СЕРГЕЕВ\"", "0", "1", "mfn"), 0),
              (Lines{"0", "2", "28#28", "30#30"}));
}

TEST_F(SearchTest, SearchExLimitsMfnsAndKeepsWhatTheSequentialFormatAccepts) {
    const Answer limited =
        client.send("K", {"KVCAT", "\"K=АНАЛИЗ$\"", "0", "1", "", "2", "22", ""});
    EXPECT_EQ(tail(limited, 0), (Lines{"0", "3", "2", "3", "22"}));
    // The sequential format keeps the hits for which it gives "1" (here the
    // books published by Лань, all but MFN 2), in 8-bit text as the
    // workstation sends it; the total counts the kept hits.
    const std::string lan = Utf8ToAnsiText("if v210^c='Лань' then '1' fi");
    EXPECT_EQ(tail(client.send("K", {"KVCAT", "\"K=АНАЛИЗ$\"", "0", "1", "", "0", "0", lan}), 0),
              (Lines{"0", "5", "1", "3", "22", "47", "48"}));
    EXPECT_EQ(tail(client.send("K", {"KVCAT", "\"K=АНАЛИЗ$\"", "1", "2", "mfn", "0", "0", lan}), 0),
              (Lines{"0", "5", "3#3"}));
    // Without an expression it goes through every record within the bounds.
    EXPECT_EQ(
        tail(client.send("K", {"RDR", "", "0", "1", "", "40", "0", "!if v90^N<>'' then ' 1 ' fi"}),
             0),
        (Lines{"0", "3", "54", "55", "56"}));
    // A format that loops (a function that always writes keeps its repeat
    // group going) ends at the formatter's limit of passes with an error.
    EXPECT_EQ(
        tail(client.send("K", {"KVCAT", "\"K=АНАЛИЗ$\"", "0", "1", "", "0", "0", "!(&uf('+D'))"}),
             0),
        Lines{"-1007"});
    // A format that fails, or one the server cannot run, answers its code.
    EXPECT_EQ(
        tail(client.send("K", {"KVCAT", "\"K=АНАЛИЗ$\"", "0", "1", "", "0", "0", "(v910"}), 0),
        Lines{"-1007"});
}

TEST_F(SearchTest, TermsForwardAndBackward) {
    EXPECT_EQ(tail(client.send("H", {"KVCAT", "A=СЕ", "3"}), 0),
              (Lines{"0", "2#A=СЕРГЕЕВ", "1#A=СОЛОВЬЁВ", "2#A=СТЕПАНОВ"}));
    // The start term is upper-cased; backward reading includes it.
    EXPECT_EQ(tail(client.send("P", {"KVCAT", "a=сергеев", "2"}), 0),
              (Lines{"0", "2#A=СЕРГЕЕВ", "1#A=РОМАНОВА"}));
    EXPECT_EQ(tail(client.send("P", {"KVCAT", "A=СЕРГЕЕВА", "1"}), 0), (Lines{"0", "2#A=СЕРГЕЕВ"}));
    // At the dictionary's end the portion is short, and empty beyond it.
    EXPECT_EQ(tail(client.send("H", {"KVCAT", "VO=М", "5"}), 0), (Lines{"0", "2#VO=М"}));
    EXPECT_EQ(tail(client.send("H", {"KVCAT", "ZZZ", "5"}), 0), Lines{"0"});
    EXPECT_EQ(tail(client.send("P", {"KVCAT", "", "5"}), 0), Lines{"0"});
    // A count below 1 asks for the default portion of 100 terms.
    EXPECT_EQ(client.send("H", {"KVCAT", "A=", "0"}).lines.Count(), 101);
}

TEST_F(SearchTest, FormattedTermsCarryTheFirstPostingAndTheTerm) {
    EXPECT_EQ(tail(client.send("H", {"KVCAT", "A=СЕРГЕЕВ", "1", "*"}), 0),
              (Lines{"0", "2#" + wire("28#700#1#1\r\nA=СЕРГЕЕВ")}));
    EXPECT_EQ(tail(client.send("P", {"KVCAT", "K=АНАЛИЗ", "1", "mfn"}), 0),
              (Lines{"0", "5#" + wire("1#200#1#2\r\nK=АНАЛИЗ\r\n1")}));
}

TEST_F(SearchTest, PostingsInThreeForms) {
    EXPECT_EQ(tail(client.send("I", {"KVCAT", "10", "1", "", "A=СЕРГЕЕВ"}), 0),
              (Lines{"0", "28#700#1#1", "30#700#1#1"}));
    EXPECT_EQ(tail(client.send("I", {"KVCAT", "1", "2", "", "K=АНАЛИЗ"}), 0),
              (Lines{"0", "3#200#1#2"}));
    EXPECT_EQ(tail(client.send("I", {"KVCAT", "1", "3", "", "K=АНАЛИЗ"}), 0),
              (Lines{"0", "22#200#1#4"}));
    // With a format every posting carries its record's formatted text.
    EXPECT_EQ(tail(client.send("I", {"KVCAT", "0", "1", "mfn", "A=СЕРГЕЕВ"}), 0),
              (Lines{"0", "28#700#1#1#28", "30#700#1#1#30"}));
    // Count and first 0 without a format: the number of postings of each term.
    EXPECT_EQ(tail(client.send("I", {"KVCAT", "0", "0", "", "A=СЕРГЕЕВ", "A=НИКТО", "V=PAZK"}), 0),
              (Lines{"0", "2#28#700#1#1", "0#", "53#1#920#1#1"}));
    EXPECT_EQ(tail(client.send("I", {"KVCAT", "10", "1", "", "A=НИКТО"}), 0), Lines{"0"});
}

TEST_F(SearchTest, UniversityKeysFollowTheRecordKinds) {
    const auto count = [&](const std::string &query) {
        return client.send("K", {"VUZ", query, "0", "0", ""}).line(1);
    };
    EXPECT_EQ(count("\"FFO=ФИТ-Д/О\""), "1");
    EXPECT_EQ(count("\"V=DISC\""), "23");
    EXPECT_EQ(count("\"V=VUZ\" * \"VSPEC=09.03.04\""), "8");
    EXPECT_EQ(count("\"VSEM=3\" * \"VFAK=ЭФ\""), "3");
    EXPECT_EQ(count("\"DISCKH=ПИ\""), "11"); // discipline records only, not the faculty's field 5
    EXPECT_EQ(count("\"KAFCH=ПИ\""), "2");   // and the branch's
    // Contingent keys: faculty, speciality, level, form and semester, each followed by "-".
    EXPECT_EQ(count("\"?ФИТ-09.03.01-Б-Д/О-1-\""), "2"); // with the branch's
    EXPECT_EQ(count("\"?ЭФ-$\""), "20");
    EXPECT_EQ(client.send("K", {"RDR", "\"VSPEC=38.03.01\" * \"VSEM=5\"", "0", "0", ""}).line(1),
              "3");
}

TEST_F(SearchTest, KeysWithoutPrefixAndJoinedSubfields) {
    // A reader's contingent key: faculty, direction, speciality, level, form, "-S", semester.
    EXPECT_EQ(client.send("K", {"RDR", "\"?ФИТ09.03.01БД/О-S1\"", "0", "0", ""}).line(1), "5");
    EXPECT_EQ(client.send("K", {"RDR", "\"?ФИТ09.04.01МД/О-S$\"", "0", "0", ""}).line(1), "3");
    // The half-year link of a contingent, as field 691 ^0 and ^9 hold it.
    EXPECT_EQ(client.send("K", {"VUZ", "\"!ФИТ09.03.01БД/О-S1\"", "0", "0", ""}).line(1), "2");
    // The work database finds a run's records by the bare run number.
    const std::string record = "0#0\x1F\x1E"
                               "0#0\x1F\x1E"
                               "920#123456\x1F\x1E"
                               "1#строка";
    ASSERT_EQ(client.send("D", {"WORK", "0", "1", record}).line(0), "1");
    EXPECT_EQ(tail(client.send("K", {"WORK", "\"123456\"", "0", "1", ""}), 0),
              (Lines{"0", "1", "1"}));
}

TEST(KeyTableTest, JoinedKeysNeedCodesOrQuotedLiterals) {
    QTemporaryDir dir;
    for (const char *mode : {"concat:A,'-S", "concat:AB", "concat:A,", "concat:A,'x'yz", "right:0",
                             "join:98,x", "whole !^", "whole 920", "whole !0"}) {
        QFile file(dir.path() + "/index.keys");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("? 90 - ") + mode + "\n");
        file.close();
        std::vector<kvts::KeyRule> rules;
        QString error;
        EXPECT_FALSE(kvts::loadKeyTable(dir.path() + "/index.keys", rules, error)) << mode;
    }
}

TEST_F(SearchTest, CurriculumAndPickerKeysFindTheirRecords) {
    struct Case {
        const char *database;
        const char *query;
        Lines mfns;
    };
    const Case cases[] = {
        // Faculty records: faculty and branch written together before the form.
        {"VUZ", "\"FFO=ФИТКФ-Д/О\"", {"64"}},
        {"VUZ", "\"FFO=ЭФ-З/О\"", {"65"}},
        // A faculty's contingents without and with a branch.
        {"VUZ", "\"VFAKF=ФИТ\"", {"62", "63"}},
        {"VUZ", "\"VFAK=ФИТ\" * \"VSEM=1\" * \"VSPEC=09.03.01\"", {"23"}},
        // "!" + faculty + form, with "-S" + semester for a semester.
        {"VUZ", "\"!ЭФЗ/О-S3\"", {"60"}},
        {"VUZ", "\"!ЭФЗ/О\"", {"58", "59", "60", "61"}},
        // Disciplines by the faculty of their contingents and by a semester of
        // one character after a blank.
        {"VUZ", "\"DSS= 5\" * \"DFAK=ФИТ\"", {"16", "66"}},
        {"VUZ", "\"DFAKF=ФИТ\"", {"67"}},
        {"VUZ", "\"WP=Д22\"", {"68"}},
        // The rubricator: "G=" alone the first level, "G=" + code the sub-rubrics.
        {"HELP", "\"G=\"", {"1", "6", "11"}},
        {"HELP", "\"G=01.05\"", {"3", "4"}},
        {"HELP", "\"K=МАТЕМАТИКА\"", {"2"}},
        {"KVCAT", "\"R=01.05.07\"", {"1", "2"}},
        {"KVCAT", "\"GLOB\"", {"54"}},
        // The thesaurus: "U=" alone the top-level descriptors; the cycle pair has none.
        {"TEZ", "\"U=\"", {"1", "8"}},
        {"TEZ", "\"U=ИНФОРМАТИКА\"", {"2", "4"}},
        {"TEZ", "\"U=ВЫЧИСЛИТЕЛЬНЫЕ МАШИНЫ\"", {"13"}},
        {"TEZ", "\"T=СУБД\"", {"5"}},
        {"ATHRA", "\"K=ПУШКИН\"", {"4"}},
    };
    for (const Case &c : cases) {
        const Answer answer = client.send("K", {c.database, c.query, "0", "1", ""});
        EXPECT_EQ(tail(answer, 2), c.mfns) << c.database << " " << c.query;
    }
    // Postings of an authority term carry the heading's tag and occurrence.
    EXPECT_EQ(tail(client.send("I", {"ATHRA", "0", "1", "", "A=ПУШКИН, А. С."}), 0),
              (Lines{"0", "4#410#2#1"}));
}

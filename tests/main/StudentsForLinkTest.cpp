// Students per link key: splitting and matching of keys and lines, and the
// count against the test server program over contingents the test adds to the
// university database.
#include "main/StudentsForLink.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "format/FormatBackends.h"
#include "format/Formatter.h"
#include "main/WorkstationSettings.h"
#include "provision/ProvisionHelpers.h"
#include "server/Commands.h"
#include "tests/main/Lines.h"
#include "tests/server/WaitFormFixture.h"

#include <gtest/gtest.h>

namespace {

using Parts = std::array<std::string, 7>;

Parts ansiParts(std::initializer_list<const char *> utf8) {
    Parts parts;
    std::size_t i = 0;
    for (const char *p : utf8)
        parts[i++] = Utf8ToAnsiText(p);
    return parts;
}

// Contingents of a faculty of the test's own: ^O form, ^F semester, ^C
// speciality, ^V level, ^Z students. The first two share semester 1, the
// second without a speciality (the broader line); 01.01 and 01.01.02 share
// semester 3; the two of semester 5 hold a number and a word.
const char *const kContingents[] = {
    "^AТСТ^OД/О^F1^C01.01^VБ^Z10",    "^AТСТ^OД/О^F1^VБ^Z7",        "^AТСТ^OД/О^F2^C01.01^VБ^Z5",
    "^AТСТ^OЗ/О^F1^C01.01^VБ^Z3",     "^AТСТ^OД/О^F3^C01.01^VБ^Z2", "^AТСТ^OД/О^F3^C01.01.02^VБ^Z6",
    "^AТСТ^OД/О^F5^C01.01^VБ^Zмного", "^AТСТ^OД/О^F5^C01.01^VБ^Z8",
};

class StudentsForLinkTest : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        ResetFormatter();
        UseServerForFormats();
        logIn();
        for (const char *contingent : kContingents)
            ASSERT_GT(addRecord("VUZ", {{920, "VUZ"}, {68, contingent}}), 0);
    }
    void TearDown() override {
        Formatter().server = nullptr;
        Formatter().files = nullptr;
        resetClientConfigurationForTest();
        TestServerWaitFormTest::TearDown();
    }
};

} // namespace

TEST(LinkKeyParts, SplitAndMatch) {
    // Only parts followed by the separator count in a key, at most seven.
    EXPECT_EQ(SplitLinkKey(Utf8ToAnsiText("кф!д/о!"), '!'), ansiParts({"КФ", "Д/О"}));
    EXPECT_EQ(SplitLinkKey(Utf8ToAnsiText("!Д/О!З/О"), '!'), ansiParts({"", "Д/О"}));
    EXPECT_EQ(SplitLinkKey("1!2!3!4!5!6!7!8!9!", '!'), (Parts{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(SplitLinkKey("", '!'), Parts{});

    // A line's last part needs no separator; the semester part and that last
    // part keep their case.
    EXPECT_EQ(SplitLinkLine(Utf8ToAnsiText("кф!д/о!тст!1а!б!01.01!x"), '!'),
              ansiParts({"КФ", "Д/О", "ТСТ", "1а", "Б", "01.01", "x"}));
    EXPECT_EQ(SplitLinkLine(Utf8ToAnsiText("!д/о!тст!1!б!01.01!!"), '!'),
              ansiParts({"", "Д/О", "ТСТ", "1", "Б", "01.01", ""}));
    EXPECT_EQ(SplitLinkLine(Utf8ToAnsiText("a!b!c!d!e!f!g!h"), '!'),
              (Parts{"A", "B", "C", "d", "E", "F", "G"}));

    struct Case {
        const char *key;
        const char *line;
        bool matches;
    };
    const Case cases[] = {
        {"!!!!!!!!", "!Д/О!ТСТ!1!Б!01.01!!", true},
        {"!!!!!!!!", "КФ!Д/О!ТСТ!1!Б!01.01!!", false},
        {"", "!Д/О!ТСТ!1!Б!01.01!!", true},
        {"", "КФ!Д/О!", false},
        {"кф!!!!!!!!", "КФ!Д/О!ТСТ!1!Б!01.01!!", true},
        {"!З/О!", "!Д/О!ТСТ!1!Б!01.01!!", false},
        // Compared without regard to ASCII case only: a semester part with a
        // Cyrillic letter keeps its case and misses an upper-cased key.
        {"!!!1A!", "!!!1a!", true},
        {"!!!1А!", "!!!1а!", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinkLineMatches(SplitLinkKey(Utf8ToAnsiText(c.key), '!'),
                                  SplitLinkLine(Utf8ToAnsiText(c.line), '!')),
                  c.matches)
            << c.key << " / " << c.line;
}

TEST(LinkKeyParts, StudentsFormatBySemester) {
    const Parts parts = ansiParts({"КФ", "Д/О", "ТСТ", "1", "Б", "01.01", "МАГ"});
    EXPECT_EQ(LinkStudentsFormat("VUZ", "o", parts).Text,
              Utf8ToAnsiText("&uf('DVUZ,|\"?ТСТ-МАГ-01.01-Б-Д/О-1-\"|,if val(v68^F)=0 or "
                             "val(v68^F)=1 or val(v68^F)=3 or val(v68^F)=5 or val(v68^F)=7 or "
                             "val(v68^F)=9 or val(v68^F)=11 or val(v68^F)=13 then v68^Z fi')"));
    EXPECT_EQ(LinkStudentsFormat("VUZ", "X", ansiParts({"", "", "ТСТ"})).Text,
              Utf8ToAnsiText("&uf('DVUZ,|\"?ТСТ-\"|,v68^z')"));
    // An apostrophe stays, a literal of its own; a value that would end the key
    // or its term is refused, never altered.
    EXPECT_EQ(LinkStudentsFormat("VUZ", "", Parts{"", "", "A'B"}).Text,
              "&uf('DVUZ,|\"?A'`'`'B-\"|,v68^z')");
    EXPECT_EQ(LinkStudentsFormat("VUZ", "", Parts{"", "", "A|B"}).Fault, TValueFault::Delimiter);
    EXPECT_EQ(LinkStudentsFormat("VUZ", "", Parts{"", "", "A\"B"}).Fault, TValueFault::DoubleQuote);
}

TEST_F(StudentsForLinkTest, CountsEachLineOnceAndLeavesCoveredLinesOut) {
    const std::string a = "!Д/О!ТСТ!1!Б!01.01!!";      // 10 in autumn
    const std::string b = "!Д/О!ТСТ!1!Б!!!";           // 7, covers a
    const std::string c = "!Д/О!ТСТ!2!Б!01.01!!";      // 5 in spring
    const std::string d = "!З/О!ТСТ!1!Б!01.01!!";      // 3
    const std::string e = "КФ!Д/О!ТСТ!1!Б!01.01!!";    // a branch's line: a's contingents
    const std::string s3 = "!Д/О!ТСТ!3!Б!01.01!!";     // 2, covers s32 by its speciality
    const std::string s32 = "!Д/О!ТСТ!3!Б!01.01.02!!"; // 6
    const std::string s5 = "!Д/О!ТСТ!5!Б!01.01!!";     // 8 and a count that is no number
    const std::string none = "!Д/О!ТСТ!!Б!!!";         // no such contingent: covers nothing
    struct Case {
        const char *name;
        const char *key;
        const char *halfYear;
        std::vector<std::string> lines;
        const char *modeSpec;
        int expected;
    };
    const Case cases[] = {
        {"one line", "!!!!!!!!", "O", {a}, "", 10},
        {"equal lines counted once", "!!!!!!!!", "O", {a, a}, "", 10},
        {"equal lines once without covering too", "!!!!!!!!", "O", {a, "", a}, "5", 10},
        {"the broader line covers", "!Д/О!", "O", {a, b}, "", 7},
        {"and in the other order", "!Д/О!", "O", {b, a}, "1", 7},
        {"covering off", "!Д/О!", "O", {a, b}, "2", 17},
        // An equal line ends the look at R and R is counted, even when a line
        // looked at before it covers R: the same lines in either order.
        {"an equal line after a covering one", "!Д/О!", "O", {b, a, a}, "", 17},
        {"an equal line before a covering one", "!Д/О!", "O", {a, a, b}, "", 17},
        {"a speciality within another covers it", "!!!!!!!!", "O", {s32, s3}, "0", 2},
        {"nothing covers without covering", "!!!!!!!!", "O", {s32, s3}, "7", 8},
        {"a line without students covers nothing", "!!!!!!!!", "O", {none, a}, "", 10},
        {"autumn", "!!!!!!!!", "O", {a, c}, "", 10},
        {"spring", "!!!!!!!!", "v", {a, c}, "", 5},
        {"every semester", "!!!!!!!!", "", {a, c}, "", 15},
        {"the key's form of study", "!З/О!", "O", {a, d}, "", 3},
        {"a branch key takes the branch's lines", "КФ!!!!!!!!", "O", {a, e}, "", 10},
        {"more than seven parts", "!Д/О!ТСТ!1!Б!01.01!!!extra!", "O", {a, d}, "", 10},
        {"a last key part without separator is dropped", "!Д/О!З/О", "O", {a, d}, "", 10},
        {"an empty key", "", "O", {a, e}, "", 10},
        {"a count that is no number adds 0", "!!!!!!!!", "O", {s5}, "", 8},
        {"no lines", "!!!!!!!!", "O", {}, "", 0},
    };
    for (const Case &tc : cases) {
        WorkstationIni().WriteString("Main", "DefaultModeSpec", tc.modeSpec);
        std::string lines;
        for (const std::string &line : tc.lines)
            lines += Utf8ToAnsiText(line.c_str()) + "\r\n";
        const TStudentCount counted =
            CountStudentsForLink("VUZ", tc.halfYear, Utf8ToAnsiText(tc.key), '!', lines);
        EXPECT_TRUE(counted.Ok()) << tc.name << ": " << counted.Failure;
        EXPECT_EQ(counted.Students, tc.expected) << tc.name;
    }
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

// Lines made from the server's texts: a contingent whose value code page 1251
// cannot carry (bytes that are not UTF-8, a character the page lacks) is not
// counted as none but fails the count that takes its line, naming it; a key
// that leaves its line out counts the others.
TEST_F(StudentsForLinkTest, ALineOfAValueTheCodePageCannotCarryFailsTheCount) {
    TLinkLines lines;
    lines.Add("^AТСТ^OД/О^F1^C01.01^VБ^Z10", "LOAFVCN", '!');
    lines.Add("^AX\xFF\xFEY^OД/О^F1^C01.01^VБ", "LOAFVCN", '!');
    lines.Add("^AТСТ^OД/О^F1^C01.01^VБ^N日本", "LOAFVCN", '!');
    ASSERT_EQ(lines.Refused.size(), 2u);
    EXPECT_EQ(lines.Refused[0].first, 1);
    EXPECT_EQ(lines.Refused[1].first, 2);
    const TStudentCount all = CountStudentsForLink("VUZ", "O", "!!!!!!!!", '!', lines);
    EXPECT_FALSE(all.Ok());
    EXPECT_NE(all.Failure.find("контингент не подсчитан: Значение \"X"), std::string::npos)
        << all.Failure;
    TLinkLines plain;
    plain.Add("^AТСТ^OД/О^F1^C01.01^VБ^Z10", "LOAFVCN", '!');
    plain.Add("^AX\xFF\xFEY^OД/О^F1^C01.01^VБ", "LOAFVCN", '!');
    const TStudentCount own =
        CountStudentsForLink("VUZ", "O", Utf8ToAnsiText("!!ТСТ!!!!!!"), '!', plain);
    EXPECT_TRUE(own.Ok()) << own.Failure;
    EXPECT_EQ(own.Students, 10);
}

TEST_F(StudentsForLinkTest, AskTheServerOncePerMatchingLine) {
    const int before = queries();
    const std::string lines = Utf8ToAnsiText("КФ!Д/О!ТСТ!1!Б!01.01!!\r\n!Д/О!ТСТ!1!Б!01.01!!\r\n"
                                             "!З/О!ТСТ!1!Б!01.01!!\r\n\r\n");
    EXPECT_EQ(CountStudentsForLink("VUZ", "O", Utf8ToAnsiText("!!!!!!!!"), '!', lines).Students,
              13);
    EXPECT_EQ(queries() - before, 2);
    EXPECT_EQ(CountStudentsForLink("VUZ", "O", Utf8ToAnsiText("ЛФ!!!!!!!!"), '!', lines).Students,
              0);
    EXPECT_EQ(queries() - before, 2);
}

// Without readers access a filter narrows the contingents first: those it
// leaves must carry numbers of students, or nothing is counted.
TEST_F(StudentsForLinkTest, AFilterChecksTheContingentsItLeaves) {
    TWorkstationSettings settings;
    const TSearchQuery query = SearchTerm("VFAK=", "ТСТ");
    const struct {
        const char *name;
        TSequentialCondition filter;
        int expected;
    } cases[] = {
        {"no filter", {}, 41},
        {"a speciality with students", TSequentialCondition("v68^C: ") + JobLiteral("01.01.02"),
         41},
        {"nothing left by the filter", TSequentialCondition("v68^C: ") + JobLiteral("09.09"), 0},
    };
    for (const auto &c : cases) {
        const TStudentCount counted =
            CountStudents(settings, false, true, true, query, c.filter, std::string(), "0", 0);
        EXPECT_TRUE(counted.Ok()) << c.name << ": " << counted.Failure;
        EXPECT_EQ(counted.Students, c.expected) << c.name;
    }
}

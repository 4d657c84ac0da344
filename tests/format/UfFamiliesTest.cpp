// The identifier, text, date and output-pass codes called from formats over
// the fixture record, through the dispatcher.
#include "FormatFixture.h"
#include "format/FormatRunner.h"
#include "format/UfTextCodes.h"

#include <gtest/gtest.h>

namespace {

// Tests the codes through the formatter. The clock is fixed at 2024-03-05 14:07:09, so date codes
// give fixed results. The counter starts from reset. TearDown puts back a clock that reads the
// current time.
class UfFamilies : public ::testing::Test {
protected:
    void SetUp() override {
        resetFormatterForTest();
        ResetUfCounter();
        UfClock() = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    }
    void TearDown() override {
        UfClock() = [] { return QDateTime::currentDateTime(); };
        resetFormatterForTest();
    }
    // The output of a UTF-8 format as one text, lines joined by "|".
    std::string run(const std::string &format, int expectedCode = 0) {
        // Each call runs the format with a "!" prefix, like the other format tests. The expected
        // return code defaults to 0.
        TStringList lines;
        Formatter().maxCycle = 10;
        EXPECT_EQ(FormatRecordLocal(record, "IBIS", "!" + format, lines), expectedCode) << format;
        // The result comes back joined by "|", so a multi-line result such as '+9T007/009' reads
        // "007|008|009".
        return lines.Join("|");
    }
    TStringList record = formatFixtureRecord();
};

TEST_F(UfFamilies, CodesRunFromFormats) {
    struct Case {
        const char *format;
        const char *expected;
    };
    // Date rows use the fixed clock, so '3' gives 20240305 and '361' gives январь. '+90' gives 0
    // outside a repeating group and the repeat number 1 to 3 inside it.
    const Case cases[] = {
        {"&uf('C978-5-699-12014-7'),&uf('c1234-5678')", "01"},
        {"&uf('+9x1990'),' ',&uf('+9RMCMXC'),' ',&uf('+9rIIII')", "MCMXC 1990 -1"},
        {"&uf('3J17000215'),' ',&uf('3'),' ',&uf('361'),' ',&uf('3a')",
         "17000225 20240305 январь "},
        {"&uf('3B20240228 -2'),' ',&uf('3C20240301 20240228')", "20240226 2"},
        {"&uf('G0#ab12cd'),' ',&uf('g2^',v200)", "ab aTitle^eSub"},
        {"&uf('+3t-7,2'),' ',&uf('+3+a+b')", "-3 a%2Bb"},
        {"&uf('+C',v22),' ',&uf('+cINV-0099')", "<Der=The> Kunst INV-100"},
        {"&uf('T0',v700^a)", "Ivanov"},
        {"&uf('B',v200^a),' ',&uf(',Война и мир')", "TITLE Вим"},
        {"&uf('H',v21),' ',&uf('+HABCDEFGH')", "<The> 2ABCEFG"},
        {"&uf('s5a'),&uf('S2A')", "57"},
        {"&uf('+9Z2'),' ',&uf('+95',v700^a)", "second 6"},
        {"&uf('+90'),(v10,if p(v10) then '=',&uf('+90'),# fi)", "0first=1|second=2|third=3"},
        {"&uf('+9T007/009')", "007|008|009"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.format), c.expected) << c.format;
}

TEST_F(UfFamilies, ImpossibleDatesAndDivisionByZeroEndTheRun) {
    // The cases are February 30, a division by zero, and month 13. Each fails the run with
    // kFmtFunctionFailed, yet keeps the 'a' written before the call.
    for (const char *format :
         {"'a',&uf('3J17000230')", "'a',&uf('+3T7,0')", "'a',&uf('3B20241301 1')"})
        EXPECT_EQ(run(format, kFmtFunctionFailed), "a") << format;
}

TEST_F(UfFamilies, OutputPassesSwitchedOnByCodes) {
    // Each flag changes the whole output of that run: '!' and '.' tidy the RTF, '+F' strips it
    // down to plain text, and '[' reworks the [[ ]] marks.
    EXPECT_EQ(run("&uf('!'),'{\\rtf1 a..b. - \\par}'"), "{\\rtf1 a.b\\par}");
    EXPECT_EQ(run("&uf('.'),'{\\rtf1 a..b}'"), "{\\rtf1 a.b}");
    EXPECT_EQ(run("&uf('+F'),'{\\rtf1 \\b ',v200^a,'\\b0 }'"), "Title");
    EXPECT_EQ(run("&uf('['),'{\\rtf1 [[b]]x[[/b]] [[3]]}'"), "{\\rtf1 x  ... }");
    // The flags live for one run only.
    EXPECT_EQ(run("'{\\rtf1 a..b [[b]]}'"), "{\\rtf1 a..b \\b }");
    // In a table row only the part from the first cell on is tidied.
    EXPECT_EQ(run("&uf('!'),'a..&&&&&b..'"), "a..&&&&&b.");
}

} // namespace

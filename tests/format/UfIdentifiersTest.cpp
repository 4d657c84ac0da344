// Identifiers, keys, numbering and the counter, over tables of cases.
#include "format/UfIdentifiers.h"
#include "FormatFixture.h"
#include "common/Codecs.h"
#include "format/FormatBackends.h"
#include "server/ServerFiles.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// A server text file of database IBIS, path 10, as the client file cache holds it.
void putMenu(const std::string &name, std::initializer_list<const char *> utf8Lines) {
    // Lines are converted from UTF-8 to the ANSI code page before caching. The key uses path 10
    // and database IBIS, the one the menu lookups below pass.
    TStringList lines;
    for (const char *line : utf8Lines)
        lines.Append(Utf8ToAnsiText(line));
    FileCache().PutText(TServerFileCache::Key(ServerFileReference("10", "IBIS", name)), lines);
}

TEST(UfIdentifiers, IsbnAndIssnChecks) {
    // "0" means the check holds. For 978-5-699-12014-7 the first twelve digits, weighted 1,3,1,3…,
    // sum to 113, and 10 − 3 = 7 matches the last digit. For ISSN 1234-5679, weights 8 down to 2
    // give 112, 112 mod 11 = 2, and 11 − 2 = 9.
    expectAll(UfCheckIsbnIssn, {
                                   {"978-5-699-12014-7", "0"},
                                   {"978-5-699-12014-8", "1"},
                                   {"9780000000040", "0"}, // sum a multiple of 10, check digit 0
                                   {"978-5-699-1201-4-7", "0"}, // dashes anywhere
                                   {"978-5-699-12014-77", "1"},
                                   {"978-5-699-1201A-7", "1"},
                                   {"0-8044-2957-X", "0"}, // ISBN-10 with X
                                   {"0-8044-2957-9", "1"},
                                   {"5-7050-0021-7", "1"},
                                   {"1234-5679", "0"}, // ISSN
                                   {"1234-5678", "1"},
                                   {"1234-567", "1"},  // runs out before weight 1
                                   {"0000-0000", "1"}, // a sum of 0 never checks
                                   {"", "1"},
                               });
}

TEST(UfIdentifiers, JulianDatesAndRomanNumerals) {
    // The gap between calendars grows from 10 to 11 days at Julian 1700-02-29, and Julian
    // 2000-02-29 lies 13 days behind.
    expectAll(UfJulianToGregorian, {
                                       {"17000215", "17000225"},
                                       {"17000301", "17000312"},
                                       {"20000229", "20000313"},
                                       {"19960229", "19960313"},
                                       {"19180201", "19180214"},
                                   });
    // A February 30, non-digits, a year without month and day, and year 0 all throw
    // TFormatConversionError instead of returning a value.
    for (const char *bad : {"17000230", "1700AB01", "2000", "00000101"})
        EXPECT_THROW(UfJulianToGregorian(bad), TFormatConversionError) << bad;

    // Zero, negative, empty or non-numeric input gives "". 4000 is written as MMMM.
    expectAll(UfRomanNumeral, {{"1990", "MCMXC"},
                               {"4000", "MMMM"},
                               {"3999", "MMMCMXCIX"},
                               {"0", ""},
                               {"-5", ""},
                               {"", ""},
                               {"x", ""}});
    // Letters are read in either case. Non-standard forms such as IIII, IM and VX, and non-Roman
    // text, give -1, while an empty text gives "".
    expectAll(UfRomanValue, {{"MCMXC", "1990"},
                             {"mcmxc", "1990"},
                             {"MMMM", "4000"},
                             {"IIII", "-1"},
                             {"IM", "-1"},
                             {"VX", "-1"},
                             {"ABC", "-1"},
                             {"", ""}});
    // Round trips over the whole usual range.
    for (int n = 1; n <= 3999; ++n)
        ASSERT_EQ(UfRomanValue(RomanNumeral(n)), std::to_string(n));
}

TEST(UfIdentifiers, IncrementingNumbersInTexts) {
    // Leading zeros of the increased number are lost, so INV-0099 becomes INV-100 and A007 becomes
    // A8. Texts like 12/34/56 and AB12CD come back unchanged.
    expectAll(UfIncrementNumber, {
                                     {"41", "42"},
                                     {"INV-0099", "INV-100"},
                                     {"12/34/56", "12/34/56"},
                                     {"a|9", "a|10"},
                                     {"123A", "124A"},
                                     {"A007", "A8"},
                                     {"AB12CD", "AB12CD"},
                                     {"abc", "abc"},
                                     {"", ""},
                                 });
}

// Installs the fixture's backend as the formatter's file source, which reads menus from the client
// file cache. TearDown clears the pointer first, because the backend is destroyed with the
// fixture.
class UfMenus : public ::testing::Test {
protected:
    void SetUp() override {
        ClearServerFileCache();
        resetFormatterForTest();
        Formatter().files = &backend;
    }
    void TearDown() override {
        Formatter().files = nullptr;
        ClearServerFileCache();
    }
    // Menus come through the client file cache, filled by the test.
    TServerFormatBackend backend;
};

TEST_F(UfMenus, AuthorSignsFromAnAlphabeticalTable) {
    // The menu alternates a code line and a text line. The sign is the code of the last text not
    // above the name: Аз falls between Аб and Ан, so it gets A1. Both "|" and "\" separate the
    // menu name from the name.
    putMenu("avt.mnu", {"A1", "Аб", "A2", "Ан", "B1", "Ба", "B2", "Ве", "I1", "Ин", "I2", "Ип"});
    const auto sign = [](std::string_view a) { return UfAuthorSign("IBIS", a); };
    expectAll(sign, {
                        {"avt.mnu|Аз", "A1"},
                        {"avt.mnu\\Бабаев", "B1"},
                        {"avt.mnu|Аа", ""},   // below the first text
                        {"avt.mnu|Яков", ""}, // not below any text
                        {"avt.mnu|Ыхх", "Ы"},
                        {"avt.mnu|Йох", "I1"}, // Й as И
                        {"avt.mnu|", ""},
                        {"avt.mnu", ""},
                        {"absent.mnu|Аз", ""},
                    });
}

TEST_F(UfMenus, CodePrefixesAsSubfields) {
    // Each table code that is a prefix of the given code becomes one subfield, in order: 32.811
    // gives 32, 32.8 and 32.81 as ^A, ^B and ^C. A code not in the table comes back alone, and a
    // missing menu gives an empty ^A.
    putMenu("rub.mnu", {"32", "Политика", "32.8", "Партии", "32.81", "Выборы", "last"});
    putMenu("deep.mnu",
            {"12", "123", "1234", "12345", "123456", "1234567", "12345678", "123456789", "end"});
    const auto prefixes = [](std::string_view a) { return UfCodePrefixes("IBIS", a); };
    expectAll(prefixes, {
                            {"rub.mnu|32.811", "^A32^B32.8^C32.81"},
                            {"rub.mnu|99", "^A99"},
                            {"rub.mnu|last", "^Alast"}, // found only on the last line
                            {"absent.mnu|32", "^A"},
                            {"rub.mnu", ""},
                            {"deep.mnu|1234567890", "^A12^B123^C1234^D12345^F123456^G123456789"},
                        });
}

TEST(UfIdentifiers, WordKeysPackingCounterAndTransliteration) {
    resetFormatterForTest();
    // The last case shows the key capped at 64 characters: 100 x's give 64 upper-case X's.
    expectAll(UfInterleavedKey, {{"Мир и война", "ВИМОИЙРНА"},
                                 {"ab, cd", "CADB"},
                                 {"", ""},
                                 {std::string(100, 'x').c_str(), std::string(64, 'X').c_str()}});
    expectAll(UfInitials, {{"Война и мир", "Вим"}, {"one, two-three 4x", "ottx"}});
    expectAll(UfPackBrackets, {{"x<abcdefgh>y<>", "<abcefg>"},
                               {"<abcd><efghi>", "<abc><efgi>"},
                               {"<ab", ""},
                               {"<щука>", "<щук>"}});
    expectAll(UfPackWithCount, {{"abcdefgh", "2abcefg"}, {"ab", "0ab"}, {"", ""}});
    expectAll(UfTransliterate, {{"0Щука", "Shchuka"}, {"xЁлка \"ёж\" Жук", "Ёlka ёzh Zhuk"}});

    // The counter keeps its state from row to row, so the rows must run in this order after a
    // reset. 5A then 2A gives 5 and then 7.
    ResetUfCounter();
    expectAll(UfCounter, {
                             {"5A", "5"},
                             {"2A", "7"},
                             {"A", ""}, // no digits: nothing happens
                             {"0X", ""},
                             {"3X", "III"},
                             {"12a", "15"},
                             {"1X", ""}, // 16 has no numeral
                             {"0A", "0"},
                         });
}

} // namespace

namespace {

TEST(UfIdentifiers, NextNumberOfADictionarySequence) {
    struct SequenceCase {
        std::vector<const char *> used;
        const char *value;
        const char *mask;
        const char *expected;
    };
    // The result joins the first comparable used value and the value plus one with "@". With 7 and
    // 15 used and 12 given, the result is 7@13. When nothing is comparable, only the increased
    // value is returned.
    const SequenceCase cases[] = {
        {{"A5", "A9", "B3"}, "A7", "", "A5@A8"}, // only the first comparable value counts
        {{"A5"}, "A3", "", ""},                  // below it
        {{"A5"}, "C1", "", "C2"},                // none comparable
        {{}, "A5", "", "A6"},
        {{}, "A0", "", "A"},  // number 0: just the prefix
        {{"X"}, "x", "", ""}, // used already
        {{}, "x", "", "x"},   // no number
        {{"7", "15"}, "12", "", "7@13"},
        {{"3A"}, "12A", "", "3A@13A"},
        {{"INV-0010"}, "INV-0012", "", "INV-0010@INV-13"},
        {{"AB-10"}, "AB-12", "A-*", "AB-10@AB-13"},
        {{"AB-10/x"}, "AB-12/x", "A-*/A", "AB-10/x@AB-13/x"},
        {{}, "AB-12", "9-*", "AB-13"}, // a mask that does not hold
    };
    for (const SequenceCase &c : cases) {
        TStringList used;
        // The used list keeps the case's order, since only the first comparable value counts.
        for (const char *u : c.used)
            used.Append(u);
        EXPECT_EQ(NextSequenceValue(used, c.value, c.mask), c.expected) << c.value;
    }
    // Here the expected result for "#A5" is an empty string.
    EXPECT_EQ(UfNextDictionaryNumber("IBIS", "#A5"), "");
}

} // namespace

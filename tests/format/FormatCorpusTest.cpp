// The corpus: one row per case, a format text over the fixture record and the
// exact output and result code of a local run (999 is the hand-over signal).
#include "FormatFixture.h"
#include "common/IniFile.h"
#include "format/FormatRunner.h"

#include <gtest/gtest.h>

namespace {

// One corpus case, printed by the operator below when gtest names a failing instance.
struct Row {
    const char *format;
    // The whole output expected, including bytes written before any error stopped the run.
    const char *output;
    // Compared with the number Run returns; 0 means the run ended without an error.
    int code;
};

// Test names show the format with control and non-ASCII bytes escaped.
std::ostream &operator<<(std::ostream &os, const Row &row) {
    // Hex digits for the \xHH escape, high nibble first.
    static const char digits[] = "0123456789ABCDEF";
    // The format is a zero-terminated C string, so printing stops at its first zero byte.
    for (const char *p = row.format; *p != 0; ++p) {
        // Cast to unsigned so bytes from 0x80 compare above 0x7F and shift to one hex digit
        // instead of going negative; for example byte 0xFF prints as \xFF and a newline as \x0A.
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x7F)
            os << "\\x" << digits[c >> 4] << digits[c & 15];
        else
            os << *p;
    }
    // Returns the stream so the operator chains like any other insertion.
    return os;
}

// Rows depend on the fixture record: V10 repeats first, second and third, V200 holds ^aTitle^eSub,
// V20 holds 12.5 and G1 holds g1 and g2. Worked offsets: V10*2 drops two characters from each
// repeat (rstcondird), V10.2 keeps two (fiseth), V10*1.3 does both (irsecohir). For rows coded 999
// the output is only what was written before the hand-over, and for error rows only what was
// written before the error.
const Row kRows[] = {
    // Field selectors, subfields, offsets and lengths.
    {"V10", "firstsecondthird", 0},
    {"v10", "firstsecondthird", 0},
    {"V99", "", 0},
    {"V200", "^aTitle^eSub", 0},
    {"V200^a", "Title", 0},
    {"V200^E", "Sub", 0},
    {"V200^x", "", 0},
    {"V200^*", "Title", 0},
    {"V10*2", "rstcondird", 0},
    {"V10*1.3", "irsecohir", 0},
    {"V10.2", "fiseth", 0},
    {"!V700^a*1.3", "ван", 0},
    {"V10(3)", "   firstsecondthird", 0},
    {"V10 (V20)", "                    firstsecondthird", 0},
    {"G1", "g1g2", 0},
    {"G1+|,|", "g1,g2", 0},
    // Repeatable and conditional literals.
    {"V10+|; |", "first; second; third", 0},
    {"V10|; |", "first; second; third; ", 0},
    {"|[|V10", "[first[second[third", 0},
    {"|[|+V10", "first[second[third", 0},
    {"\"<\"V10\">\"", "<firstsecondthird>", 0},
    {"\"A:\"V200^a", "A:Title", 0},
    {"\"X:\"V200^x\"!\"", "", 0},
    {"\"<\"|-|+V10+|,|\">\"", "<first,-second,-third>", 0},
    {"V10+'x'", "", 54},
    // Presence selectors: their literals are statements of their own.
    {"D10'x'", "x", 0},
    {"D99'x'", "x", 0},
    {"\"has\"D10", "has", 0},
    {"\"has\"D99", "", 0},
    {"\"none\"N99", "none", 0},
    {"\"none\"N10", "", 0},
    {"\"a\"D10\"b\"", "a", 0},
    // A repeatable prefix goes before D and N stop ("+" only from the second).
    {"|x|D10", "x", 0},
    {"|x|D99", "", 0},
    {"'<'|x|D10'>'", "<x>", 0},
    {"|x|N99", "", 0},
    {"\"a\"|x|N99", "a", 0},
    {"|x|+D10", "", 0},
    // Unconditional literals and commands.
    {"'abc'", "abc", 0},
    {"`abc`", "abc", 0},
    {"'abc", "abc", 0},
    {"'a\nb'", "a\nb", 0},
    {"'a',,'b'", "ab", 0},
    {"'a'#'b'", "a\rb", 0},
    {"'a'/'b'", "a\rb", 0},
    {"/'b'", "b", 0},
    {"'a'#/'b'", "a\rb", 0},
    {"V10##%/V20", "firstsecondthird\r12.5", 0},
    {"V10%V20", "firstsecondthird\r12.5", 0},
    {"'a'%X3'b'", "a\rb", 0},
    {"'a'X3'b'", "a   b", 0},
    // After "%" the break goes before the text written, never into an argument.
    {"'a',%,&uf('+D')", "a\rIBIS", 0},
    {"'a',%,S('x')", "a\rx", 0},
    {"'a',%,IF V20='12.5' THEN 'y' FI", "a\ry", 0},
    {"C5'a'", "    a", 0},
    {"'ab'C5'c'", "ab  c", 0},
    {"'abcdef'C3'x'", "abcdef\r  x", 0},
    {"'a'!|b|'c'",
     "a\x1B"
     "b",
     0},
    {"NC(3)'a'",
     "\x0B\x03"
     "a",
     0},
    {"NP'a'", "\x0C", 0},
    {"MFN", "0000000012", 0},
    {"MFN(4)", "0012", 0},
    {"MFN(1)", "1", 0},
    {"MFN(4", "", 19},
    // Modes.
    {"MHL,V200", "Title, Sub", 0},
    {"MHU,V200,MPL,'x'", "TITLE, SUBx", 0},
    {"!MHU,S('^aкнига')", "КНИГА", 0},
    {"!MHL,S('^яa')", "a", 0},
    {"MDL,V200", "Title, Sub.  ", 0},
    {"MDL,V20", "12.5.  ", 0},
    {"!MDL,V700", "Иванов, И.И.  ", 0},
    {"MHL,V21", "The art", 0},
    {"MHL,V22", "Der Kunst", 0},
    {"!MHL,V700", "Иванов, И.И.", 0},
    {"!MDU,V700", "ИВАНОВ, И.И.  ", 0},
    {"!MPU,V700,MPL,V700^a", "^AИВАНОВ^BИ.И.Иванов", 0},
    {"MPU,'abc',MPL,'d'", "ABCd", 0},
    {"MHL,V200+|; |\"!\"", "Title, Sub!", 0},
    // Repeat groups.
    {"(V10/)", "first\rsecond\rthird\r", 0},
    {"(V10+|, |)", "first, second, third", 0},
    {"(|-|+V10)", "first-second-third", 0},
    {"(\"[\"V10\"]\")", "[firstsecondthird]", 0},
    {"(V10,'x')", "firstxsecondxthirdxx", 0},
    {"(V10) 'x'", "firstsecondthirdx", 0},
    {"(V10,(V20))", "first", 2},
    {"(V10", "first", 19},
    {"(IF P(V10) THEN V10 BREAK FI)'x'", "firstx", 0},
    {"(V10 BREAK)'x'", "first", 0},
    {"(IF P(V910^a) THEN 'y' ELSE 'n' FI)", "nyn", 0},
    {"(F(RSUM(V30),4,1))", " 2.5", 0},
    {"(F(RSUM(V40+|,|),3,0),F(VAL(V40),2,0)/)", "  5 2\r  5 3\r  5\r", 0},
    // IF, NOT, AND, OR.
    {"IF P(V10) THEN 'y' ELSE 'n' FI", "y", 0},
    {"IF P(V99) THEN 'y' ELSE 'n' FI", "n", 0},
    {"IF A(V99) THEN 'y' ELSE 'n' FI", "y", 0},
    {"IF P(V910^a) THEN 'y' ELSE 'n' FI", "y", 0},
    {"IF P(V910^*) THEN 'y' ELSE 'n' FI", "y", 0},
    {"IF P(G1) THEN 'y' FI", "y", 0},
    {"IF V10 : 'ECO' THEN 'y' ELSE 'n' FI", "y", 0},
    {"IF V99 : '' THEN 'y' ELSE 'n' FI", "y", 0},
    {"IF V10 : '' THEN 'y' ELSE 'n' FI", "n", 0},
    {"IF V10='firstsecondthird' THEN 'y' ELSE 'n' FI", "y", 0},
    {"MDL,IF V10='firstsecondthird' THEN 'y' ELSE 'n' FI", "n", 0},
    {"IF 'ab' < 'abc' THEN 'y' FI", "y", 0},
    {"IF 'b' > 'abc' THEN 'y' FI", "y", 0},
    {"!IF 'я' > 'z' THEN 'y' FI", "y", 0},
    {"IF 'a' <> 'a' THEN 'y' ELSE 'n' FI", "n", 0},
    {"IF 1<=1 THEN 'y' FI", "y", 0},
    {"IF 1=<1 THEN 'y' FI", "", 20},
    {"IF 2>=3 THEN 'y' ELSE 'n' FI", "n", 0},
    {"IF NOT 1=1 AND 1=2 THEN 'y' ELSE 'n' FI", "y", 0},
    {"IF 1=1 AND 2=3 THEN 'y' ELSE 'n' FI", "n", 0},
    {"IF 1=2 OR 2=2 THEN 'y' FI", "y", 0},
    {"IF 1=2 OR NOT 1=1 THEN 'y' FI", "", 20},
    {"IF (1=1) THEN 'y' FI", "y", 0},
    {"IF (1=1 THEN 'y' FI", "", 19},
    {"IF 1 < 2 < 3 THEN 'y' FI", "", 26},
    {"IF 1 THEN 'y' FI", "", 26},
    {"IF 1=1 'y' FI", "", 8},
    {"IF 1=1 THEN 'y'", "y", 53},
    {"IF 1=2 THEN 'y'", "", 53},
    {"IF 1=1 THEN IF 1=2 THEN 'a' ELSE 'b' FI 'c' ELSE 'd' FI", "bc", 0},
    {"IF 1=2 THEN IF 1=1 THEN 'a' ELSE 'b' FI ELSE 'd' FI", "d", 0},
    {"IF 1=1 THEN 'a' BREAK 'b' FI 'c'", "a", 0},
    {"IF 1=1 THEN IF 1=1 THEN 'a' BREAK FI 'b' FI 'c'", "a", 0},
    {"IF 1/0=1 THEN FI", "", 62},
    {"IF 2*3-1=5 THEN 'y' FI", "y", 0},
    {"IF -2+3=1 THEN 'y' FI", "y", 0},
    {"IF 'a'+'b'='ab' THEN FI", "", 26},
    {"IF MFN=12 THEN 'y' FI", "y", 0},
    {"IF VAL=1 THEN 'y' FI", "", 102},
    {"IF A(10) THEN FI", "", 61},
    // F, RSUM and the other number functions.
    {"F(3.14159, 8, 2)", "    3.14", 0},
    {"F(2.5, 5, 0)", "    2", 0},
    {"F(3.5,5,0)", "    4", 0},
    {"F(0, 5, 2)", "", 0},
    {"F(15)", " 1.50000000000000E+0001", 0},
    {"F(-15, 12)", "-1.500E+0001", 0},
    {"F(1e40, 10, 2)", " 1.0E+0040", 0},
    {"F(0.001234, 14)", " 1.23400E-0003", 0},
    {"F(1e10, 4, 0)", "****", 0},
    {"F(1.5E1,5,0)", "   15", 0},
    // Numbers are read at the value stack's precision.
    {"F(0.1,26)", " 1.00000000000000000E-0001", 0},
    {"F(VAL('0.1'),26)", " 1.00000000000000000E-0001", 0},
    {"F(1e400,5,0)", "*****", 0},
    {"F('a')", "", 58},
    {"F(1,2,3,4)", "", 19},
    {"F(1", "", 19},
    {"F(RSUM(V30),5,1)", "  2.5", 0},
    {"F(RMIN(V30),5,1)", " -1.0", 0},
    {"F(RMAX(V30),5,1)", "  2.5", 0},
    {"F(RAVR(V30),5,2)", " 0.83", 0},
    {"F(RAVR('abc')+1,3,0)", "  1", 0},
    {"F(VAL(V20)*2,6,1)", "  25.0", 0},
    {"'a'F(1,3,0)'b'", "a  1b", 0},
    // S, L, REF and the universal functions.
    {"S(V10)", "firstsecondthird", 0},
    {"S(V10)(3)", "   firstsecondthird", 0},
    {"MHL,S('^aA^bB^xC')", "A, B. C", 0},
    {"IF S(V10) : 'THIRD' THEN 'y' FI", "y", 0},
    {"S 'x'", "x", 0},
    {"VAL(V20)", "", 60},
    {"P(V10)", "", 60},
    {"REF(0, V10)'x'", "x", 0},
    {"REF(5, V10)'x'", "", 999},
    {"REF('a', V10)", "", 28},
    {"REF(0 V10)", "", 28},
    {"IF L('')=0 THEN 'y' FI", "y", 0},
    {"IF L(V10)=0 THEN 'y' FI", "", 999},
    {"'a'&uf('+3A')'b'", "a", 999},
    {"'a'&unifor('D1')", "a", 999},
    // Lexer errors and odd input.
    {"V 10", "", 99},
    {"X", "", 99},
    {"X5'a'", "     a", 0},
    {"'a' \n 'b'", "a", 99},
    {"V10[1]", "firstsecondthird", 99},
    {"BREAKX", "", 99},
    {"FI", "", 99},
    {"THEN", "", 99},
    {"'a'?", "a", 99},
    {"X99999999", "", 56},
    {"(F(F-(RSUM(V30),4,1)/", "", 19},
    {"IF F(1,2,3)-1 THEN FI", "", 26},
    // Preparation: encoding, comments, the leading "-".
    {"'a'/*'b'", "a", 0},
    {"'a/*b'", "a/*b", 0},
    {"-V10", "firstsecondthird", 0},
    {"'\xFF'", "я", 0},
    {"!'я'", "я", 0},
    {"!'\xFF\xFE'", "\xFF\xFE", 0},
    {"'a'\x1C'b'", "ab", 0},
};

// Each instance of this suite gets one row of kRows as its parameter.
class FormatCorpus : public ::testing::TestWithParam<Row> {
protected:
    // Every row starts from the reset program-wide state, so settings or global variables one row
    // leaves cannot change the next.
    void SetUp() override { resetFormatterForTest(); }
};

TEST_P(FormatCorpus, OutputAndCode) {
    // GetParam gives the row this instance was created for.
    const Row &row = GetParam();
    // A fresh copy of the fixture record for each row.
    const TStringList record = formatFixtureRecord();
    // The format passes through PrepareFormatText for database IBIS first, so rows on encoding,
    // comments and the leading "-" are checked as a run sees them.
    TFormatRun run(record, "IBIS", PrepareFormatText("IBIS", row.format));
    // The code is checked apart from the output because an error run still keeps the text written
    // before it.
    EXPECT_EQ(run.Run(), row.code);
    EXPECT_EQ(run.output(), row.output);
}

// Creates one test per row, with names taken from the format as escaped by the operator above.
INSTANTIATE_TEST_SUITE_P(Rows, FormatCorpus, ::testing::ValuesIn(kRows));

// With MaxCycle lowered to 3, a repeat group that never ends stops with kFmtTooManyPasses; the
// output "aaaa" records how many passes wrote before the limit stopped the run.
TEST(FormatLimits, RepeatGroupStopsAtMaxCycle) {
    resetFormatterForTest();
    TIniFile ini;
    // InitFormatter reads the limit from the Main section of the ini it is given.
    ini.WriteInteger("Main", "MaxCycle", 3);
    InitFormatter(&ini);
    const TStringList record = formatFixtureRecord();
    // S('a') always writes "a", so nothing but the pass limit ends the group; this format runs
    // unprepared.
    TFormatRun run(record, "IBIS", "(S('a'))");
    EXPECT_EQ(run.Run(), kFmtTooManyPasses);
    EXPECT_EQ(run.output(), "aaaa");
    // Resets again so the lowered limit does not carry into later tests.
    ResetFormatter();
}

// A repeatable literal counts as a prefix item like a conditional one: 999 conditional literals
// plus the repeatable literal fit, and one more conditional literal exceeds the limit whether the
// repeatable literal comes after or before them.
TEST(FormatLimits, RepeatablePrefixCountsTowardThePrefixItems) {
    resetFormatterForTest();
    const TStringList record = formatFixtureRecord();
    // Holds 999 conditional literals, each "x" in double quotes.
    std::string items;
    for (int i = 0; i < 999; ++i)
        items += "\"x\"";
    // 999 conditional items and one repeatable one, 1000 in all, run with code 0.
    TFormatRun fits(record, "IBIS", items + "|r|V10");
    EXPECT_EQ(fits.Run(), 0);
    // 1000 conditional items and one repeatable one, 1001 in all, go past the limit.
    TFormatRun after(record, "IBIS", items + "\"x\"|r|V10");
    EXPECT_EQ(after.Run(), kFmtTooManyPrefixItems);
    // The same 1001 items with the repeatable literal first also go past the limit.
    TFormatRun before(record, "IBIS", "|r|" + items + "\"x\"V10");
    EXPECT_EQ(before.Run(), kFmtTooManyPrefixItems);
}

// Nesting far beyond any real format ends with kFmtNestingTooDeep, both for parentheses inside a
// condition and for IF statements inside one another.
TEST(FormatLimits, DeepNestingAndZeroByteEndSafely) {
    resetFormatterForTest();
    const TStringList record = formatFixtureRecord();
    // 5000 opening and 5000 closing parentheses around one comparison.
    const std::string deep =
        "IF " + std::string(5000, '(') + "1=1" + std::string(5000, ')') + " THEN 'y' FI";
    TFormatRun nested(record, "IBIS", deep);
    EXPECT_EQ(nested.Run(), kFmtNestingTooDeep);

    // The 5000 IFs are never closed, yet the expected code is the nesting error, not the
    // missing-FI code 53 the corpus gives for a short unclosed IF.
    std::string ifs;
    for (int i = 0; i < 5000; ++i)
        ifs += "IF 1=1 THEN ";
    TFormatRun nestedIf(record, "IBIS", ifs);
    EXPECT_EQ(nestedIf.Run(), kFmtNestingTooDeep);

    // The string is built with its length, 7, so it holds a zero byte after 'a'; the run ends
    // there with code 0 and output "a", and the 'b' after it is never written.
    TFormatRun zero(record, "IBIS", std::string("'a'\0'b'", 7));
    EXPECT_EQ(zero.Run(), 0);
    EXPECT_EQ(zero.output(), "a");
}

} // namespace

// Date, substring, encoding and "+9" codes over tables of cases.
#include "format/UfTextCodes.h"
#include "FormatFixture.h"
#include "common/Codecs.h"
#include "server/ServerFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The clock is fixed at 2024-03-05 14:07:09 and the server file cache is cleared around each test.
// plus9 binds a code and a repeat index into a one-argument function for expectAll, passing the
// fixture record and IBIS.
class UfTextCodes : public ::testing::Test {
protected:
    void SetUp() override {
        resetFormatterForTest();
        ClearServerFileCache();
        UfClock() = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    }
    void TearDown() override {
        UfClock() = [] { return QDateTime::currentDateTime(); };
        ClearServerFileCache();
    }
    // The returned lambda captures this, so it must only be used while the fixture lives.
    std::function<std::string(std::string_view)> plus9(char code, int repeat = 0) {
        return [this, code, repeat](std::string_view a) {
            return UfTextFileCode(code, a, {&record, "IBIS", repeat});
        };
    }
    TStringList record = formatFixtureRecord();
};

TEST_F(UfTextCodes, EachDateCode) {
    // Every result here comes from the fixed clock. B adds days: 20240228 plus 2 gives 20240301,
    // because 2024 has a February 29. C gives the day difference, 2 or -2. M reads a day number,
    // with 45000 giving 20230315 and ".5" adding noon. A comma fraction gives "Date Format Error".
    expectAll(UfDateCode, {
                              {"", "20240305"},
                              {"0", "2024"},
                              {"1", "03"},
                              {"2", "05"},
                              {"3", "24"},
                              {"4", "3"},
                              {"5", "5"},
                              {"61", "январь"},
                              {"613", "unknown month"},
                              {"75", "мая"},
                              {"812", "december"},
                              {"8x", "unknown month"},
                              {"9", "14:07:09"},
                              {"B20240228 -2", "20240226"},
                              {"B20240228/2", "20240301"},
                              {"B20241231", "20241231"},
                              {"BXXXX0101 1", "00010102"}, // a part that is no number counts as 1
                              {"C20240301 20240228", "2"},
                              {"C20240228 20240301", "-2"},
                              {"J17000215", "17000225"},
                              {"M45000.5", "20230315 120000"},
                              {"M45000", "20230315 000000"},
                              {"M45000,5", "Date Format Error"},
                              {"Mabc", "Date Format Error"},
                              {"A", ""},
                              {"a", ""},
                          });
    // Dates that do not exist, in B, in C or in J, throw instead of returning an error text.
    for (const char *bad : {"B20240230 1", "C20240301 20240230", "J1700AB01"})
        EXPECT_THROW(UfDateCode(bad), TFormatConversionError) << bad;
}

TEST_F(UfTextCodes, SubstringModes) {
    // In modes 0, 1 and 2 the digit form returns the whole text when its delimiter is missing. The
    // letter forms A, B and C return "". A Cyrillic delimiter works as one character: ю cuts out
    // Щука.
    expectAll(UfSubstring, {
                               {"0#ab12cd", "ab"},
                               {"A#abcd", ""},
                               {"0#abcd", "abcd"},
                               {"1$12ab", "ab"},
                               {"B$123", ""},
                               {"1$123", "123"},
                               {"2,a,b,c", "b,c"},
                               {"C;abc", ""},
                               {"2;abc", "abc"},
                               {"3,a,b,c", "c"},
                               {"D;abc", ""},
                               {"4,a,b,c", "a,b,"},
                               {"E;abc", ""},
                               {"5,a,b,c", "a,b"},
                               {"5;abc", ""},
                               // "#" and "$" find p, but the last c is the literal character.
                               {"3#ab1c", "ab1c"},
                               {"D#ab1#c", "c"},
                               {"E#ab1c", ""},
                               {"5#ab1c", ""},
                               {"0юЩукаюрыба", "Щука"},
                               {"x,abc", ""},
                               {"0", ""},
                           });
}

TEST_F(UfTextCodes, EncodingsAndDivision) {
    const auto code = [](char c) {
        return [c](std::string_view a) { return UfEncodingCode(c, a); };
    };
    expectAll(code('+'), {{"a+b+", "a%2Bb%2B"}});
    expectAll(code('E'), {{"a b&", "a%20b%26"}});
    expectAll(code('D'), {{"a%20b+c", "a bc"}});
    expectAll(code('H'), {{"<a&b>", "&lt;a&amp;b&gt;"}});
    // T divides as whole numbers, truncating toward zero: -7/2 gives -3, and 7.9 is read as 7. A
    // missing divisor or a non-numeric dividend gives 0, while a zero or non-numeric divisor
    // throws.
    expectAll(
        code('T'),
        {{"7,2", "3"}, {"-7,2", "-3"}, {"7.9,2", "3"}, {"7", "0"}, {"abc,2", "0"}, {"-,2", "0"}});
    EXPECT_THROW(UfEncodingCode('T', "7,0"), TFormatConversionError);
    EXPECT_THROW(UfEncodingCode('T', "7,x"), TFormatConversionError);
    // An encoding letter not handled here, Q, gives an empty result rather than an error.
    EXPECT_EQ(UfEncodingCode('Q', "x"), "");
}

TEST_F(UfTextCodes, TextAndPathHelpers) {
    expectAll(plus9(' '), {{" \t a b \r\n", "a b"}});
    // '0' returns the repeat index passed to plus9, here 3, whatever the argument.
    expectAll(plus9('0', 3), {{"", "3"}});
    // Both separators count; a drive is a letter and ":" as written, none in
    // a Linux path.
    expectAll(
        plus9('1'),
        {{"C:\\dir\\sub\\file.txt", "file.txt"}, {"/home/u/a.b.c", "a.b.c"}, {"C:file", "file"}});
    expectAll(plus9('2'),
              {{"C:\\dir\\sub\\file.txt", "C:\\dir\\sub\\"}, {"/home/u/a.b.c", "/home/u/"}});
    expectAll(plus9('3'), {{"C:\\dir.x\\file.txt", ".txt"}, {"/home/u.d/a", ""}});
    expectAll(plus9('4'), {{"C:\\dir\\file.txt", "C:"}, {"/home/u/a", ""}});
    // '5' counts characters, not bytes, so Щука gives 4.
    expectAll(plus9('5'), {{"Щука", "4"}, {"", "0"}});
    // A leading 1 counts from the end: "1*2#abcdefg" drops the last two characters, giving abcde.
    // "1.2#абвгд" keeps the last two, гд.
    expectAll(plus9('6'), {{"0*2.3#abcdefg", "cde"},
                           {"1*2.3#abcdefg", "cde"},
                           {"0*2#abcdefg", "cdefg"},
                           {"1*2#abcdefg", "abcde"},
                           {"0.2#абвгд", "аб"},
                           {"1.2#абвгд", "гд"},
                           {"1*9.2#abc", ""},
                           {"0abc", "abc"}});
    expectAll(plus9('7'), {{"щука z", "ЩУКА Z"}});
    expectAll(plus9('8'), {{"-_a-b-c", "a_b_c"}, {"ыюрыба", "рюба"}});
    // An empty or unknown character number gives "?".
    expectAll(plus9('F'), {{"", "?"}, {"200", "И"}, {"65", "A"}, {"999", "?"}});
    // Words of the UTF-8 text: letters the code page lacks stay in their words.
    expectAll(plus9('G'), {{"one, two-три", "one\r\ntwo\r\nтри\r\n"},
                           {"Müller naïve", "Müller\r\nnaïve\r\n"},
                           {"a1b", "a\r\nb\r\n"},
                           {"", ""}});
    expectAll(plus9('H'), {{"-ab-cd", "abcd"}, {"-abc-", ""}, {"-abc", ""}});
    expectAll(plus9('I'), {{"/Ab/|X|abcAB", "XcX"},
                           {"/а/|бб|ааА", "бббббб"},
                           {"/a/|aa|a", std::string(102, 'a').c_str()}, // at most 101 replacements
                           {"/ab", "ab"},
                           // Delimiters are characters, texts keep every letter.
                           {"жbжжcжAbAb", "AcAc"},
                           {"/ü/|ö|Müller", "Möller"}});
    expectAll(plus9('R'), {{"MCMXC", "1990"}, {"IIII", "-1"}, {"", ""}});
    // Positions count the text's characters: ß keeps its one place.
    expectAll(
        plus9('S'),
        {{"/ук/Щука", "2"}, {"/x/abc", "0"}, {"/x", "0"}, {"/IG/Müßig", "4"}, {"жbжabc", "2"}});
    // Lines are joined by CR alone. Numbers keep the width of the first one, so 98/101 wraps to 00
    // and 01. A descending range gives "". A single number comes back as itself.
    expectAll(plus9('T'), {{"007/010", "007\r008\r009\r010"},
                           {"98/101", "98\r99\r00\r01"},
                           {"5/3", ""},
                           {"12", "12"}});
    expectAll(plus9('V'), {{"", "64"}});
    expectAll(plus9('X'), {{"1990", "MCMXC"}, {"", ""}});
    // Picks an occurrence of the fixture's field 10. No number picks the first, and one beyond the
    // count gives "".
    expectAll(plus9('Z'), {{"2", "second"}, {"", "first"}, {"99", ""}});
    expectAll(plus9('9'), {{"x", ""}});
}

TEST_F(UfTextCodes, ServerTextFileByRepeatIndex) {
    TStringList lines;
    lines.Append("a");
    lines.Append(Utf8ToAnsiText("б"));
    FileCache().PutText(TServerFileCache::Key(ServerFileReference("10", "IBIS", "x.txt")), lines);
    FileCache().PutText(TServerFileCache::Key(ServerFileReference("0", "OTHER", "y.txt")), lines);
    // An empty database part falls back to the record's database, IBIS, which plus9 passes. A
    // non-numeric path finds the file stored under path 0.
    expectAll(plus9('C'), {{"10,,x.txt", "a\r\nб\r\n"}, {"x,OTHER,y.txt", "a\r\nб\r\n"}});
    // A repeat index selects a single line counted from 1: index 2 gives б, and index 5 is past
    // the end and gives "".
    expectAll(plus9('C', 2), {{"10,IBIS,x.txt", "б"}});
    expectAll(plus9('C', 5), {{"10,IBIS,x.txt", ""}});
    // With only two parts the argument does not name a file, and the result is "".
    expectAll(plus9('C'), {{"10,x.txt", ""}});
}

TEST_F(UfTextCodes, DeletingFilesByMask) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"a.jpg", "b.jpg", "c.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("d.jpg"));
    // The mask removes a.jpg and b.jpg. The d.jpg directory matches too but must survive, since
    // only files are deleted.
    EXPECT_EQ(UfTextFileCode('K', (dir.path() + "/*.jpg").toStdString(), {}), "");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"c.txt", "d.jpg"}));
}

} // namespace

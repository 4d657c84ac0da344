/*
 * Runs the text, subfield, position and record helpers over tables of inputs and expected outputs.
 * Several cases go through both a library edition and a "My" main-program edition of the same
 * function, so the two must agree, and where they part the test fixes how. The record tests build
 * a TStringList with InitNewRecord and AddField, or from TValueList pairs, and read it back with
 * GetFieldCount, GetFieldValue and GetFieldTag. Those reads number fields from 1 in the record's
 * order after any deletions.
 */
#include "common/TextUtils.h"
#include "common/RecordList.h"

#include <algorithm>
#include <gtest/gtest.h>

// Both editions must give the same value for each case. When a code appears in both cases, the
// upper-case subfield wins: "^aX^AY" sought by "a" gives "Y". When the same code repeats exactly,
// as in "^1one^1two", the first one wins.
TEST(TextUtils, GetSubfield) {
    const struct {
        const char *field;
        const char *code;
        const char *value;
    } cases[] = {
        {"^aX^AY", "a", "Y"}, // upper case sought first
        {"^aX^AY", "b", ""},
        {"^aX^AY", "", "X"}, // empty code: the first subfield
        {"head^bB1^cC1", "B", "B1"},
        {"head^bB1^cC1", "c", "C1"},
        {"head", "a", ""},
        {"", "a", ""},
        {"^a", "a", ""},
        {"^", "", ""},
        {"^1one^1two", "1", "one"},
        {"x^\xE0\xEF\xF0", "\xC0", "\xEF\xF0"}, // ^а found by code А (Cyrillic)
        {"x^\xC0\xEF\xF0", "\xE0", "\xEF\xF0"}, // ^А found by code а
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetSubfield(c.field, c.code), c.value) << c.field << " " << c.code;
        EXPECT_EQ(GetSubfieldMy(c.field, c.code), c.value);
    }
}

// The scan resumes after each inserted replacement and never rescans it, so "aaa" with "a" to "aa"
// stops at six letters instead of growing forever.
TEST(TextUtils, ReplaceAllTextInOnePass) {
    EXPECT_EQ(ReplaceAllText("a&&&&&b&&&&&", "&&&&&", "\t"), "a\tb\t");
    // "%%2020" matches "%20" only at its second byte, leaving "%" before and "20" after the
    // inserted blank.
    EXPECT_EQ(ReplaceAllText("%%2020", "%20", " "), "% 20");
    EXPECT_EQ(ReplaceAllText("aaa", "a", "aa"), "aaaaaa");
    // An empty pattern leaves the text unchanged rather than matching everywhere.
    EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAllText("", "a", "b"), "");
}

// Deletion removes the matching subfield up to the next "^" or the end. ASCII codes match either
// case, and the upper-case subfield is taken first, as in GetSubfield: "a" on "^aX^AY" drops
// "^AY". An empty code drops the first subfield.
TEST(TextUtils, DeleteSubfield) {
    const struct {
        const char *field;
        const char *code;
        const char *result;
    } cases[] = {
        {"abc^xDEF^yGHI", "x", "abc^yGHI"},
        {"abc^xDEF^yGHI", "y", "abc^xDEF"},
        {"abc^xDEF^yGHI", "Y", "abc^xDEF"},
        {"abc^xDEF^yGHI", "z", "abc^xDEF^yGHI"},
        {"^aX^AY", "a", "^aX"},
        {"^aX^AY", "", "^AY"},
        {"x^\xE0v", "\xC0", "x^\xE0v"}, // Cyrillic: only the case given
        {"x^\xE0v", "\xE0", "x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeleteSubfield(c.field, c.code), c.result) << c.field << " " << c.code;
}

// dest holds 8 bytes, so at most 7 characters plus the terminating null come back.
TEST(TextUtils, SubfieldBuffers) {
    char dest[8];
    EXPECT_STREQ(GetSubfieldBuf("^aX^AY", 'a', dest, sizeof dest), "Y");
    EXPECT_STREQ(GetSubfieldBuf("^bvalue^c", 'B', dest, sizeof dest), "value");
    EXPECT_STREQ(GetSubfieldBuf("^bvalue", 'c', dest, sizeof dest), "");
    // "0123456789" is ten digits; only the first seven fit before the null.
    EXPECT_STREQ(GetSubfieldBuf("^b0123456789", 'b', dest, sizeof dest), "0123456"); // cut to fit
    EXPECT_STREQ(GetSubfieldBuf("^\xE0v", '\xC0', dest, sizeof dest), ""); // ASCII folding only
    // A null field yields an empty string instead of failing.
    EXPECT_STREQ(GetSubfieldBuf(nullptr, 'a', dest, sizeof dest), "");

    // text is changed in place, so each call sees what the previous one left: the second sees
    // "abc^yGHI", the third sees "abc".
    char text[] = "abc^xDEF^yGHI";
    EXPECT_STREQ(DeleteSubfieldBuf(text, 'X'), "abc^yGHI");
    EXPECT_STREQ(DeleteSubfieldBuf(text, 'y'), "abc");
    EXPECT_STREQ(DeleteSubfieldBuf(text, 'q'), "abc");
    // A null text comes back as null.
    EXPECT_EQ(DeleteSubfieldBuf(nullptr, 'a'), nullptr);
}

// Parts are separated by "#" and counted from 0. An index past the last part gives the last part
// (5 on "12#34#56" gives 56), a non-numeric part gives 0, and a negative index on "x" gives 0.
TEST(TextUtils, HashParts) {
    const struct {
        const char *line;
        int part;
        int value;
    } cases[] = {{"12#34#56", 0, 12}, {"12#34#56", 1, 34}, {"12#34#56", 2, 56}, {"12#34#56", 5, 56},
                 {"12#ab", 1, 0},     {"", 0, 0},          {"#7", 1, 7},        {"x", -1, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(GetHashPartIntMy(c.line, c.part), c.value) << c.line << " " << c.part;
        EXPECT_EQ(GetHashPartInt(c.line, c.part), c.value) << c.line << " " << c.part;
    }
    // The library edition reads 64 bits; the main program's gives 0 beyond 32.
    EXPECT_EQ(GetHashPartInt("1#8589934592", 1), 8589934592LL);
    // 8589934592 is 2 to the 33rd, past the 32-bit range, so the "My" edition returns 0 rather
    // than a cut value.
    EXPECT_EQ(GetHashPartIntMy("1#8589934592", 1), 0);
}

// Positions are 1-based and 0 means not found. A start of 0 or past the end, or an empty
// substring, gives 0.
TEST(TextUtils, Positions) {
    EXPECT_EQ(PosFrom("b", "abcb", 1), 2);
    EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
    // The start position itself is searched: starting at 4 finds the "b" at 4.
    EXPECT_EQ(PosFromMy("b", "abcb", 4), 4);
    EXPECT_EQ(PosFrom("b", "abcb", 0), 0);
    EXPECT_EQ(PosFrom("b", "abcb", 5), 0);
    EXPECT_EQ(PosFrom("", "abcb", 1), 0);

    // Matches are taken left to right without overlap, and the last one is returned. "aa" in "aaa"
    // matches at 1, then nothing from 3, giving 1; in "aaaa" it matches at 1 and 3, giving 3.
    const struct {
        const char *sub;
        const char *text;
        int pos;
    } last[] = {{"aa", "aaa", 1}, {"x", "axbx", 4}, {"ab", "abab", 3},
                {"q", "abc", 0},  {"", "abc", 0},   {"aa", "aaaa", 3}};
    for (const auto &c : last)
        EXPECT_EQ(LastPosMy(c.sub, c.text), c.pos) << c.sub << " in " << c.text;

    // Single quotes, double quotes and "|" pairs all hide what they enclose. In "\"a,b\"|,|," the
    // commas at 3 and 7 are hidden, so 9 is found. An unclosed quote hides the rest of the text,
    // and a quote character itself is never found.
    const struct {
        const char *sub;
        const char *text;
        int pos;
    } outside[] = {{",", "'a,b',c", 6}, {",", "'a,b", 0}, {",", "\"a,b\"|,|,", 9}, {"b", "abc", 2},
                   {"'", "a'b'", 0},    {"", "abc", 0},   {"cd", "|ab|cd", 5}};
    for (const auto &c : outside)
        EXPECT_EQ(PosOutsideQuotes(c.sub, c.text), c.pos) << c.sub << " in " << c.text;
}

// TrimRightBlanks drops only trailing blanks, so a tab ends the trim. DigitsToInt reads at most n
// leading digits, stops early at the text's end, and gives 0 if a non-digit falls inside them.
TEST(TextUtils, SmallTexts) {
    EXPECT_EQ(TrimRightBlanks("ab \t  "), "ab \t");
    EXPECT_EQ(TrimRightBlanksMy("   "), "");
    EXPECT_EQ(RepeatChar('-', 3), "---");
    EXPECT_EQ(RepeatChar('-', -1), "");
    EXPECT_EQ(DigitsToInt("123456", 3), 123);
    EXPECT_EQ(DigitsToInt("12a456", 3), 0);
    EXPECT_EQ(DigitsToInt("12", 5), 12);
    EXPECT_EQ(DigitsToInt("12", 0), 0);
    // Bytes below 0x20 are replaced; 0x7F is not.
    EXPECT_EQ(ReplaceControlCharsMy("a\tb\x1F\x7F", '_'), "a_b_\x7F");
    // The literal is split so that "b" is not read as part of the hex escape before it.
    EXPECT_EQ(DecodeLineBreaksAllMy("a\x1F\x1E"
                                    "b"),
              "a\r\nb");

    // ZeroPadNumber keeps the last width characters of the zero-padded text: 12345 at width 3
    // gives "345". For -5 at width 4, the sign counts as a character and the zeros go before it.
    const struct {
        long long value;
        int width;
        const char *text;
    } pads[] = {{7, 3, "007"}, {12345, 3, "345"}, {-5, 4, "00-5"}, {5, 0, ""}, {42, 2, "42"}};
    for (const auto &c : pads)
        EXPECT_EQ(ZeroPadNumber(c.value, c.width), c.text) << c.value << " " << c.width;
}

// The buffer is changed in place and returned by reference, and its byte length may shrink or grow
// with the case mapping. Bytes that are not UTF-8, and "ß", are left as they were.
TEST(TextUtils, UpperCaseUtf8Buf) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"книга abc ё", "КНИГА ABC Ё"},
        {"ı", "I"}, // two bytes upper-case to one: the text shrinks
        {"ɐ", "Ɐ"}, // two bytes to three: the text grows, whole
        {"a\xFF"
         "b\xC3",
         "A\xFF"
         "B\xC3"}, // bytes that are not UTF-8 stay
        {"straße", "STRAßE"},
    };
    for (auto c : cases) {
        std::string text = c.in;
        EXPECT_EQ(&UpperCaseUtf8Buf(text), &text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// Each dot-separated group of digits loses its leading zeros but keeps one digit, so "000" becomes
// "0". Groups with other characters stay, as "x0" and "-01" show, and a trailing dot is dropped.
TEST(TextUtils, NormalizeServerAddress) {
    const std::pair<const char *, const char *> cases[] = {
        {"010.001.002.003", "10.1.2.3"},
        {"007.000.01.x0", "7.0.1.x0"},
        {"1.2.", "1.2"},
        {"a..b", "a..b"},
        {"-01.00", "-01.0"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(NormalizeServerAddress(in), out) << in;
}

// Items are split on commas, trimmed, and dropped when empty. A range expands only when both ends
// share a prefix and have numeric tails in ascending order; "B2-C4", "10-8", "X-" and "A1-A2-A3"
// stay as written. Leading zeros are not kept ("A01-A03" gives "A1"), and equal ends give the
// first end alone.
TEST(TextUtils, ExpandNumberItems) {
    const std::pair<std::string, std::string> cases[] = {
        {"1-3, A5-A7,B2-C4,X-,10-8 ,,", "1,2,3,A5,A6,A7,B2-C4,X-,10-8"},
        {"A05-A5", "A05"},
        {"A01-A03", "A1,A2,A3"},
        {"AB-AB", "AB"},
        {"A-A1", "A-A1"},
        {"A1-A2-A3", "A1-A2-A3"},
        {"-1,1-", "-1,1-"},
        {"A1x-A3", "A1x-A3"},
        {"", ""},
        {" , ", ""},
        // Numbers beyond 32 bits stay as written.
        {"1-99999999999", "1-99999999999"},
        {"2147483646-2147483647", "2147483646,2147483647"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ExpandNumberItems(in), out) << in;

    // The cap: a range of exactly kExpandNumberItemsCap items expands, one more does not.
    const std::string atCap = "1-" + std::to_string(kExpandNumberItemsCap);
    const std::string expanded = ExpandNumberItems(atCap);
    EXPECT_EQ(std::count(expanded.begin(), expanded.end(), ','), kExpandNumberItemsCap - 1);
    const std::string beyond = "x,1-" + std::to_string(kExpandNumberItemsCap + 1);
    EXPECT_EQ(ExpandNumberItems(beyond), beyond);
    // This range holds 2147483648 items, one more than a 32-bit int holds, and it stays as
    // written.
    EXPECT_EQ(ExpandNumberItems("0-2147483647"), "0-2147483647");
}

// In a prefix mask, "?" needs exactly one character and "*" takes any rest; the text may run on
// past the mask. Matching is case-sensitive, and an empty mask accepts anything.
TEST(TextUtils, Masks) {
    const struct {
        const char *mask;
        const char *text;
        bool match;
    } prefix[] = {{"AB?*", "ABC", true}, {"AB?*", "ABXYZ", true}, {"AB?*", "AB", false},
                  {"AB", "ABCD", true},  {"ab", "ABCD", false},   {"*", "", true},
                  {"", "x", true},       {"A?C", "AXD", false}};
    for (const auto &c : prefix)
        EXPECT_EQ(MatchPrefixMask(c.mask, c.text), c.match) << c.mask << " " << c.text;

    // Masks compare dot-separated parts case-sensitively, with "*" accepting any part, even an
    // empty one. A mask of four stars accepts five parts, while the literal "1.2.3" rejects a
    // fourth.
    const struct {
        const char *mask;
        const char *name;
        bool match;
    } dotted[] = {{"10.*.*.1", "10.0.0.1", true},       {"10.*.*.1", "10.0.0", false},
                  {"192.168.*.*", "192.168.5.7", true}, {"192.168.*.*", "192.169.5.7", false},
                  {"a.b.c.d", "A.b.c.d", false},        {"*.*.*.*", "1.2.3.4.5", true},
                  {"1.2.3", "1.2.3.4", false},          {"*.*.*.*", "...", true}};
    for (const auto &c : dotted)
        EXPECT_EQ(MatchDottedMask(QString::fromUtf8(c.mask), QString::fromUtf8(c.name)), c.match)
            << c.mask << " " << c.name;
}

// The tag before "#" becomes the line's object and the rest becomes its text: the third line holds
// "^Ax" with object 200.
TEST(TextUtils, TextToRecord) {
    TStringList record;
    EXPECT_EQ(TextToRecordMy(record, "0\x1F\x1E"
                                     "5#1\x1E"
                                     "200#^Ax"),
              0);
    ASSERT_EQ(record.Count(), 3);
    EXPECT_EQ(record[2], "^Ax");
    EXPECT_EQ(record.Objects(2), 200);
}

TEST(TextUtils, CleanRecordFields) {
    TStringList record;
    InitNewRecord(record);
    // Cleaning turns tabs into blanks and removes each run of five "&". Field 2 becomes "a bc" and
    // field 6 keeps one "&". The empty fields 1 and 3, and field 4 emptied by cleaning, are
    // deleted. Only the two changed fields that survive are counted.
    const std::pair<int, const char *> fields[] = {{1, ""},      {2, "a\tb&&&&&c"}, {3, ""},
                                                   {4, "&&&&&"}, {5, "ok"},         {6, "&&&&&&"}};
    for (const auto &[tag, text] : fields)
        AddField(record, tag, 0, text);
    EXPECT_EQ(CleanRecordFieldsMy(record), 2); // "&&&&&" left empty is deleted, not counted
    ASSERT_EQ(GetFieldCount(record), 3);
    EXPECT_EQ(GetFieldValue(record, 1, ""), "a bc"); // a blank, never byte 0
    EXPECT_EQ(GetFieldValue(record, 2, ""), "ok");
    EXPECT_EQ(GetFieldValue(record, 3, ""), "&");
    // The first remaining field is tag 2, so numbering restarts after deletions.
    EXPECT_EQ(GetFieldTag(record, 1), 2);
}

// wire builds a four-line header before each field. The value is the text after the first "|", or
// the whole text if it has none. "nothing after|" and the too-short line add no field, which
// leaves three.
TEST(TextUtils, RecordFromValueLists) {
    auto wire = [](const char *field) {
        return EncodeLineBreaks(std::string("0\r\n0#0\r\n0#0\r\n2147483647#{G}\r\n") + field);
    };
    std::vector<TValueList> pairs(2);
    pairs[0].tag = "200";
    pairs[0].lines.AddObject(wire("1#kind|^Atitle"), 99); // the line's object is ignored
    pairs[0].lines.Append(wire("1#no bar"));
    pairs[0].lines.Append(wire("1#nothing after|"));
    pairs[0].lines.Append(EncodeLineBreaks("0\r\n1#2")); // too short: no field 1
    pairs[1].tag = "910";
    pairs[1].lines.Append(wire("1#x|y|z"));

    TStringList record;
    EXPECT_EQ(RecordFromValueLists(pairs, record), 0);
    ASSERT_EQ(GetFieldCount(record), 3);
    EXPECT_EQ(GetRecordMfn(record), 0);
    EXPECT_EQ(GetFieldValue(record, 1, ""), "^Atitle");
    EXPECT_EQ(GetFieldValue(record, 2, ""), "no bar");
    EXPECT_EQ(GetFieldValue(record, 3, ""), "y|z");
    EXPECT_EQ(GetFieldTag(record, 3), 910);

    pairs[1].tag = "x";
    // The record is rebuilt on each call, not appended to. A non-numeric tag stops the build with
    // -1, keeping the first pair's two fields.
    EXPECT_EQ(RecordFromValueLists(pairs, record), -1);
    EXPECT_EQ(GetFieldCount(record), 2); // what came before the bad tag stays
}

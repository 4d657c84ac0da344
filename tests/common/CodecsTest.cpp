/*
 * Checks the text helpers: integer parsing that yields zero on any bad input, conversion between
 * the single-byte code page and UTF-8 or wide strings, upper-casing, and the test for an answer's
 * closing marker.
 */
#include "common/Codecs.h"

#include <gtest/gtest.h>

TEST(Codecs, StrToIntOrZero) {
    // Leading spaces are skipped, but trailing ones or letters give 0. The prefixes $, 0x and x
    // mark hex, $FFFFFFFF wraps to -1, and a number past the int range gives 0.
    const struct {
        const char *text;
        int value;
    } cases[] = {{"12", 12},   {"  12", 12}, {"12 ", 0},         {"12a", 0},
                 {"", 0},      {"-7", -7},   {"+7", 7},          {"$1F", 31},
                 {"0x10", 16}, {"x10", 16},  {"$FFFFFFFF", -1},  {"99999999999", 0},
                 {"-", 0},     {"$", 0},     {"-2147483648", -2147483648LL}};
    for (const auto &c : cases)
        EXPECT_EQ(StrToIntOrZero(c.text), c.value) << c.text;
    EXPECT_EQ(StrToIntOrZero("-$8000000000000000"), 0); // out of range, no overflow
}

TEST(Codecs, EveryCodePageByteSurvivesUtf8RoundTrip) {
    std::string all;
    // Byte 0 is left out; every other byte must come back unchanged.
    for (int i = 1; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    EXPECT_EQ(Utf8ToAnsiText(AnsiToUtf8Text(all)), all);
    EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
}

TEST(Codecs, CyrillicAndUpperCase) {
    EXPECT_EQ(AnsiToUtf8Text("\xCA\xED\xE8\xE3\xE0"), "Книга");
    EXPECT_EQ(Utf8ToAnsiText("Книга ё"), "\xCA\xED\xE8\xE3\xE0 \xB8");
    EXPECT_EQ(UpperCaseUtf8("книга ё abc"), "КНИГА Ё ABC");
    EXPECT_EQ(UpperCaseUtf8("straße"), "STRAßE"); // one letter for one letter
    EXPECT_EQ(cp1251UpperCase("\xE0\xB8z"), "\xC0\xA8Z");
    // Characters outside the code page and invalid UTF-8 become "?".
    EXPECT_EQ(Utf8ToAnsiText("a\xE4\xB8\xAD"), "a?");
    EXPECT_EQ(Utf8ToAnsiText("a\xFF"), "a?");
}

TEST(Codecs, AnswerEndsWith) {
    const std::string end = "KVORN_END_REQUEST";
    const std::string data = "xx" + end;
    EXPECT_TRUE(AnswerEndsWith(data.data(), data.size(), end));
    // The data must hold at least one byte before the marker.
    EXPECT_FALSE(AnswerEndsWith(end.data(), end.size(), end)); // nothing before the text
    EXPECT_FALSE(AnswerEndsWith(data.data(), data.size() - 1, end));
    EXPECT_FALSE(AnswerEndsWith(nullptr, 0, end));
}

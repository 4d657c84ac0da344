/*
 * Checks TStringList's line splitting and joining, sorted insertion under each duplicates mode,
 * name=value access, out-of-range access and case folding of UTF-8 and code page texts.
 */
#include "common/StringList.h"

#include <gtest/gtest.h>

TEST(StringList, TextSplitsAtEveryLineBreakKind) {
    TStringList list;
    list.SetText("a\r\nb\rc\nd\r\n");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[3], "d");
    // Text writes CR LF after every line, the last one included.
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
    list.SetText("a\n\nb");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1], "");
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, SortedModesAndObjects) {
    TStringList list;
    list.SetSorted(true);
    // The return value is the index of the line: "A" sorts before "b", so both adds return 0, and
    // the ignored duplicate returns the index of the line it matched.
    EXPECT_EQ(list.AddObject("b", 2), 0);
    EXPECT_EQ(list.AddObject("A", 1), 0);
    EXPECT_EQ(list.Add("a"), 0); // dupIgnore: case-insensitive duplicate of "A"
    EXPECT_EQ(list.Count(), 2);
    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_EQ(list.Add("B"), -1);
    list.SetDuplicates(TDuplicates::dupAccept);
    EXPECT_EQ(list.AddObject("B", 3), 2); // after the equal line
    EXPECT_EQ(list.Objects(1), 2);
    EXPECT_EQ(list.Objects(2), 3);
    EXPECT_EQ(list.IndexOf("\xE0"), -1);
    list.Add("\xC0"); // Cyrillic А sorts after Latin letters
    EXPECT_EQ(list.IndexOf("\xE0"), 3);
}

TEST(StringList, NameValueLines) {
    TStringList list;
    list.SetText("Key=1\nother\nKEY2=x=y\n");
    // Names match without regard to case, and the value is everything after the first "=".
    EXPECT_EQ(list.Values("key"), "1");
    EXPECT_EQ(list.Values("key2"), "x=y");
    EXPECT_EQ(list.IndexOfName("other"), -1);
    // SetValue rewrites the line using the name as passed, and setting an empty value deletes the
    // line.
    list.SetValue("key", "2");
    EXPECT_EQ(list[0], "key=2");
    list.SetValue("key", "");
    EXPECT_EQ(list.Count(), 2);
}

TEST(StringList, OutOfRangeAccessIsHarmless) {
    TStringList list;
    list.Add("x");
    // Reads outside the list give "" and 0, and Put and Delete outside it do nothing.
    EXPECT_EQ(list[5], "");
    EXPECT_EQ(list.Objects(-1), 0);
    list.Put(3, "y");
    list.Delete(7);
    EXPECT_EQ(list.Count(), 1);
}

// UTF-8 texts fold by character: letters that share a continuation byte
// (С/Т, в/г, н/о, У/м) stay apart, and the two cases of a letter meet.
TEST(StringList, Utf8TextsFoldByCharacter) {
    struct Case {
        const char *a;
        const char *b;
        bool equal;
    } const cases[] = {
        {"СОН", "ТОН", false}, {"вол", "гол", false}, {"сон", "сор", false}, {"Ум", "мм", false},
        {"сон", "СОН", true},  {"ёлка", "ЁЛКА", true}, {"Ґ", "ґ", true},     {"abc Щ", "ABC щ", true},
    };
    for (const auto &c : cases) {
        TStringList list;
        list.Add(c.a);
        EXPECT_EQ(list.IndexOf(c.b) == 0, c.equal) << c.a << " / " << c.b;
    }
    TStringList sorted;
    // Seven adds to a sorted list leave five lines. "СОН" and "тон" match earlier spellings and
    // are ignored, so the first spelling of each word stays.
    sorted.SetSorted(true);
    for (const char *term : {"ТОН", "сон", "Abc", "СОН", "тон", "Вол", "гол"})
        sorted.Add(term);
    ASSERT_EQ(sorted.Count(), 5);
    EXPECT_EQ(sorted.Text(), "Abc\r\nВол\r\nгол\r\nсон\r\nТОН\r\n");
    int index = -1;
    EXPECT_TRUE(sorted.Find("ГОЛ", index));
    EXPECT_EQ(index, 2);
    // Code page 1251 texts keep their byte fold ("\xF1\xEE\xED" is "сон").
    EXPECT_EQ(compareText("\xF1\xEE\xED", "\xD1\xCE\xCD"), 0);
    EXPECT_NE(compareText("\xD1\xCE\xCD", "\xD2\xCE\xCD"), 0);
}

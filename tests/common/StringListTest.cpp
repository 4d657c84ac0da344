#include "common/StringList.h"

#include <gtest/gtest.h>

TEST(StringList, TextSplitsAtEveryLineBreakKind) {
    TStringList list;
    list.SetText("a\r\nb\rc\nd\r\n");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[3], "d");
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
    EXPECT_EQ(list.Values("key"), "1");
    EXPECT_EQ(list.Values("key2"), "x=y");
    EXPECT_EQ(list.IndexOfName("other"), -1);
    list.SetValue("key", "2");
    EXPECT_EQ(list[0], "key=2");
    list.SetValue("key", "");
    EXPECT_EQ(list.Count(), 2);
}

TEST(StringList, OutOfRangeAccessIsHarmless) {
    TStringList list;
    list.Add("x");
    EXPECT_EQ(list[5], "");
    EXPECT_EQ(list.Objects(-1), 0);
    list.Put(3, "y");
    list.Delete(7);
    EXPECT_EQ(list.Count(), 1);
}

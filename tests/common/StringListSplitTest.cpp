/*
 * Checks how TStringList::SetText splits a text into lines, treating CR, LF and CR LF alike,
 * including mixes of them and a long run of lone CRs.
 */
#include "common/StringList.h"

#include <gtest/gtest.h>
#include <vector>

TEST(StringListSplit, EveryLineBreakKindAndMix) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"abc", {"abc"}},
        {"a\r", {"a"}},
        {"\r", {""}},
        {"\r\n", {""}},
        {"\n\r", {"", ""}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\nb\r\n", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {std::string("a\0b\rc", 5), {std::string("a\0b", 3), "c"}},
    };
    // A CR LF pair is one break and LF CR is two. A final break adds no empty line, and a NUL byte
    // stays inside its line.
    for (const auto &c : cases) {
        TStringList list;
        list.SetText(c.text);
        std::vector<std::string> got;
        for (const auto &item : list)
            got.push_back(item.text);
        EXPECT_EQ(got, c.lines) << testing::PrintToString(c.text);
    }
}

TEST(StringListSplit, LoneCarriageReturnsSplitEveryLine) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line\r";
    TStringList list;
    list.SetText(text);
    EXPECT_EQ(list.Count(), 5000);
    EXPECT_EQ(list[4999], "line");
}

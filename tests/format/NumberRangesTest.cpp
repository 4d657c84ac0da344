/*
 * Checks the normalizer of number lists in its two modes, merging into ranges and expanding into
 * single items, through two wrappers that differ only in the mode flag. Merging follows the items'
 * letters, optional month names and an overall expansion bound. The step functions behind it are
 * also called one at a time: parsing into a shared list set, printing, then merging. The text
 * comparison used for range prefixes and the lookup of month names by language code are covered as
 * well.
 */
#include "format/NumberRanges.h"
#include "common/Codecs.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The twelve full month names in calendar order. Their position is what lets month abbreviations
// sort and join into ranges.
TStringList monthList() {
    TStringList months;
    for (const char *m : {"январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август",
                          "сентябрь", "октябрь", "ноябрь", "декабрь"})
        months.Append(m);
    return months;
}

// Passes 1 for merging, while expand passes 0. Items of the second text join those of the first.
std::string merge(std::string_view a, std::string_view b = {},
                  const TStringList *months = nullptr) {
    return NormalizeNumberRanges(months, a, b, 1);
}

std::string expand(std::string_view a, std::string_view b = {},
                   const TStringList *months = nullptr) {
    return NormalizeNumberRanges(months, a, b, 0);
}

} // namespace

TEST(NumberRanges, CompareRangeTexts) {
    // Case and outer spaces are ignored, and an empty text equals all spaces. An inner space still
    // counts, and ё differs from е.
    EXPECT_TRUE(CompareRangeTexts("  т  1 ", "Т 1"));
    EXPECT_TRUE(CompareRangeTexts("vol", "VOL"));
    EXPECT_TRUE(CompareRangeTexts("", "   "));
    EXPECT_FALSE(CompareRangeTexts("т1", "т 1"));
    EXPECT_FALSE(CompareRangeTexts("ё", "е"));
}

TEST(NumberRanges, MergeNumbers) {
    const struct {
        const char *a, *b, *merged;
    } cases[] = {
        {"1, 2, 3, 5", "", "1-3,5"},
        {"1, 2, 5", "", "1,2,5"},
        {"3, 1, 2, 2", "", "1-3"},
        {"1-3", "4", "1-4"},
        {"1-5", "3-8", "1-8"},
        {"1-5", "2-3", "1-5"},
        {"1-3", "5-7", "1-3,5-7"},
        {"5", "5", "5"},
        {"1; 2 ;3;;, ,7", "", "1-3,7"},
        {"1 - 3", "0", "0-3"},
        {"10-12, 3-5", "6, 2, 9", "2-6,9-12"},
        {"4, 1-2", "", "1-2,4"},
        {"", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(merge(c.a, c.b), c.merged) << c.a << " | " << c.b;
}

TEST(NumberRanges, MergeWithLetters) {
    const struct {
        const char *a, *b, *merged;
    } cases[] = {
        {"т1, т2, т3", "", "т1-т3"},       {"т1-5", "", "т1-т5"},
        {"т1-т3", "т4", "т1-т4"},          {"т1, т2, т3, с1", "", "с1,т1-т3"},
        {"т1, т2", "", "т1,т2"},           {"1а, 2а, 3а", "", "1а-3а"},
        {"12а-14а", "15а", "12а-15а"},     {"т1а-т3а", "т4а", "т1а-т4а"},
        {"vol 1-5", "vol 6", "vol 1-6"},   {"т1-т3", "т5-т7", "т1-т3,т5-т7"},
        {"т1-т3", "с2-с4", "т1-т3,с2-с4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(merge(c.a, c.b), c.merged) << c.a << " | " << c.b;
}

TEST(NumberRanges, Expand) {
    const struct {
        const char *a, *b, *expanded;
    } cases[] = {
        {"1-3, 5", "", "1,2,3,5"},
        {"a1-3, a5-6", "a2", "a1,a2,a3,a5,a6"},
        {"т1-5", "", "т1,т2,т3,т4,т5"},
        {"2-4", "3", "2,3,4"},
        {"5", "5", "5"},
        {"12а-14а", "", "12а,13а,14а"},
        {"т1-с3", "", "т1-с3"}, // different letters stay a range
        {"A-9, 5-7-9, 1-2", "", "1,2,A-9,5-7-9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expand(c.a, c.b), c.expanded) << c.a << " | " << c.b;
}

TEST(NumberRanges, ExpandAndMergeAreInverse) {
    // Round trip: 5000 items merge back into one range. The single 3001 fills the only gap, so the
    // two expanded ranges become one.
    const std::string many = expand("т1-5000");
    EXPECT_TRUE(many.starts_with("т1,т2,т3,т4,"));
    EXPECT_EQ(merge(many), "т1-т5000");
    EXPECT_EQ(merge(expand("1-3000, 3002-6000"), "3001"), "1-6000");
}

TEST(NumberRanges, PlainTextsComeAfterNumbers) {
    EXPECT_EQ(merge("A-9, 5-7-9, 1, 2, 3"), "1-3,A-9,5-7-9");
    EXPECT_EQ(merge("янв-мар, 4"), "4,янв-мар"); // no month list
    EXPECT_EQ(expand("прил., 2"), "2,прил.");
}

TEST(NumberRanges, Months) {
    const TStringList months = monthList();
    // With the list, abbreviations read as months in any case, with or without a period. Output
    // uses the list's full names and orders them by position. Unknown words like "зима" stay.
    EXPECT_EQ(merge("янв-мар", "", &months), "январь-март");
    EXPECT_EQ(expand("янв-мар", "", &months), "январь,февраль,март");
    EXPECT_EQ(merge("янв., фев, мар, май", "", &months), "январь-март,май");
    EXPECT_EQ(merge("апр", "янв-мар", &months), "январь-апрель");
    EXPECT_EQ(expand("май, янв-фев", "", &months), "январь,февраль,май");
    EXPECT_EQ(merge("зима-лето", "", &months), "зима-лето");
    EXPECT_EQ(merge("Июл-АВГ, 1", "", &months), "1,июль-август");
}

TEST(NumberRanges, NothingIsLost) {
    // Equal numbers with different letters are different items.
    EXPECT_EQ(merge("т1, с1"), "т1,с1");
    EXPECT_EQ(expand("т1", "с1"), "т1,с1");
    // A range written backwards, a huge one and numbers too long to read stay as written.
    EXPECT_EQ(expand("5-3"), "5-3");
    EXPECT_EQ(merge("5-3", "4"), "4,5-3");
    EXPECT_EQ(expand("1-999999"), "1-999999");
    EXPECT_EQ(merge("9999999, 9999998, 1234567890"), "9999999,9999998,1234567890");
    EXPECT_EQ(expand("дек-фев", "", nullptr), "дек-фев");
    const TStringList months = monthList();
    // With the list the names turn full, but the range still runs backwards, so it stays a range.
    EXPECT_EQ(expand("дек-фев", "", &months), "декабрь-февраль");
}

TEST(NumberRanges, StepsOneByOne) {
    // Both parse calls add to the same lists. Printing before merging shows the items sorted but
    // not yet joined, and merging joins each letter group on its own.
    TNumberRangeLists lists;
    ParseNumberRanges(lists, "3, т2");
    ParseNumberRanges(lists, "1-2; т1, т3, 3");
    EXPECT_EQ(PrintNumberRanges(lists), "1-2,3,т1,т2,т3");
    MergeNumberRanges(lists);
    EXPECT_EQ(PrintNumberRanges(lists), "1-3,т1-т3");
}

TEST(NumberRanges, ExpansionStopsAtTheTotalNotJustPerRange) {
    // Each range fits the bound alone; together they would not, so the later
    // one stays a range.
    const std::string expanded = expand("1-60000, x1-60000");
    // Worked count: the first range adds 60000 numbers, and the second stays one item placed
    // first. 60001 items give 60000 commas.
    EXPECT_TRUE(expanded.starts_with("x1-x60000,1,2,3,"));
    EXPECT_TRUE(expanded.ends_with(",59999,60000"));
    EXPECT_EQ(std::count(expanded.begin(), expanded.end(), ','), 60000);
    // Letter ranges count toward the same total.
    EXPECT_TRUE(expand("1-99999", "т1-т5").ends_with(",99999,т1-т5"));
}

TEST(NumberRanges, MonthNamesForLanguage) {
    // The menu pairs a language code with a file name and ends with "*****". Codes match without
    // regard to case, and a file name given as the language matches nothing.
    TStringList menu;
    for (const char *line : {"eng", "monthen.txt", "RUS", "monthru.txt", "*****"})
        menu.Append(line);
    std::string asked;
    const TServerTextReader reader = [&](const std::string &name, TStringList &lines) {
        asked = name;
        if (name != "monthru.txt")
            return false;
        lines.Append(Utf8ToAnsiText("январь"));
        lines.Append(Utf8ToAnsiText("февраль"));
        return true;
    };
    TStringList names;
    EXPECT_TRUE(MonthNamesForLanguage("rus", menu, reader, names));
    EXPECT_EQ(asked, "monthru.txt");
    EXPECT_EQ(names.Join(","), "январь,февраль");
    // A matched language whose file cannot be read has an empty list.
    EXPECT_TRUE(MonthNamesForLanguage("eng", menu, reader, names));
    EXPECT_TRUE(names.IsEmpty());
    EXPECT_FALSE(MonthNamesForLanguage("fre", menu, reader, names));
    EXPECT_FALSE(MonthNamesForLanguage("monthru.txt", menu, reader, names));
}

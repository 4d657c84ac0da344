/*
 * Checks the sorting helpers: ordering a list by its objects, the UTF-8 comparison and the one-key
 * sort built on it, and grid sorts by text, number, date or date-time keys. Grid sorts move whole
 * rows with their objects, keep the title row in place and keep the current row on its data. Each
 * grid comes from a helper that tags every row, and results are read back one column at a time.
 */
#include "common/SortHelpers.h"
#include "common/Codecs.h"

#include <gtest/gtest.h>

namespace {

// A grid with one title row; column 0 holds the sort keys, column 1 a row tag.
TGridCells grid(std::initializer_list<const char *> keys) {
    // Each data row's objects are tag*10 and tag, so after a sort they show where each row went.
    // For example, the second key carries 20 and 2.
    TGridCells g;
    g.fixedRows = 1;
    g.texts.push_back({QStringLiteral("title"), QStringLiteral("tag")});
    g.objects.push_back({0, 0});
    int tag = 0;
    for (const char *k : keys) {
        ++tag;
        g.texts.push_back({QString::fromUtf8(k), QString::number(tag)});
        g.objects.push_back({tag * 10, tag});
    }
    return g;
}

std::vector<std::string> column(const TGridCells &g, int c) {
    std::vector<std::string> out;
    for (const auto &row : g.texts)
        out.push_back(row[static_cast<std::size_t>(c)].toStdString());
    return out;
}

using Texts = std::vector<std::string>;

} // namespace

// Equal objects keep their insertion order, a1 before a2, and the negative object goes first.
TEST(SortHelpers, SortListByObjectsIsStable) {
    TStringList list;
    list.AddObject("c", 3);
    list.AddObject("a1", 1);
    list.AddObject("b", 2);
    list.AddObject("a2", 1);
    list.AddObject("m", -5);
    SortListByObjects(list);
    EXPECT_EQ(list.Join(","), "m,a1,a2,b,c");
    TStringList one;
    one.AddObject("x", 9);
    SortListByObjects(one);
    EXPECT_EQ(one.Count(), 1);
}

TEST(SortHelpers, CompareUtf8ListItems) {
    TStringList list;
    for (const char *s : {"abc", "ABC", "абв", "АБВ", "Ё", "ё", "А", "abd", "ab"})
        list.Append(s);
    // Latin letters compare equal across case, while Cyrillic capitals and small letters do not.
    EXPECT_EQ(CompareUtf8ListItems(list, 0, 1), 0);
    EXPECT_GT(CompareUtf8ListItems(list, 2, 3), 0); // capitals А to Я before every small letter
    EXPECT_LT(CompareUtf8ListItems(list, 4, 6), 0); // Ё and ё before all other Cyrillic letters
    EXPECT_LT(CompareUtf8ListItems(list, 5, 6), 0);
    EXPECT_LT(CompareUtf8ListItems(list, 0, 7), 0);
    // A prefix sorts before the longer text, and Latin text sorts before Cyrillic.
    EXPECT_LT(CompareUtf8ListItems(list, 8, 0), 0);
    EXPECT_LT(CompareUtf8ListItems(list, 0, 2), 0);
}

// The key-once sort orders as the comparison does, keeps equal lines (ASCII
// case aside) in their order both ways, and carries each line's object along.
TEST(SortHelpers, SortUtf8LinesMatchesTheComparison) {
    // Objects 0 to 9 and a repeated "abc" make the order of equal lines visible. The expected
    // order comes from CustomSort with the same comparison, reversed by swapping its arguments.
    TStringList list;
    int object = 0;
    for (const char *s : {"abc", "бв", "ABC", "Ё", "ab", "Бв", "ё", "abc", "z", "А"})
        list.AddObject(s, object++);
    for (const bool descending : {false, true}) {
        TStringList expected = list;
        expected.CustomSort([descending](const TStringList &l, int a, int b) {
            return descending ? CompareUtf8ListItems(l, b, a) : CompareUtf8ListItems(l, a, b);
        });
        TStringList sorted = list;
        SortUtf8Lines(sorted, descending);
        ASSERT_EQ(sorted.Count(), expected.Count());
        for (int i = 0; i < sorted.Count(); ++i) {
            EXPECT_EQ(sorted[i], expected[i]) << descending << " " << i;
            EXPECT_EQ(sorted.Objects(i), expected.Objects(i)) << descending << " " << i;
        }
    }
    // "A" and "a" compare equal, as do "b" and "B", so each pair keeps its input order.
    TStringList upper;
    for (const char *s : {"b", "A", "a", "B"})
        upper.Append(s);
    SortUtf8Lines(upper);
    EXPECT_EQ(upper.Join(","), "A,a,b,B");
}

// Kind 0 sorts as text, 1 as numbers, 2 as dates and 3 as date and time, so "100" falls between
// "10" and "9" only as text. A key that is not a date sorts first.
TEST(SortHelpers, GridSortKinds) {
    const struct {
        std::initializer_list<const char *> keys;
        int column, kind;
        Texts sorted;
    } cases[] = {
        {{"10", "9", "100"}, 2, 1, {"9", "10", "100"}},
        {{"10", "9", "100"}, 2, 0, {"10", "100", "9"}},
        {{"10", "9", "100"}, -2, 1, {"100", "10", "9"}},
        {{"x", "-3", "2"}, 2, 1, {"-3", "x", "2"}}, // not a number: 0
        {{"01.02.2020", "31.12.2019", "abc"}, 2, 2, {"abc", "31.12.2019", "01.02.2020"}},
        {{"31.02.2020", "01.01.1800", "1.1.2000"}, 2, 2, {"01.01.1800", "31.02.2020", "1.1.2000"}},
        // Short years lie within fifty years of today: 20 is 2020, 99 is 1999.
        {{"01.02.20", "31.12.2019", "abc", "15.6.99"},
         2,
         2,
         {"abc", "15.6.99", "31.12.2019", "01.02.20"}},
        {{"01-02-20", "31-01-2020, 23:00:00"}, 2, 3, {"31-01-2020, 23:00:00", "01-02-20"}},
        {{"01-02-2020, 10:00:00", "01-02-2020, 09:30:00", "31-01-2020, 23:00:00"},
         2,
         3,
         {"31-01-2020, 23:00:00", "01-02-2020, 09:30:00", "01-02-2020, 10:00:00"}},
        {{"ёж", "Ель", "ЖУК", "abc", "Abd"}, 2, 0, {"abc", "Abd", "Ель", "ёж", "ЖУК"}},
    };
    for (const auto &c : cases) {
        TGridCells g = grid(c.keys);
        // Keys in column 1 here: column 0 sorts in the edition's own direction.
        for (auto &row : g.texts)
            std::swap(row[0], row[1]);
        // Only the sign of column reaches the sort, so every case sorts column 1 and the listed 2
        // or -2 only sets the direction.
        SortGridByColumn(g, c.column > 0 ? 1 : -1, c.kind);
        Texts expected{"title"};
        expected.insert(expected.end(), c.sorted.begin(), c.sorted.end());
        EXPECT_EQ(column(g, 1), expected) << c.kind << " " << c.column;
    }
}

TEST(SortHelpers, GridSortKeepsEqualKeysInOrderAndRowsWhole) {
    // Keys 2,1,2,1 with tags 1 to 4 sort to tags 2,4,1,3, because equal keys keep their order.
    TGridCells g = grid({"2", "1", "2", "1"});
    SortGridByColumn(g, 0, 1);
    EXPECT_EQ(column(g, 0), (Texts{"title", "1", "1", "2", "2"}));
    EXPECT_EQ(column(g, 1), (Texts{"tag", "2", "4", "1", "3"}));
    // Objects travel with their rows.
    EXPECT_EQ(g.objects[1], (std::vector<int>{20, 2}));
    EXPECT_EQ(g.objects[4], (std::vector<int>{30, 3}));
}

// The same column 0 call sorts ascending in SortGridByColumn and descending in SortGridByColumnMy.
// After the latter the tags read 3,1,2, and a numeric sort of column 1 restores 1,2,3.
TEST(SortHelpers, ColumnZeroDirectionDiffersByEdition) {
    TGridCells library = grid({"b", "a", "c"});
    SortGridByColumn(library, 0, 0);
    EXPECT_EQ(column(library, 0), (Texts{"title", "a", "b", "c"}));
    TGridCells mainProgram = grid({"b", "a", "c"});
    SortGridByColumnMy(mainProgram, 0, 0);
    EXPECT_EQ(column(mainProgram, 0), (Texts{"title", "c", "b", "a"}));
    SortGridByColumnMy(mainProgram, 1, 1);
    EXPECT_EQ(column(mainProgram, 1), (Texts{"tag", "1", "2", "3"}));
}

// The current row is tracked through kCurrentRowMarker. Afterwards no row holds the marker, and
// the moved row has its own first object, 10, back.
TEST(SortHelpers, CurrentRowFollowsItsData) {
    TGridCells g = grid({"30", "10", "20"});
    g.currentRow = 1; // "30"
    SortGridByColumn(g, 0, 1);
    EXPECT_EQ(g.currentRow, 3);
    EXPECT_EQ(g.texts[3][0], QStringLiteral("30"));
    EXPECT_EQ(g.objects[3][0], 10); // its object given back
    for (const auto &row : g.objects)
        EXPECT_NE(row[0], kCurrentRowMarker);

    // A marker already in the grid is left alone, and so is the current row.
    TGridCells held = grid({"30", "10", "20"});
    held.objects[2][0] = kCurrentRowMarker;
    held.currentRow = 1;
    SortGridByColumn(held, 0, 1);
    EXPECT_EQ(held.currentRow, 1);
    EXPECT_EQ(held.objects[1][0], kCurrentRowMarker);
}

// Columns 2 and -2 name a third column that a two-column grid lacks, so nothing moves. An empty
// grid and a grid holding only its title row are also left as they are.
TEST(SortHelpers, ColumnOutsideTheGridLeavesItAlone) {
    TGridCells g = grid({"b", "a"});
    g.currentRow = 1;
    const TGridCells before = g;
    SortGridByColumn(g, 2, 0);
    SortGridByColumn(g, -2, 0);
    EXPECT_EQ(g.texts, before.texts);
    EXPECT_EQ(g.objects, before.objects);
    TGridCells empty;
    SortGridByColumn(empty, 0, 0);
    EXPECT_EQ(empty.RowCount(), 0);
    TGridCells titlesOnly = grid({});
    SortGridByColumnMy(titlesOnly, 0, 1);
    EXPECT_EQ(column(titlesOnly, 0), (Texts{"title"}));
}

/*
 * Checks two integer lists. TIntList's storage grows in steps of a thousand, and it throws
 * EIntArrError for an index outside its items. TRangeIntList answers -1 there and ignores writes.
 * Both sort up or down and can copy another list. The helpers read a list back through Count and
 * Get and fill it through Add.
 */
#include "common/IntList.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

template <class List> std::vector<int> itemsOf(const List &list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Get(i));
    return out;
}

template <class List> void fill(List &list, std::initializer_list<int> values) {
    for (const int v : values)
        list.Add(v);
}

} // namespace

TEST(IntList, GrowsInStepsOfAThousandAndClearKeepsTheStorage) {
    TIntList list;
    EXPECT_EQ(list.Capacity(), 1000);
    // Each Add returns 0; the first thousand items fit the starting capacity, and item 1000 adds
    // another thousand.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(list.Add(i), 0);
    EXPECT_EQ(list.Capacity(), 1000);
    list.Add(1000);
    EXPECT_EQ(list.Capacity(), 2000);
    for (int i = 1001; i < 2001; ++i)
        list.Add(i);
    EXPECT_EQ(list.Capacity(), 3000);

    TIntList half;
    for (int i = 0; i < 1500; ++i)
        half.Add(7);
    // Clear keeps the 2000 slots that the 1500 items needed.
    half.Clear();
    EXPECT_EQ(half.Count(), 0);
    EXPECT_EQ(half.Capacity(), 2000);
    half.Add(9);
    EXPECT_EQ(half.Get(0), 9);
    EXPECT_EQ(half.IndexOf(7), -1); // cleared items are gone, not just hidden
}

TEST(IntList, OutOfBoundsRaisesOrIsHarmless) {
    TIntList list;
    fill(list, {1, 2, 3});
    EXPECT_EQ(list.Delete(2), 0); // the last item only lowers the count
    EXPECT_EQ(itemsOf(list), (std::vector<int>{1, 2}));
    // After the deletion two items remain, so index 2 is already outside.
    for (const int index : {-1, 2, 100}) {
        EXPECT_THROW(list.Get(index), EIntArrError) << index;
        EXPECT_THROW(list.Put(index, 0), EIntArrError) << index;
        EXPECT_THROW(list.Delete(index), EIntArrError) << index;
    }
    try {
        list.Get(-1);
    } catch (const EIntArrError &e) {
        EXPECT_STREQ(e.what(), "Item out of bounds");
    }
    EXPECT_EQ(list.Delete(0), 0);
    EXPECT_EQ(itemsOf(list), (std::vector<int>{2}));

    TRangeIntList range;
    fill(range, {4});
    // Reads outside the items give -1, and writes there do nothing.
    EXPECT_EQ(range.Get(-1), -1);
    EXPECT_EQ(range.Get(1), -1);
    range.Put(1, 8);
    range.Put(0, 5);
    EXPECT_EQ(itemsOf(range), (std::vector<int>{5}));
}

TEST(IntList, IndexOfAndSort) {
    TIntList list;
    fill(list, {5, 7, 5});
    EXPECT_EQ(list.IndexOf(5), 0);
    EXPECT_EQ(list.IndexOf(7), 1);
    EXPECT_EQ(list.IndexOf(0), -1); // the unused storage is not searched

    TIntList sorted;
    fill(sorted, {3, -1, 2});
    // Sort(1) sorts ascending and Sort(0) descending, and duplicates are kept.
    sorted.Sort(1);
    EXPECT_EQ(itemsOf(sorted), (std::vector<int>{-1, 2, 3}));
    sorted.Sort(0);
    EXPECT_EQ(itemsOf(sorted), (std::vector<int>{3, 2, -1}));
    TIntList empty;
    empty.Sort(1);
    EXPECT_EQ(empty.Count(), 0);

    TRangeIntList range;
    fill(range, {2, 9, 2, -4});
    range.Sort(1);
    EXPECT_EQ(itemsOf(range), (std::vector<int>{-4, 2, 2, 9}));
}

TEST(IntList, Assign) {
    TIntList target;
    fill(target, {1, 2});
    // A null source or the list itself leaves the items as they are, while an empty source clears
    // the list.
    target.Assign(nullptr);
    EXPECT_EQ(itemsOf(target), (std::vector<int>{1, 2}));
    target.Assign(&target);
    EXPECT_EQ(itemsOf(target), (std::vector<int>{1, 2}));
    TIntList source;
    fill(source, {7, 8, 9});
    target.Assign(&source);
    EXPECT_EQ(itemsOf(target), (std::vector<int>{7, 8, 9}));
    const TIntList empty;
    target.Assign(&empty);
    EXPECT_EQ(target.Count(), 0);
}

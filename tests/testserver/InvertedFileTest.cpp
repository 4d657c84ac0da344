// Posting lists of the test server's inverted file.
#include "testserver/InvertedFile.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using kvts::Posting;
using kvts::PostingList;

std::vector<Posting> contents(const PostingList &list) {
    std::vector<Posting> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(list[i]);
    return out;
}

// What removing a record's postings must give: the list built anew from every
// posting of the other records.
PostingList rebuiltWithout(const PostingList &list, int mfn) {
    PostingList out;
    for (const Posting &p : contents(list))
        if (p.mfn != mfn)
            out.insert(p);
    return out;
}

} // namespace

TEST(PostingListTest, RemovingARecordGivesTheListBuiltWithoutIt) {
    std::mt19937 random(20261213);
    for (int round = 0; round < 20000; ++round) {
        PostingList list;
        const int postings = std::uniform_int_distribution<int>(0, 12)(random);
        std::uniform_int_distribution<int> mfn(1, 6), small(1, 3);
        for (int i = 0; i < postings; ++i)
            list.insert(Posting{mfn(random), static_cast<std::uint16_t>(small(random)),
                                static_cast<std::uint16_t>(small(random)),
                                static_cast<std::uint16_t>(small(random))});
        const int removed = std::uniform_int_distribution<int>(0, 7)(random);
        const PostingList expected = rebuiltWithout(list, removed);
        PostingList actual = list;
        actual.removeMfn(removed);
        ASSERT_EQ(contents(actual), contents(expected)) << "round " << round;
        ASSERT_EQ(actual.empty(), expected.empty());
        // The list stays usable: a posting of the removed record goes back in order.
        const Posting back{removed, 1, 1, 1};
        actual.insert(back);
        PostingList again = expected;
        again.insert(back);
        ASSERT_EQ(contents(actual), contents(again)) << "round " << round;
    }
}

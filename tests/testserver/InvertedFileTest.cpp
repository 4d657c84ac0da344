// Posting lists of the test server's inverted file, and records re-indexed in it.
#include "testserver/InvertedFile.h"

#include "common/ServerValues.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using kvts::Posting;
using kvts::PostingList;

// The workstation's builders refuse an exact term the server would cut.
static_assert(kvts::kMaxTermBytes == kServerTermBytes);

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

namespace {

// Every term with its postings, for comparing two inverted files.
std::map<std::string, std::vector<Posting>> snapshot(const kvts::InvertedFile &index) {
    std::map<std::string, std::vector<Posting>> out;
    for (const auto &[term, list] : index.terms())
        out[std::string(term)] = contents(list);
    return out;
}

} // namespace

TEST(InvertedFileTest, UpdatingARecordGivesTheIndexBuiltAnew) {
    std::vector<kvts::KeyRule> rules;
    QString error;
    ASSERT_TRUE(kvts::parseKeyTable("K= 200 - words\nT= 200 a whole\n", "test", rules, error));
    const char *words[] = {"alpha", "beta", "gamma", "beta alpha", "^Aalpha^Bx", "^Abeta"};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> word(0, 5), fieldCount(0, 3), mfnOf(1, 5);
    const auto randomFields = [&] {
        TStringList fields;
        for (int i = fieldCount(random); i > 0; --i)
            fields.AddObject(words[word(random)], 200);
        return fields;
    };
    kvts::InvertedFile index;
    index.setRules(rules);
    std::map<int, TStringList> records;
    for (int round = 0; round < 2000; ++round) {
        const int mfn = mfnOf(random);
        const TStringList after = randomFields();
        index.updateRecord(mfn, records[mfn], after);
        records[mfn] = after;
        kvts::InvertedFile rebuilt;
        rebuilt.setRules(rules);
        for (const auto &[m, fields] : records)
            rebuilt.addRecord(m, fields);
        ASSERT_EQ(snapshot(index), snapshot(rebuilt)) << "round " << round;
    }
}

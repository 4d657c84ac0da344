// The dictionary readers: against a scripted dictionary with terms that have
// no postings, and against the test server's real dictionary.
#include "services/TermReaders.h"
#include "common/Codecs.h"
#include "services/SearchHelpers.h"
#include "server/Commands.h"
#include "tests/services/ServicesPeer.h"
#include "tests/services/ServicesServer.h"

#include <QTimer>
#include <map>

namespace {

using Dictionary = std::map<std::string, int>; // term and number of postings

// Answers "H" and "P" from the dictionary as the server does: count terms from
// the first term at or after (backward: at or before) the start term.
PeerScript dictionaryPeer(Dictionary dictionary) {
    return [dictionary](const PeerRequest &request) {
        const QList<QByteArray> params = request.lines.mid(10);
        const std::string start = params.value(1).toUpper().toStdString();
        const int count = params.value(2).toInt();
        QList<QByteArray> lines = {"0"};
        auto add = [&lines](const auto &entry) {
            lines << QByteArray::number(entry.second) + "#" +
                         QByteArray::fromStdString(entry.first);
        };
        if (request.lines.value(0) == "H") {
            for (auto it = dictionary.lower_bound(start);
                 it != dictionary.end() && lines.size() <= count; ++it)
                add(*it);
        } else {
            for (auto it = dictionary.upper_bound(start);
                 it != dictionary.begin() && lines.size() <= count;)
                add(*--it);
        }
        return goodReply(request, lines);
    };
}

// Each line's text, and its object after a blank when there is one.
std::vector<std::string> texts(const TStringList &list) {
    std::vector<std::string> out;
    for (const auto &item : list)
        out.push_back(item.object ? item.text + " " + std::to_string(item.object) : item.text);
    return out;
}

class TermReadersPeer : public ServicesPeerTest {};

} // namespace

TEST_F(TermReadersPeer, TermsWithoutPostingsAreSkippedAndTheReaderAlwaysMovesOn) {
    // Every second term from A1 on has no postings; the dictionary ends with two
    // such terms.
    const Dictionary dictionary = {{"A1", 1}, {"A2", 0}, {"A3", 2}, {"A4", 0},
                                   {"A5", 3}, {"A6", 0}, {"A7", 4}, {"A8", 0},
                                   {"A9", 5}, {"B1", 6}, {"Z1", 0}, {"Z2", 0}};
    struct Case {
        const char *name;
        bool forward;
        std::string start;
        int count;
        std::vector<std::string> terms;
        std::vector<std::string> requests;
    };
    const std::vector<Case> cases = {
        // The term that ends the first answer (A5) starts the second and stands once.
        {"five from A1",
         true,
         "a1",
         5,
         {"0", "A1 1", "A3 2", "A5 3", "A7 4", "A9 5"},
         {"H|VUZ|a1|5", "H|VUZ|A5|5"}},
        // One term at a time: a term without postings does not hold the reader.
        {"one from A2", true, "A2", 1, {"-1", "A3 2"}, {"H|VUZ|A2|1", "H|VUZ|A2|2"}},
        {"the end of the dictionary",
         true,
         "Z1",
         1,
         {"-1"},
         {"H|VUZ|Z1|1", "H|VUZ|Z1|2", "H|VUZ|Z2|2"}},
        {"beyond the end", true, "ZZ", 5, {"-1"}, {"H|VUZ|ZZ|5"}},
        {"backward from A8",
         false,
         "A8",
         3,
         {"-1", "A7 4", "A5 3", "A3 2"},
         {"P|VUZ|A8|3", "P|VUZ|A6|3", "P|VUZ|A4|3"}},
        {"one backward from A6", false, "A6", 1, {"-1", "A5 3"}, {"P|VUZ|A6|1", "P|VUZ|A6|2"}},
    };
    peer_.setFallback(dictionaryPeer(dictionary));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = peer_.requests().size();
        TStringList terms;
        terms.Append("old");
        const int result =
            c.forward
                ? ReadTermsWithPostings("VUZ", TDictionaryTerm::Of({}, c.start), c.count, terms)
                : ReadTermsBackWithPostings("VUZ", TDictionaryTerm::Of({}, c.start), c.count,
                                            terms);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(texts(terms), c.terms);
        const std::vector<std::string> all = sent();
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.requests);
    }
}

TEST_F(TermReadersPeer, AnErrorAnswerEndsTheReadingWithTheTermsGathered) {
    TStringList terms;
    peer_.push(dictionaryPeer({{"A1", 1}, {"A2", 0}, {"A3", 2}, {"A4", 0}}));
    peer_.push([](const PeerRequest &r) { return goodReply(r, {"-140"}); });
    EXPECT_EQ(ReadTermsWithPostings("VUZ", TDictionaryTerm::Of({}, "A1"), 4, terms), 1);
    EXPECT_EQ(texts(terms), (std::vector<std::string>{"0", "A1 1", "A3 2"}));
    EXPECT_EQ(peer_.requests().size(), 2);
}

TEST_F(TermReadersPeer, AnotherRequestRunningSendsNothing) {
    TStringList terms;
    terms.Append("old");
    // The gate is closed while a request runs: simulate with a request that
    // reads terms from inside another request's wait.
    peer_.push([](const PeerRequest &r) {
        PeerReply reply = goodReply(r, {"0", "1#A1"});
        reply.delayMs = 200;
        return reply;
    });
    int inner = 0;
    QTimer::singleShot(
        50, [&] { inner = ReadTermsWithPostings("VUZ", TDictionaryTerm::Of({}, "A"), 3, terms); });
    TStringList answer;
    EXPECT_EQ(RequestTerms("VUZ", TDictionaryTerm::Of({}, "A"), 3, answer), 1);
    EXPECT_EQ(inner, 7);
    EXPECT_EQ(texts(terms), (std::vector<std::string>{"-1"}));
    EXPECT_EQ(peer_.requests().size(), 1);
}

namespace {

using TermReadersServer = ServicesServerTest;

// The dictionary's terms as the plain command gives them, each with its
// number of postings after a blank (every term of the test server has postings).
std::vector<std::string> plainTerms(bool forward, const std::string &start, int count) {
    TStringList answer;
    const int result = forward
                           ? RequestTerms("VUZ", TDictionaryTerm::Of({}, start), count, answer)
                           : RequestTermsBack("VUZ", TDictionaryTerm::Of({}, start), count, answer);
    EXPECT_EQ(result, 1);
    answer.Delete(0);
    return texts(answer);
}

} // namespace

TEST_F(TermReadersServer, BothDirectionsAndTheDictionaryEnd) {
    // Forward from the start of the dictionary.
    TStringList terms;
    ASSERT_EQ(ReadTermsWithPostings("VUZ", TDictionaryTerm::Of({}, "A"), 6, terms), 1);
    ASSERT_EQ(terms.Count(), 7);
    std::vector<std::string> expected = plainTerms(true, "A", 6);
    expected.insert(expected.begin(), "-1");
    EXPECT_EQ(texts(terms), expected);
    for (int i = 1; i < terms.Count(); ++i)
        EXPECT_GT(terms.Objects(i), 0);

    // A start term that exists, given in lower case: "0" first.
    const std::string second = terms[2];
    const std::string lower = LowerCaseUtf8(second);
    ASSERT_EQ(ReadTermsWithPostings("VUZ", TDictionaryTerm::Of({}, lower), 3, terms), 1);
    EXPECT_EQ(terms[0], "0");
    EXPECT_EQ(terms[1], second);

    // Backward from that term: it comes first, then the ones before it.
    ASSERT_EQ(ReadTermsBackWithPostings("VUZ", TDictionaryTerm::Of({}, second), 2, terms), 1);
    expected = plainTerms(false, second, 2);
    expected.insert(expected.begin(), "0");
    EXPECT_EQ(texts(terms), expected);

    // The last three terms: a short portion ends the reading after one request.
    const std::vector<std::string> last = plainTerms(false, "\xEF\xBF\xBF", 3);
    ASSERT_EQ(last.size(), 3u);
    const std::string thirdLast = last[2].substr(0, last[2].rfind(' '));
    const int before = queries();
    ASSERT_EQ(ReadTermsWithPostings("VUZ", TDictionaryTerm::Of({}, thirdLast), 10, terms), 1);
    EXPECT_EQ(queries(), before + 1);
    EXPECT_EQ(terms.Count(), 4);
    EXPECT_EQ(terms[0], "0");
    EXPECT_EQ(terms[3], last[0].substr(0, last[0].rfind(' ')));

    // Beyond the end: the single line "-1".
    ASSERT_EQ(ReadTermsWithPostings("VUZ", TDictionaryTerm::Of({}, "\xEF\xBF\xBF"), 5, terms), 1);
    EXPECT_EQ(texts(terms), std::vector<std::string>{"-1"});
}

/*
 * Evaluates a search expression over an inverted file by recursive descent. Each grammar level
 * (or, then and/not, then same-field, then term or group) returns a list of field-occurrence hits,
 * kept sorted and free of duplicates, because the merges, intersections and binary searches depend
 * on that order. Limits are checked while parsing: nesting depth, term count, a postings budget
 * and a deadline looked at now and then. Any breach raises the same SyntaxError as bad syntax.
 * runSearch turns that error into kRcSearchSyntax and otherwise reduces the hits to ascending
 * MFNs.
 */
#include "Search.h"

#include "common/Codecs.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <stdexcept>
#include <string>

namespace kvts {

namespace {

// A found field occurrence; "(F)" compares them, the others only MFNs.
struct Hit {
    int mfn;
    int tag;
    int occurrence;
    // Ordered by MFN first, so a list sorted this way is also sorted by MFN alone, which hasMfn
    // relies on.
    friend bool operator<(const Hit &a, const Hit &b) {
        if (a.mfn != b.mfn)
            return a.mfn < b.mfn;
        if (a.tag != b.tag)
            return a.tag < b.tag;
        return a.occurrence < b.occurrence;
    }
    friend bool operator==(const Hit &a, const Hit &b) {
        return a.mfn == b.mfn && a.tag == b.tag && a.occurrence == b.occurrence;
    }
};
using Hits = std::vector<Hit>;

struct SyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool hasMfn(const Hits &hits, int mfn) {
    return std::binary_search(hits.begin(), hits.end(), Hit{mfn, 0, 0},
                              [](const Hit &a, const Hit &b) { return a.mfn < b.mfn; });
}

// Keeps every hit of from, with its own tag and occurrence and in its order, whose MFN is present
// in other (wanted true) or absent from it (wanted false).
Hits keepIf(const Hits &from, const Hits &other, bool wanted) {
    Hits out;
    for (const Hit &h : from)
        if (hasMfn(other, h.mfn) == wanted)
            out.push_back(h);
    return out;
}

Hits unite(const Hits &a, const Hits &b) {
    Hits out;
    out.reserve(a.size() + b.size());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

// The union of several sorted hit lists, merged in pairs, round by round: each
// hit is copied once a round and there are log2(k) rounds, where joining them
// one by one into a growing result would copy it up to k times.
Hits uniteAll(std::vector<Hits> parts) {
    // Five parts become three, then two, then one: three rounds.
    while (parts.size() > 1) {
        std::vector<Hits> merged;
        merged.reserve((parts.size() + 1) / 2);
        for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
            merged.push_back(unite(parts[i], parts[i + 1]));
        if (parts.size() % 2 != 0)
            merged.push_back(std::move(parts.back()));
        parts = std::move(merged);
    }
    return parts.empty() ? Hits() : std::move(parts.front());
}

// Parentheses nested deeper than this answer a syntax error: each level is a
// level of recursion, so the stack stays small whatever the client sends.
constexpr int kMaxNesting = 100;

class Parser {
public:
    Parser(const InvertedFile &index, const std::string &text, const SearchLimits &limits)
        : index_(index), text_(text), limits_(limits) {}

    Hits parse() {
        Hits hits = orLevel();
        skipBlanks();
        if (pos_ != text_.size())
            throw SyntaxError("unexpected text");
        return hits;
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }
    // Only the three-character token "(F)" or "(f)" counts. primary tests it before treating "("
    // as a group.
    bool atSameField() {
        skipBlanks();
        return text_.compare(pos_, 3, "(F)") == 0 || text_.compare(pos_, 3, "(f)") == 0;
    }
    bool take(char c) {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    Hits orLevel() {
        std::vector<Hits> parts;
        parts.push_back(andLevel());
        while (take('+'))
            parts.push_back(andLevel());
        return uniteAll(std::move(parts));
    }
    Hits andLevel() {
        Hits hits = fieldLevel();
        for (;;) {
            if (take('*')) {
                const Hits right = fieldLevel();
                // Both sides keep their occurrences of records found on both sides, so a later
                // "(F)" can still compare fields. Example: {5/200/1} * {5/700/1, 9/700/1} gives
                // {5/200/1, 5/700/1}.
                hits = unite(keepIf(hits, right, true), keepIf(right, hits, true));
            } else if (take('^')) {
                // Drops every left hit whose record appears anywhere on the right.
                hits = keepIf(hits, fieldLevel(), false);
            } else {
                return hits;
            }
        }
    }
    Hits fieldLevel() {
        Hits hits = primary();
        while (atSameField()) {
            pos_ += 3;
            const Hits right = primary();
            Hits both;
            // Whole hits are compared, so both terms must fall in the same record, tag and
            // occurrence.
            std::set_intersection(hits.begin(), hits.end(), right.begin(), right.end(),
                                  std::back_inserter(both));
            hits = std::move(both);
        }
        return hits;
    }
    Hits primary() {
        skipBlanks();
        if (pos_ >= text_.size())
            throw SyntaxError("missing term");
        // "(F)" standing where an operand should be is not a group; the term branch then finds "("
        // at once and raises "empty term".
        if (text_[pos_] == '(' && !atSameField()) {
            if (++nesting_ > kMaxNesting)
                throw SyntaxError("parentheses nested too deep");
            ++pos_;
            Hits hits = orLevel();
            if (!take(')'))
                throw SyntaxError("missing )");
            --nesting_;
            return hits;
        }
        std::string term;
        if (text_[pos_] == '"') {
            const std::size_t end = text_.find('"', pos_ + 1);
            if (end == std::string::npos)
                throw SyntaxError("missing closing quote");
            // A quoted term may hold blanks and operator characters. There is no escape for a
            // quote inside it.
            term = text_.substr(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
        } else {
            const std::size_t end = text_.find_first_of(" \t+*^()\"", pos_);
            term = text_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
            pos_ = end == std::string::npos ? text_.size() : end;
        }
        if (term.empty())
            throw SyntaxError("empty term");
        if (++terms_ > limits_.maxTerms)
            throw SyntaxError("more than " + std::to_string(limits_.maxTerms) + " terms");
        return lookUp(UpperCaseUtf8(term));
    }
    // Counts postings against the search's budget, and looks at the clock now and then.
    void spend(std::size_t postings) {
        postings_ += postings;
        if (postings_ > limits_.maxPostings)
            throw SyntaxError("more than " + std::to_string(limits_.maxPostings) + " postings");
        // The clock is read on every 64th call (64, 128, ...) rather than on each posting list.
        if ((++checks_ & 63) == 0 && std::chrono::steady_clock::now() > limits_.deadline)
            throw SyntaxError("out of time");
    }
    Hits lookUp(const std::string &term) {
        std::vector<Posting> found;
        // term is never empty here. A bare "$" has an empty prefix and so covers every term of the
        // index.
        if (term.back() == '$') {
            const std::string_view start = std::string_view(term).substr(0, term.size() - 1);
            const auto first = index_.terms().lower_bound(start);
            auto last = first;
            // Counted (and refused beyond the budget) before anything is gathered.
            std::size_t total = 0;
            // Terms sharing the prefix are contiguous in the sorted map from lower_bound on. The
            // whole range is charged to the budget before anything is copied.
            for (; last != index_.terms().end() && last->first.substr(0, start.size()) == start;
                 ++last) {
                spend(last->second.size());
                total += last->second.size();
            }
            found.reserve(total);
            for (auto it = first; it != last; ++it)
                for (std::size_t i = 0; i < it->second.size(); ++i)
                    found.push_back(it->second[i]);
            // Postings of several terms interleave, so the gathered list is sorted again.
            std::sort(found.begin(), found.end());
        } else if (const PostingList *postings = index_.postings(term)) {
            spend(postings->size());
            for (std::size_t i = 0; i < postings->size(); ++i)
                found.push_back((*postings)[i]);
        } else {
            // A term not in the index costs nothing, but it still counts toward the next clock
            // check.
            spend(0);
        }
        Hits hits;
        hits.reserve(found.size());
        for (const Posting &p : found)
            hits.push_back({p.mfn, p.tag, p.occurrence});
        // Equal adjacent hits are removed, so a repeated posting yields one hit.
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
        return hits;
    }

    const InvertedFile &index_;
    const std::string &text_;
    const SearchLimits &limits_;
    std::size_t pos_ = 0;
    int nesting_ = 0;
    std::size_t terms_ = 0;
    std::size_t postings_ = 0;
    unsigned checks_ = 0;
};

} // namespace

int runSearch(const InvertedFile &index, const std::string &expression, std::vector<int> &mfns,
              const SearchLimits &limits, std::string *why) {
    mfns.clear();
    Hits hits;
    try {
        hits = Parser(index, expression, limits).parse();
    } catch (const SyntaxError &error) {
        if (why != nullptr)
            *why = error.what();
        // On failure mfns stays empty, and why gets the exception's text.
        return kRcSearchSyntax;
    }
    // Hits are sorted by MFN, so equal MFNs sit together and comparing with the last one kept
    // leaves each MFN once, ascending.
    for (const Hit &h : hits)
        if (mfns.empty() || mfns.back() != h.mfn)
            mfns.push_back(h.mfn);
    return 0;
}

} // namespace kvts

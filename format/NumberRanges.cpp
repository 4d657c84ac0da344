/*
 * Normalizes lists of numbers, ranges and month names separated by commas or semicolons. Parsing
 * sorts each item into one of these lists: single numbers, plain ranges, three kinds of lettered
 * ranges, month ranges, single months, unmatched month pairs or leftover texts. The lists are then
 * either expanded into their members or merged into as few ranges as possible, and printed back as
 * one comma-separated text. Entries are never erased; they are marked by writing kDeleted into
 * their number or start, and later steps and the printer skip such marks. Callers parse (one or
 * more times), then expand or merge, then print.
 */
#include "format/NumberRanges.h"

#include "common/Codecs.h"
#include "common/IntList.h"
#include "common/MenuFiles.h"

#include <QString>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

// An entry whose number holds this mark is deleted and not printed. Numbers
// this large and larger are not read as numbers, so no real number is lost.
constexpr int kDeleted = 9999999;
// readNumber refuses anything above this, so no parsed number can equal kDeleted or the value just
// below it.
constexpr int kLargestNumber = kDeleted - 2;
// The most numbers the ranges of one list expand into, in all; a range that
// would go beyond stays a range.
constexpr long long kMaxExpansion = 100000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only blanks are stripped, not tabs or line ends. An empty or all-blank text gives an empty
// string.
std::string trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// The comparison key of CompareRangeTexts.
std::string rangeTextKey(std::string_view s) {
    // After both upper-casings, leading blanks are dropped and runs of blanks collapse to one, and
    // a trailing blank goes below: "  no.   5 " keys as "NO. 5".
    const std::string upper = asciiUpperCase(UpperCaseUtf8(s));
    std::string out;
    for (const char c : upper) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Digits as a number; false when they are too many or reach the marks.
bool readNumber(std::string_view digits, int &value) {
    // Nine digits always fit an int (999999999 is below 2^31). A longer run, or a value above
    // kLargestNumber, is refused, and the caller then keeps the whole item as text.
    if (digits.empty() || digits.size() > 9)
        return false;
    value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value <= kLargestNumber;
}

std::size_t digitsEnd(std::string_view s, std::size_t from) {
    while (from < s.size() && isDigit(s[from]))
        ++from;
    return from;
}

// The shape of one side of a range: "9" and "A" for its runs of digits and
// other characters, as far as the range kinds tell them apart.
std::string sideShape(std::string_view side, bool left) {
    // On the left, everything up to and including the first blank is a lead that does not count,
    // so "No. k1" shapes as "A9". On the right, text after the digits that starts with a blank is
    // a tail that does not count: "k4 str" shapes as "A9", but "k4a" shapes as "A9A".
    std::string s = trimmed(side);
    if (left) {
        const auto blank = s.find(' ');
        if (blank != std::string::npos)
            s = s.substr(blank + 1);
    }
    if (s.empty())
        return {};
    if (isDigit(s[0])) {
        const std::size_t e = digitsEnd(s, 0);
        return e < s.size() ? "9A" : "9";
    }
    std::string shape = "A";
    std::size_t i = 0;
    while (i < s.size() && !isDigit(s[i]))
        ++i;
    if (i == s.size())
        return shape;
    shape += '9';
    const std::size_t e = digitsEnd(s, i);
    if (e < s.size() && !(!left && s[e] == ' '))
        shape += 'A';
    return shape;
}

// Splits at the first blank: the part up to and including it, and the rest.
std::pair<std::string, std::string> splitAfterBlank(std::string_view s) {
    // With no blank the whole text is the rest: "k" gives ("", "k"), and "No. k" gives ("No. ",
    // "k").
    const auto blank = s.find(' ');
    if (blank == std::string_view::npos)
        return {std::string(), std::string(s)};
    return {std::string(s.substr(0, blank + 1)), std::string(s.substr(blank + 1))};
}

// Splits at the first blank: the part before it, and the rest from it on.
std::pair<std::string, std::string> splitAtBlank(std::string_view s) {
    // With no blank the whole text comes first. "a str" gives ("a", " str"), so the tail keeps its
    // leading blank.
    const auto blank = s.find(' ');
    if (blank == std::string_view::npos)
        return {std::string(s), std::string()};
    return {std::string(s.substr(0, blank)), std::string(s.substr(blank))};
}

// The key of a prefix and suffix pair: equal keys, equal texts.
std::string groupKey(std::string_view prefix, std::string_view suffix) {
    // The '\x01' keeps the parts apart, so prefix "A" with suffix "B" keys differently from prefix
    // "AB" with no suffix.
    return rangeTextKey(prefix) + '\x01' + rangeTextKey(suffix);
}

// Single numbers: number, prefix and suffix in parallel lists, with the
// group key of each entry and an index of the entries.
struct Singles {
    TRangeIntList number;
    TStringList prefix, suffix;
    std::vector<std::string> key;
    // Pairs of number and key already added. Entries keep their pair here even after they are
    // marked deleted.
    std::set<std::pair<int, std::string>> present;

    int Count() const { return number.Count(); }
    bool deleted(int i) const { return number.Get(i) == kDeleted; }
    // Adds the entry unless one with the same number and texts is there.
    void add(int n, std::string p, std::string s) {
        std::string k = groupKey(p, s);
        // A duplicate is dropped here, and the first entry's texts are kept; keys ignore case, so
        // "5a" after "5A" is a duplicate. A duplicate can be "5" given in both texts, or a typed
        // "5" next to the member 5 of an expanded "3-7".
        if (!present.emplace(n, k).second)
            return;
        number.Add(n);
        prefix.Append(std::move(p));
        suffix.Append(std::move(s));
        key.push_back(std::move(k));
    }
};

// Plain ranges: prefix, start, end, suffix.
struct PlainRanges {
    TRangeIntList start, end;
    TStringList prefix, suffix;
    std::vector<std::string> key;

    int Count() const { return start.Count(); }
    bool deleted(int i) const { return start.Get(i) == kDeleted; }
    // Unlike Singles, equal ranges are all kept. When merging, joinRanges folds them into one.
    void add(std::string p, int s, int e, std::string x) {
        key.push_back(groupKey(p, x));
        start.Add(s);
        end.Add(e);
        prefix.Append(std::move(p));
        suffix.Append(std::move(x));
    }
};

// Ranges with letters: number-letter ("12а-14а"), letter ("т1-т4") and
// letter-number-letter ("т1а-т4а") kinds share one layout; a kind leaves the
// fields it lacks empty. Printed as lead, left letters, start, left suffix,
// "-", right letters, end, right suffix, tail.
struct LetterRanges {
    TRangeIntList start, end;
    TStringList lead, lettersL, suffixL, lettersR, suffixR, tail;
    std::vector<std::string> key; // of all texts

    int Count() const { return start.Count(); }
    bool deleted(int i) const { return start.Get(i) == kDeleted; }
    void add(std::string ld, std::string lL, int s, std::string sL, std::string lR, int e,
             std::string sR, std::string t) {
        lead.Append(std::move(ld));
        lettersL.Append(std::move(lL));
        start.Add(s);
        suffixL.Append(std::move(sL));
        lettersR.Append(std::move(lR));
        end.Add(e);
        suffixR.Append(std::move(sR));
        tail.Append(std::move(t));
        // The key joins all six texts with '\x01'. Only ranges equal in every text (up to case and
        // blanks) join, take the same singles or group together in print.
        const int i = Count() - 1;
        key.push_back(rangeTextKey(lead[i]) + '\x01' + rangeTextKey(lettersL[i]) + '\x01' +
                      rangeTextKey(suffixL[i]) + '\x01' + rangeTextKey(lettersR[i]) + '\x01' +
                      rangeTextKey(suffixR[i]) + '\x01' + rangeTextKey(tail[i]));
    }
    // Only ranges whose two sides carry equal letters and suffixes, such as "k1-k4", expand or
    // absorb singles. "k1-m4" stays as written.
    bool sidesEqual(int i) const {
        return CompareRangeTexts(lettersL[i], lettersR[i]) &&
               CompareRangeTexts(suffixL[i], suffixR[i]);
    }
    // A member takes the left side's letters and suffix: for "No. k1-k4" and n = 2 it is "No. k2".
    std::string textAt(int i, int n) const {
        return lead[i] + lettersL[i] + std::to_string(n) + suffixL[i] + tail[i];
    }
    std::string print(int i) const {
        return lead[i] + lettersL[i] + std::to_string(start.Get(i)) + suffixL[i] + "-" +
               lettersR[i] + std::to_string(end.Get(i)) + suffixR[i] + tail[i];
    }
};

// The order of these values is the index into letterRanges_, so expand and print handle the kinds
// in this order.
enum class LetterKind { NumberLetter, Letter, LetterNumberLetter };

class RangeLists {
public:
    // months_ may be null. Then "A-A" items stay texts, and no text is read as a month.
    explicit RangeLists(const TStringList *months) : months_(months) {}

    void parse(std::string_view text);
    void expand();
    void merge();
    std::string print() const;

private:
    void parseItem(const std::string &item);
    void parseRange(const std::string &item, const std::string &left, const std::string &right);
    void addSingle(int n, std::string prefix, std::string suffix);
    LetterRanges &letters(LetterKind kind) { return letterRanges_[static_cast<int>(kind)]; }
    int monthNamed(std::string_view text, bool last) const;
    void addSingleMonth(int k);
    void plainTextsToMonths();
    bool absorbSingles(TRangeIntList &start, TRangeIntList &end, int r,
                       const std::function<bool(int single)> &belongs);
    template <typename Ranges, typename BelongsTo>
    void absorbAndJoin(Ranges &ranges, const BelongsTo &belongsTo);
    void mergeSinglesIntoRuns();
    void mergePlainRanges();
    void moveLetteredRanges();
    void mergeLetterRanges(LetterKind kind);
    void mergeMonths();

    // Whether a range from s to e may still expand; counts its numbers when so.
    bool mayExpand(int s, int e) {
        // The budget is shared by every range of this object, plain and lettered alike. With the
        // limit of 100000, "1-60000" expands, while a later "1-50000" would bring the total to
        // 110000 and stays a range. A reversed range such as "9-3" counts below 1 and never
        // expands.
        const long long count = static_cast<long long>(e) - s + 1;
        if (count < 1 || expanded_ + count > kMaxExpansion)
            return false;
        expanded_ += count;
        return true;
    }

    const TStringList *months_;
    // Running total of expanded numbers, checked and raised by mayExpand.
    long long expanded_ = 0;
    Singles singles_;
    PlainRanges plain_;
    LetterRanges letterRanges_[3];
    // Indexes into months_, kept distinct by addSingleMonth.
    TRangeIntList singleMonths_;
    // Parallel lists of month range ends. A removed range has kDeleted in monthFrom_.
    TRangeIntList monthFrom_, monthTo_;
    // Sides of "A-A" items where a side names no month, printed back as "left-right".
    TStringList unmatchedLeft_, unmatchedRight_;
    // Items that fit no other list, printed back as given.
    TStringList texts_;
};

void RangeLists::parse(std::string_view text) {
    // The loop runs one step past the end so that the last item is flushed. "1, 3;;5" gives the
    // items "1", "3" and "5", and empty items are skipped. A second call adds to the same lists.
    std::string item;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',' || text[i] == ';') {
            const std::string t = trimmed(item);
            if (!t.empty())
                parseItem(t);
            item.clear();
        } else {
            item += text[i];
        }
    }
}

void RangeLists::parseItem(const std::string &item) {
    // Only items with exactly one '-' are ranges; "1-2-3" is kept whole as text.
    const auto dashes = std::count(item.begin(), item.end(), '-');
    if (dashes == 0) {
        // Only the first run of digits is the number. "No. 12a" gives prefix "No. ", 12 and suffix
        // "a"; "a1b2" gives prefix "a", 1 and suffix "b2". An item without digits, or whose number
        // readNumber refuses, becomes text.
        const auto b = std::find_if(item.begin(), item.end(), isDigit) - item.begin();
        int n = 0;
        if (static_cast<std::size_t>(b) < item.size()) {
            const std::size_t e = digitsEnd(item, static_cast<std::size_t>(b));
            if (readNumber(std::string_view(item).substr(static_cast<std::size_t>(b), e - b), n)) {
                addSingle(n, item.substr(0, static_cast<std::size_t>(b)), item.substr(e));
                return;
            }
        }
        texts_.Append(item);
        return;
    }
    if (dashes == 1) {
        const auto dash = item.find('-');
        parseRange(item, trimmed(std::string_view(item).substr(0, dash)),
                   trimmed(std::string_view(item).substr(dash + 1)));
        return;
    }
    texts_.Append(item);
}

void RangeLists::parseRange(const std::string &item, const std::string &left,
                            const std::string &right) {
    // Some shapes: "3-7" is "9-9", "No. k1-5" is "A9-9", "12a-14a" is "9A-9A" and "March-May" is
    // "A-A".
    const std::string pattern = sideShape(left, true) + "-" + sideShape(right, false);
    // The digits that end the left side and those that begin or follow the
    // letters of the right side.
    const auto leftDigits = [&](std::size_t &b, std::size_t &e) {
        e = left.size();
        while (e > 0 && !isDigit(left[e - 1]))
            --e;
        b = e;
        while (b > 0 && isDigit(left[b - 1]))
            --b;
    };
    const auto firstDigits = [](const std::string &s, std::size_t from, std::size_t &b,
                                std::size_t &e) {
        b = from;
        while (b < s.size() && !isDigit(s[b]))
            ++b;
        e = digitsEnd(s, b);
    };
    std::size_t lb = 0, le = 0, rb = 0, re = 0;
    int start = 0, end = 0;
    // The left number is the last digit run of the whole left side, and the prefix is everything
    // before it. So "No. k1-5" gives prefix "No. k", 1 to 5, and no suffix. The right side's text
    // after its digits becomes the suffix.
    if (pattern == "9-9" || pattern == "A9-9" || pattern == "9-9A") {
        leftDigits(lb, le);
        firstDigits(right, 0, rb, re);
        if (readNumber(std::string_view(left).substr(lb, le - lb), start) &&
            readNumber(std::string_view(right).substr(rb, re - rb), end)) {
            plain_.add(left.substr(0, lb), start, end, right.substr(re));
            return;
        }
    } else if (pattern == "A9-A9" || pattern == "9A-9A" || pattern == "A9A-A9A") {
        // "No. k1a-k4a str" gives lead "No. ", letters "k", 1 and "a" on the left, "k", 4 and "a"
        // on the right, and tail " str" once splitAtBlank splits the right remainder.
        const auto [lead, rest] = splitAfterBlank(left);
        firstDigits(rest, 0, lb, le);
        firstDigits(right, 0, rb, re);
        if (readNumber(std::string_view(rest).substr(lb, le - lb), start) &&
            readNumber(std::string_view(right).substr(rb, re - rb), end)) {
            const std::string lettersL = rest.substr(0, lb), afterL = rest.substr(le);
            const std::string lettersR = right.substr(0, rb), afterR = right.substr(re);
            // An "A9-A9" range has no suffixes: whatever follows the right digits is the tail.
            if (pattern == "A9-A9") {
                letters(LetterKind::Letter)
                    .add(lead, lettersL, start, "", lettersR, end, "", afterR);
            } else {
                const auto [suffixR, tail] = splitAtBlank(afterR);
                const LetterKind kind =
                    pattern == "9A-9A" ? LetterKind::NumberLetter : LetterKind::LetterNumberLetter;
                letters(kind).add(lead, lettersL, start, afterL, lettersR, end, suffixR, tail);
            }
            return;
        }
    } else if (pattern == "A-A" && months_) {
        // Each side takes the last month whose name begins with its text. An unmatched pair is
        // kept aside, and the item never falls through to texts_.
        const int from = monthNamed(left, true);
        const int to = monthNamed(right, true);
        if (from >= 0 && to >= 0) {
            monthFrom_.Add(from);
            monthTo_.Add(to);
        } else {
            unmatchedLeft_.Append(left);
            unmatchedRight_.Append(right);
        }
        return;
    }
    // Any other shape, or a number readNumber refuses, leaves the whole item as text.
    texts_.Append(item);
}

void RangeLists::addSingle(int n, std::string prefix, std::string suffix) {
    singles_.add(n, std::move(prefix), std::move(suffix));
}

// The month a text names (the first or the last match), -1 when none.
int RangeLists::monthNamed(std::string_view text, bool last) const {
    if (!months_)
        return -1;
    // One trailing '.' is dropped, and the text is compared with the start of each name, cut to
    // the text's length. So "Ma." matches every name beginning "Ma", ignoring case: last picks the
    // last such name, otherwise the first.
    QString t = QString::fromUtf8(trimmed(text));
    if (t.endsWith(u'.'))
        t.chop(1);
    if (t.trimmed().isEmpty())
        return -1;
    int found = -1;
    for (int k = 0; k < months_->Count(); ++k) {
        const QString name = QString::fromUtf8(months_->Strings(k));
        if (CompareRangeTexts(t.toStdString(), name.left(t.size()).toStdString())) {
            found = k;
            if (!last)
                break;
        }
    }
    return found;
}

void RangeLists::addSingleMonth(int k) {
    // Months stay distinct and keep the order of their first addition.
    if (singleMonths_.IndexOf(k) < 0)
        singleMonths_.Add(k);
}

void RangeLists::plainTextsToMonths() {
    TStringList kept;
    // A text naming a month (its first match) becomes a single month and leaves texts_. Other
    // texts keep their order.
    for (const auto &line : texts_) {
        const int k = monthNamed(line.text, false);
        if (k >= 0)
            addSingleMonth(k);
        else
            kept.Append(line.text);
    }
    texts_ = kept;
}

void RangeLists::expand() {
    // Each plain range within budget becomes one single per number, with the range's prefix and
    // suffix. Singles.add drops members already present.
    for (int r = 0; r < plain_.Count(); ++r) {
        const int s = plain_.start.Get(r), e = plain_.end.Get(r);
        if (plain_.deleted(r) || !mayExpand(s, e))
            continue; // kept as a range rather than lost or grown without bound
        for (int n = s; n <= e; ++n)
            singles_.add(n, plain_.prefix[r], plain_.suffix[r]);
        plain_.start.Put(r, kDeleted);
    }

    std::set<std::string> textsPresent;
    for (const auto &line : texts_)
        textsPresent.insert(line.text);
    for (auto &kind : letterRanges_) {
        for (int r = 0; r < kind.Count(); ++r) {
            const int s = kind.start.Get(r), e = kind.end.Get(r);
            // Members of lettered ranges become texts, not singles. textsPresent keeps a member
            // equal to an existing text from printing twice.
            if (kind.deleted(r) || !kind.sidesEqual(r) || !mayExpand(s, e))
                continue;
            for (int n = s; n <= e; ++n) {
                std::string t = kind.textAt(r, n);
                if (textsPresent.insert(t).second)
                    texts_.Append(std::move(t));
            }
            kind.start.Put(r, kDeleted);
        }
    }

    for (int r = 0; r < monthFrom_.Count(); ++r) {
        const int from = monthFrom_.Get(r), to = monthTo_.Get(r);
        // A reversed month range such as "May-March" stays as written.
        if (from > to)
            continue;
        for (int k = from; k <= to; ++k)
            addSingleMonth(k);
        monthFrom_.Put(r, kDeleted);
    }
    // Texts naming months, whether parsed or just expanded, become single months.
    plainTextsToMonths();
}

// Absorbs into range r the singles that belong to it and lie within it or
// next to it; true when anything changed.
bool RangeLists::absorbSingles(TRangeIntList &start, TRangeIntList &end, int r,
                               const std::function<bool(int)> &belongs) {
    // Each step reads the range's current ends, so singles can extend it in a chain. Range 3-5
    // with singles 7 and 6 in that order skips 7 in the first pass and takes 6 (3-6); the next
    // pass takes 7 (3-7). Passes repeat until one absorbs nothing.
    bool changed = false;
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < singles_.Count(); ++i) {
            if (singles_.deleted(i) || !belongs(i))
                continue;
            const int n = singles_.number.Get(i);
            const int s = start.Get(r), e = end.Get(r);
            if (n < s - 1 || n > e + 1)
                continue;
            start.Put(r, std::min(s, n));
            end.Put(r, std::max(e, n));
            singles_.number.Put(i, kDeleted);
            again = changed = true;
        }
    }
    return changed;
}

// Joins two ranges of the same texts when one holds the other or they overlap
// or touch; true when anything changed.
bool joinRanges(TRangeIntList &start, TRangeIntList &end, int count,
                const std::function<bool(int, int)> &sameTexts) {
    // Every ordered pair is tried, and range a takes in a b that overlaps or touches it. So 1-3
    // and 4-6 become 1-6 held in a, with b marked deleted, while 1-3 and 5-6 stay apart. The cost
    // is quadratic in count.
    bool changed = false;
    for (int a = 0; a < count; ++a) {
        for (int b = 0; b < count; ++b) {
            if (a == b || start.Get(a) == kDeleted || start.Get(b) == kDeleted || !sameTexts(a, b))
                continue;
            const int sa = start.Get(a), ea = end.Get(a), sb = start.Get(b), eb = end.Get(b);
            if (sa > ea || sb > eb)
                continue; // a reversed range is left as written
            if (sb > ea + 1 || sa > eb + 1)
                continue;
            start.Put(a, std::min(sa, sb));
            end.Put(a, std::max(ea, eb));
            start.Put(b, kDeleted);
            changed = true;
        }
    }
    return changed;
}

void RangeLists::mergeSinglesIntoRuns() {
    // Singles are grouped by key and sorted by number. A run of three or more consecutive numbers
    // becomes a plain range: 5, 6, 7 give "5-7", while 5, 6 stay singles.
    std::map<std::string, std::vector<int>> groups;
    for (int i = 0; i < singles_.Count(); ++i)
        if (!singles_.deleted(i))
            groups[singles_.key[static_cast<std::size_t>(i)]].push_back(i);
    for (auto &[key, group] : groups) {
        // Taken before sorting, so a new range uses the texts of the group's earliest single in
        // list order. These may differ in case from the other singles' texts.
        const int first = group.front();
        std::stable_sort(group.begin(), group.end(), [&](int a, int b) {
            return singles_.number.Get(a) < singles_.number.Get(b);
        });
        std::size_t runStart = 0;
        for (std::size_t k = 1; k <= group.size(); ++k) {
            const bool continues =
                k < group.size() &&
                singles_.number.Get(group[k]) - singles_.number.Get(group[k - 1]) <= 1;
            if (continues)
                continue;
            const int from = singles_.number.Get(group[runStart]);
            const int to = singles_.number.Get(group[k - 1]);
            if (to - from >= 2) {
                plain_.add(singles_.prefix[first], from, to, singles_.suffix[first]);
                for (std::size_t j = runStart; j < k; ++j)
                    singles_.number.Put(group[j], kDeleted);
            }
            runStart = k;
        }
    }
}

// Absorbs the singles that belong to a range (belongsTo(r) tells them) and
// joins ranges of the same texts, until nothing changes.
template <typename Ranges, typename BelongsTo>
void RangeLists::absorbAndJoin(Ranges &ranges, const BelongsTo &belongsTo) {
    const auto sameTexts = [&](int a, int b) {
        return ranges.key[static_cast<std::size_t>(a)] == ranges.key[static_cast<std::size_t>(b)];
    };
    // Repeats because a join can widen a range so that singles skipped before now touch it, and
    // absorbing can make two ranges touch.
    for (bool changed = true; changed;) {
        changed = false;
        for (int r = 0; r < ranges.Count(); ++r)
            if (!ranges.deleted(r) && ranges.start.Get(r) <= ranges.end.Get(r))
                changed |= absorbSingles(ranges.start, ranges.end, r, belongsTo(r));
        changed |= joinRanges(ranges.start, ranges.end, ranges.Count(), sameTexts);
    }
}

void RangeLists::mergePlainRanges() {
    const auto belongsTo = [&](int r) {
        // A single belongs to a plain range only when their prefix and suffix keys are equal.
        return [this, r](int i) {
            return singles_.key[static_cast<std::size_t>(i)] ==
                   plain_.key[static_cast<std::size_t>(r)];
        };
    };
    absorbAndJoin(plain_, belongsTo);
}

void RangeLists::moveLetteredRanges() {
    // After this, plain_ holds only ranges with neither prefix nor suffix. The others become
    // lettered ranges with equal sides and are marked deleted here.
    for (int r = 0; r < plain_.Count(); ++r) {
        if (plain_.deleted(r))
            continue;
        const std::string &p = plain_.prefix[r];
        const std::string &x = plain_.suffix[r];
        if (p.empty() && x.empty())
            continue;
        const int s = plain_.start.Get(r), e = plain_.end.Get(r);
        if (p.empty()) {
            const auto [letters, rest] = splitAtBlank(x);
            // The suffix splits at its first blank: suffix "a str" on 1 to 5 prints as "1a-5a
            // str".
            this->letters(LetterKind::NumberLetter).add("", "", s, letters, "", e, letters, rest);
        } else if (x.empty()) {
            // The prefix splits after its first blank: prefix "No. k" on 1 to 5 gives lead "No. ",
            // letters "k", printed "No. k1-k5".
            const auto [lead, letters] = splitAfterBlank(p);
            this->letters(LetterKind::Letter).add(lead, letters, s, "", letters, e, "", "");
        } else {
            const auto [lead, letters] = splitAfterBlank(p);
            const auto [suffix, tail] = splitAtBlank(x);
            this->letters(LetterKind::LetterNumberLetter)
                .add(lead, letters, s, suffix, letters, e, suffix, tail);
        }
        plain_.start.Put(r, kDeleted);
    }
}

void RangeLists::mergeLetterRanges(LetterKind kind) {
    LetterRanges &L = letters(kind);
    const auto either = [](std::string_view text, std::string_view a, std::string_view b) {
        return CompareRangeTexts(text, a) || CompareRangeTexts(text, b);
    };
    const auto belongsTo = [&](int r) {
        return [&, r](int i) {
            // A range with unequal sides absorbs nothing.
            if (!L.sidesEqual(r))
                return false;
            const std::string &p = singles_.prefix[i], &x = singles_.suffix[i];
            switch (kind) {
            // For "12a-14a" the single "15a" (prefix "", suffix "a") belongs, and the range
            // becomes "12a-15a". A single's suffix may also match the left suffix followed by the
            // tail.
            case LetterKind::NumberLetter:
                return (p.empty() || CompareRangeTexts(p, L.lead[r])) &&
                       either(x, L.suffixL[r], L.suffixL[r] + L.tail[r]);
            case LetterKind::Letter:
                return (x.empty() || CompareRangeTexts(x, L.tail[r])) &&
                       either(p, L.lettersL[r], L.lead[r] + L.lettersL[r]);
            case LetterKind::LetterNumberLetter:
                return either(p, L.lettersL[r], L.lead[r] + L.lettersL[r]) &&
                       either(x, L.suffixL[r], L.suffixL[r] + L.tail[r]);
            }
            return false;
        };
    };
    absorbAndJoin(L, belongsTo);
}

void RangeLists::mergeMonths() {
    // Sorted distinct months in runs of three or more consecutive ones become ranges. Months 0, 1,
    // 2 and 5 give range 0-2 and single 5, which is not next to 2 and stays single.
    plainTextsToMonths();
    std::vector<int> sorted;
    for (int i = 0; i < singleMonths_.Count(); ++i)
        sorted.push_back(singleMonths_.Get(i));
    std::sort(sorted.begin(), sorted.end());
    TRangeIntList singles;
    std::size_t runStart = 0;
    for (std::size_t k = 1; k <= sorted.size(); ++k) {
        if (k < sorted.size() && sorted[k] == sorted[k - 1] + 1)
            continue;
        if (k - runStart >= 3) {
            monthFrom_.Add(sorted[runStart]);
            monthTo_.Add(sorted[k - 1]);
        } else {
            for (std::size_t j = runStart; j < k; ++j)
                singles.Add(sorted[j]);
        }
        runStart = k;
    }
    singleMonths_ = singles;
    // Single months next to or within a month range join it; ranges join.
    for (bool changed = true; changed;) {
        changed = false;
        for (int r = 0; r < monthFrom_.Count(); ++r) {
            const int from = monthFrom_.Get(r), to = monthTo_.Get(r);
            if (from == kDeleted || from > to)
                continue;
            for (int i = 0; i < singleMonths_.Count(); ++i) {
                const int k = singleMonths_.Get(i);
                const int f = monthFrom_.Get(r), t = monthTo_.Get(r);
                if (k == kDeleted || k < f - 1 || k > t + 1)
                    continue;
                monthFrom_.Put(r, std::min(f, k));
                monthTo_.Put(r, std::max(t, k));
                singleMonths_.Put(i, kDeleted);
                changed = true;
            }
        }
        // Any two month ranges may join, since they carry no texts.
        changed |=
            joinRanges(monthFrom_, monthTo_, monthFrom_.Count(), [](int, int) { return true; });
    }
}

// The order matters. Singles first form runs, then plain ranges absorb the remaining singles with
// equal texts. Only then do ranges with texts move to lettered kinds, where they absorb singles by
// their own rules.
void RangeLists::merge() {
    mergeSinglesIntoRuns();
    mergePlainRanges();
    moveLetteredRanges();
    mergeLetterRanges(LetterKind::NumberLetter);
    mergeLetterRanges(LetterKind::Letter);
    mergeLetterRanges(LetterKind::LetterNumberLetter);
    mergeMonths();
}

std::string RangeLists::print() const {
    std::vector<std::string> out;

    // Plain ranges and single numbers, group by group of equal prefix and suffix.
    const auto singleText = [&](int i) {
        return singles_.prefix[i] + std::to_string(singles_.number.Get(i)) + singles_.suffix[i];
    };
    const auto rangeText = [&](int r) {
        const std::string &p = plain_.prefix[r], &x = plain_.suffix[r];
        return p + std::to_string(plain_.start.Get(r)) + x + "-" + p +
               std::to_string(plain_.end.Get(r)) + x;
    };
    // Per group: (number, 0 for a range or 1 for a single, index), ascending.
    std::map<std::string, std::vector<std::tuple<int, int, int>>> groups;
    std::vector<std::string> groupOrder;
    // Keys are recorded in order of first appearance. Ranges are added first, so when any plain
    // range exists, groups print in plain_ order of their first range, then the groups of singles
    // alone, in list order.
    const auto addToGroup = [&](const std::string &key, int n, int isSingle, int index) {
        auto &group = groups[key];
        if (group.empty())
            groupOrder.push_back(key);
        group.emplace_back(n, isSingle, index);
    };
    for (int r = 0; r < plain_.Count(); ++r)
        if (!plain_.deleted(r))
            addToGroup(plain_.key[static_cast<std::size_t>(r)], plain_.start.Get(r), 0, r);
    const bool anyRange = !groupOrder.empty();
    for (int i = 0; i < singles_.Count(); ++i)
        if (!singles_.deleted(i))
            addToGroup(singles_.key[static_cast<std::size_t>(i)], singles_.number.Get(i), 1, i);
    // Tuples sort by number, with a range before a single at an equal number.
    for (auto &[key, group] : groups)
        std::stable_sort(group.begin(), group.end());
    if (anyRange) {
        // Groups in the order in which their first range, or else single, stands.
        for (const std::string &key : groupOrder)
            for (const auto &[n, isSingle, index] : groups[key])
                out.push_back(isSingle ? singleText(index) : rangeText(index));
    } else {
        // Sweeps: each unprinted single, in list order, prints its group's
        // smallest remaining number.
        std::vector<bool> printed(static_cast<std::size_t>(singles_.Count()));
        std::map<std::string, std::size_t> next;
        // For the items "a5, b2, a3", the first pass prints "a3" at "a5" (group a's smallest),
        // then "b2", and skips "a3" as printed. The next pass prints "a5", giving "a3,b2,a5".
        for (bool left = true; left;) {
            left = false;
            for (int i = 0; i < singles_.Count(); ++i) {
                if (singles_.deleted(i) || printed[static_cast<std::size_t>(i)])
                    continue;
                const std::string &key = singles_.key[static_cast<std::size_t>(i)];
                const int smallest = std::get<2>(groups[key][next[key]++]);
                out.push_back(singleText(smallest));
                printed[static_cast<std::size_t>(smallest)] = true;
                left = true;
            }
        }
    }

    // Months.
    const auto monthName = [&](int k) { return months_ ? months_->Strings(k) : std::string(); };
    // After the numbers come month ranges, single months, unmatched month pairs and texts, and
    // last the lettered ranges kind by kind. Month ranges expanded earlier carry kDeleted and are
    // skipped.
    for (int r = 0; r < monthFrom_.Count(); ++r)
        if (monthFrom_.Get(r) != kDeleted)
            out.push_back(monthName(monthFrom_.Get(r)) + "-" + monthName(monthTo_.Get(r)));
    for (int i = 0; i < singleMonths_.Count(); ++i)
        if (singleMonths_.Get(i) != kDeleted)
            out.push_back(monthName(singleMonths_.Get(i)));
    for (int r = 0; r < unmatchedLeft_.Count(); ++r)
        out.push_back(unmatchedLeft_[r] + "-" + unmatchedRight_[r]);

    for (const auto &line : texts_)
        out.push_back(line.text);

    // Ranges with letters: equal texts together, ascending by start.
    for (const LetterRanges &L : letterRanges_) {
        // Lettered ranges with equal keys print together, in the order of each group's first
        // member, and ascending by start within a group.
        std::vector<bool> done(static_cast<std::size_t>(L.Count()));
        for (int r = 0; r < L.Count(); ++r) {
            if (done[static_cast<std::size_t>(r)] || L.deleted(r))
                continue;
            const std::string &key = L.key[static_cast<std::size_t>(r)];
            std::vector<std::pair<int, int>> group;
            for (int q = r; q < L.Count(); ++q) {
                if (!done[static_cast<std::size_t>(q)] && !L.deleted(q) &&
                    L.key[static_cast<std::size_t>(q)] == key) {
                    group.emplace_back(L.start.Get(q), q);
                    done[static_cast<std::size_t>(q)] = true;
                }
            }
            std::stable_sort(group.begin(), group.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &g : group)
                out.push_back(L.print(g.second));
        }
    }

    // Items are joined by ',' with no blank, so "1, 3" comes back as "1,3".
    std::string result;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0)
            result += ',';
        result += out[i];
    }
    return result;
}

} // namespace

// Equal when texts match ignoring case and leading, trailing and repeated blanks: "no.  5" equals
// "No. 5".
bool CompareRangeTexts(std::string_view a, std::string_view b) {
    return rangeTextKey(a) == rangeTextKey(b);
}

// Takes RangeLists's constructor unchanged; TNumberRangeLists holds one through lists_.
struct TNumberRangeLists::Lists : RangeLists {
    using RangeLists::RangeLists;
};

TNumberRangeLists::TNumberRangeLists(const TStringList *months)
    : lists_(std::make_unique<Lists>(months)) {}

TNumberRangeLists::~TNumberRangeLists() = default;

void ParseNumberRanges(TNumberRangeLists &lists, std::string_view text) {
    lists.lists().parse(text);
}

void MergeNumberRanges(TNumberRangeLists &lists) {
    lists.lists().merge();
}

void ExpandNumberRanges(TNumberRangeLists &lists) {
    lists.lists().expand();
}

std::string PrintNumberRanges(const TNumberRangeLists &lists) {
    return lists.lists().print();
}

// Both texts go into one set of lists, so a number in both collapses to one. Mode 1 merges and any
// other value expands: "1,2" with "3" gives "1-3" in mode 1 and "1,2,3" otherwise.
std::string NormalizeNumberRanges(const TStringList *months, std::string_view first,
                                  std::string_view second, int mode) {
    TNumberRangeLists lists(months);
    ParseNumberRanges(lists, first);
    ParseNumberRanges(lists, second);
    if (mode == 1)
        MergeNumberRanges(lists);
    else
        ExpandNumberRanges(lists);
    return PrintNumberRanges(lists);
}

// Menu entries come in pairs of a language code and a file name. The trimmed language goes through
// Utf8ToAnsiText before comparing. The first matching code ends the search, and the file's lines
// are converted to UTF-8. With no match the result is false and names stay empty, since it is
// cleared first.
bool MonthNamesForLanguage(std::string_view language, const TStringList &monthMenu,
                           const TServerTextReader &readFile, TStringList &names) {
    names.Clear();
    const std::string code = Utf8ToAnsiText(trimmed(language));
    const TStringList menu = MenuPairs(monthMenu, TMenuEnd::CodeLineMarker);
    for (int i = 0; i < menu.Count(); i += 2) {
        if (compareTextCp1251(trimmed(menu[i]), code) != 0)
            continue;
        // A matched language whose file is missing or empty has a month
        // list all the same, an empty one.
        TStringList lines;
        if (!readFile(trimmed(menu[i + 1]), lines))
            lines.Clear();
        for (const auto &line : lines)
            names.Append(AnsiToUtf8Text(line.text));
        return true;
    }
    return false;
}

/*
 * Implements the query types' named constructors and combining operations. Every text enters
 * through made(), which sets only the text, so the result's refusal stays the default sound value.
 * Every operation first checks Ok() and hands back a refused operand unchanged, so a refusal
 * passes through any chain of calls. Combining is plain concatenation with "+", "*", parentheses
 * or fixed words in between.
 */
#include "common/SearchQuery.h"

#include "common/Codecs.h"
#include "common/TextUtils.h"

// A sound builder result gives its text; a refused one keeps the whole value for Refusal() and
// leaves the text empty.
TQueryText::TQueryText(const TServerValue &built) {
    if (built.Ok())
        text_ = built.Text;
    else
        refusal_ = built;
}

TSearchQuery TSearchQuery::FromSettings(std::string_view text) {
    return made<TSearchQuery>(std::string(text));
}

TSearchQuery TSearchQuery::PrefixFromSettings(std::string_view prefix) {
    // Without a prefix "$" would be every term of the dictionary.
    if (prefix.empty())
        return PrefixTerms(prefix);
    return made<TSearchQuery>(std::string(prefix) + '$');
}

TSearchQuery TSearchQuery::FromServer(std::string_view text) {
    return made<TSearchQuery>(std::string(text));
}

TSearchQuery TSearchQuery::Lenient(std::string_view prefix, std::string_view value,
                                   TTermForm form) {
    return made<TSearchQuery>(LenientSearchTerm(prefix, value, form));
}

TSearchQuery TSearchQuery::Grouped() const {
    if (!Ok() || IsEmpty())
        return *this;
    return made<TSearchQuery>('(' + text_ + ')');
}

TSearchQuery TSearchQuery::UpperCased() const {
    if (!Ok())
        return *this;
    return made<TSearchQuery>(UpperCaseUtf8(text_));
}

TSearchQuery TSearchQuery::Utf8FromAnsi() const {
    if (!Ok())
        return *this;
    return made<TSearchQuery>(AnsiToUtf8Text(text_));
}

// Removes only the first match standing whole between "+" signs or the query's ends. With query
// "AB+B" and part "B", the match at 1 follows "A" and is skipped; the next at 3 erases "+B" and
// leaves "AB". If nothing matches, the text comes back unchanged.
TSearchQuery TSearchQuery::WithoutAlternative(const TSearchQuery &part) const {
    const std::string &cut = part.text_;
    if (!Ok() || !part.Ok() || cut.empty())
        return *this;
    std::string query = text_;
    for (std::size_t pos = query.find(cut); pos != std::string::npos;
         pos = query.find(cut, pos + 1)) {
        const std::size_t end = pos + cut.size();
        if ((pos != 0 && query[pos - 1] != '+') || (end != query.size() && query[end] != '+'))
            continue;
        // A match at the start takes the "+" after it: "B+C" becomes "C", and "B" alone becomes
        // empty.
        if (pos == 0)
            query.erase(0, end == query.size() ? end : end + 1);
        else
            query.erase(pos - 1, cut.size() + 1);
        break;
    }
    return made<TSearchQuery>(std::move(query));
}

TSearchQuery TSearchQuery::Joined(const TSearchQuery &first, TFixedText words,
                                  const TSearchQuery &second) {
    return joined(first, words.Text(), second);
}

// The checks run in this order, so when both operands are refused the first one's refusal wins. An
// empty operand adds no stray operator: joining "" with "A" gives "A".
TSearchQuery TSearchQuery::joined(const TSearchQuery &first, std::string_view op,
                                  const TSearchQuery &second) {
    if (!first.Ok() || second.IsEmpty())
        return first;
    if (!second.Ok() || first.IsEmpty())
        return second;
    std::string text;
    text.reserve(first.text_.size() + op.size() + second.text_.size());
    text += first.text_;
    text += op;
    text += second.text_;
    return made<TSearchQuery>(std::move(text));
}

TSearchQuery operator+(const TSearchQuery &first, const TSearchQuery &second) {
    return TSearchQuery::joined(first, "+", second);
}

// The first loop returns the first refused query before any text is built; its size counts one "+"
// per query for the reserve.
TSearchQuery TSearchQuery::AnyOf(const std::vector<TSearchQuery> &queries) {
    std::size_t size = 0;
    for (const TSearchQuery &query : queries) {
        // A refused operand makes the result refused.
        if (!query.Ok())
            return query;
        size += query.text_.size() + 1;
    }
    std::string text;
    text.reserve(size);
    for (const TSearchQuery &query : queries) {
        // Empty queries are skipped, so no doubled or leading "+" appears; all-empty input gives
        // an empty query.
        if (query.IsEmpty())
            continue;
        if (!text.empty())
            text += '+';
        text += query.text_;
    }
    return made<TSearchQuery>(std::move(text));
}

TSearchQuery operator*(const TSearchQuery &first, const TSearchQuery &second) {
    return TSearchQuery::joined(first, "*", second);
}

TSequentialCondition TSequentialCondition::FromSettings(std::string_view text) {
    return made<TSequentialCondition>(std::string(text));
}

TSequentialCondition TSequentialCondition::FromServer(std::string_view text) {
    return made<TSequentialCondition>(std::string(text));
}

TSequentialCondition TSequentialCondition::ReplacedNoCase(TFixedText from, TFixedText to) const {
    const std::string_view word = from.Text();
    if (!Ok() || word.empty())
        return *this;
    std::string out;
    out.reserve(text_.size());
    std::size_t at = 0;
    // The scan resumes after each replacement, so a `to` that contains `from` is never replaced
    // again. With `from` "and", the text "AndAND" becomes `to` twice.
    while (at < text_.size()) {
        if (startsWithNoCase(std::string_view(text_).substr(at), word)) {
            out += to.Text();
            at += word.size();
        } else {
            out += text_[at++];
        }
    }
    return made<TSequentialCondition>(std::move(out));
}

TSequentialCondition operator+(const TSequentialCondition &first, TFixedText second) {
    if (!first.Ok())
        return first;
    return TSequentialCondition::made<TSequentialCondition>(first.text_ +
                                                            std::string(second.Text()));
}

TSequentialCondition operator+(TFixedText first, const TSequentialCondition &second) {
    if (!second.Ok())
        return second;
    return TSequentialCondition::made<TSequentialCondition>(std::string(first.Text()) +
                                                            second.text_);
}

// When both conditions are refused, the first one's refusal is kept.
TSequentialCondition operator+(const TSequentialCondition &first,
                               const TSequentialCondition &second) {
    if (!first.Ok())
        return first;
    if (!second.Ok())
        return second;
    return TSequentialCondition::made<TSequentialCondition>(first.text_ + second.text_);
}

TSequentialCondition operator+(const TSequentialCondition &first, const TJobLiteralValue &literal) {
    // The literal goes through the private TServerValue constructor, which takes its text or its
    // refusal, and then through the two-condition sum.
    return first + TSequentialCondition(literal);
}

TDictionaryTerm TDictionaryTerm::Of(std::string_view prefix, std::string_view value) {
    // The prefix is checked before the value, so when both are refused the prefix's refusal is
    // returned.
    for (const std::string_view part : {prefix, value}) {
        if (const TServerValue line = JobLineValue(part); !line.Ok())
            return TDictionaryTerm(line);
    }
    std::string text;
    text.reserve(prefix.size() + value.size());
    text += prefix;
    text += value;
    return made<TDictionaryTerm>(std::move(text));
}

TDictionaryTerm TDictionaryTerm::FromSettings(std::string_view text) {
    return made<TDictionaryTerm>(std::string(text));
}

TDictionaryTerm TDictionaryTerm::FromServer(std::string_view text) {
    return made<TDictionaryTerm>(std::string(text));
}

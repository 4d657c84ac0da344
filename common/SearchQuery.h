// The texts a request takes where they decide which records it reaches: a
// search expression (`TSearchQuery`, also the query of a global correction or
// a table output), the sequential condition of an extended search
// (`TSequentialCondition`) and a dictionary term or start key
// (`TDictionaryTerm`).
//
// None of them is made from a std::string, so a query glued together by hand
// does not compile. A value reaches one only through a builder of
// ServerValues.h (its result converts); a text that already is a query says
// where it came from through a named constructor (`FromSettings`,
// `FromServer`), so that every such use can be found. Built
// queries are combined by the operations below, never by string gluing, and
// the program's own words enter only as string literals (`TFixedText`).
//
// A refused builder result stays refused through every operation: it keeps the
// refused value for `ValueRefusalText`, and no request sends it.
#pragma once

#include "common/ServerValues.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text the program itself writes: an operator, a qualifier, a format's own
// words. Only a string literal becomes one (the constructor runs at compile
// time), so no value can hide in it.
class TFixedText {
public:
    template <std::size_t N> consteval TFixedText(const char (&text)[N]) : text_(text, N - 1) {}
    std::string_view Text() const { return text_; }

private:
    std::string_view text_;
};

// The part every query type shares: the text, or the refusal of a value.
class TQueryText {
public:
    const std::string &Text() const { return text_; }
    bool IsEmpty() const { return text_.empty() && Ok(); }
    bool Ok() const { return refusal_.Ok(); }
    // The refused value (Fault None while the query is sound).
    const TServerValue &Refusal() const { return refusal_; }
    void Clear() { *this = TQueryText(); }

protected:
    TQueryText() = default;
    explicit TQueryText(const TServerValue &built);
    // The one way a text becomes a query: the named constructors and the
    // operations below, which know where it came from.
    template <class Query> static Query made(std::string text) {
        Query query;
        query.text_ = std::move(text);
        return query;
    }

    std::string text_;
    TServerValue refusal_;
};

class TSearchQuery : public TQueryText {
public:
    // No query: a request that names its records otherwise (an MFN list or range).
    TSearchQuery() = default;
    // What a builder made (SearchTerm, AnyOfTerms, PrefixTerms, the check of a
    // query a server format made); a refusal stays one.
    TSearchQuery(const TSearchTermValue &built) : TQueryText(built) {}
    // A query the program itself writes.
    explicit TSearchQuery(TFixedText text) { text_ = text.Text(); }

    // A query or a query's fixed part that the settings hold.
    static TSearchQuery FromSettings(std::string_view text);
    // Every term of a search item's prefix as the settings write it: the
    // prefix and "$", without quotes. Refused (Empty) for an empty prefix,
    // which would make it every term of the dictionary.
    static TSearchQuery PrefixFromSettings(std::string_view prefix);
    // A query that a server file holds or an answer of the server returned;
    // also one a server format made from a record where it only decides what
    // is shown (where it decides a write, the check of such queries applies).
    static TSearchQuery FromServer(std::string_view text);
    // A term for a search that only reads and shows (`LenientSearchTerm`).
    static TSearchQuery Lenient(std::string_view prefix, std::string_view value,
                                TTermForm form = TTermForm::Exact);

    // "(" query ")"; an empty query stays empty.
    TSearchQuery Grouped() const;
    // The query in upper case (UTF-8), as the server's dictionary holds terms.
    TSearchQuery UpperCased() const;
    // A query built in code page 1251, in UTF-8.
    TSearchQuery Utf8FromAnsi() const;

    // An any-of query without its first alternative that is `part` whole (one
    // standing between the query's ends or "+" signs), with the "+" that joined it.
    TSearchQuery WithoutAlternative(const TSearchQuery &part) const;

    // Two queries with the program's own words between them (" * ", " (F) ").
    static TSearchQuery Joined(const TSearchQuery &first, TFixedText words,
                               const TSearchQuery &second);

    // Any of ("+"), all of ("*"). An empty operand leaves the other as it is; a
    // refused one makes the result refused.
    friend TSearchQuery operator+(const TSearchQuery &first, const TSearchQuery &second);
    friend TSearchQuery operator*(const TSearchQuery &first, const TSearchQuery &second);
    TSearchQuery &operator+=(const TSearchQuery &other) { return *this = *this + other; }
    // The queries joined by "+" in one pass, as adding them one by one would.
    static TSearchQuery AnyOf(const std::vector<TSearchQuery> &queries);
    TSearchQuery &operator*=(const TSearchQuery &other) { return *this = *this * other; }

private:
    static TSearchQuery joined(const TSearchQuery &first, std::string_view op,
                               const TSearchQuery &second);
};

// A format the server runs over each hit and keeps the record when it gives "1".
// Values enter only as literals a builder made (`JobLiteral`).
class TSequentialCondition : public TQueryText {
public:
    TSequentialCondition() = default;
    explicit TSequentialCondition(TFixedText text) { text_ = text.Text(); }

    static TSequentialCondition FromSettings(std::string_view text);
    // A format or a condition that a server file holds (a worksheet's column).
    static TSequentialCondition FromServer(std::string_view text);

    // Every occurrence of the program's word `from`, compared without regard
    // to case, replaced by `to`.
    TSequentialCondition ReplacedNoCase(TFixedText from, TFixedText to) const;

    // The condition followed by the program's words, a literal or another condition.
    friend TSequentialCondition operator+(const TSequentialCondition &first, TFixedText second);
    friend TSequentialCondition operator+(TFixedText first, const TSequentialCondition &second);
    friend TSequentialCondition operator+(const TSequentialCondition &first,
                                          const TSequentialCondition &second);
    friend TSequentialCondition operator+(const TSequentialCondition &first,
                                          const TJobLiteralValue &literal);

private:
    explicit TSequentialCondition(const TServerValue &literal) : TQueryText(literal) {}
};

// A term as the dictionary holds it (prefix and value, no quotes): the term of
// a postings request or the key a dictionary listing starts from.
class TDictionaryTerm : public TQueryText {
public:
    TDictionaryTerm() = default;

    // Prefix (from the settings) and value; refused when either holds a line
    // break, which would shift every parameter after it.
    static TDictionaryTerm Of(std::string_view prefix, std::string_view value);
    static TDictionaryTerm FromSettings(std::string_view text);
    // A term that a dictionary answer of the server returned.
    static TDictionaryTerm FromServer(std::string_view text);

private:
    explicit TDictionaryTerm(const TServerValue &refused) : TQueryText(refused) {}
};

// The query types: what they accept, how built queries combine, and that a
// refused value stays refused through every combination.
#include "common/SearchQuery.h"
#include "common/Codecs.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

// A text glued together by hand never becomes a query, a condition or a term;
// what a builder made does.
template <class Query>
constexpr bool kTakesNoPlainText =
    !std::is_constructible_v<Query, std::string> && !std::is_convertible_v<std::string, Query> &&
    !std::is_constructible_v<Query, const char *> && !std::is_constructible_v<Query, char>;
static_assert(kTakesNoPlainText<TSearchQuery>);
static_assert(kTakesNoPlainText<TSequentialCondition>);
static_assert(kTakesNoPlainText<TDictionaryTerm>);
static_assert(std::is_convertible_v<TSearchTermValue, TSearchQuery>);
// Only a search-term builder's result is a query: a job literal, a job line's
// value or a file name would stand in it unquoted.
static_assert(!std::is_constructible_v<TSearchQuery, TServerValue>);
static_assert(!std::is_constructible_v<TSearchQuery, TJobLiteralValue>);
static_assert(!std::is_convertible_v<TServerValue, TSequentialCondition>);
static_assert(!std::is_convertible_v<TServerValue, TDictionaryTerm>);
static_assert(!std::is_convertible_v<TSearchQuery, TSequentialCondition>);
static_assert(!std::is_convertible_v<TDictionaryTerm, TSearchQuery>);
// Only the builders make their results: none is made empty or from a text a
// caller glued, and what one holds cannot be written or added to.
template <class Built>
concept TextWritable = requires(Built built, std::string glued) { built.Text = glued; };
template <class Built>
concept TextExtendable = requires(Built built, std::string more) { built.Text += more; };
template <class Built>
constexpr bool kMadeOnlyByBuilders =
    !std::is_default_constructible_v<Built> && !std::is_constructible_v<Built, TServerValue> &&
    !std::is_constructible_v<Built, std::string> && !TextWritable<Built> &&
    !TextExtendable<Built>;
static_assert(kMadeOnlyByBuilders<TSearchTermValue>);
static_assert(kMadeOnlyByBuilders<TJobLiteralValue>);
static_assert(!std::is_convertible_v<TServerValue, TSearchTermValue>);
// The program's words come only as literals: a runtime text is no TFixedText.
static_assert(!std::is_constructible_v<TFixedText, std::string>);
static_assert(!std::is_constructible_v<TFixedText, const char *>);

// Nor can a plain text be joined to a query or a condition.
template <class Query, class Text>
concept JoinsText = requires(const Query &query, const Text &text) {
    query + text;
}
|| requires(const Query &query, const Text &text) {
    query *text;
}
|| requires(const Query &query, const Text &text) {
    text + query;
};
static_assert(!JoinsText<TSearchQuery, std::string>);
static_assert(!JoinsText<TSequentialCondition, std::string>);
static_assert(JoinsText<TSearchQuery, TSearchTermValue>);
static_assert(JoinsText<TSequentialCondition, TJobLiteralValue>);
static_assert(!JoinsText<TSearchQuery, TServerValue>);
static_assert(!JoinsText<TSequentialCondition, TServerValue>);
static_assert(!JoinsText<TSequentialCondition, TSearchTermValue>);

} // namespace

TEST(SearchQuery, BuiltQueriesCombineAsTheQueryLanguageWritesThem) {
    const TSearchQuery a = SearchTerm("A=", "x");
    const TSearchQuery b = SearchTerm("B=", "y", TTermForm::Truncated);
    const struct {
        TSearchQuery query;
        const char *text;
    } cases[] = {
        {a + b, "\"A=x\"+\"B=y$\""},
        {a * b, "\"A=x\"*\"B=y$\""},
        {(a + b).Grouped() * a, "(\"A=x\"+\"B=y$\")*\"A=x\""},
        {TSearchQuery::Joined(a, " (F) ", b), "\"A=x\" (F) \"B=y$\""},
        {a.UpperCased(), "\"A=X\""},
        {TSearchQuery(SearchTerm("A=", Utf8ToAnsiText("ф"))).Utf8FromAnsi(), "\"A=ф\""},
        // An empty operand leaves the other as it is, so lists build term by term.
        {TSearchQuery() + a, "\"A=x\""},
        {a * TSearchQuery(), "\"A=x\""},
        {TSearchQuery(AnyOfTerms("A=", {})), ""},
        {TSearchQuery().Grouped() * a, "\"A=x\""},
        // Removing one whole alternative, never a part of another.
        {(a + b + a).WithoutAlternative(a), "\"B=y$\"+\"A=x\""},
        {TSearchQuery(SearchTerm("A=", "xx")).WithoutAlternative(SearchTerm("A=", "x")),
         "\"A=xx\""},
        {TSearchQuery::Lenient("A=", "q\"\r\n"), "\"A=q\""},
        {TSearchQuery::FromServer("K=A$ * (B)"), "K=A$ * (B)"},
        {TSearchQuery::PrefixFromSettings("K="), "K=$"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(c.query.Ok()) << c.text;
        EXPECT_EQ(c.query.Text(), c.text);
    }
    EXPECT_TRUE(TSearchQuery().IsEmpty());
}

TEST(SearchQuery, ARefusedValueStaysRefusedAndNamedThroughEveryCombination) {
    const TSearchQuery good = SearchTerm("A=", "x");
    const TSearchQuery bad = SearchTerm("B=", "y\"+\"C=$");
    ASSERT_FALSE(bad.Ok());
    for (const TSearchQuery &query :
         {good + bad, bad + good, good * bad, bad.Grouped(), bad.UpperCased(), bad.Utf8FromAnsi(),
          TSearchQuery::Joined(good, " (F) ", bad), bad.WithoutAlternative(good),
          TSearchQuery() * bad}) {
        EXPECT_FALSE(query.Ok()) << query.Text();
        EXPECT_FALSE(query.IsEmpty());
        EXPECT_EQ(query.Text(), "");
        EXPECT_EQ(query.Refusal().Value, "y\"+\"C=$");
        EXPECT_EQ(query.Refusal().Fault, TValueFault::DoubleQuote);
    }
    // An empty prefix would make every term of the dictionary.
    const TSearchQuery noPrefix = TSearchQuery::PrefixFromSettings("");
    EXPECT_FALSE(noPrefix.Ok());
    EXPECT_EQ(noPrefix.Refusal().Fault, TValueFault::Empty);
    TSearchQuery cleared = bad;
    cleared.Clear();
    EXPECT_TRUE(cleared.Ok());
    EXPECT_TRUE(cleared.IsEmpty());
}

TEST(SearchQuery, ConditionsTakeLiteralsAndTheProgramsWords) {
    const TSequentialCondition name = TSequentialCondition("v200^a=") + JobLiteral("Иванов");
    EXPECT_EQ(("IF " + name + " then '1' FI").Text(), "IF v200^a='Иванов' then '1' FI");
    const TSequentialCondition refused = name + " and v700=" + JobLiteral("O'Brien");
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Refusal().Fault, TValueFault::Apostrophe);
    EXPECT_FALSE(("IF " + refused + " FI").Ok());
    // The program's words replaced wherever they stand, in any case.
    EXPECT_EQ(TSequentialCondition::FromSettings("fak='X' and FAK='Y'")
                  .ReplacedNoCase("FAK=", "v90^A: ")
                  .Text(),
              "v90^A: 'X' and v90^A: 'Y'");
}

TEST(SearchQuery, DictionaryTermsRefuseWhatWouldSplitTheirLine) {
    EXPECT_EQ(TDictionaryTerm::Of("K=", "ABC").Text(), "K=ABC");
    EXPECT_EQ(TDictionaryTerm::Of("K=", "").Text(), "K=");
    for (const char *bad : {"A\nB", "A\rB", "A\x1E"}) {
        const TDictionaryTerm term = TDictionaryTerm::Of("K=", bad);
        EXPECT_FALSE(term.Ok()) << bad;
        EXPECT_EQ(term.Refusal().Fault, TValueFault::LineBreak);
        EXPECT_FALSE(TDictionaryTerm::Of(bad, "A").Ok()) << bad;
    }
    EXPECT_EQ(TDictionaryTerm::FromServer("K=A\"B").Text(), "K=A\"B");
}

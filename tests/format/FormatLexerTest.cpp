// The lexer's token kinds and values, and the character tables.
#include "FormatFixture.h"

#include <gtest/gtest.h>

namespace {

using K = TFormatTokenKind;

// One expected token: its kind and text, and two integers that hold a selector's or command's
// number, a literal's content start and length, or a mode's two letters.
struct Expected {
    K kind;
    std::string text;
    // Zero by default, for tokens that carry no values.
    int value1 = 0;
    int value2 = 0;
};

// Drives the lexer alone: NextFormatToken is called until it reports End and every token before it
// is copied; error receives the run's error code once lexing stops.
std::vector<Expected> lex(const std::string &format, int *error = nullptr) {
    const TStringList record = formatFixtureRecord();
    TFormatRun run(record, "IBIS", format);
    std::vector<Expected> tokens;
    // The End token is not collected, so an empty format gives an empty list.
    for (run.NextFormatToken(); run.token().kind != K::End; run.NextFormatToken())
        tokens.push_back(
            {run.token().kind, run.token().text, run.token().value1, run.token().value2});
    if (error != nullptr)
        *error = run.errorCode();
    return tokens;
}

// The expected error code defaults to 0; SCOPED_TRACE adds the format to every failure below.
void expectTokens(const std::string &format, const std::vector<Expected> &expected, int error = 0) {
    SCOPED_TRACE(format);
    int code = 0;
    const std::vector<Expected> got = lex(format, &code);
    EXPECT_EQ(code, error);
    // ASSERT stops here on a count mismatch, before the loop could index past the shorter list.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, expected[i].kind) << i;
        EXPECT_EQ(got[i].text, expected[i].text) << i;
        EXPECT_EQ(got[i].value1, expected[i].value1) << i;
        EXPECT_EQ(got[i].value2, expected[i].value2) << i;
    }
}

TEST(FormatLexer, SelectorsCommandsAndWords) {
    resetFormatterForTest();
    // Letters are upper-cased and the number goes to value1; X and C with a number are commands, a
    // bare X or V is a word, and VAL is a function name.
    expectTokens("V10 v10 d5 N7 g3 X5 c12 X VAL V", {{K::FieldSelector, "V", 10},
                                                     {K::FieldSelector, "V", 10},
                                                     {K::PresenceSelector, "D", 5},
                                                     {K::PresenceSelector, "N", 7},
                                                     {K::GlobalSelector, "G", 3},
                                                     {K::Command, "X", 5},
                                                     {K::Command, "C", 12},
                                                     {K::Word, "X"},
                                                     {K::FunctionName, "VAL"},
                                                     {K::Word, "V"}});
    // Function names and words are upper-cased and cut to 10 characters, "&" included:
    // &Abcdefghijkl becomes &ABCDEFGHI, and a letter run longer than a keyword, such as BREAKX, is
    // a word.
    expectTokens("&unifor &Abcdefghijkl breakx BREAK abcdefghijklmn",
                 {{K::FunctionName, "&UNIFOR"},
                  {K::FunctionName, "&ABCDEFGHI"},
                  {K::Word, "BREAKX"},
                  {K::Keyword, "BREAK"},
                  {K::Word, "ABCDEFGHIJ"}});
}

TEST(FormatLexer, ModesPageControlAndMfn) {
    resetFormatterForTest();
    // A mode keeps its second and third letters as value1 and value2; MFN's value1 is the number
    // in parentheses, 0 without them, and NC keeps its argument while NP has none.
    expectTokens("mdu MHL MFN(8) MFN NC(3) np", {{K::Mode, "MDU", 'D', 'U'},
                                                 {K::Mode, "MHL", 'H', 'L'},
                                                 {K::Keyword, "MFN", 8},
                                                 {K::Keyword, "MFN", 0},
                                                 {K::PageControl, "NC", 3},
                                                 {K::PageControl, "NP", 0}});
    // An unclosed "MFN(" yields no token and kFmtParenMissing.
    expectTokens("MFN(8", {}, kFmtParenMissing);
}

TEST(FormatLexer, LiteralsMarksNumbersAndOperators) {
    // In the literals below, value1 indexes the format text: "'ab'" starts at 0, so its content
    // starts at 1 with length 2, and "!xghx" takes the byte after "!" as its delimiter, so its
    // content "gh" starts at 20. Subfield marks are upper-cased, and "^*" is kept as it is.
    resetFormatterForTest();
    // Content start and length index the format text.
    expectTokens("'ab' \"c\" |de| `f` !xghx ^a ^*", {{K::UnconditionalLiteral, "'", 1, 2},
                                                     {K::ConditionalLiteral, "\"", 6, 1},
                                                     {K::RepeatableLiteral, "|", 10, 2},
                                                     {K::UnconditionalLiteral, "`", 15, 1},
                                                     {K::EscapedLiteral, "!", 20, 2},
                                                     {K::SubfieldMark, "^A"},
                                                     {K::SubfieldMark, "^*"}});
    // "=<" lexes as "=" followed by "<", not as one comparison, which is why "IF 1=<1" fails in
    // the corpus; "#", "%" and "/" are commands, not operators.
    expectTokens("<= =< <> >= < : ( ) [ ] # % /", {{K::Comparison, "<="},
                                                   {K::Comparison, "="},
                                                   {K::Comparison, "<"},
                                                   {K::Comparison, "<>"},
                                                   {K::Comparison, ">="},
                                                   {K::Comparison, "<"},
                                                   {K::Comparison, ":"},
                                                   {K::Punctuation, "("},
                                                   {K::Punctuation, ")"},
                                                   {K::Punctuation, "["},
                                                   {K::Punctuation, "]"},
                                                   {K::Command, "#"},
                                                   {K::Command, "%"},
                                                   {K::Command, "/"}});
    const TStringList record = formatFixtureRecord();
    // Text that is not a whole number, such as "1.2.3" or "7e", still lexes as a Number token,
    // with value 0.
    for (const auto &[text, value] : std::vector<std::pair<std::string, double>>{
             {"12.5", 12.5}, {"1E3", 1000}, {"2e-1", 0.2}, {"1.2.3", 0}, {"7e", 0}}) {
        TFormatRun run(record, "IBIS", text);
        run.NextFormatToken();
        EXPECT_EQ(run.token().kind, K::Number) << text;
        // number is converted to double for the comparison with each expected value.
        EXPECT_DOUBLE_EQ(static_cast<double>(run.token().number), value) << text;
    }
}

TEST(FormatLexer, BadBytesAndIncludeMarks) {
    resetFormatterForTest();
    // Each byte after a valid token stops lexing with kFmtBadToken; the V1 before it is still
    // returned.
    for (const char *bad : {"\t", "\r", "\n", "?", "@", "$", "{", "\\", "_", "\xC0"})
        expectTokens(std::string("V1 ") + bad, {{K::FieldSelector, "V", 1}}, kFmtBadToken);
    // A \x1C ... \x1D pair in text that did not pass through preparation ends lexing with
    // kFmtNeedsServer, after the V1 token.
    expectTokens("V1 \x1C"
                 "a\x1D",
                 {{K::FieldSelector, "V", 1}}, kFmtNeedsServer);
}

TEST(FormatLexer, TablesFromInitFormatter) {
    resetFormatterForTest();
    EXPECT_EQ(UpperChar('a'), 'A');
    EXPECT_EQ(UpperChar(0xE0), 0xC0); // Cyrillic а to А by code page 1251
    EXPECT_EQ(UpperChar(0), 0);
    // wordChars marks letters, Latin and code-page, as word characters and digits as not.
    EXPECT_TRUE(Formatter().wordChars['z']);
    EXPECT_TRUE(Formatter().wordChars[0xC0]);
    EXPECT_FALSE(Formatter().wordChars['5']);

    // A table that leaves lower case alone: "v10" is then no field selector,
    // though the same text was read under the built-in tables just before.
    expectTokens("v10", {{K::FieldSelector, "V", 10}});
    // A 255-byte table mapping code c, at index c - 1, to itself for every code 1 to 255, so it
    // upper-cases nothing.
    std::string table(255, '\0');
    for (int c = 1; c < 256; ++c)
        table[static_cast<std::size_t>(c - 1)] = static_cast<char>(c);
    // No ini is given, so only the character table changes here.
    InitFormatter(nullptr, table);
    EXPECT_EQ(UpperChar('a'), 'a');
    int error = 0;
    // Under that table "v10" stays lower case and is a bad token.
    lex("v10", &error);
    EXPECT_EQ(error, kFmtBadToken);
    // Resetting restores the built-in tables, so "v10" is a field selector again.
    resetFormatterForTest();
    expectTokens("v10", {{K::FieldSelector, "V", 10}});

    int index = 0;
    int kind = 0;
    // LookupFormatFunction fills index and kind only on success; RAVR gives a number, P a truth
    // value and &UF text, while RSUMX is not found.
    EXPECT_TRUE(LookupFormatFunction("RAVR", index, kind));
    EXPECT_EQ(index, kFnRavr);
    EXPECT_EQ(kind, kKindNumber);
    EXPECT_TRUE(LookupFormatFunction("P", index, kind));
    EXPECT_EQ(kind, kKindTruth);
    EXPECT_TRUE(LookupFormatFunction("&UF", index, kind));
    EXPECT_EQ(index, kFnUniversal);
    EXPECT_EQ(kind, kKindText);
    EXPECT_FALSE(LookupFormatFunction("RSUMX", index, kind));
    // BREAK counts as a keyword for IsFormatKeyword, AND does not.
    EXPECT_TRUE(IsFormatKeyword("BREAK"));
    EXPECT_FALSE(IsFormatKeyword("AND"));
}

} // namespace

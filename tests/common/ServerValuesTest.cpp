#include "common/ServerValues.h"
#include "common/Codecs.h"

#include <gtest/gtest.h>

namespace {

enum Kind { Term, Truncated, Literal, Line, FileName };

struct Case {
    const char *name;
    std::string value;
    // What each builder makes of it: the built text, or "" for a refusal.
    std::string term, truncated, literal, line, fileName;
};

TServerValue build(Kind kind, const std::string &value) {
    switch (kind) {
    case Term:
        return SearchTerm("K=", value);
    case Truncated:
        return SearchTerm("K=", value, TTermForm::Truncated);
    case Literal:
        return JobLiteral(value);
    case Line:
        return JobLineValue(value);
    case FileName:
        return ServerFileName(value);
    }
    return {};
}

} // namespace

// Every hostile value either goes through unchanged or is refused; nothing is
// dropped, widened or split.
TEST(ServerValues, HostileValuesPassUnchangedOrAreRefused) {
    const std::string big(10000, 'x');
    const std::vector<Case> cases = {
        {"plain", "ABC", "\"K=ABC\"", "\"K=ABC$\"", "'ABC'", "ABC", "ABC"},
        {"apostrophe", "Д'Арт", "\"K=Д'Арт\"", "\"K=Д'Арт$\"", "", "Д'Арт", "Д'Арт"},
        {"double quote", "Q\"+\"VFO", "", "", "'Q\"+\"VFO'", "Q\"+\"VFO", ""},
        {"CR", "a\rb", "", "", "", "", ""},
        {"LF", "a\nb", "", "", "", "", ""},
        {"CR LF", "a\r\nb", "", "", "", "", ""},
        {"0x1E",
         "a\x1E"
         "b",
         "", "", "", "", ""},
        {"0x1F",
         "a\x1F"
         "b",
         "", "", "", "", ""},
        {"bang first", "!v1", "\"K=!v1\"", "\"K=!v1$\"", "'!v1'", "!v1", "!v1"},
        {"ampersand", "R&D.txt", "\"K=R&D.txt\"", "\"K=R&D.txt$\"", "'R&D.txt'", "R&D.txt", ""},
        {"plus and star", "a+b*c", "\"K=a+b*c\"", "\"K=a+b*c$\"", "'a+b*c'", "a+b*c", ""},
        {"trailing dollar", "AB$", "", "\"K=AB$$\"", "'AB$'", "AB$", "AB$"},
        {"empty", "", "\"K=\"", "", "''", "", ""},
        {"long", big, "\"K=" + big + "\"", "\"K=" + big + "$\"", "'" + big + "'", big, big},
    };
    for (const Case &c : cases) {
        const std::string expected[] = {c.term, c.truncated, c.literal, c.line, c.fileName};
        for (Kind kind : {Term, Truncated, Literal, Line, FileName}) {
            SCOPED_TRACE(std::string(c.name) + ", builder " + std::to_string(kind));
            const TServerValue built = build(kind, c.value);
            EXPECT_EQ(built.Value, c.value);
            // An empty line value is a value; an empty expected text is a refusal elsewhere.
            const bool refusal = expected[kind].empty() && !(kind == Line && c.value.empty());
            EXPECT_EQ(built.Ok(), !refusal);
            EXPECT_EQ(built.Text, expected[kind]);
            EXPECT_EQ(ValueRefusalText(built, true).isEmpty(), built.Ok());
        }
    }
}

TEST(ServerValues, FileNamesRefuseSeparatorsAndOddForms) {
    for (const char *bad : {"a\\b", "a/b", "c:x", "a*", "a?", "a<b", "a>b", "a|b", "\"q\"", ".",
                            "..", " lead", "trail ", "dot.", "tab\tname"})
        EXPECT_FALSE(ServerFileName(bad).Ok()) << bad;
    for (const char *good : {"ws.opt", "691ko1.wss", "отчёт 2024.rtf", ".hidden", "a-b_c (1).txt"})
        EXPECT_EQ(ServerFileName(good).Text, good) << good;
}

TEST(ServerValues, TermsJoinAndReadOnlyTermsDropWhatCannotStand) {
    EXPECT_EQ(AnyOfTerms("T=", {"A", "B C"}).Text, "\"T=A\"+\"T=B C\"");
    const TServerValue bad = AnyOfTerms("T=", {"A", "B\"", "C"});
    EXPECT_FALSE(bad.Ok());
    EXPECT_EQ(bad.Value, "B\"");
    EXPECT_EQ(AnyOfTerms("T=", {}).Text, "");

    EXPECT_EQ(LenientSearchTerm("K=", "a\"b\r\nc"), "\"K=abc\"");
    EXPECT_EQ(LenientSearchTerm("K=", "AB$"), "\"K=AB$\"");
    EXPECT_EQ(LenientSearchTerm("K=", "AB", TTermForm::Truncated), "\"K=AB$\"");
    EXPECT_EQ(LenientSearchTerm("K=", "сло\"во", TTermForm::Morphology), "\"K=слово@\"");
    EXPECT_EQ(SearchTerm("K=", "слово", TTermForm::Morphology).Text, "\"K=слово@\"");
    EXPECT_EQ(SearchTerm("K=", "", TTermForm::Morphology).Fault, TValueFault::Empty);
    EXPECT_EQ(SearchTerm("I=", "12").Text, "\"I=12\"");
    EXPECT_FALSE(SearchTerm("", "").Ok());
}

TEST(ServerValues, RefusalNamesTheValueInItsEncodingAndWhy) {
    const QString cp = ValueRefusalText(JobLiteral(Utf8ToAnsiText("Д'Арт")), false);
    EXPECT_TRUE(cp.contains(QStringLiteral("Д'Арт"))) << cp.toStdString();
    EXPECT_TRUE(cp.contains(QStringLiteral("апостроф"))) << cp.toStdString();
    const QString amp = ValueRefusalText(ServerFileName("R&D.txt"), true);
    EXPECT_TRUE(amp.contains(QStringLiteral("\"&\""))) << amp.toStdString();
    const QString cut = ValueRefusalText(SearchTerm("", std::string(500, 'x') + "\""), true);
    EXPECT_LT(cut.size(), 250);
}

TEST(ServerValues, PrefixTermsCoverTheItemButNeverTheWholeDictionary) {
    EXPECT_EQ(PrefixTerms("IDD=").Text, "\"IDD=$\"");
    EXPECT_EQ(PrefixTerms("").Fault, TValueFault::Empty);
    EXPECT_EQ(PrefixTerms("K\"=").Fault, TValueFault::DoubleQuote);
    EXPECT_EQ(PrefixTerms("K=\n").Fault, TValueFault::LineBreak);
}

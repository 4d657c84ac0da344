/*
 * Checks each builder that turns a caller's value into server text: search terms in exact,
 * truncated and morphology form, job literals, job line values, server file names, format
 * literals, term lists, prefix terms, and queries checked against the shape a server format
 * writes. Each case states either the exact text built or the fault it is refused with. Every
 * built value keeps the caller's value, so a refusal can name it, and ValueRefusalText gives a
 * message exactly when the value is refused.
 */
#include "common/ServerValues.h"
#include "common/Codecs.h"
#include "common/StringList.h"

#include <gtest/gtest.h>

namespace {

// The Kind values double as indices into the five expected texts of a Case, so their order must
// match the order of the fields term, truncated, literal, line and fileName.
enum Kind { Term, Truncated, Literal, Line, FileName };

struct Case {
    const char *name;
    std::string value;
    // What each builder makes of it: the built text, or "" for a refusal.
    std::string term, truncated, literal, line, fileName;
};

// Both term kinds always get the prefix "K=" here, so one table row can be checked against all
// five builders.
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
    // 10000 bytes is far past any term limit, so only the truncated term, the literal, the line
    // and the file name accept it.
    const std::string big(10000, 'x');
    // With the prefix "K=": 251 bytes are kept whole; 252 may be what the
    // server cut a longer UTF-8 value to, at a character's start.
    const std::string kept(kExactTermLimitBytes - 3, 'x');
    // One byte more than kept, 252 bytes, is refused as an exact term but accepted by every other
    // builder.
    const std::string cut(kExactTermLimitBytes - 2, 'x');
    // 126 two-byte UTF-8 letters make 252 bytes, the same length as cut, so the limit counts bytes
    // and not characters.
    std::string cyrillic;
    for (int i = 0; i < 126; ++i)
        cyrillic += "Ж";
    // Each row gives the value, then the expected texts for Term, Truncated, Literal, Line and
    // FileName in that order. For example, the apostrophe row is refused only by the job literal,
    // and the double quote row is refused by both term kinds and the file name.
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
        {"trailing at", "AB@", "", "\"K=AB@$\"", "'AB@'", "AB@", "AB@"},
        {"empty", "", "\"K=\"", "", "''", "", ""},
        {"251-byte term", kept, "\"K=" + kept + "\"", "\"K=" + kept + "$\"", "'" + kept + "'", kept,
         kept},
        {"252-byte term", cut, "", "\"K=" + cut + "$\"", "'" + cut + "'", cut, cut},
        {"254-byte Cyrillic term", cyrillic, "", "\"K=" + cyrillic + "$\"", "'" + cyrillic + "'",
         cyrillic, cyrillic},
        {"long", big, "", "\"K=" + big + "$\"", "'" + big + "'", big, big},
    };
    for (const Case &c : cases) {
        const std::string expected[] = {c.term, c.truncated, c.literal, c.line, c.fileName};
        for (Kind kind : {Term, Truncated, Literal, Line, FileName}) {
            // The trace prints kind as its number, 0 for Term through 4 for FileName.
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

// Refused: path separators, a drive colon, wildcard and redirection characters, quotes, "." and
// "..", a blank at either end, a trailing dot and a tab.
TEST(ServerValues, FileNamesRefuseSeparatorsAndOddForms) {
    for (const char *bad : {"a\\b", "a/b", "c:x", "a*", "a?", "a<b", "a>b", "a|b", "\"q\"", ".",
                            "..", " lead", "trail ", "dot.", "tab\tname"})
        EXPECT_FALSE(ServerFileName(bad).Ok()) << bad;
    // A leading dot, Cyrillic letters, inner blanks, digits, dashes, underscores and parentheses
    // all pass unchanged.
    for (const char *good : {"ws.opt", "691ko1.wss", "отчёт 2024.rtf", ".hidden", "a-b_c (1).txt"})
        EXPECT_EQ(ServerFileName(good).Text, good) << good;
}

// A literal of a format's statements carries every apostrophe as a literal
// of its own; only a line break is refused.
TEST(ServerValues, FormatLiteralsCarryApostrophes) {
    // Each apostrophe closes the literal, stands alone between backticks, and a new literal opens.
    // So "O'Reilly" becomes 'O', then `'`, then 'Reilly'. Two apostrophes give two such breaks
    // between three empty literals.
    const std::pair<std::string, std::string> cases[] = {
        {"O'Reilly", "'O'`'`'Reilly'"},
        {"''", "''`'`''`'`''"},
        {"a`b|c", "'a`b|c'"},
        {"", "''"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(FormatLiteral(value).Text, text) << value;
    EXPECT_EQ(FormatLiteral("a\nb").Fault, TValueFault::LineBreak);
}

TEST(ServerValues, TermsJoinAndReadOnlyTermsDropWhatCannotStand) {
    // The list joins its terms with "+", each term in its own quotes, and a blank inside a value
    // stays in its term.
    EXPECT_EQ(AnyOfTerms("T=", {"A", "B C"}).Text(), "\"T=A\"+\"T=B C\"");
    // One bad entry refuses the whole list. Value names that entry, "B\"", and not the joined
    // text.
    const TSearchTermValue bad = AnyOfTerms("T=", {"A", "B\"", "C"});
    EXPECT_FALSE(bad.Ok());
    EXPECT_EQ(bad.Value(), "B\"");
    EXPECT_EQ(AnyOfTerms("T=", {}).Text(), "");

    // The lenient builder drops quotes and line breaks instead of refusing, so "a\"b\r\nc" becomes
    // the term "abc".
    EXPECT_EQ(LenientSearchTerm("K=", "a\"b\r\nc"), "\"K=abc\"");
    // Nothing of the value left: the prefix alone, never every term of it.
    EXPECT_EQ(LenientSearchTerm("K=", "\"\"", TTermForm::Truncated), "\"K=\"");
    EXPECT_EQ(LenientSearchTerm("K=", "\r\n", TTermForm::Morphology), "\"K=\"");
    // A value that was empty from the start still gets the truncation mark. This differs from the
    // two values above, which stripping emptied.
    EXPECT_EQ(LenientSearchTerm("K=", "", TTermForm::Truncated), "\"K=$\"");
    // A trailing "$" stays as part of an exact term, and the truncated form of "AB" yields the
    // same text.
    EXPECT_EQ(LenientSearchTerm("K=", "AB$"), "\"K=AB$\"");
    EXPECT_EQ(LenientSearchTerm("K=", "AB", TTermForm::Truncated), "\"K=AB$\"");
    EXPECT_EQ(LenientSearchTerm("K=", "сло\"во", TTermForm::Morphology), "\"K=слово@\"");
    EXPECT_EQ(SearchTerm("K=", "слово", TTermForm::Morphology).Text(), "\"K=слово@\"");
    // The strict builder refuses an empty morphology value, while the lenient one above gives the
    // bare prefix.
    EXPECT_EQ(SearchTerm("K=", "", TTermForm::Morphology).Fault(), TValueFault::Empty);
    EXPECT_EQ(SearchTerm("I=", "12").Text(), "\"I=12\"");
    EXPECT_FALSE(SearchTerm("", "").Ok());
}

TEST(ServerValues, RefusalNamesTheValueInItsEncodingAndWhy) {
    // With the flag false, a value converted by Utf8ToAnsiText still appears in the message as
    // readable letters, next to the Russian word for apostrophe.
    const QString cp = ValueRefusalText(JobLiteral(Utf8ToAnsiText("Д'Арт")), false);
    EXPECT_TRUE(cp.contains(QStringLiteral("Д'Арт"))) << cp.toStdString();
    EXPECT_TRUE(cp.contains(QStringLiteral("апостроф"))) << cp.toStdString();
    // The file name builder refuses "&", and its message quotes that character.
    const QString amp = ValueRefusalText(ServerFileName("R&D.txt"), true);
    EXPECT_TRUE(amp.contains(QStringLiteral("\"&\""))) << amp.toStdString();
    // A 501-byte value yields a message under 250 characters, so a long value is shortened in its
    // message.
    const QString cut = ValueRefusalText(SearchTerm("", std::string(500, 'x') + "\""), true);
    EXPECT_LT(cut.size(), 250);
}

TEST(ServerValues, PrefixTermsCoverTheItemButNeverTheWholeDictionary) {
    // The prefix with "$" covers every term under it. An empty prefix is refused, and a quote or
    // line break in a prefix is refused as it would be in a value.
    EXPECT_EQ(PrefixTerms("IDD=").Text(), "\"IDD=$\"");
    EXPECT_EQ(PrefixTerms("").Fault(), TValueFault::Empty);
    EXPECT_EQ(PrefixTerms("K\"=").Fault(), TValueFault::DoubleQuote);
    EXPECT_EQ(PrefixTerms("K=\n").Fault(), TValueFault::LineBreak);
}

// Queries a server format makes from record values: only what the format's
// own literals write may join, truncate or widen its terms.
TEST(ServerValues, FormatQueriesKeepTheShapeTheFormatWrites) {
    // In these task lines the PROT line writes QUERY with its quotes and "?" in format literals,
    // while v83's subfields fill in the term.
    TStringList vAdd83;
    for (const char *line :
         {"0", "ADD", "84", "", "(if p(v83) then '^A'v83^A/ fi)", "", "PROT",
          "(if p(v83) then "
          "'LINKCORRTASK=AddDiscKont%DBN=VUZ%QUERY=\"?'v83^A'-',v83^O'-','\"%V991=^D"
          "'v3^0'%'/ fi)",
          "ADD", "991", "", "'QUERY=\"x$\"+\"y\"%'", ""})
        vAdd83.Append(line);
    // Here the whole QUERY value comes from v992 and the format writes no quote, so the data must
    // be a bare term.
    TStringList repMark;
    for (const char *line : {"0", "PROT", "'LINKCORRTASK=RepItem2%QUERY='v992'%V991='v991'%'"})
        repMark.Append(line);
    const TFormatQueryShape task = TaskQueryShape(vAdd83);
    const TFormatQueryShape whole = TaskQueryShape(repMark);
    // Shapes read directly from a format text: a quoted or bare key, each with or without a "$"
    // written after v3^0.
    const TFormatQueryShape key = FormatQueryShape("'\"IDD='v3^0'\"'");
    const TFormatQueryShape truncatedKey = FormatQueryShape("'\"IDD='v3^0'$\"'");
    const TFormatQueryShape bareKey = FormatQueryShape("'IDD='v3^0");
    const TFormatQueryShape bareTruncatedKey = FormatQueryShape("'IDD='v3^0'$'");
    const TFormatQueryShape pair = FormatQueryShape("'\"A='v1'\" * \"B='v2'\"'");
    const TFormatQueryShape students =
        FormatQueryShape("(if p(v691) then '\"?',v691^A|-|,v691^O|-|,'\"'/ fi),(|\"|v692|\"|+)");
    // "IDD=" is 4 bytes, so longTerm holds exactly kServerTermBytes bytes between its quotes and
    // cutTerm holds exactly kExactTermLimitBytes.
    const std::string longTerm = "\"IDD=" + std::string(kServerTermBytes - 4, 'x') + "\"";
    const std::string cutTerm = "\"IDD=" + std::string(kExactTermLimitBytes - 4, 'x') + "\"";
    // 125 two-byte letters after "IDD=" give 254 bytes, the same byte count as cutTerm.
    std::string cyrillic;
    for (int i = 0; i < 125; ++i)
        cyrillic += "Ж";

    // The shape is held by reference to the shapes above, which outlive the table.
    struct Case {
        const char *name;
        const TFormatQueryShape &shape;
        std::string query;
        std::string text; // empty: refused
        TValueFault fault = TValueFault::None;
    };
    // FormatQuery marks a join, term or parenthesis the format does not write. Truncation marks a
    // "$" or "@" that data puts at the end of a term. Blanks around the whole query are trimmed.
    const Case cases[] = {
        {"task term", task, "\"?ФИТ-Д/О-\"", "\"?ФИТ-Д/О-\""},
        {"task term, blanks", task, " \"?ФИТ-Д/О-\" ", "\"?ФИТ-Д/О-\""},
        {"a quote joins a term", task, "\"?X\"+\"?$\"+\"-Д/О-\"", "", TValueFault::FormatQuery},
        {"a quote adds an exact term", task, "\"?X\"+\"?Y-Д/О-\"", "", TValueFault::FormatQuery},
        {"data ends the term with $", task, "\"?X$\"", "", TValueFault::Truncation},
        {"data ends the term with @", task, "\"?X@\"", "", TValueFault::Truncation},
        {"dollar inside stays", task, "\"?X$Y-\"", "\"?X$Y-\""},
        {"unclosed", task, "\"?X", "", TValueFault::FormatQuery},
        {"line break", task, "\"?X\x1E-\"", "", TValueFault::LineBreak},
        {"empty term", task, "\"\"", "", TValueFault::FormatQuery},
        {"empty query", task, "  ", "", TValueFault::Empty},
        {"bare text", task, "?X-", "", TValueFault::FormatQuery},
        {"parentheses", task, "(\"?X-\")", "", TValueFault::FormatQuery},
        {"key", key, "\"IDD=Д01\"", "\"IDD=Д01\""},
        {"key with data $", key, "\"IDD=Д0$\"", "", TValueFault::Truncation},
        {"key the format truncates", truncatedKey, "\"IDD=Д0$\"", "\"IDD=Д0$\""},
        {"key as long as the server's terms", key, longTerm, "", TValueFault::TermTooLong},
        {"key as long as a cut term", key, cutTerm, "", TValueFault::TermTooLong},
        {"254-byte Cyrillic key", key, "\"IDD=" + cyrillic + "\"", "", TValueFault::TermTooLong},
        // Truncation the format writes, but no value before it: every key.
        {"key the format truncates, no value", truncatedKey, "\"IDD=$\"", "", TValueFault::Empty},
        {"key the format truncates, nothing", truncatedKey, "\"$\"", "", TValueFault::Empty},
        {"bare key", bareKey, "IDD=A B", "\"IDD=A B\""},
        {"bare key with data $", bareKey, "IDD=Д0$", "", TValueFault::Truncation},
        {"bare key with a quote", bareKey, "IDD=\"x\"", "", TValueFault::DoubleQuote},
        {"bare key the format truncates", bareTruncatedKey, "IDD=Д0$", "\"IDD=Д0$\""},
        {"bare key the format truncates, no value", bareTruncatedKey, "IDD=$", "",
         TValueFault::Empty},
        {"whole query from data", whole, "IDD=Д01", "\"IDD=Д01\""},
        {"whole query from data, quoted", whole, "\"IDD=Д01\"", "", TValueFault::DoubleQuote},
        {"pair", pair, "\"A=1\" * \"B=2\"", "\"A=1\" * \"B=2\""},
        {"pair joined otherwise", pair, "\"A=1\" + \"B=2\"", "", TValueFault::FormatQuery},
        {"pair and one more", pair, "\"A=1\" * \"B=2\" * \"C=3\"", "", TValueFault::FormatQuery},
        {"pair cut short", pair, "\"A=1\" *", "", TValueFault::FormatQuery},
        {"students", students, "\"?ФИТ-Д/О-\"", "\"?ФИТ-Д/О-\""},
        // A join written in a repeated literal is no join of two terms the format writes.
        {"students joined", students, "\"?ФИТ-\"+\"?ЭФ-\"", "", TValueFault::FormatQuery},
    };
    // The parameters the PROT lines write, each once, from the start of a parameter.
    EXPECT_EQ(task.TaskParams, (std::vector<std::string>{"TASK=", "DBN=", "QUERY=", "V991="}));
    // The repMark line writes no DBN=, so it lists only three parameters.
    EXPECT_EQ(whole.TaskParams, (std::vector<std::string>{"TASK=", "QUERY=", "V991="}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TSearchTermValue checked = FormatQuery(c.query, c.shape);
        EXPECT_EQ(checked.Text(), c.text);
        EXPECT_EQ(checked.Ok(), !c.text.empty());
        // Accepted cases stop here. A refusal must also carry the expected fault, keep the
        // untouched query as Value and give a message.
        if (!c.text.empty())
            continue;
        EXPECT_EQ(checked.Fault(), c.fault);
        EXPECT_EQ(checked.Value(), c.query);
        EXPECT_FALSE(ValueRefusalText(checked, true).isEmpty());
    }
}

// Conversion of style and link marks after a client-side run, and the three
// passes switched on by universal functions.
#include "format/OutputMarkup.h"
#include "FormatFixture.h"
#include "format/FormatRunner.h"

#include <gtest/gtest.h>

namespace {

// Inserted once a colour mark appears. The mark's number picks the entry, as "[[c2]]" turning into
// "\\cf2" shows.
const std::string kColourTable =
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
    "\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;"
    "\\red255\\green255\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue128;"
    "\\red0\\green128\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;"
    "\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;"
    "\\red192\\green192\\blue192;}";

struct Case {
    const char *input;
    std::string expected;
};

std::string converted(std::string text) {
    ConvertTagsToRtf(text);
    return text;
}

TEST(OutputMarkup, EachStyleMarkInRtfAndHtml) {
    // The text's start decides the kind of output: "{" or a control word means RTF, "</>" means
    // HTML, and anything else is left alone. "[[s10]]" becomes "\\fs20" in RTF and returns to
    // "\\fs16". An unknown colour becomes black in HTML.
    const Case cases[] = {
        {"{\\rtf1 [[b]]A[[/b]]}", "{\\rtf1 \\b A\\b0 }"},
        {"{x[[i]]A[[/i]]}", "{x\\i A\\i0 }"},
        {"{x[[u]]A[[/u]]}", "{x\\ul A\\ul0 }"},
        {"{x[[p]]A[[/p]]}", "{x\\up A\\up0 }"},
        {"{x[[d]]A[[/d]]}", "{x\\dn A\\dn0 }"},
        {"{x[[s10]]A[[/s]]}", "{x\\fs20 A\\fs16 }"},
        {"\\par [[bold]]A", "\\par \\b A"},
        {"</>[[b]]x[[/b]]", "</><b>x</b>"},
        {"</>[[i]]x[[/i]]", "</><i>x</i>"},
        {"</>[[u]]x[[/u]]", "</><u>x</u>"},
        {"</>[[p]]x[[/p]]", "</><sup>x</sup>"},
        {"</>[[d]]x[[/d]]", "</><sub>x</sub>"},
        {"</>[[c6]]x[[/c]]", "</><font style=\"color: #FF0000\">x</font>"},
        {"</>[[c99]]x", "</><font style=\"color: #000000\">x"},
        {"</>[[s10]]x[[/s]]", "</><font style=\"font-size: 10pt\">x</font>"},
        // Not style marks, unclosed marks, plain text, table rows and short texts stay.
        {"{x[[x]][[5]][[/]]}", "{x[[x]][[5]][[/]]}"},
        {"{x[[b]]A[[/b", "{x\\b A[[/b"},
        {"plain [[b]]x[[/b]]", "plain [[b]]x[[/b]]"},
        {"{[[b]]&&&&&{[[b]]", "{[[b]]&&&&&{[[b]]"},
        {"{[[b", "{[[b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(converted(c.input), c.expected) << c.input;
}

TEST(OutputMarkup, ColourMarksBringTheColourTable) {
    // An unknown colour number, such as 17, turns into "\\cf0". Inside a group the table goes
    // right after the opening brace.
    EXPECT_EQ(converted("{\\rtf1 [[c2]]x}"), "{" + kColourTable + "\\rtf1 \\cf2 x}");
    EXPECT_EQ(converted("{\\rtf1 [[c17]]x[[/c]]}"), "{" + kColourTable + "\\rtf1 \\cf0 x\\cf0 }");
    // A fragment that starts with a control word gets the table as a group in front.
    EXPECT_EQ(converted("\\par [[c1]]x"), kColourTable + "\\par \\cf1 x");
}

TEST(OutputMarkup, LinkMarksInPlainOutputAndTableRows) {
    // MFN 12 is what appears in each VALUE as ",12,N". In RTF a link mark becomes " ... ", except
    // "[[0]]". In HTML it becomes a KVORN tag followed by "&nbsp;", and an unclosed mark stays.
    const TStringList record = formatFixtureRecord(); // MFN 12
    const Case cases[] = {
        {"{\\rtf1 see [[5]] and [[0]]}", "{\\rtf1 see  ...  and [[0]]}"},
        {"</>see [[7]]", "</>see <KVORN TYPE=\"1\" VALUE=\",12,7\">&nbsp;"},
        {"</>[[x [[3]]", "</>[[x <KVORN TYPE=\"1\" VALUE=\",12,3\">&nbsp;"},
        {"</>open [[4", "</>open [[4"},
        {"plain [[5]]", "plain [[5]]"},
        // In a table row the kind is judged after the first "&&&&&"; the cells
        // before it are searched from there on only.
        {"[[1]]&&&&&</>a [[2]]&&&&&b [[3]]",
         "[[1]]&&&&&</>a <KVORN TYPE=\"1\" VALUE=\",12,2\">&nbsp;&&&&&b "
         "<KVORN TYPE=\"1\" VALUE=\",12,3\">&nbsp;"},
        {"key#####&&&&&{x [[9]]}", "key#####&&&&&{x  ... }"},
        {"[[1]]&&&&&plain [[2]]", "[[1]]&&&&&plain [[2]]"},
    };
    for (const Case &c : cases) {
        std::string text = c.input;
        ExpandOutputLinkMarks(text, record);
        EXPECT_EQ(text, c.expected) << c.input;
    }
}

TEST(OutputMarkup, RtfStrippingPunctuationAndMarkRemoval) {
    // Control words and braces go, while escaped backslashes and braces become plain characters. A
    // trailing backslash is dropped.
    const Case strip[] = {
        {"{\\rtf1\\ansi \\b Bold\\b0  text}", "Bold text"},
        {"a\\\\b\\{c\\}", "a\\b{c}"},
        {"end\\", "end"},
        {"x\\b0{x} y", "xy"},
    };
    for (const Case &c : strip) {
        std::string text = c.input;
        StripRtfCodes(text);
        EXPECT_EQ(text, c.expected) << c.input;
    }
    const Case tidy[] = {
        {"A.\\b0 . B", "A.\\b0  B"},
        {"A.</b>. B", "A.</b> B"},
        {"A. - . - B", "A. - B"},
        {"A. - \\par B", "A\\par B"},
        {"A. - <br>B", "A<br>B"},
        {"A. - \r\nB", "A\r\nB"},
        {"a..b", "a.b"},
        {"a...b", "a...b"},
        {"a....b", "a..b"},
        {"a..b..c", "a.b.c"},
    };
    for (const Case &c : tidy) {
        std::string text = c.input;
        TidyPunctuation(text);
        EXPECT_EQ(text, c.expected) << c.input;
    }
    const Case removal[] = {
        {"a[[b]]c[[12]]d", "acd"},
        {"a[[[x]][y]]b", "a[y]]b"},
        {"a[[b]]c[[open", "ac[[open"},
    };
    for (const Case &c : removal) {
        std::string text = c.input;
        RemoveLinkMarks(text);
        EXPECT_EQ(text, c.expected) << c.input;
    }
}

// The passes as their rules are worded: find, delete, search again.
std::string tidyByRule(std::string text) {
    // Reference rules applied literally, each search restarting from the start. Erasing at at+5
    // removes the second dot of ".\\b0 ." or ".</b>.".
    for (;;) {
        std::size_t at = text.find(".\\b0 .");
        if (at == std::string::npos)
            at = text.find(".</b>.");
        if (at == std::string::npos)
            break;
        text.erase(at + 5, 1);
    }
    // A ". - " loses its four characters when another ". - ", "\\par", "<br>" or "\r" follows it.
    for (;;) {
        std::size_t at = std::string::npos;
        for (const char *follower : {". - ", "\\par", "<br>", "\r"})
            if (at == std::string::npos)
                at = text.find(std::string(". - ") + follower);
        if (at == std::string::npos)
            break;
        text.erase(at, 4);
    }
    // Every run of dots except exactly three loses one dot, and the search goes on past it. Worked
    // example: "a....b" loses one dot to give "a...b", then the search restarts at index 2, finds
    // a run of two and erases again, giving "a..b".
    for (std::size_t at = text.find(".."); at != std::string::npos; at = text.find("..", at)) {
        std::size_t run = at;
        while (run < text.size() && text[run] == '.')
            ++run;
        if (run - at == 3) {
            at = run;
            continue;
        }
        text.erase(at, 1);
        ++at;
    }
    return text;
}

std::string removeByRule(std::string text) {
    // The loop stops at the first "[[" that has no "]]" after it, leaving that tail untouched.
    for (;;) {
        const std::size_t open = text.find("[[");
        if (open == std::string::npos)
            return text;
        const std::size_t close = text.find("]]", open + 2);
        if (close == std::string::npos)
            return text;
        text.erase(open, close + 2 - open);
    }
}

TEST(OutputMarkup, OnePassTidyingAndRemovalMatchTheRules) {
    const char *pieces[] = {".", ". - ", ".\\b0 ", ".</b>", "\\par", "<br>", "\r", "x",
                            " ", "-",    "[[",     "]]",    "[",     "]",    "5",  "\\b0"};
    // A fixed seed makes the 3000 texts, twelve pieces each, the same on every run, so a failure
    // reproduces. The one-pass functions must match the rule versions exactly.
    unsigned seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int k = 0; k < 12; ++k) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        std::string tidied = text;
        TidyPunctuation(tidied);
        ASSERT_EQ(tidied, tidyByRule(text)) << text;
        std::string removed = text;
        RemoveLinkMarks(removed);
        ASSERT_EQ(removed, removeByRule(text)) << text;
    }
}

// The formatter is reset before and after each test, so flags set in one test cannot reach
// another.
class OutputPostPasses : public ::testing::Test {
protected:
    void SetUp() override { resetFormatterForTest(); }
    void TearDown() override { resetFormatterForTest(); }
    TStringList record = formatFixtureRecord();
};

TEST_F(OutputPostPasses, MarkRemovalSkipsStyleConversionAndClearsTheFlags) {
    Formatter().markRemovalFlag = true;
    std::string text = "{\\rtf1 [[b]]A[[/b]] [[5]]}";
    // Link marks are handled first and become " ... ". The style marks are then removed instead of
    // converted, and the flag is cleared.
    ApplyOutputPostPasses(text, record);
    // Link marks come first and become " ... "; the style marks are removed.
    EXPECT_EQ(text, "{\\rtf1 A  ... }");
    EXPECT_FALSE(Formatter().markRemovalFlag);
}

TEST_F(OutputPostPasses, FlaggedPassesWorkFromTheFirstCellOn) {
    Formatter().rtfStripFlag = true;
    Formatter().punctuationFlag = true;
    std::string text = "{\\b a..}&&&&&{\\b b..}";
    // The flagged passes begin at the first "&&&&&". The first cell stays, the second is stripped
    // and ".." becomes ".", and both flags are cleared.
    ApplyOutputPostPasses(text, record);
    EXPECT_EQ(text, "{\\b a..}&&&&&b.");
    EXPECT_FALSE(Formatter().rtfStripFlag);
    EXPECT_FALSE(Formatter().punctuationFlag);
}

TEST_F(OutputPostPasses, ClientRunsConvertTheirOutput) {
    TStringList lines;
    // Zero means success. The output gets style and link conversion, and each line ends with CR
    // LF.
    ASSERT_EQ(FormatRecordLocal(record, "IBIS", "'{\\rtf1 [[b]]',v200^a,'[[/b]] [[3]]}'", lines),
              0);
    EXPECT_EQ(lines.Text(), "{\\rtf1 \\b Title\\b0   ... }\r\n");
    ASSERT_EQ(FormatRecordLocal(record, "IBIS", "'</>[[i]]',v200^a,'[[/i]]'", lines), 0);
    EXPECT_EQ(lines.Text(), "</><i>Title</i>\r\n");
}

} // namespace

#include "entry/RtfCleanup.h"
#include "controls/RtfTextEdit.h"
#include "entry/ui/RtfStream.h"

#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

TEST(RtfCleanup, EscapesOfTheSavedTextAreUndone) {
    const struct {
        const char *what;
        std::string in;
        std::string out;
    } cases[] = {
        {"escaped braces", R"({\rtf1 \{\b x\}})", "{\\rtf1 \r{\\b x\r}}"},
        {"a doubled backslash becomes single", R"(\\b)", "\r\\b"},
        {"an escaped backslash before a brace stays an escape", R"(\\\{)", "\r\r\\{"},
        {"four backslashes keep their last pair", R"(\\\\)", "\r\r\\\\"},
        {"three backslashes before anything else stay", R"(\\\x)", R"(\\\x)"},
        {"control words are left alone", R"(\par\'e0)", R"(\par\'e0)"},
        {"a backslash at the very end", "a\\", "a\\"},
        {"two colour tables: the first is emptied",
         R"({\rtf1{\colortbl;\red0\green0\blue0;}x{\colortbl;\red255\green0\blue0;}})",
         R"({\rtf1{}x{\colortbl;\red255\green0\blue0;}})"},
        {"one colour table stays", R"({\rtf1{\colortbl;\red1\green2\blue3;}\{x\}})",
         "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\r{x\r}}"},
        {"an escaped document inside: only it is kept",
         R"({\rtf1\ansi{\colortbl;}\{\\rtf1 inner\\par\}\par})", "{\\rtf1 inner\r\\par\r}\\par}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeRtfText(c.in), c.out) << c.what;
}

TEST(RtfCleanup, RichDisplayShowsTheRtfOfItsText) {
    QTextEdit scratch;
    RtfTextEdit display;

    // A record display that is a whole RTF document, put in as text and
    // wrapped by the save in the edit's own document: the inner one shows.
    ShowCleanedRtf(
        QString::fromUtf8(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 {\b Химия}: учебник\par})"),
        &scratch, &display);
    EXPECT_EQ(display.toPlainText(), QStringLiteral("Химия: учебник\n"));
    QTextCursor cursor(display.document());
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor.setPosition(10);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(display.toPlainText().contains(u"rtf1"));

    // RTF fragments without a document of their own take effect in the edit's.
    ShowCleanedRtf(QStringLiteral(R"({\i курсив} \{скобки\} и \\)"), &scratch, &display);
    EXPECT_EQ(display.toPlainText(), QStringLiteral("курсив {скобки} и \\"));
    cursor = QTextCursor(display.document());
    cursor.setPosition(2);
    EXPECT_TRUE(cursor.charFormat().fontItalic());

    // A display whose own colour table is the second one shows its colours.
    ShowCleanedRtf(QStringLiteral(R"({\colortbl;\red255\green0\blue0;}{\cf1 red})"), &scratch,
                   &display);
    cursor = QTextCursor(display.document());
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
}

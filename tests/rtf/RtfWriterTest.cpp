#include "rtf/RtfWriter.h"
#include "RtfDump.h"
#include "rtf/RtfReader.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>
#include <set>

using rtftest::dump;

namespace {

QString roundTrip(const QTextDocument &document) {
    QTextDocument again;
    readRtf(QString::fromStdString(writeRtf(&document)), &again);
    return dump(again);
}

} // namespace

TEST(RtfWriter, ReadWriteReadGivesTheSameDocument) {
    const QString cases[] = {
        // formatter output with the colour table and style marks converted
        R"({{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red0\green255\blue255;}\rtf1 )"
        R"(\fs20 \b Химия\b0  : учебник / \i Иванов\i0 . \cf2 синий\cf0 \up 2\up0 \dn 3\dn0\par })",
        // the record listing
        R"({\rtf1 \b #200/1:_\b0 ^aХимия\par \b #700/1:_\b0 ^aИванов\par \par fields: 2})",
        // a server table with a title and a total line
        R"({\rtf1\deff0{\fonttbl{\f0 Times;}{\f1 Arial;}}{\colortbl;\red255\green0\blue0;})"
        R"(\pard\qc\b\f1\fs28 Итоги\par\trowd\clbrdrt\brdrs\cellx3000\clbrdrt\brdrs\cellx4500)"
        R"(\pard\intbl\b0\f0 Химия\par вторая строка\cell\qr\cf1 0.8\cell\row)"
        R"(\trowd\cellx3000\cellx4500\pard\intbl\cell\cell\row\pard Всего\par})",
        // links, properties, characters outside the code page, escapes
        R"({\rtf1 a {\field{\*\fldinst HYPERLINK "http://x/?a=1&b={2}"}{\fldrslt{\i link}}} b)"
        R"(\par\pard\qj\li720\ri360\fi-360 {\strike s}{\highlight1 h}\u8364?\u12354?\'b9)"
        R"( \\ \{ \} \tab \line \~ \_\par\pard\par\par})",
        // merged cells, a block of two by two among them
        R"({\rtf1\trowd\clmgf\clvmgf\cellx1500\clmrg\cellx3000\clvmgf\cellx4500)"
        R"(\intbl block\cell\cell side\cell\row)"
        R"(\trowd\clvmrg\cellx1500\clvmrg\clmrg\cellx3000\clvmrg\cellx4500\cell\cell\cell\row)"
        R"(\trowd\cellx1500\cellx3000\cellx4500\intbl a\cell b\cell c\cell\row})",
        // a table first in the document and last
        R"({\rtf1\trowd\cellx1500\pard\intbl a\cell\row})",
        // empty
        "",
    };
    for (const QString &rtf : cases) {
        QTextDocument first;
        readRtf(rtf, &first);
        EXPECT_EQ(roundTrip(first).toStdString(), dump(first).toStdString()) << rtf.toStdString();
    }
}

TEST(RtfWriter, DocumentBuiltInCodeSurvives) {
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(11.5);
    QTextCharFormat family;
    family.setFontFamilies({"Courier New"});
    family.setForeground(QColor(10, 20, 30));
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    cursor.insertText("Заголовок", bold);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText("моно", family);
    cursor.insertText(" обычный", QTextCharFormat());
    QTextTableFormat tableFormat;
    tableFormat.setBorder(1);
    tableFormat.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 50)});
    QTextTable *table = cursor.insertTable(2, 2, tableFormat);
    table->cellAt(1, 1).firstCursorPosition().insertText("cell", bold);
    EXPECT_EQ(roundTrip(document).toStdString(), dump(document).toStdString());
}

TEST(RtfWriter, CharacterPropertiesStayInTheirRun) {
    // A word processor reads a property switched on in line up to where its
    // reader decides it ends (a bare \super moved text into the next
    // paragraph): every property the writer emits is closed by its run's group.
    QTextDocument document;
    readRtf(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier;}}{\colortbl;\red255\green0\blue0;})"
            R"(x\up 2\up0\par H\dn 2\dn0 O\par \b b\b0 \i i\i0 \ul u\ulnone \strike s\strike0 )"
            R"(\fs32 z\fs24 \f1 m\f0 \cf1 c\cf0 \highlight1 h\highlight0 )"
            R"({\field{\*\fldinst HYPERLINK "x"}{\fldrslt{\b l}}} end\par})",
            &document);
    const std::string rtf = writeRtf(&document);
    const std::set<std::string> properties = {"b",   "i",         "ul", "strike", "super",
                                              "sub", "up",        "dn", "fs",     "f",
                                              "cf",  "highlight", "cb", "plain",  "nosupersub"};
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '{' || rtf[i] == '}') {
            depth += rtf[i] == '{' ? 1 : -1;
        } else if (rtf[i] == '\\' && i + 1 < rtf.size() && std::isalpha(rtf[i + 1])) {
            std::size_t end = i + 1;
            while (end < rtf.size() && std::isalpha(rtf[end]))
                ++end;
            const std::string word = rtf.substr(i + 1, end - i - 1);
            EXPECT_FALSE(depth == 1 && properties.count(word)) << word << " in line: " << rtf;
            i = end - 1;
        } else if (rtf[i] == '\\') {
            ++i; // an escaped character
        }
    }
    EXPECT_NE(rtf.find(R"(x{\super 2}\par)"), std::string::npos) << rtf;
}

TEST(RtfWriter, OutputIsSevenBitWithEscapes) {
    QTextDocument document;
    document.setPlainText(QString::fromUtf16(u"a\\b{c}Жё€あ\tz"));
    const std::string rtf = writeRtf(&document);
    EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return c > 0 && c < 0x7F; }));
    EXPECT_NE(rtf.find(R"(a\\b\{c\}\'c6\'b8\'88\u12354?\tab z\par)"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251\\deff0", 0), 0u);
    EXPECT_EQ(rtf.back(), '}');
}

namespace {

// The displays' clean-up of a rich edit's RTF: escaping backslashes become
// carriage returns (which RTF readers ignore), undoing one level of escaping,
// and a whole RTF document found inside replaces the outer one's header.
std::string cleanUpLikeTheDisplays(std::string b) {
    for (std::size_t i = 0; i + 1 < b.size();) {
        if (b[i] != '\\') {
            ++i;
        } else if (b[i + 1] == '{' || b[i + 1] == '}') {
            b[i] = '\r';
            i += 2;
        } else if (b[i + 1] == '\\') {
            if (i + 3 < b.size() && b[i + 2] == '\\') {
                if (b[i + 3] == '\\' || b[i + 3] == '{' || b[i + 3] == '}') {
                    b[i] = b[i + 1] = '\r';
                    i += 4;
                } else {
                    i += 3;
                }
            } else {
                b[i] = '\r';
                i += 2;
            }
        } else {
            ++i;
        }
    }
    const std::size_t inner = b.find("{\r\\rtf1");
    if (inner != std::string::npos)
        b.erase(1, inner + 1);
    return b;
}

} // namespace

TEST(RtfWriter, RtfSourceHeldAsTextShowsFormattedAfterTheCleanUp) {
    // A rich edit that received RTF source as plain text (a server format's
    // output): its RTF escapes the source one level and inserts nothing into it
    // but \par at its line ends, so the clean-up gives the source document back.
    const QString source =
        "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}\n\\cf1 red {\\b bold} \\\\ \\{x\\}}";
    QTextDocument edit;
    edit.setPlainText(source);
    const std::string cleaned = cleanUpLikeTheDisplays(writeRtf(&edit));
    EXPECT_EQ(cleaned.rfind("{\\rtf1\r\\ansi\r{\r\\colortbl;", 0), 0u) << cleaned;

    QTextDocument shown;
    readRtfAnsi(cleaned, &shown);
    EXPECT_EQ(dump(shown).toStdString(),
              "[]\n[]<fg=#ff0000>red <b,fg=#ff0000>bold<fg=#ff0000> \\ {x}");
}

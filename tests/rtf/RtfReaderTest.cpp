/*
 * Reads RTF text into a QTextDocument and compares the dump from RtfDump.h with the expected text.
 * read and expectReads cover single cases and named lists of cases, and readFixture does the same
 * for files under the source tree. escaped and recordListing build input shaped like the program's
 * own 8-bit output. The readRtfAnsi tests pass byte strings, the readRtf tests QStrings. The cases
 * go from formatter and server output through hyperlinks, escapes, pictures, footnotes and
 * malformed tables to broken input, deep nesting and very large tables.
 */
#include "rtf/RtfReader.h"
#include "RtfDump.h"
#include "common/Codecs.h"

#include <QFile>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

using rtftest::dump;

namespace {

// Uses a fresh document on each call, so no formatting carries from one case to the next.
QString read(const QString &rtf) {
    QTextDocument document;
    readRtf(rtf, &document);
    return dump(document);
}

// A named RTF text and the dump it must read as.
struct ReadCase {
    const char *name;
    QString rtf;
    const char *expected;
};

// EXPECT rather than ASSERT, so every case in the list runs, and each failure reports the case
// name.
void expectReads(std::initializer_list<ReadCase> cases) {
    for (const ReadCase &c : cases)
        EXPECT_EQ(read(c.rtf).toStdString(), c.expected) << c.name;
}

// Non-ASCII characters as "\'hh" escapes of code page 1251, as 8-bit RTF writers put them.
QString escaped(const QString &text) {
    // Bytes below 0x80 go through unchanged. Any other byte becomes a two-digit lowercase hex
    // escape, so byte 0xC6 gives "\'c6".
    QString out;
    for (const unsigned char byte : WideToAnsi(text)) {
        if (byte < 0x80)
            out += QChar(byte);
        else
            out += QStringLiteral("\\'%1").arg(byte, 2, 16, QChar('0'));
    }
    return out;
}

// The formatter's colour table that the markup conversion puts after the opening brace.
const QString kFormatterColors =
    R"({\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red0\green255\blue255;)"
    R"(\red0\green255\blue0;\red255\green0\blue255;\red255\green0\blue0;\red255\green255\blue0;)"
    R"(\red255\green255\blue255;\red0\green0\blue128;\red0\green128\blue128;\red0\green128\blue0;)"
    R"(\red128\green0\blue128;\red128\green0\blue0;\red128\green128\blue0;\red128\green128\blue128;)"
    R"(\red192\green192\blue192;})";

// The record as the record-listing function writes it, wrapped by the format in "{\rtf1 ...}".
std::string recordListing(const std::vector<std::pair<int, std::string>> &fields) {
    std::string out = "{\\rtf1 ";
    // Counts occurrences per tag, so the second field with tag 200 is labelled "#200/2".
    std::map<int, int> occurrence;
    std::size_t dataSize = 0;
    for (const auto &[tag, text] : fields) {
        out += "\\b #" + std::to_string(tag) + "/" + std::to_string(++occurrence[tag]) + ":_\\b0 " +
               (tag == 953 ? std::string("[Internal Resource]") : text) + "\\par ";
        dataSize += text.size();
    }
    // With the four fields of RecordListing, data size is 53 and the record size is 12*4 + 53 + 32
    // = 133, as the expected text says.
    out += "\\par fields: " + std::to_string(fields.size()) +
           "  data size: " + std::to_string(dataSize) +
           "  record size: " + std::to_string(12 * fields.size() + dataSize + 32) + "}";
    return out;
}

} // namespace

TEST(RtfReader, FormatterMarkupOutput) {
    // "{\rtf1 [[b]]...[[/b]] ... [[c6]]...[[/c]]..." after the markup conversion.
    const QString rtf = "{" + kFormatterColors +
                        R"(\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fswiss\fcharset204 Arial;}})" +
                        R"(\fs20 \b )" + escaped("Химия") + R"(\b0  : )" + escaped("учебник") +
                        R"( / \i )" + escaped("И. И. Иванов") + R"(\i0 . \cf6 )" +
                        escaped("Нет в наличии") + R"(\cf0 ,\ul  )" + escaped("шифр") +
                        R"(\ul0 \up 2\up0 \dn x\dn0 \par })";
    EXPECT_EQ(read(rtf).toStdString(),
              "[]<b,pt=10>Химия<pt=10> : учебник / <i,pt=10>И. И. Иванов<pt=10>. "
              "<pt=10,fg=#ff0000>Нет в наличии<pt=10>,<u,pt=10> шифр<sup,pt=10>2<sub,pt=10>x");
}

TEST(RtfReader, FormatterSizesAndLinkMarks) {
    // "[[s14]]" gives "\fs28 ", "[[/s]]" gives "\fs16 "; a link mark became " ... ".
    const QString rtf = R"({\rtf1 \fs28 Big\fs16  small ... more\par next})";
    // \fs28 and \fs16 give 14 and 8 points. The 8-point size carries past \par, so "next" is still
    // pt=8.
    EXPECT_EQ(read(rtf).toStdString(), "[]<pt=14>Big<pt=8> small ... more\n[]<pt=8>next");
}

// Feeds 8-bit bytes through readRtfAnsi and checks the plain text first. It then checks the
// formatting of one line: the bold label, then "<>" where \b0 ends it.
TEST(RtfReader, RecordListing) {
    const std::string listing = recordListing({{200, WideToAnsi("^aХимия^eучебник")},
                                               {700, WideToAnsi("^aИванов^bИ. И.")},
                                               {200, WideToAnsi("^aХимия-2")},
                                               {953, "^Ajpg^B%FF%D8"}});
    QTextDocument document;
    readRtfAnsi(listing, &document);
    EXPECT_EQ(document.toPlainText().toStdString(),
              "#200/1:_^aХимия^eучебник\n#700/1:_^aИванов^bИ. И.\n#200/2:_^aХимия-2\n"
              "#953/1:_[Internal Resource]\n\nfields: 4  data size: 53  record size: 133");
    // Takes the third line, the second occurrence of tag 200.
    EXPECT_EQ(dump(document).section('\n', 2, 2).toStdString(), "[]<b>#200/2:_<>^aХимия-2");
}

// In the expected dump, widths and indents are twips divided by 15. \cellx4500 gives 300, and each
// later 1500-twip step gives 100. The \brdrs cell borders give border=1. The info and stylesheet
// groups leave no text. \qc, \qr and \f1 give center, right and Arial. \pard\par leaves the empty
// "[]" block before the total.
TEST(RtfReader, ServerTableOutput) {
    const QString border = R"(\clbrdrt\brdrs\brdrw10\clbrdrl\brdrs\brdrw10)"
                           R"(\clbrdrb\brdrs\brdrw10\clbrdrr\brdrs\brdrw10 )";
    const QString row = R"(\trowd\trgaph108\trleft-108)" + border + R"(\cellx4500)" + border +
                        R"(\cellx6000)" + border + "\\cellx7500\r\n";
    const QString rtf =
        R"({\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\froman\fcharset204 Times New Roman;})"
        R"({\f1\fswiss\fcharset204 Arial;}})"
        "\r\n"
        R"({\colortbl;\red0\green0\blue0;\red255\green0\blue0;})"
        "\r\n"
        R"({\info{\title Книгообеспеченность}{\author KVORN}})"
        R"({\stylesheet{\s0 Normal;}})"
        "\r\n"
        R"(\paperw11906\paperh16838\margl1134\margr567 )"
        R"(\pard\qc\b\f1\fs28 Книгообеспеченность дисциплин\par)"
        "\r\n" +
        row + R"(\pard\intbl\b\f0\fs20 Дисциплина\cell Студентов\cell Коэф.\cell\row)" + "\r\n" +
        row + R"(\pard\intbl\b0 Химия\cell 25\cell\qr 0.8\cell\row)" + "\r\n" + row +
        R"(\pard\intbl Физика\cell 40\cell\qr\cf2 0.2\cf0\cell\row)" + "\r\n" +
        R"(\pard\par\pard Всего дисциплин: 2\par})";
    EXPECT_EQ(read(rtf).toStdString(), "[center]<b,pt=14,font=Arial>Книгообеспеченность дисциплин\n"
                                       "table 3x3 border=1 widths=300,100,100\n"
                                       "  cell 0,0\n    []<b,pt=10>Дисциплина\n"
                                       "  cell 0,1\n    []<b,pt=10>Студентов\n"
                                       "  cell 0,2\n    []<b,pt=10>Коэф.\n"
                                       "  cell 1,0\n    []<pt=10>Химия\n"
                                       "  cell 1,1\n    []<pt=10>25\n"
                                       "  cell 1,2\n    [right]<pt=10>0.8\n"
                                       "  cell 2,0\n    []<pt=10>Физика\n"
                                       "  cell 2,1\n    []<pt=10>40\n"
                                       "  cell 2,2\n    [right]<pt=10,fg=#ff0000>0.2\n"
                                       "[]\n"
                                       "[]<pt=10>Всего дисциплин: 2");
}

// A HYPERLINK field shows its result text underlined, blue, and with the target as href. The \o
// tip is dropped, and the \l bookmark becomes "#top". A field of any other kind, such as PAGE,
// leaves only its result text.
TEST(RtfReader, HyperlinkFields) {
    const QString rtf =
        R"({\rtf1 See {\field{\*\fldinst{HYPERLINK "http://lib.example/?q=1" \\o "tip"}})"
        R"({\fldrslt{\b catalogue}}} and {\field{\*\fldinst HYPERLINK \\l "top"}{\fldrslt top}})"
        R"( or {\field{\*\fldinst PAGE}{\fldrslt 3}}.})";
    EXPECT_EQ(read(rtf).toStdString(),
              "[]See <b,u,fg=#0000ff,href=http://lib.example/?q=1>catalogue<> and "
              "<u,fg=#0000ff,href=#top>top<> or 3.");
}

TEST(RtfReader, CharactersAndEscapes) {
    expectReads({
        {"code page 1251", R"({\rtf1 \'cf\'f0\'e8\'e2\'e5\'f2, \'b9 5})", "[]Привет, № 5"},
        {"literal wide text", "{\\rtf1 Ёлка — ель}", "[]Ёлка — ель"},
        {"unicode with fallback", R"({\rtf1 \u1046?\u-3913?\uc2\u1078??x \u1078\'3f\'3fy})",
         "[]Ж\uf0b7жx жy"},
        {"escaped syntax", R"({\rtf1 a\\b\{c\}d\~e\_f})", "[]a\\b{c}d\u00a0e\u2011f"},
        {"tabs, lines, named characters",
         R"({\rtf1 a\tab b\line c\emdash d\endash e\bullet\lquote f\rquote\ldblquote g\rdblquote})",
         "[]a<tab>b<br>c—d–e•‘f’“g”"},
        {"paragraph mark by escaped line end", "{\\rtf1 a\\\nb}", "[]a\n[]b"},
        {"source line ends ignored", "{\\rtf1 a\r\nb\nc}", "[]abc"},
        {"optional hyphen and symbols", R"({\rtf1 ab\-cd\|\:})", "[]abcd"},
        {"hidden text", R"({\rtf1 a{\v hidden}b})", "[]ab"},
    });
}

// \li720, \ri360 and \fi-360 give 48, 24 and -24. Paragraph properties carry past \par until
// \pard, so "right" keeps the indents. \plain clears the bold set just before it in the same
// group. \highlight3 and \cb3 both give the background #ffff00.
TEST(RtfReader, CharacterAndParagraphProperties) {
    const QString rtf =
        R"({\rtf1\deff0{\fonttbl{\f0 Arial;}{\f1\fcharset204 Courier New;}})"
        R"({\colortbl;\red0\green0\blue0;\red0\green128\blue0;\red255\green255\blue0;})"
        R"(\pard\qj\li720\ri360\fi-360 {\b\i bi}{\strike s}{\f1 mono}{\cf2\highlight3 hl})"
        R"({\cb3 cb}{\super up}{\sub dn}\par)"
        R"(\qr right\par\pard plain {\b\plain not bold}{\b0 x}{\i1 y}{\ul u\ulnone n}\par})";
    EXPECT_EQ(read(rtf).toStdString(),
              "[justify,li=48,ri=24,fi=-24]<b,i>bi<s>s<font=Courier New>mono"
              "<fg=#008000,bg=#ffff00>hl<bg=#ffff00>cb<sup>up<sub>dn\n"
              "[right,li=48,ri=24,fi=-24]right\n"
              "[]plain not boldx<i>y<u>u<>n");
}

// Dropped here: destinations marked \*, even with nested groups; header and footer groups, even
// when they hold a picture; and the unknown word \madeupword123, whose text after it is kept.
TEST(RtfReader, SkipsUnknownAndIgnorableParts) {
    const QString rtf = R"({\rtf1\ansi{\*\generator Writer 1.0;}{\*\unknowndest secret {\nested}}A)"
                        R"(\madeupword123 B{\header head}{\footer foot}{\*\bkmkstart m}C)"
                        R"({\*\annotation remark}{\header {\pict\pngblip 89504e47}}D})";
    EXPECT_EQ(read(rtf).toStdString(), "[]ABCD");
}

// Each visible picture leaves the one placeholder, even when given twice for readers with and
// without shapes. A text box gives its text, and an object gives its \result. Shape properties
// outside a shape leave nothing. In the binary case the four bytes "}{{}" after "\bin4 " are data,
// so their braces do not change the nesting.
TEST(RtfReader, PicturesLeaveAPlaceholder) {
    expectReads({
        {"picture", R"({\rtf1 A{\pict\pngblip\picw10 89504e47}B})", "[]A[рисунок]B"},
        {"picture for readers with and without shapes",
         R"({\rtf1 A{\*\shppict{\pict\pngblip 89}}{\nonshppict{\pict\wmetafile8 01}}B})",
         "[]A[рисунок]B"},
        {"floating picture",
         R"({\rtf1 A{\shp{\*\shpinst\shpleft0{\sp{\sn pib}{\sv {\pict 89}}}})"
         R"({\shprslt{\*\do\dobxcolumn}}}B})",
         "[]A[рисунок]B"},
        {"text box", R"({\rtf1 A{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}}{\shptxt in box}}}B})",
         "[]Ain boxB"},
        {"shape properties outside a shape",
         R"({\rtf1 A{\*\shpinst{\sp{\sn pib}{\sv {\pict 89}}}}B})", "[]AB"},
        {"object shows its result", R"({\rtf1 A{\object{\*\objdata 0102}{\result R}}B})", "[]ARB"},
        {"picture in binary form", R"({\rtf1 A{\pict\pngblip\bin4 }{{}}B})", "[]A[рисунок]B"},
        {"hidden picture", R"({\rtf1 A{\v{\pict 89}}B})", "[]AB"},
    });
}

// Notes are moved to the end of the document as paragraphs of their own, in the order they appear.
// \chftn numbers them 1, 2, and the same number appears in the text and in the note. A note inside
// a table cell still goes to the end. A table inside a note is flattened to cell texts each
// followed by a tab. A note left unclosed at the end of input is kept.
TEST(RtfReader, FootnotesFollowTheText) {
    expectReads({
        {"numbered marks",
         R"({\rtf1 Text{\super\chftn{\*\footnote\chftn\pard\plain\tab First.}} more)"
         R"({\super\chftn}{\footnote{\super\chftn} Second,\par in two paragraphs.} end\par})",
         "[]Text<sup>1<> more<sup>2<> end\n[]<sup>1<><tab>First.\n[]<sup>2<> Second,\n"
         "[]in two paragraphs."},
        {"own mark", R"({\rtf1 Text*{\footnote * Note.}\par after\par})",
         "[]Text*\n[]after\n[]* Note."},
        {"note in a table cell",
         R"({\rtf1\trowd\cellx1500\cellx3000\intbl a{\footnote note}\cell b\cell\row\pard x\par})",
         "[]\ntable 1x2 border=0 widths=100,100\n  cell 0,0\n    []a\n  cell 0,1\n    []b\n"
         "[]x\n[]note"},
        {"table in a note", R"({\rtf1 a{\footnote\trowd\cellx1500\intbl c\cell d\cell\row}\par})",
         "[]a\n[]c<tab>d<tab>"},
        {"note that never ends", R"({\rtf1 a{\footnote note)", "[]a\n[]note"},
    });
}

// The expected dumps show an empty block before a table that starts the document, and one after a
// table that ends it. Rows with different edges form one table, and a cell whose edge covers
// several columns spans them. Missing cells come out empty. In the truncated row, a cell with no
// \cellx adds a column, and the widths list is left empty.
TEST(RtfReader, TablesThatEndOddly) {
    expectReads({
        {"rows with wider cells are one table with spans",
         R"({\rtf1\trowd\cellx1500\cellx3000\intbl a\cell b\cell\row)"
         R"(\trowd\cellx3000\intbl c\cell\row})",
         "[]\ntable 2x2 border=0 widths=100,100\n  cell 0,0\n    []a\n  cell 0,1\n    []b\n"
         "  cell 1,0 span=1x2\n    []c\n[]"},
        {"edges that nearly agree",
         R"({\rtf1\trowd\cellx1500\cellx3000\intbl a\cell b\cell\row)"
         R"(\trowd\cellx1510\cellx2990\intbl c\cell d\cell\row})",
         "[]\ntable 2x2 border=0 widths=100.667,99.3333\n  cell 0,0\n    []a\n  cell 0,1\n    []b\n"
         "  cell 1,0\n    []c\n  cell 1,1\n    []d\n[]"},
        {"fewer cells than defined",
         R"({\rtf1\trowd\cellx1500\cellx3000\cellx4500\intbl a\cell\row})",
         "[]\ntable 1x3 border=0 widths=100,100,100\n  cell 0,0\n    []a\n  cell 0,1\n    []\n"
         "  cell 0,2\n    []\n[]"},
        {"edges that do not grow", R"({\rtf1\trowd\cellx3000\cellx1500\intbl a\cell b\cell\row})",
         "[]\ntable 1x2 border=0 widths=100,100\n  cell 0,0\n    []a\n  cell 0,1\n    []b\n[]"},
        {"merged cells across and down",
         R"({\rtf1\trowd\clmgf\cellx1500\clmrg\cellx3000\clvmgf\cellx4500)"
         R"(\intbl head\cell\cell side\cell\row)"
         R"(\trowd\cellx1500\cellx3000\clvmrg\cellx4500\intbl a\cell b\cell\cell\row})",
         "[]\ntable 2x3 border=0 widths=100,100,100\n  cell 0,0 span=1x2\n    []head\n"
         "  cell 0,2 span=2x1\n    []side\n  cell 1,0\n    []a\n  cell 1,1\n    []b\n[]"},
        {"a wide cell merged down",
         R"({\rtf1\trowd\cellx1500\clvmgf\cellx4500\intbl a\cell wide\cell\row)"
         R"(\trowd\cellx1500\clvmrg\cellx4500\intbl b\cell\cell\row)"
         R"(\trowd\cellx1500\cellx3000\cellx4500\intbl c\cell d\cell e\cell\row})",
         "[]\ntable 3x3 border=0 widths=100,100,100\n  cell 0,0\n    []a\n"
         "  cell 0,1 span=2x2\n    []wide\n  cell 1,0\n    []b\n  cell 2,0\n    []c\n"
         "  cell 2,1\n    []d\n  cell 2,2\n    []e\n[]"},
        {"truncated after a cell", R"({\rtf1 x\par\trowd\cellx1500\intbl a\cell b)",
         "[]x\ntable 1x2 border=0 widths=\n  cell 0,0\n    []a\n  cell 0,1\n    []b\n[]"},
        {"text after the table without \\pard",
         R"({\rtf1\trowd\cellx1500\intbl a\par second\cell\row\pard after})",
         "[]\ntable 1x1 border=0 widths=100\n  cell 0,0\n    []a\n    []second\n[]after"},
        {"a paragraph between two tables",
         R"({\rtf1\trowd\cellx1500\intbl a\cell\row\pard x\par\trowd\cellx1500\intbl b\cell\row})",
         "[]\ntable 1x1 border=0 widths=100\n  cell 0,0\n    []a\n[]x\n"
         "table 1x1 border=0 widths=100\n  cell 0,0\n    []b\n[]"},
    });
}

namespace {

// KV_SOURCE_DIR gives the source tree, so the fixtures are found wherever the tests run. The bytes
// go through readRtfAnsi as 8-bit input.
QString readFixture(const char *name) {
    QFile file(QStringLiteral(KV_SOURCE_DIR "/tests/rtf/data/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    QTextDocument document;
    readRtfAnsi(file.readAll().toStdString(), &document);
    return dump(document);
}

} // namespace

// RTF that LibreOffice Writer wrote (tests/rtf/data/README.md says how).
TEST(RtfReader, LibreOfficeTableWithMergedCells) {
    // Cells merged across and down in Writer's output come out with their spans. The column widths
    // differ by the rounding of twips divided by 15.
    EXPECT_EQ(readFixture("lo-merged-cells.rtf").toStdString(),
              "[]<pt=12>Книгообеспеченность\n"
              "table 4x4 border=1 widths=160.6,160.667,160.6,160.667\n"
              "  cell 0,0 span=1x2\n    []<pt=12>Дисциплина\n"
              "  cell 0,2\n    []<pt=12>Студентов\n"
              "  cell 0,3\n    []<pt=12>Коэф.\n"
              "  cell 1,0\n    []<pt=12>Химия\n"
              "  cell 1,1\n    []<pt=12>лекции\n"
              "  cell 1,2\n    []<pt=12>25\n"
              "  cell 1,3\n    []<pt=12>0,8\n"
              "  cell 2,0 span=2x1\n    []<pt=12>Физика\n"
              "  cell 2,1 span=1x3\n    []<pt=12>нет учебников\n"
              "  cell 3,1\n    []<pt=12>практика\n"
              "  cell 3,2\n    []<pt=12>40\n"
              "  cell 3,3\n    []<pt=12>0,2\n"
              "[]<pt=12>Всего дисциплин: 2");
}

// Note paragraphs keep their hanging indent, shown as li and fi of the same size, and their own
// 10-point size.
TEST(RtfReader, LibreOfficeNotesAndPictures) {
    // The page header is left out; a floating picture stands where it is anchored,
    // a text box's text where its frame is.
    EXPECT_EQ(readFixture("lo-notes-pictures.rtf").toStdString(),
              "[]<pt=12>Площадь 10 м<sup,pt=12>2<pt=12>, формула H<sub,pt=12>2<pt=12>O.\n"
              "[]<b,pt=12>Учебник<pt=12> по химии<sup,pt=12>1<pt=12> и физике<sup,pt=12>2<pt=12>.\n"
              "[]<pt=12>Обложка: [рисунок] конец.\n"
              "[]<pt=12>[рисунок]До после.\n"
              "[]<pt=12>Рамка: текст в рамке\n"
              "[]<pt=12> конец.\n"
              "[li=22.6667,fi=-22.6667]<sup,pt=12>1<pt=10><tab>Издание второе.\n"
              "[li=22.6667,fi=-22.6667]<sup,pt=12>2<pt=10><tab>Первая строка.\n"
              "[li=22.6667,fi=-22.6667]<pt=10>Вторая строка.");
}

TEST(RtfReader, BadInputNeverBreaks) {
    expectReads({
        {"unclosed group", R"({\rtf1 {\b bold)", "[]<b>bold"},
        {"closing braces too many", R"({\rtf1 a}}}b})", "[]ab"},
        {"truncated hex escape", R"({\rtf1 a\'e)", "[]a"},
        {"hex escape without digits", R"({\rtf1 a\'zz})", "[]azz"},
        {"backslash at the end", "{\\rtf1 a\\", "[]a"},
        {"huge font size", R"({\rtf1\fs99999999999999999999 big})", "[]<pt=1638>big"},
        {"negative font size", R"({\rtf1\fs-40 x})", "[]x"},
        {"huge indents", R"({\rtf1\li999999999\fi-999999999 x})", "[li=2112,fi=-2112]x"},
        {"huge unicode", R"({\rtf1\u99999999?x})", "[]\uffffx"},
        {"huge skip count", R"({\rtf1\uc999999999\u1046 abc}d)", "[]Жd"},
        {"huge binary length", R"({\rtf1 a\bin99999999999 bcd})", "[]a"},
        {"colour index out of range", R"({\rtf1{\colortbl;\red1\green2\blue3;}\cf99 x\cf1 y})",
         "[]x<fg=#010203>y"},
        {"long control word", "{\\rtf1 \\" + QString(1000, 'a') + " x}", "[]x"},
        {"empty", "", "[]"},
        {"not RTF at all", "plain text", "[]plain text"},
        {"control characters", QString::fromUtf16(u"{\\rtf1 a\u007f\u0001b\\'7f\\'00c}"), "[]abc"},
        {"structure characters as text", QString::fromUtf16(u"{\\rtf1 a\u2029b\uFDD0c\uFFFCd}"),
         "[]a<br>bcd"},
    });
}

// Builds one row with edges at 100, 200 … 20000 twips, then 5000 rows of one cell each. The
// expected shapes are a 1x2 table followed by a 5000x1 table.
TEST(RtfReader, RowsThatDisagreeWildlyMakeNoHugeGrid) {
    // One row defines 200 cells, thousands of rows after it use one: a grid of
    // every defined column would hold a million empty cells.
    QString rtf = R"({\rtf1\trowd)";
    for (int x = 1; x <= 200; ++x)
        rtf += QStringLiteral("\\cellx%1").arg(x * 100);
    rtf += R"(\intbl a\cell b\cell\row)";
    for (int r = 0; r < 5000; ++r)
        rtf += R"(\intbl c\cell\row)";
    QTextDocument document;
    readRtf(rtf + "}", &document);
    QStringList shapes;
    // Only tables directly under the root frame are counted.
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            shapes << QStringLiteral("%1x%2").arg(table->rows()).arg(table->columns());
    EXPECT_EQ(shapes.join(' ').toStdString(), "1x2 5000x1");
}

// A hundred thousand nested groups, all closed: "flat" comes after the last brace, and its plain
// "<>" shows that the bold ended with the groups.
TEST(RtfReader, DeepNestingIsBounded) {
    const int depth = 100000;
    const QString rtf =
        "{\\rtf1 " + QString(depth, '{') + "\\b deep" + QString(depth, '}') + " flat}";
    EXPECT_EQ(read(rtf).toStdString(), "[]<b>deep<> flat");
}

// isRtfText accepts text only when "{" is its very first character: "{x" passes, while a leading
// space or empty input fails.
TEST(RtfReader, EightBitInput) {
    QTextDocument document;
    readRtfAnsi(WideToAnsi("{\\rtf1 Ключ \\'e0}"), &document);
    EXPECT_EQ(document.toPlainText().toStdString(), "Ключ а");
    EXPECT_TRUE(isRtfText(QString("{\\rtf1}")));
    EXPECT_TRUE(isRtfText(std::string_view("{x")));
    EXPECT_FALSE(isRtfText(QString(" {\\rtf1}")));
    EXPECT_FALSE(isRtfText(std::string_view("")));
}

/*
 * Tests the message table that substitutes "@N" texts, loads a CRLF file into the shared
 * MessageTable() and builds captions from its lines, plus the font size codes. tableOf fills a
 * table with "line i", so each substitution shows which line was used. resetMessageTableForTest
 * empties the shared table before and after the loading test.
 */
#include "common/MessageTable.h"
#include "common/Codecs.h"
#include "common/InterfaceFont.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TMessageTable tableOf(int lines) {
    TStringList list;
    for (int i = 0; i < lines; ++i)
        list.Append("line " + std::to_string(i));
    TMessageTable table;
    table.SetLines(list);
    return table;
}

} // namespace

TEST(MessageTable, PlaceholdersAreReplacedOnlyWithinBounds) {
    const TMessageTable table = tableOf(1000);
    const struct {
        const char *text;
        const char *expected; // nullptr: stays as designed
    } cases[] = {
        {"@1", "line 1"}, {"@999", "line 999"}, {"@0999", "line 999"},
        {"@0", nullptr},  {"@1000", nullptr},   {"@12abc", nullptr},
        {"@", nullptr},   {"@-5", nullptr},     {"@ 5", nullptr},
        {"5", nullptr},   {"x@5", nullptr},     {"@99999999999999999999", nullptr},
    };
    for (const auto &c : cases) {
        std::string narrow;
        QString wide;
        EXPECT_EQ(table.Replace(std::string_view(c.text), narrow), c.expected != nullptr) << c.text;
        EXPECT_EQ(table.Replace(QString::fromLatin1(c.text), wide), c.expected != nullptr)
            << c.text;
        if (c.expected) {
            EXPECT_EQ(narrow, c.expected);
            EXPECT_EQ(wide, QString::fromLatin1(c.expected));
        }
    }
}

TEST(MessageTable, LoadsCodePage1251FileAndGivesCaptions) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("KVORNMSG.TXT").toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 141; ++i)
            out << (i == 138 ? WideToAnsi(QStringLiteral("Внимание")) : "m" + std::to_string(i))
                << "\r\n";
    }
    resetMessageTableForTest();
    ASSERT_TRUE(MessageTable().LoadFromFile(path));
    EXPECT_EQ(MessageTable().Count(), 141);
    // MessageCaption appends "!" unless its second argument is false; MessageQuotedCaption joins
    // the line and the quoted text with ": ".
    EXPECT_EQ(MessageCaption(138), QStringLiteral("Внимание!"));
    EXPECT_EQ(MessageCaption(138, false), QStringLiteral("Внимание"));
    EXPECT_EQ(MessageCaption(140), QStringLiteral("m140!"));
    EXPECT_EQ(MessageQuotedCaption(138, WideToAnsi(QStringLiteral("Статус"))),
              QStringLiteral("Внимание: \"Статус\""));
    resetMessageTableForTest();
    EXPECT_EQ(MessageTable().Count(), 0);
    EXPECT_FALSE(MessageTable().LoadFromFile(dir.filePath("missing.txt").toStdString()));
}

// Codes 0 to 4 give 8 to 12 points; both 5 and -1 give 8.
TEST(InterfaceFont, SizeCodesGivePoints) {
    const int expected[] = {8, 9, 10, 11, 12, 8};
    for (int code = 0; code <= 5; ++code)
        EXPECT_EQ(FontSizeToPoints(code), expected[code]) << code;
    EXPECT_EQ(FontSizeToPoints(-1), 8);
}

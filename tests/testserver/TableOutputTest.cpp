// Table outputs on the test server (command "7"): a table file over the hits
// of a query, a range or a list, read back with the project's RTF reader, and
// the two error lines.
#include "TestClient.h"
#include "common/Codecs.h"
#include "rtf/RtfReader.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace kvts::test;

namespace {

const char *const kTable = "/* Учебники с экземплярами\n"
                           "TITLE 'Учебники'\n"
                           "TITLE if p(v991) then 'Факультет: 'v991^A fi\n"
                           "COLUMN 1400 | Шифр | v903\n"
                           "COLUMN 4000 | Заглавие | v200^a/v200^e\n"
                           "COLUMN 1000 | Экз. | f(rsum((v910^1,' ')),0,0)\n"
                           "COLUMN 600 | Год | v210^d\n"
                           "SORT v200^a\n"
                           "TOTAL Итого | Экз.\n";

class TableOutputTest : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        ASSERT_EQ(put("books.tbl", kTable), "0");
    }
    std::string put(const std::string &name, const std::string &text) {
        return client.send("L", {"10.KVCAT.&" + name + "&" + wire(Utf8ToAnsiText(text))}).line(0);
    }
    // Command "7": database, table, title lines, parameter string, query,
    // 0, 0, an empty line, then the record selection.
    Answer table(const std::string &name, const std::string &parameters, const std::string &query,
                 const std::vector<std::string> &records) {
        std::vector<std::string> params{"KVCAT", name, wire("\r\n\r\n"), parameters, query, "0",
                                        "0",     ""};
        params.insert(params.end(), records.begin(), records.end());
        return client.send("7", params);
    }
    // The answer read as the report window reads it: lines joined by CR LF.
    QString text(const Answer &answer, std::vector<QStringList> &rows) {
        QTextDocument document;
        readRtf(utf8ToWide(answer.lines.Join("\r\n")), &document);
        rows.clear();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QTextCursor cursor(block);
            if (QTextTable *grid = cursor.currentTable(); grid != nullptr && rows.empty()) {
                for (int r = 0; r < grid->rows(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < grid->columns(); ++c) {
                        QTextCursor cell = grid->cellAt(r, c).firstCursorPosition();
                        cell.setPosition(grid->cellAt(r, c).lastCursorPosition().position(),
                                         QTextCursor::KeepAnchor);
                        cells << cell.selectedText();
                    }
                    rows.push_back(cells);
                }
            }
        }
        return document.toPlainText();
    }
};

} // namespace

TEST_F(TableOutputTest, TableOfTheSelectedRecordsReadsAsAnRtfTable) {
    std::vector<QStringList> rows;
    const Answer answer = table("@books", "^AФИТ", "\"A=СЕРГЕЕВ\"", {"0", "0", "0"});
    ASSERT_TRUE(answer.accepted);
    ASSERT_EQ(answer.line(0).rfind("{\\rtf1", 0), 0u) << answer.line(0);
    const QString plain = text(answer, rows);
    EXPECT_TRUE(plain.contains("Учебники")) << plain.toStdString();
    EXPECT_TRUE(plain.contains("Факультет: ФИТ"));
    // The heading, the two hits sorted by title (copies 9 + 1 and 14), the
    // totals: the copies the TOTAL names add up, the years beside them do not.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QStringList{"Шифр", "Заглавие", "Экз.", "Год"}));
    EXPECT_EQ(rows[1],
              (QStringList{"Д12/СЕР-28", QString("Базы данных") + QChar(0x2028) + "учебник", "10",
                           "2022"}));
    EXPECT_EQ(rows[2], (QStringList{"Д12/СЕР-30", QString("Язык SQL") + QChar(0x2028) + "практикум",
                                    "14", "2015"}));
    EXPECT_EQ(rows[3], (QStringList{"Итого", "", "24", ""}));

    // A range and a list select the same way; the sort key drops empty keys.
    EXPECT_EQ((text(table("@books", "", "", {"0", "28", "30"}), rows), rows.size()), 5u);
    EXPECT_EQ((text(table("@BOOKS.TBL", "", "", {"2", "30", "28"}), rows), rows[1][0]),
              "Д12/СЕР-28");
}

TEST_F(TableOutputTest, EmptySelectionsAndBadTablesAnswerTheirLines) {
    EXPECT_EQ(table("@books", "", "\"A=НИКТО\"", {"0", "0", "0"}).line(0),
              "ERROR_SEARCH_RESULT_EMPTY");
    EXPECT_EQ(table("@books", "", "", {"2", "900", "0"}).line(0), "ERROR_SEARCH_RESULT_EMPTY");
    ASSERT_EQ(put("nokey.tbl", "COLUMN 100 | x | mfn\nSORT v999\n"), "0");
    EXPECT_EQ(table("@nokey", "", "\"A=СЕРГЕЕВ\"", {"0", "0", "0"}).line(0),
              "ERROR_SORT_RESULT_EMPTY");
    // Tables that do not parse, a missing one, a bad query and a failing format.
    // A TOTAL names the columns it adds: none, an unknown one or the label's is refused.
    for (const char *bad : {"TITLE 'x'\n", "COLUMN wide | x | mfn\n", "COLUMN 100 x mfn\n",
                            "ROW 100 | x | mfn\n", "COLUMN 100 | x | mfn\nSORT a\nSORT b\n",
                            "COLUMN 100 | x | mfn\nCOLUMN 100 | y | mfn\nTOTAL Всего\n",
                            "COLUMN 100 | x | mfn\nCOLUMN 100 | y | mfn\nTOTAL Всего | z\n",
                            "COLUMN 100 | x | mfn\nCOLUMN 100 | y | mfn\nTOTAL Всего | x\n"}) {
        ASSERT_EQ(put("bad.tbl", bad), "0");
        EXPECT_EQ(table("@bad", "", "\"A=СЕРГЕЕВ\"", {"0", "0", "0"}).line(0), "-1012") << bad;
    }
    EXPECT_EQ(table("@nosuch", "", "\"A=СЕРГЕЕВ\"", {"0", "0", "0"}).line(0), "-1012");
    EXPECT_EQ(table("books", "", "\"A=СЕРГЕЕВ\"", {"0", "0", "0"}).line(0), "-1002");
    EXPECT_EQ(table("@books", "", "\"A=", {"0", "0", "0"}).line(0), "-1003");
    ASSERT_EQ(put("broken.tbl", "COLUMN 100 | x | (v910\n"), "0");
    EXPECT_EQ(table("@broken", "", "\"A=СЕРГЕЕВ\"", {"0", "0", "0"}).line(0), "-1007");
}

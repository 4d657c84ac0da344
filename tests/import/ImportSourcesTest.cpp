// Reading XML, CSV and spreadsheet files into the import grid, and the grid's
// marks and row deletion.
#include "import/ImportGrid.h"
#include "import/ImportSources.h"
#include "import/Spreadsheet.h"
#include "tests/import/ZipFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList column(const TImportGrid &grid, int c) {
    QStringList cells;
    for (int r = 0; r < grid.RowCount(); ++r)
        cells.append(grid.Cell(c, r));
    return cells;
}

TEST(CsvSplit, PiecesFollowTheSeparatorWithoutQuoting) {
    const struct {
        const char *line;
        const char *separator;
        QStringList pieces;
    } cases[] = {
        {"a;b;c", ";", {"a", "b", "c"}},
        {"a;b;", ";", {"a", "b"}},
        {";a", ";", {"", "a"}},
        {"a;;b", ";", {"a", "", "b"}},
        {"", ";", {}},
        {"\"x;y\"", ";", {"\"x", "y\""}},
        {"a||b|c", "||", {"a", "b|c"}},
        {"a;b", "", {"a;b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitCsvLine(QString::fromUtf8(c.line), QString::fromUtf8(c.separator)), c.pieces)
            << c.line;
}

TEST(CsvRead, HeaderIsAlsoDataRowOneAndLabelsComeFromTheMenu) {
    TImportGrid grid;
    int offset = 0;
    const QStringList menu{"Код", "920", "ФИО", "10^A"};
    ReadCsvIntoGrid(grid, {"фио;Группа;", "  Иванов; 101"}, ";", menu, offset);
    ASSERT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(column(grid, 2), QStringList({"фио", "1", "10^A", "фио", "Иванов"}));
    EXPECT_EQ(column(grid, 3), QStringList({"Группа", "2", "", "Группа", "101"}));
    EXPECT_EQ(column(grid, 1), QStringList({"", "", "", "1", "2"}));

    // A second file is appended after the offset; its numbers start again at 1.
    TImportGrid six;
    six.SetRowCount(6);
    int sixOffset = 6;
    ReadCsvIntoGrid(six, {"x;y"}, ";", {}, sixOffset);
    EXPECT_EQ(six.Cell(1, 9), "1");
    EXPECT_EQ(six.Cell(2, 9), "x");
    for (int r = 6; r < 9; ++r)
        EXPECT_TRUE(six.Cell(2, r).isEmpty());
    EXPECT_EQ(sixOffset, 10);
}

TEST(CsvRead, RaggedRowsAndAHugeCellKeepEveryPiece) {
    TImportGrid grid;
    int offset = 0;
    const QString huge(1 << 20, QLatin1Char('x'));
    ReadCsvIntoGrid(grid, {"a", "1;2;3;4", huge}, ";", {}, offset);
    EXPECT_EQ(grid.ColCount(), 6);
    EXPECT_EQ(grid.Cell(5, 4), "4");
    EXPECT_EQ(grid.Cell(5, 1), "4");
    EXPECT_EQ(grid.Cell(2, 5).size(), huge.size());
}

TEST(SheetRead, EveryCellIsAPieceAndOnlyLinesAfterTheHeaderAreData) {
    TImportGrid grid;
    int offset = 0;
    ReadSheetIntoGrid(grid, {{"a", "b", ""}, {" x", "y", ""}}, {}, offset);
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cell(2, 3), " x");
    EXPECT_EQ(grid.Cell(1, 3), "1");
    EXPECT_EQ(grid.Cell(4, 1), "3");
}

TEST(XmlRead, RecordsFieldsAndSubfieldsBecomeColumnsAndRowGroups) {
    const QByteArray xml = R"(<?xml version="1.0"?>
<Records xmlns:k="urn:x">
  <Record>
    <field tag="700"><subfield code="a">Иванов</subfield><subfield code="b">И.И.</subfield></field>
    <k:title>Первая
вторая строка</k:title>
    <title>Ещё</title>
    <field tag="10"><other>x</other><subfield>y</subfield></field>
    <empty>&#10;</empty>
  </Record>
  <RECORD><title>Второй</title></RECORD>
</Records>)";
    TImportGrid grid;
    QString error;
    QStringList trace;
    ASSERT_TRUE(ReadXmlIntoGrid(grid, xml, TXmlImportNames(), error, {}, &trace))
        << error.toStdString();
    // Elements below the record are traced with the row of their record.
    EXPECT_EQ(trace.mid(0, 4),
              QStringList({"Element3-field700 стр. 3", "Element3-field700-subfielda стр. 3",
                           "Element3-field700-subfieldb стр. 3", "Element2-title стр. 3"}));
    EXPECT_EQ(trace.last(), "Element2-title стр. 5");
    QStringList names;
    for (int c = 2; c < grid.ColCount(); ++c)
        names.append(grid.Cell(c, 0));
    EXPECT_EQ(names, QStringList({"field700-subfielda", "field700-subfieldb", "title", "field10-other",
                                  "field10-subfield", "empty"}));
    EXPECT_EQ(grid.Cell(1, 3), "1");
    EXPECT_EQ(grid.Cell(2, 3), "Иванов");
    EXPECT_EQ(grid.Cell(3, 3), "И.И.");
    EXPECT_EQ(grid.Cell(4, 3), "Первая");
    EXPECT_EQ(grid.Cell(4, 4), "Ещё"); // the repeated element takes the next row
    EXPECT_TRUE(grid.Cell(1, 4).isEmpty());
    EXPECT_EQ(grid.Cell(1, 5), "2"); // the next record starts below it
    EXPECT_EQ(grid.Cell(4, 5), "Второй");
    EXPECT_EQ(grid.Cell(7, 1), "6");
    EXPECT_EQ(grid.RowCount(), 6);
}

TEST(XmlRead, MalformedDocumentGivesTheParserMessage) {
    TImportGrid grid;
    QString error;
    EXPECT_FALSE(ReadXmlIntoGrid(grid, "<Records><Record></Records>", TXmlImportNames(), error));
    EXPECT_TRUE(error.contains(QStringLiteral("строка 1")));
}

TEST(ImportGridMarks, MarksAreReadFromTheCellsAndMoveWithTheirRows) {
    TImportGrid grid;
    grid.Reset(7, 3);
    for (int r = 3; r < 7; ++r)
        grid.SetCell(2, r, QString::number(r));
    EXPECT_FALSE(grid.ToggleMark(2)); // the label row
    EXPECT_FALSE(grid.ToggleMark(0));
    EXPECT_FALSE(grid.HasMarks());
    // Continuation rows without a record number: unmarking one leaves the other.
    EXPECT_TRUE(grid.ToggleMark(4));
    EXPECT_TRUE(grid.ToggleMark(5));
    EXPECT_TRUE(grid.ToggleMark(4));
    EXPECT_TRUE(grid.HasMarks());
    EXPECT_TRUE(grid.RowTakesPart(5, true));
    EXPECT_FALSE(grid.RowTakesPart(3, true));
    // Deleting the row above moves the mark with its row.
    EXPECT_TRUE(grid.DeleteRow(3));
    EXPECT_EQ(grid.Cell(2, 4), "5");
    EXPECT_TRUE(grid.IsMarked(4));
    EXPECT_FALSE(grid.IsMarked(5));
    EXPECT_FALSE(grid.DeleteRow(2));
    EXPECT_TRUE(grid.DeleteRow(grid.RowCount() - 1));
    EXPECT_EQ(grid.RowCount(), 5);
    grid.ClearMarks();
    EXPECT_FALSE(grid.HasMarks());
}

TEST(Spreadsheet, XlsxFirstSheetWithStringsNumbersAndDates) {
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    writeZip(path,
             {{"xl/workbook.xml",
               R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
              {"xl/_rels/workbook.xml.rels",
               R"(<Relationships><Relationship Id="rId1" Target="worksheets/data.xml"/></Relationships>)"},
              {"xl/sharedStrings.xml",
               R"(<sst><si><t>ФИО</t></si><si><r><t>Ива</t></r><r><t>нов</t></r></si><si><t>Дата</t></si></sst>)"},
              {"xl/styles.xml",
               R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/></numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs></styleSheet>)"},
              {"xl/worksheets/data.xml",
               R"(<worksheet><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>2</v></c></row>
<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2"><v>12.5</v></c><c r="C2" s="1"><v>45000</v></c></row>
<row r="4"><c r="A4" t="inlineStr"><is><t>Ω</t></is></c><c r="B4"><v>3</v></c><c r="D4" s="2"><v>1</v></c></row>
</sheetData></worksheet>)"}});
    std::vector<QStringList> rows;
    QString error;
    ASSERT_TRUE(ReadSpreadsheet(path, rows, error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], QStringList({"ФИО", "", "Дата", ""}));
    EXPECT_EQ(rows[1], QStringList({"Иванов", "12.5", "15.03.2023", ""}));
    EXPECT_EQ(rows[2], QStringList({"", "", "", ""}));
    EXPECT_EQ(rows[3], QStringList({"Ω", "3", "", "31.12.1899"}));

    // The copy is 8-bit: the character it cannot hold is named beforehand.
    EXPECT_EQ(CharactersOutsideCp1251(rows[3].join(";") + "ΩФ"), "Ω");
    ASSERT_TRUE(WriteCsvCopy(dir.filePath("copy.txt"), rows, ";", error));
    QFile copy(dir.filePath("copy.txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readLine(), QByteArray("\xD4\xC8\xCE;;\xC4\xE0\xF2\xE0;\r\n"));
}

TEST(Spreadsheet, BadFilesGiveAClearMessage) {
    QTemporaryDir dir;
    const QString notZip = dir.filePath("bad.xlsx");
    QFile file(notZip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a workbook");
    file.close();
    std::vector<QStringList> rows;
    QString error;
    EXPECT_FALSE(ReadSpreadsheet(notZip, rows, error));
    EXPECT_TRUE(error.contains("zip"));

    // A shared-strings part that unpacks beyond the limit is refused, however
    // small it is packed (the limit is lowered here to keep the fixture small).
    const QString bomb = dir.filePath("bomb.xlsx");
    QByteArray big("<sst><si><t>");
    big.append(QByteArray(1 << 20, 'a'));
    big.append("</t></si></sst>");
    writeZip(bomb, {{"xl/sharedStrings.xml", big},
                    {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}});
    error.clear();
    EXPECT_FALSE(ReadXlsxSheet(bomb, rows, error, 1 << 19));
    EXPECT_TRUE(error.contains("sharedStrings")) << error.toStdString();

    const QString notXls = dir.filePath("bad.xls");
    QFile::copy(notZip, notXls);
    error.clear();
    EXPECT_FALSE(ReadSpreadsheet(notXls, rows, error));
    EXPECT_TRUE(error.contains(".xls"));
}

} // namespace

// Reading XML, CSV and spreadsheet files into the import grid, and the grid's
// marks and row deletion.
#include "import/ImportSources.h"
#include "import/ImportGrid.h"
#include "import/Spreadsheet.h"
#include "tests/import/ZipFixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Failures show the texts, not their bytes.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

QStringList column(const TImportGrid &grid, int c) {
    QStringList cells;
    for (int r = 0; r < grid.RowCount(); ++r)
        cells.append(grid.Cell(c, r));
    return cells;
}

// A sheet of the rows, as wide as the widest.
TSheet sheetOf(const std::vector<QStringList> &rows) {
    TSheet sheet;
    for (const QStringList &row : rows) {
        TSheetRow cells;
        for (int c = 0; c < row.size(); ++c)
            if (!row[c].isEmpty())
                cells.push_back({c, row[c]});
        sheet.Rows.push_back(cells);
        sheet.Columns = std::max(sheet.Columns, static_cast<int>(row.size()));
    }
    return sheet;
}

std::vector<QStringList> rowsOf(const TSheet &sheet) {
    std::vector<QStringList> rows;
    for (int r = 0; r < static_cast<int>(sheet.Rows.size()); ++r)
        rows.push_back(sheet.RowTexts(r));
    return rows;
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
    QString error;
    ASSERT_EQ(ReadCsvIntoGrid(grid, {"фио;Группа;", "  Иванов; 101"}, ";", menu, offset, error),
              TReadResult::Read);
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
    ReadCsvIntoGrid(six, {"x;y"}, ";", {}, sixOffset, error);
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
    QString error;
    ReadCsvIntoGrid(grid, {"a", "1;2;3;4", huge}, ";", {}, offset, error);
    EXPECT_EQ(grid.ColCount(), 6);
    EXPECT_EQ(grid.Cell(5, 4), "4");
    EXPECT_EQ(grid.Cell(5, 1), "4");
    EXPECT_EQ(grid.Cell(2, 5).size(), huge.size());
}

TEST(SheetRead, EveryCellIsAPieceAndOnlyLinesAfterTheHeaderAreData) {
    TImportGrid grid;
    int offset = 0;
    QString error;
    ReadSheetIntoGrid(grid, sheetOf({{"a", "b", ""}, {" x", "y", ""}}), {}, offset, error);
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
    ASSERT_EQ(ReadXmlIntoGrid(grid, xml, TXmlImportNames(), error, {}, &trace), TReadResult::Read)
        << error.toStdString();
    // Elements below the record are traced with the row of their record.
    EXPECT_EQ(trace.mid(0, 4),
              QStringList({"Element3-field700 стр. 3", "Element3-field700-subfielda стр. 3",
                           "Element3-field700-subfieldb стр. 3", "Element2-title стр. 3"}));
    EXPECT_EQ(trace.last(), "Element2-title стр. 5");
    QStringList names;
    for (int c = 2; c < grid.ColCount(); ++c)
        names.append(grid.Cell(c, 0));
    EXPECT_EQ(names, QStringList({"field700-subfielda", "field700-subfieldb", "title",
                                  "field10-other", "field10-subfield", "empty"}));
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
    EXPECT_EQ(ReadXmlIntoGrid(grid, "<Records><Record></Records>", TXmlImportNames(), error),
              TReadResult::Refused);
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
    writeZip(
        path,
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
    TSheet sheet;
    QString error;
    ASSERT_EQ(ReadSpreadsheet(path, sheet, error), TReadResult::Read) << error.toStdString();
    const std::vector<QStringList> rows = rowsOf(sheet);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], QStringList({"ФИО", "", "Дата", ""}));
    EXPECT_EQ(rows[1], QStringList({"Иванов", "12.5", "15/03/2023", ""}));
    EXPECT_EQ(rows[2], QStringList({"", "", "", ""}));
    EXPECT_EQ(rows[3], QStringList({"Ω", "3", "", "31.12.1899"}));

    // The copy is 8-bit: the character it cannot hold is named beforehand.
    EXPECT_EQ(CharactersOutsideCp1251(rows[3].join(";") + "ΩФ"), "Ω");
    ASSERT_EQ(WriteCsvCopy(dir.filePath("copy.txt"), sheet, ";", error), TReadResult::Read);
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
    TSheet sheet;
    QString error;
    EXPECT_EQ(ReadSpreadsheet(notZip, sheet, error), TReadResult::Refused);
    EXPECT_TRUE(error.contains("zip"));

    // A shared-strings part that unpacks beyond the limit is refused, however
    // small it is packed (the limit is lowered here to keep the fixture small).
    const QString bomb = dir.filePath("bomb.xlsx");
    const QByteArray big =
        "<sst>" + ("<si><t>" + QByteArray(1000, 'a') + "</t></si>").repeated(1000) + "</sst>";
    writeZip(bomb, {{"xl/sharedStrings.xml", big},
                    {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}});
    error.clear();
    EXPECT_EQ(ReadXlsxSheet(bomb, sheet, error, {}, 1 << 19), TReadResult::Refused);
    EXPECT_TRUE(error.contains("xl/sharedStrings.xml больше 524288 байт")) << error.toStdString();

    const QString notXls = dir.filePath("bad.xls");
    QFile::copy(notZip, notXls);
    error.clear();
    EXPECT_EQ(ReadSpreadsheet(notXls, sheet, error), TReadResult::Refused);
    EXPECT_TRUE(error.contains(".xls"));
}

} // namespace

namespace {

// Workbooks saved by an office program (LibreOffice Calc, from
// data/office-book.fods with "soffice --headless --convert-to xlsx" and
// "--convert-to xls"): both readers give what its cells show, as the
// program's own CSV copy of the sheet holds it.
TEST(Spreadsheet, OfficeWorkbooksGiveWhatTheCellsShow) {
    const std::vector<QStringList> shown = {
        {"ФИО", "Группа", "Часы", "", "Начало", "Дата", "Время", "Итого", "Примечание"},
        {"Иванов Иван", "ИВТ-101", "144", "", "01.09.24", "2024-09-01", "09:30", "288",
         "Первая строка\nвторая строка"},
        {"", "", "", "", "", "", "", "", ""},
        {"Петров Пётр", "ИВТ-101", "12.5", "", "15.03.23", "1999-12-31", "", "25",
         "Сдано; \"зачёт\""},
    };
    for (const char *name : {"office-book.xlsx", "office-book.xls"}) {
        TSheet sheet;
        QString error;
        ASSERT_EQ(ReadSpreadsheet(QStringLiteral(KV_SOURCE_DIR "/tests/import/data/") + name, sheet,
                                  error),
                  TReadResult::Read)
            << name << ": " << error.toStdString();
        EXPECT_EQ(rowsOf(sheet), shown) << name;
        EXPECT_TRUE(sheet.Unread.isEmpty()) << name;
    }
}

// A longer sheet from the same program (its workbook stream no longer fits
// the compound file's small-stream area): date and time stamps, formulas
// whose results are texts and truths. The program stores a formula's text
// result in the .xlsx, but in the .xls only the number 0 in its place: those
// cells are named as not read, never shown as 0.
TEST(Spreadsheet, OfficeWorkbooksKeepFormulaTextsTruthsAndStamps) {
    for (const bool xls : {false, true}) {
        const QString name = xls ? "office-issues.xls" : "office-issues.xlsx";
        TSheet sheet;
        QString error;
        ASSERT_EQ(ReadSpreadsheet(KV_SOURCE_DIR "/tests/import/data/" + name, sheet, error),
                  TReadResult::Read)
            << error.toStdString();
        ASSERT_EQ(sheet.Rows.size(), 121u);
        EXPECT_EQ(sheet.RowTexts(0),
                  QStringList({"Строка", "Номер", "Выдано", "Текст", "Больше 60"}));
        QStringList unread;
        for (int n = 1; n <= 120; ++n) {
            const QString row = QStringLiteral("Строка %1").arg(n);
            const QStringList shown{row, QString::number(n),
                                    QDate(2024, 1, 1).addDays(n).toString("dd.MM.yyyy") + " 14:05",
                                    xls ? QString() : row + "!", n > 60 ? "TRUE" : "FALSE"};
            ASSERT_EQ(sheet.RowTexts(n), shown) << name.toStdString() << " row " << n;
            unread.append(QStringLiteral("D%1").arg(n + 1));
        }
        EXPECT_EQ(sheet.Unread, xls ? unread : QStringList()) << name.toStdString();
    }
}

// The sheet the workbook marks active is read, as the program's own CSV copy
// takes it: real workbooks with three sheets, the second active (written by
// LibreOffice Calc: data/office-active.fods saved as .xlsx, its active tab
// set to the second sheet, then saved by Calc as .xls and that again as
// .xlsx), and workbooks made here whose active tab names no sheet or that
// mark none: the first sheet is read.
TEST(Spreadsheet, TheActiveSheetIsRead) {
    const std::vector<QStringList> students = {
        {"ФИО", "Группа", "Билет"},
        {"Иванов Иван", "ИВТ-101", "24017"},
        {"Петрова Анна", "ИВТ-101", "24018"},
    };
    QTemporaryDir dir;
    const auto xlsx = [&dir](const char *name, const QByteArray &view) {
        const QString path = dir.filePath(name);
        writeZip(
            path,
            {{"xl/workbook.xml",
              R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><bookViews>)" +
                  view +
                  R"(</bookViews><sheets><sheet name="A" r:id="rId1"/><sheet name="B" r:id="rId2"/></sheets></workbook>)"},
             {"xl/_rels/workbook.xml.rels",
              R"(<Relationships><Relationship Id="rId1" Target="worksheets/a.xml"/><Relationship Id="rId2" Target="worksheets/b.xml"/></Relationships>)"},
             {"xl/worksheets/a.xml",
              R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>first</t></is></c></row></sheetData></worksheet>)"},
             {"xl/worksheets/b.xml",
              R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>second</t></is></c></row></sheetData></worksheet>)"}});
        return path;
    };
    const auto xls = [&dir](const char *name, int activeTab) {
        const QString path = dir.filePath(name);
        const auto sheet = [](const char *text) {
            return record(0x0204,
                          cell(0, 0, 0) + le16(int(strlen(text))) + QByteArray(1, '\0') + text);
        };
        EXPECT_TRUE(writeBytes(
            path, compoundFile(biffWorkbook({}, {sheet("first"), sheet("second")}, activeTab))));
        return path;
    };
    const struct {
        QString path;
        std::vector<QStringList> shown;
    } cases[] = {
        {KV_SOURCE_DIR "/tests/import/data/office-active.xlsx", students},
        {KV_SOURCE_DIR "/tests/import/data/office-active.xls", students},
        {xlsx("second.xlsx", R"(<workbookView activeTab="1"/>)"), {{"second"}}},
        {xlsx("beyond.xlsx", R"(<workbookView activeTab="2"/>)"), {{"first"}}},
        {xlsx("none.xlsx", ""), {{"first"}}},
        {xls("second.xls", 1), {{"second"}}},
        {xls("beyond.xls", 2), {{"first"}}},
        {xls("none.xls", -1), {{"first"}}},
    };
    for (const auto &c : cases) {
        TSheet sheet;
        QString error;
        ASSERT_EQ(ReadSpreadsheet(c.path, sheet, error), TReadResult::Read)
            << c.path.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(rowsOf(sheet), c.shown) << c.path.toStdString();
    }
}

} // namespace

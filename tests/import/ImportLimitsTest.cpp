// Hostile and huge import files: each is refused with the size found and the
// limit before its cells take room, or read into a grid whose cost follows
// the cells that hold data; a read stopped through its progress leaves the
// grid as it was. Small workbooks that ask for gigabytes of text are refused
// in bounded memory, and cells read the same in whatever order a file lists
// them.
#include "import/ImportGrid.h"
#include "import/ImportSources.h"
#include "import/ImportXml.h"
#include "import/Spreadsheet.h"
#include "import/XlsRecords.h"
#include "tests/import/BoundedChild.h"
#include "tests/import/ZipFixture.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An .xlsx whose first sheet holds the given sheet data.
QString workbookWithSheet(const QTemporaryDir &dir, const QString &name, const QByteArray &rows) {
    const QString path = dir.filePath(name);
    writeZip(path,
             {{"xl/sharedStrings.xml", "<sst><si><t>первая</t></si><si><t>вторая</t></si></sst>"},
              {"xl/worksheets/sheet1.xml",
               "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}});
    return path;
}

// Every cell of the grid, row by row, so that two grids can be compared.
std::vector<std::vector<QString>> gridCells(const TImportGrid &grid) {
    std::vector<std::vector<QString>> cells;
    for (int r = 0; r < grid.RowCount(); ++r) {
        cells.emplace_back();
        for (int c = 0; c < grid.ColCount(); ++c)
            cells.back().push_back(grid.Cell(c, r));
    }
    return cells;
}

TEST(ImportLimits, TablesFitByColumnsAndCellsAndRowsCountWithoutColumns) {
    const struct {
        qint64 rows;
        qint64 columns;
        bool fits;
    } cases[] = {
        {1, 16384, true},      {1, 16385, false},        {244, 16384, true},
        {245, 16384, false},   {4'000'000, 1, true},     {4'000'001, 1, false},
        {4'000'001, 0, false}, {0xFFFFFFFFLL, 0, false}, {-1, 3, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImportTableFits(c.rows, c.columns), c.fits) << c.rows << " x " << c.columns;
}

// The grid adds its three fixed rows and two fixed columns to the table it
// holds: a sheet of R rows fills R + 2 rows, a CSV file of R lines R + 3.
// Whatever table the readers take, the grid takes too.
TEST(ImportLimits, EveryTableTheReadersTakeFitsTheGrid) {
    const struct {
        qint64 rows;
        qint64 columns;
        bool fits;
    } grids[] = {
        {65'536 + 2, 61 + 2, true},   // a sheet of 65,536 x 61 (a cell at BI65536)
        {2'000'000 + 3, 2 + 2, true}, // a CSV file of two columns and two million lines
        {2'000'001 + 3, 2 + 2, false},
        {244 + 3, 16384 + 2, true},
        {3, 16385 + 2, false},
        {3, 3, true},
        {0, 0, true},
    };
    for (const auto &g : grids)
        EXPECT_EQ(ImportGridFits(g.rows, g.columns), g.fits) << g.rows << " x " << g.columns;
    for (const qint64 columns : {1LL, 2LL, 61LL, 244LL, 16383LL, 16384LL})
        for (const qint64 rows : {kMaxImportCells / columns, kMaxImportCells / columns - 1}) {
            ASSERT_TRUE(ImportTableFits(rows, columns));
            EXPECT_TRUE(ImportGridFits(rows + 2, columns + 2)) << rows << " x " << columns;
            EXPECT_TRUE(ImportGridFits(rows + 3, columns + 2)) << rows << " x " << columns;
            // The readers' own check of a sheet (its rows kept small enough
            // for the test's memory).
            if (columns < 61)
                continue;
            TSheet sheet;
            sheet.Rows.resize(static_cast<std::size_t>(rows));
            sheet.Columns = static_cast<int>(columns);
            QString error;
            EXPECT_TRUE(SheetFitsGrid(TImportGrid(), sheet, 0, error))
                << rows << " x " << columns << ": " << error.toStdString();
        }
}

TEST(ImportLimits, SheetsLargerThanTheImportTakesAreRefusedWithTheirSize) {
    QTemporaryDir dir;
    // The sheet part is read as a stream, so its size in bytes is no limit:
    // a cell of many runs of inline text (a part of 70 MB) is read until the
    // runs pass the budget of characters.
    const QByteArray run = "<r><t>" + QByteArray(1'000'000, 'a') + "</t></r>";
    const QByteArray runs =
        R"(<row r="1"><c r="A1" t="inlineStr"><is>)" + run.repeated(70) + "</is></c></row>";
    const struct {
        const char *name;
        QByteArray rows;
        const char *said; // in the message
    } cases[] = {
        // One cell in a far corner spans a used range of millions of cells.
        {"corner.xlsx", R"(<row r="1048576"><c r="Z1048576"><v>1</v></c></row>)",
         "строк 1048576, колонок 26 (ячеек 27262976)"},
        {"far.xlsx", R"(<row r="1048576"><c r="ZZ1048576"><v>1</v></c></row>)", "колонок 702"},
        // The row and column limits alone would pass each on its own.
        {"wide.xlsx",
         R"(<row r="1"><c r="XFD1"><v>1</v></c></row><row r="200000"><c r="A200000"><v>2</v></c></row>)",
         "строк 200000, колонок 16384"},
        {"beyond.xlsx", R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)", "за пределами листа"},
        {"deep.xlsx", R"(<row r="1048577"><c r="A1048577"><v>1</v></c></row>)",
         "за пределами листа"},
        // One piece of the part longer than a cell can be.
        {"long.xlsx", R"(<row r="1"><c r="A1"><v>)" + QByteArray(2'000'000, '7') + "</v></c></row>",
         "длиннее 1048576 байт"},
        // A cell of many runs of inline text, counted as it grows.
        {"runs.xlsx", runs, "в ячейке A1 текст длиннее 32767 символов"},
    };
    for (const auto &c : cases) {
        TSheet sheet;
        QString error;
        EXPECT_EQ(ReadSpreadsheet(workbookWithSheet(dir, c.name, c.rows), sheet, error),
                  TReadResult::Refused)
            << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.said)))
            << c.name << ": " << error.toStdString();
        EXPECT_TRUE(sheet.Rows.empty()) << c.name;
    }
}

TEST(ImportLimits, SparseSheetCostsOnlyItsCellsAndAShareIndexThatIsNoNumberIsEmpty) {
    QTemporaryDir dir;
    const QString path = workbookWithSheet(
        dir, "sparse.xlsx",
        R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>x</v></c><c r="C1" t="s"><v>7</v></c></row>
<row r="300000"><c r="C300000"><v>5</v></c></row>)");
    TSheet sheet;
    QString error;
    ASSERT_EQ(ReadSpreadsheet(path, sheet, error), TReadResult::Read) << error.toStdString();
    ASSERT_EQ(sheet.Rows.size(), 300000u);
    EXPECT_EQ(sheet.Columns, 3);
    // Neither a text that is no index nor one out of range reads as string 0.
    EXPECT_EQ(sheet.RowTexts(0), QStringList({"вторая", "", ""}));
    EXPECT_EQ(sheet.Text(299999, 2), "5");
    std::size_t held = 0;
    for (const TSheetRow &row : sheet.Rows)
        held += row.size();
    EXPECT_EQ(held, 2u);

    TImportGrid grid;
    int offset = 0;
    ASSERT_EQ(ReadSheetIntoGrid(grid, sheet, {}, offset, error), TReadResult::Read);
    EXPECT_EQ(grid.RowCount(), 300002);
    EXPECT_EQ(grid.Cell(4, 300001), "5");
    EXPECT_EQ(grid.Cell(1, 300001), "299999");
}

TEST(ImportLimits, CsvAndGridLimitsHoldBeforeAnythingIsRead) {
    // A header of 200,000 separators, and a table of too many cells.
    const QStringList wide{QString(200000, QLatin1Char(';')) + "x", "1"};
    QStringList tall;
    for (int i = 0; i < 2100; ++i)
        tall.append(QString(1999, QLatin1Char(';')) + "x");
    for (const QStringList *lines : std::initializer_list<const QStringList *>{&wide, &tall}) {
        TImportGrid grid;
        int offset = 0;
        QString error;
        ASSERT_EQ(ReadCsvIntoGrid(grid, {"a;b", "1;2"}, ";", {}, offset, error), TReadResult::Read);
        const auto before = gridCells(grid);
        EXPECT_EQ(ReadCsvIntoGrid(grid, *lines, ";", {}, offset, error), TReadResult::Refused);
        EXPECT_TRUE(error.contains(QStringLiteral("предел: колонок 16384, ячеек 4000000")))
            << error.toStdString();
        EXPECT_EQ(gridCells(grid), before);
        EXPECT_EQ(offset, 5);
    }
    // Appending counts what the grid holds already.
    TImportGrid grid;
    int offset = 2'000'000;
    QString error;
    grid.SetRowCount(offset);
    EXPECT_EQ(ReadCsvIntoGrid(grid, {"a;b"}, ";", {}, offset, error), TReadResult::Refused);
    EXPECT_EQ(grid.RowCount(), 2'000'000);
}

TEST(ImportLimits, HostileXmlIsRefusedAndLeavesTheGridEmpty) {
    QByteArray deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    QByteArray names("<Records>");
    for (int i = 0; i < 20000; ++i)
        names +=
            "<Record><n" + QByteArray::number(i) + ">x</n" + QByteArray::number(i) + "></Record>";
    names += "</Records>";
    const QByteArray laughs = R"(<?xml version="1.0"?>
<!DOCTYPE r [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">]>
<Records><Record><title>&f;</title></Record></Records>)";
    const struct {
        const char *what;
        const QByteArray &data;
        const char *said;
    } cases[] = {
        {"deep", deep, "глубже 64 уровней"},
        {"names", names, "предел: колонок 16384, ячеек 4000000"},
        {"entities", laughs, "DOCTYPE"},
        // The stream reader takes a declaration inside an element too.
        {"inner", R"(<Records><Record><!DOCTYPE r [<!ENTITY e "x">]><t>&e;</t></Record></Records>)",
         "DOCTYPE"},
        // Named where it stands, the reader having read up to it.
        {"placed", "<Records>\n<Record><t>1</t></Record>\n  <!DOCTYPE r []></Records>",
         "(DOCTYPE) не допускается (строка 3, позиция 2)"},
    };
    for (const auto &c : cases) {
        TImportGrid grid;
        QString error;
        EXPECT_EQ(ReadXmlIntoGrid(grid, c.data, TXmlImportNames(), error), TReadResult::Refused)
            << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.said)))
            << c.what << ": " << error.toStdString();
        EXPECT_EQ(grid.RowCount(), 3) << c.what;
        EXPECT_EQ(grid.ColCount(), 3) << c.what;
    }
}

TEST(ImportLimits, ManyValuesOfOneRecordFillTheirColumnDownwards) {
    // One record repeating an element: each value takes the next row, found
    // without walking the column from the record's row again.
    QByteArray xml("<Records><Record>");
    for (int i = 0; i < 20000; ++i)
        xml += "<t>" + QByteArray::number(i) + "</t><u>" + QByteArray::number(i) + "</u>";
    xml += "</Record><Record><t>next</t></Record></Records>";
    TImportGrid grid;
    QString error;
    ASSERT_EQ(ReadXmlIntoGrid(grid, xml, TXmlImportNames(), error), TReadResult::Read)
        << error.toStdString();
    EXPECT_EQ(grid.Cell(2, 3), "0");
    EXPECT_EQ(grid.Cell(3, 20002), "19999");
    EXPECT_EQ(grid.Cell(1, 20003), "2");
    EXPECT_EQ(grid.Cell(2, 20003), "next");
}

TEST(ImportLimits, StoppedReadsLeaveTheGridAsItWas) {
    TImportGrid grid;
    int offset = 0;
    QString error;
    ASSERT_EQ(ReadCsvIntoGrid(grid, {"a;b", "1;2"}, ";", {"a", "10"}, offset, error),
              TReadResult::Read);
    grid.SetCell(2, kImportLabelRow, "700");
    const auto before = gridCells(grid);
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines.append(QStringLiteral("x;y;z;%1").arg(i));
    std::vector<int> seen;
    const TReadProgress stopHalfWay = [&seen](int percent) {
        seen.push_back(percent);
        return percent < 50;
    };
    EXPECT_EQ(ReadCsvIntoGrid(grid, lines, ";", {"x", "20"}, offset, error, stopHalfWay),
              TReadResult::Stopped);
    EXPECT_EQ(gridCells(grid), before);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(seen.back(), 50);

    TSheet sheet;
    sheet.Columns = 2;
    sheet.Rows.assign(1000, TSheetRow{{0, "s"}, {1, "t"}});
    seen.clear();
    EXPECT_EQ(ReadSheetIntoGrid(grid, sheet, {}, offset, error, stopHalfWay), TReadResult::Stopped);
    EXPECT_EQ(gridCells(grid), before);

    QByteArray xml("<Records>");
    for (int i = 0; i < 1000; ++i)
        xml += "<Record><t>" + QByteArray::number(i) + "</t></Record>";
    xml += "</Records>";
    EXPECT_EQ(ReadXmlIntoGrid(grid, xml, TXmlImportNames(), error, stopHalfWay),
              TReadResult::Stopped);
    EXPECT_EQ(grid.RowCount(), 3);
    // Past its last element a file of comments answers the stop too.
    const QByteArray comments = "<Records><Record><t>1</t></Record>" +
                                QByteArray("<!-- c -->").repeated(100'000) + "</Records>";
    EXPECT_EQ(ReadXmlIntoGrid(grid, comments, TXmlImportNames(), error, stopHalfWay),
              TReadResult::Stopped);

    // A workbook's sheet read shows its progress through the packed part.
    QTemporaryDir dir;
    QRandomGenerator random(62);
    QByteArray rows;
    for (int r = 1; r <= 20000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c><v>" +
                QByteArray::number(random.generate()) + "</v></c></row>";
    seen.clear();
    TSheet read;
    EXPECT_EQ(ReadSpreadsheet(workbookWithSheet(dir, "rows.xlsx", rows), read, error, stopHalfWay),
              TReadResult::Stopped);
    EXPECT_TRUE(read.Rows.empty());
    ASSERT_GT(seen.size(), 2u);
    EXPECT_LT(seen.front(), 50);
    EXPECT_GE(seen.back(), 50);

    // The parts read before the sheet answer a stop too: workbooks of one
    // such part and no sheet, stopped at the read's first look.
    for (const char *part : {"xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml"}) {
        const QString path = dir.filePath("part.xlsx");
        writeZip(path, {{part, "<x><y/></x>"}, {"xl/_rels/workbook.xml.rels", "<Relationships/>"}});
        EXPECT_EQ(ReadSpreadsheet(path, read, error, [](int) { return false; }),
                  TReadResult::Stopped)
            << part << ": " << error.toStdString();
    }
}

// The hostile files (WorkbookFixtures.h): one thing stored once and named by
// many cells (a format code of 100,000 characters in 10,000 cells, refused
// for its length, and one of 254 in 400,000 cells, a shared string of 32,767
// characters in 4,000 cells; in an .xls a string in 16,000 cells and a code
// in 400,000), an entity of 4,000 characters named 330,000 times in each kind
// of part and in an XML file, a parameter entity of 4,000 characters named
// 100,000 times inside the document type of the shared strings, the sheet,
// the styles and an XML file, 65,536 codes that differ, sheet parts of more
// empty rows than a sheet has, of millions of listings of one cell, or of
// 280 MB of comments, a shared string of 67,108,800 characters.
// Each is refused with what was found and the limit, in a child that may
// take 512 MB more than it holds at the start (the read keeps at most its
// budget of characters, 128 MB of text); a document type naming a parameter
// entity within 100 MB, the reader seeing none of it, and the long shared
// string within 150 MB, refused as it grows. The time a refusal takes is
// measured by bench_import_ImportRefusal; the child's time limit only
// ends a read that runs away.
// One test per file, so that each has the whole time limit of a test and a
// loaded machine runs them side by side.
class ImportLimitsAmplifying : public ::testing::TestWithParam<TAmplifier> {};

TEST_P(ImportLimitsAmplifying, WorkbooksAreRefusedInBoundedMemory) {
    QTemporaryDir dir;
    const TAmplifier &book = GetParam();
    const char *name = book.Name;
    const QString path = dir.filePath(name);
    ASSERT_TRUE(book.Write(path, book.Length, book.Cells)) << name;
    const TChildEnd end = runBounded(
        [&path] {
            QString error;
            const TReadResult result = readHostileFile(path, error);
            return QByteArray::number(int(result)) + ' ' + error.toUtf8();
        },
        book.Memory, 120);
    QFile::remove(path);
    ASSERT_TRUE(end.Finished()) << name << ": exit " << end.Code << ", signal " << end.Signal;
    const QString said = QString::fromUtf8(end.Said);
    EXPECT_TRUE(said.startsWith(QString::number(int(TReadResult::Refused)) + ' '))
        << name << ": " << said.toStdString();
    const QString refusal = QString::fromUtf8(book.Refusal);
    EXPECT_TRUE(said.contains(refusal)) << name << ": " << said.toStdString();
    if (refusal == u"слишком много текста") {
        EXPECT_TRUE(said.contains(QStringLiteral("предел: %1 символов").arg(kMaxImportCharacters)))
            << name << ": " << said.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ImportLimitsAmplifying, ::testing::ValuesIn(kAmplifiers),
                         [](const ::testing::TestParamInfo<TAmplifier> &info) {
                             std::string name;
                             for (const char *c = info.param.Name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A workbook's styles may define 200,000 number formats that no cell style
// names: they take no room. Read in a child that may take 128 MB more than
// it holds at the start, about twice the styles part.
TEST(ImportLimits, NumberFormatsNoStyleNamesTakeNoRoom) {
    QTemporaryDir dir;
    const QString path = dir.filePath("unused.xlsx");
    QByteArray formats;
    for (int i = 0; i < 200'000; ++i)
        formats += "<numFmt numFmtId=\"" + QByteArray::number(164 + i) + "\" formatCode=\"&quot;" +
                   QByteArray::number(i) + "&quot;" + QByteArray("0a").repeated(120) + "\"/>";
    writeZip(
        path,
        {{"xl/styles.xml", "<styleSheet><numFmts>" + formats +
                               "</numFmts><cellXfs><xf numFmtId=\"0\"/><xf "
                               "numFmtId=\"2\"/></cellXfs></styleSheet>"},
         {"xl/worksheets/sheet1.xml",
          R"(<worksheet><sheetData><row r="1"><c r="A1" s="1"><v>7</v></c></row></sheetData></worksheet>)"}});
    const TChildEnd end = runBounded(
        [&path] {
            TSheet sheet;
            QString error;
            const TReadResult result = ReadSpreadsheet(path, sheet, error);
            return QByteArray::number(int(result)) + ' ' + (error + sheet.Text(0, 0)).toUtf8();
        },
        128LL << 20, 120);
    ASSERT_TRUE(end.Finished()) << "exit " << end.Code << ", signal " << end.Signal;
    EXPECT_EQ(QString::fromUtf8(end.Said), QString::number(int(TReadResult::Read)) + " 7.00");
}

// A cell holds at most 32,767 characters in both kinds of workbook; one that
// holds more is refused by its reference. An .xlsx's shared string longer
// than that is refused in its table, by its number, before any cell names it.
TEST(ImportLimits, ACellOfMoreCharactersThanACellHoldsIsRefusedByItsReference) {
    QTemporaryDir dir;
    const struct {
        const char *name;
        bool (*write)(const QString &, int, int);
        int length;
        const char *said; // with %1 the length
    } cases[] = {
        {"fits.xlsx", writeStringAmplifier, 32'767, nullptr},
        {"long.xlsx", writeStringAmplifier, 32'768,
         "в таблице строк книги строка 1 длиннее 32767 символов (%1 символов)"},
        {"fits.xls", writeXlsStringAmplifier, 32'767, nullptr},
        {"long.xls", writeXlsStringAmplifier, 65'535,
         "в ячейке A1 текст длиннее 32767 символов (%1 символов)"},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(c.write(path, c.length, 2)) << c.name;
        TSheet sheet;
        QString error;
        const TReadResult result = ReadSpreadsheet(path, sheet, error);
        if (!c.said) {
            ASSERT_EQ(result, TReadResult::Read) << c.name << ": " << error.toStdString();
            EXPECT_EQ(sheet.Text(0, 1).size(), c.length) << c.name;
            continue;
        }
        EXPECT_EQ(result, TReadResult::Refused) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.said).arg(c.length)))
            << c.name << ": " << error.toStdString();
        EXPECT_TRUE(sheet.Rows.empty()) << c.name;
    }
}

// A declaration met inside an element refuses the part as one at its start
// does, whatever reads the element's text.
TEST(ImportLimits, ADocumentTypeInsideAnElementIsRefused) {
    QTemporaryDir dir;
    const QByteArray declaration = R"(<!DOCTYPE x [<!ENTITY e "eeee">]>)";
    const struct {
        const char *name;
        QList<QPair<QString, QByteArray>> parts;
    } cases[] = {
        {"strings.xlsx",
         {{"xl/sharedStrings.xml", "<sst><si><t>" + declaration + "&e;</t></si></sst>"},
          {"xl/worksheets/sheet1.xml", kOneSharedCell}}},
        {"value.xlsx",
         {{"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData><row r="1"><c r="A1" t="str"><v>)" +
                                           declaration +
                                           "&e;</v></c></row></sheetData></worksheet>"}}},
        {"phonetic.xlsx",
         {{"xl/sharedStrings.xml", "<sst><si><t>a</t><rPh>" + declaration + "&e;</rPh></si></sst>"},
          {"xl/worksheets/sheet1.xml", kOneSharedCell}}},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.name);
        writeZip(path, c.parts);
        TSheet sheet;
        QString error;
        EXPECT_EQ(ReadSpreadsheet(path, sheet, error), TReadResult::Refused) << c.name;
        EXPECT_TRUE(error.contains("DOCTYPE")) << c.name << ": " << error.toStdString();
    }
}

// Hands its bytes out a few at a time, as a streamed part may come (the
// first kFirstPiece at once: the stream reader takes fewer, which may hold
// no character after a byte order mark, for the end), and counts what it
// handed out.
constexpr qint64 kFirstPiece = 16;
class PiecewiseDevice : public QIODevice {
public:
    PiecewiseDevice(const QByteArray &bytes, qint64 step) : bytes_(bytes), step_(step) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 Given() const { return given_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 size) override {
        const qint64 n =
            std::min({size, std::max<qint64>(step_, kFirstPiece - given_), bytes_.size() - given_});
        std::memcpy(data, bytes_.constData() + given_, size_t(n));
        given_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 step_;
    qint64 given_ = 0;
};

QByteArray encoded(const QString &text, const char *encoding, bool bom) {
    return QStringEncoder(encoding, bom ? QStringConverter::Flag::WriteBom
                                        : QStringConverter::Flag::Default)(text);
}

// A document in the encoding (with its byte order mark when bom) read through
// the import's reader, whole or handed to it `step` bytes at a time.
struct EncodedRead {
    EncodedRead(const QString &document, const char *encoding, bool bom, qint64 step)
        : bytes(encoded(document, encoding, bom)), device(bytes, step),
          xml(step ? std::make_unique<TImportXmlReader>(&device)
                   : std::make_unique<TImportXmlReader>(bytes)) {
        while (!xml->atEnd())
            if (xml->readNext() == QXmlStreamReader::StartElement && xml->name() == u"a")
                texts.append(xml->readElementText());
    }
    QByteArray bytes;
    PiecewiseDevice device;
    std::unique_ptr<TImportXmlReader> xml;
    QStringList texts; // of the elements "a"
};

// The reader never sees a markup declaration, wherever it stands and however
// the document is encoded or cut into pieces: the bytes handed to it stop
// within the declaration's first three characters. A document that declares
// an encoding in which markup may hide is refused at its declaration. A
// declaration within a comment, a CDATA section or an instruction is text.
TEST(ImportLimits, TheReaderSeesNoDeclarationInAnyEncodingOrPieces) {
    const QString doctype = QStringLiteral("объявление типа документа (DOCTYPE)");
    const QString subset =
        QStringLiteral(R"(<!DOCTYPE r [<!ENTITY % pe "<!ENTITY q 'x'>"> %pe;]>)");
    const QString utf7 = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-7"?>)");
    const struct {
        const char *what;
        QString document;
        const char *encoding;
        bool bom;
        QString refusal;
        QString from; // where the refused bytes start
    } refused[] = {
        {"after a comment and instructions",
         R"(<?xml version="1.0"?><!-- c --><?p x?>)" + subset + "<r/>", "UTF-8", false, doctype,
         "<!DOCTYPE"},
        {"with a byte order mark", subset + "<r/>", "UTF-8", true, doctype, "<!DOCTYPE"},
        {"in UTF-16", R"(<?xml version="1.0"?>)" + subset + "<r/>", "UTF-16LE", true, doctype,
         "<!DOCTYPE"},
        {"in UTF-16 without its mark", "<r><a>1</a>" + subset + "</r>", "UTF-16BE", false, doctype,
         "<!DOCTYPE"},
        {"in UTF-32", subset + "<r/>", "UTF-32LE", true, doctype, "<!DOCTYPE"},
        {"inside an element", "<r><a>1</a>" + subset + "</r>", "UTF-8", false, doctype,
         "<!DOCTYPE"},
        {"after the root", "<r/>" + subset, "UTF-8", false, doctype, "<!DOCTYPE"},
        {"after a tag holding > and quotes", R"(<r><a b=">" c='"'/>)" + subset + "</r>", "UTF-8",
         false, doctype, "<!DOCTYPE"},
        {"another declaration", R"(<r><!ENTITY q "x"><a>&q;</a></r>)", "UTF-8", false, doctype,
         "<!ENTITY"},
        {"UTF-7", utf7 + "<r>+ADw-!DOCTYPE r +AFsAXQ->+AD4-</r>", "UTF-8", false,
         "кодировка документа UTF-7 не поддерживается", "<r>"},
        {"a one-byte encoding in UTF-16", R"(<?xml version='1.0' encoding='windows-1251'?><r/>)",
         "UTF-16LE", true, "кодировка документа windows-1251 не поддерживается", "<r/>"},
    };
    // Pieces of fewer bytes than a character the stream reader takes for the
    // end; pieces of 3 and 5 bytes split the characters of UTF-16 and UTF-32.
    for (const auto &c : refused) {
        const qint64 from =
            encoded(c.document, c.encoding, c.bom).size() -
            encoded(c.document.mid(c.document.indexOf(c.from)), c.encoding, false).size();
        const qint64 unit = encoded(QStringLiteral("<"), c.encoding, false).size();
        for (const qint64 step : {0, 1, 2, 3, 5}) {
            if (step && step < unit)
                continue;
            const std::string what = std::string(c.what) + ", step " + std::to_string(step);
            const EncodedRead r(c.document, c.encoding, c.bom, step);
            EXPECT_TRUE(r.xml->DeclarationRefused()) << what;
            EXPECT_TRUE(r.xml->errorString().contains(c.refusal))
                << what << ": " << r.xml->errorString().toStdString();
            if (step) {
                EXPECT_LT(r.device.Given(), std::max(from + 3 * unit + step, kFirstPiece + 1))
                    << what;
            }
        }
    }

    const struct {
        const char *what;
        QString document;
        const char *encoding;
        bool bom;
        QString texts;
    } read[] = {
        {"text of a comment, a CDATA section and an instruction",
         R"(<r><!-- <!DOCTYPE r []> -> --><a><![CDATA[<!DOCTYPE ]> ]] x]]></a>)"
         R"(<?p <!DOCTYPE ?><a>2</a></r>)",
         "UTF-8", false, "<!DOCTYPE ]> ]] x|2"},
        {"UTF-16", "<r><a>Иванов</a></r>", "UTF-16BE", true, "Иванов"},
        {"windows-1251", R"(<?xml version="1.0" encoding="windows-1251"?><r><a>Иванов</a></r>)",
         "windows-1251", false, "Иванов"},
    };
    // The stream reader itself takes a declared encoding only from a first
    // block that holds the whole declaration: such a document is read whole.
    for (const auto &c : read) {
        const qint64 unit = encoded(QStringLiteral("<"), c.encoding, false).size();
        const bool declared = c.document.startsWith(QStringLiteral("<?xml"));
        for (const qint64 step : {0, 1, 2, 3, 5}) {
            if (step && (step < unit || declared))
                continue;
            const std::string what = std::string(c.what) + ", step " + std::to_string(step);
            const EncodedRead r(c.document, c.encoding, c.bom, step);
            EXPECT_EQ(r.texts.join(QLatin1Char('|')), c.texts) << what;
            EXPECT_FALSE(r.xml->hasError()) << what << ": " << r.xml->errorString().toStdString();
        }
    }
}

// However a read runs out of memory (here its progress throws as an
// allocation that fails would), it is refused with a message and leaves the
// sheet empty and the grid as it was.
TEST(ImportLimits, AReadWhoseMemoryRunsOutIsRefused) {
    const TReadProgress outOfMemory = [](int) -> bool { throw std::bad_alloc(); };
    const QString data = QStringLiteral(KV_SOURCE_DIR "/tests/import/data/");
    for (const char *name : {"office-book.xlsx", "office-book.xls"}) {
        TSheet sheet;
        QString error;
        EXPECT_EQ(ReadSpreadsheet(data + name, sheet, error, outOfMemory), TReadResult::Refused)
            << name;
        EXPECT_EQ(error, ImportMemoryRefusal()) << name;
        EXPECT_TRUE(sheet.Rows.empty()) << name;
    }
    TImportGrid grid;
    int offset = 0;
    QString error;
    ASSERT_EQ(ReadCsvIntoGrid(grid, {"a;b", "1;2"}, ";", {}, offset, error), TReadResult::Read);
    const auto before = gridCells(grid);
    TSheet sheet;
    sheet.Columns = 1;
    sheet.Rows.assign(3, TSheetRow{{0, "s"}});
    EXPECT_EQ(ReadCsvIntoGrid(grid, {"x;y;z", "1"}, ";", {}, offset, error, outOfMemory),
              TReadResult::Refused);
    EXPECT_EQ(ReadSheetIntoGrid(grid, sheet, {}, offset, error, outOfMemory), TReadResult::Refused);
    EXPECT_EQ(error, ImportMemoryRefusal());
    EXPECT_EQ(gridCells(grid), before);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(ReadXmlIntoGrid(grid, "<Records><Record><t>1</t></Record></Records>",
                              TXmlImportNames(), error, outOfMemory),
              TReadResult::Refused);
    EXPECT_EQ(error, ImportMemoryRefusal());
    EXPECT_EQ(grid.RowCount(), 3);
}

// A row listed right to left, rows listed out of order and a cell listed
// twice (its last value counts) read as the same row listed in order; XML
// records naming their elements in the reverse order of their columns fill
// the same grid as records in order.
TEST(ImportLimits, CellsInAnyOrderReadAsInOrder) {
    QTemporaryDir dir;
    QByteArray forward;
    QByteArray backward;
    for (int c = 0; c < 300; ++c) {
        const QByteArray ref = CellReference(0, c).toLatin1();
        forward += "<c r=\"" + ref + "\"><v>" + QByteArray::number(c) + "</v></c>";
        backward.prepend("<c r=\"" + ref + "\"><v>" + QByteArray::number(c) + "</v></c>");
    }
    const QByteArray shuffled =
        R"(<row r="2"><c r="C2"><v>9</v></c><c r="A2"><v>1</v></c></row>)"
        R"(<row r="1">)" +
        backward.replace("A1\"><v>0<", "A1\"><v>8<") +
        R"(<c r="B1"><v>7</v></c></row>)"
        R"(<row r="2"><c r="B2" t="s"><v>0</v></c><c r="A2"><v>5</v></c></row>)";
    TSheet ordered;
    TSheet unordered;
    QString error;
    ASSERT_EQ(ReadSpreadsheet(
                  workbookWithSheet(dir, "forward.xlsx", "<row r=\"1\">" + forward + "</row>"),
                  ordered, error),
              TReadResult::Read)
        << error.toStdString();
    ASSERT_EQ(ReadSpreadsheet(workbookWithSheet(dir, "shuffled.xlsx", shuffled), unordered, error),
              TReadResult::Read)
        << error.toStdString();
    QStringList expected = ordered.RowTexts(0);
    expected[0] = "8";
    expected[1] = "7";
    EXPECT_EQ(unordered.RowTexts(0), expected);
    EXPECT_EQ(unordered.RowTexts(1).mid(0, 3), QStringList({"5", "первая", "9"}));
    for (const TSheetRow &row : unordered.Rows)
        for (std::size_t i = 1; i < row.size(); ++i)
            ASSERT_LT(row[i - 1].Column, row[i].Column);

    QByteArray inOrder("<Records>");
    QByteArray reversed("<Records>");
    for (int r = 0; r < 3; ++r) {
        QList<QByteArray> elements;
        for (int c = 0; c < 300; ++c) {
            const QByteArray name = "e" + QByteArray::number(c);
            elements.append("<" + name + ">" + QByteArray::number(r * 1000 + c) + "</" + name +
                            ">");
        }
        inOrder += "<Record>" + elements.join() + "</Record>";
        // The first record names the columns; the others list them right to left.
        if (r > 0)
            std::reverse(elements.begin(), elements.end());
        reversed += "<Record>" + elements.join() + "</Record>";
    }
    inOrder += "</Records>";
    reversed += "</Records>";
    TImportGrid first;
    TImportGrid second;
    ASSERT_EQ(ReadXmlIntoGrid(first, inOrder, TXmlImportNames(), error), TReadResult::Read);
    ASSERT_EQ(ReadXmlIntoGrid(second, reversed, TXmlImportNames(), error), TReadResult::Read);
    EXPECT_EQ(gridCells(second), gridCells(first));
    EXPECT_EQ(second.Cell(301, 5), "2299");
}

} // namespace

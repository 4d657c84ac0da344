// The import's readers over files from outside: the first byte picks the
// reader, the rest is the file.
//   0  XML into the grid
//   1  an .xls workbook (its compound file and records)
//   2  an .xlsx workbook: the parts sheet, shared strings, styles and workbook,
//      separated by NUL bytes, zipped and read
//   3  a number format code after an 8-byte value: the text the value shows
//   4  CSV lines into the grid, the separator ";"
// Whatever a reader reads stays within the import's limits; a refused XML
// read leaves the grid empty.
#include "import/ImportSources.h"
#include "import/NumberFormats.h"
#include "import/Spreadsheet.h"
#include "import/XlsRecords.h"
#include "fuzz/FuzzCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {


void checkGrid(const TImportGrid &grid) {
    FuzzCheck(ImportGridFits(grid.RowCount(), grid.ColCount()));
    for (int r = 0; r < grid.RowCount(); ++r)
        grid.Cell(grid.ColCount() - 1, r);
}

void checkSheet(const TSheet &sheet) {
    FuzzCheck(ImportTableFits(static_cast<qint64>(sheet.Rows.size()), sheet.Columns));
    for (const TSheetRow &row : sheet.Rows)
        for (std::size_t i = 0; i < row.size(); ++i) {
            FuzzCheck(row[i].Column >= 0 && row[i].Column < sheet.Columns);
            FuzzCheck(i == 0 || row[i - 1].Column < row[i].Column);
            FuzzCheck(!row[i].Text.isEmpty());
        }
}

void xml(const QByteArray &data) {
    TImportGrid grid;
    QString error;
    QStringList trace;
    const TReadResult result = ReadXmlIntoGrid(grid, data, TXmlImportNames(), error, {}, &trace);
    checkGrid(grid);
    if (result != TReadResult::Read)
        FuzzCheck(grid.RowCount() == 3 && grid.ColCount() == 3 && !error.isEmpty());
}

QString temporaryFile(const QString &name, const QByteArray &data) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write(data);
    return path;
}

void xls(const QByteArray &data) {
    TXlsWorkbook book;
    QString error;
    if (ReadXlsWorkbook(data, book, error)) {
        for (std::size_t i = 0; i < book.Cells.size(); ++i) {
            const TXlsCell &cell = book.Cells[i];
            if (i > 0) {
                const TXlsCell &before = book.Cells[i - 1];
                FuzzCheck(before.Row < cell.Row ||
                      (before.Row == cell.Row && before.Column < cell.Column));
            }
            book.CellText(cell);
        }
    } else {
        FuzzCheck(!error.isEmpty());
    }
    // The whole read, sheet size and all, from a file.
    TSheet sheet;
    if (ReadXlsSheet(temporaryFile(QStringLiteral("fuzz.xls"), data), sheet, error) ==
        TReadResult::Read)
        checkSheet(sheet);
    else
        FuzzCheck(!error.isEmpty() && sheet.Rows.empty());
}

void xlsx(const QByteArray &data) {
    const QString path = temporaryFile(QStringLiteral("fuzz.xlsx"), {});
    const QList<QByteArray> parts = data.split('\0');
    const char *names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                           "xl/workbook.xml"};
    {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdCreate))
            return;
        for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(names[i]))))
                return;
            file.write(parts[i]);
            file.close();
        }
        zip.close();
    }
    TSheet sheet;
    QString error;
    if (ReadXlsxSheet(path, sheet, error) == TReadResult::Read)
        checkSheet(sheet);
    else
        FuzzCheck(!error.isEmpty() && sheet.Rows.empty());
}

void numberFormat(const QByteArray &data) {
    if (data.size() < 8)
        return;
    double value;
    std::memcpy(&value, data.constData(), sizeof value);
    const QString code = QString::fromUtf8(data.mid(8));
    NumberFormatText(value, code);
    NumberFormatText(value, code, true);
}

void csv(const QByteArray &data) {
    TImportGrid grid;
    int offset = 0;
    QString error;
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    ReadCsvIntoGrid(grid, lines, QStringLiteral(";"), {QStringLiteral("a"), QStringLiteral("10")},
                    offset, error);
    checkGrid(grid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1,
                          static_cast<qsizetype>(size - 1));
    switch (data[0] % 5) {
    case 0:
        xml(rest);
        break;
    case 1:
        xls(rest);
        break;
    case 2:
        xlsx(rest);
        break;
    case 3:
        numberFormat(rest);
        break;
    default:
        csv(rest);
        break;
    }
    return 0;
}

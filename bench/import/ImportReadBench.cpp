// Reading a 10,000-row table into the import grid: a CSV file's lines, and an
// .xlsx workbook of the same rows (unzipped, parsed, then put into the grid).
// Rows of 16,384 cells listed left to right and right to left, in a workbook
// and as XML records: a read takes the same time in either order.
#include "import/ImportSources.h"
#include "import/Spreadsheet.h"
#include "import/XlsRecords.h"
#include "tests/import/WorkbookFixtures.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

QStringList csvLines() {
    QStringList lines{QStringLiteral("Фамилия;Имя;Группа;Год;Специальность;Примечание")};
    for (int i = 0; i < kRows; ++i)
        lines.append(QStringLiteral("Иванов%1;Иван;ИВТ-%2;2024;09.03.01 Информатика; нет")
                         .arg(i)
                         .arg(i % 40));
    return lines;
}

void BM_CsvIntoGrid(benchmark::State &state) {
    const QStringList lines = csvLines();
    for (auto _ : state) {
        TImportGrid grid;
        int offset = 0;
        QString error;
        ReadCsvIntoGrid(grid, lines, QStringLiteral(";"), {}, offset, error);
        benchmark::DoNotOptimize(grid.RowCount());
    }
}
BENCHMARK(BM_CsvIntoGrid)->Unit(benchmark::kMillisecond);

QString writeWorkbook(const QTemporaryDir &dir) {
    const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
    QByteArray sheet("<worksheet><sheetData>");
    QByteArray strings("<sst>");
    int index = 0;
    const QStringList lines = csvLines();
    for (int r = 0; r < lines.size(); ++r) {
        sheet += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        const QStringList cells = lines[r].split(QLatin1Char(';'));
        for (int c = 0; c < cells.size(); ++c) {
            const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 1);
            if (c == 3 && r > 0) {
                sheet += "<c r=\"" + ref + "\"><v>" + cells[c].toUtf8() + "</v></c>";
            } else {
                strings += "<si><t>" + cells[c].toUtf8() + "</t></si>";
                sheet +=
                    "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(index++) + "</v></c>";
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    strings += "</sst>";
    zipParts(path, {{"xl/sharedStrings.xml", strings}, {"xl/worksheets/sheet1.xml", sheet}});
    return path;
}

// The workbook read and put into a grid on every iteration, under a progress
// that goes on as the window's does; false (the benchmark skipped) when the
// read fails.
bool readIntoGridEachTime(benchmark::State &state, const QString &path) {
    const TReadProgress goOn = [](int) { return true; };
    for (auto _ : state) {
        TSheet sheet;
        QString error;
        if (ReadSpreadsheet(path, sheet, error, goOn) != TReadResult::Read) {
            state.SkipWithError(error.toStdString().c_str());
            return false;
        }
        TImportGrid grid;
        int offset = 0;
        ReadSheetIntoGrid(grid, sheet, {}, offset, error);
        benchmark::DoNotOptimize(grid.RowCount());
    }
    return true;
}

void BM_XlsxIntoGrid(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = writeWorkbook(dir);
    readIntoGridEachTime(state, path);
}
BENCHMARK(BM_XlsxIntoGrid)->Unit(benchmark::kMillisecond);

constexpr int kWideRows = 40;
constexpr int kWideColumns = 16384;

// 40 rows of 16,384 numbered cells; state.range(0) set: each row listed
// right to left.
void BM_XlsxWideRows(benchmark::State &state) {
    const bool rightToLeft = state.range(0) != 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.xlsx"));
    QByteArray sheet("<worksheet><sheetData>");
    for (int r = 0; r < kWideRows; ++r) {
        sheet += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int i = 0; i < kWideColumns; ++i) {
            const int c = rightToLeft ? kWideColumns - 1 - i : i;
            sheet += "<c r=\"" + CellReference(r, c).toLatin1() + "\"><v>" + QByteArray::number(c) +
                     "</v></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    zipParts(path, {{"xl/worksheets/sheet1.xml", sheet}});
    if (readIntoGridEachTime(state, path))
        state.SetItemsProcessed(state.iterations() * kWideRows * kWideColumns);
}
BENCHMARK(BM_XlsxWideRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 40 XML records of 16,384 elements; the first names the columns in order,
// the others list their elements in the same order or right to left.
void BM_XmlWideRecords(benchmark::State &state) {
    const bool rightToLeft = state.range(0) != 0;
    QByteArray xml("<Records>");
    for (int r = 0; r < kWideRows; ++r) {
        xml += "<Record>";
        for (int i = 0; i < kWideColumns; ++i) {
            const int c = rightToLeft && r > 0 ? kWideColumns - 1 - i : i;
            const QByteArray name = "e" + QByteArray::number(c);
            xml += "<" + name + ">" + QByteArray::number(c) + "</" + name + ">";
        }
        xml += "</Record>";
    }
    xml += "</Records>";
    for (auto _ : state) {
        TImportGrid grid;
        QString error;
        if (ReadXmlIntoGrid(grid, xml, TXmlImportNames(), error) != TReadResult::Read) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(grid.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * kWideRows * kWideColumns);
}
BENCHMARK(BM_XmlWideRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

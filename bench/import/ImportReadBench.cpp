// Reading a 10,000-row table into the import grid: a CSV file's lines, and an
// .xlsx workbook of the same rows (unzipped, parsed, then put into the grid).
#include "import/ImportSources.h"
#include "import/Spreadsheet.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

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
    QuaZip zip(path);
    zip.open(QuaZip::mdCreate);
    for (const auto &[name, data] :
         {std::pair<QString, QByteArray>{"xl/sharedStrings.xml", strings},
          {"xl/worksheets/sheet1.xml", sheet}}) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        file.write(data);
        file.close();
    }
    zip.close();
    return path;
}

void BM_XlsxIntoGrid(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = writeWorkbook(dir);
    for (auto _ : state) {
        TSheet sheet;
        QString error;
        if (ReadSpreadsheet(path, sheet, error) != TReadResult::Read) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        TImportGrid grid;
        int offset = 0;
        ReadSheetIntoGrid(grid, sheet, {}, offset, error);
        benchmark::DoNotOptimize(grid.RowCount());
    }
}
BENCHMARK(BM_XlsxIntoGrid)->Unit(benchmark::kMillisecond);

} // namespace

// Files an import must refuse, each well under a second and before their
// cells take room: an .xlsx of a few hundred bytes with one cell in a far
// corner, an .xls whose sheet claims every row and column, a CSV header of
// 200,000 separators, XML nested 200,000 levels deep and XML of 20,000
// records that each name an element of their own. And the hostile files of
// the tests (WorkbookFixtures.h): small workbooks that ask for 100 million
// characters of text or more (one long format code or one long shared string
// named by many cells), entities declared by a document type, a parameter
// entity named 100,000 times inside one (refused before the XML reader sees
// it, in well under a millisecond), a shared string of 67 million characters
// (refused as it grows), codes that differ, sheet parts of millions of rows
// or cells or of 280 MB of comments, each refused within a few seconds.
#include "import/ImportSources.h"
#include "import/Spreadsheet.h"
#include "tests/import/WorkbookFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iterator>

namespace {

void expectRefused(benchmark::State &state, TReadResult result, const QString &error) {
    if (result != TReadResult::Refused)
        state.SkipWithError("the file was not refused");
    benchmark::DoNotOptimize(error.size());
}

void BM_SparseCornerXlsxRefused(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("corner.xlsx"));
    zipParts(
        path,
        {{"xl/worksheets/sheet1.xml",
          R"(<worksheet><sheetData><row r="1048576"><c r="ZZ1048576"><v>1</v></c></row></sheetData></worksheet>)"}});
    for (auto _ : state) {
        TSheet sheet;
        QString error;
        expectRefused(state, ReadSpreadsheet(path, sheet, error), error);
    }
}
BENCHMARK(BM_SparseCornerXlsxRefused)->Unit(benchmark::kMillisecond);

void BM_WholeSheetXlsRefused(benchmark::State &state) {
    QFile source(QStringLiteral(KV_SOURCE_DIR "/tests/import/data/office-book.xls"));
    source.open(QIODevice::ReadOnly);
    QByteArray bytes = source.readAll();
    // The sheet's DIMENSIONS record: rows up to 65536, columns up to 256.
    const qsizetype at = bytes.indexOf(QByteArray::fromHex("00020e00"));
    if (at < 0) {
        state.SkipWithError("no DIMENSIONS record in the sample");
        return;
    }
    bytes.replace(at + 8, 4, QByteArray::fromHex("00000100"));
    bytes.replace(at + 14, 2, QByteArray::fromHex("0001"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("whole.xls"));
    writeBytes(path, bytes);
    for (auto _ : state) {
        TSheet sheet;
        QString error;
        expectRefused(state, ReadSpreadsheet(path, sheet, error), error);
    }
}
BENCHMARK(BM_WholeSheetXlsRefused)->Unit(benchmark::kMillisecond);

void BM_WideCsvRefused(benchmark::State &state) {
    const QStringList lines{QString(200000, QLatin1Char(';')) + QStringLiteral("x"),
                            QStringLiteral("1;2")};
    for (auto _ : state) {
        TImportGrid grid;
        int offset = 0;
        QString error;
        expectRefused(state, ReadCsvIntoGrid(grid, lines, QStringLiteral(";"), {}, offset, error),
                      error);
    }
}
BENCHMARK(BM_WideCsvRefused)->Unit(benchmark::kMillisecond);

void BM_DeepXmlRefused(benchmark::State &state) {
    QByteArray xml;
    for (int i = 0; i < 200000; ++i)
        xml += "<level>";
    for (auto _ : state) {
        TImportGrid grid;
        QString error;
        expectRefused(state, ReadXmlIntoGrid(grid, xml, TXmlImportNames(), error), error);
    }
}
BENCHMARK(BM_DeepXmlRefused)->Unit(benchmark::kMillisecond);

void BM_ManyNamedXmlRefused(benchmark::State &state) {
    QByteArray xml("<Records>");
    for (int i = 0; i < 20000; ++i) {
        const QByteArray name = "name" + QByteArray::number(i);
        xml += "<Record><" + name + ">x</" + name + "></Record>";
    }
    xml += "</Records>";
    for (auto _ : state) {
        TImportGrid grid;
        QString error;
        expectRefused(state, ReadXmlIntoGrid(grid, xml, TXmlImportNames(), error), error);
    }
}
BENCHMARK(BM_ManyNamedXmlRefused)->Unit(benchmark::kMillisecond);

// The table of the tests' amplifying workbooks: state.range(0) picks one.
void BM_AmplifyingWorkbookRefused(benchmark::State &state) {
    const TAmplifier &book = kAmplifiers[state.range(0)];
    state.SetLabel(book.Name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(book.Name));
    if (!book.Write(path, book.Length, book.Cells)) {
        state.SkipWithError("the workbook was not written");
        return;
    }
    for (auto _ : state) {
        QString error;
        expectRefused(state, readHostileFile(path, error), error);
    }
    QFile::remove(path);
}
BENCHMARK(BM_AmplifyingWorkbookRefused)
    ->DenseRange(0, static_cast<int>(std::size(kAmplifiers)) - 1)
    ->Unit(benchmark::kMillisecond);

} // namespace

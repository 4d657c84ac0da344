// Formatting the numbers of 100,000 cells under one number format: a short
// code and the longest one the spreadsheet programs allow. The code is
// compiled once, so a cell costs about the same under both. And 100,000
// dates, in digits and with the month's name: the names' language is looked
// up once, not for every cell.
#include "import/NumberFormats.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FormattedCells(benchmark::State &state) {
    const int literal = static_cast<int>(state.range(0));
    TNumberFormats formats;
    formats.Define(164, "#,##0.00\"" + QString(literal, QLatin1Char('x')) + "\";(#,##0.00)");
    for (auto _ : state) {
        qsizetype characters = 0;
        for (int i = 0; i < 100000; ++i)
            characters += formats.Text(i * 1.25 - 5000, 164).size();
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_FormattedCells)->Arg(0)->Arg(kMaxNumberFormatCode - 22)->Unit(benchmark::kMillisecond);

void BM_DateCells(benchmark::State &state) {
    TNumberFormats formats;
    formats.Define(164,
                   state.range(0) ? QStringLiteral("d mmmm yyyy") : QStringLiteral("dd.mm.yyyy"));
    for (auto _ : state) {
        qsizetype characters = 0;
        for (int i = 0; i < 100000; ++i)
            characters += formats.Text(40000 + i % 3000, 164).size();
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_DateCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// Table input of a repeatable field with 500 occurrences of 10 subfields:
// opening (the table filled from the record and copied into the grid, the
// columns fitted) and a title-click sort (with its undo snapshot, copied back
// into the grid). Reported: the 95th percentile of one step in milliseconds.
#include "bench/BenchHelpers.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "worksheet/TableInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// Each column takes its subfield code from kCodes by index, so kColumns must stay within the ten
// letters there.
constexpr int kOccurrences = 500;
constexpr int kColumns = 10;
const char kCodes[] = "abcdefghij";

// Builds one offscreen QApplication on the first call and hands back the same one after that. The
// platform variable is set before the static is constructed, so widgets can be made without a
// display.
QApplication &application() {
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Worksheet text: the column count, then for each column its code, its name and blank entries up
// to kSubfieldLineEntries lines.
TSubfieldWorksheet worksheet() {
    TStringList text;
    text.Add(std::to_string(kColumns));
    for (int c = 0; c < kColumns; ++c) {
        text.Add(std::string(1, kCodes[c]));
        text.Add("Подполе " + std::to_string(c + 1));
        // Entries 0 and 1 of each column are the code and the name just added.
        for (int e = 2; e < kSubfieldLineEntries; ++e)
            text.Add(std::string());
    }
    TSubfieldWorksheet ws;
    ParseSubfieldWorksheet(text, ws);
    return ws;
}

// The record holds kOccurrences occurrences of field 910, each with all ten subfields.
TStringList record() {
    TStringList r;
    InitNewRecord(r);
    for (int k = 0; k < kOccurrences; ++k) {
        std::string text;
        for (int c = 0; c < kColumns; ++c)
            text += "^" + std::string(1, kCodes[c]) + "Значение " +
                    std::to_string((k * 7919 + c * 104729) % 100000);
        AddField(r, 910, -1, text);
    }
    return r;
}

void BM_OpenTable(benchmark::State &state) {
    application();
    const TSubfieldWorksheet ws = worksheet();
    const TStringList rec = record();
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        // The time covers filling the table from the record, building the grid and fitting the
        // columns.
        timer.start();
        TTableInput table;
        table.SetWorksheet(ws);
        table.Fill(rec, 910, std::vector<std::string>(kColumns));
        TMyAdvStringGrid grid;
        grid.SetFixedRows(1);
        grid.SetFixedCols(1);
        grid.SetColCount(kColumns + 1);
        // One extra row for the fixed title row.
        grid.SetRowCount(table.RowCount() + 1);
        grid.SetCells(table.Cells());
        grid.resizeColumnsToContents();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["p95_ms"] = benchPercentile(times, 0.95);
}
BENCHMARK(BM_OpenTable)->Unit(benchmark::kMillisecond)->Iterations(20);

// The table is filled once. Each step sorts what the previous step left behind.
void BM_SortTable(benchmark::State &state) {
    application();
    TTableInput table;
    table.SetWorksheet(worksheet());
    table.Fill(record(), 910, std::vector<std::string>(kColumns));
    TMyAdvStringGrid grid;
    grid.SetColCount(kColumns + 1);
    grid.SetRowCount(table.RowCount() + 1);
    std::vector<double> times;
    int column = 1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        table.SaveUndoSnapshot();
        table.SortByColumn(column, 1);
        grid.SetCells(table.Cells());
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // The column cycles through 1 to kColumns: after column 10, 10 % 10 + 1 gives 1.
        column = column % kColumns + 1;
    }
    state.counters["p95_ms"] = benchPercentile(times, 0.95);
}
BENCHMARK(BM_SortTable)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

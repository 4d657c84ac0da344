// The panes' paged views on loopback against the large data set (a catalogue of
// 100,000 textbooks): a page down in the term view and in the record table of
// the title dictionary, a jump to a typed key, and a title sort of 10,000 and
// 100,000 rows read first. The grids are held in memory. Reported: the 50th and 95th
// percentile of one step, the requests it takes and the server's own share of
// the time (from its log).
#include "bench/BenchHelpers.h"
#include "bench/provision/LargeServerFixture.h"
#include "main/DictionView.h"
#include "main/GridAccess.h"
#include "main/GridFill.h"
#include "main/PaneChoice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kPageRows = 20;

provision_bench::Fixture &fixture() {
    static provision_bench::Fixture f;
    return f;
}

QString serverLog() {
    return QDir::tempPath() + QStringLiteral("/kvorn-provision-bench.log");
}

qint64 logEnd() {
    return QFile(serverLog()).size();
}

// Times each step; the server's share and the requests per step beside them.
class StepTimes {
public:
    StepTimes() : log_(logEnd()), requests_(fixture().requests()) {}
    void start() { timer_.start(); }
    void stop() { times_.push_back(static_cast<double>(timer_.nsecsElapsed()) / 1e6); }
    void report(benchmark::State &state) {
        const double n = std::max<double>(1, static_cast<double>(times_.size()));
        state.counters["p50_ms"] = benchPercentile(times_, 0.5);
        state.counters["p95_ms"] = benchPercentile(times_, 0.95);
        state.counters["server_ms"] = serverLogShare(serverLog(), log_).second / n;
        state.counters["requests"] = (fixture().requests() - requests_) / n;
    }

private:
    QElapsedTimer timer_;
    std::vector<double> times_;
    qint64 log_;
    int requests_;
};

bool ready(benchmark::State &state) {
    if (!fixture().problem.empty()) {
        state.SkipWithError(fixture().problem.c_str());
        return false;
    }
    return true;
}

void setUp(TDictionContext &view, TGridModel &grid) {
    view.Grid = &grid;
    view.Database = "KVCAT";
    view.Prefix = "T=";
    view.PagesPerPortion = 3;
}

void BM_TermViewPageDown(benchmark::State &state) {
    if (!ready(state))
        return;
    TGridModel grid(4, kPageRows + 1);
    TDictionContext view;
    setUp(view, grid);
    InitDictionViewMy(view);
    int position = view.ScrollBar.Position;
    StepTimes steps;
    for (auto _ : state) {
        steps.start();
        position = ScrollDictionViewMy(view, kPageDown, position);
        steps.stop();
        if (!view.NextEnabled || grid.Cells(2, kPageRows).isEmpty()) {
            state.PauseTiming();
            LocateDictionTermMy(view, {});
            state.ResumeTiming();
        }
    }
    steps.report(state);
}

void BM_RecordTablePageDown(benchmark::State &state) {
    if (!ready(state))
        return;
    TGridModel grid(3, kPageRows + 1);
    TDictionContext view;
    setUp(view, grid);
    view.Format = TableRowFormat({{"Заглавие", "", "", "v200^a"}, {"Год", "", "", "v210^d"}});
    InitDictionTableMy(view);
    int position = view.ScrollBar.Position;
    StepTimes steps;
    for (auto _ : state) {
        // The grid's own Page Down has taken the selection to the last row;
        // the view then shows that row first.
        grid.SetRow(kPageRows);
        steps.start();
        position = ScrollDictionTable(view, kPageDown, position);
        steps.stop();
    }
    steps.report(state);
}

// A key of two or three capital Cyrillic letters, as a user types one.
std::string randomKey(QRandomGenerator &random) {
    QString key;
    const int length = 2 + static_cast<int>(random.bounded(2));
    for (int i = 0; i < length; ++i)
        key += QChar(0x0410 + static_cast<int>(random.bounded(32)));
    return key.toUtf8().toStdString();
}

void BM_JumpToKey(benchmark::State &state) {
    if (!ready(state))
        return;
    TGridModel grid(4, kPageRows + 1);
    TDictionContext view;
    setUp(view, grid);
    InitDictionViewMy(view);
    QRandomGenerator random(7);
    StepTimes steps;
    for (auto _ : state) {
        const std::string key = randomKey(random);
        steps.start();
        LocateDictionTermMy(view, key);
        steps.stop();
    }
    steps.report(state);
}

// The title sort of a table whose rows (the argument: 10,000 or 100,000) are
// read first: the read and the sort reported apart.
void BM_TitleSortRows(benchmark::State &state) {
    if (!ready(state))
        return;
    TGridModel grid(3, kPageRows + 1);
    TDictionContext view;
    setUp(view, grid);
    view.Format = TableRowFormat({{"Заглавие", "", "", "v200^a"}, {"Год", "", "", "v210^d"}});
    StepTimes reads;
    std::vector<double> sorts;
    int rows = 0;
    for (auto _ : state) {
        TStringList lines;
        int end = 0;
        reads.start();
        ReadDictionRecordsPortion(view.Database, "", view.Prefix, end, view.Format, lines, true,
                                  static_cast<int>(state.range(0)), view.MaxTermPortion);
        reads.stop();
        rows = lines.Count();
        QElapsedTimer sort;
        sort.start();
        SortTableRowsByColumn(lines, 2);
        sorts.push_back(static_cast<double>(sort.nsecsElapsed()) / 1e6);
    }
    reads.report(state);
    state.counters["rows"] = rows;
    state.counters["sort_p50_ms"] = benchPercentile(sorts, 0.5);
    state.counters["sort_p95_ms"] = benchPercentile(sorts, 0.95);
}

} // namespace

BENCHMARK(BM_TermViewPageDown)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_RecordTablePageDown)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_JumpToKey)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_TitleSortRows)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TitleSortRows)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

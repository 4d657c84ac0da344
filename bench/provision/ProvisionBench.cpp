// The provision calculation against the test server over the large data set
// (100,000 textbooks, 2,000 disciplines so that a discipline has about 50
// textbooks, 20,000 contingents, 50,000 readers, seed 1), on loopback with
// the server on its own thread:
//   - store mode over 10,000 textbooks: textbooks per second, requests per
//     textbook, the client thread's CPU time per textbook and the rest of the
//     process's (the server's share);
//   - show mode for one discipline's 50 textbooks, the total rows included.
#include "bench/provision/LargeServerFixture.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "format/FormatBackends.h"
#include "format/Formatter.h"
#include "main/BooksState.h"
#include "provision/CalcKKO.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "testserver/LargeDataSet.h"
#include "testserver/TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

using namespace provision_bench;

Fixture &fixture() {
    static Fixture f;
    return f;
}

const QDate kAutumnDay{2025, 10, 15};

void BM_StoreModeOverTenThousandTextbooks(benchmark::State &state) {
    Fixture &f = fixture();
    if (!f.problem.empty()) {
        state.SkipWithError(f.problem.c_str());
        return;
    }
    constexpr int kTextbooks = 10000;
    TProvisionState &provision = f.state.Provision;
    provision.Records.Clear();
    for (int mfn = 1; mfn <= kTextbooks; ++mfn)
        provision.Records.AddObject(std::to_string(mfn), mfn);
    provision.BriefLines = provision.Records;
    TKKOEngine engine(f.state);
    engine.Today = kAutumnDay;
    double clientCpu = 0, processCpu = 0, wall = 0;
    int requests = 0;
    TStringList noData;
    for (auto _ : state) {
        TStringList protocol;
        std::string halfYear;
        noData.Clear();
        const int before = f.requests();
        const double thread0 = benchCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = benchCpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QElapsedTimer timer;
        timer.start();
        engine.CalcKKO({}, {}, false, true, 693, 692, "2025", state.range(0) != 0, {}, "1", "1",
                       "1", "1", {}, "1", {}, {}, "1", &noData, nullptr, protocol, false, halfYear);
        wall += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        clientCpu += benchCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
        processCpu += benchCpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
        requests += f.requests() - before;
    }
    const double runs = static_cast<double>(state.iterations());
    const double books = kTextbooks * runs;
    state.counters["textbooks_per_s"] = books / wall;
    state.counters["requests_per_textbook"] = requests / books;
    state.counters["client_cpu_ms_per_textbook"] = clientCpu * 1000 / books;
    state.counters["server_cpu_ms_per_textbook"] = (processCpu - clientCpu) * 1000 / books;
    // Records the data set gives no discipline, and writes the server refused.
    int refused = 0;
    for (const auto &line : noData)
        refused += line.text.find(Utf8ToAnsiText("не записано")) != std::string::npos;
    state.counters["records_left_out"] = static_cast<double>(noData.Count() - refused);
    state.counters["writes_refused"] = refused;
}
// Written with the dictionary actualized (as the report run and the batch do
// by default) and without (the server's index left alone).
BENCHMARK(BM_StoreModeOverTenThousandTextbooks)
    ->ArgName("actualize")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_ShowModeForADisciplineWithFiftyTextbooks(benchmark::State &state) {
    Fixture &f = fixture();
    if (!f.problem.empty()) {
        state.SkipWithError(f.problem.c_str());
        return;
    }
    // The first discipline code with at least 50 textbooks.
    TStringList terms;
    TStringList hits;
    RequestTerms("KVCAT", TDictionaryTerm::Of("IDD=", {}), 2000, terms);
    std::string discipline;
    for (int i = 1; i < terms.Count() && discipline.empty(); ++i) {
        if (terms[i].rfind("IDD=", 0) != 0)
            break;
        RequestSearch("KVCAT", SearchTerm({}, terms[i]), 0, 1, "mfn", hits);
        if (StrToIntOrZero(hits[1]) >= 50)
            discipline = terms[i];
    }
    if (discipline.empty()) {
        state.SkipWithError("no discipline has 50 textbooks");
        return;
    }
    TProvisionState &provision = f.state.Provision;
    provision.Records.Clear();
    for (int i = 2; i < 52; ++i)
        provision.Records.AddObject(std::to_string(hits.Objects(i)), hits.Objects(i));
    provision.BriefLines = provision.Records;
    TKKOEngine engine(f.state);
    engine.Today = kAutumnDay;
    engine.Selection.TableWorksheet = "!BOKODISC";
    int requests = 0;
    for (auto _ : state) {
        TStringList protocol;
        std::string halfYear;
        provision.StudentQueries.Clear();
        const int before = f.requests();
        engine.CalcKKO({}, SearchTerm({}, discipline), false, false, 692, 692, {}, false, {}, "1",
                       "1", "1", "1", {}, "1", {}, {}, "1", nullptr, nullptr, protocol, false,
                       halfYear);
        requests = f.requests() - before;
    }
    state.counters["requests"] = requests;
    state.counters["rows"] = engine.Table.RowCount();
}
BENCHMARK(BM_ShowModeForADisciplineWithFiftyTextbooks)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

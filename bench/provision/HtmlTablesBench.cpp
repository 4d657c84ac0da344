// The discipline and faculty provision tables over the large data set (100,000
// textbooks, 2,000 disciplines, seed 1), on loopback with the server on its
// own thread: time end to end, requests, and the client thread's CPU time
// against the rest of the process's (the server's share).
#include "bench/provision/LargeServerFixture.h"
#include "provision/DisciplineTable.h"
#include "provision/FacultyTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

using namespace provision_bench;

Fixture &fixture() {
    static Fixture f;
    return f;
}

using TBuilder = THtmlTableResult (*)(TBooksState &, const THtmlTableArgs &);

void runTable(benchmark::State &state, const char *name, TBuilder build,
              const TSearchQuery &selection) {
    Fixture &f = fixture();
    if (!f.problem.empty()) {
        state.SkipWithError(f.problem.c_str());
        return;
    }
    QTemporaryDir out;
    THtmlTableArgs args;
    args.Database = "KVCAT";
    args.Databases.Append("KVCAT");
    args.HalfYear = "0";
    args.SelectionQuery = selection;
    args.OutputFile = out.filePath("page.html");
    f.state.CurrentPane = kLinkPane;
    double clientCpu = 0, processCpu = 0, wall = 0;
    int requests = 0;
    bool written = true;
    for (auto _ : state) {
        const int before = f.requests();
        const double thread0 = benchCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = benchCpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QElapsedTimer timer;
        timer.start();
        written = build(f.state, args).Written && written;
        wall += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        clientCpu += benchCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
        processCpu += benchCpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
        requests += f.requests() - before;
    }
    if (!written)
        state.SkipWithError("no page was written");
    // KV_BENCH_PAGES=folder keeps each page there, to compare runs byte for byte.
    if (const QString keep = qEnvironmentVariable("KV_BENCH_PAGES"); !keep.isEmpty()) {
        const QString kept = keep + QStringLiteral("/") + QString::fromLatin1(name) +
                             QStringLiteral(".html");
        QFile::remove(kept);
        QFile::copy(args.OutputFile, kept);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["seconds"] = wall / runs;
    state.counters["requests"] = requests / runs;
    state.counters["client_cpu_s"] = clientCpu / runs;
    state.counters["server_cpu_s"] = (processCpu - clientCpu) / runs;
    state.counters["client_share_pct"] = wall > 0 ? clientCpu / wall * 100 : 0;
}

// Every textbook of the data set with a discipline.
void BM_DisciplineTable(benchmark::State &state) {
    runTable(state, "discipline", BuildDisciplineProvisionTable, {});
}
BENCHMARK(BM_DisciplineTable)->Unit(benchmark::kSecond)->Iterations(1);

// The textbooks of one faculty (a twentieth of the catalogue): its first
// search stays within the server's time bound on a busy machine.
void BM_DisciplineTableOneFaculty(benchmark::State &state) {
    runTable(state, "discipline-faculty", BuildDisciplineProvisionTable, SearchTerm("FAK=", "Ф01"));
}
BENCHMARK(BM_DisciplineTableOneFaculty)->Unit(benchmark::kSecond)->Iterations(1);

// Every faculty of the data set.
void BM_FacultyTable(benchmark::State &state) {
    runTable(state, "faculty", BuildFacultyProvisionTable, {});
}
BENCHMARK(BM_FacultyTable)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

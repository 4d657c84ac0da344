// The global-correction engine over the large data set (seed 1): a job of
// three statements over its first N catalogue records (second argument;
// 100,000 is the whole catalogue) in portions of [Main] MaxPortionGlob
// (default 10), sent as MFN lists (first argument 0) or as ranges of the
// whole database (first argument 1, every record), through the request window to the test
// server on a thread of its own. Reported: records per second end to end, the
// CPU time of the workstation's thread (engine, answer parser, request window)
// and of the server's thread, and the workstation's share of the server's
// time. The test server writes only the records a job changes, so every
// repetition (and every argument after the first, over the same data) writes
// a value of its own into field 999: each figure is a write of every record it
// names, never a read-only pass. A second benchmark parses answers alone: the
// parser's cost per record.
#include "bench/BenchHelpers.h"
#include "bench/testserver/BenchServer.h"
#include "main/BooksState.h"
#include "main/GlobalCorrection.h"
#include "main/GlobalCorrectionProtocol.h"
#include "server/Login.h"
#include "server/WaitForm.h"
#include "testserver/LargeDataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <pthread.h>

namespace {

// The large data set, written once.
struct LargeData {
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/large");
    bool ok = false;
    LargeData() {
        QString error;
        ok = kvts::writeLargeDataSet(QStringLiteral(KV_SOURCE_DIR "/testserver/data"), folder, 1,
                                     kvts::LargeDataSizes(), error);
    }
};

LargeData &largeData() {
    static LargeData data;
    return data;
}

// A field replaced by the record's control number and the run's own stamp,
// and a subfield set in every copy entry.
TStringList jobLines(int stamp) {
    TStringList job;
    for (const char *line : {"0", "DEL", "999", "*", "", "", "ADD", "999", ""})
        job.Append(line);
    job.Append("v903,' " + std::to_string(stamp) + "'");
    for (const char *line : {"", "ADD", "910^K", "*", "'1'", ""})
        job.Append(line);
    return job;
}

// A new stamp for every run in this process.
int nextStamp() {
    static int stamp = 0;
    return ++stamp;
}

void BM_JobOverLargeCatalogue(benchmark::State &state) {
    if (!largeData().ok) {
        state.SkipWithError("the data set could not be written");
        return;
    }
    BenchServerThread server(largeData().folder,
                             QDir::tempPath() + QStringLiteral("/kvorn-correction-bench.log"));
    if (server.port() == 0) {
        state.SkipWithError("the test server did not start");
        return;
    }
    TWaitForm window;
    WaitForm = &window;
    TStringList answer;
    if (ConnectToServer("127.0.0.1", std::to_string(server.port()), "K", "LIBRARIAN", "lib",
                        answer) != 1) {
        state.SkipWithError("the login failed");
        return;
    }
    TBooksState books;
    TGlobalCorrectionJob job;
    job.PortionSize = books.Settings.Int(Key("MaxPortionGlob"));
    job.Database = "KVCAT";
    const bool wholeDatabase = state.range(0) == 1;
    const int count = wholeDatabase ? 100000 : static_cast<int>(state.range(1));
    double wall = 0, client = 0, serverCpu = 0;
    int records = 0;
    for (auto _ : state) {
        TStringList mfns;
        if (wholeDatabase) {
            mfns.Append("0");
        } else {
            mfns.Append(std::to_string(count));
            for (int mfn = 1; mfn <= count; ++mfn)
                mfns.Append(std::to_string(mfn));
        }
        job.MfnList = &mfns;
        job.JobText = InlineJobText(jobLines(nextStamp()));
        TStringList protocol;
        TGlobalCorrectionReport report;
        const double clientStart = benchCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double serverStart = benchCpuSeconds(server.cpuClock());
        QElapsedTimer timer;
        timer.start();
        const int result = ExecuteGlobalCorrection(books, nullptr, job, protocol, nullptr, &report);
        wall += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        client += benchCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - clientStart;
        serverCpu += benchCpuSeconds(server.cpuClock()) - serverStart;
        records += report.Processed;
        if (result != 0 || report.Processed != count) {
            state.SkipWithError("the job did not go through every record");
            break;
        }
        if (report.Changed != count) {
            state.SkipWithError("the job did not change every record");
            break;
        }
    }
    WaitForm = nullptr;
    state.counters["records_per_s"] = wall > 0 ? records / wall : 0;
    state.counters["client_cpu_s"] = client;
    state.counters["server_cpu_s"] = serverCpu;
    state.counters["client_share_of_server"] = serverCpu > 0 ? client / serverCpu : 0;
    state.counters["portion"] = job.PortionSize;
}
// In portions of 10 the whole catalogue takes the test server many minutes a
// run; the short list gives the figures sooner.
BENCHMARK(BM_JobOverLargeCatalogue)
    ->Args({0, 5000})
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The answer to one portion of 10 records, as the test server writes it.
TStringList portionAnswer() {
    TStringList answer;
    answer.Append("10");
    for (int mfn = 1; mfn <= 10; ++mfn)
        answer.Append("DBN=KVCAT#MFN=" + std::to_string(mfn) +
                      "#STATUS=0#UPDATE=0#UPDUF=0#GBL_PROTOCOL=Добавлен контингент");
    return answer;
}

void BM_ParsePortionAnswer(benchmark::State &state) {
    const TStringList answer = portionAnswer();
    TStringList lines;
    TStringList jobLines;
    for (auto _ : state) {
        jobLines.Clear();
        benchmark::DoNotOptimize(
            ParseGlobalCorrectionProtocol(answer, &lines, jobLines, false, true));
    }
    state.counters["records_per_s"] = benchmark::Counter(
        10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParsePortionAnswer);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The global-correction engine over the large data set (seed 1): a job of
// three statements over its first N catalogue records (second argument;
// 100,000 is the whole catalogue) in portions of [Main] MaxPortionGlob
// (default 10), sent as MFN lists (first argument 0) or as ranges of the
// whole database (first argument 1, every record), through the request window to the test
// server on a thread of its own. The third argument adds a PROT statement, a
// repeat group as the sample's vAdd83 writes its follow-ups: 0 none, 1 one
// that writes a follow-up line for every record (so that every record's lines
// are checked against the statements' lines the server formats over it; the
// follow-ups themselves are not run), 2 the same statement writing a plain
// line instead (the job without follow-up lines), 3 one whose follow-up line
// no record gives (its lines are asked for, and nothing is checked), 4 one
// that writes a follow-up line for every discipline line of a record (field
// 691: one to four a record, about 2.6 on average), 5 the same writing plain
// lines.
// Reported: records per second end to end, the
// CPU time of the workstation's thread (engine, answer parser, request window)
// and of the server's thread, and the workstation's share of the server's
// time. The test server writes only the records a job changes, so every
// repetition (and every argument after the first, over the same data) writes
// a value of its own into field 999: each figure is a write of every record it
// names, never a read-only pass. A second benchmark parses answers alone: the
// parser's cost per record; a third merges N distinct follow-up lines.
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
// and a subfield set in every copy entry; then the PROT statement of the
// third argument: a line for each occurrence of field 903 (the control
// number, one a record) that names the record, a follow-up line (1, 3 over
// field 9999, which no record has) or a plain one (2); or a line for each
// discipline line (field 691), a follow-up line (4) or a plain one (5).
TStringList jobLines(int stamp, int protocol) {
    TStringList job;
    for (const char *line : {"0", "DEL", "999", "*", "", "", "ADD", "999", ""})
        job.Append(line);
    job.Append("v903,' " + std::to_string(stamp) + "'");
    for (const char *line : {"", "ADD", "910^K", "*", "'1'", ""})
        job.Append(line);
    const char *prot[] = {
        nullptr,
        "(if p(v903) then 'LINKCORRTASK=BenchNext%DBN=KVCAT%QUERY=\"I='v903'\"%'/ fi)",
        "(if p(v903) then 'BENCHLINE TASK=BenchNext%DBN=KVCAT%QUERY=\"I='v903'\"%'/ fi)",
        "(if p(v9999) then 'LINKCORRTASK=BenchNext%DBN=KVCAT%QUERY=\"I='v9999'\"%'/ fi)",
        "(if p(v691) then 'LINKCORRTASK=BenchNext%DBN=KVCAT%QUERY=\"I='v691^I'\"%V991='v691^F'%'/ "
        "fi)",
        "(if p(v691) then 'BENCHLINE "
        "TASK=BenchNext%DBN=KVCAT%QUERY=\"I='v691^I'\"%V991='v691^F'%'/ "
        "fi)",
    };
    if (prot[protocol]) {
        job.Append("PROT");
        job.Append(prot[protocol]);
    }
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
    const int protLines = static_cast<int>(state.range(2));
    // The follow-up lines are collected and checked, not run.
    job.ProtocolMode = kProtocolNoFollowUps;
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
        job.JobText = InlineJobText(jobLines(nextStamp(), protLines));
        TStringList protocol;
        TStringList errors;
        TGlobalCorrectionReport report;
        const double clientStart = benchCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double serverStart = benchCpuSeconds(server.cpuClock());
        QElapsedTimer timer;
        timer.start();
        const int result = ExecuteGlobalCorrection(books, nullptr, job, protocol, &errors, &report);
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
        // A record whose lines were refused is named among the errors.
        if (!errors.IsEmpty() || (protLines == 1 && books.FollowUpTasks.Count() != count) ||
            (protLines == 4 && books.FollowUpTasks.Count() <= count)) {
            state.SkipWithError("not every record's follow-up lines were taken");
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
    ->Args({0, 5000, 0})
    ->Args({0, 100000, 0})
    ->Args({1, 100000, 0})
    ->Args({0, 100000, 2})
    ->Args({0, 100000, 1})
    ->Args({0, 100000, 3})
    ->Args({0, 100000, 5})
    ->Args({0, 100000, 4})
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

// N distinct follow-up lines of one task, as a run over N records collects
// them (each its own query and value), checked and merged into the one job
// that runs them. Reported per line: the merge's cost grows with N alone.
void BM_MergeDistinctFollowUps(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    TStringList job;
    job.Append("0");
    job.Append("PROT");
    job.Append("'LINKCORRTASK=BenchNext%DBN=KVCAT%QUERY=\"I='v903'\"%V991='v903'%'");
    const TFormatQueryShape shape = TaskQueryShape(job);
    TStringList lines;
    for (int i = 0; i < count; ++i)
        lines.Append("TASK=BenchNext%DBN=KVCAT%QUERY=\"I=" + std::to_string(100000 + i) +
                     "\"%V991=" + std::to_string(100000 + i) + "%");
    for (auto _ : state) {
        const TCheckedFollowUps checked = CheckFollowUpLines(lines, shape);
        const std::vector<TFollowUpTask> tasks = MergeFollowUpTasks(checked.Accepted, nullptr);
        if (tasks.size() != 1) {
            state.SkipWithError("the lines were not merged into one job");
            break;
        }
        benchmark::DoNotOptimize(tasks);
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MergeDistinctFollowUps)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

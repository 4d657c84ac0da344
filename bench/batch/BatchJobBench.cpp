// A batch job with its parameter over 10,000 marked catalogue records of the
// large data set (seed 1), run as the batch-job window runs it (job file,
// parameter, composition with the field 991 statements, the engine in
// portions of [Main] MaxPortionGlob) through the request window to the test
// server on a thread of its own. Reported: records per second end to end, the
// workstation thread's CPU time per record and its share of the server's time.
#include "batch/BatchRun.h"
#include "bench/BenchHelpers.h"
#include "bench/testserver/BenchServer.h"
#include "main/BooksState.h"
#include "main/GlobalCorrection.h"
#include "server/Login.h"
#include "server/WaitForm.h"
#include "testserver/LargeDataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

struct LargeData {
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/large");
    bool ok = false;
    LargeData() {
        QString error;
        ok = kvts::writeLargeDataSet(QStringLiteral(KV_SOURCE_DIR "/testserver/data"), folder, 1,
                                     kvts::LargeDataSizes(), error);
        // The job: its value in field 999 and a subfield of every copy entry.
        QFile job(folder + QStringLiteral("/databases/KVCAT/BenchJob.gbl"));
        ok = ok && job.open(QIODevice::WriteOnly) &&
             job.write("1\nЗначение\nЗначение\nDEL\n999\n*\n\n\nADD\n999\n\n'%1'\n\n"
                       "ADD\n910^K\n*\n'1'\n\n") > 0;
    }
};

// No window: no dialogs, no protocol window.
class Host : public TBatchJobHost {
public:
    TGlobalCorrectionView *CorrectionView() override { return nullptr; }
    bool EditWorksheetParameter(const std::string &, const std::string &, const QString &,
                                std::string &) override {
        return false;
    }
    bool ChooseMenuValue(const std::string &, const QString &, std::string &) override {
        return false;
    }
    QString ProtocolFileName() override { return {}; }
    void ShowProtocol(const QString &, const QStringList &) override {}
    TLinkCorrection *LinkCorrection() override { return nullptr; }
    bool PickDisciplines(const std::string &, const TStringList &, std::vector<int> &) override {
        return false;
    }
    void SetWaitCursor(bool) override {}
};

void BM_BatchJobOverMarkedRecords(benchmark::State &state) {
    static LargeData data;
    if (!data.ok) {
        state.SkipWithError("the data set could not be written");
        return;
    }
    BenchServerThread server(data.folder,
                             QDir::tempPath() + QStringLiteral("/kvorn-batch-bench.log"));
    TWaitForm window;
    WaitForm = &window;
    TStringList answer;
    if (server.port() == 0 || ConnectToServer("127.0.0.1", std::to_string(server.port()), "K",
                                              "LIBRARIAN", "lib", answer) != 1) {
        state.SkipWithError("the test server did not start or the login failed");
        return;
    }
    TBooksState books;
    books.Pane(kLeftPane).DbName = "KVCAT";
    TBatchState batch;
    Host host;
    const int count = static_cast<int>(state.range(0));
    double wall = 0, client = 0, serverCpu = 0;
    for (auto _ : state) {
        std::vector<int> mfns;
        for (int mfn = 1; mfn <= count; ++mfn)
            mfns.push_back(mfn);
        PrepareBatchJob(batch, {}, "BenchJob", mfns, false);
        TBatchRunOptions options;
        options.JobName = "BenchJob";
        options.ProtocolMode = 2;
        const double clientStart = benchCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double serverStart = benchCpuSeconds(server.cpuClock());
        QElapsedTimer timer;
        timer.start();
        const int result = RunBatchJob(books, batch, host, options);
        wall += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        client += benchCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - clientStart;
        serverCpu += benchCpuSeconds(server.cpuClock()) - serverStart;
        if (result != 1) {
            state.SkipWithError("the job did not run");
            break;
        }
    }
    WaitForm = nullptr;
    state.counters["records_per_s"] = wall > 0 ? count / wall : 0;
    state.counters["client_ms_per_record"] = client * 1000 / count;
    state.counters["server_cpu_s"] = serverCpu;
    state.counters["wall_over_server"] = serverCpu > 0 ? wall / serverCpu : 0;
}

BENCHMARK(BM_BatchJobOverMarkedRecords)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

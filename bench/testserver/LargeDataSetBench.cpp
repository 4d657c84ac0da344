// Test server figures over the large data set (100,000 textbooks, 5,000
// disciplines, 20,000 contingents, 50,000 readers, seed 1): loading it (time,
// peak memory against the bytes on disk) and a global-correction job of three
// statements over the catalogue in portions of 100, counted on the server
// side (records per second), with the dictionary actualized as the
// workstation asks (and, for reference, without), at 10,000 and 100,000
// textbooks, and with every record journaled as a writable folder does; and
// the rewrite of the records file that a writable folder makes once no
// request has come for a second, during which no client is answered.
#include "LoadMeasure.h"
#include "testserver/LargeDataSet.h"
#include "testserver/ServerCore.h"
#include "testserver/TestServer.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString folder = dir.path() + "/large";
    qint64 recordBytes = 0;
    bool ok = false;
    explicit Fixture(int textbooks) {
        QString error;
        kvts::LargeDataSizes sizes;
        sizes.textbooks = textbooks;
        ok = kvts::writeLargeDataSet(QStringLiteral(KV_SOURCE_DIR "/testserver/data"), folder, 1,
                                     sizes, error);
        QDirIterator records(folder + "/records", QDir::Files);
        while (records.hasNext())
            recordBytes += QFileInfo(records.next()).size();
    }
};

// One data set per number of textbooks, written once.
Fixture &fixture(int textbooks = kvts::LargeDataSizes().textbooks) {
    static std::map<int, std::unique_ptr<Fixture>> sets;
    auto &f = sets[textbooks];
    if (!f)
        f = std::make_unique<Fixture>(textbooks);
    return *f;
}

kvts::Request request(const std::string &command, const std::string &params, int query) {
    kvts::Request r;
    const QByteArray text =
        QByteArray::fromStdString(command + "\nK\n" + command + "\n4711\n" + std::to_string(query) +
                                  "\nlib\nLIBRARIAN\n\n\n\n" + params);
    kvts::parseRequestText(text, r);
    return r;
}

void BM_LoadLargeDataSet(benchmark::State &state) {
    if (!fixture().ok) {
        state.SkipWithError("the data set could not be written");
        return;
    }
    kvts::bench::measureLoad(state, fixture().folder, static_cast<double>(fixture().recordBytes));
}
BENCHMARK(BM_LoadLargeDataSet)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The job: a field replaced by the record's control number, a subfield set in
// every copy entry, and a condition that keeps both only for records with
// copies; the first pass writes every record, later ones find nothing to change.
const char *const kJob = "!0\x1F\x1E"
                         "DEL\x1F\x1E"
                         "999\x1F\x1E*\x1F\x1E\x1F\x1E\x1F\x1E"
                         "ADD\x1F\x1E"
                         "999\x1F\x1E\x1F\x1Ev903\x1F\x1E\x1F\x1E"
                         "ADD\x1F\x1E"
                         "910^K\x1F\x1E*\x1F\x1E'1'\x1F\x1E\x1F\x1E";

// Arguments: textbooks in the data set, records of the catalogue the job goes
// over (0: all of them), the actualize flag ("1" as the workstation sends),
// and whether the folder is writable (each record then journaled before the
// request is answered).
void BM_JobOverCatalogue(benchmark::State &state) {
    Fixture &data = fixture(static_cast<int>(state.range(0)));
    if (!data.ok) {
        state.SkipWithError("the data set could not be written");
        return;
    }
    const std::string actualize = state.range(2) ? "1" : "0";
    int records = 0;
    const bool journaled = state.range(3) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Journaled: a writable copy, every record written going into the journal.
        QTemporaryDir copy;
        const QString folder = journaled ? copy.path() + "/data" : data.folder;
        if (journaled && !kvts::copyFolder(data.folder, folder)) {
            state.SkipWithError("the data set could not be copied");
            return;
        }
        auto core = std::make_unique<kvts::ServerCore>();
        QString error;
        if (!core->open(folder, journaled, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        int query = 0;
        core->handle(request("A", "LIBRARIAN\nlib", ++query));
        records = core->database("KVCAT")->recordCount();
        if (state.range(1) > 0)
            records = std::min(records, static_cast<int>(state.range(1)));
        state.ResumeTiming();
        constexpr int kPortion = 100;
        for (int first = 1; first <= records; first += kPortion) {
            const int count = std::min(kPortion, records - first + 1);
            std::string params = "KVCAT\n";
            params += actualize;
            params += "\n";
            params += kJob;
            params += "\n\n0\n0\n\n";
            params += std::to_string(count);
            for (int mfn = first; mfn < first + count; ++mfn) {
                params += '\n';
                params += std::to_string(mfn);
            }
            const kvts::Reply reply = core->handle(request("5", params, ++query));
            if (reply.lines.Count() != count + 1) {
                state.SkipWithError("a portion was not processed whole");
                return;
            }
        }
        state.PauseTiming();
        core.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = records;
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(records) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
// The first pass writes every record; each iteration starts from the data set as written.
BENCHMARK(BM_JobOverCatalogue)
    ->ArgNames({"textbooks", "records", "actualize", "journaled"})
    ->Args({10000, 0, 1, 0})
    ->Args({100000, 5000, 1, 0})
    ->Args({100000, 0, 1, 0})
    ->Args({100000, 0, 0, 0})
    ->Args({100000, 0, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The rewrite of the catalogue's records file that a writable folder makes
// once no request has come for a second (its journal then folded in): no
// request is answered while it runs. One record written first, so that there
// is a journal; reported: the records file's size and the time the rewrite
// holds the server.
void BM_QuietSecondRewrite(benchmark::State &state) {
    Fixture &data = fixture(static_cast<int>(state.range(0)));
    if (!data.ok) {
        state.SkipWithError("the data set could not be written");
        return;
    }
    QTemporaryDir copy;
    const QString folder = copy.path() + "/data";
    if (!kvts::copyFolder(data.folder, folder)) {
        state.SkipWithError("the data set could not be copied");
        return;
    }
    kvts::ServerCore core;
    QString error;
    if (!core.open(folder, true, error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    int query = 0;
    core.handle(request("A", "LIBRARIAN\nlib", ++query));
    for (auto _ : state) {
        state.PauseTiming();
        const kvts::Reply written = core.handle(request("D",
                                                        "KVCAT\n0\n1\n0#0\x1F\x1E"
                                                        "0#0\x1F\x1E"
                                                        "200#^AЗапись журнала",
                                                        ++query));
        if (written.returnCode <= 0) {
            state.SkipWithError("the record was not written");
            return;
        }
        state.ResumeTiming();
        core.compactWhenIdle(std::chrono::milliseconds(0));
    }
    state.counters["records_file_MB"] =
        static_cast<double>(QFileInfo(core.database("KVCAT")->recordsFile()).size()) / 1e6;
}
BENCHMARK(BM_QuietSecondRewrite)
    ->ArgNames({"textbooks"})
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

// Test server figures over the large data set (100,000 textbooks, 5,000
// disciplines, 20,000 contingents, 50,000 readers, seed 1): loading it (time,
// peak memory against the bytes on disk) and a global-correction job of three
// statements over the 100,000 catalogue records in portions of 100, counted
// on the server side (records per second).
#include "LoadMeasure.h"
#include "testserver/LargeDataSet.h"
#include "testserver/ServerCore.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString folder = dir.path() + "/large";
    qint64 recordBytes = 0;
    bool ok = false;
    Fixture() {
        QString error;
        ok = kvts::writeLargeDataSet(QStringLiteral(KV_SOURCE_DIR "/testserver/data"), folder, 1,
                                     kvts::LargeDataSizes(), error);
        QDirIterator records(folder + "/records", QDir::Files);
        while (records.hasNext())
            recordBytes += QFileInfo(records.next()).size();
    }
};

Fixture &fixture() {
    static Fixture f;
    return f;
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

void BM_JobOverLargeCatalogue(benchmark::State &state) {
    if (!fixture().ok) {
        state.SkipWithError("the data set could not be written");
        return;
    }
    kvts::ServerCore core;
    QString error;
    if (!core.open(fixture().folder, false, error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    int query = 0;
    core.handle(request("A", "LIBRARIAN\nlib", ++query));
    const int records = core.database("KVCAT")->recordCount();
    constexpr int kPortion = 100;
    for (auto _ : state) {
        for (int first = 1; first <= records; first += kPortion) {
            std::string params =
                std::string("KVCAT\n0\n") + kJob + "\n\n0\n0\n\n" + std::to_string(kPortion);
            for (int mfn = first; mfn < first + kPortion && mfn <= records; ++mfn)
                params += "\n" + std::to_string(mfn);
            const kvts::Reply reply = core.handle(request("5", params, ++query));
            if (reply.lines.Count() != kPortion + 1) {
                state.SkipWithError("a portion was not processed whole");
                return;
            }
        }
    }
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(records) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JobOverLargeCatalogue)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Report figures over the large data set (100,000 textbooks, seed 1) on
// loopback, the test server on a thread of its own:
// - a statistics template of 10 rows (one faculty each) and 5 columns (titles,
//   copies, extramural copies, branch copies, students of the stored values),
//   end to end: the template run, the server's table over the work records,
//   the RTF through the project's RTF layer, the work records deleted; with the
//   number of requests;
// - the work database preparation over every textbook (the key format of the
//   sample's KOLISTBOOK.srw: one key per discipline code), with the keys, the
//   records written and the requests, and the deletion of those records.
#include "bench/WidgetBenchMain.h"
#include "bench/testserver/BenchServer.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "provision/ReportOutput.h"
#include "provision/StatTemplates.h"
#include "provision/WorkPrep.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "testserver/LargeDataSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The template and the work database's table of the benchmark.
void writeBenchFiles(const QString &folder) {
    QString smf = QStringLiteral("[ROWQRY]\n");
    QString text = QStringLiteral("[FLDTEXT]\n");
    for (int f = 1; f <= 10; ++f) {
        const QString code = QStringLiteral("Ф%1").arg(f, 2, 10, QLatin1Char('0'));
        smf += QStringLiteral("'\"FAK=%1\"'\n").arg(code);
        text += QStringLiteral("'Факультет %1'\n").arg(code);
    }
    smf += text;
    smf += QStringLiteral("[FLDSUM]\n"
                          "'1'\n"
                          "f(rsum((if v910^a='U' then v910^1,' ' fi)),0,0)\n"
                          "f(rsum((if v910^a='U' and p(v910^t) then v910^1,' ' fi)),0,0)\n"
                          "f(rsum((if v910^a='C' then v910^1,' ' fi)),0,0)\n"
                          "f(rsum((v693^E,' ')),0,0)\n");
    QFile out(folder + QStringLiteral("/databases/KVCAT/KoBench.smf"));
    out.open(QIODevice::WriteOnly);
    out.write(smf.toUtf8());
    QFile table(folder + QStringLiteral("/databases/WORK/KoBench.tbl"));
    table.open(QIODevice::WriteOnly);
    table.write(QStringLiteral("TITLE 'Факультеты'\n"
                               "COLUMN 3000 | Факультет | v1\n"
                               "COLUMN 1200 | Названий | v2\n"
                               "COLUMN 1200 | Экземпляров | v3\n"
                               "COLUMN 1200 | З/О | v4\n"
                               "COLUMN 1200 | Филиал | v5\n"
                               "COLUMN 1200 | Студентов | v6\n"
                               "SORT v1\n"
                               "TOTAL Всего | Названий | Экземпляров | З/О | Филиал | Студентов\n")
                    .toUtf8());
}

// The data set, written once, and the server over it on its own thread.
class Server {
public:
    Server() {
        QString error;
        if (!kvts::writeLargeDataSet(QStringLiteral(KV_SOURCE_DIR "/testserver/data"), folder_, 1,
                                     kvts::LargeDataSizes(), error))
            return;
        writeBenchFiles(folder_);
        server_ = std::make_unique<BenchServerThread>(folder_,
                                                      dir_.path() + QStringLiteral("/server.log"));
    }
    quint16 port() const { return server_ ? server_->port() : 0; }

private:
    QTemporaryDir dir_;
    QString folder_ = dir_.path() + QStringLiteral("/large");
    std::unique_ptr<BenchServerThread> server_;
};

Server &server() {
    static Server s;
    return s;
}

// The request window logged in to the server.
class Client {
public:
    Client() {
        msgbox::resetForTest();
        TWaitForm::setProgramTerminator([] {});
        WaitForm = &wait_;
        TStringList answer;
        ok_ = ConnectToServer("127.0.0.1", std::to_string(server().port()), "K", "LIBRARIAN", "lib",
                              answer) == 1 &&
              answer[0] == "0";
    }
    ~Client() { WaitForm = nullptr; }
    bool ok() const { return ok_; }
    int queries() const { return StrToIntOrZero(wait_.QueryNumber); }

private:
    TWaitForm wait_;
    bool ok_ = false;
};

// A client logged in to the server; none, the benchmark skipped, when the
// server or the login failed.
std::unique_ptr<Client> loggedInClient(benchmark::State &state) {
    if (server().port() == 0) {
        state.SkipWithError("the large data set or its server could not be made");
        return nullptr;
    }
    auto client = std::make_unique<Client>();
    if (!client->ok()) {
        state.SkipWithError("no login");
        return nullptr;
    }
    return client;
}

void BM_StatisticsTemplate10x5(benchmark::State &state) {
    const std::unique_ptr<Client> client = loggedInClient(state);
    if (!client)
        return;
    QTemporaryDir out;
    int requests = 0;
    int stored = 0;
    for (auto _ : state) {
        ClearServerFileCache();
        const int before = client->queries();
        TSmfRequest request;
        request.Table = "KoBench";
        request.Database = "KVCAT";
        request.WorkDatabase = "WORK";
        const TSmfResult result = BuildSmfReport(request);
        TReportOutputFile file(out.filePath(QStringLiteral("bench.rtf")));
        if (result.Rtf.empty() || !SaveRtfReport(NormalizedReportRtf(result.Rtf), file)) {
            state.SkipWithError("no table");
            return;
        }
        requests = client->queries() - before;
        stored = result.RowsStored;
    }
    state.counters["requests"] = requests;
    state.counters["rows_stored"] = stored;
}
BENCHMARK(BM_StatisticsTemplate10x5)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WorkPreparation100000(benchmark::State &state) {
    const std::unique_ptr<Client> client = loggedInClient(state);
    if (!client)
        return;
    TWorkPrepResult result;
    for (auto _ : state) {
        ClearServerFileCache();
        const int before = client->queries();
        TWorkPrepRequest request;
        request.Table = "KOLISTBOOK";
        request.Database = "KVCAT";
        request.Query = TSearchQuery("\"CIKLD=$\"");
        request.WorkDatabase = "WORK";
        request.AdditionalDatabases.Append("KVCAT");
        result = PrepareWorkDatabase(request);
        result.Requests = client->queries() - before;
    }
    state.counters["keys"] = result.KeysFound;
    state.counters["distinct"] = result.DistinctKeys;
    state.counters["written"] = result.RecordsWritten;
    state.counters["requests"] = result.Requests;
}
BENCHMARK(BM_WorkPreparation100000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv) {
    return runWidgetBenchmarks(argc, argv);
}

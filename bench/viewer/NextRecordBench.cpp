// The record viewer's "next record" on loopback against the test server with
// the sample catalogue, shown as an HTML page (format FULLW), and the time of
// each step:
//   read      the portion read when the record lies beyond the one held (the
//             "G" requests of the records and of their "(v691/)" portion);
//   analogues the analogue look-up of the shown record (a "G" request);
//   server    of those, the time the server spent answering (its log);
//   process   the page's post-processing (images to cache files, KVORN elements);
//   render    writing the page into the browser until it has loaded.
// BM_NextRecordSteps runs the steps one by one as the window does, for the
// default portion of 10 and for a portion of 1 (a request for every record);
// BM_NextRecordWindow clicks the window's "Следующая" and waits for the page;
// BM_RenderOnly writes one page again and again to tell the browser's own floor
// from the viewer's: a minimal page and the first record's page through the
// viewer's browser, and the minimal page through a plain view's setHtml.
// Figures are milliseconds: p50 and p95 of each step over the iterations.
#include "bench/BenchHelpers.h"
#include "bench/WidgetBenchMain.h"
#include "bench/testserver/BenchServer.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "format/FormatBackends.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "viewer/RecordViewer.h"
#include "viewer/ui/FormForEntryMemo.h"
#include "viewer/ui/NavigatorSchemes.h"
#include "viewer/ui/RecordViewerEntry.h"
#include "viewer/ui/ViewerBrowser.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <vector>

namespace {

// The milliseconds the server logged for the requests since the last call.
class ServerLog {
public:
    explicit ServerLog(const QString &path) : path_(path) {}
    double takeMs() { return serverLogShare(path_, position_).second; }

private:
    QString path_;
    qint64 position_ = 0;
};

double ms(const QElapsedTimer &timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Logged in beside the server, the work folder a temporary one.
class Session {
public:
    Session()
        : server_(benchSampleData(), log_.path() + QStringLiteral("/server.log")),
          log_file_(nullptr) {
        msgbox::setBackend([](const msgbox::Request &) { return msgbox::Ok; });
        TWaitForm::setProgramTerminator([] {});
        WaitForm = &waitForm_;
        TStringList answer;
        ok_ = server_.port() != 0 && ConnectToServer("127.0.0.1", std::to_string(server_.port()),
                                                     "K", "LIBRARIAN", "lib", answer) == 1;
        UseServerForFormats();
        WorkstationIni().SetStrings({});
        WorkstationIni().WriteString("Main", "Workdir", WideToAnsi(work_.path()) + "/");
        log_file_ = std::make_unique<ServerLog>(log_.path() + QStringLiteral("/server.log"));
        TStringList next;
        RequestMaxMfn("KVCAT", next);
        records_ = StrToIntOrZero(next[0]) - 1;
    }
    ~Session() {
        ClearServerFileCache();
        WaitForm = nullptr;
    }
    bool ok() const { return ok_ && records_ > 0; }
    ServerLog &log() { return *log_file_; }

    // Every catalogue record, in order, shown by the full description.
    TViewerInput input() const {
        TViewerInput in;
        in.ViewMode = 1;
        in.Database = "KVCAT";
        in.Mfns.Append(std::to_string(records_));
        for (int mfn = 1; mfn <= records_; ++mfn)
            in.Mfns.Append(std::to_string(mfn));
        in.DisplayFormats.Append(Utf8ToAnsiText("FULLW - Полное описание"));
        return in;
    }

private:
    QTemporaryDir log_;
    QTemporaryDir work_;
    BenchServerThread server_;
    TWaitForm waitForm_;
    std::unique_ptr<ServerLog> log_file_;
    bool ok_ = false;
    int records_ = 0;
};

void report(benchmark::State &state, const std::map<std::string, std::vector<double>> &samples) {
    for (const auto &[step, values] : samples) {
        state.counters[step + "_p50"] = benchPercentile(values, 0.5);
        state.counters[step + "_p95"] = benchPercentile(values, 0.95);
    }
}

void BM_NextRecordSteps(benchmark::State &state) {
    Session session;
    if (!session.ok()) {
        state.SkipWithError("no test server");
        return;
    }
    TWorkstationSettings settings;
    settings.SetInt(Key("MaxShowPortion"), static_cast<int>(state.range(0)));
    TRecordViewerEngine engine;
    TViewerBrowser browser;
    browser.resize(820, 520);
    browser.show();
    TViewerInput input = session.input();
    input.Settings = &settings;
    engine.Open(input, QStringLiteral("Формат по умолчанию"));
    engine.ChooseFormat(0);
    session.log().takeMs();

    std::map<std::string, std::vector<double>> samples;
    QElapsedTimer step;
    for (auto _ : state) {
        QElapsedTimer total;
        total.start();
        step.start();
        if (!engine.Next()) {
            engine.Open(input, QStringLiteral("Формат по умолчанию"));
            engine.ChooseFormat(0);
        }
        samples["read"].push_back(ms(step));
        const TViewerRecord record = engine.Current();
        step.start();
        benchmark::DoNotOptimize(engine.AnalogueList(record.mfn, record.database));
        samples["analogues"].push_back(ms(step));
        samples["server"].push_back(session.log().takeMs());
        step.start();
        TRenderContext context = engine.RenderContext();
        context.fileUrl = kvornFileUrl;
        const QString page = PostProcessNavigatorHtml(utf8ToWide(record.text), context);
        samples["process"].push_back(ms(step));
        step.start();
        browser.ShowPage(page);
        if (!benchWaitFor([&] { return browser.PagesLoaded() >= browser.PagesShown(); }, 10000)) {
            state.SkipWithError("page did not load");
            return;
        }
        samples["render"].push_back(ms(step));
        const double spent = ms(total);
        samples["total"].push_back(spent);
        state.SetIterationTime(spent / 1000.0);
    }
    report(state, samples);
}
BENCHMARK(BM_NextRecordSteps)
    ->Arg(10)
    ->Arg(1)
    ->ArgName("portion")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

void BM_NextRecordWindow(benchmark::State &state) {
    Session session;
    if (!session.ok()) {
        state.SkipWithError("no test server");
        return;
    }
    // No settings handed: the portion is the settings table's 10 records.
    TFormForEntryMemo *viewer = ShowRecordViewer(nullptr, session.input());
    viewer->resize(820, 560);
    viewer->FormatComboBox->setCurrentIndex(0);
    std::vector<double> totals;
    for (auto _ : state) {
        if (!viewer->NextRecordBitBtn->isEnabled())
            ShowRecordViewer(nullptr, session.input())->FormatComboBox->setCurrentIndex(0);
        QElapsedTimer timer;
        timer.start();
        viewer->NextRecordBitBtn->click();
        if (!benchWaitFor(
                [&] {
                    return viewer->DisplayWebBrowser->PagesLoaded() >=
                           viewer->DisplayWebBrowser->PagesShown();
                },
                10000)) {
            state.SkipWithError("page did not load");
            break;
        }
        totals.push_back(ms(timer));
        state.SetIterationTime(totals.back() / 1000.0);
    }
    state.counters["total_p50"] = benchPercentile(totals, 0.5);
    state.counters["total_p95"] = benchPercentile(totals, 0.95);
    delete viewer;
}
BENCHMARK(BM_NextRecordWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_RenderOnly(benchmark::State &state) {
    const QString minimal = QStringLiteral("<html><body>x</body></html>");
    QString page = minimal;
    std::unique_ptr<Session> session;
    if (state.range(0) == 1) {
        session = std::make_unique<Session>();
        if (!session->ok()) {
            state.SkipWithError("no test server");
            return;
        }
        TRecordViewerEngine engine;
        engine.Open(session->input(), QStringLiteral("Формат по умолчанию"));
        engine.ChooseFormat(0);
        TRenderContext context = engine.RenderContext();
        context.fileUrl = kvornFileUrl;
        page = PostProcessNavigatorHtml(utf8ToWide(engine.Current().text), context);
    }
    TViewerBrowser browser;
    QWebEngineView plain;
    int plainShown = 0;
    int plainLoaded = 0;
    QObject::connect(plain.page(), &QWebEnginePage::loadFinished, [&] { ++plainLoaded; });
    QWebEngineView &view = state.range(0) == 2 ? plain : browser;
    view.resize(820, 520);
    view.show();
    static const char *const kinds[] = {"minimal page", "record page", "minimal page, plain view"};
    state.SetLabel(kinds[state.range(0)]);
    std::vector<double> renders;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (state.range(0) == 2) {
            ++plainShown;
            plain.setHtml(minimal);
        } else {
            browser.ShowPage(page);
        }
        if (!benchWaitFor(
                [&] {
                    return state.range(0) == 2 ? plainLoaded >= plainShown
                                               : browser.PagesLoaded() >= browser.PagesShown();
                },
                10000)) {
            state.SkipWithError("page did not load");
            return;
        }
        renders.push_back(ms(timer));
        state.SetIterationTime(renders.back() / 1000.0);
    }
    state.counters["render_p50"] = benchPercentile(renders, 0.5);
    state.counters["render_p95"] = benchPercentile(renders, 0.95);
}
BENCHMARK(BM_RenderOnly)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace

int main(int argc, char **argv) {
    return runWidgetBenchmarks(argc, argv);
}

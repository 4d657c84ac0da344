// The record editor on loopback against the test server: opening the window
// on a record of 200 fields through a worksheet of 10 pages (the worksheet
// already in the client file cache, as from the second edit on), and one
// keystroke in the cell editor. Figures are milliseconds, p50 and p95.
#include "bench/BenchHelpers.h"
#include "bench/WidgetBenchMain.h"
#include "bench/testserver/BenchServer.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "controls/TntRichEditLink.h"
#include "format/FormatBackends.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/WorksheetLibrary.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kPages = 10;
constexpr int kLinesPerPage = 20;

// Logged in beside the server, with the worksheet BENCH of KVCAT uploaded.
class EditorSession {
public:
    EditorSession() : server_(benchSampleData(), log_.path() + QStringLiteral("/server.log")) {
        msgbox::setBackend([](const msgbox::Request &) { return msgbox::Ok; });
        TWaitForm::setProgramTerminator([] {});
        WaitForm = &waitForm_;
        TStringList answer;
        ok_ = server_.port() != 0 && ConnectToServer("127.0.0.1", std::to_string(server_.port()),
                                                     "K", "LIBRARIAN", "lib", answer) == 1;
        UseServerForFormats();
        TStringList ws;
        ws.Append(std::to_string(kPages));
        for (int p = 0; p < kPages; ++p)
            ws.Append("Page " + std::to_string(p + 1));
        for (int p = 0; p < kPages; ++p)
            ws.Append(std::to_string(kLinesPerPage));
        for (int i = 0; i < kPages * kLinesPerPage; ++i)
            for (const std::string &entry :
                 {std::to_string(100 + i), "Field " + std::to_string(100 + i), std::string("0"),
                  std::string("0"), std::string("0"), std::string(), std::string(),
                  std::string("help"), std::string(), std::string()})
                ws.Append(entry);
        answer.Clear();
        uploaded_ = PutServerTextFile("10", "KVCAT", "BENCH.WS", ws, answer) == 1 &&
                    answer.Count() > 0 && answer[0] == "0";
        // The display format: every field on a line of its own, as RTF.
        TStringList display;
        std::string format = "'{\\rtf1\\ansi ',";
        for (int i = 0; i < kPages * kLinesPerPage; ++i)
            format += "v" + std::to_string(100 + i) + ",'\\par ',";
        display.Append(format + "'}'");
        answer.Clear();
        uploaded_ = uploaded_ &&
                    PutServerTextFile("10", "KVCAT", "BENCHRTF.pft", display, answer) == 1 &&
                    answer.Count() > 0 && answer[0] == "0";
        library_ = std::make_unique<TWorksheetLibraryImpl>();
        library_->WsInit(ini_);
        InitNewRecord(record_);
        SetRecordMfn(record_, 1);
        for (int i = 0; i < kPages * kLinesPerPage; ++i)
            AddField(record_, 100 + i, -1, "^AЗначение поля " + std::to_string(i) + "^Bещё");
    }
    ~EditorSession() {
        resetWsStateForTest();
        ClearServerFileCache();
        WaitForm = nullptr;
    }
    bool ok() const { return ok_ && uploaded_; }
    // Opens the editor, runs the step once it shows, and closes it; the
    // milliseconds until it showed, or -1 when it did not open.
    double open(const std::function<void()> &step) {
        TStringList record = record_;
        QElapsedTimer timer;
        double openedMs = -1;
        QTimer shown;
        shown.setSingleShot(true);
        shown.setInterval(0);
        QObject::connect(&shown, &QTimer::timeout, [&] {
            // The first opening reads the worksheet, running the event loop first.
            if (!WSForm->isVisible()) {
                shown.start();
                return;
            }
            openedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            step();
            WSForm->done(kWsExit);
        });
        timer.start();
        shown.start();
        library_->WsEditRecords("KVCAT", "BENCH", "", record, QString());
        return openedMs;
    }
    std::string problem() const { return WsState().WorksheetError.toStdString(); }

private:
    QTemporaryDir log_;
    BenchServerThread server_;
    TWaitForm waitForm_;
    TIniFile ini_;
    std::unique_ptr<TWorksheetLibraryImpl> library_;
    TStringList record_;
    bool ok_ = false;
    bool uploaded_ = false;
};

void BM_OpenEditor(benchmark::State &state) {
    EditorSession session;
    if (!session.ok()) {
        state.SkipWithError("no server or no worksheet");
        return;
    }
    if (session.open([] {}) < 0) { // the worksheet into the client file cache
        state.SkipWithError(("the editor did not open: " + session.problem()).c_str());
        return;
    }
    std::vector<double> samples;
    for (auto _ : state)
        samples.push_back(session.open([] {}));
    state.counters["open_p50_ms"] = benchPercentile(samples, 0.5);
    state.counters["open_p95_ms"] = benchPercentile(samples, 0.95);
}

void BM_Keystroke(benchmark::State &state) {
    EditorSession session;
    if (!session.ok()) {
        state.SkipWithError("no server");
        return;
    }
    std::vector<double> samples;
    session.open([&] {
        for (auto _ : state) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ж"));
            QElapsedTimer timer;
            timer.start();
            QApplication::sendEvent(WSForm->WSVarEdit, &press);
            samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    });
    state.counters["key_p50_ms"] = benchPercentile(samples, 0.5);
    state.counters["key_p95_ms"] = benchPercentile(samples, 0.95);
}

// One refresh of the formatted display: the formatting request and the RTF
// shown in the rich edit.
void BM_DisplayRefresh(benchmark::State &state) {
    EditorSession session;
    if (!session.ok()) {
        state.SkipWithError("no server");
        return;
    }
    std::vector<double> samples;
    bool shown = false;
    session.open([&] {
        WsState().CurrentFormat = "BENCHRTF";
        for (auto _ : state) {
            QElapsedTimer timer;
            timer.start();
            WSForm->RefreshRecordDisplay();
            samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        shown =
            WSForm->DisplayRichEdit->toPlainText().contains(QStringLiteral("Значение поля 199"));
    });
    if (!shown)
        state.SkipWithError("the display did not show the record");
    state.counters["refresh_p50_ms"] = benchPercentile(samples, 0.5);
    state.counters["refresh_p95_ms"] = benchPercentile(samples, 0.95);
}

} // namespace

BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_DisplayRefresh)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char **argv) {
    return runWidgetBenchmarks(argc, argv);
}

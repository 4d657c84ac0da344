// The value-choice window on loopback against the test server: a page of the
// dictionary page (Page Down in the term grid, reading portions as the view
// needs them) over the titles of a catalogue of 100,000 textbooks, and the
// rubricator page's opening of a rubric with 200 sub-rubrics (one search for
// the level, one request for their counts). Figures are milliseconds, p50 and p95.
#include "bench/BenchHelpers.h"
#include "bench/testserver/BenchServer.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "format/FormatBackends.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "testserver/LargeDataSet.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/WorksheetTools.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kChildren = 200;

// The large data set served beside a logged-in request window, with a
// rubric "99" of 200 sub-rubrics added to the rubricator.
class Session {
public:
    Session() {
        const QString folder = dir_.path() + QStringLiteral("/large");
        QString error;
        if (!kvts::writeLargeDataSet(benchSampleData(), folder, 1, kvts::LargeDataSizes(), error)) {
            problem_ = error.toStdString();
            return;
        }
        server_ = std::make_unique<BenchServerThread>(
            folder, QDir::tempPath() + QStringLiteral("/kvorn-value-choice-bench.log"));
        msgbox::setBackend([](const msgbox::Request &) { return msgbox::Ok; });
        TWaitForm::setProgramTerminator([] {});
        WaitForm = &wait_;
        UseServerForFormats();
        TStringList answer;
        if (server_->port() == 0 || ConnectToServer("127.0.0.1", std::to_string(server_->port()),
                                                    "K", "LIBRARIAN", "lib", answer) != 1) {
            problem_ = "no server";
            return;
        }
        for (int i = -1; i < kChildren; ++i) {
            TStringList record;
            InitNewRecord(record);
            // Two characters a level: 200 codes "99.00" ... "99.J9".
            const std::string digits = "0123456789ABCDEFGHIJ";
            const std::string code =
                i < 0 ? "99"
                      : "99." + std::string(1, digits[static_cast<std::size_t>(i / 10)]) +
                            std::string(1, digits[static_cast<std::size_t>(i % 10)]);
            AddField(record, 3, -1, code);
            AddField(record, 2, -1, "Рубрика " + std::to_string(i));
            answer.Clear();
            RequestWriteRecord("HELP", false, true, record, answer);
        }
        resetWsStateForTest();
        WsState().CurrentDatabase = "KVCAT";
        form_ = AdvEntryForm();
        form_->resize(518, 308);
    }
    ~Session() {
        ReleaseWorksheetTools();
        resetWsStateForTest();
        ClearServerFileCache();
        WaitForm = nullptr;
    }
    const std::string &problem() const { return problem_; }
    TAdvEntryForm *form() const { return form_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<BenchServerThread> server_;
    TWaitForm wait_;
    TAdvEntryForm *form_ = nullptr;
    std::string problem_;
};

// Made on first use and ended before the application, with its server thread.
std::unique_ptr<Session> &sessionHolder() {
    static std::unique_ptr<Session> s;
    return s;
}

Session &session() {
    if (!sessionHolder())
        sessionHolder() = std::make_unique<Session>();
    return *sessionHolder();
}

void BM_DictionaryPage(benchmark::State &state) {
    Session &s = session();
    if (!s.problem().empty()) {
        state.SkipWithError(s.problem().c_str());
        return;
    }
    TAdvEntryForm *form = s.form();
    form->InputMode = 2;
    form->InputParam = ",T=";
    form->CurrentValue.clear();
    form->show();
    // The shown window fits its rows to the grid once its activation has run.
    QElapsedTimer wait;
    wait.start();
    while (form->TRMStringGrid->RowCount() <= 3 && wait.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    form->SelectModePage();
    std::vector<double> samples;
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(form->TRMStringGrid, &key);
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    form->hide();
    state.counters["page_p50_ms"] = benchPercentile(samples, 0.5);
    state.counters["page_p95_ms"] = benchPercentile(samples, 0.95);
}

void BM_RubricExpansion(benchmark::State &state) {
    Session &s = session();
    if (!s.problem().empty()) {
        state.SkipWithError(s.problem().c_str());
        return;
    }
    TAdvEntryForm *form = s.form();
    form->InputMode = 3;
    form->InputParam = "";
    form->CurrentValue.clear();
    form->SelectModePage();
    int index = -1;
    for (int i = 0; i < form->RubListBox->count(); ++i)
        if (form->RubListBox->item(i)->text().startsWith(QStringLiteral("99 ")))
            index = i;
    if (index < 0) {
        state.SkipWithError("no rubric 99");
        return;
    }
    std::vector<double> samples;
    int children = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        form->ExpandRubric(index);
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        children = form->RubListBox->count();
        form->CollapseRubric(index);
        children -= form->RubListBox->count();
    }
    state.counters["children"] = children;
    state.counters["expand_p50_ms"] = benchPercentile(samples, 0.5);
    state.counters["expand_p95_ms"] = benchPercentile(samples, 0.95);
}

} // namespace

BENCHMARK(BM_DictionaryPage)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_RubricExpansion)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sessionHolder().reset();
    return 0;
}

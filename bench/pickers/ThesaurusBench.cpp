// The thesaurus picker against a generated thesaurus of 50,000 terms on the
// test server: opening a node with 500 narrower terms (one "U=" search and
// the nodes made) and a word search that finds 100 terms (the search, the
// stop words from the client file cache, the sorted grid). Figures are
// milliseconds, p50 and p95.
#include "bench/BenchHelpers.h"
#include "bench/WidgetBenchMain.h"
#include "bench/testserver/BenchServer.h"
#include "common/MessageBox.h"
#include "controls/MyAdvStringGrid.h"
#include "pickers/ui/TezForm.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "worksheet/WsLibrary.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// The generator below relies on these three counts together.
constexpr int kTerms = 50000;
constexpr int kNarrower = 500;
constexpr int kFoundByWord = 100;

// The sample data with a thesaurus of kTerms terms: one top term with
// kNarrower narrower terms, the rest spread under those; kFoundByWord of
// them hold the word "ОСОБЫЙ".
QString generatedData(const QString &folder) {
    // Copies the sample data into the folder, keeping its subfolders, before TEZ.txt is rewritten.
    const QDir source(benchSampleData());
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = folder + QLatin1Char('/') + source.relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
    }
    // MFN 1 is the single top term, КОРЕНЬ.
    QByteArray records = "MFN=1\n1#КОРЕНЬ\n2#1\n5#РАЗДЕЛ 0001\n14#0\n\n";
    // MFN 2 to 501 are the terms РАЗДЕЛ 0001 to РАЗДЕЛ 0500, and each one names КОРЕНЬ in its
    // field 4.
    for (int i = 1; i <= kNarrower; ++i)
        records += "MFN=" + QByteArray::number(i + 1) + "\n1#РАЗДЕЛ " +
                   QByteArray::number(i).rightJustified(4, '0') + "\n2#1\n4#КОРЕНЬ\n14#1\n\n";
    // MFN 502 to kTerms each hang under РАЗДЕЛ mfn % 500 + 1. For example, MFN 502 goes under
    // РАЗДЕЛ 0003.
    for (int mfn = kNarrower + 2; mfn <= kTerms; ++mfn) {
        const int k = mfn - kNarrower - 2;
        // k runs over the multiples of 490 from 0 to 48510. That is 100 terms, the last at MFN
        // 49012, which is still within kTerms.
        const QByteArray word =
            k % 490 == 0 && k / 490 < kFoundByWord ? "ОСОБЫЙ ТЕРМИН " : "ТЕРМИН ";
        records += "MFN=" + QByteArray::number(mfn) + "\n1#" + word +
                   QByteArray::number(mfn).rightJustified(5, '0') + "\n2#1\n4#РАЗДЕЛ " +
                   QByteArray::number(mfn % kNarrower + 1).rightJustified(4, '0') + "\n14#2\n\n";
    }
    QFile file(folder + QStringLiteral("/records/TEZ.txt"));
    // If the write fails, an empty string is returned in place of the folder.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(records) < 0)
        return {};
    return folder;
}

// data_ and log_ are declared before server_, so both folders exist when server_ is constructed
// from them.
class ThesaurusSession {
public:
    ThesaurusSession()
        : server_(generatedData(data_.path()), log_.path() + QStringLiteral("/server.log")) {
        // Every message box is answered Ok at once, so no dialog blocks a step.
        msgbox::setBackend([](const msgbox::Request &) { return msgbox::Ok; });
        TWaitForm::setProgramTerminator([] {});
        WaitForm = &waitForm_;
        TStringList answer;
        // Only a connect result of 1 counts as success.
        ok_ = server_.port() != 0 && ConnectToServer("127.0.0.1", std::to_string(server_.port()),
                                                     "K", "LIBRARIAN", "lib", answer) == 1;
        WsState().Settings.Morphology = false;
        form_ = std::make_unique<TTezForm>();
        form_->ReloadTree();
    }
    // Clears the shared picker state and the file cache, so the next session starts from nothing.
    ~ThesaurusSession() {
        form_.reset();
        resetWsStateForTest();
        ClearServerFileCache();
        WaitForm = nullptr;
    }
    // A good session has a connection and exactly one top-level node, the root term.
    bool ok() const { return ok_ && form_->TezTreeView->topLevelItemCount() == 1; }
    TTezForm &form() { return *form_; }

private:
    QTemporaryDir data_, log_;
    BenchServerThread server_;
    TWaitForm waitForm_;
    std::unique_ptr<TTezForm> form_;
    bool ok_ = false;
};

void BM_OpenNodeOf500(benchmark::State &state) {
    ThesaurusSession session;
    if (!session.ok()) {
        state.SkipWithError("no server or no thesaurus");
        return;
    }
    QTreeWidgetItem *root = session.form().TezTreeView->topLevelItem(0);
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        // The root's children are swapped for a single "@" item before each step, so ExpandNode
        // loads the narrower terms again every time.
        qDeleteAll(root->takeChildren());
        new QTreeWidgetItem(root, QStringList(QStringLiteral("@")));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        session.form().ExpandNode(root);
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    // After the loop, the root must hold all kNarrower children.
    if (root->childCount() != kNarrower)
        state.SkipWithError("the node did not get its narrower terms");
    state.counters["open_p50_ms"] = benchPercentile(samples, 0.5);
    state.counters["open_p95_ms"] = benchPercentile(samples, 0.95);
}

void BM_FragmentSearch(benchmark::State &state) {
    ThesaurusSession session;
    if (!session.ok()) {
        state.SkipWithError("no server or no thesaurus");
        return;
    }
    // The text is typed in lower case, while the data is in upper case.
    session.form().FragComboBox->setEditText(QStringLiteral("особый"));
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        session.form().FragBitBtnClick();
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    // The grid must show a title row plus the kFoundByWord terms found.
    if (session.form().FragStringGrid->RowCount() != kFoundByWord + 1)
        state.SkipWithError("the search did not find the terms");
    state.counters["search_p50_ms"] = benchPercentile(samples, 0.5);
    state.counters["search_p95_ms"] = benchPercentile(samples, 0.95);
}

} // namespace

BENCHMARK(BM_OpenNodeOf500)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_FragmentSearch)->Unit(benchmark::kMillisecond)->Iterations(40);

int main(int argc, char **argv) {
    return runWidgetBenchmarks(argc, argv);
}

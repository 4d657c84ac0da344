// The link pane's refill after a selection, on loopback against a large data
// set: a university of 5,000 disciplines and 20,000 contingents and a
// catalogue of 100,000 textbooks, in which the discipline measured has 50
// textbooks. Each run is the refill the selection's timer starts, from the
// term's search to the filled pane with its totals, with the pane's grids held
// in memory. Reported: the 50th and 95th percentile, the requests one refill
// takes and the server's own share of the time (from its log).
//
// Two refills are measured: the discipline's textbooks (a brief list of the
// catalogue) and the discipline's contingents with the totals of books and
// students per half-year. A third measure is a link table read whole, with
// and without the debug dumps such a fill writes.
#include "bench/BenchHelpers.h"
#include "bench/testserver/BenchServer.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "format/FormatBackends.h"
#include "format/Formatter.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/LinkFillers.h"
#include "main/LinkRefill.h"
#include "main/PaneChoice.h"
#include "main/PaneDatabase.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kDisciplines = 5000;
constexpr int kContingents = 20000;
constexpr int kTextbooks = 100000;
constexpr int kMeasuredTextbooks = 50;

QString disciplineName(int n) {
    return QStringLiteral("Дисциплина %1").arg(n, 4, 10, QLatin1Char('0'));
}

void copyTree(const QString &from, const QString &to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
}

// The sample's files with large university and catalogue databases.
void writeLargeData(const QString &folder) {
    copyTree(QStringLiteral(KV_SOURCE_DIR "/testserver/data"), folder);
    QFile::remove(folder + QStringLiteral("/BUNDLED-SAMPLE"));
    QRandomGenerator random(20261212);
    {
        QFile file(folder + QStringLiteral("/records/VUZ.txt"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&file);
        int mfn = 1;
        for (int d = 1; d <= kDisciplines; ++d)
            out << "MFN=" << mfn++ << "\n920#DISC\n3#^0D" << d << "^A" << disciplineName(d)
                << "\n5#ПИ\n\n";
        const char *faculties[] = {"ФИТ", "ЭФ", "ЮФ", "ФФ"};
        for (int c = 0; c < kContingents; ++c) {
            const int semester = c % 8 + 1;
            out << "MFN=" << mfn++ << "\n920#VUZ\n68#^A" << faculties[c % 4] << "^OД/О^F"
                << semester << "^C" << (c / 8) % 250 << ".03.01^VБ^Z" << 10 + c % 20 << "\n";
            // Every discipline is taught to four contingents.
            out << "69#^DD" << c % kDisciplines + 1 << "\n\n";
        }
    }
    {
        QFile file(folder + QStringLiteral("/records/KVCAT.txt"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&file);
        for (int t = 1; t <= kTextbooks; ++t) {
            // The measured discipline 1 has exactly its fifty textbooks.
            const int first = t <= kMeasuredTextbooks
                                  ? 1
                                  : 2 + static_cast<int>(random.bounded(kDisciplines - 1));
            const int second = 2 + static_cast<int>(random.bounded(kDisciplines - 1));
            out << "MFN=" << t << "\n920#PAZK\n700#^AАвтор" << t << "^BА. Б.\n200#^AУчебник " << t
                << "^Eучебное пособие\n210#^AМосква^CИздательство^D2020\n215#^A" << 100 + t % 400
                << "\n903#К" << t << "\n691#^AФИТ^OД/О^VБ^C09.03.01^F1^D" << disciplineName(first)
                << "\n691#^AЭФ^OД/О^VБ^C38.03.01^F2^D" << disciplineName(second) << "\n910#^AU^B"
                << t << "^DАБ^13\n\n";
        }
    }
}

class MemoryView : public TLinkPaneView {
public:
    TGridAccess &BriefGrid() override { return brief; }
    TGridAccess &TableGrid() override { return table; }
    int FittingRows(bool) const override { return 20; }
    void BeginRefill(bool) override {}
    void EndRefill() override {}
    void SetTitle(const QString &text) override { title = text; }
    QString Title() const override { return title; }
    void ShowTotalsPanel(bool, const QString &text, const QString &) override { caption = text; }
    void ShowTableMode(bool) override {}
    void ShowBriefMode() override {}
    void ColourTable(bool) override {}
    void ShowWholeTable() override {}
    void HideRecordCommands() override {}
    void SetTablePaging(bool, bool) override {}
    void SetBriefScrolling(bool, int, int) override {}
    void Resize() override {}
    TGridModel brief{6, 20, 1};
    TGridModel table{3, 20, 1};
    QString title;
    QString caption;
};

// The server over the large data, logged in, and the main window's state with
// the university database in the left pane and the link database in the link
// pane, its item lists and link table set as the panes set them.
struct LargeSession {
    explicit LargeSession(const std::string &linkDb)
        : data(folder.path() + QStringLiteral("/data")),
          log(folder.path() + QStringLiteral("/server.log")) {
        msgbox::resetForTest();
        TWaitForm::setProgramTerminator([] {});
        writeLargeData(data);
        server = std::make_unique<BenchServerThread>(data, log);
        if (server->port() == 0)
            return;
        WaitForm = &wait;
        TStringList answer;
        ConnectToServer("127.0.0.1", std::to_string(server->port()), "K", "LIBRARIAN", "lib",
                        answer);
        TStringList ini;
        for (int i = 2; i < answer.Count(); ++i)
            ini.Append(answer[i]);
        WorkstationIni().SetStrings(ini);
        books = std::make_unique<TBooksState>();
        books->Settings.Read(WorkstationIni());
        InitFormatter(&WorkstationIni(), books->UpperCaseTable);
        UseServerForFormats();
        // Not `= "0"`: GCC -O2 takes that for an overlapping copy here (-Wrestrict).
        books->HalfYearCode.assign(1, '0');
        books->CurrentPane = kLeftPane;
        OpenPaneDatabase(*books, "VUZ");
        books->CurrentPane = kLinkPane;
        OpenPaneDatabase(*books, linkDb);
        books->Link.Database = linkDb;
        TPaneViewsState &views = books->Views;
        CopySearchItemLists(books->Settings, TDatabaseKind::University,
                            DatabaseKind(books->Settings, linkDb), views.Items);
        if (!views.Items.LinkTables[0].empty()) {
            TStringList lines;
            views.LinkTableWorksheet = TableWorksheetName(views.Items.LinkTables[0]);
            GetServerTextFile("10", linkDb, WorksheetFileName(views.LinkTableWorksheet), lines);
            views.LinkColumns = ReadTableWorksheet(lines);
            views.LinkRowFormat = TableRowFormat(views.LinkColumns);
        }
    }
    ~LargeSession() {
        WaitForm = nullptr;
        ClearServerFileCache();
        ResetFormatter();
    }
    bool started() const { return books != nullptr; }

    QTemporaryDir folder;
    QString data;
    QString log;
    std::unique_ptr<BenchServerThread> server;
    TWaitForm wait;
    std::unique_ptr<TBooksState> books;
};

void runRefill(benchmark::State &state, const std::string &linkDb) {
    LargeSession session(linkDb);
    if (!session.started()) {
        state.SkipWithError("the test server did not start");
        return;
    }
    TBooksState *books = session.books.get();
    TGridModel left(4, 3, 1);
    left.SetCell(2, 1, disciplineName(1));
    left.SetRow(1);
    MemoryView view;
    qint64 position = 0;
    serverLogShare(session.log, position);
    std::vector<double> times;
    int requests = 0;
    double serverMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        FillLinkPane(*books, view, left, false, 1, nullptr, linkDb, 0);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        const auto [lines, ms] = serverLogShare(session.log, position);
        requests = lines;
        serverMs += ms;
    }
    state.counters["p50_ms"] = benchPercentile(times, 0.5);
    state.counters["p95_ms"] = benchPercentile(times, 0.95);
    state.counters["requests"] = requests;
    state.counters["hits"] = books->Link.HitCount;
    state.counters["server_ms"] = serverMs / static_cast<double>(times.size());
    state.SetLabel(view.caption.isEmpty() ? view.title.toStdString() : view.caption.toStdString());
}

void BM_RefillTextbooks(benchmark::State &state) {
    runRefill(state, "KVCAT");
}

void BM_RefillContingentsWithTotals(benchmark::State &state) {
    runRefill(state, "VUZ");
}

} // namespace

// A link table read whole (as a title click's sort reads it): the 1,111
// textbooks whose title begins with "Учебник 10", in portions of 38 hits,
// each portion leaving the fill's two dumps in the work folder. Reported
// beside the fill's time: the same fill's time while the work folder cannot
// be made (no dump is written), and the dumps' share of the fill.
void BM_WholeLinkTableWithItsDumps(benchmark::State &state) {
    LargeSession session("KVCAT");
    if (!session.started()) {
        state.SkipWithError("the test server did not start");
        return;
    }
    TBooksState &books = *session.books;
    const TSearchQuery query("\"T=Учебник 10$\"");
    TEntryContext &pane = books.Pane(kLinkPane);
    TStringList answer;
    RequestSearch("KVCAT", query, 0, 0, {}, answer);
    pane.HitTotal = answer.Count() > 1 ? StrToIntOrZero(answer[1]) : 0;
    pane.QueryFlag = 1;
    TGridModel grid(3, 20, 1);
    const QString work = session.folder.path() + QStringLiteral("/work");
    // A file where the folder would have to be: no dump can be written.
    const QString blocked = session.folder.path() + QStringLiteral("/blocked");
    QFile(blocked).open(QIODevice::WriteOnly);
    const auto fill = [&](const QString &folder) {
        WorkstationIni().WriteString("Main", "Workdir", QFile::encodeName(folder).toStdString());
        pane.TableRows.Clear();
        pane.TablePosition = 0;
        books.Link.TableEnd = false;
        QElapsedTimer timer;
        timer.start();
        FillLinkTableAll(books, grid, nullptr, query, nullptr, "'&&&&&',v903,'&&&&&',v200^A");
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    };
    std::vector<double> with, without;
    for (auto _ : state) {
        with.push_back(fill(work));
        state.PauseTiming();
        without.push_back(fill(blocked + QStringLiteral("/work")));
        state.ResumeTiming();
    }
    const double p50 = benchPercentile(with, 0.5);
    const double bare = benchPercentile(without, 0.5);
    state.counters["rows"] = pane.TableRows.Count();
    state.counters["p50_ms"] = p50;
    state.counters["without_dumps_p50_ms"] = bare;
    state.counters["dumps_share_pct"] = p50 > 0 ? 100.0 * (p50 - bare) / p50 : 0;
}

BENCHMARK(BM_RefillTextbooks)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_RefillContingentsWithTotals)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_WholeLinkTableWithItsDumps)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

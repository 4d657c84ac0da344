// Test server figures: loading a data folder of 100,000 catalogue records
// (time, peak memory against the size on disk), a one-term search with 1,000
// hits answered with "mfn" (and with a brief format), through a bare socket
// and through the workstation's request window, beside a bare protocol round
// trip, and an OR of 100 terms.
#include "LoadMeasure.h"
#include "bench/testserver/BenchServer.h"
#include "server/WaitForm.h"
#include "testserver/TestServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kRecords = 100000;
constexpr int kDisciplines = 100; // each discipline term has 1,000 hits

// A data folder with users, the catalogue's key table and 100,000 records.
QString makeDataFolder(QTemporaryDir &dir) {
    const QString root = dir.path() + "/data";
    QDir().mkpath(root + "/server/ini");
    QDir().mkpath(root + "/system");
    QDir().mkpath(root + "/databases/KVCAT");
    QDir().mkpath(root + "/records");
    QFile users(root + "/server/users.txt");
    users.open(QIODevice::WriteOnly);
    users.write("LIBRARIAN;s;" +
                QCryptographicHash::hash("slib", QCryptographicHash::Sha256).toHex() + ";K\n");
    users.close();
    QFile::copy(QStringLiteral(KV_SOURCE_DIR "/testserver/data/databases/KVCAT/index.keys"),
                root + "/databases/KVCAT/index.keys");
    QFile::copy(QStringLiteral(KV_SOURCE_DIR "/testserver/data/server/ini/default.ini"),
                root + "/server/ini/default.ini");
    // Records shaped like the sample catalogue's: a discipline taught to two or
    // four specialities, copies in one or two places.
    std::ofstream out((root + "/records/KVCAT.txt").toStdString());
    const char *words[] = {
        "Основы",      "теории",       "практикум",     "анализ",         "систем",
        "методы",      "управления",   "введение",      "математика",     "программирование",
        "экономики",   "учёта",        "сетей",         "данных",         "проектирования",
        "финансов",    "статистики",   "моделирования", "информационных", "технологии",
        "алгебры",     "геометрии",    "права",         "логистики",      "маркетинга",
        "менеджмента", "безопасности", "вычислений",    "алгоритмов",     "языков"};
    const char *specs[][2] = {
        {"ФИТ", "09.03.01"}, {"ФИТ", "09.03.04"}, {"ЭФ", "38.03.01"}, {"ЭФ", "38.03.02"}};
    for (int mfn = 1; mfn <= kRecords; ++mfn) {
        const int disc = mfn % kDisciplines;
        const int sem = 1 + disc % 8;
        out << "MFN=" << mfn << "\n920#PAZK\n101#rus\n700#^AАвтор" << mfn % 5000
            << "^BИ. О.\n200#^A" << words[mfn % 30] << ' ' << words[(mfn / 30) % 30] << ' '
            << words[(mfn / 900) % 30] << ". Часть " << 1 + mfn % 3 << "^Eучебник^FИ. О. Автор"
            << mfn % 5000 << "\n210#^AМосква^CИздательство^D" << 2000 + mfn % 25 << "\n215#^A"
            << 100 + mfn % 400 << "\n903#Ш" << mfn << "\n10#^A978-5-" << 1000 + mfn % 9000 << "-"
            << mfn % 10000 << "-" << mfn % 10 << "\n";
        for (int s = disc % 2; s < 4; s += 1 + disc % 2)
            out << "691#^A" << specs[s][0] << "^OД/О^VБ^C" << specs[s][1] << "^F" << sem
                << "^DДисциплина " << disc << "^IД" << disc << "^SБ1.О\n";
        out << "910#^A0^B" << 100000 + mfn << "^C20240101^DАБ^1" << 5 + mfn % 20 << "\n";
        if (mfn % 3 == 0)
            out << "910#^A0^B" << 300000 + mfn << "^C20240101^DЧЗ^1" << 1 + mfn % 3 << "\n";
        out << "\n";
    }
    return root;
}

struct Fixture {
    QTemporaryDir dir;
    QString folder;
    Fixture() : folder(makeDataFolder(dir)) {}
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

void BM_LoadDataFolder(benchmark::State &state) {
    const QString folder = fixture().folder;
    kvts::bench::measureLoad(state, folder,
                             static_cast<double>(QFileInfo(folder + "/records/KVCAT.txt").size()));
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_LoadDataFolder)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// A server on its own thread, loaded once for the round-trip figures.
class RunningServer : public BenchServerThread {
public:
    RunningServer() : BenchServerThread(fixture().folder, fixture().dir.path() + "/server.log") {}
};

// Made and ended by main, while the application object exists.
RunningServer *theServer = nullptr;

RunningServer &runningServer() {
    return *theServer;
}

int query = 0;

QByteArray packet(const std::string &command, const std::string &params) {
    const std::string text = command + "\nK\n" + command + "\n4711\n" + std::to_string(++query) +
                             "\nlib\nLIBRARIAN\n\n\n\n" + params;
    return QByteArray::number(static_cast<qsizetype>(text.size())) + "\n" +
           QByteArray::fromStdString(text);
}

QByteArray exchange(quint16 port, const QByteArray &bytes) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.waitForConnected(5000);
    socket.write(bytes);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

void login(quint16 port) {
    exchange(port, packet("A", "LIBRARIAN\nlib"));
}

void BM_BareRoundTrip(benchmark::State &state) {
    const quint16 port = runningServer().port();
    login(port);
    for (auto _ : state)
        benchmark::DoNotOptimize(exchange(port, packet("N", "")));
}
BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMicrosecond);

// A search of 1,000 hits, its parameters given, sent over and over.
void searchThousandHits(benchmark::State &state, const std::string &parameters) {
    const quint16 port = runningServer().port();
    login(port);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray answer = exchange(port, packet("K", parameters));
        bytes = answer.size();
        if (answer.count("#") != 1000)
            state.SkipWithError("expected 1000 hits");
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void BM_SearchThousandHitsMfn(benchmark::State &state) {
    searchThousandHits(state, "KVCAT\n\"DISC=ДИСЦИПЛИНА 7\"\n0\n1\nmfn");
}
BENCHMARK(BM_SearchThousandHitsMfn)->Unit(benchmark::kMillisecond);

// The same hits formatted by the formatter with a brief description.
void BM_SearchThousandHitsBrief(benchmark::State &state) {
    searchThousandHits(state, "KVCAT\n\"DISC=ДИСЦИПЛИНА 7\"\n0\n1\n!v700^a,' 'v700^b,' 'v200^a,"
                              "' : 'v200^e,'. — 'v210^a,' : 'v210^c,', 'v210^d,'. — 'v215^a' с.'");
}
BENCHMARK(BM_SearchThousandHitsBrief)->Unit(benchmark::kMillisecond);

// One search that unites every discipline's term: 100 terms of 1,000 hits
// each, only the number of hits answered.
void BM_SearchOrOfHundredTerms(benchmark::State &state) {
    const quint16 port = runningServer().port();
    login(port);
    std::string expression;
    for (int disc = 0; disc < kDisciplines; ++disc)
        expression +=
            (disc ? "+" : "") + std::string("\"DISC=ДИСЦИПЛИНА ") + std::to_string(disc) + "\"";
    for (auto _ : state) {
        const QByteArray answer = exchange(port, packet("K", "KVCAT\n" + expression + "\n0\n0\n"));
        if (!answer.contains("\r\n" + QByteArray::number(kRecords) + "\r\n"))
            state.SkipWithError("expected every record");
    }
}
BENCHMARK(BM_SearchOrOfHundredTerms)->Unit(benchmark::kMillisecond);

// The same search through the workstation's request window, in both transports.
void BM_SearchThousandHitsMfnWorkstation(benchmark::State &state) {
    TWaitForm form;
    form.SetServerAddress("127.0.0.1", std::to_string(runningServer().port()), "K");
    form.BlockSocket = state.range(0) != 0;
    form.UserName = "LIBRARIAN";
    form.Password = "lib";
    TStringList answer;
    form.RunRequest("A", "LIBRARIAN\nlib", answer);
    for (auto _ : state) {
        if (form.RunRequest("K", "KVCAT\n\"DISC=ДИСЦИПЛИНА 7\"\n0\n1\nmfn", answer) != 1 ||
            answer.Count() != 1002)
            state.SkipWithError("expected 1000 hits");
    }
    state.SetLabel(form.BlockSocket ? "blocking" : "non-blocking");
}
BENCHMARK(BM_SearchThousandHitsMfnWorkstation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    auto server = std::make_unique<RunningServer>();
    theServer = server.get();
    benchmark::RunSpecifiedBenchmarks();
    theServer = nullptr;
    server.reset();
    benchmark::Shutdown();
    return 0;
}

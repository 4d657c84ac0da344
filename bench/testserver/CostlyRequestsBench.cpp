// What a costly client does to the test server over the large data set
// (100,000 textbooks, seed 1), the server on a thread of its own:
// - a search of many bare truncations ("$+$+...", 50,000 terms, and 20 for a
//   server without bounds, where each term holds every posting): its time,
//   the server's peak memory above what it held before, its answer, and how
//   long a keep-alive of another client sent right after it waited;
// - one large global variable (8 MB, and 3 MB for reference) followed by 120
//   small formatting requests of the same client: time and peak memory.
#include "LoadMeasure.h"
#include "bench/testserver/BenchServer.h"
#include "testserver/LargeDataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString folder = dir.path() + "/large";
    std::unique_ptr<BenchServerThread> server;
    Fixture() {
        QString error;
        if (kvts::writeLargeDataSet(QStringLiteral(KV_SOURCE_DIR "/testserver/data"), folder, 1,
                                    kvts::LargeDataSizes(), error))
            server = std::make_unique<BenchServerThread>(folder, dir.path() + "/server.log");
    }
};

// Made on first use, ended before the application.
std::unique_ptr<Fixture> theFixture;

Fixture &fixture() {
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

int query = 0;

QByteArray packet(const std::string &command, const std::string &params,
                  const std::string &client = "4711") {
    const std::string text = command + "\nK\n" + command + "\n" + client + "\n" +
                             std::to_string(++query) + "\nlib\nLIBRARIAN\n\n\n\n" + params;
    return QByteArray::number(static_cast<qsizetype>(text.size())) + "\n" +
           QByteArray::fromStdString(text);
}

// Sends a packet on a socket of its own; the answer is read when wanted.
std::unique_ptr<QTcpSocket> sendPacket(quint16 port, const QByteArray &bytes) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    socket->waitForConnected(5000);
    socket->write(bytes);
    socket->waitForBytesWritten(60000);
    return socket;
}

QByteArray answerOf(QTcpSocket &socket) {
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(600000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

// The return code: line 10 of the answer.
std::string returnCode(const QByteArray &answer) {
    const QList<QByteArray> lines = answer.split('\n');
    return lines.size() > 10 ? lines[10].trimmed().toStdString() : "none";
}

bool login(quint16 port, const std::string &client = "4711") {
    auto socket = sendPacket(port, packet("A", "LIBRARIAN\nlib", client));
    return returnCode(answerOf(*socket)) == "0";
}

void resetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_CostlySearch(benchmark::State &state) {
    Fixture &f = fixture();
    if (!f.server || f.server->port() == 0 || !login(f.server->port())) {
        state.SkipWithError("the server did not start");
        return;
    }
    const quint16 port = f.server->port();
    std::string expression = "$";
    for (int i = 1; i < state.range(0); ++i)
        expression += "+$";
    const QByteArray costly = packet("K", "KVCAT\n" + expression + "\n0\n0\n\n");
    double waitedMs = 0, peakMb = 0;
    std::string rc;
    for (auto _ : state) {
        resetPeak();
        const long baseKb = kvts::bench::procStatusKb("VmRSS:");
        auto search = sendPacket(port, costly);
        // Another client's keep-alive, sent while the search runs.
        QElapsedTimer waited;
        waited.start();
        auto other = sendPacket(port, packet("N", "", "4711"));
        const QByteArray keepAlive = answerOf(*other);
        waitedMs = static_cast<double>(waited.nsecsElapsed()) / 1e6;
        rc = returnCode(answerOf(*search));
        if (returnCode(keepAlive) != "0")
            state.SkipWithError("the keep-alive was not answered");
        peakMb = static_cast<double>(kvts::bench::procStatusKb("VmHWM:") - baseKb) / 1024;
    }
    state.counters["other_client_waited_ms"] = waitedMs;
    state.counters["peak_MB"] = peakMb;
    state.SetLabel("answer " + rc);
}
BENCHMARK(BM_CostlySearch)
    ->ArgName("terms")
    ->Arg(20)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_LargeVariableThenSmallRequests(benchmark::State &state) {
    Fixture &f = fixture();
    const std::string client = "5000" + std::to_string(state.range(0));
    if (!f.server || f.server->port() == 0 || !login(f.server->port(), client)) {
        state.SkipWithError("the server did not start");
        return;
    }
    const quint16 port = f.server->port();
    const std::string value(static_cast<std::size_t>(state.range(0)) << 20, 'x');
    std::string rc;
    double peakMb = 0;
    for (auto _ : state) {
        resetPeak();
        const long baseKb = kvts::bench::procStatusKb("VmRSS:");
        auto set = sendPacket(
            port, packet("G", "KVCAT\n!&uf('+7W1#" + value + "'),'ok'\n1\n1", client));
        rc = returnCode(answerOf(*set));
        for (int i = 0; i < 120; ++i) {
            auto small = sendPacket(port, packet("G", "KVCAT\n!v903\n10\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10",
                                                 client));
            answerOf(*small);
        }
        peakMb = static_cast<double>(kvts::bench::procStatusKb("VmHWM:") - baseKb) / 1024;
        state.PauseTiming();
        auto clear = sendPacket(port, packet("G", "KVCAT\n&uf('+1')\n1\n1", client));
        answerOf(*clear);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMb;
    state.SetLabel("the large value answered " + rc);
}
BENCHMARK(BM_LargeVariableThenSmallRequests)
    ->ArgName("MB")
    ->Arg(3)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    theFixture.reset();
    benchmark::Shutdown();
    return 0;
}

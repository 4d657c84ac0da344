// The workstation's start-up against the test server with the sample data:
// from the splash form (which reads the client ini and the message file)
// through the login, the settings, the database list and the opening of the
// three panes to the main window ready, and the number of requests it takes.
// The server runs on its own thread over the bundled sample folder; the login
// is the client ini's automatic one. "process_to_ready_ms" counts from the
// start of this process (loading the libraries included, the server's own
// start left out) to the first window ready.
#include "bench/BenchHelpers.h"
#include "bench/WidgetBenchMain.h"
#include "bench/testserver/BenchServer.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/InterfaceFont.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "format/Formatter.h"
#include "main/ui/FormBooks.h"
#include "main/ui/LabelForm.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "server/ui/ConnectForm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

// Milliseconds since this process started (its start time in /proc).
double processAgeMs() {
    std::ifstream stat("/proc/self/stat");
    std::string field;
    for (int i = 0; i < 22 && stat >> field; ++i) {
    }
    std::ifstream uptime("/proc/uptime");
    double upSeconds = 0;
    uptime >> upSeconds;
    const double startSeconds = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (upSeconds - startSeconds) * 1000.0;
}

void writeMessageFile(const QString &folder) {
    QFile in(QStringLiteral(KV_SOURCE_DIR "/testserver/data/system/KVORNMSG.TXT"));
    in.open(QIODevice::ReadOnly);
    std::ofstream((folder + "/KVORNMSG.TXT").toStdString(), std::ios::binary)
        << Utf8ToAnsiText(in.readAll().toStdString());
}

void writeClientIni(const QString &folder, quint16 port) {
    std::ofstream((folder + "/ckvornk.ini").toStdString(), std::ios::binary)
        << "[Main]\r\nServerIP=127.0.0.1\r\nServerPort=" << port
        << "\r\nUserName=LIBRARIAN\r\n[CONTEXT]\r\nACTION=1\r\nUSERNAME=LIBRARIAN\r\n"
           "UserPassword=lib\r\n";
}

bool firstRun = true;

void BM_StartupToMainWindow(benchmark::State &state) {
    msgbox::resetForTest();
    QElapsedTimer serverStart;
    serverStart.start();
    BenchServerThread server(benchSampleData(),
                             QDir::tempPath() + QStringLiteral("/kvorn-startup-bench.log"));
    const double serverMs = static_cast<double>(serverStart.nsecsElapsed()) / 1e6;
    if (server.port() == 0) {
        state.SkipWithError("the test server did not start");
        return;
    }
    QTemporaryDir home;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(home.path());
    writeMessageFile(home.path());
    int requests = 0;
    for (auto _ : state) {
        writeClientIni(home.path(), server.port());
        ClearServerFileCache();
        QElapsedTimer timer;
        timer.start();
        auto splash = std::make_unique<TLabelForm>(QStringList{});
        splash->show();
        auto books = std::make_unique<TFormBooks>(splash.get());
        FormBooks = books.get();
        TConnectForm connect;
        ConnectForm = &connect;
        TWaitForm wait;
        WaitForm = &wait;
        bool finished = false;
        QObject::connect(books.get(), &TFormBooks::startupFinished,
                         [&finished] { finished = true; });
        books->show();
        if (!benchWaitFor([&finished] { return finished; }, 30000) || !books->Started()) {
            state.SkipWithError("the start-up did not end");
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (firstRun) {
            state.counters["process_to_ready_ms"] = processAgeMs() - serverMs;
            firstRun = false;
        }
        requests = StrToIntOrZero(wait.QueryNumber);
        books.reset();
        FormBooks = nullptr;
        ConnectForm = nullptr;
        WaitForm = nullptr;
        resetClientConfigurationForTest();
        resetMessageTableForTest();
        resetInterfaceFontForTest();
        ResetFormatter();
    }
    state.counters["requests"] = requests;
    QDir::setCurrent(previous);
}
BENCHMARK(BM_StartupToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv) {
    return runWidgetBenchmarks(argc, argv);
}

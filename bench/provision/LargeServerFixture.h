// The large data set served by the test server on a thread of its own, and a
// logged-in request window: what the provision benchmarks share.
#pragma once

#include "bench/BenchHelpers.h"
#include "bench/testserver/BenchServer.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "format/FormatBackends.h"
#include "main/BooksState.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "testserver/LargeDataSet.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <ctime>
#include <memory>
#include <string>

namespace provision_bench {

// The data set, the server and a logged-in request window, made once.
struct Fixture {
    // Holds the folder the data set is written to. Members are destroyed in reverse order, so the
    // server is destroyed before this folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<BenchServerThread> server;
    // This fixture's own request window, installed as the global WaitForm in the constructor;
    // requests() reads its query counter.
    TWaitForm wait;
    TBooksState state;
    // Stays empty when every step succeeded; otherwise it holds the reason and the benchmarks skip
    // with it.
    std::string problem;

    Fixture() {
        const QString folder = dir.path() + QStringLiteral("/large");
        kvts::LargeDataSizes sizes;
        sizes.disciplines = 2000;
        QString error;
        if (!kvts::writeLargeDataSet(QStringLiteral(KV_SOURCE_DIR "/testserver/data"), folder, 1,
                                     sizes, error)) {
            problem = error.toStdString();
            return;
        }
        server = std::make_unique<BenchServerThread>(
            folder, QDir::tempPath() + QStringLiteral("/kvorn-provision-bench.log"));
        // A port of 0 is how the server thread reports that it did not start.
        if (server->port() == 0) {
            problem = "the test server did not start";
            return;
        }
        msgbox::resetForTest();
        TWaitForm::setProgramTerminator([] {});
        WaitForm = &wait;
        UseServerForFormats();
        // The login counts only when the call returns 1 and the first answer line is "0".
        TStringList answer;
        if (ConnectToServer("127.0.0.1", std::to_string(server->port()), "K", "LIBRARIAN", "lib",
                            answer) != 1 ||
            answer[0] != "0") {
            problem = "the login failed";
            return;
        }
        // Loads the category delimiters from the catalogue's NaznCatDelim.mnu. Each line goes from
        // ANSI to UTF-8 and then to upper case.
        state.Pane(kLinkPane).DbName = "KVCAT";
        TStringList funds;
        GetServerTextFile("10", "KVCAT", "NaznCatDelim.mnu", funds);
        for (const auto &line : funds)
            state.CategoryDelimiters.Append(UpperCaseUtf8(AnsiToUtf8Text(line.text)));
    }
    // Gives 0 when QueryNumber is not a number. Callers take the difference of two readings around
    // a run.
    int requests() const { return StrToIntOrZero(wait.QueryNumber); }
};

} // namespace provision_bench

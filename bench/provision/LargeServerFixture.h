// The large data set served by the test server on a thread of its own, and a
// logged-in request window: what the provision benchmarks share.
#pragma once

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "format/FormatBackends.h"
#include "main/BooksState.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "testserver/LargeDataSet.h"
#include "testserver/TestServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <ctime>
#include <memory>
#include <string>

namespace provision_bench {

inline double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The test server on a thread of its own, over a data folder.
class ServerThread {
public:
    explicit ServerThread(const QString &folder) {
        thread_.start();
        context_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &context_,
            [this, folder] {
                server_ = std::make_unique<kvts::TestServer>();
                server_->setLogFile(QDir::tempPath() +
                                    QStringLiteral("/kvorn-provision-bench.log"));
                QString error;
                if (server_->open(folder, error) && server_->listen(0, -1, error))
                    port_ = server_->port();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread() {
        QMetaObject::invokeMethod(
            &context_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    quint16 port() const { return port_; }

private:
    QThread thread_;
    QObject context_;
    std::unique_ptr<kvts::TestServer> server_;
    quint16 port_ = 0;
};

// The data set, the server and a logged-in request window, made once.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<ServerThread> server;
    TWaitForm wait;
    TBooksState state;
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
        server = std::make_unique<ServerThread>(folder);
        if (server->port() == 0) {
            problem = "the test server did not start";
            return;
        }
        msgbox::resetForTest();
        TWaitForm::setProgramTerminator([] {});
        WaitForm = &wait;
        UseServerForFormats();
        TStringList answer;
        if (ConnectToServer("127.0.0.1", std::to_string(server->port()), "K", "LIBRARIAN", "lib",
                            answer) != 1 ||
            answer[0] != "0") {
            problem = "the login failed";
            return;
        }
        state.Pane(kLinkPane).DbName = "KVCAT";
        TStringList funds;
        GetServerTextFile("10", "KVCAT", "NaznCatDelim.mnu", funds);
        for (const auto &line : funds)
            state.CategoryDelimiters.Append(UpperCaseUtf8(AnsiToUtf8Text(line.text)));
    }
    int requests() const { return StrToIntOrZero(wait.QueryNumber); }
};

} // namespace provision_bench

// The test server on a thread of its own, over a data folder and logging to a
// file: the server the benchmarks measure against.
#pragma once

#include "testserver/TestServer.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <ctime>
#include <memory>
#include <pthread.h>

// The bundled sample data.
inline QString benchSampleData() {
    return QStringLiteral(KV_SOURCE_DIR "/testserver/data");
}

class BenchServerThread {
public:
    BenchServerThread(const QString &data, const QString &log) {
        thread_.start();
        context_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &context_,
            [this, data, log] {
                pthread_getcpuclockid(pthread_self(), &clock_);
                server_ = std::make_unique<kvts::TestServer>();
                server_->setLogFile(log);
                QString error;
                if (server_->open(data, error) && server_->listen(0, -1, error))
                    port_ = server_->port();
            },
            Qt::BlockingQueuedConnection);
    }
    ~BenchServerThread() {
        QMetaObject::invokeMethod(
            &context_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    BenchServerThread(const BenchServerThread &) = delete;
    BenchServerThread &operator=(const BenchServerThread &) = delete;
    // 0 when the server did not start.
    quint16 port() const { return port_; }
    // The CPU-time clock of the server's thread.
    clockid_t cpuClock() const { return clock_; }

private:
    QThread thread_;
    QObject context_;
    std::unique_ptr<kvts::TestServer> server_;
    quint16 port_ = 0;
    clockid_t clock_{};
};

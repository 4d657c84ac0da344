#include "controls/DesktopHandler.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

namespace {

std::function<bool(const QUrl &)> &replacedOpener() {
    static std::function<bool(const QUrl &)> replaced;
    return replaced;
}

// Whether a handler took the address; failedLater runs when it then fails.
bool handedOver(const QUrl &url, const std::function<void()> &failedLater) {
    if (replacedOpener())
        return replacedOpener()(url);
    const QString handler = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (handler.isEmpty())
        return QDesktopServices::openUrl(url);
    auto owned = std::make_unique<QProcess>();
    QProcess *process = owned.get();
    // Its own lines (and those of the program it starts) stay on the log.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, failedLater](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && code == 0)
                             return;
                         qWarning("desktop: xdg-open ended with code %d", code);
                         if (failedLater)
                             failedLater();
                     });
    // Without a desktop environment xdg-open waits for the program it started;
    // when the workstation ends, the waiting xdg-open is ended, not the program.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process,
                     [process] {
                         process->disconnect();
                         process->kill();
                         process->waitForFinished(1000);
                     });
    process->start(handler,
                   {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    if (!process->waitForStarted())
        return false;
    owned.release()->setParent(QCoreApplication::instance());
    return true;
}

} // namespace

void SetDesktopOpenerForTest(std::function<bool(const QUrl &)> opener) {
    replacedOpener() = std::move(opener);
}

bool OpenWithDesktopHandler(const QUrl &url, std::function<void()> failed) {
    if (handedOver(url, failed))
        return true;
    if (failed)
        failed();
    return false;
}

#include "controls/DesktopHandler.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <memory>

namespace {

std::function<bool(const QUrl &)> &replacedOpener() {
    static std::function<bool(const QUrl &)> replaced;
    return replaced;
}

// The end of what a handler wrote: enough for its reason, never the whole of
// a long-running program's output.
constexpr qint64 kOutputTail = 4096;

QString outputTail(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > kOutputTail)
        file.seek(file.size() - kOutputTail);
    return QString::fromLocal8Bit(file.readAll());
}

// Whether a handler took the address; failedLater runs when it then fails.
bool handedOver(const QUrl &url, const std::function<void(const QString &)> &failedLater) {
    if (replacedOpener())
        return replacedOpener()(url);
    const QString handler = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (handler.isEmpty())
        return QDesktopServices::openUrl(url);
    // What xdg-open and the program it starts write goes to a file of their
    // own: not on the workstation's log, and no pipe that the program, which
    // may outlive xdg-open, could write into after it was closed.
    QTemporaryFile outputFile(QDir::temp().filePath(QStringLiteral("kvorn-open-XXXXXX.log")));
    outputFile.setAutoRemove(false);
    if (!outputFile.open())
        return QDesktopServices::openUrl(url);
    const QString output = outputFile.fileName();
    outputFile.close();
    auto owned = std::make_unique<QProcess>();
    QProcess *process = owned.get();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(output);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(
        process, &QProcess::finished, process,
        [process, failedLater, output](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            const QString said = outputTail(output);
            QFile::remove(output);
            if (status == QProcess::NormalExit && code == 0)
                return;
            const QString last = said.trimmed().section(QLatin1Char('\n'), -1).trimmed();
            qWarning("desktop: xdg-open ended with code %d: %s", code, qUtf8Printable(last));
            if (failedLater)
                failedLater(DesktopFailureReason(code, said));
        });
    // Without a desktop environment xdg-open waits for the program it started;
    // when the workstation ends, the waiting xdg-open is ended, not the program.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process,
                     [process, output] {
                         process->disconnect();
                         process->kill();
                         process->waitForFinished(1000);
                         QFile::remove(output);
                     });
    process->start(handler,
                   {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    if (!process->waitForStarted()) {
        QFile::remove(output);
        return false;
    }
    owned.release()->setParent(QCoreApplication::instance());
    return true;
}

} // namespace

QString DesktopFailureReason(int exitCode, const QString &output) {
    // xdg-open's codes: 2 a file that does not exist, 3 no tool for the type.
    if (exitCode == 3 || output.contains(QStringLiteral("no method available")))
        return QStringLiteral("нет программы, открывающей файлы этого типа");
    if (exitCode == 2)
        return QStringLiteral("файл не найден");
    return {};
}

QString WithDesktopFailureReason(const QString &message, const QString &reason) {
    return reason.isEmpty() ? message : message + QStringLiteral(": ") + reason;
}

void SetDesktopOpenerForTest(std::function<bool(const QUrl &)> opener) {
    replacedOpener() = std::move(opener);
}

bool OpenWithDesktopHandler(const QUrl &url, std::function<void(const QString &)> failed) {
    if (handedOver(url, failed))
        return true;
    if (failed)
        failed(QString());
    return false;
}

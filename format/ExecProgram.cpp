/*
 * Both overloads end in the second one. It answers an empty name, a missing file or a folder with
 * a message box and -1. Otherwise it either starts the program detached and returns its id at
 * once, or runs it under a QProcess inside a nested event loop until it ends.
 */
#include "format/ExecProgram.h"

#include "common/MessageBox.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

qint64 ExecProgram(const QString &commandLine, int showMode, int flags) {
    QStringList words = QProcess::splitCommand(commandLine);
    // A blank command line still yields one empty word, so takeFirst is valid and the empty name
    // gets the missing-program message.
    if (words.isEmpty())
        words << QString();
    const QString program = words.takeFirst();
    return ExecProgram(program, words, QString(), showMode, flags);
}

qint64 ExecProgram(const QString &program, const QStringList &words, const QString &workingFolder,
                   int, int flags) {
    const QFileInfo file(program);
    if (program.isEmpty() || !file.exists() || file.isDir()) {
        msgbox::error(QStringLiteral("Ошибка"), QStringLiteral("Не найдено приложение ") + program);
        return -1;
    }
    if ((flags & 1) == 0) {
        qint64 pid = 0;
        return QProcess::startDetached(file.absoluteFilePath(), words, workingFolder, &pid) ? pid
                                                                                            : -1;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    QEventLoop loop;
    bool done = false;
    bool failed = false;
    const auto stop = [&] {
        done = true;
        loop.quit();
    };
    QObject::connect(&process, &QProcess::finished, &loop, stop);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failed = true;
            stop();
        }
    });
    process.start(file.absoluteFilePath(), words);
    const qint64 pid = process.processId();
    // done is already set when a signal arrived inside start(); exec would otherwise wait for a
    // quit that has already happened.
    if (!done)
        loop.exec();
    if (failed)
        return -1;
    return pid;
}

// A stand-in for the desktop's xdg-open, first on PATH while it lives: it
// notes the address it was given and ends with the code the test chose (3 is
// what xdg-open ends with when no program opens the file: "no method
// available"). Its last step before it exits leaves a marker.
#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class FakeXdgOpen {
public:
    explicit FakeXdgOpen(int exitCode) : path_(qgetenv("PATH")) {
        const QString log = dir_.filePath(QStringLiteral("addresses"));
        QFile script(program());
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n"
                                    "[ %2 -eq 0 ] || echo \"xdg-open: no method available for "
                                    "opening '$1'\" >&2\n: > '%3'\nexit %2\n")
                         .arg(log)
                         .arg(exitCode)
                         .arg(markerPath())
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + path_);
    }
    ~FakeXdgOpen() { qputenv("PATH", path_); }
    FakeXdgOpen(const FakeXdgOpen &) = delete;
    FakeXdgOpen &operator=(const FakeXdgOpen &) = delete;

    // The addresses it was given, in order.
    QStringList addresses() const {
        QFile log(dir_.filePath(QStringLiteral("addresses")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Its own path.
    QString program() const { return dir_.filePath(QStringLiteral("xdg-open")); }
    // True once a run has come to its last step: only its exit follows.
    bool ended() const { return QFile::exists(markerPath()); }

private:
    QString markerPath() const { return dir_.filePath(QStringLiteral("ended")); }

    QByteArray path_;
    QTemporaryDir dir_;
};

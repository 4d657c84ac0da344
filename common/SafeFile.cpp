#include "SafeFile.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

namespace {

// Only a regular file (or a new one) is replaced: renaming over a device, a
// pipe or a folder would put a plain file in its place.
bool replaceable(const QString &path) {
    const QFileInfo target(path);
    return !target.exists() || target.isFile();
}

// Writes every byte, however many writes it takes; false on a failed write.
bool writeAll(QFileDevice &file, std::string_view bytes) {
    const char *data = bytes.data();
    qint64 left = static_cast<qint64>(bytes.size());
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

TSafeFile::TSafeFile(const QString &path) : file_(path) {
    if (!replaceable(path)) {
        error_ = QStringLiteral("not a regular file");
        return;
    }
    // Never fall back to writing the target in place: that is what loses the
    // old file on a full disk.
    file_.setDirectWriteFallback(false);
    // Unbuffered, so a write that the file system refuses fails at once
    // rather than in a flush that the commit might not report.
    ok_ = file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!ok_)
        error_ = file_.errorString();
}

void TSafeFile::fail() {
    if (ok_)
        error_ = file_.errorString();
    ok_ = false;
}

bool TSafeFile::Write(std::string_view bytes) {
    if (!ok_)
        return false;
    if (!writeAll(file_, bytes)) {
        fail();
        return false;
    }
    return true;
}

bool TSafeFile::Commit() {
    if (ok_ && (!file_.flush() || file_.error() != QFileDevice::NoError))
        fail();
    if (!ok_) {
        file_.cancelWriting();
        return false;
    }
    if (!file_.commit()) {
        fail();
        return false;
    }
    error_.clear();
    return true;
}

bool SaveFileSafely(const QString &path, std::string_view bytes) {
    TSafeFile file(path);
    file.Write(bytes);
    return file.Commit();
}

bool SaveDisposableFile(const QString &path, std::string_view bytes) {
    if (!replaceable(path))
        return false;
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || !writeAll(file, bytes))
        return false;
    // close() flushes; its error is the write's.
    file.close();
    if (file.error() != QFileDevice::NoError)
        return false;
    // rename(2) puts the file in place of the target in one step.
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

QString FileNotWrittenText(const QString &path) {
    return QStringLiteral("Не удалось записать файл ") + path;
}

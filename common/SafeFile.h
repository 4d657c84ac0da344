// The one way the program writes a file. The bytes go into a temporary file
// beside the target; every write is checked, the file is flushed, and only then
// is it renamed over the target. On any failure the temporary file is removed
// and the target keeps what it held, so a save never reports success for a
// file that is not what the user sees. A target that exists but is no regular
// file (a device, a pipe, a folder) is refused. The caller shows the failure.
#pragma once

#include <QSaveFile>
#include <QString>
#include <string_view>

class TSafeFile {
public:
    explicit TSafeFile(const QString &path);
    TSafeFile(const TSafeFile &) = delete;
    TSafeFile &operator=(const TSafeFile &) = delete;

    // Writes the bytes; false once any write has failed (later writes are
    // skipped, and Commit fails).
    bool Write(std::string_view bytes);
    // Flushes, checks and puts the file in place of the target; false (the
    // target untouched) when anything went wrong since the file was opened.
    bool Commit();
    // What went wrong, for the log or a detail line; empty after success.
    QString ErrorText() const { return error_; }

private:
    void fail();

    QSaveFile file_;
    bool ok_ = false;
    QString error_;
};

// The whole file in one go, through TSafeFile.
bool SaveFileSafely(const QString &path, std::string_view bytes);

// A file whose loss costs nothing (a debug dump rewritten again and again):
// written as SaveFileSafely writes, a temporary file beside the target put in
// its place whole or not at all, but without waiting for the disk to hold it
// before the rename, which is what makes a safe save slow.
bool SaveDisposableFile(const QString &path, std::string_view bytes);

// The text a window shows when a file could not be written.
QString FileNotWrittenText(const QString &path);

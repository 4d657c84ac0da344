// The user dictionary of the display's spell marking: read and written back
// by the library's initialisation, never written over when it cannot be read.
#include "common/IniFile.h"
#include "worksheet/WsLibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(UserDictionaryTest, ADictionaryThatCannotBeReadIsNotWrittenOver) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("USER.DIC");
    const QByteArray words = "\xF1\xEB\xEE\xE2\xEE\r\nword\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(words);
    }
    TIniFile ini;
    TStringList lines;
    lines.Append("[MAIN]");
    lines.Append("SPELLING=1");
    lines.Append("CustomDict=" + path.toStdString());
    ini.SetStrings(lines);
    resetWsStateForTest();

    // The file may not be read. Root reads every file whatever its mode, so
    // the library then runs with another user's file permissions (this
    // thread's alone), with the folder open to that user for writing.
    ASSERT_EQ(chmod(path.toLocal8Bit().constData(), 0), 0);
    ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    const bool root = geteuid() == 0;
    if (root)
        setfsuid(65534);
    WsInit(ini);
    if (root)
        setfsuid(0);
    ASSERT_EQ(chmod(path.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(contents(path), words);
    EXPECT_EQ(WsState().CustomDict, "");

    // Readable again: read, written back as it was, and taken.
    WsInit(ini);
    EXPECT_EQ(contents(path), words);
    EXPECT_EQ(WsState().CustomDict, path.toStdString());
    resetWsStateForTest();
}

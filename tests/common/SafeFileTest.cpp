#include "common/SafeFile.h"
#include "common/IniFile.h"
#include "common/StringList.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Lines that together pass the limit below, but fit a write buffer: a writer
// that does not check its last flush takes the cut file for a whole one.
TStringList longLines() {
    TStringList lines;
    for (int i = 0; i < 150; ++i)
        lines.Append("line " + std::to_string(i) + std::string(40, 'x'));
    return lines;
}

constexpr rlim_t kLimit = 2048;

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        path_ = folder_.filePath("target.txt");
        QFile old(path_);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(kOld);
    }

    // Only the target is left in the folder: no temporary file stays behind.
    QStringList folderFiles() const {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
    }

    static constexpr const char *kOld = "[Main]\r\nold=1\r\n";
    QTemporaryDir folder_;
    QString path_;
};

} // namespace

TEST_F(SafeFileTest, ReplacesTheFileWhole) {
    TSafeFile file(path_);
    EXPECT_TRUE(file.Write("first "));
    EXPECT_TRUE(file.Write("second"));
    // Until the commit the old file is what is on disk.
    EXPECT_EQ(fileBytes(path_), kOld);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(fileBytes(path_), "first second");
    EXPECT_EQ(folderFiles(), QStringList{"target.txt"});
    ASSERT_TRUE(SaveDisposableFile(path_, "dump"));
    EXPECT_EQ(fileBytes(path_), "dump");
    EXPECT_EQ(folderFiles(), QStringList{"target.txt"});
}

TEST_F(SafeFileTest, AFileThatCannotBeMadeIsAFailure) {
    EXPECT_FALSE(SaveFileSafely(folder_.filePath("no/such/folder/file.txt"), "text"));
    TSafeFile file(folder_.filePath("no/such/folder/file.txt"));
    EXPECT_FALSE(file.Write("text"));
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(file.ErrorText().isEmpty());
    // A pipe (as a device would be) or a folder is never replaced by a plain file.
    const QString pipe = folder_.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &special : {pipe, folder_.path()}) {
        SCOPED_TRACE(special.toStdString());
        EXPECT_FALSE(SaveFileSafely(special, "text"));
        EXPECT_FALSE(SaveDisposableFile(special, "text"));
        EXPECT_FALSE(QFileInfo(special).isFile());
        EXPECT_TRUE(QFileInfo(special).exists());
    }
}

// Every writer of whole files, on a disk that fills up half-way: each reports
// the failure, and the file keeps its old content.
TEST_F(SafeFileTest, AFullDiskLeavesTheOldFileAndReportsFailure) {
    const TStringList lines = longLines();
    const std::string path = QFile::encodeName(path_).toStdString();
    const std::vector<std::pair<const char *, std::function<bool()>>> writers = {
        {"SaveFileSafely", [&] { return SaveFileSafely(path_, lines.Text()); }},
        {"SaveDisposableFile", [&] { return SaveDisposableFile(path_, lines.Text()); }},
        {"TSafeFile in pieces",
         [&] {
             TSafeFile file(path_);
             for (int i = 0; i < lines.Count(); ++i)
                 file.Write(lines[i] + "\r\n");
             return file.Commit();
         }},
        {"TStringList::SaveToFile", [&] { return lines.SaveToFile(path); }},
        {"TIniFile::UpdateFile",
         [&] {
             TIniFile ini(path);
             ini.SetStrings(lines);
             return ini.WriteString("Main", "Key", "value");
         }},
    };
    for (const auto &[name, write] : writers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunWithFileSizeLimit(kLimit, write), std::optional<bool>(false));
        EXPECT_EQ(fileBytes(path_), kOld);
        EXPECT_EQ(folderFiles(), QStringList{"target.txt"});
    }
}

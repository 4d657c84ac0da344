// The output file of a report: built beside the chosen file, put in its place
// only when the build wrote something, refused when it cannot be written.
#include "provision/ReportOutput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString &name, const QByteArray &bytes) {
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

QByteArray readFile(const QString &name) {
    QFile file(name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST(ReportOutput, ChosenFileReplacedOnlyByABuildThatWroteSomething) {
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("report.rtf"));
    writeFile(chosen, "previous");
    {
        // An empty build leaves the chosen file and no temporary one.
        TReportOutputFile output(chosen);
        ASSERT_TRUE(output.Writable());
        const QString temporary = output.TemporaryFile();
        EXPECT_EQ(QFileInfo(temporary).path(), QFileInfo(chosen).path());
        EXPECT_FALSE(output.Commit());
    }
    EXPECT_EQ(readFile(chosen), "previous");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    {
        TReportOutputFile output(chosen);
        EXPECT_TRUE(SaveRtfReport("{\\rtf1 new}", output));
    }
    EXPECT_EQ(readFile(chosen), "{\\rtf1 new}");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A folder that does not exist, or a folder in place of the file.
    EXPECT_FALSE(TReportOutputFile(dir.filePath(QStringLiteral("none/report.rtf"))).Writable());
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    EXPECT_FALSE(TReportOutputFile(dir.filePath(QStringLiteral("sub"))).Writable());
}

// The output file of a report: replaced only by a whole report, refused when
// it cannot be written, and kept as it was when the disk fills up.
#include "provision/ReportOutput.h"
#include "common/MessageBox.h"
#include "common/SafeFile.h"
#include "provision/HtmlFrame.h"
#include "tests/support/FileSizeLimit.h"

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

QStringList folderFiles(const QTemporaryDir &dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST(ReportOutput, ChosenFileReplacedOnlyByAReport) {
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("report.rtf"));
    writeFile(chosen, "previous");
    TReportOutputFile output(chosen);
    ASSERT_TRUE(output.Writable());
    // An empty build leaves the chosen file.
    EXPECT_FALSE(SaveRtfReport("", output));
    EXPECT_EQ(readFile(chosen), "previous");
    EXPECT_TRUE(SaveRtfReport("{\\rtf1 new}", output));
    EXPECT_EQ(readFile(chosen), "{\\rtf1 new}");
    EXPECT_EQ(folderFiles(dir), QStringList{QStringLiteral("report.rtf")});

    // A folder that does not exist, or a folder in place of the file.
    EXPECT_FALSE(TReportOutputFile(dir.filePath(QStringLiteral("none/report.rtf"))).Writable());
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    EXPECT_FALSE(TReportOutputFile(dir.filePath(QStringLiteral("sub"))).Writable());
}

// An RTF or HTML report cut by a full disk (more than the limit, less than a
// write buffer, so that only the last flush fails): the previous report stays, the
// save says it failed, and the HTML page's failure is shown with the file's name.
TEST(ReportOutput, AFullDiskKeepsThePreviousReport) {
    msgbox::resetForTest();
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("report.htm"));
    writeFile(chosen, "previous");
    const std::string rtf = "{\\rtf1 " + std::string(8000, 'x') + "}";
    THtmlPage page(150, "<tr><td>" + std::string(40, 'y') + "</td></tr>");
    TReportOutputFile output(chosen);
    EXPECT_EQ(RunWithFileSizeLimit(2048, [&] { return SaveRtfReport(rtf, output); }),
              std::optional<bool>(false));
    EXPECT_EQ(readFile(chosen), "previous");
    EXPECT_EQ(RunWithFileSizeLimit(2048,
                                   [&] {
                                       return !SaveHtmlPage(chosen, page, true) &&
                                              msgbox::shown().size() == 1 &&
                                              msgbox::shown()[0].text == FileNotWrittenText(chosen);
                                   }),
              std::optional<bool>(true));
    EXPECT_EQ(readFile(chosen), "previous");
    EXPECT_EQ(folderFiles(dir), QStringList{QStringLiteral("report.htm")});
}

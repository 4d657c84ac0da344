// The file-choice input through the file-dialog seam.
#include "controls/FileChoiceDialog.h"
#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "controls/FileDialog.h"
#include "tests/common/FileFolderFixture.h"

#include <gtest/gtest.h>

namespace {

class FileChoiceDialogTest : public FileFolderTest {
protected:
    void SetUp() override {
        FileFolderTest::SetUp();
        FileDialog::resetForTest();
        TStringList table;
        for (int i = 0; i < 400; ++i)
            table.Append("m");
        table.Put(362, Utf8ToAnsiText("Все файлы"));
        MessageTable().SetLines(table);
    }
    void TearDown() override {
        FileDialog::resetForTest();
        resetMessageTableForTest();
    }
};

} // namespace

TEST_F(FileChoiceDialogTest, ChosenFilesGiveTheirValueAndCancelGivesNothing) {
    const QString a = write("a.txt", "one\r\n\r\ntwo\r\n");
    const QString b = write("b.txt", "");
    const std::string folder = folder_.path().toStdString();

    // Kind 1 without a filter: full paths, the default filter.
    FileDialog::setNextFileNames({a, b});
    // Starting from "old" shows that the result replaces the output rather than adding to it.
    std::string output = "old";
    ChooseFilesInputMy(nullptr, "1", false, output, ";");
    EXPECT_EQ(output, folder + "/a.txt\r\n" + folder + "/b.txt");
    ASSERT_EQ(FileDialog::shown().size(), 1);
    EXPECT_EQ(FileDialog::shown()[0].kind, FileDialog::OpenFiles);
    EXPECT_EQ(FileDialog::shown()[0].caption, QStringLiteral("Open File"));
    EXPECT_EQ(FileDialog::shown()[0].filter, QStringLiteral("Все файлы (*)"));

    // Kind 2: one file's non-empty lines, each followed by the separator.
    FileDialog::setNextFileName(a);
    // After the kind, "Texts|*.txt" is the filter, shown as "Texts (*.txt)"; the blank line of
    // a.txt is dropped, and the final separator stays.
    ChooseFilesInputMy(nullptr, "2,Texts|*.txt", true, output, ";");
    EXPECT_EQ(output, "one;two;");
    EXPECT_EQ(FileDialog::shown()[1].kind, FileDialog::OpenFile);
    EXPECT_EQ(FileDialog::shown()[1].filter, QStringLiteral("Texts (*.txt)"));

    // Cancelled: empty, whatever the kind.
    ChooseFilesInputMy(nullptr, "0", false, output, ";");
    // Nothing is queued, so the dialog gives no names, and the earlier "one;two;" is replaced by
    // an empty output.
    EXPECT_EQ(output, "");
}

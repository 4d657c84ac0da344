// The file choice's values, deleting files by mask and the built-in check.
#include "services/FileChoice.h"
#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "tests/common/FileFolderFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// TearDown resets the message table that the filter test replaces.
class FileChoiceTest : public FileFolderTest {
protected:
    void TearDown() override { resetMessageTableForTest(); }

    // Lists the folder's files, hidden ones included and directories left out, sorted by name.
    QStringList names() const {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

} // namespace

// A table of 400 placeholder lines whose entry 362 carries the default filter's name, so kind "1"
// with no filter is expected to take that name with "*.*".
TEST_F(FileChoiceTest, ParameterKindAndFilter) {
    TStringList table;
    for (int i = 0; i < 400; ++i)
        table.Append("m");
    table.Put(362, Utf8ToAnsiText("Все файлы"));
    MessageTable().SetLines(table);

    TFileChoiceParameter p = ParseFileChoiceParameter("1");
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.filter, QStringLiteral("Все файлы|*.*"));
    // Name|mask pairs become Qt dialog filters: ";" between masks turns into blanks, "*.*" into
    // "*", and pairs are joined by ";;".
    EXPECT_EQ(DialogFilterFromPairs(p.filter), QStringLiteral("Все файлы (*)"));

    p = ParseFileChoiceParameter("3,Pictures|*.jpg;*.png|Text|*.txt");
    EXPECT_EQ(p.kind, 3);
    EXPECT_EQ(DialogFilterFromPairs(p.filter),
              QStringLiteral("Pictures (*.jpg *.png);;Text (*.txt)"));

    // A kind that is not a number, or is missing, gives -1.
    EXPECT_EQ(ParseFileChoiceParameter("x,*.txt").kind, -1);
    EXPECT_EQ(ParseFileChoiceParameter(",").kind, -1);
}

TEST_F(FileChoiceTest, ValuesByKind) {
    const QString a = write("a.jpg", QByteArray("\x41\x20", 2));
    const QString b = write("b{1}.txt", "one\r\n\r\ntwo\\\n");
    const std::string folder = Utf8ToAnsiText(folder_.path().toStdString());

    // Kind 0 gives names and kind 1 full paths, one per CRLF line, with braces escaped by a
    // backslash; kind 2 gives the content with backslashes doubled, blank lines dropped and lines
    // joined by the separator when the flag is set.
    EXPECT_EQ(FilesInputValue(0, {a, b}, false, ";"), "a.jpg\r\nb\\{1\\}.txt");
    EXPECT_EQ(FilesInputValue(1, {a, b}, false, ";"),
              folder + "/a.jpg\r\n" + folder + "/b\\{1\\}.txt");
    EXPECT_EQ(FilesInputValue(2, {b}, true, ";"), "one;two\\\\;");
    EXPECT_EQ(FilesInputValue(2, {b}, false, ";"), "one\r\n\r\ntwo\\\\\r\n;");
    EXPECT_EQ(FilesInputValue(3, {a}, false, ";"), "^Ajpg^BA%20");
    // A file that cannot be read is left out.
    EXPECT_EQ(FilesInputValue(3, {a, folder_.filePath("missing.bin"), a}, false, ";"),
              "^Ajpg^BA%20\r\n^Ajpg^BA%20");
    EXPECT_EQ(FilesInputValue(2, {folder_.filePath("missing.txt")}, true, ";"), "");
    // Kinds outside 0 to 3 give an empty value.
    EXPECT_EQ(FilesInputValue(-1, {a}, false, ";"), "");
    EXPECT_EQ(FilesInputValue(4, {a}, false, ";"), "");
}

// The mask matches regardless of case, so "X2.TMP" goes too; hidden and read-only files and the
// matching directory are kept.
TEST_F(FileChoiceTest, DeletingByMaskSparesHiddenAndReadOnlyFiles) {
    write("x1.tmp", "1");
    write("X2.TMP", "2");
    write("keep.txt", "3");
    write(".hidden.tmp", "4");
    const QString locked = write("locked.tmp", "5");
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    QDir(folder_.path()).mkdir("dir.tmp");

    DeleteFilesByMask(folder_.filePath("*.tmp"));
    EXPECT_EQ(names(), (QStringList{".hidden.tmp", "keep.txt", "locked.tmp"}));
    EXPECT_TRUE(QDir(folder_.filePath("dir.tmp")).exists());

    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    write("README", "6");
    // A backslash before the mask is accepted, and "*.*" also removes the name without an
    // extension; the file made writable again is now deleted.
    DeleteFilesByMask(folder_.path() + "\\*.*");
    EXPECT_EQ(names(), QStringList{".hidden.tmp"});

    // A mask ending in ".*" takes a name without an extension, as Windows does.
    write("@KVORN_0__README", "7");
    write("@KVORN_10_KVCAT_LOGO.GIF", "8");
    write("keep", "9");
    DeleteFilesByMask(folder_.filePath("@KVORN_*.*"));
    EXPECT_EQ(names(), (QStringList{".hidden.tmp", "keep"}));
}

// Whatever the arguments, the check is expected to return 0 and overwrite the output with "0".
TEST(BuiltinCheck, AlwaysNoError) {
    std::string output = "old";
    EXPECT_EQ(RunBuiltinCheck("^Atext", "!anything", output), 0);
    EXPECT_EQ(output, "0");
}

// Server files of the test server: "L" reads, writes and uploads, "!" listings.
#include "TestClient.h"
#include "common/Codecs.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kvts::test;

namespace {

// Turns a UTF-8 literal into the workstation's 8-bit text, the form in which `read` returns file
// contents, so that expectations can be written in readable Cyrillic.
std::string ansi(const char *utf8) {
    return Utf8ToAnsiText(utf8);
}

class FilesTest : public LoggedInServerTest {
protected:
    // The text of one file, as the workstation decodes it.
    std::string read(const std::string &reference) {
        const Answer answer = client.send("L", {reference});
        EXPECT_EQ(answer.lines.Count(), 1) << reference;
        // The whole file travels as that one wire line; `unwire` restores its line breaks, which
        // is why texts below are compared with "\n" in them.
        return unwire(answer.line(0));
    }
    // The raw bytes the server keeps under its folder; the open is not checked, so a missing file
    // reads as an empty array.
    QByteArray onDisk(const QString &name) {
        QFile file(server.folder() + "/" + name);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

} // namespace

TEST_F(FilesTest, TextFilesComeAsOneWireLineInCodePage1251) {
    // The database list in the folder of path code 1; names match without regard to case.
    const std::string list = read("1..DBNAM2.MNU");
    // "VUZ\n" is four bytes and the 1251 letter one more, hence the first five bytes.
    EXPECT_EQ(list.substr(0, 5), "VUZ\n" + ansi("У"));
    EXPECT_NE(list.find(ansi("Каталог учебной литературы")), std::string::npos);
    // "Д/О\n" is four bytes in code page 1251, one per character.
    EXPECT_EQ(read("10.vuz.FO.mnu").substr(0, 4), ansi("Д/О\n"));
    EXPECT_EQ(read("0..isisucw.tab").substr(0, 9), "1 2 3 4 5");
    // The message file: message N is line N, the first line counting as 0.
    TStringList messages;
    // SetText splits at line breaks, so index 138 is the 139th line of the file.
    messages.SetText(read("0..KVORNMSG.TXT"));
    EXPECT_EQ(messages[138], ansi("Внимание"));
    EXPECT_EQ(messages[944], ansi("Неверное имя пользователя или пароль"));
}

TEST_F(FilesTest, MissingFilesAndUnknownPlacesAnswerAnEmptyText) {
    EXPECT_EQ(read("10.VUZ.nosuch.mnu"), "");
    EXPECT_EQ(read("10.NOSUCH.fo.mnu"), "");
    EXPECT_EQ(read("0..databases"), ""); // a folder is no file
    // Path code 2 is refused with -1000 rather than answered with an empty text.
    EXPECT_EQ(read("2..dbnam2.mnu"), "-1000");
}

TEST_F(FilesTest, NamesThatLeaveTheirFolderAreRefused) {
    for (const char *reference : {"10.VUZ...\\..\\server\\users.txt", "0..../server/users.txt",
                                  "1..VUZ\\..\\..\\server\\users.txt", "0../etc/passwd",
                                  "0..\\etc\\passwd", "0..C:\\boot.ini", "0..sub\\.\\x.txt"})
        EXPECT_EQ(read(reference), "-1004") << reference;
    // The write form "&name&text" meets the same check as a read.
    EXPECT_EQ(client.send("L", {"0..&../escape.txt&text"}).line(0), "-1004");
    // So does the upload form, with its empty fields before the bytes.
    EXPECT_EQ(client.send("L", {"0..&/tmp/escape.txt&&&&&x"}).line(0), "-1004");
    // A listing's sub-folder, given in double quotes after the path code, may not climb out
    // either.
    EXPECT_EQ(client.send("!", {"0\"..\\\".\\*.*"}).line(0), "-1004");
}

TEST_F(FilesTest, GroupReadAnswersOneLinePerFileInOrder) {
    const Answer answer = client.send(
        "L", {"1..DBNAM2.MNU", "0..ISISACW.TAB", "10.VUZ.NOSUCH.MNU", "0..ISISUCW.TAB"});
    ASSERT_EQ(answer.lines.Count(), 4);
    EXPECT_EQ(unwire(answer.line(0)).substr(0, 3), "VUZ");
    EXPECT_EQ(unwire(answer.line(1)).substr(0, 3), "48 ");
    // A missing file in a group gives an empty line in its place, so the answer keeps one line per
    // reference.
    EXPECT_EQ(answer.line(2), "");
    EXPECT_EQ(unwire(answer.line(3)).substr(0, 2), "1 ");
}

TEST_F(FilesTest, BinaryFileComesAfterTheMarker) {
    // The length is passed because the bytes hold a NUL, which would otherwise end the array after
    // eight bytes.
    QByteArray bytes("\x89PNG\r\n\x1A\n\0\x01\xFF", 11);
    QFile file(server.folder() + "/databases/KVCAT/Cover.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // "@" asks for the file as binary; the name matches "Cover.png" though its case differs.
    const Answer answer = client.send("L", {"10.KVCAT.@cover.PNG"});
    ASSERT_TRUE(answer.accepted) << answer.problem; // the length counts marker and bytes
    EXPECT_TRUE(answer.hasBinary);
    EXPECT_EQ(answer.binary, bytes);
    EXPECT_EQ(answer.line(0), "0");
    // A missing binary file still answers "0", only without the binary part.
    const Answer missing = client.send("L", {"10.KVCAT.@nosuch.png"});
    EXPECT_FALSE(missing.hasBinary);
    EXPECT_EQ(missing.line(0), "0");
    EXPECT_EQ(client.send("L", {"10/3.KVCAT.@cover.png"}).line(0), "-1000");
}

TEST_F(FilesTest, WrittenTextIsKeptInUtf8AndReadBack) {
    const std::string text = ansi("Новое меню\r\nвторая строка");
    // The 8-bit text is wired in, and the disk holds it as UTF-8, the encoding of the literal
    // checked next.
    EXPECT_EQ(client.send("L", {"10.VUZ.&Test.mnu&" + wire(text)}).line(0), "0");
    EXPECT_EQ(onDisk("databases/VUZ/Test.mnu"), QByteArray("Новое меню\r\nвторая строка"));
    EXPECT_EQ(read("10.VUZ.TEST.MNU"), text);
    // Writing an existing file keeps the name it has.
    EXPECT_EQ(client.send("L", {"10.VUZ.&FO.MNU&" + wire("X")}).line(0), "0");
    EXPECT_EQ(onDisk("databases/VUZ/fo.mnu"), QByteArray("X"));
    // A format that begins with "!" is UTF-8 and kept as it comes.
    EXPECT_EQ(client.send("L", {"10.KVCAT.&u.pft&!'Ж'"}).line(0), "0");
    EXPECT_EQ(onDisk("databases/KVCAT/u.pft"), QByteArray("!'Ж'"));
}

TEST_F(FilesTest, UploadsDecodeTheBytesAndCreateFolders) {
    // A name ending in a backslash makes a folder; the next upload reaches it as "scans",
    // regardless of case.
    EXPECT_EQ(client.send("L", {"10.KVCAT.&Scans\\&&&&&"}).line(0), "0");
    // Percent codes give bytes: %20 a blank, %E0 a raw byte kept undecoded, %0D%0A a line break.
    EXPECT_EQ(client.send("L", {"10.KVCAT.&scans\\a b.txt&&&&&a%20b%E0%0D%0Az"}).line(0), "0");
    EXPECT_EQ(onDisk("databases/KVCAT/Scans/a b.txt"), QByteArray("a b\xE0\r\nz"));
    EXPECT_EQ(client.send("L", {"10.KVCAT.&empty.dat&&&&&"}).line(0), "0");
    EXPECT_TRUE(QFile::exists(server.folder() + "/databases/KVCAT/empty.dat"));
}

TEST_F(FilesTest, ListingsMatchMasksWithFoldersFirst) {
    client.send("L", {"10.KVCAT.&Scans\\&&&&&"});
    client.send("L", {"10.KVCAT.&Scans\\one.JPG&&&&&x"});
    // Names come separated by CRLF; folders lead, marked with a backslash.
    EXPECT_EQ(unwire(client.send("!", {"10.VUZ.fo*.MNU"}).line(0)), "fo.mnu\r\nfo_elkko.mnu");
    EXPECT_EQ(unwire(client.send("!", {"10.KVCAT.*.keys"}).line(0)), "\\Scans\r\nindex.keys");
    // One line per mask; a name listed once; a sub-folder in double quotes.
    const Answer answer = client.send("!", {"10\"\\\".KVCAT.n*.mnu", "10\"\\\".KVCAT.n*.*"});
    ASSERT_EQ(answer.lines.Count(), 2);
    EXPECT_EQ(unwire(answer.line(0)), "\\Scans\r\nNapr.mnu\r\nnaznac.mnu\r\nNaznCatDelim.mnu");
    // Every match of the second mask already came in the first line, so its line is empty.
    EXPECT_EQ(answer.line(1), "");
    EXPECT_EQ(unwire(client.send("!", {"10\"\\scans\\\".KVCAT.*.jpg"}).line(0)), "one.JPG");
    EXPECT_EQ(client.send("!", {"10.VUZ.*.none"}).line(0), "");
}

TEST_F(FilesTest, OnlyUsersWithTheFileRightWriteAndUpload) {
    TestClient reader(server.port());
    // A client id of its own, so this login does not replace the fixture's client.
    reader.clientId = "515151";
    reader.user = WideToAnsi(QStringLiteral("ИВАНОВА"));
    reader.password = "1";
    ASSERT_EQ(reader.login().line(0), "0");
    for (const char *reference :
         {"10.VUZ.&fo.mnu&X", "10.KVCAT.&scan.dat&&&&&%41", "10.KVCAT.&NewFolder\\&&&&&"})
        EXPECT_EQ(reader.send("L", {reference}).line(0), "-1013") << reference;
    EXPECT_EQ(read("10.VUZ.fo.mnu").substr(0, 4), ansi("Д/О\n")); // unchanged
    EXPECT_FALSE(QFile::exists(server.folder() + "/databases/KVCAT/scan.dat"));
    // Reading stays open to every user; the refusal is logged.
    EXPECT_EQ(reader.send("L", {"10.VUZ.fo.mnu"}).line(0).substr(0, 3), ansi("Д/О"));
    QFile log(server.logFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("file write refused: the user may not write files"));
}

TEST_F(FilesTest, DepositIsPathTenWithoutADatabase) {
    // Path code 10 with no database reads from the DEPOSIT folder.
    EXPECT_EQ(read("10..kafv.mnu").substr(0, 3), ansi("ПИ\n"));
    EXPECT_EQ(client.send("L", {"10..&spec.mnu&" + wire(ansi("01\r\nОбщий\r\n*****\r\n"))}).line(0),
              "0");
    EXPECT_EQ(onDisk("DEPOSIT/spec.mnu"), QByteArray("01\r\nОбщий\r\n*****\r\n"));
    EXPECT_EQ(unwire(client.send("!", {"10..*.mnu"}).line(0)), "fo.mnu\r\nkafv.mnu\r\nspec.mnu");
    // The deposit refuses names that leave it, as the databases' folders do.
    EXPECT_EQ(client.send("L", {"10..&..\\server\\users.txt&x"}).line(0), "-1004");
}

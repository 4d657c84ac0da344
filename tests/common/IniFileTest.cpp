/*
 * Checks the ini reader and writer, both built from text in memory and bound to a file on disk.
 * Lookups fold the case of section and key names, and values come back trimmed. The numeric and
 * boolean readers fall back on the default for any value they cannot read. Writing edits the
 * stored lines in place, so comments, blank lines and unknown lines survive, and the file form
 * saves each write at once.
 */
#include "common/IniFile.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Builds an ini with no file name from the given text.
TIniFile memoryIni(std::string_view text) {
    TStringList lines;
    lines.SetText(text);
    TIniFile ini;
    ini.SetStrings(lines);
    return ini;
}

// Reads the bytes as they are, so CRLF endings and code-page bytes can be compared exactly.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string &path, std::string_view text) {
    std::ofstream(path, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace

TEST(IniFile, ReadsValuesWithDefaults) {
    const TIniFile ini = memoryIni("top=ignored\n"
                                   "[Main]\n"
                                   "ServerIP = 10.0.0.1 \n"
                                   "ServerPort=7777\n"
                                   "Bad=12a\n"
                                   "Hex=$10\n"
                                   "Off=0\n"
                                   "Empty=\n"
                                   "; Comment=1\n"
                                   "[\xCF\xF0\xE8\xEC\xE5\xF0]\n" // [Пример]
                                   "\xCA\xEB\xFE\xF7=\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5\n");
    EXPECT_EQ(ini.ReadString("MAIN", "serverip", "127.0.0.1"), "10.0.0.1");
    EXPECT_EQ(ini.ReadString("Main", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Other", "ServerIP", "dflt"), "dflt");
    // An empty value is still a value: the default is returned only when the key is missing.
    EXPECT_EQ(ini.ReadString("Main", "Empty", "dflt"), "");
    EXPECT_EQ(ini.ReadString("Main", "Comment", "dflt"), "dflt");
    // A key above the first section is never found, not even under an empty section name.
    EXPECT_EQ(ini.ReadString("", "top", "dflt"), "dflt");

    // "Bad" and "Empty" cannot be read as numbers, so they give the default 5, like the missing
    // "None"; "$10" reads as hex 16.
    const struct {
        const char *key;
        int value;
    } integers[] = {{"ServerPort", 7777}, {"Bad", 5}, {"Hex", 16}, {"Empty", 5}, {"None", 5}};
    for (const auto &c : integers)
        EXPECT_EQ(ini.ReadInteger("main", c.key, 5), c.value) << c.key;

    // Any non-zero number reads as true and 0 as false; a missing or unreadable value keeps the
    // default.
    EXPECT_TRUE(ini.ReadBool("Main", "ServerPort", false));
    EXPECT_FALSE(ini.ReadBool("Main", "Off", true));
    EXPECT_TRUE(ini.ReadBool("Main", "None", true));
    EXPECT_TRUE(ini.ReadBool("Main", "Bad", true));

    // Cyrillic names fold too: [пример] ключ (lower case) finds [Пример] Ключ.
    EXPECT_EQ(ini.ReadString("\xEF\xF0\xE8\xEC\xE5\xF0", "\xEA\xEB\xFE\xF7", ""),
              "\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5");
}

TEST(IniFile, ListsSectionsKeysAndValues) {
    const TIniFile ini = memoryIni("[A]\nx=1\n;c\ny = 2\n[b]\nz=3\n[a]\nw=4\nx=5\n");
    TStringList list;
    ini.ReadSections(list);
    // Repeated sections are listed once, under the spelling of the first.
    EXPECT_EQ(list.Join(","), "A,b");
    ini.ReadSection("a", list);
    // Keys of the repeated [a] are appended, and a duplicate key is listed twice.
    EXPECT_EQ(list.Join(","), "x,y,w,x");
    ini.ReadSectionValues("A", list);
    EXPECT_EQ(list.Join(","), "x=1,y=2,w=4,x=5");
    EXPECT_EQ(ini.ReadString("a", "x", ""), "1"); // the first one wins
    EXPECT_EQ(ini.ReadString("a", "w", ""), "4"); // a repeated section is the same section
    EXPECT_TRUE(ini.SectionExists("B"));
    EXPECT_FALSE(ini.SectionExists("C"));
    EXPECT_TRUE(ini.ValueExists("B", "Z"));
    ini.ReadSection("none", list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(IniFile, WritingKeepsEverythingElse) {
    TIniFile ini = memoryIni("; head\n[WS]\nUserable=0\n\n; tail of WS\n[Other]\nk=v\n");
    ini.WriteBool("ws", "USERABLE", true);       // changed in place, spelling kept
    ini.WriteInteger("WS", "WsFormHeight", 480); // after the last key of [WS]
    ini.WriteString("New", "Key", "Value");      // new section at the end
    TStringList lines;
    ini.GetStrings(lines);
    // Lines come back with CRLF endings, and the new key goes before the blank line and comment
    // that end [WS].
    EXPECT_EQ(lines.Text(), "; head\r\n[WS]\r\nUserable=1\r\nWsFormHeight=480\r\n\r\n"
                            "; tail of WS\r\n[Other]\r\nk=v\r\n[New]\r\nKey=Value\r\n");

    ini.DeleteKey("other", "K");
    ini.DeleteKey("other", "absent");
    EXPECT_FALSE(ini.ValueExists("Other", "k"));
    EXPECT_TRUE(ini.SectionExists("Other"));
    ini.EraseSection("ws");
    ini.GetStrings(lines);
    // Erasing a section also drops the blank and comment lines after it, up to the next section.
    EXPECT_EQ(lines.Text(), "; head\r\n[Other]\r\n[New]\r\nKey=Value\r\n");
}

TEST(IniFile, FileFormWritesAtOnceInCodePage1251) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("ckvornk.ini").toStdString();
    const std::string original =
        "[Main]\r\nServerIP=1.2.3.4\r\n"
        "garbage line\r\n"
        "[CONTEXT]\r\nUSERNAME=\xC8\xE2\xE0\xED\r\nUserPassword=secret\r\n";
    writeFile(path, original);

    TIniFile ini(path);
    EXPECT_EQ(ini.FileName(), path);
    EXPECT_EQ(ini.ReadString("context", "username", ""), "\xC8\xE2\xE0\xED");
    ASSERT_TRUE(ini.WriteString("CONTEXT", "UserPassword", ""));
    // The unrecognised line is written back untouched.
    EXPECT_EQ(readFile(path), "[Main]\r\nServerIP=1.2.3.4\r\ngarbage line\r\n"
                              "[CONTEXT]\r\nUSERNAME=\xC8\xE2\xE0\xED\r\nUserPassword=\r\n");

    TIniFile missing(dir.filePath("new.ini").toStdString());
    EXPECT_EQ(missing.ReadInteger("Main", "ServerPort", 6666), 6666);
    ASSERT_TRUE(missing.WriteInteger("Main", "ServerPort", 6667));
    // A missing file reads as empty and is created by the first write.
    EXPECT_EQ(readFile(missing.FileName()), "[Main]\r\nServerPort=6667\r\n");

    TIniFile unwritable(dir.filePath("no/such/folder.ini").toStdString());
    // A write that cannot create its file reports false.
    EXPECT_FALSE(unwritable.WriteString("a", "b", "c"));
}

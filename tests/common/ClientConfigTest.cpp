/*
 * Checks the start-up reading of settings, which fills shared state: the client ini, the message
 * table and the interface font. Each test writes files into a temporary folder that the fixture
 * makes current, calls InitClientConfiguration once, then reads the results through the global
 * accessors.
 */
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/InterfaceFont.h"
#include "common/MessageTable.h"

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const std::string &text) {
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// Runs the start-up reading with the given folder as the current one.
class ClientConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = QDir::currentPath();
        // The default ini and the message file are found by relative name, so this folder must be
        // current before any reading.
        QDir::setCurrent(dir_.path());
    }
    void TearDown() override {
        QDir::setCurrent(previous_);
        // These resets keep the settings, messages and font read here from leaking into the next
        // test.
        resetClientConfigurationForTest();
        resetMessageTableForTest();
        resetInterfaceFontForTest();
    }
    QTemporaryDir dir_;
    QString previous_;
};

} // namespace

TEST_F(ClientConfigTest, ReadsIniMessagesAndFontFromTheStartFolder) {
    writeFile(dir_.filePath("ckvornk.ini"), "[MAIN]\r\nkvornmsg=texts.txt\r\nFontName=" +
                                                WideToAnsi(QStringLiteral("Гарнитура")) +
                                                "\r\nFontSize=3\r\n");
    writeFile(dir_.filePath("texts.txt"), "zero\r\n" + WideToAnsi(QStringLiteral("один")) + "\r\n");
    // With no argument, the ckvornk.ini of the current folder is read, and its kvornmsg key names
    // the message file.
    InitClientConfiguration({});
    EXPECT_EQ(StartFolder(), QDir::currentPath().toStdString() + "/");
    EXPECT_EQ(MessageTable().Count(), 2);
    // Messages count from zero, so index 1 is the second line.
    EXPECT_EQ(MessageTable().Message(1), QStringLiteral("один"));
    EXPECT_EQ(InterfaceFont().name, QStringLiteral("Гарнитура"));
    EXPECT_EQ(InterfaceFont().charSet, 204);
    EXPECT_EQ(InterfaceFont().pointSize, 11);
    EXPECT_EQ(InterfaceFont().savedPointSize, 11);
}

TEST_F(ClientConfigTest, FirstArgumentNamesTheIniAndDefaultsHold) {
    writeFile(dir_.filePath("other.ini"), "[Main]\r\nFontSize=7\r\n");
    writeFile(dir_.filePath("KVORNMSG.TXT"), "a\r\nb\r\nc\r\n");
    // This ini names no message file, so KVORNMSG.TXT is read instead; the font stays Arial at 8
    // points although FontSize is 7.
    InitClientConfiguration({"other.ini"});
    EXPECT_EQ(ClientIni().FileName(), dir_.filePath("other.ini").toStdString());
    EXPECT_EQ(MessageTable().Count(), 3);
    EXPECT_EQ(InterfaceFont().name, QStringLiteral("Arial"));
    EXPECT_EQ(InterfaceFont().pointSize, 8);
    // Writes go to that file.
    ClientIni().WriteString("CONTEXT", "UserPassword", "");
    TIniFile reread(dir_.filePath("other.ini").toStdString());
    // A lower-case lookup finds the key, and an empty value still counts as present.
    EXPECT_TRUE(reread.ValueExists("context", "userpassword"));
}

// QR codes through the external program, decoded back from the JPEG.
#include "format/QrCode.h"
#include "FormatFixture.h"
#include "common/MessageBox.h"
#include "format/FormatRunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture for the QR code tests. Each test gets its own temporary folder as the formatter's start
// folder. Formatter and message-box state are reset in both SetUp and TearDown, so messages
// recorded by one test cannot reach the next.
class QrCode : public ::testing::Test {
protected:
    void SetUp() override {
        resetFormatterForTest();
        msgbox::resetForTest();
        ASSERT_TRUE(folder.isValid());
        // installProgram puts the generator link into this folder. The test that never calls it
        // expects the program to be reported as not found.
        Formatter().startFolder = folder.path().toStdString() + "/";
    }
    void TearDown() override {
        resetFormatterForTest();
        msgbox::resetForTest();
    }
    void installProgram() {
        // Links the built generator into the folder under kQrCodeProgram rather than copying it.
        // The test fails at once if the link cannot be made.
        ASSERT_TRUE(QFile::link(QStringLiteral(KV_BINARY_DIR "/app/QRCodeGenerator"),
                                folder.filePath(kQrCodeProgram)));
    }
    // The text the picture holds, read by zbarimg.
    std::string decoded(const std::string &base64) {
        // Writes the base64-decoded bytes to a JPEG in the test folder and lets zbarimg read it.
        // The file is removed again before the output is returned.
        const QString picture = folder.filePath("decoded.jpg");
        QFile file(picture);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64(QByteArray::fromStdString(base64)));
        file.close();
        QProcess zbar;
        // --raw makes zbarimg print only the symbol's data and -q silences its status lines.
        // Callers skip the test when findExecutable finds no zbarimg.
        zbar.start(QStandardPaths::findExecutable("zbarimg"), {"--raw", "-q", picture});
        EXPECT_TRUE(zbar.waitForFinished(30000));
        QFile::remove(picture);
        QByteArray text = zbar.readAllStandardOutput();
        // zbarimg ends its output with one newline. Only that one is chopped, so the result
        // compares directly with the expected text.
        if (text.endsWith('\n'))
            text.chop(1);
        return text.toStdString();
    }
    QStringList leftFiles() const {
        // Files that must not survive a run: anything matching QRCODE_*, and "pwned", which the
        // shell commands inside one test text would create if that text ever reached a shell.
        return QDir(folder.path()).entryList({"QRCODE_*", "pwned"}, QDir::Files);
    }
    QTemporaryDir folder;
};

TEST_F(QrCode, PictureDecodesToTheTextSent) {
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    installProgram();
    struct Case {
        const char *argument;
        const char *text;
    };
    // The text to encode is what follows the second comma. The second case carries quotes, $( ),
    // backticks and ";", and the third carries backslashes, escaped quotes and %PATH%. Each must
    // come back from the picture unchanged.
    const Case cases[] = {
        {"4,L,978-5-699-12014-7", "978-5-699-12014-7"},
        {"x,,Шифр \"A\" 'b' $(touch pwned) `touch pwned`; touch pwned",
         "Шифр \"A\" 'b' $(touch pwned) `touch pwned`; touch pwned"},
        {"2,H,a\\b \\\"c\\\" %PATH%", "a\\b \\\"c\\\" %PATH%"},
        // Characters code page 1251 lacks travel as "?".
        {"3,Z,日本 ok", "?? ok"},
    };
    for (const Case &c : cases) {
        const std::string base64 = MakeQrCodePicture(c.argument);
        ASSERT_FALSE(base64.empty()) << c.argument;
        // Base64 of a JPEG starts with "/9j/", because every JPEG opens with the bytes FF D8 FF.
        EXPECT_EQ(base64.substr(0, 4), "/9j/") << "a JPEG picture: " << c.argument;
        EXPECT_EQ(decoded(base64), c.text) << c.argument;
    }
    // Checked once after all four cases. No leftover QRCODE_* file, and no "pwned" file from the
    // shell text.
    EXPECT_TRUE(leftFiles().isEmpty()) << leftFiles().join(' ').toStdString();
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

TEST_F(QrCode, FormatsGetThePictureAsBase64) {
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    installProgram();
    // The format passes '#3,M,' followed by the fixture's v700^a and v200^a joined by a space. The
    // single output line is the base64 picture itself, which decodes to author and title.
    const TStringList record = formatFixtureRecord();
    TStringList lines;
    ASSERT_EQ(FormatRecordLocal(record, "IBIS", "!&uf('#3,M,',v700^a,' ',v200^a)", lines), 0);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(decoded(lines[0]), "Иванов Title");
    EXPECT_TRUE(leftFiles().isEmpty());
}

// The three malformed arguments are empty, two parts only, and an empty text. They return ""
// without any message box, before the program is ever looked for.
TEST_F(QrCode, MalformedArgumentsAndAMissingProgramGiveNothing) {
    for (const char *argument : {"", "4,Q", "4,Q,"})
        EXPECT_EQ(MakeQrCodePicture(argument), "") << argument;
    EXPECT_TRUE(msgbox::shown().isEmpty());

    // A well-formed argument reaches the program lookup. No program was installed in this test, so
    // it returns "" with exactly one message.
    EXPECT_EQ(MakeQrCodePicture("4,Q,text"), "");
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Не найдено приложение QRCodeGenerator"));
}

} // namespace

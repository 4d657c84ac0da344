// The splash form's creation: the client ini (or the file the first argument
// names), the message file and the font it names; the About mode.
#include "main/ui/LabelForm.h"
#include "common/ClientConfig.h"
#include "common/InterfaceFont.h"
#include "common/MessageTable.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class LabelFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = QDir::currentPath();
        QDir::setCurrent(home_.path());
    }
    void TearDown() override {
        QDir::setCurrent(previous_);
        resetClientConfigurationForTest();
        resetMessageTableForTest();
        resetInterfaceFontForTest();
    }
    void write(const char *name, const std::string &text) {
        std::ofstream(home_.filePath(name).toStdString(), std::ios::binary) << text;
    }
    QTemporaryDir home_;
    QString previous_;
};

} // namespace

TEST_F(LabelFormTest, TheFirstArgumentNamesTheClientIni) {
    write("ckvornk.ini", "[Main]\r\nKvornMsg=default.txt\r\nFontSize=2\r\n");
    write("other.ini", "[Main]\r\nKvornMsg=msg.txt\r\nFontName=Liberation Serif\r\nFontSize=7\r\n");
    write("msg.txt", "zero\r\nfirst\r\nsecond\r\n");
    TLabelForm form({QStringLiteral("other.ini")});
    EXPECT_FALSE(form.MessageFileMissing());
    EXPECT_EQ(MessageTable().Count(), 3);
    EXPECT_EQ(InterfaceFont().name, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(InterfaceFont().pointSize, 8);
    // The hidden labels take their texts from the table when the form is shown.
    form.show();
    EXPECT_EQ(form.Label1->text(), QStringLiteral("first"));
    EXPECT_FALSE(form.Label1->isVisible());
}

TEST_F(LabelFormTest, AMissingMessageFileIsReported) {
    write("ckvornk.ini", "[Main]\r\nKvornMsg=absent.txt\r\n");
    TLabelForm form({});
    EXPECT_TRUE(form.MessageFileMissing());
    EXPECT_TRUE(form.MissingMessageFile().endsWith(QStringLiteral("/absent.txt")));
}

TEST_F(LabelFormTest, ThePictureClosesOnlyTheAboutBox) {
    write("KVORNMSG.TXT", "zero\r\n");
    TLabelForm form({});
    form.show();
    QTest::mouseClick(form.LabelImage, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());

    form.AboutMode = 1;
    QTimer::singleShot(0, &form, [&form] { QTest::mouseClick(form.LabelImage, Qt::LeftButton); });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
}

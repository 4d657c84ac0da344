// The splash form's creation: the client ini (or the file the first argument
// names), the message file and the font it names; the About mode.
#include "main/ui/LabelForm.h"
#include "common/ClientConfig.h"
#include "common/InterfaceFont.h"
#include "common/MessageTable.h"
#include "controls/MyAdvStringGrid.h"
#include "main/BooksState.h"
#include "main/ui/FormLookLog.h"
#include "main/ui/FormShowTab.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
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

// Windows without a Cancel button: Esc, on the window or on one of its
// controls, leaves them open; the close box, or the log viewer's exit
// button, still closes them. The splash form and the About box are the same
// form.
TEST_F(LabelFormTest, EscapeLeavesWindowsWithoutCancelOpen) {
    write("KVORNMSG.TXT", "zero\r\n");
    TLabelForm splash({});
    TLabelForm about({});
    about.AboutMode = 1;
    TBooksState state;
    TFormShowTab table(state);
    TFormLookLog log(state);
    const struct {
        const char *name;
        QDialog *window;
        QWidget *focus;
    } cases[] = {
        {"splash form", &splash, &splash},
        {"splash form, picture", &splash, splash.LabelImage},
        {"About box", &about, &about},
        {"About box, picture", &about, about.LabelImage},
        {"table view, grid", &table, table.StringGrid1},
        {"log viewer, grid", &log, log.StringGrid1},
        {"log viewer, exit button", &log, log.ButtonExit},
    };
    for (const auto &c : cases) {
        c.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window)) << c.name;
        QTest::keyClick(c.focus, Qt::Key_Escape);
        EXPECT_TRUE(c.window->isVisible()) << c.name;
        if (c.window == &log)
            log.ButtonExit->click();
        else
            c.window->close();
        EXPECT_FALSE(c.window->isVisible()) << c.name;
    }
}

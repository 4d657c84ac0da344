// The login dialog against a scripted peer: every return code, the automatic
// logins, the refused "!" and the Enter keys.
#include "server/ui/ConnectForm.h"
#include "common/ClientConfig.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "server/WaitForm.h"
#include "tests/server/WaitFormFixture.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test runs in its own temporary directory holding the client's ini, with numbered messages
// so every message box shows which number it used.
class ConnectFormTest : public WaitFormTest {
protected:
    void SetUp() override {
        WaitFormTest::SetUp();
        MessageTable().SetLines(numberedMessages());
        // The current directory is switched to the temporary one, where writeIni puts the ini.
        // TearDown restores it and resets the configuration and message table for the next test.
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
    void TearDown() override {
        QDir::setCurrent(previous_);
        resetClientConfigurationForTest();
        resetMessageTableForTest();
        WaitFormTest::TearDown();
    }

    // The ini is written as CRLF lines, with the address zero-padded and the peer's port unless
    // another port text is given. The configuration is then read again and the numbered messages
    // set once more.
    void writeIni(const std::string &extra, const std::string &port = {}) {
        std::ofstream(dir_.filePath("ckvornk.ini").toStdString(), std::ios::binary)
            << "[Main]\r\nServerIP=127.000.000.001\r\nServerPort="
            << (port.empty() ? peer_.portText() : port) << "\r\n"
            << extra;
        InitClientConfiguration({});
        MessageTable().SetLines(numberedMessages());
    }
    // Message n reads "mn", so a test sees which message came.
    static TStringList numberedMessages() {
        TStringList messages;
        // 1300 covers message 1238, the highest number any test checks.
        for (int i = 0; i < 1300; ++i)
            messages.Append("m" + std::to_string(i));
        return messages;
    }
    void answer(const QList<QByteArray> &lines) {
        peer_.push([lines](const PeerRequest &r) { return goodReply(r, lines); });
    }
    QList<QByteArray> lastRequestLines() const { return peer_.requests().last().lines; }

    QTemporaryDir dir_;
    QString previous_;
};

// The press and the release go straight to the widget, so no window needs keyboard focus for the
// key to reach it.
void pressKey(QWidget *widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Shows the dialog, types a password and presses OK.
void login(TConnectForm &form, const QString &password) {
    form.show();
    form.PasswordEdit->setText(password);
    form.OKBitBtn->click();
}

} // namespace

TEST_F(ConnectFormTest, AcceptedLoginFillsTheWorkstationIni) {
    writeIni("UserName=ivanov\r\n");
    // The lines after the second answer line form the workstation ini that is read back below.
    answer({"0", "dropped", "[MAIN]", "DBNNAMECAT=dbnam2.mnu"});
    TConnectForm form;
    login(form, "secret");
    EXPECT_EQ(form.result(), 1);
    EXPECT_FALSE(form.isVisible());
    const QList<QByteArray> lines = lastRequestLines();
    EXPECT_EQ(lines.value(0), "A");
    EXPECT_EQ(lines.value(1), "K");
    EXPECT_EQ(lines.value(4), "1");
    EXPECT_EQ(lines.value(10), "ivanov");
    EXPECT_EQ(lines.value(11), "secret");
    EXPECT_EQ(WaitForm->Host, "127.0.0.1");
    EXPECT_EQ(WorkstationIni().ReadString("Main", "DBNNAMECAT", ""), "dbnam2.mnu");
    EXPECT_EQ(form.windowTitle(), "m987 - 127.000.000.001");
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

TEST_F(ConnectFormTest, EveryReturnCode) {
    struct Case {
        QList<QByteArray> answer;
        QString message;
        int result;        // -1: the dialog stays open
        bool unregistered; // "B" sent afterwards
    };
    // -3339, -3338 and -3336 close the dialog with 2. -3333, -1 and a bare "0" keep it open with
    // both edits emptied, and the last two also send "B" for the same user.
    const Case cases[] = {
        {{"-3339"},
         QStringLiteral("Повторный запуск АРМа для данного клиента запрещен!"),
         2,
         false},
        {{"-3338"}, "m1237", 2, false},
        {{"-3336"}, "m1013", 2, false},
        {{"-3333"}, "m944", -1, false},
        {{"-1"}, "m1238", -1, true},
        {{"0"}, "m1238", -1, true},
    };
    writeIni("UserName=ivanov\r\n");
    for (const Case &c : cases) {
        msgbox::resetForTest();
        answer(c.answer);
        TConnectForm form;
        const int before = static_cast<int>(peer_.requests().size());
        login(form, "secret");
        // Each code gives exactly one critical box with caption m138.
        ASSERT_EQ(msgbox::shown().size(), 1) << c.answer.first().constData();
        EXPECT_EQ(msgbox::shown()[0].text, c.message);
        EXPECT_EQ(msgbox::shown()[0].caption, "m138");
        EXPECT_EQ(msgbox::shown()[0].icon, msgbox::Critical);
        if (c.result < 0) {
            EXPECT_TRUE(form.isVisible());
            EXPECT_TRUE(form.UserEdit->text().isEmpty());
            EXPECT_TRUE(form.PasswordEdit->text().isEmpty());
        } else {
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.result(), c.result);
        }
        EXPECT_EQ(peer_.requests().size(), before + (c.unregistered ? 2 : 1));
        if (c.unregistered) {
            EXPECT_EQ(lastRequestLines().value(0), "B");
            EXPECT_EQ(lastRequestLines().value(10), "ivanov");
        }
    }
}

TEST_F(ConnectFormTest, BadNumbersAreReportedAndTheDialogStays) {
    writeIni("UserName=ivanov\r\n");
    // An answer that is no number is reported, and the dialog stays open.
    answer({"zero"});
    TConnectForm form;
    login(form, "secret");
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].caption, "m138");
    EXPECT_TRUE(form.isVisible());

    // A port text that is no number is reported before any request goes out.
    writeIni("UserName=ivanov\r\n", "port");
    msgbox::resetForTest();
    const int before = static_cast<int>(peer_.requests().size());
    TConnectForm second;
    login(second, "secret");
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].caption, "m138");
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(peer_.requests().size(), before);
}

TEST_F(ConnectFormTest, AutomaticLoginFromTheIniWorksOnce) {
    // The [CONTEXT] section with ACTION=EDIT gives a login as petrov with password "once", instead
    // of the Main user.
    writeIni("UserName=ivanov\r\n[CONTEXT]\r\nACTION=EDIT\r\nUSERNAME=petrov\r\n"
             "UserPassword=once\r\n");
    answer({"0", "dropped", "[MAIN]", "A=1"});
    {
        TConnectForm form;
        form.show();
        // The password leaves the file before the request goes out.
        TIniFile onDisk(dir_.filePath("ckvornk.ini").toStdString());
        EXPECT_EQ(onDisk.ReadString("CONTEXT", "UserPassword", "?"), "");
        // The login runs after show returns, so no request is out yet; the wait below lets it
        // finish.
        EXPECT_TRUE(peer_.requests().isEmpty());
        ASSERT_TRUE(TestPeer::waitFor([&] { return !form.isVisible(); }));
        EXPECT_EQ(form.result(), 1);
        EXPECT_EQ(lastRequestLines().value(10), "petrov");
        EXPECT_EQ(lastRequestLines().value(11), "once");
    }
    TConnectForm again;
    again.show();
    // A predicate that never holds makes this a 50 ms pause for any automatic login to start. None
    // does, because the password left the file.
    TestPeer::waitFor([] { return false; }, 50);
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(again.UserEdit->text(), "ivanov");
    EXPECT_EQ(peer_.requests().size(), 1);
}

TEST_F(ConnectFormTest, AccountLoginAndTheRefusedExclamation) {
    // UserName "!" turns on the account login: the account name from osAccountName goes as user
    // and "!" as password.
    writeIni("UserName=!\r\n");
    answer({"0", "dropped", "[MAIN]", "A=1"});
    {
        TConnectForm form;
        form.show();
        EXPECT_TRUE(form.AccountLogin);
        ASSERT_TRUE(TestPeer::waitFor([&] { return !form.isVisible(); }));
        EXPECT_EQ(form.result(), 1);
        EXPECT_EQ(lastRequestLines().value(10), osAccountName().toStdString().c_str());
        EXPECT_EQ(lastRequestLines().value(11), "!");
    }
    // A refused account login: the edits are emptied and a typed "!" is refused again.
    answer({"-3333"});
    {
        TConnectForm form;
        form.show();
        ASSERT_TRUE(TestPeer::waitFor([] { return !msgbox::shown().isEmpty(); }));
        EXPECT_FALSE(form.AccountLogin);
        msgbox::resetForTest();
        form.UserEdit->setText("petrov");
        form.PasswordEdit->setText("!");
        form.OKBitBtn->click();
        ASSERT_EQ(msgbox::shown().size(), 1);
        EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Пароль не может иметь значение !"));
        // Two requests in all, one per form, because the typed "!" was refused before sending.
        EXPECT_EQ(peer_.requests().size(), 2);
    }
    msgbox::resetForTest();
    writeIni("UserName=ivanov\r\n");
    TConnectForm typed;
    login(typed, "!");
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Пароль не может иметь значение !"));
    // The same refusal holds for a dialog opened without the account login.
    EXPECT_EQ(peer_.requests().size(), 2);
    EXPECT_TRUE(typed.isVisible());
}

TEST_F(ConnectFormTest, EnterMovesToThePasswordThenLogsIn) {
    writeIni("");
    answer({"0", "dropped", "[MAIN]", "A=1"});
    TConnectForm form;
    form.show();
    // Activating the window lets focusWidget report where Return moved the focus.
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(form.windowTitle(), "m987 - 127.000.000.001");
    form.UserEdit->setText("sidorov");
    // Return in the user edit only moves the focus; Enter in the password edit then logs in.
    pressKey(form.UserEdit, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(peer_.requests().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), form.PasswordEdit);
    form.PasswordEdit->setText("pw");
    pressKey(form.PasswordEdit, Qt::Key_Enter);
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(lastRequestLines().value(10), "sidorov");
}

TEST_F(ConnectFormTest, TheCaptionNamesTheServerAddressAsConfigured) {
    // With no ServerIP line, the caption keeps the separator with nothing after it.
    std::ofstream(dir_.filePath("ckvornk.ini").toStdString(), std::ios::binary)
        << "[Main]\r\nUserName=ivanov\r\n";
    InitClientConfiguration({});
    TConnectForm form;
    form.show();
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" - ")))
        << form.windowTitle().toStdString();
}

// Cancel and Escape end the attempt with the program (0); the window's close
// button only ends the attempt (2), after which the start-up asks whether to
// try again.
TEST_F(ConnectFormTest, CancelEndsTheProgramTheCloseButtonOnlyTheAttempt) {
    writeIni("UserName=ivanov\r\n");
    const struct {
        const char *how;
        std::function<void(TConnectForm &)> act;
        int result;
    } cases[] = {
        {"Cancel", [](TConnectForm &form) { form.CancelBitBtn->click(); }, 0},
        {"Escape", [](TConnectForm &form) { pressKey(form.PasswordEdit, Qt::Key_Escape); }, 0},
        {"close button", [](TConnectForm &form) { form.close(); }, 2},
    };
    for (const auto &c : cases) {
        TConnectForm form;
        // Starting from -1 shows that each way of closing sets its own result.
        form.setResult(-1);
        form.show();
        c.act(form);
        EXPECT_EQ(form.result(), c.result) << c.how;
        EXPECT_FALSE(form.isVisible()) << c.how;
    }
    // None of the three ways of closing sends a request.
    EXPECT_TRUE(peer_.requests().isEmpty());
}

/*
 * Asks for the user name and password and logs the workstation in with command "K". A show by the
 * program fills the fields either from a prepared context in the client settings, which presses OK
 * by itself, or from the remembered user name, where "!" starts a login as the operating-system
 * account. OKBitBtnClick checks the fields and the port, sends the login and turns its return code
 * into the dialog result: 1 with the workstation settings written, 2 to give up, or no result,
 * leaving the dialog open for another try. Cancel gives 0 and quits the application.
 */
#include "ConnectForm.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextUtils.h"
#include "controls/Localize.h"
#include "controls/ProgramShow.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/WaitForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <pwd.h>
#include <unistd.h>

TConnectForm *ConnectForm = nullptr;

// Empty when the account cannot be looked up; at most 128 characters.
QString osAccountName() {
    const passwd *pw = getpwuid(getuid());
    if (!pw || !pw->pw_name)
        return QString();
    return QString::fromLocal8Bit(pw->pw_name).left(128);
}

TConnectForm::TConnectForm(QWidget *parent) : QDialog(parent) {
    setObjectName("ConnectForm");
    setWindowTitle(QStringLiteral("Подключение к серверу"));

    UserLabel = new QLabel(QStringLiteral("Имя пользователя:"), this);
    UserLabel->setObjectName("UserLabel");
    PasswordLabel = new QLabel(QStringLiteral("Пароль:"), this);
    PasswordLabel->setObjectName("PasswordLabel");

    UserEdit = new QLineEdit(this);
    UserEdit->setObjectName("UserEdit");
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    UserEdit->installEventFilter(this);
    PasswordEdit->installEventFilter(this);

    OKBitBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    // Neither button is a default button, so Return presses nothing by itself; eventFilter decides
    // what it does.
    OKBitBtn->setAutoDefault(false);
    CancelBitBtn = new QPushButton(QStringLiteral("Отменить"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setAutoDefault(false);
    connect(OKBitBtn, &QPushButton::clicked, this, &TConnectForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &TConnectForm::CancelBitBtnClick);

    LDAPTimer = new QTimer(this);
    LDAPTimer->setObjectName("LDAPTimer");
    // Fires once, because its handler stops it first: OK is clicked about 10 ms after FormShow
    // sets up an account login.
    LDAPTimer->setInterval(10);
    connect(LDAPTimer, &QTimer::timeout, this, &TConnectForm::LDAPTimerTimer);

    // Labels left of their edits, the buttons below on the right; the layout
    // sizes them for the interface font.
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(12);
    fields->addWidget(UserLabel, 0, 0);
    fields->addWidget(UserEdit, 0, 1);
    fields->addWidget(PasswordLabel, 1, 0);
    fields->addWidget(PasswordEdit, 1, 1);
    fields->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBitBtn);
    buttons->addSpacing(10);
    buttons->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 16, 20, 12);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    UserEdit->setMinimumWidth(200);

    // The dialog takes the interface face; its few controls keep their size.
    localizeForm(this);
    AccountLogin = false;
}

void TConnectForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only a show that ShownByProgram accepts fills the fields; otherwise what the user typed
    // stays.
    if (ShownByProgram(event))
        FormShow();
}

void TConnectForm::FormShow() {
    TIniFile &ini = ClientIni();
    const std::string action = ini.ReadString("CONTEXT", "ACTION", "");
    const std::string user = ini.ReadString("CONTEXT", "USERNAME", "");
    const std::string password = ini.ReadString("CONTEXT", "UserPassword", "");
    // All three context values must be present; otherwise the dialog is filled for typing.
    if (!action.empty() && !user.empty() && !password.empty()) {
        // The prepared password works once: it leaves the file before the login runs.
        UserEdit->setText(AnsiToWide(user));
        PasswordEdit->setText(AnsiToWide(password));
        ini.WriteString("CONTEXT", "UserPassword", "");
        autoLogin_ = true;
        OKBitBtn->setFocus();
        // Queued, so the click runs after the show has finished.
        QMetaObject::invokeMethod(OKBitBtn, &QPushButton::click, Qt::QueuedConnection);
        return;
    }
    autoLogin_ = false;

    UserEdit->setText(AnsiToWide(ini.ReadString("Main", "UserName", "")));
    PasswordEdit->clear();
    // Focus goes where typing is due: the name when none is remembered, else the password.
    if (UserEdit->text().isEmpty())
        UserEdit->setFocus();
    else
        PasswordEdit->setFocus();

    const std::string address = ini.ReadString("Main", "ServerIP", "");
    // Message 987 gives the caption when the table has it.
    QString caption = MessageTable().InBounds(987) ? MessageTable().Message(987)
                                                   : QStringLiteral("Подключение к серверу");
    caption += QStringLiteral(" - ");
    caption += AnsiToWide(address);
    setWindowTitle(caption);

    // A remembered name "!" asks for a login as the operating-system account, sending the password
    // "!" as it stands.
    if (UserEdit->text() == QLatin1String("!")) {
        UserEdit->setText(osAccountName());
        PasswordEdit->setText(QStringLiteral("!"));
        AccountLogin = true;
        LDAPTimer->start();
    } else {
        AccountLogin = false;
    }
}

void TConnectForm::LDAPTimerTimer() {
    LDAPTimer->stop();
    OKBitBtn->click();
}

bool TConnectForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return moves from the name to the password and presses OK from the password.
            if (watched == UserEdit) {
                PasswordEdit->setFocus();
                return true;
            }
            if (watched == PasswordEdit) {
                OKBitBtn->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// After a refused login the user types anew: an account login no longer
// stands, so a typed "!" password is refused again.
void TConnectForm::clearEdits() {
    UserEdit->clear();
    PasswordEdit->clear();
    UserEdit->setFocus();
    AccountLogin = false;
}

void TConnectForm::OKBitBtnClick() {
    const QString userName = UserEdit->text();
    if (userName.isEmpty())
        return;
    const QString caption = MessageCaption(138, false);
    // A typed "!" password is refused; only the account login set in FormShow may send it.
    if (!AccountLogin && PasswordEdit->text() == QLatin1String("!")) {
        msgbox::error(caption, QStringLiteral("Пароль не может иметь значение !"));
        return;
    }

    TIniFile &ini = ClientIni();
    const std::string address = NormalizeServerAddress(ini.ReadString("Main", "ServerIP", ""));
    const std::string port = ini.ReadString("Main", "ServerPort", "6666");
    // The port is only checked to be a number; it is passed on as text.
    int portNumber = 0;
    if (!tryStrToInt(port, portNumber)) {
        msgbox::error(caption, QStringLiteral("Номер порта сервера не является числом: ") +
                                   AnsiToWide(port));
        return;
    }

    const std::string user = WideToAnsi(userName);
    TStringList answer;
    const int result =
        ConnectToServer(address, port, "K", user, WideToAnsi(PasswordEdit->text()), answer);
    if (autoLogin_) {
        // The prepared password is wiped again, whatever the login gave.
        ini.WriteString("CONTEXT", "UserPassword", "");
        autoLogin_ = false;
    }
    // Any result but 1 ends the dialog with 2, with no message here.
    if (result != 1) {
        done(2);
        return;
    }

    int code = 0;
    // With 1 the first answer line is the return code; a code that is not a number leaves the
    // dialog open.
    if (!tryStrToInt(answer[0], code)) {
        msgbox::error(caption, QStringLiteral("Код возврата сервера не является числом: ") +
                                   AnsiToWide(answer[0]));
        return;
    }
    // Success needs code 0 and lines after it, which become the workstation settings; a 0 with
    // nothing after it falls to the default case.
    if (code == 0 && answer.Count() > 1) {
        answer.Delete(0);
        WorkstationIni().SetStrings(answer);
        done(1);
        return;
    }
    switch (code) {
    // -3339, -3338 and -3336 end the dialog with 2; -3333 and any other code let the user try
    // again with cleared fields.
    case -3339:
        msgbox::error(caption,
                      QStringLiteral("Повторный запуск АРМа для данного клиента запрещен!"));
        done(2);
        return;
    case -3338:
        msgbox::error(caption, MessageTable().Message(1237));
        done(2);
        return;
    case -3336:
        msgbox::error(caption, MessageTable().Message(1013));
        done(2);
        return;
    case -3333:
        msgbox::error(caption, MessageTable().Message(944));
        clearEdits();
        return;
    default:
        msgbox::error(caption, MessageTable().Message(1238));
        clearEdits();
        TStringList unregister;
        // The answer of the unregister request is not read.
        RequestUnregister(user, unregister);
        return;
    }
}

// Cancel ends the program: the dialog closes and every event loop is left.
void TConnectForm::closeEvent(QCloseEvent *event) {
    // Closing from the window frame gives 2; done hides the dialog, so a result it already set is
    // kept.
    if (isVisible())
        done(2);
    event->accept();
}

void TConnectForm::CancelBitBtnClick() {
    // The result 0 stays apart from the 2 of a refused login or a closed frame.
    done(0);
    QCoreApplication::exit(0);
}

// The login dialog: asks for the user name and password, registers the
// workstation with the server and, when the server accepts, fills the
// workstation ini with the settings of the answer. It can log in by itself:
// once with the name and password prepared in the client ini's [CONTEXT], or
// with the operating system's account name when the user name is "!".
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TConnectForm : public QDialog {
    Q_OBJECT
public:
    explicit TConnectForm(QWidget *parent = nullptr);

    QLabel *UserLabel;
    QLabel *PasswordLabel;
    QLineEdit *UserEdit;
    QLineEdit *PasswordEdit;
    QPushButton *OKBitBtn;
    QPushButton *CancelBitBtn;
    QTimer *LDAPTimer;

    // Set when the user name was taken from the operating system.
    bool AccountLogin = false;

    void OKBitBtnClick();
    void CancelBitBtnClick();
    void LDAPTimerTimer();

    // Escape does what Cancel does.
    void reject() override { CancelBitBtnClick(); }

protected:
    // The window's close button ends the attempt without ending the program:
    // the dialog closes with 2, and the start-up asks whether to try again.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void clearEdits();
    bool autoLogin_ = false;
};

// The one login dialog of the program (created by the start-up).
extern TConnectForm *ConnectForm;

// The name of the user logged on to the operating system (up to 128 characters).
QString osAccountName();

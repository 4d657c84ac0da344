// The small window shown while an external input program runs: the current
// values go to the program on the clipboard ("KVORNOUT", "1" or "0", the
// values), the program is started without a shell and the editor waits for
// its end; the values it leaves after "KVORNIN" are the result.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

class QLabel;
class QProcess;
class QPushButton;
class QTimer;
struct TPickerCall;

class TExtInputForm : public QDialog {
public:
    explicit TExtInputForm(QWidget *parent = nullptr);

    std::string InputParam; // the program's command line, relative to the start folder
    std::string ResultFormat;
    bool AllowMultiple = false;
    std::string CurrentValue; // UTF-8, in and out

    QLabel *Label1;
    QPushButton *CancelBitBtn;
    QTimer *Timer1;

    void Timer1Timer();
    bool Busy() const { return busy_; }

    // Opens the window for a picker call (the opener the program registers).
    static int Open(TPickerCall &call, QWidget *owner);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool busy_ = false;
    bool cancelled_ = false;
    QProcess *process_ = nullptr;
    // The editor that waits, disabled while the program runs.
    QPointer<QWidget> owner_;
};

TExtInputForm *ExtInputForm();
// Destroys the window when it was made.
void DestroyExtInputForm();

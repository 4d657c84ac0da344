/*
 * Provides one shared dialog that waits while an external input program runs, handing a value to
 * it and back through the clipboard. Open copies the picker call's settings into the form and
 * shows it modally. Once the program shows it, a one-shot timer starts the exchange after the
 * dialog is up. The exchange puts the value on the clipboard behind a prefix, runs the program
 * with the owner window disabled, then reads the clipboard back. It ends with 1 for an accepted
 * answer, which Open copies into the call, and with 2 otherwise.
 */
#include "worksheet/ui/ExtInputForm.h"

#include "common/Codecs.h"
#include "common/StringList.h"
#include "controls/ProgramShow.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/PickerCalls.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// QPointer clears itself when the form is deleted, so ExtInputForm makes a new one after
// DestroyExtInputForm.
QPointer<TExtInputForm> theExtForm;

} // namespace

void DestroyExtInputForm() {
    delete theExtForm;
}

TExtInputForm *ExtInputForm() {
    if (!theExtForm)
        theExtForm = new TExtInputForm;
    return theExtForm;
}

TExtInputForm::TExtInputForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExtInputForm"));
    setWindowTitle(QStringLiteral("ExtInputForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Label1 = new QLabel(
        QStringLiteral(
            "Для возврата в основную программу завершите работу  с внешним средством ввода"),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    // Ends the wait for a program that never answers.
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), this);
    CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(CancelBitBtn, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TExtInputForm::Timer1Timer);
    // While the program runs, Cancel kills it, which ends the wait; the exchange then sees
    // cancelled_ and ends with 2. With no program running, Cancel ends the dialog with 2 at once.
    connect(CancelBitBtn, &QPushButton::clicked, this, [this] {
        cancelled_ = true;
        if (process_)
            process_->kill();
        else
            done(2);
    });
    localizeLibraryForm(this);
}

int TExtInputForm::Open(TPickerCall &call, QWidget *owner) {
    TExtInputForm *form = ExtInputForm();
    form->InputParam = call.InputParam;
    form->ResultFormat = call.ResultFormat;
    form->AllowMultiple = call.AllowMultiple;
    form->CurrentValue = call.CurrentValue;
    form->owner_ = owner;
    const int result = ShowModalForKeyboard(form, owner);
    if (result == 1)
        call.CurrentValue = form->CurrentValue;
    return result;
}

void TExtInputForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    cancelled_ = false;
    Timer1->start();
}

// Closing is refused while the exchange runs, so the dialog cannot end under its wait loop.
void TExtInputForm::closeEvent(QCloseEvent *event) {
    if (busy_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TExtInputForm::reject() {
    // Esc and the window's close do nothing while the program runs.
    if (!busy_)
        QDialog::reject();
}

void TExtInputForm::Timer1Timer() {
    Timer1->stop();
    busy_ = true;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // For example, AllowMultiple true and CurrentValue "abc" put KVORNOUT1abc on the clipboard.
    clipboard->setText(
        QString::fromUtf8("KVORNOUT" + std::string(AllowMultiple ? "1" : "0") + CurrentValue));
    // The program lies in the library's start folder; its command line (a
    // worksheet text, so code page 1251) is split into the program and its
    // arguments, never given to a shell.
    QStringList words = QProcess::splitCommand(AnsiToWide(InputParam));
    QWidget *editor = owner_;
    if (!words.isEmpty()) {
        const QString program = QString::fromStdString(WsState().StartFolder) + words.takeFirst();
        QProcess process;
        // process_ points at this stack object only for the wait, and it is cleared before the
        // object goes out of scope.
        process_ = &process;
        QEventLoop wait;
        connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
        connect(&process, &QProcess::errorOccurred, &wait, [&wait, &process] {
            if (process.state() == QProcess::NotRunning)
                wait.quit();
        });
        process.start(program, words);
        if (editor)
            editor->setEnabled(false);
        if (process.state() != QProcess::NotRunning)
            wait.exec();
        if (editor)
            editor->setEnabled(true);
        process_ = nullptr;
    }
    busy_ = false;
    const std::string answer = clipboard->text().toStdString();
    // A cancel, or any clipboard text without the seven-character prefix, clears the value and
    // ends with 2. For example, "KVORNINxyz" gives the value "xyz".
    if (cancelled_ || answer.compare(0, 7, "KVORNIN") != 0) {
        CurrentValue.clear();
        done(2);
        return;
    }
    CurrentValue = answer.substr(7);
    // With a result format, the answer's lines are joined by JoinByResultFormat; an empty format
    // keeps the text as it came back.
    if (!ResultFormat.empty()) {
        TStringList lines;
        lines.SetText(CurrentValue);
        std::vector<std::string> values;
        for (int i = 0; i < lines.Count(); ++i)
            values.push_back(lines[i]);
        CurrentValue = JoinByResultFormat(values, ResultFormat);
    }
    // The clipboard is emptied only after an accepted answer.
    clipboard->setText(QString());
    done(1);
}

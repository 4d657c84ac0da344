// The wait window of the request window: hidden while an answer comes quickly,
// shown with a progress bar and the interrupt button "Прервать" over the form
// that was active when the request started once the answer is slow. While
// another program has the focus, that form is the program's last active window
// (or else the modal window on top). It only shows what the request cycle
// (TWaitForm) tells it; the button hands the interruption back to it.
#pragma once

#include "server/WaitForm.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QProgressBar;
class QPushButton;

class TWaitWindow : public QWidget, public TWaitView {
    Q_OBJECT
public:
    // Attaches itself to the request window for its whole life.
    explicit TWaitWindow(TWaitForm &form, QWidget *parent = nullptr);
    ~TWaitWindow() override;

    QFrame *Panel1 = nullptr;
    QProgressBar *ProgressBarWait = nullptr;
    QPushButton *BitBtnWait = nullptr;

    // The application's active form when the current wait started.
    QWidget *ActiveFormAtStart() const { return activeFormAtStart_; }

    void beginWait() override;
    void showWaitWindow() override;
    void setProgress(int position) override;
    void endWait() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Follows the program's window activations for lastActiveWindow_.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The form a request starting now holds: the active window, or while the
    // program is in the background its last active window, or else the top
    // modal window; none that is closed or hidden.
    QWidget *formToHold() const;

    TWaitForm &form_;
    QPointer<QWidget> lastActiveWindow_;
    QPointer<QWidget> activeFormAtStart_;
    QPointer<QWidget> focusAtStart_;
    bool disabledForm_ = false;
    bool cursorSet_ = false;
};

// The link-task window: the protocol mode and the run button of the link
// tasks (batch/LinkTasks.h) over the records the main window selected.
#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TBooksState;
class TEntryForms;
class TLinkCorrection;
struct TBatchState;

class TFormaskLink : public QDialog {
    Q_OBJECT
public:
    TFormaskLink(TBooksState &state, TBatchState &batch, QWidget *parent = nullptr);

    QGroupBox *RadioGroup1;
    QButtonGroup *RadioButtons;
    QPushButton *BitBtnRUN;
    QPushButton *BitBtn2;
    QPushButton *EndButton;
    QProgressBar *ProgressBar1;
    QProgressBar *ProgressBar2;
    QLabel *LabelMfn;
    QLabel *LabelMfnVal;

    TEntryForms *EntryForms = nullptr;
    TLinkCorrection *LinkCorrection = nullptr;

    void BitBtnRUNClick();
    void EndButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBooksState &state_;
    TBatchState &batch_;
    bool running_ = false;
};

extern TFormaskLink *FormaskLink;

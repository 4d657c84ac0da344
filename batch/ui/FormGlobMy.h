// The batch-job window: the job menu of the current pane's database, the
// protocol mode, the engine's switches, and the run button; a run goes
// through RunBatchJob (batch/BatchRun.h). Shown modally by the main window's
// batch-job command (job menu mode) and by callers with one prepared job.
#pragma once

#include "batch/BatchRun.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QGroupBox;
class TBooksState;
class TEntryForms;
class TLinkCorrection;
class TRecordViewer;
class TMyAdvStringGrid;

class TFormGlobMy : public QDialog {
    Q_OBJECT
public:
    TFormGlobMy(TBooksState &state, TBatchState &batch, QWidget *parent = nullptr);

    TMyAdvStringGrid *TaskStringGrid;
    QGroupBox *RadioGroup1;
    QButtonGroup *RadioButtons;
    QCheckBox *CheckBoxAutoin;
    QCheckBox *CheckBoxUpdif;
    QCheckBox *CheckBoxLog;
    QWidget *PanelLogRight;
    QPushButton *BitBtnRUN;
    QPushButton *BitBtn2;
    QPushButton *EndButton;
    QProgressBar *ProgressBar1;
    QLabel *LabelDbn;
    QLabel *LDbn;
    QLabel *LabelUpdif;
    QLabel *LabelMfn;

    // A protocol shown on screen opens in the protocol window at the end.
    bool &ShowProtocolWindow;
    // The windows the run asks for its parameter and recomputation (may be null).
    TEntryForms *EntryForms = nullptr;
    TLinkCorrection *LinkCorrection = nullptr;
    // Shows the records of the contingent replacement's picker (may be null).
    TRecordViewer *RecordViewer = nullptr;
    // Raised by the caller once it asked whether to run over the whole database.
    bool WholeDatabaseConfirmed = false;

    // Job menu mode: the grid filled from the menu and its help menu (pairs of
    // lines ended by a line starting "*****"). False when the menu cannot be read.
    bool LoadJobMenu(const std::string &database, const std::string &menuName);
    // Prepared-job mode: grid and progress hidden, the batch state's current job runs.
    void PreparePreparedMode();
    int RadioIndex() const;
    void SetRadioIndex(int index);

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
    bool savedActualization_ = true;
    bool running_ = false;
    int startHeight_ = 0;
};

// The one batch-job window of the program (made by the program's start).
extern TFormGlobMy *FormGlobMy;

// The main window's move command: ToolButtonMove (search pane), ToolButtonMove2
// (link pane) and SpeedButtonMove (never shown) run MoveMarkedRecords.
#include "FormBooks.h"
#include "GridAdapter.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/Form2.h"
#include "controls/FormLog.h"
#include "controls/MyAdvStringGrid.h"
#include "main/LinkContingents.h"
#include "main/RecordMarks.h"
#include "main/Subsystems.h"
#include "provision/LinkCorrection.h"
#include "server/WaitForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// Empties the marks of a pane and the mark cells of both its grids.
void clearBothGridsMarks(TPaneMarks &marks, TMyAdvStringGrid *terms, TMyAdvStringGrid *table) {
    // The same marks are cleared through an adapter over each grid. This empties the mark cells of
    // the term list and of the table, whichever of them is shown.
    TGridAdapter termCells(terms), tableCells(table);
    ClearPaneMarks(marks, &termCells);
    ClearPaneMarks(marks, &tableCells);
}

// The provision engine's batch recomputation over the main window's state;
// the window's events run between its records, so its stop button works.
class TProvisionRecompute : public TLinkCorrection {
public:
    explicit TProvisionRecompute(TBooksState &state) : state_(state) {}

    TLinkCorrectionEnd RunLinkCorrection(int tag, bool actualize, const std::string &academicYears,
                                         const TSearchQuery &query, const TStringList &mfns,
                                         const std::string &modeSpec, bool collectReaderKeys,
                                         TStringList &protocol) override {
        // A new host over the window's state is made for each run. Processing events between
        // records keeps the window and its stop button answering.
        TLinkCorrectionHost host(state_);
        host.ProcessMessages = [] { QCoreApplication::processEvents(); };
        // The job name is empty until SetJobName is called.
        host.JobName = jobName_;
        ::RunLinkCorrection(host, tag, actualize, academicYears, query, mfns, nullptr, modeSpec,
                            collectReaderKeys);
        // The run's protocol lines are appended to the caller's list, not written over it.
        protocol.AddStrings(host.Protocol);
        return {host.Complete, host.Interrupted};
    }
    void SetJobName(const std::string &jobName) override { jobName_ = jobName; }

private:
    TBooksState &state_;
    std::string jobName_;
};

// These are the callbacks MoveMarkedRecords uses to reach the window. An instance lives on the
// stack of BitBtnMoveClick for one move command, and it holds a reference to the form.
class TFormBooksMoveHost : public TMoveHost {
public:
    explicit TFormBooksMoveHost(TFormBooks &form) : form_(form), recompute_(form.State()) {}

    bool EditParameterWorksheet(const std::string &worksheet, const std::string &database,
                                const QString &caption, std::string &value) override {
        TEntryForms *forms = form_.Subsystems().EntryForms;
        // Without the entry forms, a warning is shown and false is returned, so the parameter
        // counts as not given.
        if (!forms)
            return unavailable();
        return forms->EditWorksheetParameter(worksheet, database, caption, value);
    }
    bool ChooseParameterFromMenu(const std::string &menu, const QString &caption,
                                 std::string &value) override {
        TEntryForms *forms = form_.Subsystems().EntryForms;
        if (!forms)
            return unavailable();
        return forms->ChooseMenuValue(menu, caption, value);
    }
    void ShowProtocol(const QString &caption, const QStringList &lines) override {
        // A local log form is used only when the shared FormLog does not exist. exec shows the log
        // modally until it is closed.
        TFormLog local(&form_);
        TFormLog *log = FormLog ? FormLog : &local;
        log->LogMemo->setPlainText(lines.join(u'\n'));
        log->setWindowTitle(caption);
        log->exec();
    }
    bool AskRecompute(bool &remember) override { return AskRecomputeProvision(&form_, remember); }
    // The program may hand over another recomputation; the provision engine's otherwise.
    TLinkCorrection *LinkCorrection() override {
        TLinkCorrection *handed = form_.Subsystems().LinkCorrection;
        return handed ? handed : &recompute_;
    }
    void SetWaitCursor(bool on) override {
        // Override cursors stack, so each call with on needs one call with off.
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    void ClearTargetMarks() override {
        TBooksState &state = form_.State();
        clearBothGridsMarks(state.Marks[kRightPane], form_.StrG2, form_.StrgTab2);
        // As the clear-marks command: the table's all-marked state and the count go too.
        form_.BitBtnNoSel2Click();
    }
    void ClearSourceMarks(bool linkPane) override {
        TBooksState &state = form_.State();
        // For the link pane, its clear-marks command alone is run. For the search pane, the marks
        // of both its grids are cleared first and then its clear-marks command runs.
        if (linkPane) {
            form_.BitBtnNoSelLinkClick();
        } else {
            clearBothGridsMarks(state.Marks[kLeftPane], form_.StrG1, form_.StrgTab);
            form_.BitBtnNoSelClick();
        }
    }
    void SelectSearchRowAgain() override {
        // As a selection of the search pane's current cell: the link pane's
        // filters, marks and provision toggle are dropped before it is refilled.
        TMyAdvStringGrid *grid = form_.StrG1->isVisibleTo(&form_) ? form_.StrG1 : form_.StrgTab;
        form_.StrG1SelectCell(grid, grid->Col(), grid->Row());
    }
    void ActivateTargetPane() override {
        form_.ActivatePaneColours(kRightPane);
        // Focus goes to whichever of the target pane's grids is visible within the form. If
        // neither is visible, the focus stays where it was.
        if (form_.StrG2->isVisibleTo(&form_))
            form_.StrG2->setFocus();
        else if (form_.StrgTab2->isVisibleTo(&form_))
            form_.StrgTab2->setFocus();
    }

private:
    bool unavailable() {
        msgbox::warning(MessageCaption(140, false),
                        QStringLiteral("Ввод параметров задания недоступен"));
        return false;
    }

    TFormBooks &form_;
    TProvisionRecompute recompute_;
};

} // namespace

void TFormBooks::connectLinking() {
    // All three buttons share one handler. The lambda captures the clicked button so the handler
    // can tell which one was pressed.
    for (QToolButton *button : {ToolButtonMove, ToolButtonMove2, SpeedButtonMove})
        connect(button, &QToolButton::clicked, this, [this, button] { BitBtnMoveClick(button); });
}

void TFormBooks::BitBtnMoveClick(QObject *sender) {
    if (WaitForm && WaitForm->ModalResult() == 7)
        return;
    TMoveView view;
    // Only ToolButtonMove2 marks the move as coming from the link pane; the other two buttons
    // count as the search pane.
    view.FromLinkPane = sender == ToolButtonMove2;
    view.SearchTermsVisible = StrG1->isVisibleTo(this);
    // The current term is read from column 2 of StrG1's current row, and only while that list is
    // visible. Otherwise CurrentTerm keeps TMoveView's default.
    if (view.SearchTermsVisible)
        view.CurrentTerm = WideToAnsi(StrG1->Cells(2, StrG1->Row()));
    view.BriefListVisible = StrgLink->isVisibleTo(this);
    view.TargetTermsVisible = StrG2->isVisibleTo(this);
    TFormBooksMoveHost host(*this);
    MoveMarkedRecords(state_, host, view);
}

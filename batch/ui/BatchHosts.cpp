/*
 * Adapts the batch windows' Qt widgets to the interfaces that the batch and link runs call: a
 * progress bar and an MFN label wrapped as the recomputation's progress and view, the provision
 * recomputation driven through them, and the dialogs and record display of both window hosts.
 * TBatchRecompute builds a fresh TLinkCorrectionHost for each run from its state, job name and
 * widgets, runs the engine and hands back its protocol and end flags. TBatchDialogs holds what
 * both hosts share and falls back to its own TBatchRecompute when no recomputation is given.
 * SetRunWindow or SetJobName has to come before a run for the label and job name to reach it.
 */
#include "BatchHosts.h"

#include "batch/ui/FormShowBuf.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/FileDialog.h"
#include "controls/FormLog.h"
#include "provision/KKOView.h"
#include "provision/LinkCorrection.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace {

// The batch window's progress bar as the recomputation's.
class TBarProgress : public TKKOProgress {
public:
    explicit TBarProgress(QProgressBar *bar) : bar_(bar) {}
    // The flag is ignored and the bar restarts at 0; HideProgress does nothing, so the bar stays
    // shown after a run.
    void PlaceProgress(bool) override {
        if (bar_) {
            bar_->setValue(0);
            bar_->show();
        }
    }
    void SetProgress(int percent) override {
        if (bar_)
            bar_->setValue(percent);
    }
    bool ProgressVisible() const override { return bar_ && bar_->isVisible(); }
    void HideProgress() override {}

private:
    // A QPointer turns null once its widget is destroyed, which is why every member checks it
    // before use.
    QPointer<QProgressBar> bar_;
};

// The calculation's view in a batch window: only the MFN label, which shows
// the record being recomputed.
class TMfnLabelView : public TKKOView {
public:
    explicit TMfnLabelView(QLabel *label) : label_(label) {}
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void ShowMfnLabel(const QString &caption) override {
        if (label_) {
            label_->setText(caption);
            label_->show();
        }
    }
    void HideMfnLabel() override {
        if (label_)
            label_->hide();
    }
    // Only the MFN label and event processing are wired; these remaining view calls drop their
    // input.
    void ShowTotalsPanel(bool) override {}
    void HideStopButton() override {}
    void SetHeaderSection(int, const QString &) override {}
    void SetHalfYearLabel(const QString &) override {}
    void SetMaskRow(const QStringList &) override {}
    void TableChanged(const TKKOTable &) override {}
    void ShowDatabasesLabel(const QString &) override {}
    void ShowResultTable(const TKKOTable &) override {}
    void SetTotalsCaption(const QString &) override {}

private:
    QPointer<QLabel> label_;
};

} // namespace

TBatchRecompute::TBatchRecompute(TBooksState &state, QProgressBar *progress)
    : state_(state), progress_(progress) {}

TLinkCorrectionEnd
TBatchRecompute::RunLinkCorrection(int tag, bool actualize, const std::string &academicYears,
                                   const TSearchQuery &query, const TStringList &mfns,
                                   const std::string &modeSpec, bool collectReaderKeys,
                                   TStringList &protocol) {
    // The label view is attached only when a label was set, and the progress only when a bar was
    // set; both live on this call's stack, so the engine must not keep them past the call.
    TLinkCorrectionHost host(state_);
    host.ProcessMessages = [] { QCoreApplication::processEvents(); };
    host.JobName = jobName_;
    TMfnLabelView label(mfnLabel_);
    if (mfnLabel_)
        host.View = &label;
    TBarProgress bar(progress_);
    ::RunLinkCorrection(host, tag, actualize, academicYears, query, mfns,
                        progress_ ? &bar : nullptr, modeSpec, collectReaderKeys);
    // The host's protocol lines are added to the caller's list, and the result pairs the host's
    // Complete and Interrupted flags.
    protocol.AddStrings(host.Protocol);
    return {host.Complete, host.Interrupted};
}

// Stored until the next call, so the label and job name apply to every later run of this
// recompute.
void TBatchRecompute::SetRunWindow(QLabel *mfnLabel, const std::string &jobName) {
    mfnLabel_ = mfnLabel;
    jobName_ = jobName;
}

TBatchDialogs::TBatchDialogs(QWidget *window, TEntryForms *forms, TLinkCorrection *recompute,
                             TBooksState &state, QProgressBar *progress)
    : window_(window), forms_(forms), recompute_(recompute), own_(state, progress) {}

bool TBatchDialogs::EditWorksheet(const std::string &worksheet, const std::string &database,
                                  const QString &caption, std::string &value) {
    // Without entry forms a warning is shown and false comes back, which callers handle exactly
    // like a cancelled dialog.
    if (!forms_) {
        msgbox::warning(MessageCaption(140, false),
                        QStringLiteral("Ввод параметров задания недоступен"));
        return false;
    }
    return forms_->EditWorksheetParameter(worksheet, database, caption, value);
}

bool TBatchDialogs::ChooseMenu(const std::string &menu, const QString &caption,
                               std::string &value) {
    if (!forms_) {
        msgbox::warning(MessageCaption(140, false),
                        QStringLiteral("Ввод параметров задания недоступен"));
        return false;
    }
    return forms_->ChooseMenuValue(menu, caption, value);
}

QString TBatchDialogs::ProtocolFileName() {
    // Opens in the work folder under message 625 as its caption.
    return FileDialog::getSaveFileName(window_, MessageTable().Message(625), WorkFolder());
}

void TBatchDialogs::ShowProtocol(const QString &caption, const QStringList &lines) {
    TFormLog local(window_);
    // The shared log window is used when it exists, else a local one for this call only; either is
    // shown modally.
    TFormLog *log = FormLog ? FormLog : &local;
    log->LogMemo->setPlainText(lines.join(u'\n'));
    log->setWindowTitle(caption);
    log->exec();
}

TBatchWindowHost::TBatchWindowHost(QWidget *window, TGlobalCorrectionView *view, TEntryForms *forms,
                                   TLinkCorrection *recompute, TBooksState &state,
                                   QProgressBar *progress)
    : view_(view), dialogs_(window, forms, recompute, state, progress) {}

bool TBatchWindowHost::PickDisciplines(const std::string &database, const TStringList &rows,
                                       std::vector<int> &marks) {
    // viewer_ may be null, as set by SetRecordViewer.
    return PickReplacementDisciplines(dialogs_.window_, rows, marks, viewer_, database);
}

void TBatchWindowHost::SetWaitCursor(bool on) {
    // Qt stacks override cursors, so every call with true needs one matching call with false.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

TLinkWindowHost::TLinkWindowHost(QWidget *window, TGlobalCorrectionView *view, TEntryForms *forms,
                                 TLinkCorrection *recompute, TBooksState &state,
                                 QProgressBar *progress, QLabel *mfnLabel, QLabel *mfnValue)
    : view_(view), dialogs_(window, forms, recompute, state, progress), progress_(progress),
      mfnLabel_(mfnLabel), mfnValue_(mfnValue) {}

void TLinkWindowHost::ShowRecordMfn(int mfn) {
    // An MFN of 0 or below hides both labels, though the value label's text is still set (for 0 it
    // becomes "0").
    if (mfnLabel_)
        mfnLabel_->setVisible(mfn > 0);
    if (mfnValue_) {
        mfnValue_->setVisible(mfn > 0);
        mfnValue_->setText(QString::number(mfn));
    }
}

void TLinkWindowHost::SetRecordProgress(int percent) {
    if (progress_) {
        // The bar is shown on every call, so the first progress report makes it visible even when
        // the window hid it.
        progress_->show();
        progress_->setValue(percent);
    }
}

void TLinkWindowHost::ProcessMessages() {
    QCoreApplication::processEvents();
}

// The batch windows the program hands the main window: the batch-job
// command (job menu of the current pane's database over the selected pane's
// marks, search or whole database) and the link-records command.
#pragma once

#include "main/Subsystems.h"

#include <functional>

class QWidget;
class TBooksState;
struct TBatchState;

// The link pane's data deletion: the deletion buffer over the link pane's
// marked records, with [MAIN] TabForDelCat's columns and TaskForDelCat's job.
// A link pane on the university or readers database deletes nothing.
class TDataDeletionWindow : public TServiceWindow {
public:
    TDataDeletionWindow(TBooksState &state, TBatchState &batch, QWidget *parent)
        : state_(state), batch_(batch), parent_(parent) {}
    void Show() override;
    void SetEntryForms(TEntryForms *forms) { forms_ = forms; }
    void SetRecordViewer(TRecordViewer *viewer) { viewer_ = viewer; }
    // The search pane's current term (8-bit), whose work programme alone can
    // be deleted where the search prefix is [MAIN] PrefWPDel.
    std::function<std::string()> LeftTerm;
    // Whether the link pane shows its brief list rather than its table.
    std::function<bool()> LinkBriefShown;
    // The main window's clear-marks command of the transfer pane, which a
    // deletion runs after its job.
    std::function<void()> ClearRightMarks;

private:
    TBooksState &state_;
    TBatchState &batch_;
    QWidget *parent_;
    TEntryForms *forms_ = nullptr;
    TRecordViewer *viewer_ = nullptr;
};

class TBatchWindowsImpl : public TBatchWindows {
public:
    TBatchWindowsImpl(TBooksState &state, TBatchState &batch, QWidget *parent);
    ~TBatchWindowsImpl() override;
    int ShowBatchJobs(const TPaneView &view) override;
    int ShowLinkRecords(const TStringList &records, bool handover, const TPaneView &view) override;
    int ShowMarkedRecords(const TStringList &lines, TStringList &chosen,
                          const TSearchQuery &paneQuery) override;
    int ShowDataDeletion(const std::string &database, const std::string &columnList,
                         const std::string &job, const std::vector<int> &mfns,
                         const QString &caption, const std::string *workProgrammeTerm) override;
    // The parameter dialogs and the recomputation the windows use (may be null).
    void SetEntryForms(TEntryForms *forms) { forms_ = forms; }
    void SetRecordViewer(TRecordViewer *viewer) { viewer_ = viewer; }
    void SetLinkCorrection(TLinkCorrection *recompute) { recompute_ = recompute; }
    // The main window's clear-marks command of the transfer pane, which a
    // deletion runs after its job.
    std::function<void()> ClearRightMarks;

private:
    TBooksState &state_;
    TBatchState &batch_;
    QWidget *parent_;
    TEntryForms *forms_ = nullptr;
    TLinkCorrection *recompute_ = nullptr;
    TRecordViewer *viewer_ = nullptr;
};

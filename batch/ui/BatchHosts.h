// What the batch windows hand the runs of batch/: the parameter dialogs
// through the entry forms, the protocol window, the save dialog of a protocol
// file, the provision recomputation with the window's progress bar and
// events, and the deletion buffer as a picker of disciplines.
#pragma once

#include "batch/BatchRun.h"
#include "batch/LinkTasks.h"
#include "main/Subsystems.h"

#include <QPointer>

class QLabel;
class QProgressBar;
class QWidget;
class TBooksState;

// The provision engine's batch recomputation run from a batch window: the
// window's progress bar shows the share done and its events run between
// records, so that its stop button works.
class TBatchRecompute : public TLinkCorrection {
public:
    TBatchRecompute(TBooksState &state, QProgressBar *progress);
    TLinkCorrectionEnd RunLinkCorrection(int tag, bool actualize, const std::string &academicYears,
                                         const TSearchQuery &query, const TStringList &mfns,
                                         const std::string &modeSpec, bool collectReaderKeys,
                                         TStringList &protocol) override;
    void SetJobName(const std::string &jobName) override { jobName_ = jobName; }
    // The batch-job window's run: its MFN label shows the record being
    // recomputed, and an interruption's line names the job.
    void SetRunWindow(QLabel *mfnLabel, const std::string &jobName);

private:
    TBooksState &state_;
    QPointer<QProgressBar> progress_;
    QPointer<QLabel> mfnLabel_;
    std::string jobName_;
};

// The shared part of both hosts.
class TBatchDialogs {
public:
    TBatchDialogs(QWidget *window, TEntryForms *forms, TLinkCorrection *recompute,
                  TBooksState &state, QProgressBar *progress);
    bool EditWorksheet(const std::string &worksheet, const std::string &database,
                       const QString &caption, std::string &value);
    bool ChooseMenu(const std::string &menu, const QString &caption, std::string &value);
    QString ProtocolFileName();
    void ShowProtocol(const QString &caption, const QStringList &lines);
    TLinkCorrection *Recompute() { return recompute_ ? recompute_ : &own_; }
    void SetRunWindow(QLabel *mfnLabel, const std::string &jobName) {
        own_.SetRunWindow(mfnLabel, jobName);
    }

    QWidget *window_;
    TEntryForms *forms_;
    TLinkCorrection *recompute_;
    TBatchRecompute own_;
};

class TBatchWindowHost : public TBatchJobHost {
public:
    TBatchWindowHost(QWidget *window, TGlobalCorrectionView *view, TEntryForms *forms,
                     TLinkCorrection *recompute, TBooksState &state, QProgressBar *progress);
    TGlobalCorrectionView *CorrectionView() override { return view_; }
    bool EditWorksheetParameter(const std::string &worksheet, const std::string &database,
                                const QString &caption, std::string &value) override {
        return dialogs_.EditWorksheet(worksheet, database, caption, value);
    }
    bool ChooseMenuValue(const std::string &menu, const QString &caption,
                         std::string &value) override {
        return dialogs_.ChooseMenu(menu, caption, value);
    }
    QString ProtocolFileName() override { return dialogs_.ProtocolFileName(); }
    void ShowProtocol(const QString &caption, const QStringList &lines) override {
        dialogs_.ShowProtocol(caption, lines);
    }
    TLinkCorrection *LinkCorrection() override { return dialogs_.Recompute(); }
    bool PickDisciplines(const std::string &database, const TStringList &rows,
                         std::vector<int> &marks) override;
    void SetWaitCursor(bool on) override;
    void SetRunWindow(QLabel *mfnLabel, const std::string &jobName) {
        dialogs_.SetRunWindow(mfnLabel, jobName);
    }
    // The record viewer of the picker's "@227" (null: the button is hidden).
    void SetRecordViewer(TRecordViewer *viewer) { viewer_ = viewer; }

private:
    TGlobalCorrectionView *view_;
    TBatchDialogs dialogs_;
    TRecordViewer *viewer_ = nullptr;
};

class TLinkWindowHost : public TLinkTaskHost {
public:
    TLinkWindowHost(QWidget *window, TGlobalCorrectionView *view, TEntryForms *forms,
                    TLinkCorrection *recompute, TBooksState &state, QProgressBar *progress,
                    QLabel *mfnLabel, QLabel *mfnValue);
    TGlobalCorrectionView *CorrectionView() override { return view_; }
    void ShowRecordMfn(int mfn) override;
    void SetRecordProgress(int percent) override;
    void ProcessMessages() override;
    bool EditWorksheetParameter(const std::string &worksheet, const std::string &database,
                                const QString &caption, std::string &value) override {
        return dialogs_.EditWorksheet(worksheet, database, caption, value);
    }
    TLinkCorrection *LinkCorrection() override { return dialogs_.Recompute(); }
    QString ProtocolFileName() override { return dialogs_.ProtocolFileName(); }
    void ShowProtocol(const QString &caption, const QStringList &lines) override {
        dialogs_.ShowProtocol(caption, lines);
    }

private:
    TGlobalCorrectionView *view_;
    TBatchDialogs dialogs_;
    QPointer<QProgressBar> progress_;
    QPointer<QLabel> mfnLabel_, mfnValue_;
};

// The run of one batch job, shared by the plain run (BatchRun.cpp) and the
// special procedures (BatchSpecial.cpp, BatchContingent.cpp).
#pragma once

#include "batch/BatchJobs.h"
#include "batch/BatchRun.h"

#include <QString>
#include <QStringList>
#include <vector>

class TBatchRun {
public:
    TBatchRun(TBooksState &state, TBatchState &batch, TBatchJobHost &host,
              const TBatchRunOptions &options);
    int Run();

private:
    int RunOpened(const std::string &prepared);
    bool OpenProtocol();
    // Writes the protocol file once (mode 1); true when it was written.
    bool CloseFile();
    void AddProtocol(const QString &line);
    // A line above everything the protocol holds (the run's header included).
    void AddProtocolAtTop(const QString &line);
    void ErrorBox(const QString &text);
    void MissingJob(const std::string &name);
    bool ShowGridText(const QString &text);
    bool AskParameter(std::string prepared);
    bool ChooseRecords();
    void WriteTrace(const std::string &name, const TStringList &jobLines);
    int PlainRun(const TStringList &job, const TStringList &mfns);
    void TakeEngineLines(const TStringList &protocol, const TStringList &errors);
    void Finish();

    // Special procedures.
    bool SpecialPreconditions(std::string &prepared);
    bool RunSpecial();
    bool OneMarkedRecord(int &mfn, const char *kind, const QString &wrongKind);
    bool RunArchive();
    bool RunRecompute();
    bool RunUpdate694();
    void RecomputeLines(int tag, bool actualize, const std::string &years, bool collectKeys);
    bool RunReplace();
    bool WriteServiceRecord(const TLinkValueParameter &parameter, int &mfn);
    bool RunReplaceMarked(int serviceMfn);
    bool PrepareContingent(std::string &prepared);
    bool RunReplaceContingent();
    bool ContingentStep(int step, const std::string &jobName, int disciplineMfn,
                        const TStringList &inserted, bool ownMode);
    bool LinkReaders(const std::string &oldKey, const std::string &newKey);
    // A request of a special procedure the server refused: its line in the
    // protocol and in a box.
    void refusedStep(const QString &line);
    std::string Years() const;

    TBooksState &state_;
    TBatchState &batch_;
    TBatchJobHost &host_;
    const TBatchRunOptions &options_;
    std::string database_;
    int mode_;
    std::string jobName_;
    TSpecialJob special_ = TSpecialJob::None;
    TStringList job_;
    bool hasParameter_ = false;
    std::string valueUtf8_;
    TSearchQuery query_;
    TSequentialCondition filter_;
    TStringList mfns_;
    bool engineLines_ = false;
    bool fileOpen_ = false;
    QString fileName_;
    QStringList fileLines_;
    // The link-value replacement's search key, item delimiters and marks.
    std::string searchKey_, itemDelim_, itemDelimVal_;
    // The contingent replacement: the marked contingent and its disciplines
    // (text lines "name - code - department", MFN objects).
    std::string oldKey_;
    TStringList disciplines_;
};

// The run of a batch job without its window: the job file read from the
// current pane's database folder, its one parameter asked, the records chosen
// (the batch MFN list, the selected pane's search, or the whole database),
// the special procedures started by job name, the job composed and sent
// through the global-correction engine in portions, and the protocol handed
// to the protocol window or a file. The batch-job window (batch/ui) and the
// curriculum editor's prepared jobs both run it.
#pragma once

#include "batch/BatchState.h"
#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class TBooksState;
class TGlobalCorrectionView;
class TLinkCorrection;

// What a run asks of the windows around it.
class TBatchJobHost {
public:
    virtual ~TBatchJobHost() = default;
    // The engine's view (progress bar, database labels, events); may be null.
    virtual TGlobalCorrectionView *CorrectionView() = 0;
    // The parameter dialog over a subfield worksheet: value comes in as the
    // prepared field 1 (UTF-8, may be empty) and goes out as field 1 after OK.
    virtual bool EditWorksheetParameter(const std::string &worksheet, const std::string &database,
                                        const QString &caption, std::string &value) = 0;
    // The value choice over a menu; false unless OK. The value is UTF-8, as
    // the value-choice window answers.
    virtual bool ChooseMenuValue(const std::string &menu, const QString &caption,
                                 std::string &value) = 0;
    // The protocol file's name for mode 1 (the save dialog); empty when cancelled.
    virtual QString ProtocolFileName() = 0;
    // The protocol window, shown modally.
    virtual void ShowProtocol(const QString &caption, const QStringList &lines) = 0;
    // The provision engine's batch recomputation.
    virtual TLinkCorrection *LinkCorrection() = 0;
    // The deletion buffer as a picker of disciplines: rows (text, MFN object
    // of the discipline's record in database), marked on return in marks
    // (same index, 1 picked); false on Cancel.
    virtual bool PickDisciplines(const std::string &database, const TStringList &rows,
                                 std::vector<int> &marks) = 0;
    // Called with true while a provision recomputation runs, false after.
    virtual void SetWaitCursor(bool on) = 0;
};

struct TBatchRunOptions {
    // The job's name as the grid or the caller gives it.
    std::string JobName;
    // The grid's texts before and after the run (empty: none).
    QString TextBefore, TextAfter;
    int ProtocolMode = 0;
    // The engine's flags.
    bool Autoin = false;
    bool JobProtocolOnly = false;
    // The caller has asked whether to run over the whole database.
    bool WholeDatabaseConfirmed = false;
    // The day the run takes as today.
    QDate Today = QDate::currentDate();
};

// Runs the job over the current pane's database. Returns 1 when the run went
// through to its end (the window then closes), 0 when it ended early.
int RunBatchJob(TBooksState &state, TBatchState &batch, TBatchJobHost &host,
                const TBatchRunOptions &options);

// Prepared-job mode (the curriculum editor, the record viewer, the deletion
// buffer): the batch state set for one job over the given records of the
// database (empty: the current pane's), protocol on screen, the per-record
// 991 list emptied unless keep991.
void PrepareBatchJob(TBatchState &batch, const std::string &database, const std::string &jobName,
                     const std::vector<int> &mfns, bool showProtocolWindow, bool keep991 = false);

// The records of a run when the batch MFN list is empty, by what the selected
// pane shows: a term list's marked terms; a record table's search (every
// term of its item's prefix) with the table's filter condition closed into
// the filter format; the link pane's query with its filter format; otherwise
// the whole database (mfns "0","0","0"). The query is UTF-8.
void BatchRecordSet(const TBooksState &state, const TPaneView &view, TSearchQuery &query,
                    TSequentialCondition &filter, TStringList &mfns);

// Reads a job file of the database's folder; false when it is missing or empty.
bool ReadJobFile(const std::string &database, const std::string &name, TStringList &job);

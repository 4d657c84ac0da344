// The link-building tasks: the kind of the first selected record (field 920)
// picks a job from the link-task menu ([Main] LinkMnu, "Link.MNU"); catalogue
// records are recomputed first (their provision data) and the readers of
// their contingents linked by the readers' job; a discipline is linked with
// its contingents, contingent records that do not exist yet being made.
#pragma once

#include "batch/BatchState.h"
#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <string>

class TBooksState;
class TGlobalCorrectionView;
class TLinkCorrection;

class TLinkTaskHost {
public:
    virtual ~TLinkTaskHost() = default;
    // The engine's view (progress, events); may be null.
    virtual TGlobalCorrectionView *CorrectionView() = 0;
    // The record in work (0 hides the label).
    virtual void ShowRecordMfn(int mfn) = 0;
    virtual void SetRecordProgress(int percent) = 0;
    virtual void ProcessMessages() = 0;
    // The parameter dialog over a subfield worksheet; false unless OK.
    virtual bool EditWorksheetParameter(const std::string &worksheet, const std::string &database,
                                        const QString &caption, std::string &value) = 0;
    virtual TLinkCorrection *LinkCorrection() = 0;
    // The protocol file's name for mode 1; empty when cancelled.
    virtual QString ProtocolFileName() = 0;
    virtual void ShowProtocol(const QString &caption, const QStringList &lines) = 0;
};

// Where protocol and data lines go by the protocol mode, with the protocol
// window's size limit ([Main] MaxSizeLog) for data lines.
class TLinkProtocol {
public:
    TLinkProtocol(QStringList &window, int mode, int maxLines);
    void Add(const QString &line);
    void AddData(const QString &line);
    // A line about a part of the run that did not run (a failed search or
    // command): added as Add does and kept, so that the run is not said to be done.
    void AddUnfinished(const QString &line);
    // A line above everything the protocol holds.
    void AddAtTop(const QString &line);
    const QStringList &Unfinished() const { return unfinished_; }
    int Mode() const { return mode_; }
    QStringList &FileLines() { return file_; }

private:
    QStringList &window_;
    int mode_;
    int maxLines_;
    QStringList file_;
    QStringList unfinished_;
};

// The menu pairs (record kind, job name) up to the first line starting "*".
// The job of a kind (compared without regard to case): the last matching
// pair, or the first while the cataloguer's hand-over is served; ".gbl"
// appended when missing. Empty when the kind has no pair. With prefixOnly
// the kind matches a pair whose first characters equal it (kind "RDR").
std::string LinkTaskJob(const TStringList &menu, const std::string &kind, bool firstWins,
                        bool prefixOnly = false);

// The parameter header of a link job answered: the job as read, or, after a
// non-empty answer, the job without its lines 0 to 2 behind the eleven lines
// that replace field 991 by the parameter (8-bit). False, and the job as
// read, when the parameter cannot stand in the job's literal.
bool ApplyLinkParameter(TStringList &job, const std::string &parameter);

// The discipline task over the discipline records (MFNs) of the database:
// each discipline's contingents (field 83, one per semester) are looked up;
// found contingents get the link job (fields 1001 and 1069) and new ones a
// new contingent record, which the job then links. job holds the prepared
// job lines (8-bit, parameter applied). Stops between records and
// contingents when the batch interrupt flag is raised.
void LinkDisciplineContingents(TBooksState &state, TLinkTaskHost &host, const std::string &database,
                               const std::vector<int> &mfns, const TStringList &job,
                               TLinkProtocol &protocol, const QDate &today);

// The records of a link task when no MFNs are listed, by what the selected
// pane shows: the marked terms of a term list, the search of a record table
// (its item's prefix truncated) or the link pane's query (UTF-8). The right
// pane's table also lists the MFNs of its rows (row objects above 0) in
// mfnTexts, as decimal texts.
TSearchQuery LinkTaskQuery(const TBooksState &state, const TPaneView &view, TStringList &mfnTexts);

// The whole run of the link-task window over the selected records. Returns 1
// when it went to its end (the window closes), 0 when it ended early.
int RunLinkTask(TBooksState &state, TBatchState &batch, TLinkTaskHost &host, int mode,
                const QDate &today = QDate::currentDate());

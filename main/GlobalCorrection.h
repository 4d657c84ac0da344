// The global-correction engine: every batch change of records runs one job
// (command "5") over a set of records of one database, the hits of a search,
// a list of MFNs or the whole database, cut into portions. It shows progress
// through the calling window, collects a protocol, stops between portions when
// the batch interrupt flag is raised, and afterwards runs the follow-up jobs
// the server's protocol asked for (lines "LINKCORR").
//
// Job texts are inline: "!" and the job's lines, each ended by CR LF, with CR
// and LF sent as the bytes 0x1F and 0x1E (the wire line). The first job line
// is the number of parameter entries; the statements follow.
#pragma once

#include "common/SearchQuery.h"
#include "common/ServerValues.h"
#include "common/StringList.h"
#include "main/GlobalCorrectionProtocol.h"
#include "main/ProtForms.h"
#include "services/SearchHelpers.h"

#include <QString>
#include <QStringList>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class TBooksState;

// What the engine shows on the calling window; the window's stop button
// raises the batch interrupt flag of TBooksState while events are processed.
class TGlobalCorrectionView {
public:
    virtual ~TGlobalCorrectionView() = default;
    // Runs the events that are waiting.
    virtual void ProcessMessages() = 0;
    virtual void ShowProgressBar() = 0;
    // 0 to 100.
    virtual void SetProgress(int percent) = 0;
    // The caption label shown and the database label showing the database.
    virtual void ShowLabels(const std::string &database) = 0;
    virtual void HideLabels() = 0;
    // The calling window enabled again (after each portion of a whole-database run).
    virtual void EnableForm() = 0;
};

// Protocol modes: on screen, to a file, none (no lines collected), and lines
// collected as on screen without running the follow-up jobs.
inline constexpr int kProtocolOnScreen = 0;
inline constexpr int kProtocolToFile = 1;
inline constexpr int kProtocolNone = 2;
inline constexpr int kProtocolNoFollowUps = 9;

// The protocol window's size limit ([Main] MaxSizeLog), kept by every caller
// that shows a run's lines on screen: a window holding fewer than maxLines
// lines takes the next one; a full one takes once the line that says the
// protocol was cut, and nothing after it.
enum class TScreenProtocolStep { AddLine, AddCutLine, Drop };
TScreenProtocolStep ScreenProtocolStep(int lines, const QString &lastLine, int maxLines);
// "Формирование протокола прервано - более " + maxLines + " строк!"
QString ScreenProtocolCutLine(int maxLines);
// Adds the line to the window as the limit allows.
void AddScreenProtocolLine(QStringList &window, const QString &line, int maxLines);

struct TGlobalCorrectionJob {
    // Records per command (callers pass [Main] MaxPortionGlob).
    int PortionSize = 10;
    std::string Database;
    bool Actualize = true;
    std::string JobText;
    // A search expression (UTF-8); when not empty the job runs over its hits.
    TSearchQuery Query;
    // Passed to the command as they are.
    int FromNumber = 0;
    int ToNumber = 0;
    // For a search the format of the hits (default "mfn"), else passed to the command.
    std::string Format;
    // Used when Query is empty: a count line and that many MFN lines (the
    // count line is deleted from the caller's list), or a first line "0" for
    // the whole database.
    TStringList *MfnList = nullptr;
    // Off: the command gets the closing line "*".
    bool ThirdFlag = true;
    // Off: the command gets the closing line "&".
    bool Autoin = true;
    int ProtocolMode = kProtocolOnScreen;
    // Only the job's own protocol lines, not a line per record.
    bool JobProtocolOnly = false;
};

// What a run did, beside its result.
struct TGlobalCorrectionReport {
    // Records of the portions the server accepted (main job and follow-ups).
    int Processed = 0;
    // Records the server reported as changed.
    int Changed = 0;
    bool Interrupted = false;
};

// Runs the job. Protocol is emptied and receives the protocol lines (UTF-8),
// each with its record's MFN as object where there is one; Errors, when given,
// gets a line (code page 1251) per failed command and is not emptied. Returns
// 2 when a command failed, else 0. state supplies the settings ([Display]
// MaxShowPortion, [Main] show_glob_task), the batch interrupt flag and the
// follow-up task list, which holds the follow-up lines of the latest run.
// A follow-up without a query runs over the run's own records, and so only
// in the run's database (in another it is skipped with a protocol line); a
// field 991 value holding an apostrophe is left out with a protocol line; a
// follow-up line that CheckFollowUpLine refuses runs nothing, with its line in
// the protocol and, whatever the protocol mode, in Errors (the result stays 0).
int ExecuteGlobalCorrection(TBooksState &state, TGlobalCorrectionView *view,
                            const TGlobalCorrectionJob &job, TStringList &Protocol,
                            TStringList *Errors, TGlobalCorrectionReport *report = nullptr);
// The same with only the job's own protocol lines collected.
int RunGlobalCorrection(TBooksState &state, TGlobalCorrectionView *view,
                        const TGlobalCorrectionJob &job, TStringList &Protocol, TStringList *Errors,
                        TGlobalCorrectionReport *report = nullptr);

// A follow-up task line (the text after "LINKCORR") read before it decides a
// run: its parameters, or why it runs nothing, as a protocol line (UTF-8)
// naming the task and the value: a parameter named twice, a parameter the
// job's own PROT statements never write (TaskQueryShape's TaskParams: a value
// holding "%MFN=7" names no record), an MFN that is not all digits, or a query
// that FormatQuery refuses against the shape those statements write. A query a
// record value made can then neither widen nor add terms; only the query the
// check accepted is ever sent.
struct TCheckedFollowUp {
    std::string Line;
    TTaskParams Params;  // as the line names them
    TSearchQuery Query;  // the query as checked; empty when the line names none
    std::string Refusal; // empty: the line may run
};
// One follow-up job after merging the follow-up lines of a run.
struct TFollowUpTask {
    std::string Task;   // job name, code page 1251
    std::string Dbn;    // database name, code page 1251; empty: the run's database
    TSearchQuery Query; // search expression, UTF-8
    std::string V991;   // values for field 991 (UTF-8), several separated by byte 0x1F
};
// Merges the checked follow-up lines in order: a refused line is left out
// (it runs nothing); a line repeating one already seen is dropped; a line of a task and database
// already retained joins that entry, its query added with "+" and its field 991 value added after
// byte 0x1F, each only when not yet there; otherwise it is a new entry. Lines without a task are
// left out and given, each once, in skipped.
std::vector<TFollowUpTask> MergeFollowUpTasks(const std::vector<TCheckedFollowUp> &followUps,
                                              TStringList *skipped);
// The lines a job's PROT statements write over records, as the server
// formats them (TProtForms::ServerFormats), by MFN. Only a job that can write
// follow-up lines asks: before the job, over its records (the engine asks
// once for many portions); after it, over the records of its answer whose
// lines hold a follow-up line.
class TServerProtLines {
public:
    TServerProtLines(const TProtForms &forms, const TProtRun &run);
    const std::vector<TProtForms::TServerFormat> &Formats() const { return formats_; }
    bool Needs(TProtMoment moment) const;
    void Clear() { lines_.clear(); }
    // The stored records (a count line and the MFNs, or "0", first, last)
    // formatted with the formats of the moment (Before, After or Merged) in the
    // database; false when the server formatted them not (those records then
    // have no lines of those formats).
    bool Read(TProtMoment moment, const std::string &database, const TStringList &mfns);
    // Before the job: the Before formats over the stored records, and the
    // Applied ones (ReadApplied); false when either was not had whole.
    bool ReadBefore(const std::string &database, const TStringList &mfns);
    // After the job (After, and Merged for a job over a sent record, whose
    // answer names the record the MERGE stored): the records of its answer
    // that hold a follow-up line; false when the server formatted them not.
    bool ReadAnswered(const std::string &database, std::span<const TRecordProtocol> records);
    // One record's output of a format, formatted by the caller.
    void Add(int mfn, const TProtForms::TServerFormat &format, const TStringList &output);
    // A record's lines; none of a statement whose lines were not read.
    const TStatementLines &Of(int mfn) const;

private:
    // Before the job: the records read, each with the changes of an Applied
    // format made to it, and formatted with it on the server as a record in
    // memory (one request a record); false when a request failed.
    bool ReadApplied(const std::string &database, const TStringList &mfns);
    const TProtForms &forms_;
    std::vector<TProtForms::TServerFormat> formats_;
    std::unordered_map<int, TStatementLines> lines_;
};

// The job's own lines of an answer, each record's lines taken only as its
// job's PROT statements write them (TProtForms::Check with the server's lines
// of the record). A record whose lines hold a follow-up line and are not
// exactly what its statements wrote over it (a value held the answer's
// separator "@@@": it cut a line, added one, or named another task or
// database), or whose statements' lines could not be had, and a record with an
// item its answer line cannot hold, gives one refusal naming the record, and
// nothing else: none of its lines is shown or run. A "#" in a record's lines
// cuts nothing (TRecordProtocol).
struct TAnswerJobLines {
    TStringList Protocol;  // the plain lines (UTF-8)
    TStringList FollowUps; // the follow-up lines after "LINKCORR", each with its record's MFN
    std::vector<std::string> Refusals; // UTF-8
};
void TakeJobLines(std::span<const TRecordProtocol> records, const TProtForms &forms,
                  const TServerProtLines &server, TAnswerJobLines &lines);
// Whether one of the record's parts is a follow-up line ("LINKCORR...").
bool HoldsFollowUp(const TRecordProtocol &record);
// The refusal of a record whose lines its job cannot have written (UTF-8).
std::string SeparatorRefusal(const TRecordProtocol &record);
// The lines of a job text as the engine sends it (inline, with or without the
// leading "!", line breaks encoded); none for a job named by its file ("@").
TStringList JobLinesOfText(const std::string &jobText);
TCheckedFollowUp CheckFollowUpLine(const std::string &line, const TFormatQueryShape &shape);
// Every follow-up line checked: those that may run, in order, and the
// protocol line (UTF-8) of each refused one.
struct TCheckedFollowUps {
    std::vector<TCheckedFollowUp> Accepted;
    std::vector<std::string> Refusals;
};
TCheckedFollowUps CheckFollowUpLines(const TStringList &lines, const TFormatQueryShape &shape);
// The job lines of a follow-up: a DEL of field 991 and an ADD of each value
// (one a line of v991, line breaks in wire form or 0x1F between values)
// inserted after line 0, each value a job literal. Nothing is inserted for an
// empty value or a blank, nor when a value cannot be a literal: that value is
// returned refused.
TServerValue InsertV991Statements(TStringList &jobLines, const std::string &v991);
// The inline job text of job lines: "!" and the lines, each ended by CR LF,
// line breaks encoded as bytes 0x1F and 0x1E.
std::string InlineJobText(const TStringList &jobLines);
// Writes a trace file (the lines as they are) into the work folder; a failed
// write is ignored. Callers write traces only while [Main] show_glob_task is on.
void WriteWorkFolderTrace(const QString &name, const TStringList &lines);

// What the PROT statements of a global-correction job can write into the
// protocol of one record.
//
// The answer of command "5" joins a record's items with "#" and the job's
// protocol lines with "@@@", and neither has an escape: a value of the record
// that holds them cuts a line or adds lines of its own, follow-up lines
// ("LINKCORR") among them. So the lines of a record are taken only as lines
// its job's statements can have written: each statement's format read into
// the lines it writes (its literals as they stand, any text where it puts a
// value: a field, a function, a number), in the order of the statements, and
// no more lines from a statement than it can write.
//
// For a record whose lines hold a follow-up line that is not enough: every
// statement's lines are taken only as the server itself formats the statement
// over the record (command "G", each statement's lines after a separator line
// drawn at random for each job), and the record's lines must be the lines of
// the statements that ran, each statement's or none of them: exactly them
// for a statement that can write a follow-up line, as many for one that
// cannot (its lines may tell the moment they were written). That
// is the record as the statement sees it: the stored record before the job
// when no statement ahead of it changes a field it reads, or after the job
// when none behind it does (and the server's autoinput is off); the record
// read before the job with the job's own changes of literals ahead of it
// applied, where the caller can apply them; for a job over a record sent
// with the request, that record, or the stored record a MERGE ahead of the
// statement wrote. A statement that none of them gives writes no line that
// is taken, and a record whose lines hold a follow-up line is then refused.
#pragma once

#include "common/StringList.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Where a statement's lines are had: the stored record before the job or
// after it, the record read before the job with the literal changes ahead of
// the statement applied, or (a job over a sent record) the stored record a
// MERGE wrote, read after the job by the MFN of the answer.
enum class TProtMoment { Before, After, Applied, Merged };

// How a job meets its records.
struct TProtRun {
    // The server runs its autoinput over each record after the job, which
    // may change any field.
    bool Autoinput = true;
    // The job runs over a record sent with the request (command "J"): the
    // server stores nothing of it but what a MERGE writes.
    bool SentRecord = false;
    // The caller reads each record before the job and applies the changes of
    // a format's TServerFormat::Changes to it before the format runs.
    bool AppliesLiterals = false;
};

// A change of a statement ahead of a PROT that the client can make itself:
// an ADD of a literal (one occurrence at the end, none for an empty literal)
// or a DEL of every occurrence of a field, over every record or, under the
// job's IF of one MFN ("if val(mfn)=N then '1' fi"), over that record only.
struct TLiteralChange {
    bool Add = false;
    int Tag = 0;
    std::string Value; // UTF-8, as the job writes it
    int Mfn = 0;       // 0: every record

    bool operator==(const TLiteralChange &) const = default;
};
// Applies the changes to a record list in their order.
void ApplyLiteralChanges(const std::vector<TLiteralChange> &changes, TStringList &record);

// One record's lines of the statements, as the server formats each over the
// record (by statement); none for a statement whose lines were not had.
using TStatementLines = std::vector<std::optional<std::vector<std::string>>>;

class TProtForms {
public:
    // The PROT statements of the job's lines (line 0 the number of parameter
    // entries, as the engine sends the job); none for a job without any.
    explicit TProtForms(const TStringList &jobLines);
    ~TProtForms();
    TProtForms(TProtForms &&) noexcept;
    TProtForms &operator=(TProtForms &&) noexcept;

    std::size_t Count() const { return statements_.size(); }

    // Whether the parts (the protocol lines of one record, in order, UTF-8)
    // are lines the statements' texts allow, in their order and number. A
    // follow-up line is accepted only from a statement whose literals begin it
    // and name its task and its database themselves, and a statement outside
    // a repeat group writes no more follow-up lines than its literals begin.
    // A repeat group may write any number of lines here.
    bool Writes(const std::vector<std::string> &parts) const;

    // The same with the lines the server formats over the record. Parts that
    // hold no follow-up line are taken as they stand. Otherwise they must be
    // the server's lines of the statements that ran, in order: each statement
    // gives all its lines or, under an IF of the job, none of them (and each
    // line one its text allows). A statement that can write a follow-up line
    // gives exactly the server's lines; one that cannot gives as many lines
    // as the server's, none of them a follow-up line, so that a line telling
    // the time of the run is taken whenever it was written. A server line
    // that holds "@@@" was cut in the answer by a value: its record is
    // forged. Empty parts are passed over, as the server's lines hold none.
    enum class TVerdict {
        Taken,
        Forged,    // no statement wrote them so: a value holds the separators
        Unchecked, // a statement's lines were not had, or the record's differ
    };
    TVerdict Check(const std::vector<std::string> &parts, const TStatementLines &lines) const;

    // A format whose output over a record holds the lines of some statements,
    // each statement's lines after a line that holds this job's separator, a
    // text no stored value holds (drawn at random for each job).
    struct TServerFormat {
        TProtMoment Moment = TProtMoment::Before;
        std::string Text; // "!" and UTF-8, as command "G" takes it
        std::vector<std::size_t> Statements;
        // Applied: the changes to make to the record read before the job.
        std::vector<TLiteralChange> Changes;
    };
    // The formats that give the statements' lines, for a job that can write
    // follow-up lines (none otherwise): one a moment (and a set of changes to
    // apply), and one of its own for a statement that sets a mode or writes
    // "%" (its effect would reach the statement after it).
    std::vector<TServerFormat> ServerFormats(const TProtRun &run) const;
    // Reads one record's output of a server format (its lines) into lines;
    // false when it is not that format's output.
    bool ReadServerOutput(const TServerFormat &format, const TStringList &output,
                          TStatementLines &lines) const;
    // The same with the output as command "G" answers it: one line, its line
    // breaks sent as the bytes 0x1F and 0x1E.
    bool ReadServerOutput(const TServerFormat &format, std::string_view encoded,
                          TStatementLines &lines) const;

    struct TStatement;

private:
    bool readOutput(const TServerFormat &format, std::span<const std::string_view> output,
                    TStatementLines &lines) const;
    std::vector<std::unique_ptr<TStatement>> statements_;
    std::string separator_;
    bool followUps_ = false;
};

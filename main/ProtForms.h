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
// A statement whose lines repeat with a repeat group writes one line a pass,
// as many passes as the record gives it, which no reading of its text bounds.
// Its lines are taken only as the server itself formats the statement over
// the record: the same text, over the record as the statement sees it. That
// is the stored record before the job when no statement ahead of it changes a
// field it reads, or after the job when none behind it does (and the server's
// autoinput is off); for a statement that neither allows, no record gives its
// lines and it writes none that is taken.
#pragma once

#include "common/StringList.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// When the stored record gives a statement's lines.
enum class TProtMoment { Before, After };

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
    // and name its task and its database themselves. A repeat group may write
    // any number of lines here.
    bool Writes(const std::vector<std::string> &parts) const;

    // The same with the lines the server formats over the record: a repeat
    // group's lines are exactly those, or none of its own; one whose lines
    // were not had writes none.
    enum class TVerdict {
        Taken,
        Forged,    // no statement wrote them so: a value holds the separators
        Unchecked, // the texts allow them, but a repeat group's lines were not had
    };
    TVerdict Check(const std::vector<std::string> &parts, const TStatementLines &lines) const;

    // A format whose output over a record holds the lines of some statements,
    // each statement's lines after a line that holds this job's separator, a
    // text no stored value holds (drawn at random for each job).
    struct TServerFormat {
        TProtMoment Moment = TProtMoment::Before;
        std::string Text; // "!" and UTF-8, as command "G" takes it
        std::vector<std::size_t> Statements;
    };
    // The formats that give the lines of the repeat groups, for a job that
    // can write follow-up lines (none otherwise): one a moment, and one of its
    // own for a statement that sets a mode or writes "%" (its effect would
    // reach the statement after it). autoinput: the server runs its
    // autoinput over the records after the job, which may change any field.
    std::vector<TServerFormat> ServerFormats(bool autoinput) const;
    // Reads one record's output of a server format (its lines) into lines;
    // false when it is not that format's output.
    bool ReadServerOutput(const TServerFormat &format, const TStringList &output,
                          TStatementLines &lines) const;

    struct TStatement;

private:
    bool matches(const std::vector<std::string> &parts, const TStatementLines *lines) const;

    std::vector<std::unique_ptr<TStatement>> statements_;
    std::string separator_;
    bool followUps_ = false;
};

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
// no more lines from a statement than it can write. A statement whose lines
// repeat with a repeat group writes one line per pass, which no count bounds:
// such a line still has to be the statement's line in every literal.
#pragma once

#include "common/StringList.h"

#include <memory>
#include <string>
#include <vector>

class TProtForms {
public:
    // The PROT statements of the job's lines (line 0 the parameter count, as
    // the engine sends the job); none for a job without any.
    explicit TProtForms(const TStringList &jobLines);
    ~TProtForms();
    TProtForms(TProtForms &&) noexcept;
    TProtForms &operator=(TProtForms &&) noexcept;

    // Whether the parts (the protocol lines of one record, in order, UTF-8)
    // are lines the statements write, in their order and number. A follow-up
    // line is accepted only from a statement whose literals name its task and
    // its database themselves.
    bool Writes(const std::vector<std::string> &parts) const;

    struct TStatement;

private:
    std::vector<std::unique_ptr<TStatement>> statements_;
};

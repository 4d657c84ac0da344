// Global-correction jobs as the test server runs them (commands "5" and "J"):
// the job text's statements, parsed once, then run over one record after the
// other. Formats inside statements run through a caller's function, so that
// the job itself knows nothing of databases or clients.
#pragma once

#include "common/StringList.h"

#include <functional>
#include <string>
#include <vector>

namespace kvts {

// Why a job or one of its statements failed: the key of the answer's error
// part ("PARAM_ERROR", "MET_ERROR", "REP_ERROR", "FORMAT_ERROR") and its text.
struct JobError {
    std::string key;
    std::string text;
    int statement = 0; // 1-based; 0 for the job's head
    bool empty() const { return key.empty(); }
    // The answer's item: "GBL_ERROR=" KEY "=" text "@@@IND_ERROR=" (statement + 5).
    std::string item() const;
};

struct JobStatement {
    enum class Op { Add, Del, Rep, DelR, If, Fi, Prot, Merge };
    Op op = Op::Add;
    int number = 0;     // 1-based among the statements
    int tag = 0;        // ADD, DEL, REP
    char subfield = 0;  // 0: the whole field
    int occurrence = 0; // 0: "*" or empty (every occurrence; ADD: a new one)
    // DEL "F": format 1 gives "1" (delete) or "0" for each occurrence.
    bool byFormat = false;
    std::string format;  // format 1, ready for the formatter ("!" and UTF-8)
    std::size_t end = 0; // IF: the index of its FI
    std::vector<int> leftOut; // MERGE: tags not carried into the stored record
};

// Runs a format over a record: 0 and the output lines, or a negative code
// with the reason in note.
using JobFormatRunner = std::function<int(const std::string &format, const TStringList &record,
                                          TStringList &lines, std::string &note)>;

// MERGE of a record sent with "J": the query's first hit takes the record's
// fields (every occurrence of a tag replacing the stored ones, the tags left
// out excepted) and is written; record then becomes that stored record.
// Returns its MFN, 0 when the query finds nothing (record left as it was), or
// a negative code with the reason in note.
using JobMerger = std::function<int(const std::string &query, const std::vector<int> &leftOut,
                                    TStringList &record, std::string &note)>;

class GlobalJob {
public:
    // Parses the job's lines (UTF-8): line 0 the number of parameter entries
    // (two lines each, skipped), then the statements. False with the error
    // when the job cannot run at all.
    bool parse(const TStringList &lines, JobError &error);

    struct Outcome {
        bool changed = false; // fields or status differ from before
        int merged = 0;       // the MFN a MERGE wrote into, 0 when none
        std::vector<std::string> protocol;
        JobError error; // the record is left as it was
    };
    // Runs the statements over a record list (return code, status, version,
    // GUID, fields), changed in place unless a statement fails.
    // MERGE needs a merger (command "J" gives one); without it the statement fails.
    Outcome run(TStringList &record, const JobFormatRunner &format,
                const JobMerger &merge = {}) const;

    const std::vector<JobStatement> &statements() const { return statements_; }

private:
    std::vector<JobStatement> statements_;
};

// The job's lines from its text as the workstation sends it inline: "!" and
// UTF-8 text, or text without "!" (taken as UTF-8 when it is valid UTF-8,
// otherwise as code page 1251); line breaks travel as the wire line's bytes.
TStringList jobLinesFromText(const std::string &text);

} // namespace kvts

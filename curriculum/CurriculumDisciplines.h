// Disciplines of the curriculum (920 "DISC"): new discipline records, one per
// cycle; disciplines of the reference list added to a department; the upkeep
// of the disciplines menu; and the contingent links (field 84) that the link
// job turns into the contingents' disciplines. Codes and names of menus,
// labels and protocol lines are 8-bit; record values and queries UTF-8.
#pragma once

#include "curriculum/CurriculumChanges.h"

#include <string>
#include <vector>

struct TSpecRec;
struct TVuzSem;

// The disciplines menu's rule for a discipline: the code (or, without one, the
// name) is sought; a name found under an empty code gets the formed code; a
// discipline not found is added (the code, or the formed code), before a last
// "*****" line. True when the lines changed; the protocol says what was done.
bool AddDisciplineMenuLines(TStringList &lines, const std::string &name, const std::string &code,
                            const std::string &formedCode, const std::string &fileName,
                            TStringList &protocol);
// The same over the menu in memory, stored on the server when it changed.
void AddDisciplineToMenu(const TChangeContext &ctx, const std::string &name,
                         const std::string &code, const std::string &formedCode,
                         TStringList &protocol);

// The code the server formed for a discipline record (its 3 ^0, 8-bit);
// empty when the record cannot be formatted.
std::string FormedDisciplineCode(const TChangeContext &ctx, int mfn);

// New discipline records from what the one-page dialog left in the record:
// one record per cycle of field 4 (split at ","), the first with the code and
// checked for duplicates, the others with the name alone. Each passes the
// format-logic check with the format flcFormat before it is written. The
// first record's code goes into the disciplines menu. The MFNs written; the
// first record's when it holds contingent data (field 83) goes to
// contingentMfn (else 0).
std::vector<int> CreateDisciplineRecords(const TChangeContext &ctx, const std::string &flcFormat,
                                         const TStringList &entered, TStringList &protocol,
                                         int &contingentMfn);

// A discipline of the reference list: its code and its list text (8-bit).
struct TDisciplineItem {
    std::string Code;
    std::string Label;
};
// Adds the disciplines to the department (UTF-8) with the cycle and the
// field-6 value (UTF-8, either may be empty): a discipline already there is
// reported, one whose record has no department gets it by a job, one taught
// by another department gets a record of its own after a question, any other
// a new record. True when a record was written or a job sent.
bool AddDisciplinesToDepartment(const TChangeContext &ctx,
                                const std::vector<TDisciplineItem> &items,
                                const std::string &department, TStringList &protocol,
                                const std::string &field6, const std::string &cycle);
// The job that gives a discipline record without a department the department,
// cycle and field-6 value (8-bit lines), each a literal of the job. False with
// the value named in refused, and no job, when one of them cannot stand in a
// literal: it is never stored altered.
bool DepartmentJob(const std::string &department, const std::string &cycle,
                   const std::string &field6, TStringList &job, TServerValue &refused);

// Field 84 of a discipline for a marked semester or speciality of the form (UTF-8).
std::string SemesterLinkField(const std::string &form, const TVuzSem &sem);
std::string SpecialityLinkField(const std::string &form, const TSpecRec &spec);
// Reads the discipline record and adds the occurrences of field 84 it does
// not hold yet; written once when one was added. False (with a protocol line)
// when the record cannot be read or written; written tells whether it was.
bool AddDisciplineLinks(const TChangeContext &ctx, int mfn, const std::vector<std::string> &fields,
                        TStringList &protocol, bool &written);

// A staged list entry split into its name and code: name before the first
// "(", code up to the next ")". An entry listed code first (its attached code
// before the bracket) gives them the other way round. False without "(".
bool SplitStagedEntry(const std::string &text, const std::string &attachedCode, std::string &name,
                      std::string &code);

// Job texts of the batch jobs: the parameter header of a ".gbl" file, the
// lines the batch-job window adds to a job before it is sent, the special
// job names, the academic years, the parameter of a link-value replacement
// and the contingent keys the contingent replacement and the discipline
// link task build. Pure text work, no server.
#pragma once

#include "common/ServerValues.h"
#include "common/StringList.h"

#include <QDate>
#include <string>
#include <vector>

// ".gbl" appended unless the name already holds ".gbl" or ".GBL".
std::string WithJobExtension(const std::string &name);

// The number of parameter entries a job declares in line 0: 0 or 1, or -1
// when line 0 is missing, not a number, or any other number.
int JobParameterCount(const TStringList &job);

// How the one parameter is asked (line 1 of a job with a parameter).
enum class TParameterSource { Worksheet, Menu, Literal };
TParameterSource ParameterSourceOf(const std::string &line1);

// Replaces every "%1" of the lines from line 3 on by the value (8-bit),
// deletes lines 1 and 2 and makes line 0 "0".
void SubstituteJobParameter(TStringList &job, const std::string &value);

// One field-991 text for one record.
struct TRecord991 {
    int Mfn = 0;
    std::string Text; // UTF-8
};

// The job as the batch-job window sends it: line 0 kept, the others
// converted from code page 1251 to UTF-8; with a parameter the field 991 is
// replaced by it in every record; each entry of the per-record list adds its
// text as field 991 to its record only. The result lines are UTF-8. The
// parameter and the texts are job literals: the callers take out what
// JobLiteral refuses (TakeRefused991); what is left of it is not sent.
TStringList ComposeBatchJob(const TStringList &job, bool hasParameter,
                            const std::string &parameterUtf8, const TStringList &per991);

// A per-record text that cannot stand in a job literal, and its record.
struct TRefused991 {
    int Mfn = 0;
    TServerValue Refused;
};
// Takes the texts that cannot stand in a literal out of the per-record list,
// and every other text of their records with them: those records are left
// out of the run, never corrected with an altered text.
std::vector<TRefused991> TakeRefused991(TStringList &per991);
// The MFN list (count first) without the refused records; a list that names
// no MFNs (the whole database, "0" "0" "0") stays as it is.
TStringList WithoutRefusedRecords(const TStringList &mfns, const std::vector<TRefused991> &refused);

// The special procedures the batch-job window starts by job name.
enum class TSpecialJob {
    None,
    Archive,
    Recompute,
    Delete,
    Replace,
    ReplaceMarked,
    ReplaceContingent,
    Prolong
};
struct TSpecialJobNames {
    std::string Archive = "KO693.gbl", Recompute = "Form693", Delete = "DelItem.gbl",
                Replace = "RepItem.gbl", ReplaceGroup = "RepGroup.gbl",
                ReplaceMarked = "RepMark.gbl", ReplaceContingent = "RepCont.gbl",
                Prolong = "ProLongWP.gbl";
};
// The procedure for a job name (".gbl" already appended), compared without
// regard to case with the names as the settings give them (".gbl" appended).
TSpecialJob SpecialJobOf(const std::string &jobName, const TSpecialJobNames &names);

// The parameter of a link-value replacement taken apart.
struct TLinkValueParameter {
    // "^" code old value "^" code new value.
    std::string Pair;
    // The subfields W [ ] ! / | + = _ ? by code.
    std::string W, Open, Close, Bang, Slash, Bar, Plus, Equal, Under, Quest;
    // The field 991 of the service record.
    std::string Field991() const;
};
// 0 the parameter is usable; 1 empty or not beginning with "^" (no message);
// 2 no second pair ("Нет значения для замены!"); 3 more than one pair
// ("Введено более одной пары значений!").
int SplitLinkValueParameter(const std::string &parameter, TLinkValueParameter &out);

// A contingent key (^A faculty ^N direction ^C speciality ^V level ^O form
// ^F semester ^H ^E ^Z ^L ^T) of a formatted field 68, and its short form
// (A N C V O F only). Subfields in this order, empty ones left out.
std::string ContingentKey(const std::string &field68);
std::string ShortContingentKey(const std::string &key);
// The readers of a contingent: the term "?" A N C V O "-S" F, upper-cased.
TSearchTermValue ReaderQuery(const std::string &key);

// The discipline task's key of a discipline: "^D" + code (or name when the
// code is empty), upper-cased, then "^B" + department unless it is "###".
std::string DisciplineKey(const std::string &codeLine, const std::string &department);

// One contingent of a discipline's field 83 for one semester.
struct TDisciplineContingent {
    std::string A, N, C, V, O, F, E, W, L, H; // upper case; F one semester
    // The key kept for field 1001 (non-empty subfields only).
    std::string Key() const;
    // The search of its contingent records: the term "GR=" E with groups
    // on (refused as empty without E), else the term "?" A- N- C- V- O- F-
    // (each part with "-" only when not empty).
    TSearchTermValue Query(bool byGroup) const;
    // The query of the new record's contingent: the term "!" A C-or-N V O "-S" F.
    TSearchTermValue NewRecordQuery() const;
    // A field 68 line names this contingent (A N C V O F equal, any case).
    bool Matches(const std::string &field68) const;
};
// The contingents of one field 83 line, one per semester of its ^F ("1/2/3";
// an empty ^F gives one empty semester).
std::vector<TDisciplineContingent> ContingentsOf83(const std::string &field83);

// Statements adding a text as a field: "ADD", tag, "", the text's literal, "".
// Nothing is added when the text cannot stand in a literal: the refusal is
// returned (the literal otherwise).
TServerValue AppendAddStatement(TStringList &job, const std::string &tag, const std::string &text);

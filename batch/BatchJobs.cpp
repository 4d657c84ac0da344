#include "BatchJobs.h"

#include "common/Codecs.h"
#include "common/TextUtils.h"

#include <algorithm>

namespace {

// The extension is matched anywhere in the name and in these two spellings only, so "Job.gbl.bak"
// counts as having it and "Job.Gbl" does not.
bool hasGblExtension(const std::string &name) {
    return name.find(".gbl") != std::string::npos || name.find(".GBL") != std::string::npos;
}

// Accepts an optional sign followed by decimal digits only, with no blanks. An empty text or a
// lone sign fails, and value is written only on success.
bool isInteger(const std::string &text, int &value) {
    if (text.empty())
        return false;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size())
        return false;
    long long n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        n = n * 10 + (text[i] - '0');
        // The cap is checked after each digit, so n cannot overflow; for example, "1000001" is
        // refused at its last digit.
        if (n > 1000000)
            return false;
    }
    value = static_cast<int>(text[0] == '-' ? -n : n);
    return true;
}

// Appends "^", the code and the value only for a non-empty value, which is how every key builder
// here leaves empty subfields out.
void addSubfield(std::string &key, char code, const std::string &value) {
    if (!value.empty())
        key += std::string("^") + code + value;
}

std::string upper(std::string text) {
    return UpperCaseUtf8(text);
}

std::string sub(const std::string &field, const char *code) {
    return GetSubfield(field, code);
}

} // namespace

// Applied to the chosen job name and to each settings name in SpecialJobOf, so both are compared
// in the same form.
std::string WithJobExtension(const std::string &name) {
    return hasGblExtension(name) ? name : name + ".gbl";
}

int JobParameterCount(const TStringList &job) {
    int count = 0;
    if (job.Count() == 0 || !isInteger(job[0], count) || (count != 0 && count != 1))
        return -1;
    return count;
}

// Worksheet wins when the line names both kinds of file; a line with neither extension is taken as
// the value itself.
TParameterSource ParameterSourceOf(const std::string &line1) {
    if (line1.find(".wss") != std::string::npos || line1.find(".WSS") != std::string::npos)
        return TParameterSource::Worksheet;
    if (line1.find(".mnu") != std::string::npos || line1.find(".MNU") != std::string::npos)
        return TParameterSource::Menu;
    return TParameterSource::Literal;
}

void SubstituteJobParameter(TStringList &job, const std::string &value) {
    for (int i = 3; i < job.Count(); ++i) {
        std::string line = job[i];
        // A value holding "%1" is put in once, never substituted again.
        std::string out;
        std::size_t from = 0;
        for (std::size_t at; (at = line.find("%1", from)) != std::string::npos; from = at + 2)
            out += line.substr(from, at - from) + value;
        out += line.substr(from);
        job.Put(i, out);
    }
    for (int i = 0; i < 2 && job.Count() > 1; ++i)
        job.Delete(1);
    if (job.Count() > 0)
        job.Put(0, "0");
}

TStringList ComposeBatchJob(const TStringList &job, bool hasParameter,
                            const std::string &parameterUtf8, const TStringList &per991) {
    TStringList out;
    out.Add(job.Count() > 0 ? job[0] : "0");
    // A parameter that JobLiteral refuses adds no DEL or ADD lines at all.
    if (const TJobLiteralValue parameter = JobLiteral(parameterUtf8);
        hasParameter && parameter.Ok()) {
        for (const char *line : {"DEL", "991", "*", "", "", "ADD", "991", ""})
            out.Add(line);
        out.Add(parameter.Text());
        out.Add("");
    }
    for (int i = 0; i < per991.Count(); ++i) {
        if (per991[i].empty() || !JobLiteral(per991[i]).Ok())
            continue;
        out.Add("IF");
        // The format yields '1' only for the record whose MFN equals the entry's object. For
        // example, object 42 gives "if val(mfn)=42 then '1' fi", so the ADD inside touches that
        // record alone.
        out.Add("if val(mfn)=" + std::to_string(per991.Objects(i)) + " then '1' fi");
        AppendAddStatement(out, "991", per991[i]);
        out.Add("FI");
    }
    for (int i = 1; i < job.Count(); ++i)
        out.Add(AnsiToUtf8Text(job[i]));
    return out;
}

// Works in two passes. The first collects each refused entry with its MFN and refusal. The second
// walks backwards so the indices stay valid, deleting every entry whose MFN is among them,
// including accepted texts of those records. A record with two refused texts appears twice in the
// result.
std::vector<TRefused991> TakeRefused991(TStringList &per991) {
    std::vector<TRefused991> refused;
    for (int i = 0; i < per991.Count(); ++i)
        if (const TJobLiteralValue literal = JobLiteral(per991[i]); !literal.Ok())
            refused.push_back({per991.Objects(i), literal});
    for (int i = per991.Count() - 1; i >= 0; --i)
        for (const TRefused991 &r : refused)
            if (per991.Objects(i) == r.Mfn) {
                per991.Delete(i);
                break;
            }
    return refused;
}

// The list is returned unchanged when nothing is refused, when it holds only its count, or when
// the count is zero or not a number. Otherwise the count is rebuilt from what is kept; for
// example, "3","5","7","9" with 7 refused gives "2","5","9".
TStringList WithoutRefusedRecords(const TStringList &mfns,
                                  const std::vector<TRefused991> &refused) {
    if (refused.empty() || mfns.Count() < 2 || StrToIntOrZero(mfns[0]) <= 0)
        return mfns;
    TStringList kept;
    for (int i = 1; i < mfns.Count(); ++i) {
        const int mfn = StrToIntOrZero(mfns[i]);
        if (std::none_of(refused.begin(), refused.end(),
                         [mfn](const TRefused991 &r) { return r.Mfn == mfn; }))
            kept.Add(mfns[i]);
    }
    kept.Insert(0, std::to_string(kept.Count()));
    return kept;
}

// Entries are tried in table order and the first match wins. An empty settings name never matches,
// and both the Replace and the ReplaceGroup names give Replace.
TSpecialJob SpecialJobOf(const std::string &jobName, const TSpecialJobNames &names) {
    const std::pair<const std::string *, TSpecialJob> table[] = {
        {&names.Archive, TSpecialJob::Archive},
        {&names.Recompute, TSpecialJob::Recompute},
        {&names.Delete, TSpecialJob::Delete},
        {&names.Replace, TSpecialJob::Replace},
        {&names.ReplaceGroup, TSpecialJob::Replace},
        {&names.ReplaceMarked, TSpecialJob::ReplaceMarked},
        {&names.ReplaceContingent, TSpecialJob::ReplaceContingent},
        {&names.Prolong, TSpecialJob::Prolong},
    };
    for (const auto &[name, kind] : table)
        if (!name->empty() && sameName(WithJobExtension(*name), jobName))
            return kind;
    return TSpecialJob::None;
}

// All ten service subfields follow the pair in a fixed order, even when empty.
std::string TLinkValueParameter::Field991() const {
    return Pair + "^W" + W + "^!" + Bang + "^/" + Slash + "^|" + Bar + "^+" + Plus + "^=" + Equal +
           "^_" + Under + "^?" + Quest + "^[" + Open + "^]" + Close;
}

// Each piece starts at a "^", and the search starts at at+1 so that a piece does not find its own
// "^". Any code other than the service ones counts as a value pair, and a later occurrence of a
// service code overwrites an earlier one. For example, "^Aold^Bnew^W1" gives W "1" and Pair
// "^Aold^Bnew" with result 0, while "^Aold" alone gives 2.
int SplitLinkValueParameter(const std::string &parameter, TLinkValueParameter &out) {
    out = {};
    if (parameter.empty() || parameter[0] != '^')
        return 1;
    // Cut into "^" code value pieces; the service subfields are taken out.
    std::vector<std::string> pairs;
    std::size_t at = 0;
    while (at < parameter.size()) {
        std::size_t next = parameter.find('^', at + 1);
        if (next == std::string::npos)
            next = parameter.size();
        const std::string piece = parameter.substr(at, next - at);
        at = next;
        // A bare "^" (as in "^^" or a trailing "^") has no code, so it is kept as a pair and
        // counts toward the limit of two.
        if (piece.size() < 2) {
            pairs.push_back(piece);
            continue;
        }
        const std::string value = piece.substr(2);
        switch (piece[1]) {
        case 'W':
        case 'w':
            out.W = value;
            break;
        case '[':
            out.Open = value;
            break;
        case ']':
            out.Close = value;
            break;
        case '!':
            out.Bang = value;
            break;
        case '/':
            out.Slash = value;
            break;
        case '|':
            out.Bar = value;
            break;
        case '+':
            out.Plus = value;
            break;
        case '=':
            out.Equal = value;
            break;
        case '_':
            out.Under = value;
            break;
        case '?':
            out.Quest = value;
            break;
        default:
            pairs.push_back(piece);
        }
    }
    // A parameter holding only service subfields, such as "^W1", gives 1, the same as an empty
    // one.
    if (pairs.empty())
        return 1;
    if (pairs.size() < 2)
        return 2;
    if (pairs.size() > 2)
        return 3;
    out.Pair = pairs[0] + pairs[1];
    return 0;
}

// Uses eleven codes in the key's own order, not the field's; for example, a field "^Nx^Ay" gives
// "^Ay^Nx".
std::string ContingentKey(const std::string &field68) {
    std::string key;
    for (const char *code : {"A", "N", "C", "V", "O", "F", "H", "E", "Z", "L", "T"})
        addSubfield(key, code[0], sub(field68, code));
    return key;
}

// Reads the subfields back out of a key, so it accepts either a ContingentKey result or a field 68
// text.
std::string ShortContingentKey(const std::string &key) {
    std::string out;
    for (const char *code : {"A", "N", "C", "V", "O", "F"})
        addSubfield(out, code[0], sub(key, code));
    return out;
}

// The values are joined without separators. For example, A "f1", N "d", C "", V "b", O "o" and F
// "3" give "F1DBO-S3" under "?".
TSearchTermValue ReaderQuery(const std::string &key) {
    return SearchTerm("?", upper(sub(key, "A") + sub(key, "N") + sub(key, "C") + sub(key, "V") +
                                 sub(key, "O") + "-S" + sub(key, "F")));
}

// Subfield 0 is preferred and A is the fallback; a department of "###" leaves out the ^B part. For
// example, code "ab12" with department "K5" gives "^DAB12^BK5".
std::string DisciplineKey(const std::string &codeLine, const std::string &department) {
    std::string code = sub(codeLine, "0");
    if (code.empty())
        code = sub(codeLine, "A");
    std::string key = "^D" + upper(code);
    if (department != "###")
        key += "^B" + department;
    return key;
}

// Unlike ContingentKey, this key uses the order A L N C V O F E H W and has no Z or T.
std::string TDisciplineContingent::Key() const {
    std::string key;
    const std::pair<char, const std::string *> parts[] = {
        {'A', &A}, {'L', &L}, {'N', &N}, {'C', &C}, {'V', &V},
        {'O', &O}, {'F', &F}, {'E', &E}, {'H', &H}, {'W', &W}};
    for (const auto &[code, value] : parts)
        addSubfield(key, code, *value);
    return key;
}

TSearchTermValue TDisciplineContingent::Query(bool byGroup) const {
    // No group names no contingent ("GR=" alone finds nothing, and a record
    // would be made for a contingent that exists): refused as empty.
    if (byGroup)
        return E.empty() ? SearchTerm({}, E) : SearchTerm("GR=", E);
    // Each non-empty part carries a trailing "-"; for example, A "F1", N "", O "O" gives "F1-O-",
    // unlike the joined form that ReaderQuery builds.
    std::string parts;
    for (const std::string *part : {&A, &N, &C, &V, &O, &F})
        if (!part->empty())
            parts += *part + "-";
    return SearchTerm("?", parts);
}

// C replaces N when present; for example, A "F", N "D", C "S", V "B", O "O", F "2" give "FSBO-S2".
TSearchTermValue TDisciplineContingent::NewRecordQuery() const {
    return SearchTerm("!", A + (C.empty() ? N : C) + V + O + "-S" + F);
}

// Only the field side is upper-cased, so a member holding lower-case letters never matches;
// ContingentsOf83 stores upper-case members.
bool TDisciplineContingent::Matches(const std::string &field68) const {
    const std::pair<const char *, const std::string *> parts[] = {{"A", &A}, {"N", &N}, {"C", &C},
                                                                  {"V", &V}, {"O", &O}, {"F", &F}};
    for (const auto &[code, value] : parts)
        if (upper(sub(field68, code)) != *value)
            return false;
    return true;
}

// Every subfield except F is copied once into a base contingent. F is then split on "/" and each
// piece gets its own copy. For example, "1/2" gives F "1" and "2", "1//2" gives three contingents
// with an empty middle one, and a trailing "/" adds an empty last one.
std::vector<TDisciplineContingent> ContingentsOf83(const std::string &field83) {
    TDisciplineContingent base;
    base.A = upper(sub(field83, "A"));
    base.N = upper(sub(field83, "N"));
    base.C = upper(sub(field83, "C"));
    base.V = upper(sub(field83, "V"));
    base.O = upper(sub(field83, "O"));
    base.E = upper(sub(field83, "E"));
    base.W = upper(sub(field83, "W"));
    base.L = upper(sub(field83, "L"));
    base.H = upper(sub(field83, "H"));
    const std::string semesters = upper(sub(field83, "F"));
    std::vector<TDisciplineContingent> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t slash = semesters.find('/', from);
        TDisciplineContingent c = base;
        c.F = semesters.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        out.push_back(c);
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    return out;
}

// Either nothing or all five lines are appended, so a refused text never leaves a partial
// statement in the job.
TServerValue AppendAddStatement(TStringList &job, const std::string &tag, const std::string &text) {
    TJobLiteralValue literal = JobLiteral(text);
    if (!literal.Ok())
        return literal;
    job.Add("ADD");
    job.Add(tag);
    job.Add("");
    job.Add(literal.Text());
    job.Add("");
    return literal;
}

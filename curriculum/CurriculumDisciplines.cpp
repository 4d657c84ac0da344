/*
 * Creates curriculum discipline records, attaches existing ones to a department, keeps the
 * discipline menu file in step with them and adds link fields 84 to a discipline record.
 * CreateDisciplineRecords writes one record per cycle of the entered field 4, checking the first
 * cycle for duplicates by search and every record by FLC. AddDisciplinesToDepartment either sends
 * a global correction that gives a department-less record the department, or writes a new record.
 * New codes go into the menu through AddDisciplineMenuLines, and the cached menu in ctx.Menus
 * changes only after the server stored the file.
 */
#include "curriculum/CurriculumDisciplines.h"

#include "common/Codecs.h"
#include "common/MenuFiles.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "curriculum/CurriculumDeletion.h"
#include "curriculum/CurriculumTrees.h"
#include "format/FormatLogicCheck.h"
#include "server/Commands.h"
#include "services/MenuReading.h"

namespace {

// Protocol lines are kept 8-bit, so UTF-8 literals pass through here before they are appended.
std::string ansiText(const char *utf8) {
    return Utf8ToAnsiText(utf8);
}

// The first occurrence of a field (value or subfield); empty when absent.
std::string fieldText(const TStringList &record, int tag, std::string_view selector = {}) {
    // Only a positive position counts as found; anything else gives the empty string.
    const int at = FindFieldOccurrence(record, tag, 1);
    return at > 0 ? GetFieldValue(record, at, selector) : std::string();
}

bool knownPart(const std::string &part) {
    return !part.empty() && part != "-";
}

// The cycles of field 4: split at ","; without a comma the one value.
std::vector<std::string> splitCycles(const std::string &cycles) {
    // Example: "A,B" gives {"A","B"}. When the split yields no parts, one empty cycle is returned,
    // so callers still make one record.
    TStringList parts;
    parts.SetDelimited(cycles, ',');
    std::vector<std::string> result;
    for (const auto &part : parts)
        result.push_back(part.text);
    if (result.empty())
        result.emplace_back();
    return result;
}

// Whether a query finds a record. Its answer decides a write, so a search
// that could not run is no answer: Failed is set and the caller stops.
TSearchHits anyHit(const TChangeContext &ctx, const std::vector<TTerm> &terms) {
    // One hit at most, formatted "mfn", is enough to tell whether any record matches.
    return SearchCurriculum(ctx.Db, QueryOfTerms(terms), 0, 1, "mfn");
}

// A new discipline record of the department; its MFN, 0 when refused.
int writeDisciplineRecord(const TChangeContext &ctx, const std::string &name,
                          const std::string &code, const std::string &department,
                          const std::string &cycle, const std::string &field6,
                          TStringList &protocol) {
    // Field 920 "DISC" marks the record type. Field 3 holds the name in ^A and the code in ^0 only
    // when a code is given. Field 5 is the department.
    TStringList record;
    InitNewRecord(record);
    AddField(record, 920, 0, "DISC");
    AddField(record, 3, 0, "^A" + name + (code.empty() ? std::string() : "^0" + code));
    AddField(record, 5, 0, department);
    // An empty field is no value: it is left out rather than written empty.
    if (!cycle.empty())
        AddField(record, 4, 0, cycle);
    if (!field6.empty())
        AddField(record, 6, 0, field6);
    // The writer adds its own lines to the protocol; a result of 0 or less means nothing was
    // written.
    const int mfn = WriteNewCurriculumRecord(ctx, record, protocol);
    if (mfn > 0)
        protocol.Append(ansiText("Создана запись дисциплины. MFN=") + std::to_string(mfn));
    return mfn;
}

// Sends the job that gives the discipline record without a department the
// department; a protocol line. The job goes as the workstation has always
// sent it, 8-bit and without the "!" of a UTF-8 job (the server reads a job
// that is not UTF-8 as code page 1251). It runs over the one record found,
// not over a query of the code, so that a code with quotes in it cannot
// widen it to other records.
bool sendDepartmentJob(const TChangeContext &ctx, int mfn, const std::string &code,
                       const std::string &department, const std::string &cycle,
                       const std::string &field6, TStringList &protocol) {
    TStringList job;
    TServerValue refused;
    // A literal that cannot be built leaves the job empty; the line names the code and the reason,
    // and no request is sent.
    if (!DepartmentJob(Utf8ToAnsiText(department), Utf8ToAnsiText(cycle), Utf8ToAnsiText(field6),
                       job, refused)) {
        protocol.Append(ansiText("Дисциплина ") + Utf8ToAnsiText(code) + ": " +
                        WideToAnsi(ValueRefusalText(refused, false)));
        return false;
    }
    // The record list is a count followed by the MFNs, here "1" and the one MFN, paired with an
    // empty query.
    TStringList records;
    records.Append("1");
    records.Append(std::to_string(mfn));
    TStringList answer;
    RequestGlobalCorrection(ctx.Db, ctx.Actualize, CurriculumJobText(job), {}, 0, 0, "", records,
                            true, false, answer);
    // The result code is not consulted: the answer's first line, the number of records processed,
    // decides. An unreadable line or a count below 1 is a failure.
    int processed = 0;
    if (answer.IsEmpty() || !tryStrToInt(answer[0], processed) || processed < 1) {
        protocol.Append(ansiText("Ошибка при добавлении!"));
        return false;
    }
    protocol.Append(ansiText("На кафедре ") + Utf8ToAnsiText(department) +
                    ansiText(" добавлена дисциплина ") + Utf8ToAnsiText(code) + "!");
    return true;
}

} // namespace

bool AddDisciplineMenuLines(TStringList &lines, const std::string &name, const std::string &code,
                            const std::string &formedCode, const std::string &fileName,
                            TStringList &protocol) {
    // Without a given code, the server-formed one is what goes into the menu.
    const std::string newCode = code.empty() ? formedCode : code;
    // An empty menu becomes a new one holding just this code and name pair.
    if (lines.IsEmpty()) {
        lines.Append(newCode);
        lines.Append(name);
        protocol.Append(ansiText("Создан справочник ") + fileName);
        return true;
    }
    const bool byCode = !code.empty();
    // The menu is a list of pairs, code line then name line, so a code search visits even indices
    // (0, 2, ...) and a name search odd ones (1, 3, ...). Both sides are upper-cased in cp1251
    // because the menu is 8-bit.
    const std::string key = cp1251UpperCase(byCode ? code : name);
    // A match right after an empty line wins at once, else the last match.
    int found = -1;
    for (int i = byCode ? 0 : 1; i < lines.Count(); i += 2) {
        if (cp1251UpperCase(lines[i]) != key)
            continue;
        found = i;
        if (i > 0 && lines[i - 1].empty())
            break;
    }
    if (found >= 0) {
        // A code match, a name match whose code line is already filled, or no formed code leaves
        // the menu unchanged. Only a name match with an empty code line gets the formed code.
        // found is at least 1 on the name path, so found - 1 is in range.
        if (byCode || formedCode.empty() || !lines[found - 1].empty())
            return false;
        lines.Put(found - 1, formedCode);
        protocol.Append(ansiText("Сформирован код дисциплины ") + name);
        return true;
    }
    // The new pair goes before a closing kMenuEndLine, else at the end. Example: {"C1","N1",end}
    // takes the pair at index 2.
    int at = lines.Count();
    if (lines[at - 1] == kMenuEndLine)
        --at;
    lines.Insert(at, newCode);
    lines.Insert(at + 1, name);
    protocol.Append(ansiText("Пополнен справочник ") + fileName);
    return true;
}

void AddDisciplineToMenu(const TChangeContext &ctx, const std::string &name,
                         const std::string &code, const std::string &formedCode,
                         TStringList &protocol) {
    if (!ctx.Menus)
        return;
    // The edit is made on a copy and its messages go into said. The cache, the callback and the
    // protocol lines follow only when StoreMenuFile returns 1 and the answer begins with "0".
    TStringList lines = ctx.Menus->Discipline;
    TStringList said;
    if (!AddDisciplineMenuLines(lines, name, code, formedCode, ctx.DisciplineMenuFile, said))
        return;
    TStringList answer;
    if (StoreMenuFile("10", ctx.Db, ctx.DisciplineMenuFile, lines, answer) != 1 ||
        answer.IsEmpty() || answer[0] != "0") {
        protocol.Append(ansiText("Справочник не сохранён: ") + ctx.DisciplineMenuFile);
        return;
    }
    ctx.Menus->Discipline = lines;
    if (ctx.MenuStored)
        ctx.MenuStored(ctx.DisciplineMenuFile);
    for (const auto &line : said)
        protocol.Append(line.text);
}

std::string FormedDisciplineCode(const TChangeContext &ctx, int mfn) {
    // The server formats subfield ^0 of field 3, the code it formed for the record. The answer
    // must start with "0" and carry the text in its second line; the first decoded line is
    // converted to 8-bit for the menu.
    TStringList answer;
    if (RequestFormatRecord(ctx.Db, mfn, "v3^0", answer) != 1 || answer.Count() < 2 ||
        answer[0] != "0")
        return std::string();
    TStringList lines;
    lines.SetText(DecodeLineBreaks(answer[1]));
    return lines.IsEmpty() ? std::string() : Utf8ToAnsiText(lines[0]);
}

std::vector<int> CreateDisciplineRecords(const TChangeContext &ctx, const std::string &flcFormat,
                                         const TStringList &entered, TStringList &protocol,
                                         int &contingentMfn) {
    // Reset first so that 0 is returned unless the first cycle's record, written with field 83,
    // sets it.
    contingentMfn = 0;
    std::vector<int> written;
    const std::string code = fieldText(entered, 3, "0");
    const std::string name = fieldText(entered, 3, "A");
    const std::string department = fieldText(entered, 5);
    // Example: field 4 "A,B" yields two records, each with one cycle and copies of every other
    // entered field.
    const std::vector<std::string> cycles = splitCycles(fieldText(entered, 4));
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        const std::string &cycle = cycles[i];
        TStringList record;
        InitNewRecord(record);
        AddField(record, 4, 0, cycle);
        for (int n = 1; n <= GetFieldCount(entered); ++n)
            if (GetFieldTag(entered, n) != 4)
                AddField(record, GetFieldTag(entered, n), 0, GetFieldValue(entered, n, {}));
        // Type 920 is added only when the entered record lacks one.
        if (fieldText(record, 920).empty())
            AddField(record, 920, 0, "DISC");
        // Duplicates are searched only for the first cycle and only with a code. The exact match
        // of code, department and cycle is tried first, then the code alone.
        if (i == 0 && !code.empty()) {
            std::vector<TTerm> terms{{"IDD=", code}};
            if (!department.empty())
                terms.push_back({"DISCKH=", department});
            if (!cycle.empty())
                terms.push_back({"CIKLD=", cycle});
            // The duplicate checks decide the write: one that could not run
            // leaves the cycle unwritten with a box that says why.
            const TSearchHits same = anyHit(ctx, terms);
            if (same.Failed) {
                msgbox::error(MessageCaption(140), SearchFailureText(same));
                continue;
            }
            if (same.Found) {
                protocol.Append(Utf8ToAnsiText("Дисциплина " + code + " цикл " + cycle +
                                               " для кафедры " + department + " уже есть!"));
                continue;
            }
            const TSearchHits any = anyHit(ctx, {{"IDD=", code}});
            if (any.Failed) {
                msgbox::error(MessageCaption(140), SearchFailureText(any));
                continue;
            }
            if (any.Found) {
                protocol.Append(Utf8ToAnsiText("Дисциплина " + code + " уже есть!"));
                continue;
            }
        } else if (i > 0) {
            // The code belongs to the first cycle's record.
            SetFieldValue(record, FindFieldOccurrence(record, 3, 1), "^A" + name);
            if (FindFieldOccurrence(record, 3, 1) < 0)
                AddField(record, 3, 0, "^A" + name);
        }
        TStringList remarks;
        // Remark lines beginning with '0' are not protocolled. A record the FLC rejects is
        // skipped, and the next cycle is still tried.
        const bool accepted = CheckRecordByFlc(record, flcFormat, &remarks);
        for (const auto &line : remarks)
            if (!line.text.empty() && line.text[0] != '0')
                protocol.Append(line.text);
        if (!accepted)
            continue;
        const int mfn = WriteNewCurriculumRecord(ctx, record, protocol);
        if (mfn <= 0)
            continue;
        written.push_back(mfn);
        protocol.Append(ansiText("УПЛ: ") + MessageTable().Line(1345) +
                        " MFN=" + std::to_string(mfn));
        // Only the first cycle's record reaches the menu and can become the contingent record.
        if (i > 0)
            continue;
        const std::string formed = code.empty() ? FormedDisciplineCode(ctx, mfn) : std::string();
        AddDisciplineToMenu(ctx, Utf8ToAnsiText(name), Utf8ToAnsiText(code), formed, protocol);
        if (FindFieldOccurrence(record, 83, 1) > 0)
            contingentMfn = mfn;
    }
    return written;
}

bool DepartmentJob(const std::string &department, const std::string &cycle,
                   const std::string &field6, TStringList &job, TServerValue &refused) {
    // Cleared first, so a refused literal leaves no partial job behind.
    job.Clear();
    // The literals are checked in the order department, cycle, field 6, and the first refused one
    // is handed back.
    const TServerValue literals[] = {JobLiteral(department), JobLiteral(cycle), JobLiteral(field6)};
    for (const TServerValue &literal : literals)
        if (!literal.Ok()) {
            refused = literal;
            return false;
        }
    // Each statement is five lines: operation, field, occurrence, format and an empty line.
    const auto statement = [&job](const char *op, const char *field, const char *occurrence,
                                  const std::string &format) {
        for (const std::string &line :
             {std::string(op), std::string(field), std::string(occurrence), format, std::string()})
            job.Append(line);
    };
    // The first line is the job's parameter count; here there are none.
    job.Append("0");
    statement("ADD", "5", "", literals[0].Text);
    // The cycle and field 6 are set only when given. REP replaces occurrence 1, and the
    // conditional ADD writes the field when the record had none, so either way the field ends up
    // holding the value.
    for (const auto &[field, literal] : {std::pair{"4", &literals[1]}, {"6", &literals[2]}}) {
        if (literal->Value.empty())
            continue;
        statement("REP", field, "1", literal->Text);
        statement("ADD", field, "",
                  std::string("if a(v") + field + ") then " + literal->Text + " fi ");
    }
    return true;
}

bool AddDisciplinesToDepartment(const TChangeContext &ctx,
                                const std::vector<TDisciplineItem> &items,
                                const std::string &department, TStringList &protocol,
                                const std::string &field6, const std::string &cycle) {
    // Becomes true once any discipline was written or given the department; failures of the others
    // do not reset it.
    bool done = false;
    TStringList menuLines;
    for (const TDisciplineItem &item : items) {
        // The menu's name of the code, else the entry's text without its code.
        std::string name, labelCode;
        if (item.Code.empty()) {
            // Example: "Physics ()" gives "Physics". Without "()", find returns npos and the whole
            // label is kept.
            name = TrimRightBlanks(item.Label.substr(0, item.Label.find("()")));
        } else if (!ctx.Menus || !FindMenuName(ctx.Menus->Discipline, item.Code, true, name)) {
            // A coded item takes the menu's name for its code, else the split label, else the
            // whole label.
            if (!SplitStagedEntry(item.Label, item.Code, name, labelCode))
                name = item.Label;
        }
        // Items are 8-bit, while queries and records are built from UTF-8.
        const std::string code = AnsiToUtf8Text(item.Code);
        const std::string nameUtf8 = AnsiToUtf8Text(name);
        bool withCode = !code.empty();
        if (withCode) {
            std::vector<TTerm> terms{{"IDD=", code}};
            if (!department.empty())
                terms.push_back({"DISCKH=", department});
            // Both searches decide what is written: one that could not run
            // leaves the discipline alone with a protocol line that says why.
            const TSearchHits same = anyHit(ctx, terms);
            if (same.Failed) {
                protocol.Append(WideToAnsi(SearchFailureText(same)));
                continue;
            }
            if (same.Found) {
                protocol.Append(Utf8ToAnsiText("Дисциплина " + code + " для кафедры " + department +
                                               " уже есть!"));
                continue;
            }
            // This search formats "mfn/v5": the hit's object is the MFN, and the text's second
            // line is the department the record already has.
            const TSearchHits hits =
                SearchCurriculum(ctx.Db, QueryOfTerms({{"IDD=", code}}), 0, 1, "mfn/v5");
            if (hits.Failed) {
                protocol.Append(WideToAnsi(SearchFailureText(hits)));
                continue;
            }
            if (hits.Found && !hits.Hits.IsEmpty()) {
                TStringList lines;
                lines.SetText(hits.Hits[0]);
                const std::string other = lines.Count() > 1 ? lines[1] : std::string();
                // A record with the code but no department is given this one by a job rather than
                // duplicated.
                if (other.empty()) {
                    done = sendDepartmentJob(ctx, hits.Hits.Objects(0), code, department, cycle,
                                             field6, protocol) ||
                           done;
                    continue;
                }
                const QString question = QString::fromStdString(
                    "Есть дисциплина " + code + " на кафедре " + other + ". Создать дисциплину " +
                    nameUtf8 + " на кафедре " + department + "?");
                if (!ConfirmChange(ctx, question))
                    continue;
                // After Yes, the new record is written without the code, which is already used on
                // the other department, so the server forms one and the menu gets it below.
                withCode = false;
            }
        }
        const int mfn = writeDisciplineRecord(ctx, nameUtf8, withCode ? code : std::string(),
                                              department, cycle, field6, protocol);
        if (mfn <= 0)
            continue;
        done = true;
        if (withCode)
            continue;
        const std::string formed = FormedDisciplineCode(ctx, mfn);
        if (!formed.empty())
            AddDisciplineToMenu(ctx, name, std::string(), formed, menuLines);
    }
    // Menu messages are collected apart and appended after the loop, so they end the protocol.
    for (const auto &line : menuLines)
        protocol.Append(line.text);
    return done;
}

std::string SemesterLinkField(const std::string &form, const TVuzSem &sem) {
    // Builds the value of a semester link for field 84. Example: faculty "F1", form "O" and
    // semester "-" give "^AF1^OO"; a known semester adds ^F with the normalized semester.
    std::string field = "^A" + sem.Faculty + "^O" + form;
    if (knownPart(sem.Semester))
        field += "^F" + NormalizeSemester(sem.Semester);
    return field;
}

std::string SpecialityLinkField(const std::string &form, const TSpecRec &spec) {
    std::string field = "^A" + spec.Faculty + "^O" + form;
    // Unlike the other parts, the kind is added whenever it is non-empty, "-" included. The order
    // is ^A, ^O, ^V, ^F, ^C, ^N.
    if (!spec.Kind.empty())
        field += "^V" + spec.Kind;
    if (knownPart(spec.Semester))
        field += "^F" + NormalizeSemester(spec.Semester);
    if (knownPart(spec.Speciality))
        field += "^C" + spec.Speciality;
    if (knownPart(spec.Direction))
        field += "^N" + spec.Direction;
    return field;
}

bool AddDisciplineLinks(const TChangeContext &ctx, int mfn, const std::vector<std::string> &fields,
                        TStringList &protocol, bool &written) {
    // written reports whether the record was stored. false is returned only when the record cannot
    // be read or written.
    written = false;
    TStringList record;
    if (!ReadCurriculumRecord(ctx, mfn, record)) {
        protocol.Append(ansiText("Запись дисциплины не прочитана. MFN=") + std::to_string(mfn));
        return false;
    }
    bool added = false;
    for (const std::string &field : fields) {
        // A link the record holds already is not added twice.
        bool present = false;
        // Links are compared upper-cased, so a link differing only in case counts as present.
        const std::string upper = UpperCaseUtf8(field);
        for (int k = 1, at; !present && (at = FindFieldOccurrence(record, 84, k)) > 0; ++k)
            present = UpperCaseUtf8(GetFieldValue(record, at, {})) == upper;
        if (present)
            continue;
        AddField(record, 84, 0, field);
        added = true;
    }
    // With nothing new to add, the record is left unwritten and the call still succeeds.
    if (!added)
        return true;
    if (!WriteCurriculumRecord(ctx, record, protocol))
        return false;
    written = true;
    return true;
}

bool SplitStagedEntry(const std::string &text, const std::string &attachedCode, std::string &name,
                      std::string &code) {
    const std::size_t open = text.find('(');
    // Without any bracket there is no code to split off, and the caller falls back to the whole
    // label.
    if (open == std::string::npos)
        return false;
    // The entry's own code tells its order, also when the name holds brackets.
    if (!attachedCode.empty()) {
        const std::string suffix = " (" + attachedCode + ")";
        const std::string prefix = attachedCode + " (";
        if (text.size() > suffix.size() &&
            text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
            name = TrimRightBlanks(text.substr(0, text.size() - suffix.size()));
            code = attachedCode;
            return true;
        }
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
            text.back() == ')') {
            name = text.substr(prefix.size(), text.size() - prefix.size() - 1);
            code = attachedCode;
            return true;
        }
    }
    // Fallback: the name is what precedes the first "(" and the code runs to the next ")", or to
    // the end when none follows. Example: "Math (M12)" gives "Math" and "M12".
    const std::size_t close = text.find(')', open + 1);
    name = TrimRightBlanks(text.substr(0, open));
    code = text.substr(open + 1, close == std::string::npos ? close : close - open - 1);
    return true;
}

#include "curriculum/CurriculumDeletion.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "curriculum/GlobalAnswer.h"
#include "main/GlobalCorrection.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

namespace {

std::string toAnsi8(const std::string &utf8) {
    return Utf8ToAnsiText(utf8);
}

// A literal built from UTF-8 values as the jobs send it: in the 8-bit code page.
TServerValue inAnsi(TServerValue literal) {
    literal.Text = toAnsi8(literal.Text);
    return literal;
}

bool presentPart(const std::string &part) {
    return !part.empty() && part != "-";
}

bool isAll(const std::string &value) {
    return UpperCaseUtf8(value) == "ВСЕ";
}

// A job that deletes the records it runs over.
TStringList recordDeletionJob() {
    TStringList job;
    for (const char *line : {"0", "DELR", "", "", "", ""})
        job.Append(line);
    return job;
}

// The same for the records without a semester only: their query has no
// semester term, so it reaches every semester's records as well.
TStringList semesterlessDeletionJob() {
    TStringList job;
    for (const char *line : {"0", "IF", "if a(v68^F) then '1' fi", "DELR", "", "", "", "", "FI"})
        job.Append(line);
    return job;
}

// The links of the contingents without a semester cannot be told apart by the
// named jobs: a key without ^F makes them strip the links of every semester.
const char *const kSemesterlessLinksKept =
    "Записи дисциплин (DISC): связи без семестра не удалены - задание удалило бы связи "
    "всех семестров";

// A refused request: its line (what it was for, the server's code) goes into
// the protocol and becomes the deletion's refusal.
void refused(const std::string &what, const std::string &why, TDeletionProtocol &protocol) {
    const std::string line = what + ": " + why;
    protocol.Add(line);
    if (protocol.Refusal.empty())
        protocol.Refusal = line;
}

// Runs a job over a query's hits and adds the records' lines under the
// heading; false when the server refused it. what (UTF-8) names the step in a
// refusal's line.
bool runJobOnQuery(const TDeletionContext &ctx, const TStringList &job, const TSearchQuery &query,
                   const std::string &heading, const std::string &what,
                   TDeletionProtocol &protocol) {
    // A refused query is never sent: its empty text would reach every record.
    if (!query.Ok()) {
        refused(toAnsi8(heading.empty() ? what : heading),
                WideToAnsi(ValueRefusalText(query.Refusal(), true)), protocol);
        return false;
    }
    TStringList answer;
    TStringList records{};
    for (int i = 0; i < 3; ++i)
        records.Append("0");
    const int result = RequestGlobalCorrection(ctx.Db, ctx.Actualize, CurriculumJobText(job), query,
                                               0, 0, "", records, false, false, answer);
    TStringList lines;
    ParseGlobalCorrectionAnswer(answer, &lines, nullptr, true, true);
    std::string why;
    const bool refusal = GlobalCorrectionRefused(result, answer, why);
    if (lines.Count() <= 1 && !refusal)
        return true;
    if (!heading.empty())
        protocol.Add(toAnsi8(heading));
    if (refusal)
        refused(toAnsi8(heading.empty() ? what : heading), why, protocol);
    for (int i = 1; i < lines.Count(); ++i)
        protocol.Add(lines[i]);
    return !refusal;
}

// The key of a contingent for field 991 of a named job (UTF-8).
std::string specialityKey(const TSpecRec &s, const std::string &form) {
    std::string key;
    if (!isAll(s.Faculty))
        key += "^A" + s.Faculty;
    if (!isAll(form))
        key += "^O" + form;
    if (presentPart(s.Semester))
        key += "^F" + NormalizeSemester(s.Semester);
    for (const auto &[code, value] :
         {std::pair{"^C", &s.Speciality}, {"^N", &s.Direction}, {"^V", &s.Kind}})
        if (presentPart(*value))
            key += code + *value;
    return key;
}

// What is said of a job file that cannot be read (8-bit).
std::string missingJobText(const TDeletionContext &ctx, const std::string &name) {
    return MessageTable().Line(139) + " " + name + toAnsi8("в БД: " + ctx.Db);
}

// Reads a named job. Without it nothing is to be sent: the file becomes the
// protocol's refusal, which is shown in a box naming the file, and the log
// entry says the deletion stopped (its heading line is already in the
// protocol, so the protocol window shows what was attempted).
bool readJob(const TDeletionContext &ctx, const std::string &name, TStringList &job,
             TDeletionProtocol &protocol) {
    GetServerTextFile("10", ctx.Db, name, job);
    if (!job.IsEmpty())
        return true;
    protocol.Refusal = missingJobText(ctx, name);
    return false;
}

TTerm facultyTerm(const std::string &prefix, const std::string &faculty,
                  const std::string &branch) {
    return {prefix + (branch.empty() ? "=" : "F="), faculty};
}

// The deletion's question, told to the window when answered Yes.
bool confirmed(const TDeletionContext &ctx, const QString &question) {
    if (!ConfirmChange(ctx, question))
        return false;
    if (ctx.Confirmed)
        ctx.Confirmed();
    return true;
}

// A deletion sends nothing while any of its queries or literals is refused:
// the box names the value and says why. True when all were accepted.
bool allAccepted(std::initializer_list<const TServerValue *> built) {
    for (const TServerValue *value : built)
        if (!value->Ok()) {
            msgbox::error(MessageCaption(140), ValueRefusalText(*value, true));
            return false;
        }
    return true;
}

} // namespace

void TDeletionProtocol::Add(const std::string &line) {
    const QString last = Lines.IsEmpty() ? QString() : AnsiToWide(Lines[Lines.Count() - 1]);
    switch (ScreenProtocolStep(Lines.Count(), last, max_)) {
    case TScreenProtocolStep::AddLine:
        Lines.Append(line);
        break;
    case TScreenProtocolStep::AddCutLine:
        Lines.Append(WideToAnsi(ScreenProtocolCutLine(max_)));
        break;
    case TScreenProtocolStep::Drop:
        break;
    }
}

TStringList PrepareNamedJob(const TStringList &file, const TServerValue &key) {
    if (!key.Ok())
        return TStringList();
    TStringList job = file;
    int parameters = job.IsEmpty() ? 0 : StrToIntOrZero(job[0]);
    if (parameters > 0) {
        job.Put(0, "0");
        for (; parameters > 0 && job.Count() > 2; --parameters) {
            job.Delete(1);
            if (job.Count() > 2)
                job.Delete(1);
        }
    }
    if (job.IsEmpty())
        job.Append("0");
    const std::string statement[] = {"ADD", "991", "", "mpu," + key.Text, ""};
    for (int i = 0; i < 5; ++i)
        job.Insert(1 + i, statement[i]);
    return job;
}

std::string CurriculumJobText(const TStringList &lines) {
    return EncodeLineBreaks(lines.Join("\r\n"));
}

bool DeleteFaculty(const TDeletionContext &ctx, const TFakRec &fak, const std::string &form,
                   const std::string &nodeText, TDeletionProtocol &protocol,
                   std::string &operation) {
    operation = "УПЛ: удаление факультета " + fak.Faculty;
    const TSearchQuery faculties = QueryOfTerms({{"FFO=", fak.Faculty + fak.Branch + "-" + form}});
    const TSearchQuery contingents =
        QueryOfTerms({facultyTerm("VFAK", fak.Faculty, fak.Branch), {"VFO=", form}});
    const TSearchQuery disciplines = QueryOfTerms({facultyTerm("DFAK", fak.Faculty, fak.Branch)});
    const TJobLiteralValue facultyLiteral = JobLiteral(fak.Faculty);
    const TJobLiteralValue formLiteral = JobLiteral(form);
    const TJobLiteralValue branchLiteral = JobLiteral(fak.Branch);
    if (!allAccepted({&faculties.Refusal(), &contingents.Refusal(), &disciplines.Refusal(),
                      &static_cast<const TServerValue &>(facultyLiteral),
                      &static_cast<const TServerValue &>(formLiteral),
                      &static_cast<const TServerValue &>(branchLiteral)}))
        return false;
    if (!confirmed(ctx, QString::fromStdString("Удалить данные факультета " + nodeText +
                                               " для формы обучения " + form + "?")))
        return false;
    protocol.Add(toAnsi8("УПЛ: удаление данных факультета " + fak.Faculty));
    if (!runJobOnQuery(ctx, recordDeletionJob(), faculties, "", "Запись факультета (FAK)",
                       protocol) ||
        !runJobOnQuery(ctx, recordDeletionJob(), contingents, "Записи контингента (VUZ)", "",
                       protocol))
        return true;
    // 1 for every occurrence of field 83 of the deleted faculty, else 0.
    std::string format = "(if p(v83) then if &uf('+97',v83^A)=" + facultyLiteral.Text() +
                         " and &uf('+97',v83^O)=" + formLiteral.Text();
    if (!fak.Branch.empty())
        format += " and &uf('+97',v83^L)=" + branchLiteral.Text();
    format += " then '1' else '0' fi fi/)";
    TStringList job;
    for (const std::string &line : {std::string("0"), std::string("DEL"), std::string("83"),
                                    std::string("F"), toAnsi8(format), std::string()})
        job.Append(line);
    runJobOnQuery(ctx, job, disciplines, "Записи дисциплин (DISC)", "", protocol);
    return true;
}

bool DeleteSemesters(const TDeletionContext &ctx, const std::vector<TVuzSem> &semesters,
                     const std::string &form, TDeletionProtocol &protocol, std::string &operation) {
    std::string list;
    for (const TVuzSem &sem : semesters) {
        if (!list.empty())
            list += ", ";
        list += (sem.Branch.empty() ? "" : sem.Branch + "-") + sem.Faculty + "-" + sem.Semester;
    }
    // Every semester's queries and key, built before anything is sent.
    struct TSemesterDeletion {
        TSearchQuery Contingents, Disciplines;
        TServerValue Key;
        bool Semesterless;
    };
    std::vector<TSemesterDeletion> built;
    for (const TVuzSem &sem : semesters) {
        const std::string semester = NormalizeSemester(sem.Semester);
        std::vector<TTerm> terms{facultyTerm("VFAK", sem.Faculty, sem.Branch), {"VFO=", form}};
        if (!sem.Branch.empty())
            terms.push_back({"VFIL=", UpperCaseUtf8(sem.Branch)});
        if (presentPart(semester))
            terms.push_back({"VSEM=", semester});
        std::string key = "^A" + sem.Faculty + "^O" + form;
        std::vector<TTerm> discTerms{facultyTerm("DFAK", sem.Faculty, sem.Branch)};
        if (presentPart(semester)) {
            key += "^F" + semester;
            discTerms.push_back({"DSS=", semester.size() == 1 ? " " + semester : semester});
        }
        built.push_back({QueryOfTerms(terms), QueryOfTerms(discTerms), JobLiteral(key),
                         !presentPart(semester)});
        if (!allAccepted({&built.back().Contingents.Refusal(), &built.back().Disciplines.Refusal(),
                          &built.back().Key}))
            return false;
    }
    if (!confirmed(ctx, QString::fromStdString("Удалить данные семестра: " + list + "?")))
        return false;
    operation = "УПЛ: удаление данных семестра " + list;
    protocol.Add(toAnsi8(operation));
    TStringList jobFile;
    GetServerTextFile("10", ctx.Db, ctx.TaskDel83, jobFile);
    for (const TSemesterDeletion &sem : built) {
        if (!runJobOnQuery(ctx, sem.Semesterless ? semesterlessDeletionJob() : recordDeletionJob(),
                           sem.Contingents, "Записи контингента (VUZ)", "", protocol))
            return true;
        if (sem.Semesterless) {
            protocol.Add(toAnsi8(kSemesterlessLinksKept));
            continue;
        }
        // Without its job the disciplines are left alone: the record
        // deletion must never reach them.
        if (jobFile.IsEmpty()) {
            protocol.Add(missingJobText(ctx, ctx.TaskDel83));
            continue;
        }
        if (!runJobOnQuery(ctx, PrepareNamedJob(jobFile, inAnsi(sem.Key)), sem.Disciplines,
                           "Записи дисциплин (DISC)", "", protocol))
            return true;
    }
    return true;
}

bool DeleteSpecialities(const TDeletionContext &ctx, TBooksState &state,
                        const std::vector<TSpecRec> &specialities, const std::string &form,
                        TDeletionProtocol &protocol, std::string &operation) {
    std::string codes;
    for (const TSpecRec &spec : specialities)
        codes += (codes.empty() ? "" : ", ") + spec.Speciality;
    // Every speciality's query and key, built before anything is sent.
    std::vector<std::pair<TSearchQuery, TServerValue>> built;
    for (const TSpecRec &spec : specialities) {
        std::string term;
        if (!isAll(spec.Faculty))
            term += spec.Faculty + "-";
        for (const std::string *part : {&spec.Direction, &spec.Speciality, &spec.Kind})
            if (presentPart(*part))
                term += *part + "-";
        if (!isAll(form))
            term += form + "-";
        if (presentPart(spec.Semester))
            term += NormalizeSemester(spec.Semester) + "-";
        built.emplace_back(QueryOfTerms({{"?", UpperCaseUtf8(term)}}),
                           JobLiteral(specialityKey(spec, form)));
        if (!allAccepted({&built.back().first.Refusal(), &built.back().second}))
            return false;
    }
    if (!confirmed(ctx, QString::fromStdString("Удалить данные со специальностью " + codes + "?")))
        return false;
    operation = "УПЛ: данных со специальностью " + codes;
    const TSpecRec &first = specialities.front();
    protocol.Add(toAnsi8("УПЛ: удаление данных со специальностью " + first.Faculty + "-" +
                         first.Semester + "-" + codes));
    TStringList jobFile;
    if (!readJob(ctx, ctx.TaskDelSpec, jobFile, protocol))
        return false;
    for (const auto &[query, key] : built) {
        TGlobalCorrectionJob job;
        job.PortionSize = ctx.MaxPortionGlob;
        job.Database = ctx.Db;
        job.Actualize = ctx.Actualize;
        job.JobText = CurriculumJobText(PrepareNamedJob(jobFile, inAnsi(key)));
        job.Query = query;
        // No protocol file is open here: the lines of "to a file" stay on screen.
        job.ProtocolMode = ctx.ProtocolMode;
        TStringList lines;
        TStringList errors;
        const int result = ExecuteGlobalCorrection(state, nullptr, job, lines, &errors);
        for (const auto &line : lines)
            protocol.Add(toAnsi8(line.text));
        // A portion the server refused: the engine's line names it and its code.
        if (result != 0) {
            for (const auto &line : errors)
                protocol.Add(line.text);
            if (protocol.Refusal.empty())
                protocol.Refusal =
                    errors.IsEmpty() ? toAnsi8("Задание не выполнено сервером") : errors[0];
            return true;
        }
    }
    return true;
}

bool DeleteDiscipline(const TDeletionContext &ctx, const TDiscRec &disc, const std::string &form,
                      TDeletionProtocol &protocol, std::string &operation) {
    TSpecRec spec;
    spec.Faculty = disc.Faculty;
    spec.Semester = disc.Semester;
    spec.Speciality = disc.Speciality;
    spec.Direction = disc.Direction;
    spec.Kind = disc.Kind;
    const TJobLiteralValue key = JobLiteral(specialityKey(spec, form) + "^I" + disc.Discipline);
    const TSearchQuery query = QueryOfTerms({{"IDD=", disc.Discipline}});
    if (!allAccepted({&query.Refusal(), &static_cast<const TServerValue &>(key)}))
        return false;
    if (!presentPart(NormalizeSemester(disc.Semester))) {
        msgbox::error(MessageCaption(140), QString::fromUtf8(kSemesterlessLinksKept));
        return false;
    }
    if (!confirmed(ctx, QString::fromStdString("Удалить дисциплину " + disc.Discipline +
                                               " для специальности " + disc.Speciality +
                                               " для семестра " + disc.Semester +
                                               " вида обучения " + disc.Kind + " факультета " +
                                               disc.Faculty + " формы обучения " + form + "?")))
        return false;
    operation = "УПЛ: удаление данных дисциплины " + disc.Discipline;
    protocol.Add(toAnsi8(operation));
    TStringList jobFile;
    if (!readJob(ctx, ctx.TaskDelDisc, jobFile, protocol))
        return false;
    const TStringList job = PrepareNamedJob(jobFile, inAnsi(key));
    if (ctx.ShowGlobTask) {
        TStringList trace;
        trace.Append("term");
        trace.Append("0");
        trace.AddStrings(job);
        WriteWorkFolderTrace(
            QStringLiteral("!") + AnsiToWide(ctx.TaskDelDisc) + QStringLiteral(".gbl"), trace);
    }
    TStringList answer;
    TStringList records;
    for (int i = 0; i < 3; ++i)
        records.Append("0");
    const int result = RequestGlobalCorrection(ctx.Db, ctx.Actualize, CurriculumJobText(job), query,
                                               0, 0, "", records, false, false, answer);
    TStringList lines;
    TStringList followUps;
    ParseGlobalCorrectionAnswer(answer, &lines, &followUps, true, false);
    if (std::string why; GlobalCorrectionRefused(result, answer, why))
        refused(toAnsi8("Записи дисциплин (DISC)"), why, protocol);
    for (int i = 1; i < lines.Count(); ++i)
        protocol.Add(lines[i]);
    for (const auto &line : followUps)
        if (asciiUpperCase(line.text.substr(0, 8)) != "LINKCORR")
            protocol.Add(toAnsi8(line.text));
    return true;
}

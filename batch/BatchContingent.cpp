// The contingent replacement of the batch-job run: a marked contingent
// record of the university database is replaced (or kept and joined) by a new
// contingent in the disciplines linked to it, with four jobs per discipline:
// the new key into field 83 and vAdd83, the link jobs of the catalogue
// (field 991 old key, 992 new key), the old link's removal, and the readers'
// links.
#include "BatchRunInternal.h"
#include "BatchServer.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/GlobalCorrection.h"
#include "main/GlobalCorrectionProtocol.h"
#include "main/WorkstationSettings.h"
#include "server/Commands.h"

#include <initializer_list>

namespace {

// Every warning box in this file takes its caption from message 140. The job-file error boxes in
// ContingentStep and LinkReaders call MessageCaption(140) without the false argument.
QString caption140() {
    return MessageCaption(140, false);
}

// Splits on '\n' and keeps only the non-empty pieces. For example, "a\n\nb\n" gives {"a", "b"},
// and an empty text gives an empty vector.
std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        if (end > from)
            out.push_back(text.substr(from, end - from));
        // When no '\n' is left, end equals the size, so from passes the end and the loop stops.
        from = end + 1;
    }
    return out;
}

// A job file's lines for the contingent steps: line 0 "0" (no parameter
// entries), every line in UTF-8 except those starting "!", which lose the "!".
TStringList stepLines(const TStringList &job) {
    TStringList out;
    out.Add("0");
    const int count = std::max(0, StrToIntOrZero(job.Count() > 0 ? job[0] : "0"));
    for (int i = 1 + 2 * count; i < job.Count(); ++i) {
        const std::string &line = job[i];
        // A line marked with "!" is taken over as it stands, without the "!". Every other line is
        // converted from the ANSI code page to UTF-8.
        out.Add(!line.empty() && line[0] == '!' ? line.substr(1) : AnsiToUtf8Text(line));
    }
    return out;
}

// A key the catalogue's link job reads from the discipline record: the
// statements that add it as the field. The lines go to the server as they
// are (UTF-8), so the key carries no marker of any kind. False, with the
// value named, when the key cannot stand between apostrophes.
bool addKeyStatement(TStringList &job, const char *tag, const std::string &key) {
    // On refusal a warning is shown and nothing is added to the job.
    const TJobLiteralValue literal = JobLiteral(key);
    if (!literal) {
        msgbox::warning(caption140(), ValueRefusalText(literal, true));
        return false;
    }
    for (const std::string &line :
         {std::string("ADD"), std::string(tag), std::string(), literal.Text(), std::string()})
        job.Add(line);
    return true;
}

} // namespace

// Needs exactly one marked record of the VUZ database, and its v68 becomes oldKey_. disciplines_
// is filled with rows "name - code - department", each carrying the discipline's MFN in the
// university database as its object. RunReplaceContingent later reads oldKey_ and disciplines_, so
// this must run first. The prepared value is the starting text of the replacement's parameters.
bool TBatchRun::PrepareContingent(std::string &prepared) {
    int mfn = 0;
    if (!OneMarkedRecord(mfn, "VUZ", QStringLiteral("Следует отметить запись контингента (VUZ).")))
        return false;
    oldKey_ = ContingentKey(FormatOne(database_, mfn, "v68"));
    disciplines_.Clear();
    const std::string vuz = state_.Settings.Text(Key("NameVUZ"));
    const std::string prefDisc = state_.Settings.Text(Key("PrefDiscVuz"));
    // In the link pane, with the left table on the discipline prefix and a discipline selected,
    // only that discipline is taken. Its name, code and department come from v3^A, v3^0 and v5,
    // one per line.
    if (state_.ActivePane == kLinkPane && state_.Views.LeftTable.Prefix == prefDisc &&
        state_.Link.SelectedMfn > 0) {
        const int disc = state_.Link.SelectedMfn;
        const std::vector<std::string> parts =
            splitLines(FormatOne(vuz, disc, "v3^A,'\n',v3^0,'\n',v5"));
        if (!parts.empty())
            disciplines_.AddObject(parts[0] + " - " + (parts.size() > 1 ? parts[1] : "") + " - " +
                                       (parts.size() > 2 ? parts[2] : ""),
                                   disc);
    } else {
        // Otherwise each v69 occurrence of the contingent names a discipline by its ^D id. The id
        // is looked up as IDD= in the university database, and only the first hit is used.
        // Occurrences without ^D, or with no hit, are passed over without a message.
        for (const std::string &line : splitLines(FormatOne(database_, mfn, "(v69/)"))) {
            const std::string id = GetSubfield(line, "D");
            if (id.empty())
                continue;
            const TSearchTermValue term = SearchTerm("IDD=", id);
            // A term that cannot be built skips only this discipline, while a failed search below
            // stops the whole preparation.
            if (!term.Ok()) {
                msgbox::warning(caption140(), ValueRefusalText(term, true));
                continue;
            }
            // A discipline whose search fails would be left out of the replacement unseen.
            std::vector<int> hits;
            if (std::string code; !SearchMfns(vuz, term, 1, hits, &code)) {
                msgbox::warning(caption140(),
                                SearchFailedText(code, QStringLiteral("дисциплины ") +
                                                           QString::fromStdString(id)));
                return false;
            }
            if (hits.empty())
                continue;
            disciplines_.AddObject(FormatOne(vuz, hits.front(), "v3^A") + " - " + id + " - " +
                                       GetSubfield(line, "B"),
                                   hits.front());
        }
    }
    // The code is the text between the first and the last " - ", and the department is what
    // follows the last. For "Math - 12 - Chair", a=4 and b=9, which gives "old^D12^BChair".
    if (disciplines_.Count() == 1) {
        const std::string &row = disciplines_[0];
        const std::size_t a = row.find(" - ");
        const std::size_t b = row.rfind(" - ");
        prepared = oldKey_ + "^D" + row.substr(a + 3, b - a - 3) + "^B" + row.substr(b + 3);
    } else {
        // With no discipline or several, the ^B part is 32 'X' characters and there is no ^D.
        prepared = oldKey_ + "^B" + std::string(32, 'X');
    }
    return true;
}

// Works on the oldKey_ and disciplines_ that PrepareContingent left. The subfields H, E, Z, L and
// T that the new key lacks are copied from the old key. For an old key "...^H5" and a new key
// without ^H, "^H5" is appended.
bool TBatchRun::RunReplaceContingent() {
    std::string newKey = valueUtf8_;
    for (const char *code : {"H", "E", "Z", "L", "T"}) {
        const std::string old = GetSubfield(oldKey_, code);
        if (!old.empty() && GetSubfield(newKey, code).empty())
            newKey += std::string("^") + code + old;
    }
    // Any ^1 other than zero keeps the old contingent and joins the new one. ownMode below needs
    // ^1 above zero, so ^1 of -1 keeps the old contingent but runs its steps with
    // kProtocolNoFollowUps.
    const bool keep = StrToIntOrZero(GetSubfield(newKey, "1")) != 0;
    // A non-empty ^@ makes step 3 put the new 992 link back after its DEL statements.
    const std::string at = GetSubfield(newKey, "@");
    const std::string department = GetSubfield(newKey, "B");
    const std::string discipline = GetSubfield(newKey, "D");
    // The new key names the contingent only; its control subfields are read above.
    std::string cleanKey = ContingentKey(newKey);
    AddProtocol(QStringLiteral("Замена контингента. Параметры замены: ") +
                QString::fromUtf8(valueUtf8_));
    if (TGlobalCorrectionView *view = host_.CorrectionView())
        view->ShowLabels(database_);
    // Both keys go into the jobs' literals and the readers' query: a key that
    // cannot stand there stops the replacement before anything is sent.
    for (const TServerValue &built :
         std::initializer_list<TServerValue>{JobLiteral(oldKey_), JobLiteral(cleanKey),
                                             ReaderQuery(oldKey_), ReaderQuery(cleanKey)})
        if (!built.Ok()) {
            msgbox::warning(caption140(), ValueRefusalText(built, true));
            return false;
        }
    // Stays 0 unless the discipline is moved to another department. In that case it keeps the old
    // discipline MFN, which step 3 then takes the old link out of.
    int replacedDiscipline = 0;
    if (!discipline.empty() && disciplines_.Count() == 1) {
        const std::string &row = disciplines_[0];
        const std::string oldDepartment = row.substr(row.rfind(" - ") + 3);
        // A single discipline whose ^B differs from the row's department is looked up anew. The
        // search uses KAFCH=department joined with the discipline prefix plus ^D, and the first
        // hit replaces the row's MFN.
        if (department != oldDepartment) {
            const TSearchTermValue byDepartment = SearchTerm("KAFCH=", department);
            const TSearchTermValue byName =
                SearchTerm(state_.Settings.Text(Key("PrefDiscVuz")), discipline);
            for (const TSearchTermValue *term : {&byDepartment, &byName})
                if (!term->Ok()) {
                    msgbox::warning(caption140(), ValueRefusalText(*term, true));
                    return false;
                }
            const TSearchQuery query = TSearchQuery(byDepartment) * byName;
            std::vector<int> hits;
            if (std::string code;
                !SearchMfns(state_.Settings.Text(Key("NameVUZ")), query, 1, hits, &code)) {
                msgbox::warning(caption140(), SearchFailedText(code) + QStringLiteral(": ") +
                                                  QString::fromUtf8(query.Text()));
                return false;
            }
            if (hits.empty()) {
                msgbox::warning(caption140(), QStringLiteral("Не найдена дисциплина по запросу ") +
                                                  QString::fromUtf8(query.Text()));
                return false;
            }
            replacedDiscipline = disciplines_.Objects(0);
            disciplines_.PutObject(0, hits.front());
        }
    }
    // Every discipline starts picked. With more than one, the host lets the user choose, and a
    // cancel ends the run with false.
    std::vector<int> picked(static_cast<std::size_t>(disciplines_.Count()), 1);
    if (disciplines_.Count() > 1 && !host_.PickDisciplines(database_, disciplines_, picked))
        return false;
    // The keys are compared only after the choice, by their short forms. When they match, nothing
    // is sent and the run counts as done.
    if (sameName(ShortContingentKey(oldKey_), ShortContingentKey(cleanKey))) {
        AddProtocol(QStringLiteral("Контингенты совпадают: замена не нужна"));
        return true;
    }
    const QString oldText = QString::fromUtf8(oldKey_), newText = QString::fromUtf8(cleanKey);
    if (keep) {
        AddProtocol(QStringLiteral("Замена с сохранением: ") + oldText);
        AddProtocol(QStringLiteral("с добавлением: ") + newText);
    } else {
        AddProtocol(QStringLiteral("Заменить: ") + oldText);
        AddProtocol(QStringLiteral("на: ") + newText);
    }
    int pickedCount = 0;
    for (int p : picked)
        pickedCount += p;
    if (disciplines_.Count() > 1)
        AddProtocol(QStringLiteral("для отмеченных дисциплин в кол-ве ") +
                    QString::number(pickedCount));
    const bool ownMode = StrToIntOrZero(GetSubfield(newKey, "1")) > 0;
    // Once BatchInterrupt is set, every remaining discipline is skipped.
    for (int i = 0; i < disciplines_.Count(); ++i) {
        if (!picked[static_cast<std::size_t>(i)] || state_.BatchInterrupt)
            continue;
        const int disc = disciplines_.Objects(i);
        const std::string &row = disciplines_[i];
        const std::size_t a = row.find(" - ");
        const std::string code = row.substr(a + 3, row.rfind(" - ") - a - 3);
        const std::string oldWithDisc = oldKey_ + "^I" + code;
        // The new key gets ^I, ^D, ^B, ^S and ^K from the discipline record, which after a
        // department change is the newly found one.
        const std::string fullNew =
            cleanKey + FormatOne(database_, disc, "'^I'v3^0,'^D'v3^A,'^B'v5,'^S'v4,'^K'v6");
        // The discipline's keys go into the jobs' literals: one that cannot
        // stand there leaves this discipline alone, with a line that says why.
        bool accepted = true;
        // Only the first refused key of a discipline writes a protocol line.
        for (const TServerValue &built : {JobLiteral(oldWithDisc), JobLiteral(fullNew)})
            if (accepted && !built.Ok()) {
                AddProtocol(QString::fromUtf8(row) + QStringLiteral(": ") +
                            ValueRefusalText(built, true));
                accepted = false;
            }
        if (!accepted)
            continue;
        // The catalogue's links are found by the old key and made from the new.
        TStringList links;
        // Clears fields 991 and 992, then adds the old key as 991 and the new key as 992. These
        // statements go ahead of the statements of the TaskAdd691 job.
        for (const char *line : {"DEL", "991", "*", "", "", "DEL", "992", "*", "", ""})
            links.Add(line);
        addKeyStatement(links, "991", oldWithDisc);
        addKeyStatement(links, "992", fullNew);
        // Step 1: the new key into the discipline's field 83, then vAdd83.
        TStringList add83;
        // "0" is the parameter count, followed by one ADD of field 83. The MFN list "1", mfn names
        // just this discipline.
        add83.Add("0");
        AppendAddStatement(add83, "83", cleanKey);
        TStringList one;
        one.Add("1");
        one.Add(std::to_string(disc));
        TStringList answer;
        // This first step goes straight to the server, and its answer is parsed into protocol
        // lines here.
        const int result = RequestGlobalCorrection(database_, true, InlineJobText(add83), {}, 0, 0,
                                                   std::string(), one, false, true, answer);
        TStringList lines, jobLines;
        ParseGlobalCorrectionProtocol(answer, &lines, jobLines, false, true);
        for (const auto &line : lines)
            AddProtocol(AnsiToWide(line.text));
        // Without the new key in the discipline nothing further may follow.
        if (QString why; CorrectionRefused(result, answer, why)) {
            refusedStep(QStringLiteral("Новый контингент в дисциплине ") + QString::fromUtf8(code) +
                        ": " + why);
            return true;
        }
        // ContingentStep returns false only when a step 1 or step 2 job file cannot be read.
        if (!ContingentStep(1, "vAdd83.gbl", disc, TStringList(), ownMode))
            return true;
        // Progress is reset to 33, 66 and 100 for each discipline.
        if (TGlobalCorrectionView *view = host_.CorrectionView())
            view->SetProgress(33);
        // Step 2: the catalogue's links follow (991 the old key, 992 the new).
        if (!ContingentStep(2, state_.Settings.Text(Key("TaskAdd691")), disc, links, ownMode))
            return true;
        if (TGlobalCorrectionView *view = host_.CorrectionView())
            view->SetProgress(66);
        // Step 3 (replace only): the old link taken out.
        if (!keep) {
            // Step 3 clears 991 and 992 again, re-adds the new key as 992 only when ^@ is set, and
            // then the old key as 991. Its result is not checked.
            TStringList del;
            for (const char *line : {"DEL", "991", "*", "", "", "DEL", "992", "*", "", ""})
                del.Add(line);
            if (!at.empty())
                addKeyStatement(del, "992", fullNew);
            addKeyStatement(del, "991", oldWithDisc);
            ContingentStep(3, state_.Settings.Text(Key("TaskDelDisc")),
                           replacedDiscipline > 0 ? replacedDiscipline : disc, del, ownMode);
        }
        if (TGlobalCorrectionView *view = host_.CorrectionView())
            view->SetProgress(100);
        // Step 4: the readers of both contingents.
        if (!LinkReaders(oldKey_, cleanKey))
            return true;
    }
    return true;
}

// Records the refusal in the protocol, sets engineLines_, and shows it in an error box.
void TBatchRun::refusedStep(const QString &line) {
    AddProtocol(line);
    engineLines_ = true;
    msgbox::error(caption140(), line);
}

// Runs one job file on one discipline record. The lines sent are "0", then the inserted
// statements, then the file's statements. A missing file shows an error and returns false for
// steps 1 and 2, which stops the caller, but true for step 3. After a run it always returns true,
// whatever the protocol says.
bool TBatchRun::ContingentStep(int step, const std::string &jobName, int disciplineMfn,
                               const TStringList &inserted, bool ownMode) {
    TStringList file;
    const std::string name = WithJobExtension(jobName);
    if (!ReadJobFile(database_, name, file)) {
        msgbox::error(MessageCaption(140), MessageTable().Message(139) + " " + AnsiToWide(name) +
                                               QStringLiteral(" БД: ") + AnsiToWide(database_));
        return step == 3;
    }
    TStringList job = stepLines(file);
    TStringList lines;
    lines.Add("0");
    for (const auto &line : inserted)
        lines.Add(line.text);
    // Starting at 1 leaves out the "0" that stepLines put first.
    for (int i = 1; i < job.Count(); ++i)
        lines.Add(job[i]);
    // With show_glob_task on, the job text is written to RepCont<step>.gbl in the work folder,
    // after the job name and the MFN.
    if (state_.Settings.On(Key("show_glob_task"))) {
        TStringList trace;
        trace.Add(name);
        trace.Add("MFN=" + std::to_string(disciplineMfn));
        trace.AddStrings(lines);
        WriteWorkFolderTrace(QStringLiteral("RepCont%1.gbl").arg(step), trace);
    }
    TGlobalCorrectionJob run;
    run.PortionSize = state_.Settings.Int(Key("MaxPortionGlob"));
    run.Database = database_;
    run.Actualize = true;
    run.JobText = InlineJobText(lines);
    TStringList one;
    one.Add("1");
    one.Add(std::to_string(disciplineMfn));
    run.MfnList = &one;
    run.ThirdFlag = false;
    run.Autoin = true;
    // Only in own mode does the run use the batch run's protocol mode; otherwise follow-up actions
    // are suppressed.
    run.ProtocolMode = ownMode ? mode_ : kProtocolNoFollowUps;
    TStringList protocol, errors;
    RunGlobalCorrection(state_, host_.CorrectionView(), run, protocol, &errors);
    TakeEngineLines(protocol, errors);
    return true;
}

// Links the readers found by either key in the readers database through LinkRdr.gbl. A missing job
// file or a refused correction returns false, which ends the caller's loop. A failed count, an
// unbuildable query or no readers returns true.
bool TBatchRun::LinkReaders(const std::string &oldKey, const std::string &newKey) {
    const std::string rdr = state_.Settings.Text(Key("NameRdr"));
    TStringList file;
    if (!ReadJobFile(rdr, "LinkRdr.gbl", file)) {
        msgbox::error(MessageCaption(140), MessageTable().Message(139) +
                                               QStringLiteral(" LinkRdr.gbl БД: ") +
                                               AnsiToWide(rdr));
        return false;
    }
    const TSearchTermValue oldReaders = ReaderQuery(oldKey);
    const TSearchTermValue newReaders = ReaderQuery(newKey);
    for (const TSearchTermValue *built : {&oldReaders, &newReaders})
        if (!built->Ok()) {
            AddProtocol(ValueRefusalText(*built, true));
            return true;
        }
    // The readers of both contingents are joined with the query's + operator.
    const TSearchQuery query = TSearchQuery(oldReaders) + newReaders;
    std::string code;
    const int readers = CountHits(rdr, query, &code);
    if (readers < 0) {
        // The readers' links are not corrected: the protocol says so.
        AddProtocol(SearchFailedText(code, QStringLiteral("читателей")));
        return true;
    }
    if (readers == 0)
        return true;
    if (TGlobalCorrectionView *view = host_.CorrectionView())
        view->ShowLabels(rdr);
    TStringList lines;
    lines.Add("0");
    for (int i = 1; i < file.Count(); ++i)
        lines.Add(AnsiToUtf8Text(file[i]));
    if (state_.Settings.On(Key("show_glob_task")))
        WriteWorkFolderTrace(QStringLiteral("RepCont-LinkRdr.gbl"), lines);
    TStringList answer, whole;
    // This MFN list of three zeros goes with the query, so the job runs on the query's readers.
    // Autoin comes from the run's options here, while the discipline steps always set it.
    for (const char *line : {"0", "0", "0"})
        whole.Add(line);
    const int result =
        RequestGlobalCorrection(rdr, true, InlineJobText(lines), query, 0, 0, std::string(), whole,
                                false, options_.Autoin, answer);
    TStringList protocol, jobLines;
    ParseGlobalCorrectionProtocol(answer, &protocol, jobLines, false, true);
    for (const auto &line : protocol)
        AddProtocol(AnsiToWide(line.text));
    if (QString why; CorrectionRefused(result, answer, why)) {
        refusedStep(QStringLiteral("Связь читателей с контингентом: ") + why);
        return false;
    }
    return true;
}

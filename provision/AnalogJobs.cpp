// The analogue window's two commands that change records: linking and
// unlinking. Each reads a job file of the base database, puts statements in
// front of its own that carry this operation's data in the parameter fields
// 991 to 994, and has the server run the job (command "5") over the chosen
// records; the answer becomes the protocol and an operation-log entry.
#include "Analog.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "main/GlobalCorrection.h"
#include "main/GlobalCorrectionProtocol.h"
#include "provision/CalcKKO.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/OperationLog.h"

#include <algorithm>

namespace {

// The bytes of a line break inside one job line.
const std::string kJobLineBreak = "\x1F\x1E";

// Values go between apostrophes: one that would end the literal or split the
// statement is not sent, and the protocol names it.
bool analogValueRefused(const std::string &value, QStringList &protocol) {
    // JobLiteral's result tests true when the value can stand in a literal; otherwise its refusal
    // text is appended and the caller drops only that one statement.
    const TJobLiteralValue literal = JobLiteral(value);
    if (literal)
        return false;
    protocol.append(ValueRefusalText(literal, true));
    return true;
}

// The literal of a value already let through analogValueRefused, or of one
// the workstation makes itself.
std::string analogLiteral(const std::string &value) {
    return JobLiteral(value).Text();
}

// An empty name stays empty, so the caller can report that no job is set.
std::string analogJobName(std::string name, bool unlinking) {
    if (name.empty())
        return name;
    // For unlinking, any dot counts as an extension; for linking, only ".gbl" or ".GBL" does. So
    // "Del.txt" stays as it is for unlinking but becomes "Del.txt.gbl" for linking, and "Task.Gbl"
    // also gets the suffix.
    const bool has = unlinking ? name.find('.') != std::string::npos
                               : name.find(".gbl") != std::string::npos ||
                                     name.find(".GBL") != std::string::npos;
    return has ? name : name + ".gbl";
}

// The MFNs one a line (as the traces name the records).
TStringList analogMfnLines(const std::vector<int> &mfns) {
    TStringList lines;
    for (int mfn : mfns)
        lines.Append(std::to_string(mfn));
    return lines;
}

// The MFN list of a job: the count, then the MFNs.
TStringList analogMfnList(const std::vector<int> &mfns) {
    TStringList list = analogMfnLines(mfns);
    // The count goes in front of the MFNs: {12, 40} gives the lines "2", "12", "40".
    list.Insert(0, std::to_string(mfns.size()));
    return list;
}

void analogTrace(const TBooksState &state, const std::string &fileName, const TStringList &head,
                 const TStringList &job) {
    // Nothing is written unless the show_glob_task setting is on; the trace holds the head lines
    // followed by the whole job.
    if (!state.Settings.On(Key("show_glob_task")))
        return;
    TStringList lines = head;
    lines.AddStrings(job);
    WriteKKOTrace(fileName, lines);
}

} // namespace

void AddAnalogStatement(TStringList &job, int &at, const std::string &op, const std::string &field,
                        const std::string &occurrence, const std::string &format1) {
    for (const std::string &line : {op, field, occurrence, format1, std::string()})
        job.Insert(at++, line);
}

void ReadAnalogJobAnswer(const TStringList &answer, QStringList &protocol) {
    TStringList lines;
    TStringList jobLines;
    // The summary line of `lines` is skipped below. Lines whose first eight characters,
    // upper-cased in cp1251, read "LINKCORR" are left out of the job lines.
    ParseGlobalCorrectionProtocol(answer, &lines, jobLines, true, false);
    // The first line is the summary.
    for (int i = 1; i < lines.Count(); ++i)
        protocol.append(AnsiToWide(lines[i]));
    for (const auto &line : jobLines)
        if (cp1251UpperCase(line.text.substr(0, 8)) != "LINKCORR")
            protocol.append(utf8ToWide(line.text));
}

bool TAnalogSession::readJob(const std::string &name, TStringList &job,
                             const QString &missingPrefix) {
    // Job files are always read from the base pane's database, whichever database the job later
    // runs on.
    const std::string &db = start_.Databases[static_cast<std::size_t>(start_.BasePane)];
    job.Clear();
    GetServerTextFile("10", db, name, job);
    // A missing or empty file is reported with the caller's prefix and the file name; the caller
    // then returns without running anything.
    if (job.IsEmpty()) {
        msgbox::warning(MessageCaption(140, false),
                        missingPrefix + MessageTable().Message(139) + " " + AnsiToWide(name));
        return false;
    }
    for (int i = 1; i < job.Count(); ++i)
        job.Put(i, AnsiToUtf8Text(job[i]));
    return true;
}

void TAnalogSession::runJob(const std::string &database, const TStringList &job,
                            const TStringList &mfns, bool unlinking, QStringList &protocol) {
    TStringList answer;
    // The answer is read only when the request returns 1. Otherwise the protocol gains nothing,
    // and finishJob may then warn that there is no result.
    if (RequestGlobalCorrection(database, state_.Settings.On(Key("RecUpdif")), InlineJobText(job),
                                {}, 0, 0, {}, mfns, unlinking, unlinking, answer) == 1)
        ReadAnalogJobAnswer(answer, protocol);
}

void TAnalogSession::finishJob(TAnalogHost &host, const QString &caption,
                               const QStringList &protocol) {
    // An empty protocol brings a warning (message 1047) instead of the protocol window, and no
    // operation-log entry is written.
    if (protocol.isEmpty()) {
        msgbox::warning(MessageCaption(138, false), MessageTable().Message(1047));
        return;
    }
    host.ShowProtocol(caption, protocol);
    WriteOperationLog(0, caption, protocol);
}

void TAnalogSession::refreshShown(bool emptyGrid) {
    // The candidate marks are cleared first, so no mark survives a link or an unlink.
    MarkedCandidates.clear();
    const int mfn = ShownMfn();
    if (mfn != 0) {
        const std::string &db = start_.Databases[static_cast<std::size_t>(start_.BasePane)];
        TStringList mfns;
        mfns.Append("1");
        mfns.Append(std::to_string(mfn));
        // Two passes, one for the brief text (the BriefPftKO format with "@" in front) and one for
        // linkFormat_. Each refreshes the shown record's entry at Index in BaseBrief and
        // BaseLinks.
        for (auto [format, list] :
             {std::pair{"@" + state_.Settings.Text(Key("BriefPftKO")), &BaseBrief},
              {linkFormat_, &BaseLinks}}) {
            TStringList answer;
            // A failed request leaves that list's entry as it was.
            if (RequestFormatRecords(db, mfns, format, answer) != 1)
                continue;
            // A leading "0" line is dropped, so answer[0] is the formatted line.
            if (!answer.IsEmpty() && answer[0] == "0")
                answer.Delete(0);
            // The entry is replaced only when Index lies within the list, together with its
            // object.
            if (!answer.IsEmpty() && Index < list->Count()) {
                list->Put(Index, answer[0]);
                list->PutObject(Index, answer.Objects(0));
            }
        }
    }
    if (emptyGrid) {
        // Unlinking changes the statuses, so the grid is reset to its empty 2 by 2 shape and
        // filledRows_ to 0 before ShowBaseRecord redraws.
        Candidates = TGridModel(2, 2, 1);
        filledRows_ = 0;
    }
    ShowBaseRecord(Index);
}

void TAnalogSession::Link(TAnalogHost &host, int item) {
    const TWorkstationSettings &s = state_.Settings;
    const std::string &baseDb = start_.Databases[static_cast<std::size_t>(start_.BasePane)];
    QStringList protocol;
    const bool marked = !MarkedOccurrences.empty();
    QString question;
    if (!start_.Electronic)
        question = item == 2 ? QStringLiteral("Без переноса данных КО в запись-аналог?")
                   : marked ? QStringLiteral("Перенос отмеченных данных КО в запись-аналог?")
                            : QStringLiteral("Перенос всех данных КО в запись-аналог?");
    else
        question =
            item == 2 ? QStringLiteral("Перенос ссылок в запись каталога?")
            : item == 3 ? QStringLiteral("Перенос ссылок в запись каталога с удалением?")
            : marked
                ? QStringLiteral("Перенос ссылки в базовую запись, отмеченных данных КО в ЭБС?")
                : QStringLiteral("Перенос ссылки в базовую запись, всех данных КО в ЭБС?");
    // Any answer but Yes leaves without changing anything.
    if (msgbox::show({MessageCaption(138, false), question, msgbox::Warning,
                      msgbox::Yes | msgbox::No, msgbox::Yes}) != msgbox::Yes)
        return;

    std::vector<int> chosen;
    // Row 0 holds the titles. Rows with status 1, 5 or 7 and an MFN of at least 1 are taken.
    for (int row = 1; row <= filledRows_; ++row) {
        const QString status = Candidates.Cells(0, row);
        const int mfn = Candidates.Objects(0, row);
        if ((status == "1" || status == "5" || status == "7") && mfn >= 1)
            chosen.push_back(mfn);
    }
    // With nothing marked, an error is shown and the marks stay as they are.
    if (chosen.empty()) {
        msgbox::error(MessageCaption(140, false),
                      start_.Electronic
                          ? QStringLiteral("Не отмечены  предполагаемые ЭР (или уже ЭР)")
                          : QStringLiteral("Не отмечены  предполагаемые аналоги"));
        return;
    }
    const std::string name = analogJobName(
        s.Text(start_.Electronic ? Key("TaskMoveLinkDLS") : Key("TaskSetAnalog")), false);
    // A missing job name is reported, and the window is still refreshed, which clears the marks.
    if (name.empty()) {
        msgbox::error(MessageCaption(140, false), QStringLiteral("Не задано задание!"));
        refreshShown(false);
        return;
    }
    TStringList job;
    if (!readJob(name, job, QStringLiteral("В БД ") + AnsiToWide(baseDb) + " "))
        return;

    TStringList answer;
    std::string controlNumber;
    std::vector<std::string> occurrences;
    // The format answers "0", then the control number (field 903), then each field 691 occurrence
    // on its own line. Any other answer leaves both empty.
    if (RequestFormatRecord(baseDb, ShownMfn(), "v903/(v691/)", answer) == 1 &&
        answer.Count() >= 2 && answer[0] == "0") {
        controlNumber = answer[1];
        for (int i = 2; i < answer.Count(); ++i)
            occurrences.push_back(answer[i]);
    }
    // A control number that cannot be a literal stops the whole link; the refusal is shown as the
    // protocol.
    if (analogValueRefused(controlNumber, protocol)) {
        finishJob(host, QStringLiteral("Подбор записей-аналогов"), protocol);
        refreshShown(false);
        return;
    }
    int at = 1;
    // Electronic mode passes the base database and the item in 993. Items 1 and 3 add a second
    // "^B1", so item 3 gives "^B3^B1" after the database.
    if (start_.Electronic)
        AddAnalogStatement(job, at, "ADD", "993", {},
                           analogLiteral("^A" + AnsiToUtf8Text(baseDb) + "^B" +
                                         std::to_string(item) +
                                         (item == 1 || item == 3 ? "^B1" : "")));
    // "Без переноса данных КО": the job gets no contingent data to copy.
    const bool withoutData = !start_.Electronic && item == 2;
    // Occurrence k is compared as the text of k + 1. With marks {"2"}, only the second 691
    // occurrence is sent in 991; with no marks, all of them are. Item 2 in analogue mode sends
    // none.
    for (std::size_t k = 0; k < occurrences.size() && !withoutData; ++k) {
        const std::string number = std::to_string(k + 1);
        if (marked && std::find(MarkedOccurrences.begin(), MarkedOccurrences.end(), number) ==
                          MarkedOccurrences.end())
            continue;
        if (!analogValueRefused(occurrences[k], protocol))
            AddAnalogStatement(job, at, "ADD", "991", {}, analogLiteral(occurrences[k]));
    }
    // Field 992 is left out when the control number is empty.
    if (!controlNumber.empty())
        AddAnalogStatement(job, at, "ADD", "992", {}, analogLiteral(controlNumber));

    const TStringList mfns = analogMfnList(chosen);
    TStringList head;
    // The trace head and the run both use the right pane's database, not CandidatePane.
    head.Append("БД: " + start_.Databases[kRightPane]);
    head.Append("MFN: ");
    for (int mfn : chosen)
        head.Append(std::to_string(mfn));
    // The name already ends in ".gbl" as a rule, so "SetAn.gbl" is traced as "!SetAn.gbl.gbl".
    analogTrace(state_, "!" + name + ".gbl", head, job);
    runJob(start_.Databases[kRightPane], job, mfns, false, protocol);
    finishJob(host,
              start_.Electronic ? QStringLiteral("Перенос ссылок на электронные ресурсы")
                                : QStringLiteral("Подбор записей-аналогов"),
              protocol);
    refreshShown(false);
}

void TAnalogSession::Unlink(TAnalogHost &host) {
    const TWorkstationSettings &s = state_.Settings;
    const std::string &baseDb = start_.Databases[static_cast<std::size_t>(start_.BasePane)];
    const std::string &candidateDb =
        start_.Databases[static_cast<std::size_t>(start_.CandidatePane)];
    QStringList protocol;
    // The item comes from group 2 when it is shown, else from group 3, else it is 0.
    const int item = Controls.Group2Visible ? Group2Item : Controls.Group3Visible ? Group3Item : 0;
    const std::string name =
        analogJobName(s.Text(start_.Electronic ? Key("TaskDelLink") : Key("TaskDelAnalog")), true);
    TStringList job;
    if (!readJob(name, job, {}))
        return;
    // A copy of the job as read is kept before any statements are added; the second job on the
    // base record is built from it.
    const TStringList fileJob = job;

    std::vector<int> chosen;
    std::vector<std::string> keys;
    int baseTextbook = 0;
    const std::vector<std::string> statuses = StatusList();
    // When a base textbook is shown, the rows with status 3 are unlinked. Rows with status 1 are
    // marked but not analogues, so they are only named in the protocol.
    if (!start_.Electronic && RecordKind == kAnalogKindBase) {
        // The base textbook gets the second job only when the grid has rows.
        if (!statuses.empty())
            baseTextbook = ShownMfn();
        for (std::size_t i = 0; i < statuses.size(); ++i) {
            const int mfn = Candidates.Objects(0, static_cast<int>(i) + 1);
            if (statuses[i] == "3" && mfn >= 1)
                chosen.push_back(mfn);
            else if (statuses[i] == "1")
                protocol.append("MFM=" + QString::number(mfn) +
                                QStringLiteral(" - отмечен не аналог"));
        }
        if (!chosen.empty()) {
            TStringList answer;
            if (RequestFormatRecords(baseDb, analogMfnList(chosen), "v903", answer) == 1)
                for (int i = 1; i < answer.Count(); ++i)
                    keys.push_back("^U1^W" + UpperCaseUtf8(answer[i]));
        }
    } else if (!start_.Electronic) {
        // An analogue is shown: that record itself is unlinked from BaseMfn, with its own key.
        chosen.push_back(ShownMfn());
        baseTextbook = BaseMfn;
        keys.push_back("^U1^W" + OwnKey);
    } else if (BaseMfn >= 1) {
        // A record without contingent data has no base MFN: nothing to
        // unlink, which the check below says.
        for (std::size_t i = 0; i < statuses.size(); ++i) {
            // Rows with status 5 or 7 are the electronic resources to untie.
            const int mfn = Candidates.Objects(0, static_cast<int>(i) + 1);
            if ((statuses[i] == "5" || statuses[i] == "7") && mfn >= 1)
                chosen.push_back(mfn);
        }
        TStringList answer;
        if (RequestFormatRecord(baseDb, BaseMfn, "v903/(v691/)", answer) == 1 &&
            answer.Count() >= 2 && answer[0] == "0") {
            int at = 1;
            // Field 993 is rewritten with the base database and the item. Field 992 is rewritten
            // with the base record's control number. Only item 0 also passes each non-empty 691
            // occurrence in 994.
            AddAnalogStatement(job, at, "DEL", "993", "*", {});
            AddAnalogStatement(
                job, at, "ADD", "993", {},
                analogLiteral("^A" + AnsiToUtf8Text(baseDb) + "^B" + std::to_string(item)));
            AddAnalogStatement(job, at, "DEL", "992", "*", {});
            if (!analogValueRefused(answer[1], protocol))
                AddAnalogStatement(job, at, "ADD", "992", {}, analogLiteral(answer[1]));
            if (item == 0)
                for (int i = 2; i < answer.Count(); ++i)
                    if (!answer[i].empty() && !analogValueRefused(answer[i], protocol))
                        AddAnalogStatement(job, at, "ADD", "994", {}, analogLiteral(answer[i]));
        }
    }
    // With nothing chosen, a warning is shown and the window is not refreshed. Statements already
    // added to the job are dropped with it.
    if (chosen.empty()) {
        msgbox::warning(MessageCaption(140, false),
                        start_.Electronic
                            ? QStringLiteral("Нет данных ЭР на удаление!")
                            : QStringLiteral("Нет данных записей-аналогов на удаление!"));
        return;
    }
    // Keys that would end their literal are left out of both jobs.
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [&protocol](const std::string &key) {
                                  return analogValueRefused(key, protocol);
                              }),
               keys.end());

    if (!start_.Electronic) {
        // Group 2 items 0, 1, 2 map to A, E, D; group 3 items 0, 1 map to A, D; any other case
        // gives A. The letter goes last, in 992.
        const char *letters2[] = {"A", "E", "D"};
        const char *letters3[] = {"A", "D"};
        std::string letter = "A";
        if (Controls.Group2Visible && item >= 0 && item < 3)
            letter = letters2[item];
        else if (Controls.Group3Visible && item >= 0 && item < 2)
            letter = letters3[item];
        int at = 1;
        // For a base textbook, each key goes in 991 with the line-break bytes appended.
        if (RecordKind == kAnalogKindBase)
            for (const std::string &key : keys)
                AddAnalogStatement(job, at, "ADD", "991", {}, analogLiteral(key) + kJobLineBreak);
        else if (letter == "E") {
            // Mode E needs marked 691 occurrences; without them an error is shown and neither job
            // runs.
            if (MarkedOccurrences.empty()) {
                msgbox::error(MessageCaption(140),
                              QStringLiteral("Не отмечены данные КО. Проверьте выбранный режим."));
                return;
            }
            for (const std::string &occurrence : MarkedOccurrences)
                if (!analogValueRefused(occurrence, protocol))
                    AddAnalogStatement(job, at, "ADD", "993", {},
                                       analogLiteral(occurrence) + kJobLineBreak);
        }
        AddAnalogStatement(job, at, "ADD", "992", {}, analogLiteral(letter));
    }
    const TStringList mfns = analogMfnList(chosen);
    // This trace head holds only the MFNs, without the count that the run gets.
    analogTrace(state_, name, analogMfnLines(chosen), job);
    // The first job runs over the chosen records in the candidate database, as an unlinking.
    runJob(candidateDb, job, mfns, true, protocol);

    // In analogue mode the base textbook is also corrected. For example, a shown base with two
    // chosen analogues gives a job over those two, then one over the base with both keys in 991,
    // without the line-break bytes, and "B" in 992.
    if (!start_.Electronic && baseTextbook > 0) {
        TStringList second = fileJob;
        int at = 1;
        for (const std::string &key : keys)
            AddAnalogStatement(second, at, "ADD", "991", {}, analogLiteral(key));
        AddAnalogStatement(second, at, "ADD", "992", {}, analogLiteral("B"));
        const TStringList baseList = analogMfnList({baseTextbook});
        analogTrace(state_, "DelanalogBase.gbl", analogMfnLines({baseTextbook}), second);
        runJob(baseDb, second, baseList, true, protocol);
    }
    // One protocol covers both jobs, and the refresh empties the candidate grid.
    finishJob(host, QStringLiteral("Удаление связи аналог-базовый учебник"), protocol);
    refreshShown(true);
}

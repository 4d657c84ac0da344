// The special procedures of the batch-job run that concern the provision
// data and the link values of catalogue records: the semester archive, the
// recomputation, the link-value replacement over the service record (whole
// database or marked records), the prolongation of a work programme and the
// job recognised and not sent (the run says that nothing was done).
#include "BatchRunInternal.h"
#include "BatchServer.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/GlobalCorrection.h"
#include "main/GlobalCorrectionProtocol.h"
#include "main/Subsystems.h"
#include "main/WorkstationSettings.h"
#include "provision/ProvisionCommands.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

namespace {

// The caption that every warning of these procedures carries.
QString special140() {
    return MessageCaption(140, false);
}

// A worksheet of the database folder that can be read (an empty name cannot).
bool specialReadableSheet(const std::string &database, const std::string &name) {
    TStringList lines;
    // True only for a non-empty name whose file request returns 1 and yields at least one line.
    return !name.empty() && GetServerTextFile("10", database, name, lines) == 1 && !lines.IsEmpty();
}

// The marked records of the selected pane.
TIntList markedOf(const TBooksState &state) {
    TIntList out;
    // The link pane's brief marks come first. For any other pane, or when those marks are empty,
    // the active pane's entry in Marks is used, so ActivePane must be a valid index there.
    const int pane = state.ActivePane;
    if (pane == kLinkPane)
        out.Assign(&state.Link.BriefMarkedMfns);
    if (out.Count() == 0)
        out.Assign(&state.Marks[static_cast<std::size_t>(pane)].MarkedMfns);
    return out;
}

} // namespace

std::string TBatchRun::Years() const {
    // The academic years for the run's today and the state's half-year code.
    return AcademicYears(options_.Today, state_.HalfYearCode);
}

bool TBatchRun::OneMarkedRecord(int &mfn, const char *kind, const QString &wrongKind) {
    // Candidates in order of precedence: the batch MFN list, then the pane's marks, then the first
    // hit of the left pane's marked-term query.
    TIntList marked = markedOf(state_);
    if (batch_.BatchMfns.Count() > 0)
        marked.Assign(&batch_.BatchMfns);
    if (marked.Count() == 0 && !state_.Marks[kLeftPane].MarkedTermQuery.IsEmpty()) {
        std::vector<int> hits;
        if (std::string code;
            !SearchMfns(database_, state_.Marks[kLeftPane].MarkedTermQuery, 1, hits, &code)) {
            msgbox::warning(special140(), SearchFailedText(code, QStringLiteral("записей")));
            return false;
        }
        if (!hits.empty())
            marked.Add(hits.front());
    }
    if (marked.Count() == 0) {
        msgbox::warning(special140(), QStringLiteral("Не отмечена запись."));
        return false;
    }
    if (marked.Count() > 1) {
        msgbox::warning(special140(), QStringLiteral("Следует отметить одну запись контингента."));
        return false;
    }
    mfn = marked.Get(0);
    // The single record's field 920 must match kind, compared by sameName; otherwise wrongKind is
    // shown.
    if (!sameName(FormatOne(database_, mfn, "v920"), kind)) {
        msgbox::warning(special140(), wrongKind);
        return false;
    }
    return true;
}

bool TBatchRun::SpecialPreconditions(std::string &prepared) {
    // Asks for and checks what each special job needs before it runs; false ends the run early.
    // Only ReplaceContingent and Prolong fill prepared.
    switch (special_) {
    case TSpecialJob::Replace: {
        if (msgbox::question(MessageCaption(138),
                             QStringLiteral("Задание будет выполнено для всей БД. Продолжить?")) !=
            msgbox::Yes)
            return false;
        // The job runs over the service record, never over a pane's search or marks.
        for (auto &marks : state_.Marks) {
            marks.MarkedMfns.Clear();
            marks.MarkCounts.Clear();
            marks.MarkedTerms.Clear();
            marks.MarkedTermQuery.Clear();
            marks.MarkedCount = 0;
            marks.AllMarked = 0;
        }
        // The link pane's marks and query and the batch MFN list go as well, so markedOf and
        // OneMarkedRecord find nothing after this.
        state_.Link.BriefMarkedMfns.Clear();
        state_.Link.Query.Clear();
        batch_.BatchMfns.Clear();
        return true;
    }
    case TSpecialJob::ReplaceMarked: {
        const auto &s = state_.Settings;
        // With ShowMes on, the user is asked. With it off, ShowMesYes on goes ahead without
        // asking, and both off refuse silently.
        if (s.On(Key("ShowMes"))) {
            if (msgbox::question(
                    MessageCaption(138),
                    QStringLiteral(
                        "Задание будет выполнено для отмеченных записей. Продолжить?")) !=
                msgbox::Yes)
                return false;
        } else if (!s.On(Key("ShowMesYes"))) {
            return false;
        }
        const int pane = state_.ActivePane;
        TSearchQuery query;
        TSequentialCondition filter;
        TStringList ignored;
        // BatchRecordSet is called only for its query; its MFN list is discarded. The batch list,
        // the pane's marks or a non-empty query each allow the job to go on; with none of them,
        // message 736 is shown.
        BatchRecordSet(state_, batch_.SelectedView, query, filter, ignored);
        if (batch_.BatchMfns.Count() == 0 && markedOf(state_).Count() == 0 && query.IsEmpty()) {
            msgbox::warning(special140(), MessageTable().Message(736));
            return false;
        }
        // For the left and right panes, the item's delimiter and its value format are taken by the
        // current item index. An index outside a list's range gives an empty string.
        if (pane == kLeftPane || pane == kRightPane) {
            const int item =
                pane == kLeftPane ? state_.Views.LeftItemIndex : state_.Views.RightItemIndex;
            const TStringList &delims = s.Items(ItemKey("ItemDelim"));
            const TStringList &vals = s.Items(ItemKey("ItemDelimVal"));
            itemDelim_ = item >= 0 && item < delims.Count() ? delims[item] : std::string();
            itemDelimVal_ = item >= 0 && item < vals.Count() ? vals[item] : std::string();
            if (itemDelim_.empty() || state_.Link.KeyAnsi.empty()) {
                msgbox::warning(
                    special140(),
                    QStringLiteral("Для данного вида поиска это задание не предусмотрено!"));
                return false;
            }
            // For example, delimiter "A" and link key "K1" give "^XA^YK1".
            searchKey_ = "^X" + itemDelim_ + "^Y" + state_.Link.KeyAnsi;
        }
        return true;
    }
    case TSpecialJob::ReplaceContingent:
        return PrepareContingent(prepared);
    case TSpecialJob::Prolong: {
        // The one marked record must be a WPD record. Its fields, written as subfields, become
        // prepared; a failed format leaves prepared empty and still returns true.
        int mfn = 0;
        if (!OneMarkedRecord(mfn, "WPD",
                             QStringLiteral("Следует отметить запись рабочей программы (WP).")))
            return false;
        prepared = FormatOne(database_, mfn,
                             "'^S'v110,'^A'v3,'^I'v83,'^V'v205,'^K'v5,'^F'v6,'^N'v701^A,'^L'v702,"
                             "'^E'v215,'^D'v210");
        return true;
    }
    default:
        return true;
    }
}

bool TBatchRun::RunSpecial() {
    // False for a cancellation or a refusal; Delete always gives false. Only the Prolong case
    // calls PlainRun directly, and its result is ignored.
    switch (special_) {
    case TSpecialJob::Archive:
        return RunArchive();
    case TSpecialJob::Recompute:
        return RunRecompute();
    case TSpecialJob::Delete:
        // Recognised and asked for; what it would change is not known, so
        // nothing is sent, and the run says so instead of ending as done.
        msgbox::information(MessageCaption(138),
                            QStringLiteral("Задание ") + AnsiToWide(jobName_) +
                                QStringLiteral(" не выполняется: записи не изменены"));
        return false;
    case TSpecialJob::Replace:
    case TSpecialJob::ReplaceMarked:
        return RunReplace();
    case TSpecialJob::ReplaceContingent:
        return RunReplaceContingent();
    case TSpecialJob::Prolong:
        PlainRun(job_, mfns_);
        return true;
    case TSpecialJob::None:
        break;
    }
    return true;
}

void TBatchRun::RecomputeLines(int tag, bool actualize, const std::string &years,
                               bool collectKeys) {
    // Without the provision engine, one protocol line is written and nothing is recomputed.
    TLinkCorrection *recompute = host_.LinkCorrection();
    if (!recompute) {
        AddProtocol(QStringLiteral("Пересчёт обеспеченности недоступен"));
        return;
    }
    // The run's own records: its search, or its MFN list without the count
    // line. The whole database ("0", "0", "0") is an empty list, for which
    // the recomputation takes every record with field 691.
    TStringList mfns;
    // With a query, the list stays empty and the query decides. Otherwise mfns_ "2","17","40"
    // gives 17 and 40, and "0","0","0" gives an empty list. A count larger than the list is cut to
    // the list's size.
    if (query_.IsEmpty()) {
        const int count = mfns_.IsEmpty() ? 0 : StrToIntOrZero(mfns_[0]);
        for (int i = 1; i <= count && i < mfns_.Count(); ++i)
            mfns.Add(mfns_[i]);
    }
    TStringList protocol;
    // The wait cursor covers only the recomputation call.
    host_.SetWaitCursor(true);
    const TLinkCorrectionEnd end = recompute->RunLinkCorrection(
        tag, actualize, years, query_, mfns, state_.Settings.Text(Key("DefaultModeSpec")),
        collectKeys, protocol);
    host_.SetWaitCursor(false);
    for (int i = 0; i < protocol.Count(); ++i) {
        const QString line = AnsiToWide(protocol[i]);
        // When the recomputation reports an interruption, its first line goes above the whole
        // protocol. engineLines_ is set as soon as any line is taken.
        if (end.Interrupted && i == 0)
            AddProtocolAtTop(line);
        else
            AddProtocol(line);
        engineLines_ = true;
    }
}

bool TBatchRun::RunUpdate694() {
    // No Update694gbl setting means there is nothing to do, and the result is true.
    const std::string name = state_.Settings.Text(Key("Update694gbl"));
    if (name.empty())
        return true;
    TStringList job;
    if (!ReadJobFile(database_, WithJobExtension(name), job)) {
        MissingJob(name);
        return false;
    }
    // The follow-up job runs over the run's records with no parameter; the flag is restored after
    // it.
    const bool had = hasParameter_;
    hasParameter_ = false;
    PlainRun(job, mfns_);
    hasParameter_ = had;
    return true;
}

bool TBatchRun::RunArchive() {
    // The parameter's ^U subfield gives the years and ^1 the flag. Flag "1" turns actualization
    // off for the tag-692 recomputation.
    const std::string years = GetSubfield(valueUtf8_, "U");
    const std::string flag = GetSubfield(valueUtf8_, "1");
    // Half-year code "0" means autumn; any other code is named spring in the question.
    const bool autumn = state_.HalfYearCode == "0";
    const QString text = QStringLiteral("В архив данные ") +
                         (autumn ? QStringLiteral("осеннего") : QStringLiteral("весеннего")) +
                         QStringLiteral(" семестра ") + QString::fromUtf8(years) +
                         QStringLiteral(" годов. Выполнить?");
    if (msgbox::question(MessageCaption(138), text) != msgbox::Yes)
        return false;
    RecomputeLines(692, flag != "1", years, false);
    // After the archive, the progress is reset and the 694 update runs.
    if (TGlobalCorrectionView *view = host_.CorrectionView())
        view->SetProgress(0);
    return RunUpdate694();
}

bool TBatchRun::RunRecompute() {
    // The years default to Years(). When DatFinOs is set and the DAT693Wss worksheet can be read,
    // the user checks them as "^U<years>"; a non-empty ^U answer replaces them, and Cancel ends
    // the run.
    std::string years = Years();
    auto &s = state_.Settings;
    const std::string yearsSheet = s.Text(Key("DAT693Wss"));
    // A year end of its own makes the years worth checking.
    if (!s.Text(Key("DatFinOs")).empty() && specialReadableSheet(database_, yearsSheet)) {
        std::string value = "^U" + years;
        if (!host_.EditWorksheetParameter(yearsSheet, database_,
                                          QStringLiteral("Проверьте годы обучения!"), value))
            return false;
        if (!GetSubfield(value, "U").empty())
            years = GetSubfield(value, "U");
    }
    const std::string kkoSheet = s.Text(Key("WssFor693"));
    // The KKO flags are written to the WssFor693 worksheet's value and read back from it into the
    // settings after OK.
    if (s.On(Key("PrModeCalcKKO")) && specialReadableSheet(database_, kkoSheet)) {
        std::string value = KKOFlagSubfields(s);
        if (!host_.EditWorksheetParameter(kkoSheet, database_,
                                          QStringLiteral("При подсчете студентов использовать... "),
                                          value))
            return false;
        TakeKKOFlagSubfields(value, s);
    }
    // Reader keys are emptied before the tag-693 recomputation runs with key collection on.
    state_.Provision.ReaderKeys.Clear();
    RecomputeLines(693, state_.BatchActualization, years, true);
    return RunUpdate694();
}

bool TBatchRun::WriteServiceRecord(const TLinkValueParameter &parameter, int &mfn) {
    // The service record's key is the prefix alone. A search that fails is no
    // answer: a second service record would be made.
    const TSearchTermValue key = SearchTerm(state_.Settings.Text(Key("PrefRecGlob")), {});
    std::vector<int> hits;
    // When the key is not Ok, no search is sent, hits stays empty and a new record is built.
    if (std::string code; key.Ok() && !SearchMfns(database_, key, 1, hits, &code)) {
        msgbox::warning(special140(), SearchFailedText(code, QStringLiteral("записей")));
        return false;
    }
    TStringList record;
    if (hits.empty() || RequestReadRecord(database_, hits.front(), false, record) != 1 ||
        GetRecordMfn(record) <= 0) {
        record.Clear();
        InitNewRecord(record);
        AddField(record, 920, 0, "GLOB");
    }
    // Each pass empties the first 991 found; the loop relies on an emptied field no longer being
    // found.
    for (int n; (n = FindFieldOccurrence(record, 991, 1)) > 0;)
        SetFieldValue(record, n, std::string());
    AddField(record, 991, 0, AnsiToUtf8Text(parameter.Field991()));
    if (special_ == TSpecialJob::ReplaceMarked) {
        for (int n; (n = FindFieldOccurrence(record, 992, 1)) > 0;)
            SetFieldValue(record, n, std::string());
        // For ReplaceMarked, the search key goes into 992 only when the item's value format is
        // "*"; for any other value, each record gets the key later through Per991.
        if (itemDelimVal_ == "*" && !searchKey_.empty())
            AddField(record, 992, 0, AnsiToUtf8Text(searchKey_));
    }
    TStringList answer;
    RequestWriteRecord(database_, false, state_.BatchActualization, record, answer);
    mfn = GetRecordMfn(record);
    if (answer.IsEmpty() || StrToIntOrZero(answer[0]) < 0 || mfn <= 0) {
        msgbox::warning(special140(), QStringLiteral("Проблема в служебной записи GLOB!"));
        return false;
    }
    return true;
}

bool TBatchRun::RunReplace() {
    TLinkValueParameter parameter;
    // Result 1 ends the run without a message, 2 and 3 warn, and any other result goes on.
    switch (SplitLinkValueParameter(Utf8ToAnsiText(valueUtf8_), parameter)) {
    case 1:
        return false;
    case 2:
        msgbox::warning(special140(), QStringLiteral("Нет значения для замены!"));
        return false;
    case 3:
        msgbox::warning(special140(), QStringLiteral("Введено более одной пары значений!"));
        return false;
    default:
        break;
    }
    int serviceMfn = 0;
    if (!WriteServiceRecord(parameter, serviceMfn))
        return false;
    // The job carries its parameter in the service record, not in every record.
    hasParameter_ = false;
    if (special_ == TSpecialJob::ReplaceMarked)
        return RunReplaceMarked(serviceMfn);
    // Replace runs the job once over the service record alone. The query and filter are cleared so
    // that only this list is left.
    TStringList one;
    one.Add("1");
    one.Add(std::to_string(serviceMfn));
    query_.Clear();
    filter_.Clear();
    PlainRun(job_, one);
    return true;
}

bool TBatchRun::RunReplaceMarked(int serviceMfn) {
    TStringList lines;
    // The job's first line is replaced by "0", and the remaining lines are sent in UTF-8 over the
    // service record.
    lines.Add("0");
    for (int i = 1; i < job_.Count(); ++i)
        lines.Add(AnsiToUtf8Text(job_[i]));
    TStringList one;
    one.Add("1");
    one.Add(std::to_string(serviceMfn));
    // "&" closes the command: the server runs no autoinput after the job.
    const TProtForms forms(lines);
    TProtRun run;
    run.Autoinput = false;
    TServerProtLines server(forms, run);
    // The service record is read before the request, and the answered records after it;
    // TakeJobLines uses both through server.
    server.ReadBefore(database_, one);
    TStringList answer;
    const int result = RequestGlobalCorrection(database_, true, InlineJobText(lines), {}, 0, 0,
                                               std::string(), one, false, false, answer);
    TStringList protocol;
    std::vector<TRecordProtocol> answered;
    ParseGlobalCorrectionProtocol(answer, &protocol, answered, false, true);
    for (const auto &line : protocol)
        AddProtocol(AnsiToWide(line.text));
    // Refused, the job named no task: the run ends with the server's code.
    if (QString why; CorrectionRefused(result, answer, why)) {
        msgbox::error(special140(), QStringLiteral("Задание ") + AnsiToWide(jobName_) +
                                        QStringLiteral(" не выполнено: ") + why);
        return false;
    }
    // The answered records are read only for a correction that was not refused.
    server.ReadAnswered(database_, answered);
    TAnswerJobLines taken;
    TakeJobLines(answered, forms, server, taken);
    for (const std::string &refusal : taken.Refusals)
        AddProtocol(QString::fromStdString(refusal));
    for (const auto &line : taken.Protocol)
        AddProtocol(QString::fromUtf8(line.text));
    // Only what the job itself writes may shape the follow-up's query.
    const TCheckedFollowUps checked = CheckFollowUpLines(taken.FollowUps, TaskQueryShape(lines));
    for (const std::string &refusal : checked.Refusals)
        AddProtocol(QString::fromStdString(refusal));
    const std::vector<TCheckedFollowUp> &tasks = checked.Accepted;
    // With no accepted follow-up, or one that names no task, a protocol line is written and the
    // run still counts as done.
    if (tasks.empty() || tasks.front().Params.Task.empty()) {
        AddProtocol(QStringLiteral("Задание не назвало задачу замены"));
        return true;
    }
    const TTaskParams &first = tasks.front().Params;
    TStringList task;
    const std::string taskName = WithJobExtension(first.Task);
    if (!ReadJobFile(database_, taskName, task)) {
        MissingJob(taskName);
        return false;
    }
    // Its records: the marked ones, or the hits of the last follow-up's query.
    std::vector<int> records;
    std::string code;
    // The batch list takes precedence over the pane's marks.
    TIntList marked = batch_.BatchMfns.Count() > 0 ? batch_.BatchMfns : markedOf(state_);
    for (int i = 0; i < marked.Count(); ++i)
        records.push_back(marked.Get(i));
    // The search is sent only when nothing is marked. It uses the last accepted follow-up's query,
    // upper-cased, and count 0 reads every hit.
    if (records.empty() &&
        !SearchMfns(database_, tasks.back().Query.UpperCased(), 0, records, &code)) {
        // Part of the records would be changed and the run shown as done.
        msgbox::error(special140(), QStringLiteral("Задание ") + AnsiToWide(taskName) +
                                        QStringLiteral(" не выполнено. ") +
                                        SearchFailedText(code, QStringLiteral("записей")));
        return false;
    }
    // One entry per record: the first follow-up's V991, plus, when the value format is neither "*"
    // nor empty, "^X<delimiter>^Y" and the first line of that record's format. For example,
    // delimiter "A" and output "B12\nx" append "^XA^YB12".
    batch_.Per991.Clear();
    for (int mfn : records) {
        std::string text = first.V991;
        if (itemDelimVal_ != "*" && !itemDelimVal_.empty()) {
            const std::string out = FormatOne(database_, mfn, itemDelimVal_);
            text += "^X" + AnsiToUtf8Text(itemDelim_) + "^Y" + out.substr(0, out.find('\n'));
        }
        batch_.Per991.AddObject(text, mfn);
    }
    // A count line followed by the MFNs, the same shape that RecomputeLines reads from mfns_.
    TStringList list;
    list.Add(std::to_string(records.size()));
    for (int mfn : records)
        list.Add(std::to_string(mfn));
    query_.Clear();
    filter_.Clear();
    jobName_ = taskName;
    job_ = task;
    // The task must take no parameter; otherwise message 611 is shown and nothing runs, although
    // jobName_ and job_ already hold the task.
    if (JobParameterCount(job_) != 0) {
        msgbox::warning(special140(), MessageTable().Message(611));
        return false;
    }
    // A search with no hits runs nothing and still returns true.
    if (!records.empty())
        PlainRun(job_, list);
    return true;
}

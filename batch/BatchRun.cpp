/*
 * Runs one batch correction job for the batch-job window. TBatchRun::Run resolves the job name,
 * detects special jobs from the settings names, reads the job file and opens the protocol.
 * RunOpened then asks the parameter, chooses the records, and either runs the plain job through
 * the global-correction engine or hands over to RunSpecial, after which Finish reports.
 * TBatchState carries the MFNs and per-record 991 texts that PrepareBatchJob sets up, and it
 * receives the on-screen protocol; a file protocol is buffered and written once by CloseFile.
 * TBatchJobHost supplies the dialogs and the correction view.
 */
#include "BatchRun.h"
#include "BatchRunInternal.h"

#include "batch/BatchServer.h"
#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/SafeFile.h"
#include "main/BooksState.h"
#include "main/GlobalCorrection.h"
#include "main/WorkstationSettings.h"
#include "server/ServerFiles.h"
#include "services/OperationLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString wide(const std::string &utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// MFNs are de-duplicated in first-seen order, and the per-record 991 texts survive only with
// keep991. The protocol is emptied so that no lines from an earlier job carry over.
void PrepareBatchJob(TBatchState &batch, const std::string &database, const std::string &jobName,
                     const std::vector<int> &mfns, bool showProtocolWindow, bool keep991) {
    batch.BatchMfns.Clear();
    for (int mfn : mfns)
        if (batch.BatchMfns.IndexOf(mfn) < 0)
            batch.BatchMfns.Add(mfn);
    if (!keep991)
        batch.Per991.Clear();
    batch.JobDatabase = database;
    batch.CurrentJobName = jobName;
    batch.ProtocolMode = 0;
    batch.ShowProtocolWindow = showProtocolWindow;
    batch.Protocol.clear();
}

// Success means only that the server returned some lines; their content is not checked here.
bool ReadJobFile(const std::string &database, const std::string &name, TStringList &job) {
    job.Clear();
    GetServerTextFile("10", database, name, job);
    return !job.IsEmpty();
}

// Picks the search for a job without explicit MFNs. It uses the link pane's query when that pane's
// query flag is on, the marked-term query when a side pane shows its list, or else the pane's
// table query with that side's filter. Without a query, mfns becomes "0","0","0", the
// whole-database form.
void BatchRecordSet(const TBooksState &state, const TPaneView &view, TSearchQuery &query,
                    TSequentialCondition &filter, TStringList &mfns) {
    query.Clear();
    filter.Clear();
    if (view.Pane == kLinkPane) {
        if (state.Pane(kLinkPane).QueryFlag && !state.Link.Query.IsEmpty()) {
            query = state.Link.Query;
            filter = state.Link.BriefFilter;
        }
    } else if (view.Pane == kLeftPane || view.Pane == kRightPane) {
        const bool left = view.Pane == kLeftPane;
        if (view.ListShown) {
            query = state.Marks[static_cast<std::size_t>(view.Pane)].MarkedTermQuery;
        } else if (const TSearchTermValue table = TableQuery(view.ItemPrefix); table.Ok()) {
            query = table;
            filter = TableFilterFormat(left ? state.Views.LeftFilter : state.Views.RightFilter);
        }
    }
    mfns.Clear();
    if (query.IsEmpty())
        for (const char *line : {"0", "0", "0"})
            mfns.Add(line);
}

// The database is the one PrepareBatchJob stored, or the current pane record's database when none
// was stored.
TBatchRun::TBatchRun(TBooksState &state, TBatchState &batch, TBatchJobHost &host,
                     const TBatchRunOptions &options)
    : state_(state), batch_(batch), host_(host), options_(options),
      database_(batch.JobDatabase.empty() ? state.CurrentPaneRecord().DbName : batch.JobDatabase),
      mode_(options.ProtocolMode) {}

// In file mode, lines that arrive before OpenProtocol has opened the buffer are dropped.
void TBatchRun::AddProtocol(const QString &line) {
    if (mode_ == kProtocolToFile) {
        if (fileOpen_)
            fileLines_ << line;
    } else {
        // Only the lines shown are limited: the file takes every line.
        AddScreenProtocolLine(batch_.Protocol, line, state_.Settings.Int(Key("MaxSizeLog")));
    }
}

void TBatchRun::AddProtocolAtTop(const QString &line) {
    if (mode_ == kProtocolToFile) {
        if (fileOpen_)
            fileLines_.prepend(line);
    } else {
        batch_.Protocol.prepend(line);
    }
}

void TBatchRun::ErrorBox(const QString &text) {
    msgbox::error(MessageCaption(140), text);
}

void TBatchRun::MissingJob(const std::string &name) {
    ErrorBox(MessageTable().Message(139) + " " + AnsiToWide(database_) + "\\" + AnsiToWide(name));
}

// Returns false only when a question (text ending in "?") is answered other than Yes. Run and
// Finish pass the configured texts for before and after the job.
bool TBatchRun::ShowGridText(const QString &text) {
    if (text.isEmpty())
        return true;
    if (text.endsWith(u'?'))
        return msgbox::question(MessageCaption(138), text) == msgbox::Yes;
    // Any other text is a plain box: no icon, OK alone.
    msgbox::show({MessageCaption(138), text, msgbox::NoIcon, msgbox::Ok, msgbox::Ok});
    return true;
}

// Returns false on a bad header, a cancelled dialog, or a value JobLiteral refuses. The worksheet
// starts from prepared, the value the special preconditions produced. The UTF-8 copy is kept for
// ComposeBatchJob, and the 8-bit copy is substituted into the job, which also drops the header.
bool TBatchRun::AskParameter(std::string prepared) {
    hasParameter_ = false;
    const int count = JobParameterCount(job_);
    if (count < 0) {
        msgbox::warning(MessageCaption(140, false), MessageTable().Message(611));
        return false;
    }
    if (count == 0)
        return true;
    const std::string how = job_.Count() > 1 ? job_[1] : std::string();
    const QString caption = AnsiToWide(job_.Count() > 2 ? job_[2] : std::string());
    std::string value8;
    switch (ParameterSourceOf(how)) {
    case TParameterSource::Worksheet: {
        std::string value = prepared;
        if (!host_.EditWorksheetParameter(how, database_, caption, value))
            return false;
        valueUtf8_ = value;
        value8 = Utf8ToAnsiText(value);
        break;
    }
    case TParameterSource::Menu: {
        std::string value;
        if (!host_.ChooseMenuValue(how, job_.Count() > 2 ? caption : QString(), value))
            return false;
        valueUtf8_ = value;
        value8 = Utf8ToAnsiText(value);
        break;
    }
    case TParameterSource::Literal:
        value8 = how;
        valueUtf8_ = AnsiToUtf8Text(how);
        break;
    }
    // The value goes into a literal of the job and into its lines.
    if (const TJobLiteralValue literal = JobLiteral(value8); !literal.Ok()) {
        msgbox::warning(MessageCaption(140, false), ValueRefusalText(literal, false));
        return false;
    }
    SubstituteJobParameter(job_, value8);
    hasParameter_ = true;
    return true;
}

// Fills mfns_, query_ and filter_. Explicit MFNs win and are listed count first; for example, {12,
// 40} gives "2","12","40".
bool TBatchRun::ChooseRecords() {
    // Clears a stop flag left from earlier so this run starts uninterrupted.
    state_.BatchInterrupt = 0;
    if (TGlobalCorrectionView *view = host_.CorrectionView())
        view->ShowProgressBar();
    mfns_.Clear();
    query_.Clear();
    filter_.Clear();
    if (batch_.BatchMfns.Count() > 0) {
        mfns_.Add(std::to_string(batch_.BatchMfns.Count()));
        for (int i = 0; i < batch_.BatchMfns.Count(); ++i)
            mfns_.Add(std::to_string(batch_.BatchMfns.Get(i)));
        return true;
    }
    BatchRecordSet(state_, batch_.SelectedView, query_, filter_, mfns_);
    // The replacements run over the service record or the picked disciplines,
    // never over the pane's records: those are neither listed nor asked for,
    // so a filter that keeps none of them does not stop the job.
    if (special_ == TSpecialJob::Replace || special_ == TSpecialJob::ReplaceMarked ||
        special_ == TSpecialJob::ReplaceContingent)
        return true;
    if (!query_.IsEmpty() && !filter_.IsEmpty()) {
        // The engine runs over every hit of a search; the records the pane's
        // filter keeps are the ones shown and counted, so they are listed.
        std::vector<int> kept;
        std::string code;
        if (!FilteredMfns(database_, query_, filter_, kept, code)) {
            ErrorBox(QStringLiteral("Не удалось отобрать записи для задания: код ") +
                     QString::fromStdString(code));
            return false;
        }
        // The search is replaced by the explicit list, so PlainRun later passes MfnList instead of
        // a query.
        query_.Clear();
        filter_.Clear();
        mfns_.Clear();
        mfns_.Add(std::to_string(kept.size()));
        for (int mfn : kept)
            mfns_.Add(std::to_string(mfn));
        if (kept.empty()) {
            msgbox::warning(MessageCaption(140, false), MessageTable().Message(301));
            return false;
        }
        return true;
    }
    // WholeDatabaseConfirmed lets a caller that already asked skip this question.
    if (query_.IsEmpty() && !options_.WholeDatabaseConfirmed) {
        // A job over every record of the database always asks first.
        const QString text =
            QStringLiteral("Выполнить корректировку для всей БД ") + AnsiToWide(database_) + "?";
        if (msgbox::question(MessageCaption(138), text) != msgbox::Yes)
            return false;
    }
    return true;
}

// Writes only when the show_glob_task setting is on. The trace holds the MFN list, a heading and
// the composed lines converted back to 8-bit, and it goes to a work-folder file named "!" plus the
// job name.
void TBatchRun::WriteTrace(const std::string &name, const TStringList &jobLines) {
    if (!state_.Settings.On(Key("show_glob_task")))
        return;
    TStringList lines;
    lines.AddStrings(mfns_);
    lines.Add(Utf8ToAnsiText("Задание:"));
    for (const auto &line : jobLines)
        lines.Add(Utf8ToAnsiText(line.text));
    WriteWorkFolderTrace(QString::fromUtf8("!") + AnsiToWide(name), lines);
}

int TBatchRun::PlainRun(const TStringList &job, const TStringList &mfns) {
    // A record whose own text cannot stand in the job's literal is left out
    // with a line that says why; the others run.
    TStringList per991 = batch_.Per991;
    const std::vector<TRefused991> refused = TakeRefused991(per991);
    for (const TRefused991 &r : refused)
        AddProtocol(QStringLiteral("MFN %1: ").arg(r.Mfn) + ValueRefusalText(r.Refused, true));
    const TStringList lines = ComposeBatchJob(job, hasParameter_, valueUtf8_, per991);
    WriteTrace(jobName_, lines);
    TGlobalCorrectionJob run;
    run.PortionSize = state_.Settings.Int(Key("MaxPortionGlob"));
    run.Database = database_;
    run.Actualize = state_.BatchActualization;
    run.JobText = InlineJobText(lines);
    run.Query = query_;
    run.Format = filter_.Text();
    // A list holding only its count, such as "0" after every record was refused, leaves nothing to
    // run, so the engine is not called; with a query, the list is not used.
    TStringList list = WithoutRefusedRecords(mfns, refused);
    if (query_.IsEmpty() && list.Count() == 1)
        return 0;
    // The engine gets either the search or the list, never both; the pointer refers to the local
    // list, which lives until the call returns.
    run.MfnList = query_.IsEmpty() ? &list : nullptr;
    run.ThirdFlag = false;
    run.Autoin = options_.Autoin;
    run.ProtocolMode = mode_;
    run.JobProtocolOnly = options_.JobProtocolOnly;
    TStringList protocol, errors;
    const int result =
        ExecuteGlobalCorrection(state_, host_.CorrectionView(), run, protocol, &errors);
    TakeEngineLines(protocol, errors);
    // After a job whose name before the first dot is SETKMI, run on a database other than the
    // NameVUZ and NameRdr ones, the user gets a reminder.
    if (!sameName(database_, state_.Settings.Text(Key("NameVUZ"))) &&
        !sameName(database_, state_.Settings.Text(Key("NameRdr"))) &&
        sameName(jobName_.substr(0, jobName_.find('.')), "SETKMI"))
        msgbox::information(MessageCaption(138),
                            QStringLiteral("Следует заново выполнить формирование ККО!"));
    return result;
}

// engineLines_ records that the engine reported something; Finish uses it to decide on the
// protocol window and the bare done message.
void TBatchRun::TakeEngineLines(const TStringList &protocol, const TStringList &errors) {
    for (const auto &line : protocol) {
        // A follow-up that ran nothing is among the errors too: said once, with them.
        if (errors.IndexOf(Utf8ToAnsiText(line.text)) >= 0)
            continue;
        AddProtocol(wide(line.text));
        engineLines_ = true;
    }
    for (const auto &line : errors) {
        AddProtocol(AnsiToWide(line.text));
        engineLines_ = true;
    }
}

// The protocol window is shown only when requested, non-empty, and either in on-screen mode or
// with engine output. With no protocol and no engine lines, message 811 is shown alone.
void TBatchRun::Finish() {
    const QString caption927 = MessageTable().Message(927);
    if (batch_.ShowProtocolWindow && !batch_.Protocol.isEmpty() &&
        (mode_ == kProtocolOnScreen || engineLines_)) {
        host_.ShowProtocol(caption927, batch_.Protocol);
        WriteOperationLog(927, QString(), batch_.Protocol);
    }
    // The protocol file is written before the run is said to be done, and
    // the box names it; a file that could not be written has said so instead.
    if (mode_ == kProtocolToFile) {
        if (CloseFile())
            msgbox::warning(MessageCaption(138, false),
                            MessageTable().Message(811) +
                                QStringLiteral("\nПротокол записан в файл ") + fileName_);
    } else if (mode_ == kProtocolNone && !engineLines_) {
        msgbox::warning(MessageCaption(138, false), MessageTable().Message(811));
    }
    ShowGridText(options_.TextAfter);
}

// fileOpen_ is cleared first, so the second CloseFile in Run does nothing and the file is written
// once. Lines are converted to 8-bit with CRLF endings, and the function returns true only when
// the save succeeded.
bool TBatchRun::CloseFile() {
    if (mode_ != kProtocolToFile || !fileOpen_)
        return false;
    fileOpen_ = false;
    std::string bytes;
    for (const QString &line : fileLines_)
        bytes += WideToAnsi(line) + "\r\n";
    if (SaveFileSafely(fileName_, bytes))
        return true;
    msgbox::error(MessageCaption(140),
                  QStringLiteral("Не удалось записать протокол в файл ") + fileName_);
    return false;
}

// The heading names the job, the run date as yyyyMMdd and the database. In file mode, an empty
// choice cancels the run. Only the file-name part of the choice is kept, placed in the work
// folder, with ".txt" added unless it already occurs anywhere in the name.
bool TBatchRun::OpenProtocol() {
    const QString day = options_.Today.toString(QStringLiteral("yyyyMMdd"));
    const QString second = QStringLiteral("Сообщения задания ") + AnsiToWide(jobName_) +
                           QStringLiteral(" от ") + day + QStringLiteral(", база данных ") +
                           AnsiToWide(database_);
    if (mode_ != kProtocolToFile) {
        batch_.Protocol << second;
        return true;
    }
    const QString chosen = host_.ProtocolFileName();
    if (chosen.isEmpty())
        return false;
    QString name = QFileInfo(chosen).fileName();
    if (!name.contains(QStringLiteral(".txt")))
        name += QStringLiteral(".txt");
    fileName_ = QDir(WorkFolder()).filePath(name);
    fileOpen_ = true;
    fileLines_ << MessageTable().Message(927) + " - " + day << second << QStringLiteral(" ");
    return true;
}

// Every early exit returns 0 before any record is touched. A Recompute job reads no job file.
// CloseFile after RunOpened writes a file protocol even when the run stopped partway.
int TBatchRun::Run() {
    jobName_ = TrimRightBlanks(options_.JobName);
    if (jobName_.empty())
        return 0;
    if (!ShowGridText(options_.TextBefore))
        return 0;
    jobName_ = WithJobExtension(jobName_);
    // Every default is overwritten from the settings, so an empty setting turns that special job
    // off, since empty names never match.
    TSpecialJobNames names;
    const auto &s = state_.Settings;
    names.Archive = s.Text(Key("GlobArhiv"));
    names.Recompute = s.Text(Key("GlobForm693"));
    names.Delete = s.Text(Key("GlobDel"));
    names.Replace = s.Text(Key("GlobRep"));
    names.ReplaceGroup = s.Text(Key("GlobRepGr"));
    names.ReplaceMarked = s.Text(Key("GlobRepMark"));
    names.ReplaceContingent = s.Text(Key("GlobRepCont"));
    names.Prolong = s.Text(Key("GlobRepWP"));
    special_ = SpecialJobOf(jobName_, names);
    std::string prepared;
    if (!SpecialPreconditions(prepared))
        return 0;
    if (special_ != TSpecialJob::Recompute) {
        if (!ReadJobFile(database_, jobName_, job_)) {
            MissingJob(jobName_);
            return 0;
        }
    }
    if (!OpenProtocol())
        return 0;
    const int finished = RunOpened(prepared);
    CloseFile();
    return finished;
}

// Recompute skips the parameter question. After a plain run, 1 is returned whatever the engine's
// result; a special job returns 0 when RunSpecial fails, without calling Finish.
int TBatchRun::RunOpened(const std::string &prepared) {
    if (special_ != TSpecialJob::Recompute && !AskParameter(prepared))
        return 0;
    if (!ChooseRecords())
        return 0;
    if (special_ == TSpecialJob::None) {
        PlainRun(job_, mfns_);
    } else if (!RunSpecial()) {
        return 0;
    }
    Finish();
    return 1;
}

int RunBatchJob(TBooksState &state, TBatchState &batch, TBatchJobHost &host,
                const TBatchRunOptions &options) {
    TBatchRun run(state, batch, host, options);
    const int result = run.Run();
    // The progress bar is reset after every run, finished or not.
    if (TGlobalCorrectionView *view = host.CorrectionView())
        view->SetProgress(0);
    // A stop the user pressed ends with its run: a later recomputation or
    // job that only reads the flag is not stopped by it.
    state.BatchInterrupt = 0;
    return result;
}

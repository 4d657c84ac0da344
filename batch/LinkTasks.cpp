/*
 * Runs the link task. It takes the records from the marked list or the selected pane, reads the
 * record kind from field 920 and the job the link menu pairs with that kind, and sends the job to
 * the server through RunGlobalCorrection. Records of other databases first go through the host's
 * link recomputation, then, when the settings allow, the readers whose keys ReaderKeys holds
 * afterwards are linked. Discipline records can instead go through LinkDisciplineContingents,
 * which links each discipline's contingents and writes missing ones as new records. Every step
 * writes to a TLinkProtocol; by mode it sends lines to the window, to a file's lines or nowhere,
 * and it keeps the unfinished lines for the closing message.
 */
#include "LinkTasks.h"

#include "batch/BatchJobs.h"
#include "batch/BatchRun.h"
#include "batch/BatchServer.h"
#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/SafeFile.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/GlobalCorrection.h"
#include "main/Subsystems.h"
#include "main/WorkstationSettings.h"
#include "server/Commands.h"
#include "services/OperationLog.h"
#include "services/SearchHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace {

std::vector<std::string> outputLines(const std::string &text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // Using <= lets the end of the text give a last piece: "a\n" gives "a" and "", and an empty
    // text gives one empty line.
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// The job's lines without a leading "!": 8-bit text the server takes as it is.
std::string plainJobText(const TStringList &lines) {
    return InlineJobText(lines).substr(1);
}

void runLinkJob(TBooksState &state, TLinkTaskHost &host, const std::string &database,
                const std::string &jobText, const TSearchQuery &query, TStringList *mfns,
                bool progress, TLinkProtocol &protocol) {
    TGlobalCorrectionJob run;
    run.PortionSize = state.Settings.Int(Key("MaxPortionGlob"));
    run.Database = database;
    run.Actualize = state.Settings.On(Key("RecUpdif"));
    run.JobText = jobText;
    run.Query = query;
    // The MFN list is passed only when there is no query; a query picks the records itself.
    run.MfnList = query.IsEmpty() ? mfns : nullptr;
    run.ThirdFlag = true;
    run.Autoin = true;
    run.ProtocolMode = protocol.Mode();
    TStringList lines, errors;
    // The correction view shows progress only when asked; the runs made per discipline pass false.
    RunGlobalCorrection(state, progress ? host.CorrectionView() : nullptr, run, lines, &errors);
    for (const auto &line : lines)
        // A follow-up that ran nothing is among the errors too: said once, with them.
        if (errors.IndexOf(Utf8ToAnsiText(line.text)) < 0)
            protocol.AddData(QString::fromUtf8(line.text));
    for (const auto &line : errors)
        protocol.AddUnfinished(AnsiToWide(line.text));
}

// Whether a record the query finds names the contingent in field 68 (A N C V
// O F equal). False, with the server's code, when a search fails.
bool contingentFound(const std::string &database, const TSearchQuery &query,
                     const TDisciplineContingent &c, bool &found, std::string &code) {
    found = false;
    // The hits are counted first: with no hits the contingent is absent, and no record is fetched.
    const int hits = CountHits(database, query, &code);
    if (hits < 0)
        return false;
    if (hits == 0)
        return true;
    TStringList answer;
    const int request = RequestSearch(database, query, 0, 1, "(v68/)", answer);
    // Success needs a request result of 1 and a "0" in the first line, with the hit lines from
    // index 2 on; anything else becomes the server's code for the failure text.
    if (request != 1 || answer.Count() < 2 || answer[0] != "0") {
        code = ServerAnswerCode(request, answer);
        return false;
    }
    for (int h = 2; h < answer.Count() && !found; ++h) {
        const std::string &hit = answer[h];
        // The text after the first "#" is the formatted field 68; a line without "#" is taken
        // whole.
        const std::size_t hash = hit.find('#');
        const std::string text =
            DecodeLineBreaks(hash == std::string::npos ? hit : hit.substr(hash + 1));
        for (std::string line68 : outputLines(text)) {
            // A trailing "\r" is cut before matching.
            if (!line68.empty() && line68.back() == '\r')
                line68.pop_back();
            if (c.Matches(line68))
                found = true;
        }
    }
    return true;
}

// The list runLinkJob receives when a run names no MFNs; runLinkJob passes it on only when the
// query is empty.
TStringList wholeDatabase() {
    TStringList mfns;
    for (const char *line : {"0", "0", "0"})
        mfns.Add(line);
    return mfns;
}

// The parameter header of a link job asked with its worksheet (lines 0 to 2).
// False when the dialog was cancelled or the value cannot go into the job:
// the run then ends and nothing is sent.
bool askLinkParameter(TBatchState &batch, TLinkTaskHost &host, const std::string &database,
                      TStringList &job) {
    if (job.Count() < 2 || StrToIntOrZero(job[0]) <= 0 ||
        ParameterSourceOf(job[1]) != TParameterSource::Worksheet)
        return true;
    std::string value;
    const QString caption = AnsiToWide(job.Count() > 2 ? job[2] : std::string());
    if (!host.EditWorksheetParameter(job[1], database, caption, value))
        return false;
    // The editor's value is UTF-8 and the job is 8-bit, so the value is converted before the
    // literal check.
    const std::string parameter = Utf8ToAnsiText(value);
    if (const TJobLiteralValue literal = JobLiteral(parameter); !literal.Ok()) {
        msgbox::warning(MessageCaption(140, false), ValueRefusalText(literal, false));
        return false;
    }
    batch.LinkTaskParameter = parameter;
    // This repeats the literal check, which has just passed, and replaces the header with the
    // field-991 statements.
    ApplyLinkParameter(job, parameter);
    return true;
}

} // namespace

TLinkProtocol::TLinkProtocol(QStringList &window, int mode, int maxLines)
    : window_(window), mode_(mode), maxLines_(maxLines) {}

// Any mode other than file or screen drops the line.
void TLinkProtocol::Add(const QString &line) {
    if (mode_ == kProtocolToFile)
        file_ << line;
    else if (mode_ == kProtocolOnScreen)
        window_ << line;
}

void TLinkProtocol::AddAtTop(const QString &line) {
    if (mode_ == kProtocolToFile)
        file_.prepend(line);
    else if (mode_ == kProtocolOnScreen)
        window_.prepend(line);
}

void TLinkProtocol::AddUnfinished(const QString &line) {
    // The line is kept even when the mode drops it, so the closing message can still list it.
    unfinished_ << line;
    Add(line);
}

void TLinkProtocol::AddData(const QString &line) {
    if (mode_ == kProtocolToFile) {
        file_ << line;
        return;
    }
    if (mode_ == kProtocolOnScreen)
        AddScreenProtocolLine(window_, line, maxLines_);
}

std::string LinkTaskJob(const TStringList &menu, const std::string &kind, bool firstWins,
                        bool prefixOnly) {
    std::string job;
    // Pairs are read two lines at a time. An odd last line is ignored, and a kind line starting
    // with "*" ends the menu.
    for (int i = 0; i + 1 < menu.Count(); i += 2) {
        const std::string &first = menu[i];
        if (!first.empty() && first[0] == '*')
            break;
        const bool match = prefixOnly ? startsWithNoCase(first, kind) : sameName(first, kind);
        if (!match)
            continue;
        job = menu[i + 1];
        // Without firstWins each match overwrites job, so the last matching pair wins: with the
        // pairs "RDR1" a and "RDR2" b, the prefix "RDR" gives "b".
        if (firstWins)
            break;
    }
    if (job.empty())
        return job;
    // A prefix lookup adds ".gbl" only when the name has no dot: "b" becomes "b.gbl", while "b.x"
    // stays as it is. A whole-name lookup goes through WithJobExtension.
    if (prefixOnly)
        return job.find('.') == std::string::npos ? job + ".gbl" : job;
    return WithJobExtension(job);
}

bool ApplyLinkParameter(TStringList &job, const std::string &parameter) {
    // With no parameter the job stays as read, and the call counts as done.
    if (parameter.empty())
        return true;
    const TJobLiteralValue literal = JobLiteral(parameter);
    // A refused literal leaves the job untouched and returns false.
    if (!literal.Ok())
        return false;
    // The three header lines that asked for the parameter are removed, or fewer if the job is
    // shorter.
    for (int i = 0; i < 3 && job.Count() > 0; ++i)
        job.Delete(0);
    TStringList head;
    // The new head deletes field 991 and adds one whose value is the literal, ahead of the job's
    // own statements.
    for (const char *line : {"0", "DEL", "991", "*", "", "", "ADD", "991", ""})
        head.Add(line);
    head.Add(literal.Text());
    head.Add("");
    head.AddStrings(job);
    job = head;
    return true;
}

void LinkDisciplineContingents(TBooksState &state, TLinkTaskHost &host, const std::string &database,
                               const std::vector<int> &mfns, const TStringList &job,
                               TLinkProtocol &protocol, const QDate &today) {
    const bool byGroup = state.Settings.On(Key("LinkGroup"));
    const std::string vuz = state.Settings.Text(Key("NameVUZ"));
    const bool trace = state.Settings.On(Key("show_glob_task"));
    // A stop set during the run ends the loop before the next record; records already linked stay
    // linked.
    for (std::size_t r = 0; r < mfns.size() && !state.BatchInterrupt; ++r) {
        const int mfn = mfns[r];
        host.ProcessMessages();
        // Percent of records begun: the third of four gives 75.
        host.SetRecordProgress(static_cast<int>((r + 1) * 100 / mfns.size()));
        host.ShowRecordMfn(mfn);
        const std::vector<std::string> lines =
            outputLines(FormatOne(database, mfn, "v3/if a(v5) then '###' else v5 fi/(v83/)"));
        // Without both lines no discipline key can be made, so the record is skipped with no
        // protocol line.
        if (lines.size() < 2)
            continue;
        const std::string discKey = DisciplineKey(lines[0], lines[1]);
        // The discipline's key goes into a literal of every job it sends.
        if (const TJobLiteralValue literal = JobLiteral(discKey); !literal.Ok()) {
            protocol.Add(QStringLiteral("MFN %1: ").arg(mfn) + ValueRefusalText(literal, true));
            continue;
        }
        std::vector<TDisciplineContingent> kept;
        // The queries of the contingents found, each once, in the order of their texts.
        std::map<std::string, TSearchQuery> foundQueries;
        std::map<std::string, TDisciplineContingent> fresh;
        for (std::size_t i = 2; i < lines.size() && !state.BatchInterrupt; ++i) {
            if (lines[i].empty())
                continue;
            host.ProcessMessages();
            for (const TDisciplineContingent &c : ContingentsOf83(lines[i])) {
                // Its key goes into a literal, its queries decide which
                // records the jobs run over: a value that cannot stand there
                // leaves the contingent out with a line that says why.
                const TJobLiteralValue key = JobLiteral(c.Key());
                const TSearchTermValue query = c.Query(byGroup);
                const TSearchTermValue newRecord = c.NewRecordQuery();
                const TServerValue *refused = nullptr;
                // The key, the search and the new-record search are checked in that order, and
                // only the first refusal is reported.
                for (const TServerValue *built : {&static_cast<const TServerValue &>(key),
                                                  &static_cast<const TServerValue &>(query),
                                                  &static_cast<const TServerValue &>(newRecord)})
                    if (!refused && !built->Ok())
                        refused = built;
                if (refused) {
                    protocol.Add(QStringLiteral("MFN %1: ").arg(mfn) +
                                 ValueRefusalText(*refused, true));
                    continue;
                }
                // Whether the contingent exists decides whether a record is
                // made: a search that fails is no answer.
                bool found = false;
                std::string code;
                if (!contingentFound(database, query, c, found, code)) {
                    protocol.AddUnfinished(QStringLiteral("MFN %1: ").arg(mfn) +
                                           SearchFailedText(code, QStringLiteral("контингента")));
                    continue;
                }
                // kept holds every usable contingent, found or not, and each one gets a 1001
                // statement in the linked job.
                kept.push_back(c);
                if (found)
                    foundQueries.emplace(query.Text(), query);
                else
                    fresh.emplace(c.Key(), c);
            }
        }
        // Contingents already present are linked in one job whose query joins their searches.
        // Because foundQueries is keyed by query text, two contingents with the same search add it
        // only once.
        if (!foundQueries.empty()) {
            TSearchQuery query;
            for (const auto &[text, found] : foundQueries)
                query += found;
            TStringList linked;
            // The job built here starts with its own "0" line, so the read job's first line is
            // skipped when its statements are appended in UTF-8.
            linked.Add("0");
            for (const TDisciplineContingent &c : kept)
                AppendAddStatement(linked, "1001", c.Key());
            AppendAddStatement(linked, "1069", discKey);
            for (int i = 1; i < job.Count(); ++i)
                linked.Add(AnsiToUtf8Text(job[i]));
            if (trace) {
                TStringList copy;
                copy.Add(query.Text());
                copy.AddStrings(linked);
                // The trace puts the query text above the job, and it is written only when this
                // linked job runs.
                WriteWorkFolderTrace(QStringLiteral("LinkDiscSelf.gbl"), copy);
            }
            TStringList whole = wholeDatabase();
            runLinkJob(state, host, database, InlineJobText(linked), query, &whole, false,
                       protocol);
        }
        // Absent contingents are keyed by their key, so a contingent named in several field-83
        // lines makes one new record.
        for (const auto &[key, c] : fresh) {
            if (state.BatchInterrupt)
                break;
            TStringList record;
            InitNewRecord(record);
            AddField(record, 920, 0, "VUZ");
            // Field 68 takes the key without its W subfield; W goes into field 69 instead, after
            // the discipline key.
            AddField(record, 68, 0, DeleteSubfield(key, "W"));
            AddField(record, 69, 0, discKey + "^W" + c.W);
            AddField(record, 907, 0,
                     "^A" + today.toString(QStringLiteral("yyyyMMdd")).toStdString() + "^B" +
                         AnsiToUtf8Text(state.Settings.Text(Key("FIO"))));
            TStringList answer;
            // The new record goes to the university database named in the settings, which can
            // differ from database.
            RequestWriteRecord(vuz, false, true, record, answer);
            if (answer.IsEmpty() || StrToIntOrZero(answer[0]) < 0) {
                protocol.AddUnfinished(QStringLiteral("Не удалось записать запись VUZ ") +
                                       QString::fromUtf8(key));
                continue;
            }
            TStringList whole = wholeDatabase();
            // The plain job, not the linked one, runs over the new record's search.
            runLinkJob(state, host, database, plainJobText(job), c.NewRecordQuery(), &whole, false,
                       protocol);
            protocol.AddData(QStringLiteral("Создана новая запись VUZ"));
        }
    }
    // Clears the record shown once the loop ends, whether or not it was stopped.
    host.ShowRecordMfn(0);
}

TSearchQuery LinkTaskQuery(const TBooksState &state, const TPaneView &view, TStringList &mfnTexts) {
    // The link pane uses its own query, and a pane that shows its list uses the query of its
    // marked terms.
    if (view.Pane == kLinkPane)
        return state.Link.Query;
    if (view.ListShown)
        return state.Marks[static_cast<std::size_t>(view.Pane)].MarkedTermQuery;
    // Rows of the right pane's table whose MFN object is positive are added to mfnTexts. The table
    // query from ItemPrefix is still returned, and it is empty when TableQuery refuses the prefix.
    if (view.Pane == kRightPane)
        if (const TGridAccess *grid = state.Views.RightTable.Grid)
            for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
                if (grid->Objects(0, row) > 0)
                    mfnTexts.Add(std::to_string(grid->Objects(0, row)));
    const TSearchTermValue table = TableQuery(view.ItemPrefix);
    return table.Ok() ? TSearchQuery(table) : TSearchQuery();
}

namespace {

// Returns 0 when the run ends before its job: no protocol file, a job file missing on the menu
// path, a parameter refused or cancelled, or a failed discipline search. Otherwise it returns 1,
// the case with no records included.
int runLinkTask(TBooksState &state, TBatchState &batch, TLinkTaskHost &host, int mode,
                const QDate &today) {
    // The window's lines and the mode are reset first, so a protocol that is shown holds this run
    // only.
    batch.Protocol.clear();
    batch.ProtocolMode = mode;
    const auto &s = state.Settings;
    TLinkProtocol protocol(batch.Protocol, mode, s.Int(Key("MaxSizeLog")));
    std::string database = state.CurrentPaneRecord().DbName;
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    QString fileName;
    if (mode == kProtocolToFile) {
        // Without a file the protocol asked for would be lost: the run ends
        // before it changes anything, as the batch-job window's does.
        const QString chosen = host.ProtocolFileName();
        if (chosen.isEmpty())
            return 0;
        // Only the file part of the chosen name is used, placed in the work folder. ".txt" is
        // appended unless the name already contains it anywhere: "log" gives "log.txt".
        QString name = QFileInfo(chosen).fileName();
        if (!name.contains(QStringLiteral(".txt")))
            name += QStringLiteral(".txt");
        fileName = QDir(WorkFolder()).filePath(name);
        protocol.FileLines() << MessageTable().Message(1046) + " - " + day;
    }
    const auto closeFile = [&] {
        // closeFile does nothing unless a file was chosen. It writes every line in 8-bit with CRLF
        // endings, and a failed save is reported without changing the result.
        if (fileName.isEmpty())
            return;
        std::string bytes;
        for (const QString &line : protocol.FileLines())
            bytes += WideToAnsi(line) + "\r\n";
        if (!SaveFileSafely(fileName, bytes))
            msgbox::error(MessageCaption(140),
                          QStringLiteral("Не удалось записать протокол в файл ") + fileName);
    };

    // Records: the marked ones, else what the selected pane shows. A shown
    // table's rows are this run's own list: the window's marked list stays as
    // it was opened, so a press after a run that ended early chooses its
    // records as the first press did.
    TSearchQuery query;
    TStringList rowMfns;
    // The pane's query is asked for only when no MFNs are marked, so rowMfns stays empty whenever
    // the marked list is used.
    if (batch.MarkedMfnTexts.IsEmpty())
        query = LinkTaskQuery(state, batch.SelectedView, rowMfns);
    std::vector<int> mfns;
    for (const auto &line : batch.MarkedMfnTexts.IsEmpty() ? rowMfns : batch.MarkedMfnTexts)
        if (StrToIntOrZero(line.text) > 0)
            mfns.push_back(StrToIntOrZero(line.text));
    if (mfns.empty() && query.IsEmpty()) {
        msgbox::warning(MessageCaption(140, false), MessageTable().Message(301));
        closeFile();
        return 1;
    }
    // The link menu (pairs: record kind, job name) is the one read at start-up
    // from the database then current, whichever pane the task runs over.
    const TStringList &menu = state.LinkMenu;
    // The kind is field 920 in capitals, taken from the first MFN or, when there are no MFNs, from
    // the query's first hit; a failed search gives an empty kind.
    const std::string kind =
        UpperCaseUtf8(mfns.empty() ? [&] {
            // The answer's hit line is already the output of "v920", its MFN taken off.
            TStringList answer;
            if (RequestSearch(database, query, 1, 1, "v920", answer) == 1 && answer.Count() > 2 &&
                answer[0] == "0")
                return answer[2];
            return std::string();
        }()
                                   : FormatOne(database, mfns.front(), "v920"));
    // With Handover the first matching menu pair wins, otherwise the last one does.
    std::string jobName = LinkTaskJob(menu, kind, batch.Handover);
    const bool university = sameName(database, s.Text(Key("NameVUZ")));
    const bool readers = sameName(database, s.Text(Key("NameRdr")));
    // Only databases that are neither the university's nor the readers' go through the
    // recomputation. After it their own job, query and MFNs are dropped, so the catalogue's menu
    // job never runs here.
    if (!university && !readers) {
        // Cleared before the recomputation, so only keys present after it are linked.
        state.Provision.ReaderKeys.Clear();
        if (TLinkCorrection *recompute = host.LinkCorrection()) {
            TStringList list, lines;
            for (int mfn : mfns)
                list.Add(std::to_string(mfn));
            recompute->SetJobName(jobName);
            const TLinkCorrectionEnd end = recompute->RunLinkCorrection(
                693, state.BatchActualization, AcademicYears(today, state.HalfYearCode), query,
                list, s.Text(Key("DefaultModeSpec")), true, lines);
            // A recomputation left part-done ends with the line that says so,
            // and the run is not said to be done; an interrupted one's first
            // line goes above the protocol's earlier lines.
            for (int i = 0; i < lines.Count(); ++i) {
                const QString line = AnsiToWide(lines[i]);
                if (end.Interrupted && i == 0)
                    protocol.AddAtTop(line);
                else if (!end.Complete && i == lines.Count() - 1)
                    protocol.AddUnfinished(line);
                else
                    protocol.Add(line);
            }
        }
        jobName.clear();
        query.Clear();
        mfns.clear();
        const TStringList &keys = state.Provision.ReaderKeys;
        // Readers are linked only when there are keys and both settings allow it; the readers'
        // database and a prefix-matched "RDR" menu job then replace the catalogue's.
        if (keys.Count() > 0 && s.On(Key("LinkCatalogRdr")) && s.On(Key("AccessRDR"))) {
            jobName = LinkTaskJob(menu, "RDR", batch.Handover, true);
            database = s.Text(Key("NameRdr"));
            // Ten keys a query; a key that cannot stand in a term is left out
            // with a line that says why.
            std::vector<std::string> accepted;
            for (const auto &key : keys) {
                if (const TSearchTermValue term = SearchTerm({}, key.text); !term.Ok())
                    protocol.Add(ValueRefusalText(term, true));
                else
                    accepted.push_back(key.text);
            }
            // Keys go ten to a search: 23 accepted keys make searches of 10, 10 and 3.
            for (std::size_t i = 0; i < accepted.size(); i += 10) {
                const auto first = accepted.begin() + static_cast<std::ptrdiff_t>(i);
                const std::vector<std::string> group(
                    first, first + static_cast<std::ptrdiff_t>(
                                       std::min<std::size_t>(10, accepted.size() - i)));
                // A group whose search fails is left out, and the protocol says so.
                std::vector<int> found;
                std::string code;
                const bool complete = SearchMfns(database, AnyOfTerms({}, group), 0, found, &code);
                if (!complete) {
                    QString keysText;
                    for (const std::string &key : group)
                        keysText += (keysText.isEmpty() ? "" : ", ") + QString::fromUtf8(key);
                    protocol.AddUnfinished(SearchFailedText(code, QStringLiteral("читателей")) +
                                           QStringLiteral(", их связи не сформированы: ") +
                                           keysText);
                    continue;
                }
                // The MFNs of every successful group add up into one list for a single job run.
                mfns.insert(mfns.end(), found.begin(), found.end());
            }
        }
    }
    // Discipline records take the self-link path unless LinkDiscGbl sends them through their menu
    // job like any other kind.
    if (kind != "DISC" || s.On(Key("LinkDiscGbl"))) {
        // No job name or no records left, for instance after a recomputation that linked no
        // readers, means no job is sent.
        if (!jobName.empty() && (!mfns.empty() || !query.IsEmpty())) {
            TStringList job;
            if (!ReadJobFile(database, jobName, job)) {
                msgbox::error(MessageCaption(140), MessageTable().Message(139) + " " +
                                                       AnsiToWide(database) + "\\" +
                                                       AnsiToWide(jobName));
                closeFile();
                return 0;
            }
            // Reset just before the job runs, so that no earlier stop cuts it short.
            state.BatchInterrupt = 0;
            if (!askLinkParameter(batch, host, database, job)) {
                closeFile();
                return 0;
            }
            if (s.On(Key("show_glob_task")))
                WriteWorkFolderTrace(QStringLiteral("!") + AnsiToWide(jobName), job);
            TStringList list;
            if (mfns.empty()) {
                list = wholeDatabase();
            } else {
                // The list is the MFN count followed by the MFNs: 2, then 15 and 40.
                list.Add(std::to_string(mfns.size()));
                for (int mfn : mfns)
                    list.Add(std::to_string(mfn));
            }
            // Progress is shown here, unlike in the runs made per discipline.
            runLinkJob(state, host, database, plainJobText(job), query, &list, true, protocol);
        }
    } else {
        // Part of the disciplines would be linked and the run shown as done.
        if (std::string code; !query.IsEmpty() && !SearchMfns(database, query, 0, mfns, &code)) {
            msgbox::error(MessageCaption(140), SearchFailedText(code, QStringLiteral("дисциплин")) +
                                                   QStringLiteral(": ") +
                                                   QString::fromUtf8(query.Text()));
            closeFile();
            return 0;
        }
        TStringList job;
        // The discipline job's name comes from the NameLinkDiscSelf setting, not from the menu.
        const std::string name = s.Text(Key("NameLinkDiscSelf"));
        // A missing job file is reported, but the run still reaches the closing message and
        // returns 1.
        if (!ReadJobFile(database, name, job)) {
            msgbox::error(MessageCaption(140), MessageTable().Message(139) + " " +
                                                   AnsiToWide(database) + "\\" + AnsiToWide(name));
        } else {
            state.BatchInterrupt = 0;
            if (!askLinkParameter(batch, host, database, job)) {
                closeFile();
                return 0;
            }
            LinkDisciplineContingents(state, host, database, mfns, job, protocol, today);
        }
    }
    // On screen, the unfinished lines are already in the window; in the other modes a warning
    // lists them in place of the done message.
    if (!protocol.Unfinished().isEmpty() && mode != kProtocolOnScreen) {
        // Not "done": part of the run did not run.
        msgbox::warning(MessageCaption(140, false), protocol.Unfinished().join(u'\n'));
    } else if (mode == kProtocolToFile || mode == kProtocolNone) {
        // A file or no protocol ends with message 608, an empty screen protocol with 1047;
        // otherwise the window shows the lines and they go to the operation log.
        msgbox::warning(MessageCaption(138, false), MessageTable().Message(608));
    } else if (batch.Protocol.isEmpty()) {
        msgbox::information(MessageCaption(138, false), MessageTable().Message(1047));
    } else {
        host.ShowProtocol(MessageTable().Message(1049), batch.Protocol);
        WriteOperationLog(1052, QString(), batch.Protocol);
    }
    // The file is written after the closing message, with every line the run added.
    closeFile();
    return 1;
}

} // namespace

int RunLinkTask(TBooksState &state, TBatchState &batch, TLinkTaskHost &host, int mode,
                const QDate &today) {
    // The run starts unstopped (a stop left from an earlier run would end its
    // recomputation after one portion), and a stop pressed during it ends
    // with it.
    state.BatchInterrupt = 0;
    const int result = runLinkTask(state, batch, host, mode, today);
    state.BatchInterrupt = 0;
    return result;
}

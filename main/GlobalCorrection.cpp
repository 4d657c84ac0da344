/*
 * Runs a global-correction job over a database's records, portion by portion, through the server
 * command. It gathers the server's protocol lines, checks them against the server's own formatting
 * of the records, and starts the follow-up jobs that "LINKCORR" lines ask for. TCorrectionRun
 * gathers the records from a search, an MFN list or the whole MFN range, then cuts them with
 * TPortions and sends each portion with RequestGlobalCorrection. In a checked run,
 * TServerProtLines reads the before and applied lines ahead of each batch and the after and merged
 * lines once the batch is answered. TakeJobLines then turns each record's parts into protocol
 * lines, follow-up lines or refusals. The follow-up lines gather in state_.FollowUpTasks and are
 * checked against the job's own query shape, merged by MergeFollowUpTasks, and run once each with
 * their own ".gbl" file and field 991 statements.
 */
#include "GlobalCorrection.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/GlobalCorrectionProtocol.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string_view>
#include <unordered_set>

namespace {

// The records of a run: MFN lines, or the range of the whole database.
struct TRecordSet {
    // When Range is true, Mfns is not used; the set is MFN 1 up to Total.
    bool Range = false;
    TStringList Mfns;
    // The number of records (for a range the database's next MFN).
    int Total = 0;
};

// Cuts a record set into portions: a count line and up to `size` MFNs, or
// "0" and the bounds of a range.
class TPortions {
public:
    // The first range portion is 1 to min(Total, size). For example, Total 2500 and size 1000 give
    // 1..1000. A size of 0 or less makes the whole range one portion.
    TPortions(const TRecordSet &set, int size) : set_(set), size_(size) {
        if (set_.Range) {
            low_ = 1;
            high_ = size_ > 0 ? std::min(set_.Total, size_) : set_.Total;
        }
    }
    // Used only for the progress percentage. For example, Total 2500 and size 1000 give 2500/1000
    // + 1 = 3.
    int Passes() const { return size_ > 0 && set_.Total > size_ ? set_.Total / size_ + 1 : 1; }
    // The next portion; false when none is left.
    bool Next(TStringList &portion) {
        portion.Clear();
        if (set_.Range) {
            // Later range portions move both bounds up by size: 1..1000, 1001..2000, 2001..2500;
            // the next low bound, 3001, passes Total and ends the set.
            if (!first_ && size_ > 0) {
                low_ += size_;
                high_ = std::min(high_ + size_, set_.Total);
            } else if (!first_) {
                return false;
            }
            first_ = false;
            if (low_ > set_.Total)
                return false;
            portion.Append("0");
            portion.Append(std::to_string(low_));
            portion.Append(std::to_string(high_));
            return true;
        }
        // A list portion is a count line followed by up to size MFNs, each keeping its object;
        // next_ moves past the MFNs taken.
        const int left = set_.Mfns.Count() - next_;
        const int count = size_ > 0 ? std::min(size_, left) : left;
        if (count <= 0)
            return false;
        portion.Append(std::to_string(count));
        for (int i = 0; i < count; ++i)
            portion.AddObject(set_.Mfns[next_ + i], set_.Mfns.Objects(next_ + i));
        next_ += count;
        return true;
    }

private:
    const TRecordSet &set_;
    int size_;
    int next_ = 0;
    int low_ = 0;
    int high_ = 0;
    bool first_ = true;
};

// The records a batch of portions may name, whose statements' lines one
// request of command "G" gives.
constexpr int kServerLinesBatch = 1000;

bool isLinkCorr(const std::string &line) {
    // Only the first 8 characters are compared, case-insensitively, so anything may follow
    // "LINKCORR".
    return line.size() >= 8 && asciiUpperCase(line.substr(0, 8)) == "LINKCORR";
}

// The text is cut at line breaks by TStringList::SetText, and the lines are copied out as plain
// strings.
std::vector<std::string> splitLines(const std::string &text) {
    TStringList lines;
    lines.SetText(text);
    std::vector<std::string> out;
    for (const auto &item : lines)
        out.push_back(item.text);
    return out;
}

// How the engine's command "5" meets its records: stored, with the server's
// autoinput unless the command closes with "&"; the job's literals ahead of a
// statement (a parameter in field 991, a record's own value) are made to the
// records read before it.
TProtRun runOf(const TGlobalCorrectionJob &job) {
    TProtRun run;
    run.Autoinput = job.Autoin;
    run.AppliesLiterals = true;
    return run;
}

// One run of a job. Run must be called once; it fills the protocol and the report and returns 0,
// or 2 when some command or request failed.
class TCorrectionRun {
public:
    TCorrectionRun(TBooksState &state, TGlobalCorrectionView *view, const TGlobalCorrectionJob &job,
                   TStringList &protocol, TStringList *errors)
        : state_(state), view_(view), job_(job), protocol_(protocol), errors_(errors),
          jobLines_(JobLinesOfText(job.JobText)), forms_(jobLines_), server_(forms_, runOf(job)) {}

    int Run(TGlobalCorrectionReport &report);

private:
    bool collectMainRecords(TRecordSet &set);
    bool collectRange(const std::string &database, TRecordSet &set);
    bool collectSearch(const std::string &database, const TSearchQuery &query, int portion,
                       const std::string &format, TRecordSet &set);
    // Sends every portion of the set; trace writes a portion's trace file.
    void runPortions(const std::string &database, const std::string &jobText, int number1,
                     int number2, const std::string &text, const TRecordSet &set, bool followUp,
                     const std::function<void(const TStringList &)> &trace);
    void runFollowUps(const TRecordSet &mainSet);
    // Handles pending view events first, so a stop pressed in the window can set BatchInterrupt
    // before it is read.
    bool stopRequested() {
        if (view_)
            view_->ProcessMessages();
        return state_.BatchInterrupt != 0;
    }
    void failed(std::string line) {
        // Any failure makes the run's result 2; the line is kept only when an error list was
        // given.
        result_ = 2;
        if (errors_)
            errors_->Append(std::move(line));
    }
    void addProtocol(std::string line, int mfn = 0) {
        // With no protocol, the line is dropped; the MFN is kept as the line's object.
        if (job_.ProtocolMode != kProtocolNone)
            protocol_.AddObject(std::move(line), mfn);
    }
    // A follow-up that runs nothing: among the errors too, so that the caller
    // shows it in every protocol mode and does not call the run done; the
    // result stays, no command failed.
    void notRun(const std::string &line) {
        if (errors_)
            errors_->Append(Utf8ToAnsiText(line));
        addProtocol(line);
    }

    TBooksState &state_;
    TGlobalCorrectionView *view_;
    const TGlobalCorrectionJob &job_;
    TStringList &protocol_;
    TStringList *errors_;
    int result_ = 0;
    int processed_ = 0;
    int changed_ = 0;
    bool interrupted_ = false;
    // Where the run stopped: the database and bounds of the last portion sent.
    std::string lastPortion_;
    // The main job's lines, what its PROT statements can write, and what its
    // repeat groups write over the records of the portion.
    const TStringList jobLines_;
    // forms_ is built from jobLines_, and server_ from forms_, so these three members must stay
    // declared in this order.
    const TProtForms forms_;
    TServerProtLines server_;
};

int TCorrectionRun::Run(TGlobalCorrectionReport &report) {
    // Follow-ups of an earlier run must not carry over into this one.
    protocol_.Clear();
    state_.FollowUpTasks.Clear();
    TRecordSet set;
    if (collectMainRecords(set)) {
        const bool search = !job_.Query.IsEmpty();
        // A search run sends no format text and no numbers; a list or range run sends the job's
        // Format and number bounds.
        const std::string text = search ? std::string() : job_.Format;
        const int number1 = search ? 0 : job_.FromNumber;
        const int number2 = search ? 0 : job_.ToNumber;
        const bool traceOn = state_.Settings.On(Key("show_glob_task"));
        // Search portions are written to a trace file only when the show_glob_task setting is on.
        auto trace = [search, traceOn](const TStringList &portion) {
            if (search && traceOn)
                WriteWorkFolderTrace(QStringLiteral("MFN-GlobLinkCorrX.txt"), portion);
        };
        runPortions(job_.Database, job_.JobText, number1, number2, text, set, false, trace);
        // Follow-ups run only after every main portion has been sent and its batch taken.
        if (job_.ProtocolMode != kProtocolNoFollowUps)
            runFollowUps(set);
    }
    // Inserting at 0 twice puts the short notice first, with the details line under it.
    if (interrupted_ && job_.ProtocolMode != kProtocolNone) {
        protocol_.Insert(0, "Выполнение прервано после записей " + lastPortion_ +
                                ", обработано записей: " + std::to_string(processed_));
        protocol_.Insert(0, "Выполнение прервано!");
    }
    if (view_)
        view_->HideLabels();
    report.Processed = processed_;
    report.Changed = changed_;
    report.Interrupted = interrupted_;
    return result_;
}

bool TCorrectionRun::collectMainRecords(TRecordSet &set) {
    if (!job_.Query.IsEmpty()) {
        // With no job format, the hits are formatted as "mfn".
        const std::string format = job_.Format.empty() ? "mfn" : job_.Format;
        if (!collectSearch(job_.Database, job_.Query, state_.Settings.Int(Key("MaxShowPortion")),
                           format, set))
            return false;
        // With a job format, each hit line is replaced by its MFN, taken from the line's object.
        if (!job_.Format.empty())
            for (int i = 0; i < set.Mfns.Count(); ++i)
                set.Mfns.Put(i, std::to_string(set.Mfns.Objects(i)));
        return true;
    }
    TStringList *list = job_.MfnList;
    // A missing or empty list means no records, and nothing runs.
    if (!list || list->IsEmpty())
        return false;
    if ((*list)[0] == "0")
        return collectRange(job_.Database, set);
    const int count = StrToIntOrZero((*list)[0]);
    // Deleting the count line changes the caller's list, and runFollowUps later copies that same
    // list without it.
    list->Delete(0);
    // Takes at most count MFNs, or fewer when the list is shorter.
    for (int i = 0; i < std::min(count, list->Count()); ++i)
        set.Mfns.AddObject((*list)[i], list->Objects(i));
    set.Total = set.Mfns.Count();
    return set.Total > 0;
}

bool TCorrectionRun::collectRange(const std::string &database, TRecordSet &set) {
    TStringList answer;
    const int result = RequestMaxMfn(database, answer);
    const int next = result == 1 ? StrToIntOrZero(answer[0]) : 0;
    if (next < 1) {
        // Without the database's size there is no range to run over.
        failed(Utf8ToAnsiText("Неудача при обращении к БД ") + database + " (" +
               (result == 1 ? answer[0] : std::to_string(result)) + ")");
        return false;
    }
    set.Range = true;
    set.Total = next;
    return true;
}

bool TCorrectionRun::collectSearch(const std::string &database, const TSearchQuery &query,
                                   int portion, const std::string &format, TRecordSet &set) {
    TStringList hits;
    if (SearchAllPortions(database, query, portion, 1, format, hits) == kSearchFailed) {
        // Part of the hits would run the job over part of the records.
        failed(Utf8ToAnsiText("Неудача при выполнении поиска ") + Utf8ToAnsiText(query.Text()) +
               Utf8ToAnsiText(" в БД ") + database);
        return false;
    }
    if (hits.Count() <= 1 || hits[0] != "0")
        return false;
    // The first two lines are dropped, and the remaining lines are the hits.
    hits.Delete(0);
    hits.Delete(0);
    set.Mfns = std::move(hits);
    set.Total = set.Mfns.Count();
    return set.Total > 0;
}

namespace {

// The records a portion names.
int portionRecords(const TStringList &portion) {
    // An empty portion names no records.
    if (portion.IsEmpty())
        return 0;
    // Range portion "0", low, high: for example 1001..2000 gives 1000; a missing bound gives 0.
    if (portion[0] == "0")
        return portion.Count() < 3
                   ? 0
                   : std::max(0, StrToIntOrZero(portion[2]) - StrToIntOrZero(portion[1]) + 1);
    // A list portion names every line after its count line.
    return portion.Count() - 1;
}

} // namespace

void TCorrectionRun::runPortions(const std::string &database, const std::string &jobText,
                                 int number1, int number2, const std::string &text,
                                 const TRecordSet &set, bool followUp,
                                 const std::function<void(const TStringList &)> &trace) {
    TPortions portions(set, job_.PortionSize);
    const int passes = portions.Passes();
    if (view_) {
        view_->SetProgress(0);
        // The progress bar is shown only for search or range runs; list runs update the progress
        // value only.
        if (!job_.Query.IsEmpty() || set.Range)
            view_->ShowProgressBar();
    }
    // A job whose statements' lines the server gives runs its portions in
    // batches: the lines of a batch's records are asked for in one request
    // before the batch and in one after it (for the records whose lines hold
    // a follow-up line), and the batch's answers are taken then, in order.
    const bool checked = !followUp && !server_.Formats().empty();
    std::deque<TStringList> ahead;
    bool exhausted = false;
    // Adds the next portion to ahead. Once Next fails, pull keeps returning false without asking
    // again.
    auto pull = [&] {
        TStringList next;
        if (exhausted || !portions.Next(next))
            exhausted = true;
        else
            ahead.push_back(std::move(next));
        return !exhausted;
    };
    // The first portion is read ahead, so the loop can tell whether there is anything to send.
    pull();
    struct TPending {
        TStringList lines;     // the parser's lines, each with its record's MFN
        std::string failure;   // for Errors
        std::size_t first = 0; // the portion's records in answered
        std::size_t count = 0;
    };
    std::vector<TPending> pending;
    std::vector<TRecordProtocol> answered;
    // The answered records are read for the whole batch. If that fails and the batch holds several
    // portions, each portion's slice is read again on its own, so that one bad portion does not
    // lose the others' lines.
    auto takeBatch = [&] {
        if (checked && !server_.ReadAnswered(database, answered) && pending.size() > 1)
            for (const TPending &p : pending)
                server_.ReadAnswered(
                    database, std::span<const TRecordProtocol>(answered).subspan(p.first, p.count));
        for (TPending &p : pending) {
            if (!p.failure.empty())
                failed(std::move(p.failure));
            // When the job protocol alone is wanted, the server's per-record lines are left out
            // and only the job-written lines are kept.
            if (job_.ProtocolMode != kProtocolNone && !job_.JobProtocolOnly)
                for (int i = 0; i < p.lines.Count(); ++i)
                    protocol_.AddObject(AnsiToUtf8Text(p.lines[i]), p.lines.Objects(i));
            const std::span<const TRecordProtocol> records =
                std::span<const TRecordProtocol>(answered).subspan(p.first, p.count);
            if (followUp) {
                // Follow-ups start no follow-ups of their own.
                for (const TRecordProtocol &record : records)
                    for (const std::string &part : record.Parts)
                        if (!isLinkCorr(part))
                            addProtocol(part);
                continue;
            }
            TAnswerJobLines taken;
            // Each record's parts are checked against the lines the server gave. Refused records
            // go to the errors, and accepted follow-up lines wait in FollowUpTasks until
            // runFollowUps runs.
            TakeJobLines(records, forms_, server_, taken);
            for (const std::string &refusal : taken.Refusals)
                notRun(refusal);
            for (const auto &line : taken.Protocol)
                addProtocol(line.text);
            state_.FollowUpTasks.AddStrings(taken.FollowUps);
        }
        // Everything is cleared, so one batch's lines and answers never count toward the next
        // batch.
        pending.clear();
        answered.clear();
        server_.Clear();
    };

    TStringList answer;
    int pass = 0;
    bool stopped = false;
    while (!ahead.empty() && !stopped) {
        // The batch: the portions ahead up to kServerLinesBatch records, none
        // naming a record an earlier one of the batch names (the job changes
        // it in between).
        std::size_t batch = 1;
        TStringList records;
        if (checked) {
            std::unordered_set<std::string> named;
            int total = 0;
            batch = 0;
            for (;;) {
                // Pulls portions until a limit is hit or none are left.
                if (batch == ahead.size() && !pull())
                    break;
                const TStringList &portion = ahead[batch];
                const int size = portionRecords(portion);
                bool repeats = false;
                // Only list portions are checked for repeats, since range portions never overlap.
                if (portion[0] != "0")
                    for (int i = 1; i < portion.Count() && !repeats; ++i)
                        repeats = named.count(portion[i]) > 0;
                // The first portion is always taken, even above the limit. For example, two
                // portions of 600 records go in separate batches because 1200 > 1000.
                if (batch > 0 && (repeats || total + size > kServerLinesBatch))
                    break;
                if (portion[0] != "0")
                    for (int i = 1; i < portion.Count(); ++i)
                        named.insert(portion[i]);
                total += size;
                ++batch;
            }
            const TStringList &first = ahead.front();
            // A range batch spans from the first portion's low bound to the last portion's high
            // bound. For example, portions of 300 give 1..900, because a fourth portion would
            // bring the total to 1200.
            if (first[0] == "0") {
                records = first;
                records.Put(2, ahead[batch - 1][2]);
            } else {
                for (std::size_t k = 0; k < batch; ++k)
                    for (int i = 1; i < ahead[k].Count(); ++i)
                        records.Append(ahead[k][i]);
                // A list batch holds all its MFNs, with their count in front.
                records.Insert(0, std::to_string(records.Count()));
            }
        }
        bool beforeRead = true;
        if (checked) {
            // Before and applied lines for the whole batch come in one read. If that read fails,
            // each portion asks again just before it is sent.
            beforeRead = server_.ReadBefore(database, records);
        }
        for (std::size_t k = 0; k < batch; ++k) {
            const TStringList portion = std::move(ahead.front());
            ahead.pop_front();
            ++pass;
            if (view_) {
                view_->ProcessMessages();
                view_->SetProgress(
                    static_cast<int>(std::lround(std::min(pass, passes) * 100.0 / passes)));
                view_->ShowLabels(database);
            }
            trace(portion);
            // A batch the server would not format: each portion asks on its own.
            if (!beforeRead && batch > 1)
                server_.ReadBefore(database, portion);
            answer.Clear();
            const int sent =
                RequestGlobalCorrection(database, job_.Actualize, jobText, {}, number1, number2,
                                        text, portion, job_.ThirdFlag, job_.Autoin, answer);
            // Names the portion by its first and last lines. For example, range portion "0", "1",
            // "1000" gives "1-1000", and a list portion gives first MFN-last MFN.
            const std::string bounds = portion[1] + "-" + portion[portion.Count() - 1];
            const int code = sent == 1 ? StrToIntOrZero(answer[0]) : 0;
            // Each portion gets a pending entry even when it fails, so takeBatch reports its
            // failure together with its lines.
            TPending &done = pending.emplace_back();
            // The failure is counted with the portion's lines (failed()).
            if (sent != 1) {
                done.failure = Utf8ToAnsiText("Неудача при выполнении ") + bounds;
            } else if (code < 0) {
                done.failure =
                    Utf8ToAnsiText("Неудача при выполнении ") + bounds + " (" + answer[0] + ")";
            } else {
                // Line 0 of an accepted answer counts the records the server went through.
                processed_ += answer.IsEmpty() ? 0 : code;
            }
            lastPortion_ = bounds + " БД " + AnsiToUtf8Text(database);
            done.first = answered.size();
            // The parsed records are added to answered; first and count mark this portion's slice,
            // which takeBatch uses.
            changed_ += ParseGlobalCorrectionProtocol(answer, &done.lines, answered, false, true);
            done.count = answered.size() - done.first;
            if (!done.lines.IsEmpty())
                done.lines.Delete(0);

            // Pulls one more portion when ahead is empty, so the loop can tell whether this pass
            // was the last.
            const bool more = !ahead.empty() || pull();
            // The form is enabled between range portions.
            if (more && set.Range && view_)
                view_->EnableForm();
            // The stop button is looked at after every pass, the last one
            // too: a stop pressed while the last portion ran still marks the
            // run interrupted.
            if (stopRequested()) {
                interrupted_ = true;
                stopped = true;
                break;
            }
            if (!more)
                break;
        }
        // A stopped batch is still taken, so the portions already answered are reported.
        takeBatch();
    }
}

void TCorrectionRun::runFollowUps(const TRecordSet &mainSet) {
    // Only what the job itself writes may shape a follow-up's query.
    const TCheckedFollowUps checked =
        CheckFollowUpLines(state_.FollowUpTasks, TaskQueryShape(jobLines_));
    for (const std::string &refusal : checked.Refusals)
        notRun(refusal);
    TStringList skipped;
    // Follow-up lines without a TASK are not run, and each is named once in the protocol.
    const std::vector<TFollowUpTask> tasks = MergeFollowUpTasks(checked.Accepted, &skipped);
    for (const auto &line : skipped)
        addProtocol("Продолжение без задания (TASK) пропущено: " + line.text);
    const bool traceOn = state_.Settings.On(Key("show_glob_task"));
    for (const TFollowUpTask &task : tasks) {
        // Once stopped, the remaining tasks are passed over, and each one marks the run
        // interrupted.
        if (stopRequested()) {
            interrupted_ = true;
            continue;
        }
        // A task without a database or query takes the main job's.
        const std::string database = task.Dbn.empty() ? job_.Database : task.Dbn;
        const TSearchQuery &query = task.Query.IsEmpty() ? job_.Query : task.Query;
        // Without a query the follow-up takes the run's own records, which
        // name records of the run's database only.
        if (query.IsEmpty() && asciiUpperCase(database) != asciiUpperCase(job_.Database)) {
            addProtocol("Продолжение без запроса (QUERY) в другой БД пропущено: " +
                        AnsiToUtf8Text(task.Task) + " БД: " + AnsiToUtf8Text(database));
            continue;
        }
        // A value that cannot be a literal of the job is named and left out.
        std::string v991;
        // Values are separated by line breaks. Refused values are named in the protocol; the rest
        // are joined with byte 0x1F.
        for (const std::string &value : splitLines(DecodeLineBreaks(task.V991))) {
            if (const TJobLiteralValue literal = JobLiteral(value); !literal)
                addProtocol("Поле 991: " + wideToUtf8(ValueRefusalText(literal, true)));
            else
                v991 += (v991.empty() ? "" : "\x1F") + value;
        }
        // When values were given but every one was refused, the follow-up is not run. A single
        // space counts as no value.
        if (!task.V991.empty() && task.V991 != " " && v991.empty())
            continue;
        const std::string fileName = task.Task + ".gbl";
        TStringList jobLines;
        GetServerTextFile("10", database, fileName, jobLines);
        // A job file that cannot be read is shown in a message box and written to the protocol,
        // and that task is skipped.
        if (jobLines.IsEmpty()) {
            const std::string missing =
                MessageTable().Line(139) + " " + fileName + Utf8ToAnsiText(" БД: ") + database;
            msgbox::error(MessageCaption(140), AnsiToWide(missing));
            addProtocol(AnsiToUtf8Text(missing));
            continue;
        }
        for (int i = 1; i < jobLines.Count(); ++i)
            jobLines.Put(i, AnsiToUtf8Text(jobLines[i]));
        // Every value passed here was already accepted as a literal above.
        InsertV991Statements(jobLines, v991);
        const std::string jobText = InlineJobText(jobLines);

        TRecordSet set;
        bool found = false;
        // A query is searched in full (portion size 0). Without a query, a range run takes the
        // database's range again and a list run copies the main list.
        if (!query.IsEmpty())
            found = collectSearch(database, query, 0, "mfn", set);
        else if (mainSet.Range)
            found = collectRange(database, set);
        else if (job_.MfnList) {
            set.Mfns = *job_.MfnList;
            set.Total = set.Mfns.Count();
            found = set.Total > 0;
        }
        if (!found)
            continue;
        // The trace file holds the query, the portion, and the follow-up's job lines.
        auto trace = [&](const TStringList &portion) {
            if (!traceOn)
                return;
            TStringList file;
            file.Append(Utf8ToAnsiText("Запрос:"));
            file.Append(Utf8ToAnsiText(query.Text()));
            file.Append(Utf8ToAnsiText("Записи:"));
            file.AddStrings(portion);
            file.Append(Utf8ToAnsiText("Задание:"));
            for (const auto &line : jobLines)
                file.Append(Utf8ToAnsiText(line.text));
            WriteWorkFolderTrace(AnsiToWide("!SEC-" + task.Task + "-" + database + ".gbl"), file);
        };
        // A follow-up runs with no batching and no checks, and starts no follow-ups of its own.
        runPortions(database, jobText, 0, 0, std::string(), set, true, trace);
    }
}

} // namespace

int ExecuteGlobalCorrection(TBooksState &state, TGlobalCorrectionView *view,
                            const TGlobalCorrectionJob &job, TStringList &Protocol,
                            TStringList *Errors, TGlobalCorrectionReport *report) {
    // When no report is wanted, the run fills a local one that is then discarded.
    TGlobalCorrectionReport local;
    TCorrectionRun run(state, view, job, Protocol, Errors);
    return run.Run(report ? *report : local);
}

int RunGlobalCorrection(TBooksState &state, TGlobalCorrectionView *view,
                        const TGlobalCorrectionJob &job, TStringList &Protocol, TStringList *Errors,
                        TGlobalCorrectionReport *report) {
    // The same run on a copy of the job, with only the lines the job writes kept in the protocol.
    TGlobalCorrectionJob jobOnly = job;
    jobOnly.JobProtocolOnly = true;
    return ExecuteGlobalCorrection(state, view, jobOnly, Protocol, Errors, report);
}

std::vector<TFollowUpTask> MergeFollowUpTasks(const std::vector<TCheckedFollowUp> &followUps,
                                              TStringList *skipped) {
    // Each retained entry's queries and values as they come, joined at the
    // end, and what it holds already: every line is looked up, never compared
    // with the lines before it.
    struct TEntry {
        TFollowUpTask task;
        std::vector<TSearchQuery> queries;
        std::unordered_set<std::string> queryTexts;
        std::vector<std::string> values;
        std::unordered_set<std::string> valueTexts;
    };
    std::vector<TEntry> retained;
    std::unordered_map<std::string, std::size_t> entryOf;
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> skippedLines;
    // Notes every piece of text between separators. After "A+B", a later query "B" is not added
    // again; when no separator is present, the whole text is noted.
    auto notePieces = [](const std::string &text, char separator,
                         std::unordered_set<std::string> &pieces) {
        for (std::size_t from = 0;;) {
            const std::size_t end = text.find(separator, from);
            pieces.insert(text.substr(from, end == std::string::npos ? end : end - from));
            if (end == std::string::npos)
                return;
            from = end + 1;
        }
    };
    // Example: {"ab","c"} gives "2:ab1:c", while {"a","bc"} gives "1:a2:bc".
    auto key = [](std::initializer_list<std::string_view> parts) {
        std::string text;
        for (std::string_view part : parts) {
            // A length before each part keeps any two lists of parts apart.
            text += std::to_string(part.size());
            text += ':';
            text += part;
        }
        return text;
    };
    for (const TCheckedFollowUp &followUp : followUps) {
        // Refused follow-ups are reported elsewhere and never merged.
        if (!followUp.Refusal.empty())
            continue;
        const TTaskParams &params = followUp.Params;
        TFollowUpTask task{Utf8ToAnsiText(params.Task), Utf8ToAnsiText(params.Dbn), followUp.Query,
                           params.V991};
        if (task.Task.empty()) {
            if (skipped && skippedLines.insert(followUp.Line).second)
                skipped->Append(followUp.Line);
            continue;
        }
        // A line identical in task, database, query and value to an earlier line adds nothing.
        if (!seen.insert(key({task.Task, task.Dbn, task.Query.Text(), task.V991})).second)
            continue;
        // A query joins another only when both name records: an empty query
        // stands for the run's own records, which a "+" cannot add.
        const auto [at, added] = entryOf.try_emplace(
            key({task.Task, task.Dbn, task.Query.IsEmpty() ? "0" : "1"}), retained.size());
        // Follow-ups with the same task and database merge, but only when both have a query or
        // both have none.
        TEntry &entry = added ? retained.emplace_back() : retained[at->second];
        // A query or value joins when no part of the entry's (between "+",
        // or bytes 0x1F) is it already.
        if (!task.Query.IsEmpty() && !entry.queryTexts.contains(task.Query.Text())) {
            notePieces(task.Query.Text(), '+', entry.queryTexts);
            entry.queries.push_back(task.Query);
        }
        if (!task.V991.empty() && !entry.valueTexts.contains(task.V991)) {
            notePieces(task.V991, '\x1F', entry.valueTexts);
            entry.values.push_back(task.V991);
        }
        // The first follow-up of an entry supplies its task fields; later ones add only queries
        // and values.
        if (added)
            entry.task = std::move(task);
    }
    std::vector<TFollowUpTask> tasks;
    tasks.reserve(retained.size());
    for (TEntry &entry : retained) {
        TFollowUpTask &task = tasks.emplace_back(std::move(entry.task));
        // The collected queries are joined into one query; the values are joined with byte 0x1F
        // below.
        task.Query = TSearchQuery::AnyOf(entry.queries);
        // The total size is counted first, so many thousands of values do not regrow the string.
        std::size_t size = 0;
        for (const std::string &value : entry.values)
            size += value.size() + 1;
        task.V991.clear();
        task.V991.reserve(size);
        for (const std::string &value : entry.values) {
            if (!task.V991.empty())
                task.V991 += '\x1F';
            task.V991 += value;
        }
    }
    return tasks;
}

namespace {

// A refused record's protocol line (UTF-8): the record, why, and that nothing
// of it was taken.
std::string recordRefusal(const TRecordProtocol &record, std::string_view why) {
    // Adds the database only when the record names one.
    return "Запись MFN " + std::to_string(record.Mfn) +
           (record.Dbn.empty() ? std::string() : " БД " + AnsiToUtf8Text(record.Dbn)) + ": " +
           std::string(why) +
           ", строки задания по записи не приняты и продолжения по ней не выполнены";
}

} // namespace

std::string SeparatorRefusal(const TRecordProtocol &record) {
    return recordRefusal(record,
                         "значение записи содержит разделитель ответа сервера (\"#\" или \"@@@\")");
}

namespace {

// The refusal of a record whose statements' lines could not be had, or were
// not the record's (UTF-8).
std::string UncheckedRefusal(const TRecordProtocol &record) {
    return recordRefusal(record,
                         "строки задания по записи не удалось сверить с записью на сервере");
}

} // namespace

bool HoldsFollowUp(const TRecordProtocol &record) {
    // True when any of the record's parts is a "LINKCORR" line.
    return std::any_of(record.Parts.begin(), record.Parts.end(), isLinkCorr);
}

TServerProtLines::TServerProtLines(const TProtForms &forms, const TProtRun &run)
    : forms_(forms), formats_(forms.ServerFormats(run)) {}

bool TServerProtLines::Needs(TProtMoment moment) const {
    return std::any_of(formats_.begin(), formats_.end(),
                       [moment](const TProtForms::TServerFormat &f) { return f.Moment == moment; });
}

bool TServerProtLines::Read(TProtMoment moment, const std::string &database,
                            const TStringList &mfns) {
    // Fewer than two lines means a count line with no MFNs, so there is nothing to read and the
    // read succeeds.
    if (mfns.Count() < 2)
        return true;
    bool read = true;
    TStringList answer;
    for (const TProtForms::TServerFormat &format : formats_) {
        if (format.Moment != moment)
            continue;
        answer.Clear();
        // A failed format marks the read failed, but the other formats of the same moment are
        // still read.
        if (RequestFormatRecords(database, mfns, format.Text, answer) != 1 || answer.IsEmpty() ||
            answer[0] != "0") {
            read = false;
            continue;
        }
        // A logically deleted record comes with its MFN negated.
        for (int i = 1; i < answer.Count(); ++i)
            forms_.ReadServerOutput(format, answer[i], lines_[std::abs(answer.Objects(i))]);
    }
    return read;
}

bool TServerProtLines::ReadBefore(const std::string &database, const TStringList &mfns) {
    const bool before = Read(TProtMoment::Before, database, mfns);
    // ReadApplied is called before the saved result is tested, so both reads always run.
    return ReadApplied(database, mfns) && before;
}

bool TServerProtLines::ReadApplied(const std::string &database, const TStringList &mfns) {
    if (!Needs(TProtMoment::Applied) || mfns.Count() < 2)
        return true;
    TStringList stored;
    // First the stored records are fetched, then each format runs on a copy with the job's literal
    // changes applied, giving the lines the job would write.
    if (RequestFormatRecords(database, mfns, "&unifor('+0')", stored) != 1 || stored.IsEmpty() ||
        stored[0] != "0")
        return false;
    bool read = true;
    TStringList record;
    TStringList answer;
    TStringList output;
    for (int i = 1; i < stored.Count(); ++i) {
        // The record's MFN comes from the line's object.
        const int mfn = stored.Objects(i);
        // A record that is not there, or logically deleted, the job leaves alone.
        if (mfn <= 0 || stored[i].empty())
            continue;
        for (const TProtForms::TServerFormat &format : formats_) {
            if (format.Moment != TProtMoment::Applied)
                continue;
            // The record is parsed again for each format, so one format's changes never reach the
            // next.
            TextToRecordMy(record, stored[i]);
            ApplyLiteralChanges(format.Changes, record);
            answer.Clear();
            if (RequestFormatVirtualRecord(database, format.Text, record, answer) != 1 ||
                answer.IsEmpty() || answer[0] != "0") {
                read = false;
                continue;
            }
            output.Clear();
            for (int k = 1; k < answer.Count(); ++k)
                output.Append(answer[k]);
            // Adds this format's output lines to the lines kept for the record's MFN.
            Add(mfn, format, output);
        }
    }
    return read;
}

bool TServerProtLines::ReadAnswered(const std::string &database,
                                    std::span<const TRecordProtocol> records) {
    // When neither after nor merged lines are needed, nothing is read.
    if (!Needs(TProtMoment::After) && !Needs(TProtMoment::Merged))
        return true;
    TStringList mfns;
    mfns.Add("0");
    std::unordered_set<int> listed;
    // Only records with a positive MFN that hold a follow-up line are listed, each MFN once; the
    // count line is filled in after.
    for (const TRecordProtocol &record : records)
        if (record.Mfn > 0 && HoldsFollowUp(record) && listed.insert(record.Mfn).second)
            mfns.Add(std::to_string(record.Mfn));
    mfns.Put(0, std::to_string(mfns.Count() - 1));
    const bool after = Read(TProtMoment::After, database, mfns);
    // Both reads run; the result is false if either failed.
    return Read(TProtMoment::Merged, database, mfns) && after;
}

void TServerProtLines::Add(int mfn, const TProtForms::TServerFormat &format,
                           const TStringList &output) {
    forms_.ReadServerOutput(format, output, lines_[mfn]);
}

const TStatementLines &TServerProtLines::Of(int mfn) const {
    // An MFN with no read lines gets the empty static set.
    static const TStatementLines none;
    const auto found = lines_.find(mfn);
    return found == lines_.end() ? none : found->second;
}

void TakeJobLines(std::span<const TRecordProtocol> records, const TProtForms &forms,
                  const TServerProtLines &server, TAnswerJobLines &lines) {
    for (const TRecordProtocol &record : records) {
        // Check takes lines without a follow-up line as they stand.
        const TProtForms::TVerdict verdict = record.StrayItem
                                                 ? TProtForms::TVerdict::Forged
                                                 : forms.Check(record.Parts, server.Of(record.Mfn));
        if (verdict != TProtForms::TVerdict::Taken) {
            lines.Refusals.push_back(verdict == TProtForms::TVerdict::Forged || record.Cut
                                         ? SeparatorRefusal(record)
                                         : UncheckedRefusal(record));
            continue;
        }
        for (const std::string &part : record.Parts) {
            if (isLinkCorr(part))
                lines.FollowUps.AddObject(part.substr(8), record.Mfn);
            else
                lines.Protocol.Append(part);
        }
    }
}

TStringList JobLinesOfText(const std::string &jobText) {
    TStringList lines;
    // A job text starting with "@" gives no lines. A leading "!", as InlineJobText writes it, is
    // removed before line breaks are decoded.
    if (!jobText.empty() && jobText[0] != '@')
        lines.SetText(DecodeLineBreaks(jobText[0] == '!' ? jobText.substr(1) : jobText));
    return lines;
}

TCheckedFollowUp CheckFollowUpLine(const std::string &line, const TFormatQueryShape &shape) {
    TCheckedFollowUp checked;
    checked.Line = line;
    checked.Params = ParseTaskParams(line);
    const TTaskParams &params = checked.Params;
    // Finds the first named parameter that the job's lines never write.
    const auto unwritten =
        std::find_if(params.Named.begin(), params.Named.end(), [&shape](const std::string &name) {
            return std::find(shape.TaskParams.begin(), shape.TaskParams.end(), name) ==
                   shape.TaskParams.end();
        });
    // The checks run in order: duplicate parameter, unwritten parameter, non-numeric MFN, then the
    // query. An empty MFN passes the digit check.
    if (params.Ambiguous) {
        checked.Refusal = "Продолжение не выполнено: параметр назван в строке дважды: " + line;
    } else if (unwritten != params.Named.end()) {
        // The "%" and the name came from a value the job wrote.
        checked.Refusal =
            "Продолжение не выполнено: параметр " + *unwritten + " задание не пишет: " + line;
    } else if (!std::all_of(params.Mfn.begin(), params.Mfn.end(),
                            [](char c) { return c >= '0' && c <= '9'; })) {
        checked.Refusal = "Продолжение не выполнено: MFN= не номер записи: " + line;
    } else if (!params.Query.empty()) {
        // The query text is built only in the shape the job writes; a refused query gives a
        // refusal that names the task.
        const TSearchQuery query = FormatQuery(params.Query, shape);
        if (query.Ok())
            checked.Query = query;
        else
            checked.Refusal = "Продолжение " + params.Task + " не выполнено: " +
                              wideToUtf8(ValueRefusalText(query.Refusal(), true));
    }
    return checked;
}

TCheckedFollowUps CheckFollowUpLines(const TStringList &lines, const TFormatQueryShape &shape) {
    TCheckedFollowUps checked;
    for (const auto &line : lines) {
        TCheckedFollowUp followUp = CheckFollowUpLine(line.text, shape);
        // Each line becomes either an accepted follow-up or a refusal text, never both.
        if (followUp.Refusal.empty())
            checked.Accepted.push_back(std::move(followUp));
        else
            checked.Refusals.push_back(std::move(followUp.Refusal));
    }
    return checked;
}

TServerValue InsertV991Statements(TStringList &jobLines, const std::string &v991) {
    // No value, or a single space, leaves the job lines unchanged.
    if (v991.empty() || v991 == " ")
        return {};
    std::vector<std::string> statements = {"DEL", "991", "*", "", ""};
    for (const std::string &value : splitLines(DecodeLineBreaks(v991))) {
        TJobLiteralValue literal = JobLiteral(value);
        // The first refused value is returned, and jobLines is left as it was.
        if (!literal)
            return literal;
        // Example: job lines h, a, b with value x become h, then DEL 991 * with two empty lines,
        // then ADD 991 with an empty line, the literal and an empty line, then a, b.
        for (std::string line :
             {std::string("ADD"), std::string("991"), std::string(), literal.Text(), std::string()})
            statements.push_back(std::move(line));
    }
    // Built anew rather than inserted line by line: a merged follow-up may
    // carry many thousand values.
    TStringList lines;
    const int at = std::min(1, jobLines.Count());
    for (int i = 0; i < at; ++i)
        lines.AddObject(jobLines[i], jobLines.Objects(i));
    for (std::string &line : statements)
        lines.Append(std::move(line));
    for (int i = at; i < jobLines.Count(); ++i)
        lines.AddObject(jobLines[i], jobLines.Objects(i));
    jobLines = std::move(lines);
    return {};
}

void WriteWorkFolderTrace(const QString &name, const TStringList &lines) {
    const QString folder = WorkFolder();
    // The work folder is created first, so the save has a folder to write into.
    QDir().mkpath(folder);
    lines.SaveToFile(QFile::encodeName(folder + name).toStdString());
}

std::string InlineJobText(const TStringList &jobLines) {
    // The "!" marks the text as inline, and JobLinesOfText removes it again.
    return "!" + EncodeLineBreaks(jobLines.Text());
}

TScreenProtocolStep ScreenProtocolStep(int lines, const QString &lastLine, int maxLines) {
    // With maxLines 3, lines one to three are added, the fourth step adds the cut line, and every
    // later line is dropped because the last line is already the cut line.
    if (lines < maxLines)
        return TScreenProtocolStep::AddLine;
    if (lines > 0 && lastLine.contains(QStringLiteral("Формирование протокола прервано")))
        return TScreenProtocolStep::Drop;
    return TScreenProtocolStep::AddCutLine;
}

QString ScreenProtocolCutLine(int maxLines) {
    return QStringLiteral("Формирование протокола прервано - более ") + QString::number(maxLines) +
           QStringLiteral(" строк!");
}

void AddScreenProtocolLine(QStringList &window, const QString &line, int maxLines) {
    // An empty window gives an empty last line, so it never counts as cut.
    const QString last = window.isEmpty() ? QString() : window.last();
    switch (ScreenProtocolStep(static_cast<int>(window.size()), last, maxLines)) {
    case TScreenProtocolStep::AddLine:
        window << line;
        break;
    case TScreenProtocolStep::AddCutLine:
        window << ScreenProtocolCutLine(maxLines);
        break;
    case TScreenProtocolStep::Drop:
        break;
    }
}

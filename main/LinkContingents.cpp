#include "LinkContingents.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"
#include "main/BooksState.h"
#include "main/ChosenRecords.h"
#include "main/GlobalCorrection.h"
#include "main/GlobalCorrectionProtocol.h"
#include "main/PaneChoice.h"
#include "main/Startup.h"
#include "main/Subsystems.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/OperationLog.h"
#include "services/SearchHelpers.h"

#include <vector>

namespace {

using TJobLines = std::vector<std::string>;

// Appends a five-line DEL group: the operation, the tag, "*" in the third line, and empty fourth
// and fifth lines.
void addDel(TJobLines &out, const std::string &tag) {
    out.insert(out.end(), {"DEL", tag, "*", "", ""});
}

// An ADD group; literal is the value already made a job literal.
void addAdd(TJobLines &out, const std::string &tag, const TServerValue &literal) {
    // Unlike DEL, the third line stays empty, and the literal's text fills the fourth.
    out.insert(out.end(), {"ADD", tag, "", literal.Text, ""});
}

// Clamping lets an index past the end append instead of failing. at++ keeps the inserted lines in
// their given order, so inserting {"DEL","991",...} at 1 puts "DEL" at index 1 and "991" at index
// 2.
void insertLines(TStringList &job, int at, const TJobLines &lines) {
    at = std::min(at, job.Count());
    for (const std::string &line : lines)
        job.Insert(at++, line);
}

// A line of the field selection table: the tag, a word, the format.
struct TSelectionLine {
    // The decimal form of the line's first word: "05 w x" gives "5", and a first word that is not
    // a number gives "0".
    std::string Tag;
    // Everything after the second blank. It is empty when the line has fewer than two blanks: "05
    // w" has no format.
    std::string Format;
};

// Keeps one entry per file line, including blank or malformed ones. These get Tag "0" and an empty
// format rather than being dropped.
std::vector<TSelectionLine> readSelectionTable(const TStringList &file) {
    std::vector<TSelectionLine> lines;
    for (const auto &item : file) {
        const std::string &line = item.text;
        const std::size_t blank = line.find(' ');
        TSelectionLine selection;
        selection.Tag = std::to_string(StrToIntOrZero(line.substr(0, blank)));
        if (blank != std::string::npos) {
            const std::size_t second = line.find(' ', blank + 1);
            if (second != std::string::npos)
                selection.Format = line.substr(second + 1);
        }
        lines.push_back(std::move(selection));
    }
    return lines;
}

// Remembers the current pane index and restores it on every way out.
class TPaneIndexKeeper {
public:
    // Saves the pane index on construction. Run's steps switch CurrentPane between the left, link
    // and right panes, and the destructor restores it on every return path.
    explicit TPaneIndexKeeper(TBooksState &state) : state_(state), saved_(state.CurrentPane) {}
    ~TPaneIndexKeeper() { state_.CurrentPane = saved_; }

private:
    TBooksState &state_;
    int saved_;
};

// The protocol window's lines while the command runs.
class TProtocol {
public:
    void Add(const QString &line) { lines_.append(line); }
    void AddAtTop(const QString &line) { lines_.prepend(line); }
    // A line of the job's own protocol, unless it repeats the last line.
    void AddJobLine(const std::string &utf8) {
        // Only a line equal to the immediately preceding one, ignoring case, is dropped. Repeats
        // further apart are left for Distinct.
        const QString line = utf8ToWide(utf8);
        if (lines_.isEmpty() || lines_.last().compare(line, Qt::CaseInsensitive) != 0)
            lines_.append(line);
    }
    // The parser's lines after its summary.
    void AddParsed(const TStringList &parsed) {
        // Index 0 is skipped because it holds the parser's summary.
        for (int i = 1; i < parsed.Count(); ++i)
            lines_.append(AnsiToWide(parsed[i]));
    }
    // Without repeated lines (the first stays).
    QStringList Distinct() const {
        // The check runs against what was already kept, so the first spelling of a
        // case-insensitive repeat survives and the order is preserved.
        QStringList out;
        for (const QString &line : lines_)
            if (!out.contains(line, Qt::CaseInsensitive))
                out.append(line);
        return out;
    }

private:
    QStringList lines_;
};

// Holds everything one move needs between its steps. Each private step reads the fields the steps
// before it filled, so they only work in Run's order.
class TMoveCommand {
public:
    TMoveCommand(TBooksState &state, TMoveHost &host, const TMoveView &view, const QDate &today)
        : state_(state), host_(host), view_(view), today_(today), settings_(state.Settings) {}

    bool Run();

private:
    bool chooseSource();
    bool checkTargets();
    bool readFiles();
    bool askParameters();
    bool collectValues();
    void buildJob();
    bool chooseTargets();
    // The target records as a count line and the MFNs: the chosen ones, or
    // the hits of the target query; false when that search failed.
    bool targetRecords(TStringList &list) const;
    void send();
    void offerRecompute();
    void runFollowUps();
    void finish();

    // When messages are off, nothing is asked. The ShowMesYes setting decides the answer, so a
    // prompt can be answered yes or no silently.
    bool question(const std::string &text) {
        if (settings_.On(Key("ShowMes")))
            return msgbox::question(MessageCaption(138, false), AnsiToWide(text)) == msgbox::Yes;
        return settings_.On(Key("ShowMesYes"));
    }
    // The message is UTF-8 in the source, hence fromUtf8 rather than an ANSI conversion.
    void refuse(const char *what, const std::string &utf8Value) {
        protocol_.Add(QString::fromUtf8(what) + utf8ToWide(utf8Value));
    }
    // A value the job cannot carry: one protocol line names it, the rest goes on.
    void refuse(const TServerValue &refused, bool utf8, const QString &where = {}) {
        // The optional prefix says where the value was met, for example "Поле 991: ".
        protocol_.Add(where + ValueRefusalText(refused, utf8));
    }

    TBooksState &state_;
    TMoveHost &host_;
    const TMoveView &view_;
    const QDate today_;
    TWorkstationSettings &settings_;

    std::string formatFile_;
    std::string jobName_;
    int sourcePane_ = kLeftPane;
    std::string sourceDatabase_;
    TStringList sourceMfns_; // count first
    TSearchQuery sourceQuery_;
    std::vector<TSelectionLine> selection_;
    std::string formatFileName_;
    std::string jobFile_;
    TStringList job_;
    // The value the user gave through a worksheet or menu prompt. It is written to field 992 only
    // when hasParameter_ is set.
    std::string parameter_;
    bool hasParameter_ = false;
    // values_ and valueTags_ run in parallel: entry i of each gives one ADD of value i under tag
    // i.
    TJobLines values_;
    TJobLines valueTags_;
    std::string targetDatabase_;
    TSearchQuery targetQuery_;
    // A count line and MFNs, or three "0" lines when targetQuery_ selects the records instead.
    TStringList targets_;
    TStringList followUps_;
    TProtocol protocol_;
};

bool TMoveCommand::Run() {
    // Must be created before any step so that every early return restores the pane index.
    TPaneIndexKeeper keeper(state_);
    // Each check shows its own message before returning false, so Run adds nothing here.
    if (!chooseSource() || !checkTargets() || !readFiles() || !askParameters())
        return false;
    // Job lines after line 0 in UTF-8, as the server reads inline jobs.
    for (int i = 1; i < job_.Count(); ++i)
        job_.Put(i, AnsiToUtf8Text(job_[i]));
    // The conversion loop has already run, so the group inserted here is not converted a second
    // time. Inserting at 1 places it before the job's own lines.
    if (hasParameter_) {
        TJobLines group;
        addDel(group, "992");
        addAdd(group, "992", JobLiteral(parameter_));
        insertLines(job_, 1, group);
    }
    // Without every source record's values the job would clear fields 991
    // to 994 of the targets and write part of the values or none.
    if (!collectValues()) {
        host_.ShowProtocol(MessageTable().Message(1037), protocol_.Distinct());
        return false;
    }
    buildJob();
    // Run returns true from here on, whether or not targets could be chosen; finish always runs.
    if (chooseTargets()) {
        send();
        offerRecompute();
        runFollowUps();
    }
    finish();
    return true;
}

// Picks the source pane and its records and fills formatFile_, jobName_, sourceMfns_ and
// sourceDatabase_, or sourceQuery_ when the whole link pane is marked.
bool TMoveCommand::chooseSource() {
    // The move files of the current search items, as the panes chose them.
    const TTransferPair &files =
        view_.FromLinkPane ? state_.Views.LinkToRight : state_.Views.LeftToRight;
    formatFile_ = files.Format;
    jobName_ = files.Job;
    if (view_.FromLinkPane) {
        // In the link pane, the brief list's marks are used while it is shown; otherwise the
        // table's marks are used.
        sourcePane_ = kLinkPane;
        state_.CurrentPane = kLinkPane;
        sourceMfns_ = CountedMfnLines(view_.BriefListVisible ? state_.Link.BriefMarkedMfns
                                                             : state_.Marks[kLinkPane].MarkedMfns);
    } else {
        sourcePane_ = kLeftPane;
        state_.CurrentPane = kLeftPane;
        if (view_.SearchTermsVisible) {
            // The term's records give the values the job writes: a term that
            // cannot stand as it is stops the command before anything is sent.
            const TSearchTermValue term =
                SearchTermFromAnsi(state_.Views.LeftPrefix, view_.CurrentTerm);
            if (!term) {
                msgbox::warning(MessageCaption(140, false), ValueRefusalText(term, false));
                return false;
            }
            const TSearchQuery query = term;
            TStringList answer;
            sourceMfns_.Clear();
            // "0" holds the count's place until the search fills the list.
            sourceMfns_.Append("0");
            // MFNs are read from answer's objects from index 2 on, and only when the search
            // returned 1 with status "0". For a 5-line answer, indices 2 to 4 give three MFNs.
            if (RequestSearch(state_.Pane(kLeftPane).DbName, query,
                              settings_.Int(Key("MaxSchPortion")), 1, "mfn", answer) == 1 &&
                answer.Count() > 2 && answer[0] == "0")
                for (int i = 2; i < answer.Count(); ++i)
                    sourceMfns_.Append(std::to_string(answer.Objects(i)));
            // A failed or empty search leaves the count at "0", which checkTargets then refuses.
            sourceMfns_.Put(0, std::to_string(sourceMfns_.Count() - 1));
        } else {
            sourceMfns_ = CountedMfnLines(state_.Marks[kLeftPane].MarkedMfns);
        }
    }
    sourceDatabase_ = state_.Pane(sourcePane_).DbName;
    // Every record of the link pane counts: its query is the source, in the
    // link pane's database.
    if (state_.Marks[kLinkPane].AllMarked == 1) {
        sourceQuery_ = state_.Link.Query;
        sourceDatabase_ = state_.Pane(kLinkPane).DbName;
    }
    return true;
}

// Refuses the command when no format file is named, when the transfer pane has nothing marked, or
// when the source has no records and the link pane is not wholly marked.
bool TMoveCommand::checkTargets() {
    if (formatFile_.empty()) {
        msgbox::warning(MessageCaption(140, false), MessageTable().Message(1041));
        return false;
    }
    const TPaneMarks &target = state_.Marks[kRightPane];
    // The test depends on which list the transfer pane shows: terms or records when terms are
    // shown, and MFNs or the all-marked flag otherwise.
    const bool noTarget = view_.TargetTermsVisible
                              ? target.MarkedCount == 0 && state_.RightMarkedRecords.IsEmpty()
                              : target.MarkedMfns.Count() == 0 && target.AllMarked != 1;
    if (noTarget) {
        msgbox::show({MessageCaption(138), MessageTable().Message(1043), msgbox::Question,
                      msgbox::Ok, msgbox::Ok});
        return false;
    }
    if (state_.Marks[kLinkPane].AllMarked != 1 && StrToIntOrZero(sourceMfns_[0]) < 1) {
        msgbox::show({MessageCaption(138), AnsiToWide(MessageTable().Line(1040).substr(0, 41)),
                      msgbox::NoIcon, msgbox::Ok, msgbox::Ok});
        return false;
    }
    return true;
}

// Both files come from the source pane's database folder. The format file gets its ".fst"
// extension if it has none.
bool TMoveCommand::readFiles() {
    const std::string formatFile = WithFileExtension(formatFile_, ".fst", "");
    TStringList file;
    GetServerTextFile("10", state_.Pane(sourcePane_).DbName, formatFile, file);
    if (file.IsEmpty()) {
        msgbox::warning(MessageCaption(140, false),
                        AnsiToWide(MessageTable().Line(139) + " " + formatFile));
        return false;
    }
    selection_ = readSelectionTable(file);
    formatFileName_ = formatFile;
    if (jobName_.empty()) {
        // No job of its own: the values alone go into the target records.
        job_.Append("0");
        return true;
    }
    jobFile_ = WithFileExtension(jobName_, ".gbl", ".GBL");
    GetServerTextFile("10", state_.Pane(sourcePane_).DbName, jobFile_, job_);
    if (job_.IsEmpty()) {
        msgbox::warning(MessageCaption(140, false),
                        AnsiToWide(MessageTable().Line(139) + " " + jobFile_));
        return false;
    }
    return true;
}

bool TMoveCommand::askParameters() {
    // The prompts work in the search pane's database.
    state_.CurrentPane = kLeftPane;
    const std::string &database = state_.Pane(kLeftPane).DbName;
    const int n = StrToIntOrZero(job_[0]);
    for (int i = 1; i <= n && job_.Count() >= 3; ++i) {
        std::string prompt = job_[1];
        const QString caption = AnsiToWide(job_[2]);
        // With two prompts, the first is a yes/no question and the second asks for the value. With
        // one prompt, that prompt asks for the value. With any other count, the pairs are removed
        // without asking.
        if (n == 2 && i == 1) {
            if (!question(prompt))
                return false;
        } else if (n == 1 || (n == 2 && i == 2)) {
            TStringList record;
            // The prompt is run as a format over a fresh record holding 920 "1" and 991 set to the
            // format file's name, so the prompt text can depend on them. If formatting fails, the
            // raw prompt is used.
            InitNewRecord(record);
            AddField(record, 920, 0, "1");
            AddField(record, 991, 0, formatFileName_);
            TStringList output;
            // The formatter writes UTF-8; the prompt, as the job line it
            // replaces, is code page 1251.
            if (FormatRecordLocal(record, database, prompt, output) == 0 && output.Count() > 0)
                prompt = Utf8ToAnsiText(output[0]);
            std::string value;
            // A prompt naming a worksheet file opens the worksheet dialog, a menu file opens the
            // choice dialog, and any other prompt becomes a yes/no question.
            if (prompt.find(".wss") != std::string::npos ||
                prompt.find(".WSS") != std::string::npos) {
                if (!host_.EditParameterWorksheet(prompt, database, caption, value))
                    return false;
                parameter_ = value;
                hasParameter_ = true;
            } else if (prompt.find(".mnu") != std::string::npos ||
                       prompt.find(".MNU") != std::string::npos) {
                if (!host_.ChooseParameterFromMenu(prompt, caption, value))
                    return false;
                parameter_ = value;
                hasParameter_ = true;
            } else if (!question(prompt)) {
                return false;
            }
        }
        job_.Delete(1);
        job_.Delete(1);
        job_.Put(0, "0");
    }
    if (hasParameter_) {
        // Put between apostrophes, the value must not end its literal.
        if (const TJobLiteralValue literal = JobLiteral(parameter_); !literal) {
            msgbox::warning(MessageCaption(140, false), ValueRefusalText(literal, true));
            return false;
        }
    }
    return true;
}

bool TMoveCommand::collectValues() {
    // Asks each record back as its full text, so TextToRecordMy can rebuild it locally for
    // formatting.
    static const std::string recordFormat = "&unifor('+0')";
    TStringList hits;
    int first = 0;
    if (!sourceQuery_.IsEmpty()) {
        if (SearchAllPortions(sourceDatabase_, sourceQuery_, settings_.Int(Key("MaxSchPortion")), 1,
                              recordFormat, hits) == kSearchFailed) {
            protocol_.Add(QStringLiteral("Перенос не выполнен: поиск записей не выполнен: ") +
                          QString::fromStdString(sourceQuery_.Text()));
            return false;
        }
        // Search hits carry two header lines, so records start at index 2. RequestFormatRecords
        // carries one, so they start at 1. first stays 0 when there are no records, and the method
        // then succeeds with no values.
        if (hits.Count() > 2 && hits[0] == "0")
            first = 2;
    } else {
        const int result = RequestFormatRecords(sourceDatabase_, sourceMfns_, recordFormat, hits);
        if (result != 1 || hits.IsEmpty() || hits[0] != "0") {
            protocol_.Add(
                QStringLiteral("Перенос не выполнен: записи не прочитаны (") +
                AnsiToWide(result == 1 && !hits.IsEmpty() ? hits[0] : std::to_string(result)) +
                ")");
            return false;
        }
        if (hits.Count() > 1)
            first = 1;
    }
    if (first == 0)
        return true;
    const std::string &linkDatabase = state_.Pane(kLinkPane).DbName;
    std::vector<std::string> seen;
    for (const TSelectionLine &line : selection_) {
        // The tag is quoted in front of a "&&&&&" marker so the output can be split back into the
        // tag and the values the format produced.
        const std::string valueFormat = "'" + line.Tag + "&&&&&'," + line.Format;
        for (int h = first; h < hits.Count(); ++h) {
            TStringList record;
            TextToRecordMy(record, hits[h]);
            // The record's first 991 is emptied and a new 991 with the link key is added, so the
            // selection format can see the link pane's key.
            const int old = FindFieldOccurrence(record, 991, 1);
            if (old > 0)
                SetFieldValue(record, old, std::string());
            AddField(record, 991, 0, state_.Link.KeyUtf8);
            TStringList output;
            if (FormatRecordLocal(record, linkDatabase, valueFormat, output) != 0 ||
                output.IsEmpty())
                continue;
            const std::string text = output.Join("\r\n");
            const std::size_t at = text.find("&&&&&");
            if (at == std::string::npos)
                continue;
            const std::string tag = text.substr(0, at);
            TStringList values;
            // Each value goes on its own line after the line breaks are decoded, and empty lines
            // are ignored.
            values.SetText(DecodeLineBreaks(text.substr(at + 5)));
            for (const auto &item : values) {
                const std::string &value = item.text;
                if (value.empty())
                    continue;
                const std::string key = UpperCaseUtf8(value);
                // seen spans all selection lines and records. A value found again under another
                // tag, or in another case ("Math" then "MATH"), is kept only once, under the tag
                // where it was first met.
                if (std::find(seen.begin(), seen.end(), key) != seen.end())
                    continue;
                seen.push_back(key);
                if (const TJobLiteralValue literal = JobLiteral(value); !literal) {
                    refuse(literal, true);
                    continue;
                }
                values_.push_back(value);
                valueTags_.push_back(tag);
            }
        }
    }
    return true;
}

void TMoveCommand::buildJob() {
    TJobLines dels;
    for (const char *tag : {"991", "992", "993", "994"})
        addDel(dels, tag);
    insertLines(job_, 1, dels);
    TJobLines adds;
    for (std::size_t i = 0; i < values_.size(); ++i)
        addAdd(adds, valueTags_[i], JobLiteral(values_[i]));

    const std::string &targetDatabase = state_.Pane(kRightPane).DbName;
    std::vector<std::string> terms;
    // Each marked term of the transfer pane must be usable as a literal. A term that is not is
    // named in the protocol and left out.
    for (const auto &item : state_.Marks[kRightPane].MarkedTerms) {
        if (const TJobLiteralValue literal = JobLiteral(item.text); !literal)
            refuse(literal, false);
        else
            terms.push_back(item.text);
    }
    if (!terms.empty()) {
        // The 994 ADDs are added only when the first term finds records in the target database and
        // the first hit formats with that term's literal. If not, no term is written.
        const TSearchTermValue first = SearchTermFromAnsi(state_.Views.RightPrefix, terms.front());
        TStringList hits;
        TStringList answer;
        if (!first)
            refuse(first, false);
        else if (SearchAllPortions(targetDatabase, first, settings_.Int(Key("MaxSchPortion")), 1,
                                   "mfn", hits) > 0 &&
                 RequestFormatRecord(targetDatabase, hits.Objects(2),
                                     JobLiteral(terms.front()).Text(), answer) == 1 &&
                 answer[0] == "0")
            for (const std::string &term : terms)
                addAdd(adds, "994", JobLiteral(AnsiToUtf8Text(term)));
    }
    insertLines(job_, 21, adds);
}

// Chooses the targets by precedence: records marked from elsewhere, then the term list's query,
// then the prefix query when everything is marked, and otherwise the marked MFNs.
bool TMoveCommand::chooseTargets() {
    state_.CurrentPane = kRightPane;
    targetDatabase_ = state_.Pane(kRightPane).DbName;
    const TPaneMarks &target = state_.Marks[kRightPane];
    // Three "0" lines stand as the record list while the query selects the records.
    auto queryList = [this] {
        targets_.Clear();
        for (int i = 0; i < 3; ++i)
            targets_.Append("0");
    };
    if (!state_.RightMarkedRecords.IsEmpty()) {
        targets_ = state_.RightMarkedRecords;
        // Prefixing the count gives the same counted shape as CountedMfnLines.
        targets_.Insert(0, std::to_string(targets_.Count()));
    } else if (view_.TargetTermsVisible) {
        targetQuery_ = target.MarkedTermQuery;
        queryList();
    } else if (target.AllMarked == 1) {
        targetQuery_ = TSearchQuery::PrefixFromSettings(AnsiToUtf8Text(state_.Views.RightPrefix));
        queryList();
    } else {
        targets_ = CountedMfnLines(target.MarkedMfns);
    }
    // The trace file is named "!" plus the job file name. It shows the query, the record list and
    // the whole job as it will be sent.
    if (settings_.On(Key("show_glob_task"))) {
        TStringList trace;
        trace.Append(Utf8ToAnsiText("Записи по запросу: "));
        trace.Append(Utf8ToAnsiText(targetQuery_.Text()));
        trace.Append("MFN");
        trace.AddStrings(targets_);
        trace.Append(Utf8ToAnsiText("Задание"));
        trace.AddStrings(job_);
        WriteWorkFolderTrace(AnsiToWide("!" + jobFile_), trace);
    }
    // A query the settings cannot make (no prefix) sends nothing.
    if (!targetQuery_.Ok()) {
        refuse(targetQuery_.Refusal(), true, QStringLiteral("Перенос не выполнен: "));
        return false;
    }
    return true;
}

// With no query it hands back targets_ unchanged. Otherwise it searches with portion 0, and an
// empty result leaves an empty list.
bool TMoveCommand::targetRecords(TStringList &list) const {
    list = targets_;
    if (targetQuery_.IsEmpty())
        return true;
    TStringList hits;
    list.Clear();
    const int found = SearchAllPortions(targetDatabase_, targetQuery_, 0, 1, "mfn", hits);
    if (found == kSearchFailed)
        return false;
    if (found > 0) {
        // Dropping the status line leaves the hits in the same count-then-MFNs shape as targets_.
        hits.Delete(0);
        list = std::move(hits);
    }
    return true;
}

void TMoveCommand::send() {
    const TProtForms forms(job_);
    // The command runs with the server's autoinput on; its own ADDs and DELs
    // of literals ahead of a statement are made to the records read before it.
    TProtRun run;
    run.AppliesLiterals = true;
    TServerProtLines server(forms, run);
    // The records are read before sending only when the job's forms use formats and the target
    // list could be obtained.
    if (TStringList records; !server.Formats().empty() && targetRecords(records)) {
        server.ReadBefore(targetDatabase_, records);
    }
    TStringList answer;
    const int result =
        RequestGlobalCorrection(targetDatabase_, settings_.On(Key("RecUpdif")), MoveJobText(job_),
                                targetQuery_, 0, 0, std::string(), targets_, true, true, answer);
    // answer[0] holds the server's result; a negative value is also treated as failure.
    if (result != 1 || StrToIntOrZero(answer[0]) < 0)
        protocol_.Add(QStringLiteral("Неудача при выполнении задания ") + AnsiToWide(jobFile_) +
                      " (" + AnsiToWide(result == 1 ? answer[0] : std::to_string(result)) + ")");
    TStringList parsed;
    std::vector<TRecordProtocol> records;
    // The parser's lines go to the protocol. The per-record protocols then yield refusals, job
    // protocol lines and follow-up requests, and the follow-ups wait for runFollowUps.
    ParseGlobalCorrectionProtocol(answer, &parsed, records, true, true);
    protocol_.AddParsed(parsed);
    TAnswerJobLines taken;
    TakeJobLines(records, forms, server, taken);
    for (const std::string &refusal : taken.Refusals)
        protocol_.Add(QString::fromStdString(refusal));
    for (const auto &line : taken.Protocol)
        protocol_.AddJobLine(line.text);
    followUps_.AddStrings(taken.FollowUps);
}

// Skipped for the databases named by NameVUZ and NameRdr (compared in upper case) and in reader
// mode. PrAskCalcKKO 2 never recomputes, 1 always does, and any other value asks.
void TMoveCommand::offerRecompute() {
    const std::string upper = cp1251UpperCase(targetDatabase_);
    if (upper == cp1251UpperCase(settings_.Text(Key("NameVUZ"))) ||
        upper == cp1251UpperCase(settings_.Text(Key("NameRdr"))) ||
        settings_.Int(Key("ReaderMode")) != 0)
        return;
    const int ask = settings_.Int(Key("PrAskCalcKKO"));
    if (ask == 2)
        return;
    TLinkCorrection *engine = host_.LinkCorrection();
    if (!engine) {
        protocol_.Add(QStringLiteral("Формирование ККО не выполнено: расчёт обеспеченности "
                                     "недоступен"));
        return;
    }
    bool yes = ask == 1;
    if (ask != 1) {
        bool remember = false;
        yes = host_.AskRecompute(remember);
        // A ticked box stores the answer, so later moves skip the question: 1 for yes, 2 for no.
        if (remember)
            settings_.SetInt(Key("PrAskCalcKKO"), yes ? 1 : 2);
    }
    if (!yes)
        return;
    host_.SetWaitCursor(true);
    TStringList list;
    // A failed search only adds a protocol line. The list then stays empty, so the count check
    // below recomputes nothing.
    if (!targetRecords(list))
        protocol_.Add(QStringLiteral("Формирование ККО не выполнено: поиск записей не "
                                     "выполнен: ") +
                      QString::fromStdString(targetQuery_.Text()));
    // The list must have a positive count and at least one MFN. The count line is removed because
    // the engine takes the MFNs alone.
    if (list.Count() > 1 && StrToIntOrZero(list[0]) > 0) {
        list.Delete(0);
        TStringList recomputed;
        // The recomputation works on the current pane's database; the question
        // window let the panes' timers and handlers move it meanwhile.
        state_.CurrentPane = kRightPane;
        const TLinkCorrectionEnd end = engine->RunLinkCorrection(
            693, state_.BatchActualization, AcademicYears(today_, state_.HalfYearCode), {}, list,
            settings_.Text(Key("DefaultModeSpec")), false, recomputed);
        for (int i = 0; i < recomputed.Count(); ++i) {
            // When the run was interrupted, its first line goes to the top of the protocol so it
            // is seen first.
            if (end.Interrupted && i == 0)
                protocol_.AddAtTop(AnsiToWide(recomputed[i]));
            else
                protocol_.Add(AnsiToWide(recomputed[i]));
        }
    }
    host_.SetWaitCursor(false);
}

// Runs each requested follow-up job over its own records. Duplicates are removed ignoring case,
// lines are checked against the move job, and entries without a task are dropped.
void TMoveCommand::runFollowUps() {
    // Set before the empty check, so the right pane is current even when nothing follows.
    state_.CurrentPane = kRightPane;
    if (followUps_.IsEmpty())
        return;
    std::vector<std::string> seen;
    TStringList lines;
    for (const auto &line : followUps_) {
        const std::string key = UpperCaseUtf8(line.text);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        lines.Append(line.text);
    }
    // Only what the move job itself writes may shape a follow-up's query.
    TCheckedFollowUps checked = CheckFollowUpLines(lines, TaskQueryShape(job_));
    for (const std::string &refusal : checked.Refusals)
        protocol_.Add(QString::fromStdString(refusal));
    std::vector<TCheckedFollowUp> tasks;
    for (TCheckedFollowUp &followUp : checked.Accepted) {
        if (followUp.Params.Task.empty())
            refuse("Продолжение без задания (TASK) пропущено: ", followUp.Line);
        else
            tasks.push_back(std::move(followUp));
    }
    const bool traceOn = settings_.On(Key("show_glob_task"));
    if (traceOn) {
        TStringList trace;
        for (const TCheckedFollowUp &task : tasks)
            trace.Append(Utf8ToAnsiText(task.Params.Task + "-" + task.Params.V991));
        WriteWorkFolderTrace(AnsiToWide("!NextGlob.txt"), trace);
    }
    // The right pane's scratch list is reused as the buffer for each job and cleared before each
    // read.
    TStringList &jobLines = state_.Pane(kRightPane).ScratchList;
    for (const TCheckedFollowUp &followUp : tasks) {
        const TTaskParams &task = followUp.Params;
        // A follow-up without its own database runs in the target database.
        const std::string database = task.Dbn.empty() ? targetDatabase_ : Utf8ToAnsiText(task.Dbn);
        const std::string file = WithFileExtension(Utf8ToAnsiText(task.Task), ".gbl", ".GBL");
        jobLines.Clear();
        GetServerTextFile("10", database, file, jobLines);
        if (jobLines.IsEmpty()) {
            protocol_.Add(AnsiToWide(MessageTable().Line(139) + " " + file +
                                     Utf8ToAnsiText(" БД: ") + database));
            continue;
        }
        TStringList records;
        // A given MFN makes a one-record list. Otherwise the query's hits from index 2, minus
        // empty lines, are counted and listed.
        if (!task.Mfn.empty()) {
            records.Append("1");
            records.Append(task.Mfn);
        } else if (!followUp.Query.IsEmpty()) {
            TStringList hits;
            // Part of the hits would run the job over part of its records.
            if (SearchAllPortions(database, followUp.Query, 0, 1, "mfn", hits) == kSearchFailed) {
                protocol_.Add(QStringLiteral("Задание ") + AnsiToWide(file) +
                              QStringLiteral(" не выполнено: поиск не выполнен: ") +
                              QString::fromStdString(followUp.Query.Text()));
                continue;
            }
            for (int i = 2; i < hits.Count(); ++i)
                if (!hits[i].empty())
                    records.Append(hits[i]);
            records.Insert(0, std::to_string(records.Count()));
        }
        // Without MFN or query, or with no hits, the list has no record lines and the task is
        // skipped.
        if (records.Count() < 2)
            continue;
        for (int i = 1; i < jobLines.Count(); ++i)
            jobLines.Put(i, AnsiToUtf8Text(jobLines[i]));
        // A 991 value the job cannot carry skips the whole task, not just that statement.
        if (const TServerValue refused = InsertV991Statements(jobLines, task.V991); !refused) {
            refuse(refused, true, QStringLiteral("Поле 991: "));
            continue;
        }
        if (traceOn) {
            TStringList trace;
            for (const auto &line : jobLines)
                trace.Append(Utf8ToAnsiText(line.text));
            WriteWorkFolderTrace(AnsiToWide("!" + file + task.Mfn + ".gbl"), trace);
        }
        TStringList answer;
        const int result = RequestGlobalCorrection(database, settings_.On(Key("RecUpdif")),
                                                   InlineJobText(jobLines), {}, 0, 0, std::string(),
                                                   records, true, true, answer);
        if (result != 1 || StrToIntOrZero(answer[0]) < 0)
            protocol_.Add(QStringLiteral("Неудача при выполнении задания ") + AnsiToWide(file) +
                          " (" + AnsiToWide(result == 1 ? answer[0] : std::to_string(result)) +
                          ")");
        TStringList parsed;
        TStringList extra;
        ParseGlobalCorrectionProtocol(answer, &parsed, extra, false, true);
        protocol_.AddParsed(parsed);
        for (const auto &line : extra)
            if (line.text.size() < 8 || asciiUpperCase(line.text.substr(0, 8)) != "LINKCORR")
                protocol_.AddJobLine(line.text);
    }
}

void TMoveCommand::finish() {
    // With no protocol lines, a warning message is shown instead, and nothing is logged.
    const QStringList lines = protocol_.Distinct();
    if (!lines.isEmpty()) {
        host_.ShowProtocol(MessageTable().Message(1037), lines);
        WriteOperationLog(0,
                          QStringLiteral("Перенос данных в БД ") + AnsiToWide(targetDatabase_) +
                              QStringLiteral(", задание ") + AnsiToWide(jobFile_),
                          lines);
    } else {
        msgbox::warning(MessageCaption(138, false), MessageTable().Message(1047));
    }
    // Asking clears both panes' marks on yes. With messages off and ShowMesYes on, only the
    // transfer pane's marks are cleared.
    if (settings_.On(Key("ShowMes"))) {
        if (msgbox::question(MessageCaption(138, false),
                             QStringLiteral("Завершить перенос в отмеченные (снять отметки)?")) ==
            msgbox::Yes) {
            host_.ClearTargetMarks();
            host_.ClearSourceMarks(view_.FromLinkPane);
            host_.SelectSearchRowAgain();
        }
    } else if (settings_.On(Key("ShowMesYes"))) {
        host_.ClearTargetMarks();
        host_.SelectSearchRowAgain();
    }
    host_.ActivateTargetPane();
    // ActivePane is not restored by TPaneIndexKeeper, so the transfer pane stays active after Run.
    state_.ActivePane = kRightPane;
}

} // namespace

// Each call builds a fresh command, so no state carries over between moves.
bool MoveMarkedRecords(TBooksState &state, TMoveHost &host, const TMoveView &view,
                       const QDate &today) {
    TMoveCommand command(state, host, view, today);
    return command.Run();
}

std::string MoveJobText(const TStringList &job) {
    // The "!" prefix comes before the encoded text, so the job travels as a single string.
    return "!" + EncodeLineBreaks(job.Join("\r\n"));
}

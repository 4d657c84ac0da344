/*
 * Carries an import grid's rows to the server as record updates and gathers the answers into a
 * TUpdateResult. SendUpdateRows converts each row that takes part, adds the key and
 * search-expression fields, and formats the record with the job's PROT server formats before
 * sending it with CorrectRecord. It then passes the answer and those outputs to takeAnswer, which
 * fills Protocol and Tasks. RunUpdateFollowUp reads Tasks, so it must come after SendUpdateRows;
 * it sends the last task's job over the collected MFNs. TServerUpdateService maps each service
 * call onto a server request for one database and runs the first-line format locally against a
 * second database.
 */
#include "import/ImportUpdate.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "entry/RecordConversion.h"
#include "format/FormatRunner.h"
#include "main/GlobalCorrection.h"
#include "main/GlobalCorrectionProtocol.h"
#include "main/WorkstationSettings.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

#include <algorithm>
#include <unordered_set>

TUpdateFiles UpdateFilesFor(const std::string &database, const TWorkstationSettings &settings) {
    // The university name is compared first, so it wins when both settings hold the same name; a
    // database matching neither gets all three fields empty.
    const std::string upper = cp1251UpperCase(database);
    TUpdateFiles files;
    if (upper == cp1251UpperCase(settings.Text(Key("NameVUZ")))) {
        files.Job = settings.Text(Key("MergeDBVuzgbl"));
        files.Worksheet = settings.Text(Key("MergeDBVuzWss"));
        files.Menu = settings.Text(Key("MergeDbVuzSch"));
    } else if (upper == cp1251UpperCase(settings.Text(Key("NameRdr")))) {
        files.Job = settings.Text(Key("MergeDBRdrgbl"));
        files.Worksheet = settings.Text(Key("MergeDBRdrWss"));
        files.Menu = settings.Text(Key("MergeDbRdrSch"));
    }
    return files;
}

TStringList SearchFormatsOfKey(const std::string &keyField, const TStringList &menu) {
    TStringList formats;
    for (const char code : std::string_view("123456")) {
        // The subfield value is converted from UTF-8 to code page 1251 before upper-casing, to
        // compare with the menu's lines. A value with no format leaves no gap, so formats[i] need
        // not come from subfield i+1.
        const std::string value =
            cp1251UpperCase(Utf8ToAnsiText(GetSubfield(keyField, {&code, 1})));
        if (value.empty())
            continue;
        // The last line has no line after it to name a format.
        for (int i = 0; i + 1 < menu.Count(); ++i) {
            if (cp1251UpperCase(menu[i]) != value)
                continue;
            // Only the first matching line counts; if the line after it is empty, that value gives
            // no format.
            if (!menu[i + 1].empty())
                formats.Add(menu[i + 1]);
            break;
        }
    }
    return formats;
}

bool SearchExpression(const TStringList &formats, const std::vector<std::string> &terms,
                      std::string &expression, TServerValue &refused) {
    expression.clear();
    // terms[i] is paired with formats[i], and a term past the end of formats gets an empty shape.
    // With terms {"a", "", "c"}, the result is the texts of the first and third terms joined as
    // "t0 * t2".
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (terms[i].empty())
            continue;
        const int format = static_cast<int>(i);
        const TSearchTermValue term = FormatQuery(
            terms[i], FormatQueryShape(format < formats.Count() ? formats[format] : std::string()));
        if (!term) {
            refused = term;
            // The expression is cleared on refusal, so a caller never gets part of one.
            expression.clear();
            return false;
        }
        expression += (expression.empty() ? "" : " * ") + term.Text();
    }
    return true;
}

std::string UpdateJobText(const TStringList &jobLines) {
    TStringList lines;
    lines.Add("0");
    for (int i = 1; i < jobLines.Count(); ++i)
        lines.Add(AnsiToUtf8Text(jobLines[i]));
    return InlineJobText(lines);
}

namespace {

// What a row's answer is checked against: the update job's PROT statements,
// the output of their server formats over the row's record before "J" (as
// sent, or with the job's changes of literals made to it), and after it over
// the record a MERGE stored.
struct TRowCheck {
    const TProtForms &forms;
    TServerProtLines &server;
    TUpdateService &service;
    // One pair per server format that ran before "J": the format, held by the TServerProtLines,
    // and its output over the row's record. Filled by SendUpdateRows for each row.
    std::vector<std::pair<const TProtForms::TServerFormat *, TStringList>> outputs;
};

// The answer's protocol: the summary line dropped, the record lines kept, the
// job's own lines split into follow-up tasks and protocol lines. With a check
// (the update job's), each record's lines are taken only as that job writes
// them; without (the follow-up's answer), its follow-up lines are dropped.
void takeAnswer(const TStringList &answer, TUpdateResult &result, TRowCheck *check) {
    TStringList lines;
    std::vector<TRecordProtocol> records;
    ParseGlobalCorrectionProtocol(answer, &lines, records, false, true);
    for (int i = 1; i < lines.Count(); ++i)
        result.Protocol.append(AnsiToWide(lines[i]));
    TAnswerJobLines taken;
    if (check) {
        // The server lines are shared across rows and cleared here, so one row's outputs never mix
        // with another's.
        check->server.Clear();
        std::unordered_set<int> seen;
        for (const TRecordProtocol &record : records) {
            // A record named twice has its lines once.
            if (!seen.insert(record.Mfn).second)
                continue;
            // The before-"J" outputs are recorded under every record the answer names.
            for (const auto &[format, output] : check->outputs)
                check->server.Add(record.Mfn, *format, output);
            // Only a record with a positive MFN for which HoldsFollowUp holds has the
            // Merged-moment formats run over its stored record. A format the server does not
            // format adds nothing.
            if (record.Mfn <= 0 || !HoldsFollowUp(record))
                continue;
            for (const TProtForms::TServerFormat &format : check->server.Formats()) {
                TStringList output;
                if (format.Moment == TProtMoment::Merged &&
                    check->service.FormatStoredRecord(format.Text, record.Mfn, output))
                    check->server.Add(record.Mfn, format, output);
            }
        }
        TakeJobLines(records, check->forms, check->server, taken);
    } else {
        for (const TRecordProtocol &record : records)
            for (const std::string &part : record.Parts)
                if (asciiUpperCase(part.substr(0, 8)) != "LINKCORR")
                    taken.Protocol.Append(part);
    }
    // Refusals come first, then the job's protocol lines; follow-up lines go to Tasks, not to the
    // protocol.
    for (const std::string &refusal : taken.Refusals)
        result.Protocol.append(QString::fromStdString(refusal));
    for (const auto &line : taken.Protocol)
        result.Protocol.append(QString::fromUtf8(line.text));
    for (const auto &line : taken.FollowUps)
        result.Tasks.Add(line.text);
}

// A refusal of the request or of the job: the row and the code.
bool refused(int request, const TStringList &answer, const QString &what, TUpdateResult &result) {
    // Returns true for any of three refusals: the request failed, the answer's first line is
    // missing or not an integer, or that integer is negative. With request 1 and answer "-5", the
    // line reads "Строка 3: отказ сервера (код -5)".
    if (request != 1) {
        result.Protocol.append(what + QStringLiteral(": запрос не выполнен (код %1)").arg(request));
        return true;
    }
    int code = 0;
    if (answer.IsEmpty() || !tryStrToInt(answer[0], code)) {
        result.Protocol.append(what + QStringLiteral(": ответ сервера не прочитан"));
        return true;
    }
    if (code < 0) {
        result.Protocol.append(what + QStringLiteral(": отказ сервера (код %1)").arg(code));
        return true;
    }
    return false;
}

void trace(const std::string &name, const TStringList &lines) {
    // The file name gets "!" in front.
    WriteWorkFolderTrace(AnsiToWide("!" + name), lines);
}

} // namespace

void SendUpdateRows(const TImportGrid &grid, const TFieldTable &table,
                    const TUpdateOptions &options, TUpdateService &service, TUpdateResult &result,
                    const TUpdateProgress &progress) {
    TStringList correspondence;
    // The correspondence is read once for the whole run.
    ReadCorrespondenceLines(table.Lines, correspondence);
    const TProtForms forms(JobLinesOfText(options.JobText));
    // "J" runs the job over the record sent, with the server's autoinput on.
    TProtRun run;
    run.SentRecord = true;
    run.AppliesLiterals = true;
    TServerProtLines server(forms, run);
    // Read once, so marks are checked the same way for every row.
    const bool marks = grid.HasMarks();
    const int rows = grid.RowCount();
    for (int row = kImportFirstDataRow; row < rows; ++row) {
        // percent = 100 * row / rows; row 3 of 10 gives 30. Rows are reported as grid row minus 2,
        // so grid row 5 is "Строка 3".
        if (progress && !progress(100 * row / rows)) {
            result.Stopped = true;
            result.Protocol.append(
                QStringLiteral("Обновление прервано перед строкой %1, отправлено записей: %2")
                    .arg(row - 2)
                    .arg(result.Sent));
            return;
        }
        if (!grid.RowTakesPart(row, marks))
            continue;
        TStringList target;
        ConvertImportRow(grid, row, correspondence, options.Load, target);
        // A record of at most one field is skipped with no protocol line.
        if (GetFieldCount(target) <= 1)
            continue;
        result.Protocol.append(JoinedCellLines(grid, row));
        if (!options.KeyField.empty())
            AddField(target, 991, -1, options.KeyField);
        const QString what = QStringLiteral("Строка %1").arg(row - 2);
        std::vector<std::string> terms;
        // One term per search format, formatted locally. With no formats, terms stay empty and no
        // field 993 is added.
        for (int i = 0; i < options.SearchFormats.Count(); ++i)
            terms.push_back(service.FormatFirstLine(target, options.SearchFormats[i]));
        std::string expression;
        TServerValue badTerm;
        if (!SearchExpression(options.SearchFormats, terms, expression, badTerm)) {
            result.Protocol.append(what + QStringLiteral(": запись не отправлена. ") +
                                   ValueRefusalText(badTerm, true));
            continue;
        }
        if (!expression.empty())
            AddField(target, 993, -1, expression);
        if (options.Trace) {
            TStringList lines;
            lines.Add(Utf8ToAnsiText("v991=" + options.KeyField));
            lines.Add(Utf8ToAnsiText("v993=" + expression));
            TStringList job;
            // substr(1) drops the leading character of the inline job before its line breaks are
            // decoded.
            job.SetText(DecodeLineBreaks(options.JobText.substr(1)));
            for (int i = 0; i < job.Count(); ++i)
                lines.Add(Utf8ToAnsiText(job[i]));
            trace(options.JobName, lines);
        }
        // Fresh outputs for each row; forms, server and service are shared by all rows.
        TRowCheck check{forms, server, service, {}};
        for (const TProtForms::TServerFormat &format : server.Formats()) {
            if (format.Moment != TProtMoment::Before && format.Moment != TProtMoment::Applied)
                continue;
            TStringList record = target;
            // Literal changes go to a copy, so the record sent with "J" keeps the converted
            // values.
            ApplyLiteralChanges(format.Changes, record);
            TStringList output;
            if (service.FormatRecord(format.Text, record, output))
                check.outputs.emplace_back(&format, std::move(output));
        }
        TStringList answer;
        // CorrectRecord may replace target with the corrected record.
        const int request = service.CorrectRecord(options.JobText, target, answer);
        // Sent counts the request even when it fails, hence result.Sent - 1 in the stop line.
        ++result.Sent;
        // Only a failed request stops the run. A server refusal (request 1) still has its answer
        // taken, and the next row follows.
        if (refused(request, answer, what, result) && request != 1) {
            // No answer: the rows left would fail the same way.
            result.Stopped = true;
            result.Protocol.append(
                QStringLiteral("Обновление прервано: сервер не ответил, отправлено записей: %1")
                    .arg(result.Sent - 1));
            return;
        }
        takeAnswer(answer, result, &check);
    }
}

bool RunUpdateFollowUp(const TUpdateOptions &options, TUpdateService &service,
                       TUpdateResult &result, QString &error) {
    std::string task;
    TStringList mfns;
    // A line names only the parameters the update job's own lines write.
    const TCheckedFollowUps checked =
        CheckFollowUpLines(result.Tasks, TaskQueryShape(JobLinesOfText(options.JobText)));
    for (const std::string &refusal : checked.Refusals)
        result.Protocol.append(QString::fromStdString(refusal));
    for (const TCheckedFollowUp &line : checked.Accepted) {
        // Each accepted line overwrites task, so the last line's task names the job. MFNs are kept
        // in order with no duplicate check.
        task = line.Params.Task;
        if (!line.Params.Mfn.empty())
            mfns.Add(line.Params.Mfn);
    }
    // Stored before the count is prepended below.
    result.Mfns = mfns;
    // No MFNs means nothing to run: true, even when every line was refused.
    if (mfns.IsEmpty())
        return true;
    const std::string name = task + ".gbl";
    TStringList jobLines;
    // An empty task skips the read, so the error names just ".gbl".
    if (!task.empty())
        service.ReadFile(name, jobLines);
    if (jobLines.IsEmpty()) {
        error = AnsiToWide(MessageTable().Line(139) + " " + name) + QStringLiteral(" в БД ") +
                AnsiToWide(options.Load.Database);
        result.Protocol.append(error);
        return false;
    }
    if (options.Trace)
        trace(name, jobLines);
    // The count goes first: {"12", "40"} becomes {"2", "12", "40"}.
    mfns.Insert(0, std::to_string(mfns.Count()));
    TStringList answer;
    const int request = service.CorrectRecords(InlineJobText(jobLines).substr(1), mfns, answer);
    const QString what = QStringLiteral("Задание ") + AnsiToWide(name);
    // A failed request returns true with only its protocol line; a server refusal goes on to take
    // the answer.
    if (refused(request, answer, what, result) && request != 1)
        return true;
    takeAnswer(answer, result, nullptr);
    return true;
}

int TServerUpdateService::CorrectRecord(const std::string &job, TStringList &record,
                                        TStringList &answer) {
    // Actualized, with autoinput, without the format control.
    return RequestCorrectRecord(database_, true, job, record, false, true, answer);
}

int TServerUpdateService::CorrectRecords(const std::string &job, const TStringList &mfns,
                                         TStringList &answer) {
    return RequestGlobalCorrection(database_, true, job, {}, 0, 0, std::string(), mfns, false, true,
                                   answer);
}

namespace {

// The lines a format request gave, when it ran and its answer says "0" first.
bool formattedLines(int request, const TStringList &answer, TStringList &lines) {
    // Only a request that ran and answered "0" first yields lines; on false, lines is left
    // untouched.
    if (request != 1 || answer.IsEmpty() || answer[0] != "0")
        return false;
    lines.Clear();
    // The status line is not copied.
    for (int i = 1; i < answer.Count(); ++i)
        lines.Append(answer[i]);
    return true;
}

} // namespace

void TServerUpdateService::ReadFile(const std::string &name, TStringList &lines) {
    GetServerTextFile("10", database_, name, lines);
}

bool TServerUpdateService::FormatRecord(const std::string &format, const TStringList &record,
                                        TStringList &lines) {
    TStringList answer;
    return formattedLines(RequestFormatVirtualRecord(database_, format, record, answer), answer,
                          lines);
}

bool TServerUpdateService::FormatStoredRecord(const std::string &format, int mfn,
                                              TStringList &lines) {
    TStringList answer;
    return formattedLines(RequestFormatRecord(database_, mfn, format, answer), answer, lines);
}

std::string TServerUpdateService::FormatFirstLine(const TStringList &record,
                                                  const std::string &format) {
    TStringList lines;
    // A local failure or no output gives an empty line, which SearchExpression skips as an empty
    // term.
    if (FormatRecordLocal(record, searchDatabase_, format, lines) != 0 || lines.IsEmpty())
        return {};
    return lines[0];
}

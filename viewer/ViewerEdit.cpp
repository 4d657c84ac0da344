/*
 * Keeps the edit panel's job queue, formats the edited record for display, changes a record's
 * department, writes the record to the server and runs the queued jobs. ChangeDepartment both
 * edits the record and returns the department job's text. WriteEditedRecord puts the edits back
 * when the server refuses them. RunQueuedJobs empties the queue after running it, whatever the
 * jobs returned.
 */
#include "viewer/ViewerEdit.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "format/FormatRunner.h"
#include "server/Commands.h"

#include <utility>

namespace {

// Splits the old department from the discipline code in the output of the
// department format.
const std::string kDepartmentFormat = "v5,'#####',v3^0";
// Example: the output "K12#####D7" gives the old department "K12" and the discipline "D7"; without
// the separator the whole output is the old department and the discipline is empty.
const std::string kDepartmentSeparator = "#####";

} // namespace

void TViewerEditQueue::Queue(const std::string &job) {
    // A job that is already queued is not added again, so Apply runs it once.
    if (Jobs.IndexOf(job) < 0)
        Jobs.Append(job);
}

void TViewerEditQueue::Clear() {
    Jobs.Clear();
    // The department text is dropped too, so a later department job never gets an earlier change.
    DepartmentChange.clear();
}

const std::string &ContingentDisplayFormat(const TWorkstationSettings &settings) {
    return settings.Text(Key("PftAddNewCont"));
}

std::string EditedRecordDisplay(const TStringList &record, const std::string &database,
                                const std::string &format) {
    TStringList lines;
    // Any nonzero result of the formatter counts as failure and gives an empty display.
    if (FormatRecordByFile(record, database, format, lines) != 0)
        return {};
    return EncodeLineBreaks(lines.Join("\r\n"));
}

TDepartmentChange ChangeDepartment(TStringList &record, const std::string &database,
                                   const std::string &newCode) {
    TDepartmentChange change;
    TStringList lines;
    FormatRecordLocal(std::as_const(record), database, kDepartmentFormat, lines);
    const std::string output = lines.Join("");
    const std::size_t at = output.find(kDepartmentSeparator);
    const std::string oldCode = at == std::string::npos ? output : output.substr(0, at);
    const std::string discipline =
        at == std::string::npos ? std::string() : output.substr(at + kDepartmentSeparator.size());
    // With newCode "K15", the example above gives "^AK12^BK15^CH^XI^YD7".
    change.Text = "^A" + oldCode + "^B" + newCode + "^CH^XI^Y" + discipline;
    // The text is the literal of the job's field 991: refused, never altered,
    // when it would end the literal or split the statement.
    if (const TJobLiteralValue literal = JobLiteral(change.Text); !literal) {
        change.Refusal = ValueRefusalText(literal, true);
        change.Text.clear();
        return change;
    }
    const int field = FindFieldOccurrence(record, kDepartmentTag, 1);
    if (field > 0)
        ReplaceFieldValue(record, field, newCode);
    else
        AddField(record, kDepartmentTag, -1, newCode);
    return change;
}

bool WriteEditedRecord(const TWorkstationSettings &settings, const std::string &database,
                       TStringList &record, QString &error) {
    // The copy is needed because the request takes the record by non-const reference.
    const TStringList edited = record;
    TStringList answer;
    const int result =
        RequestWriteRecord(database, false, settings.On(Key("RecUpdif")), record, answer);
    const int code = answer.IsEmpty() ? 0 : StrToIntOrZero(answer[0]);
    // Success needs a completed request and a first answer line that is a positive number or
    // exactly "0"; "-602" or a non-numeric line fails.
    if (result == 1 && !answer.IsEmpty() && (code > 0 || answer[0] == "0"))
        return true;
    // A refused write leaves the server's answer in the list: the edits are
    // put back, so that Apply can be tried again.
    record = edited;
    if (result != 1)
        error = QStringLiteral("Запись не сохранена: запрос не выполнен (%1).").arg(result);
    else
        error = QStringLiteral("Запись не сохранена: сервер вернул код %1.")
                    .arg(answer.IsEmpty() ? QString() : QString::fromStdString(answer[0]));
    return false;
}

bool RunQueuedJobs(TViewerEditQueue &queue, TPreparedJobs &host, int mfn) {
    bool ended = false;
    for (const auto &job : queue.Jobs) {
        const bool department = cp1251UpperCase(job.text) == cp1251UpperCase(kDepartmentJob);
        // Every job runs, even after one has ended with OK; ended records whether any did.
        if (host.RunPreparedJob(job.text, mfn,
                                department ? queue.DepartmentChange : std::string()) == 1)
            ended = true;
    }
    queue.Clear();
    return ended;
}

/*
 * Turns a table of reformat rows into one format line per target tag, checks that its literals can
 * be quoted, and runs the format on every record of an MFN range. ReformatRecords reads each
 * record through a TReformatStore, rebuilds its fields by the correspondence table, and runs the
 * check format, which can mark the record deleted. It then writes the record back and counts each
 * outcome into a protocol that ReformatSummary turns into the final message. TServerReformatStore
 * is the store over the server; it loads the check format once and reuses it for every record.
 */
#include "import/Reformat.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "entry/RecordConversion.h"
#include "format/FormatRunner.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

#include <algorithm>

namespace {

// A typed value as a tag: its number, -1 when it is no whole number.
int valueNumber(const std::string &value) {
    // "12" gives 12, while "abc" and "1.5" give -1; "0" gives 0, which callers treat as no tag.
    int number = 0;
    return tryStrToInt(value, number) ? number : -1;
}

// The line's text without one trailing blank.
std::string withoutTrailingBlank(std::string line) {
    if (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// Adds a constant to the tag's line: it joins the literal the line ends with,
// or, after a source field, becomes a literal of its own in the group.
void appendConstant(std::string &line, const std::string &prefix, const std::string &value) {
    // The constant line is started with a trailing blank, which has to go before its closing quote
    // can be found.
    line = withoutTrailingBlank(std::move(line));
    if (!line.empty() && line.back() == '\'') {
        line.pop_back();
        // A line "200 0 'x' " with prefix "p" and value "y" becomes "200 0 'xpy'".
        line += prefix + value + "'";
    } else {
        line += "'" + prefix + value + "'";
    }
}

// The piece a source row adds to its tag's group.
std::string sourcePiece(const std::string &prefix, const std::string &value) {
    std::string piece;
    if (!prefix.empty())
        piece += "|" + prefix + "|";
    const int number = valueNumber(value);
    if (number > 0)
        piece += "v" + std::to_string(number) + ",";
    else
        piece += "'" + prefix + value + "'";
    return piece;
}

} // namespace

TStringList ReformatCorrespondenceLines(const std::vector<TReformatRow> &rows,
                                        std::set<int> &sourceTags) {
    std::vector<std::string> tags;
    std::vector<std::string> lines;
    for (const TReformatRow &row : rows) {
        if (row.Value.empty())
            continue;
        // A value used as a source tag is taken out of sourceTags, so what is left afterwards is
        // the fields the table loses.
        sourceTags.erase(valueNumber(row.Value));
        const auto known = std::find(tags.begin(), tags.end(), row.TargetTag);
        if (known == tags.end()) {
            tags.push_back(row.TargetTag);
            if (row.Mode > 0)
                lines.push_back(row.TargetTag + " 0 '" + row.Prefix + row.Value + "' ");
            else
                lines.push_back(row.TargetTag + " 0 (" + sourcePiece(row.Prefix, row.Value));
            continue;
        }
        std::string &line = lines[static_cast<std::size_t>(known - tags.begin())];
        if (row.Mode > 0)
            appendConstant(line, row.Prefix, row.Value);
        else
            line += sourcePiece(row.Prefix, row.Value);
    }
    TStringList result;
    for (std::string &line : lines) {
        // Only lines that opened a group get the closing "/)"; a line started by a constant and
        // later joined by fields has no "(" and gets none.
        if (line.find(" 0 (") != std::string::npos)
            line += "/)";
        result.Append(line);
    }
    return result;
}

bool QuotableRows(const std::vector<TReformatRow> &rows, std::string &tag, TServerValue &refused) {
    for (const TReformatRow &row : rows) {
        if (row.Value.empty())
            continue;
        // A value is quoted when the row is a constant or the value is no positive tag number;
        // otherwise only its prefix is quoted.
        const bool literal = row.Mode > 0 || valueNumber(row.Value) <= 0;
        for (const std::string *part : {&row.Prefix, &row.Value}) {
            if (!literal && part != &row.Prefix)
                continue;
            if (const TJobLiteralValue built = JobLiteral(*part); !built.Ok()) {
                tag = row.TargetTag;
                refused = built;
                // Stops at the first refused literal, so tag and refused describe only that row.
                return false;
            }
        }
    }
    return true;
}

std::string LostFieldsQuestion(int first, int last, const std::set<int> &sourceTags) {
    std::string text = "Для записей в диапазоне " + std::to_string(first) + "-" +
                       std::to_string(last) + " данные полей: ";
    for (const int tag : sourceTags)
        text += std::to_string(tag) + ",";
    // The tag list keeps a comma after each tag, so tags {5, 7} read "5,7,".
    return Utf8ToAnsiText(text + " будут потеряны. Продолжить?");
}

void CollectSourceTags(const std::string &answerText, std::set<int> &tags) {
    TStringList record;
    TextToRecordMy(record, answerText);
    // Line 1 carries the MFN, line 2 the version; the fields follow.
    for (int i = 2; i < record.Count(); ++i)
        if (record.Objects(i) > 0)
            tags.insert(record.Objects(i));
}

bool CheckCorrespondenceFormats(const TStringList &correspondence, const TStringList &source,
                                const std::string &database, std::string &error) {
    TStringList output;
    for (int i = 0; i < correspondence.Count(); ++i) {
        output.Clear();
        // Each line is tried on the sample record alone; the first non-zero code stops the check
        // and names the tag that Objects holds for the line.
        const int code = FormatRecordLocal(source, database, correspondence[i], output);
        if (code != 0) {
            error =
                Utf8ToAnsiText("метка " + std::to_string(correspondence.Objects(i)) + ": формат ") +
                correspondence[i] + Utf8ToAnsiText(" (ошибка " + std::to_string(code) + ")");
            return false;
        }
    }
    return true;
}

TReformatResult ReformatRecords(int first, int last, const TStringList &correspondence,
                                const std::string &database, TReformatStore &store,
                                const TReformatProgress &progress) {
    TReformatResult result;
    const int span = last - first + 1;
    TStringList record;
    TStringList converted;
    TStringList output;
    for (int mfn = first; mfn <= last; ++mfn) {
        // The percent is taken before the record; for 1 to 200, MFN 101 gives 100*100/200 = 50. A
        // false answer stops before that MFN is read.
        if (progress && !progress(span > 0 ? static_cast<int>((mfn - first) * 100LL / span) : 0)) {
            result.Stopped = true;
            result.Protocol.Append(
                Utf8ToAnsiText("Прервано пользователем перед MFN " + std::to_string(mfn)));
            break;
        }
        // LastDone is set before reading, so an unread or unwritten record still counts as done,
        // and a stop at MFN m leaves m-1 here.
        result.LastDone = mfn;
        const std::string where = "MFN " + std::to_string(mfn) + ": ";
        std::string code;
        record.Clear();
        if (!store.Read(mfn, record, code)) {
            ++result.Unread;
            result.Protocol.Append(Utf8ToAnsiText(where + "запись не прочитана, код " + code));
            continue;
        }
        if (!correspondence.IsEmpty()) {
            InitNewRecord(converted);
            ConvertRecordByTable(record, converted, correspondence, database);
            // Only the fields are replaced, so the record keeps its MFN and status for the write.
            ClearRecordFields(record);
            for (int n = 1; n <= GetFieldCount(converted); ++n)
                AddField(record, GetFieldTag(converted, n), -1, GetFieldValue(converted, n, ""));
        }
        output.Clear();
        std::string error;
        // A failed check is logged, but the record is still written, without a deletion mark.
        if (!store.Check(record, output, error)) {
            result.Protocol.Append(Utf8ToAnsiText(where + "проверка ФЛК не выполнена: ") + error);
        } else {
            int k = 0;
            while (k < output.Count() && output[k].empty())
                ++k;
            // Any non-empty line starting with '1' marks the record deleted; the rest of that line
            // is the reason logged.
            for (; k < output.Count(); ++k)
                if (!output[k].empty() && output[k][0] == '1') {
                    MarkRecordDeleted(record);
                    ++result.Deleted;
                    result.Protocol.Append(Utf8ToAnsiText(
                        where + "запись отмечена как удаленная по ФЛК: " + output[k].substr(1)));
                    break;
                }
        }
        // A failed write leaves the server's record unchanged, which the protocol and summary both
        // say.
        if (!store.Write(record, code)) {
            ++result.Unwritten;
            result.Protocol.Append(Utf8ToAnsiText(where + "запись не сохранена, код " + code +
                                                  "; на сервере она осталась прежней"));
            continue;
        }
        ++result.Written;
    }
    return result;
}

std::string ReformatSummary(const TReformatResult &result) {
    std::string text = "Преобразовано записей: " + std::to_string(result.Written);
    if (result.Deleted > 0)
        text += ", из них отмечено удаленными по ФЛК: " + std::to_string(result.Deleted);
    if (result.Unread > 0)
        text += "\nНе прочитано записей: " + std::to_string(result.Unread);
    if (result.Unwritten > 0)
        text += "\nНе сохранено записей: " + std::to_string(result.Unwritten) +
                " (на сервере они остались прежними)";
    if (result.Stopped)
        text += "\nПрервано перед MFN " + std::to_string(result.LastDone + 1);
    return Utf8ToAnsiText(text);
}

std::string ReformatTableName(const std::string &database) {
    return "I" + database + ".fst";
}

TStringList ReformatTableLines(const TStringList &correspondence) {
    TStringList lines;
    for (int i = 0; i < correspondence.Count(); ++i) {
        const int tag = correspondence.Objects(i);
        // Lines with no positive tag are kept as they are; tag 200 with format "v1" becomes "200 0
        // v1".
        lines.Append(tag > 0 ? std::to_string(tag) + " 0 " + correspondence[i] : correspondence[i]);
    }
    return lines;
}

void ApplyKeptValues(TStringList &worksheetLines, const TStringList &kept) {
    if (worksheetLines.IsEmpty())
        return;
    const int count = StrToIntOrZero(worksheetLines[0]);
    const int start = worksheetLines.Objects(0);
    for (int k = 0; k < count && k < kept.Count(); ++k) {
        const int at = start + 10 * k + 8;
        if (at >= worksheetLines.Count())
            break;
        worksheetLines.Put(at, kept[k]);
    }
}

TServerReformatStore::TServerReformatStore(std::string database, std::string checkFormat,
                                           bool actualize)
    : database_(std::move(database)), checkFormat_(std::move(checkFormat)), actualize_(actualize) {}

bool TServerReformatStore::Read(int mfn, TStringList &record, std::string &code) {
    const int result = RequestReadRecord(database_, mfn, false, record);
    if (result != 1) {
        code = Utf8ToAnsiText("запрос не выполнен (" + std::to_string(result) + ")");
        return false;
    }
    // A non-zero code other than -603 refuses the record with the server's code as it is.
    code = record.IsEmpty() ? std::string(kRecordParseFailed) : record[0];
    // A logically deleted record comes whole with -603: it is converted like
    // any other and written back with its status, so it stays deleted.
    if (code != "0" && code != "-603")
        return false;
    // A record that comes back with another MFN is refused, so it is never written over the
    // asked-for one.
    if (GetRecordMfn(record) != mfn) {
        code = Utf8ToAnsiText("прочитана запись с MFN " + std::to_string(GetRecordMfn(record)));
        return false;
    }
    return true;
}

bool TServerReformatStore::Check(const TStringList &record, TStringList &output,
                                 std::string &error) {
    // The check format is read lazily on the first record; a failed read stays unread, so the next
    // record tries again.
    if (!checkRead_) {
        const int result = GetServerTextFile("10", database_, checkFormat_ + ".pft", checkLines_);
        if (result != 1) {
            checkLines_.Clear();
            error = Utf8ToAnsiText("файл " + checkFormat_ + ".pft не прочитан (" +
                                   std::to_string(result) + ")");
            return false;
        }
        checkRead_ = true;
    }
    // An empty check file lets every record pass without formatting.
    if (checkLines_.IsEmpty())
        return true;
    // A fresh copy for every record, since FormatRecordByLines takes the lines as non-const.
    TStringList lines = checkLines_;
    const int code = FormatRecordByLines(record, database_, lines, output);
    if (code != 0) {
        error = Utf8ToAnsiText("ошибка формата " + std::to_string(code));
        return false;
    }
    return true;
}

bool TServerReformatStore::Write(TStringList &record, std::string &code) {
    TStringList answer;
    const int result = RequestWriteRecord(database_, false, actualize_, record, answer);
    if (result != 1) {
        code = Utf8ToAnsiText("запрос не выполнен (" + std::to_string(result) + ")");
        return false;
    }
    code = answer.IsEmpty() ? std::string(kRecordParseFailed) : answer[0];
    // Success is a positive code in the first answer line; "0", a negative code or text all count
    // as failures.
    return StrToIntOrZero(code) > 0;
}

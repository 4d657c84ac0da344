/*
 * Builds a statistics report from a ".smf" template read from the server. ParseSmfTemplate splits
 * the template into sections. SmfRun then runs each AddDbn, RowQry, FldText and FldMode line
 * through the server formatter, and the output lines become the databases, row queries, row texts
 * and mode values. For each row it searches every database, formats the hits with each FldSum
 * format and writes the positive sums to the work database under a run key. Finally it searches
 * the work database by that key and asks the server for the table output.
 */
#include "StatTemplates.h"

#include "ReportEngines.h"
#include "WorkPrep.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <QFile>
#include <charconv>
#include <cmath>

namespace {

// Upper bound on the FldSum columns that a row evaluates; any formats beyond it are ignored.
constexpr int kMaxColumns = 1001;

// ParseSmfTemplate uses the values AddDbn to RowFmt as indexes into its seen[7] array, so a new
// section placed before Other needs that array made larger.
enum class Section { None, AddDbn, RowQry, FldText, FldMode, FldSum, RowFmt, Other };

bool isComment(const std::string &line) {
    return line.rfind("//", 0) == 0 || line.rfind("/*", 0) == 0;
}

// "&uf('+7W" + tag + "#" + value + "')," with the value converted to the
// 8-bit code page: puts the value into the formatted record under the tag. The
// value may come from the user (the parameter string, the mode values made
// from it), so the literal is built to carry an apostrophe.
std::string fieldPrefix(const std::string &tag, const std::string &value) {
    return "&uf(" + FormatLiteral("+7W" + tag + "#" + Utf8ToAnsiText(value)).Text + "),";
}

// The parameter prefix of every format the template runs.
std::string parameterPrefix(const std::string &parameters) {
    // Empty parameters add nothing, so the formats then run without tag 991 in the record.
    return parameters.empty() ? std::string() : fieldPrefix("991", parameters);
}

// The answer's lines after the return code, each split at its line breaks.
void appendOutputLines(const TStringList &answer, std::vector<std::string> &out) {
    for (int i = 1; i < answer.Count(); ++i) {
        TStringList lines;
        lines.SetText(DecodeLineBreaks(answer[i]));
        if (lines.IsEmpty())
            out.emplace_back();
        for (const auto &line : lines)
            out.push_back(line.text);
    }
}

QString smfCaption(int n) {
    return MessageCaption(n, false);
}

// One report run, which holds the parsed template, the run key, the database list and the counters
// for a single request. r_ refers to the caller's request, which must outlive the object;
// BuildSmfReport keeps both inside one call.
class SmfRun {
public:
    explicit SmfRun(const TSmfRequest &r) : r_(r) {}
    TSmfResult run();

private:
    bool preRun(const std::vector<std::string> &lines, Section section,
                std::vector<std::string> &output);
    void makeRow(int k);
    std::string table();
    void trace(const std::string &line) {
        if (r_.Trace)
            traceLines_.Append(line);
    }
    void saveTraces();

    const TSmfRequest &r_;
    TSmfTemplate t_;
    TSmfResult result_;
    // Written into tag 920 of the template record and of every stored row; table() finds the run's
    // rows by this key.
    std::string runKey_;
    // The virtual record that preRun formats against: tag 920 holds the run key, and tag 991 holds
    // the parameters when there are any.
    TStringList templateRecord_;
    // The databases searched for every row, in order: the AddDbn entries, with the request's
    // database put first when AddDbn does not list it.
    std::vector<std::string> databases_;
    TStringList traceLines_;
};

// Formats each line on its own and appends its output lines to output. It stops at the first
// failure after showing a message. AddDbn lines also fail on an empty answer; the other sections
// fail only on a return code other than "0". Any section fails when its first output line contains
// "NOT FOUND".
bool SmfRun::preRun(const std::vector<std::string> &lines, Section section,
                    std::vector<std::string> &output) {
    for (const std::string &line : lines) {
        TStringList answer;
        ++result_.Requests;
        const int code = RequestFormatVirtualRecord(
            r_.Database, parameterPrefix(r_.Parameters) + line, templateRecord_, answer);
        const QString format = AnsiToWide(line);
        if (section == Section::AddDbn) {
            if (answer.IsEmpty() || answer[0] != "0") {
                msgbox::error(smfCaption(140), QStringLiteral("Пустой результат форматирования (") +
                                                   format + QStringLiteral("...)"));
                return false;
            }
        } else if (!answer.IsEmpty() && answer[0] != "0") {
            msgbox::error(smfCaption(140), QStringLiteral("Ошибка формата ") +
                                               utf8ToWide(answer[0]) + QStringLiteral(" (") +
                                               format + QStringLiteral("...)"));
            return false;
        }
        std::vector<std::string> out;
        appendOutputLines(answer, out);
        if (!out.empty() && out[0].find("NOT FOUND") != std::string::npos) {
            msgbox::error(smfCaption(140), utf8ToWide(out[0]) + QStringLiteral(" (") +
                                               QString::number(code) + QStringLiteral(")"));
            return false;
        }
        output.insert(output.end(), out.begin(), out.end());
    }
    return true;
}

// Evaluates template row k. It searches each database with the row query, formats the hits once
// per FldSum column and sums the values, then stores one work record with the row text and each
// positive column sum. A row with an empty query, no hits or no positive sum stores nothing.
void SmfRun::makeRow(int k) {
    const auto row = static_cast<std::size_t>(k);
    TStringList record;
    InitNewRecord(record);
    AddField(record, 920, 0, runKey_);
    // The row text goes to tag 1; rows past the end of FldText, or with empty text, get no tag 1.
    if (row < t_.FldText.size() && !t_.FldText[row].empty())
        AddField(record, 1, 0, t_.FldText[row]);
    // The template file holds the row's query.
    const TSearchQuery query = TSearchQuery::FromServer(t_.RowQry[row]).UpperCased();
    if (query.IsEmpty())
        return;
    // A query that is exactly a bare field prefix such as "FAK=" is joined with " (F) "; any other
    // query is joined with " * ".
    const TFixedText connector =
        IsSmfFieldPrefix(query.Text()) ? TFixedText(" (F) ") : TFixedText(" * ");
    const TSearchQuery search = TSearchQuery::Joined(query, connector, r_.ReportQuery);

    if (r_.Progress)
        r_.Progress->BringToFront();
    std::vector<TStringList> mfns(databases_.size());
    bool anyHit = false;
    for (std::size_t d = 0; d < databases_.size(); ++d) {
        TStringList hits;
        // Each search counts as one request, plus one more when it finds anything.
        ++result_.Requests;
        const int found = SearchAllPortions(databases_[d], search, 0, 1, "mfn", hits);
        result_.Requests += found > 0 ? 1 : 0;
        trace("--------- current lin " + std::to_string(k + 1) + " DBN=" + databases_[d] +
              " Query=" + Utf8ToAnsiText(search.Text()) +
              " Numb=" + (found > 0 ? std::to_string(found) : std::string()));
        // hits[0] is the return code, and entries from index 2 carry the record numbers in
        // Objects, so two or fewer entries mean no hit. The list passed to RequestFormatRecords
        // starts with the hit count: numbers 5 and 9 give "2", "5", "9".
        if (hits.Count() <= 2 || hits[0] != "0")
            continue;
        mfns[d].Append(std::to_string(hits.Count() - 2));
        for (int i = 2; i < hits.Count(); ++i)
            mfns[d].Append(std::to_string(hits.Objects(i)));
        anyHit = true;
    }

    // With row texts in tag 1 the sums start at tag 2, otherwise at tag 1. For example, column c =
    // 3 goes to tag 5 with texts and to tag 4 without.
    const int firstTag = t_.FldText.empty() ? 1 : 2;
    const int columns = std::min(static_cast<int>(t_.FldSum.size()), kMaxColumns);
    const int rows = static_cast<int>(t_.RowQry.size());
    const std::string modeLine = row < t_.FldMode.size() ? t_.FldMode[row] : std::string();
    bool anySum = false;
    for (int c = 0; anyHit && c < columns; ++c) {
        // Overall progress in percent. With k = 2, c = 1, columns = 4 and rows = 10 it is 100 ×
        // 2.25 / 10 = 22.5, which nearbyint in the default rounding mode turns into 22.
        if (r_.Progress)
            r_.Progress->SetPosition(static_cast<int>(
                std::nearbyint(100.0 * (k + static_cast<double>(c) / columns) / rows)));
        std::string format;
        // The mode value goes first under ModeTag, then the parameters, so the column format can
        // read both.
        if (!modeLine.empty())
            format = fieldPrefix(t_.ModeTag, modeLine);
        format += parameterPrefix(r_.Parameters) + t_.FldSum[static_cast<std::size_t>(c)];
        trace("Format field V" + std::to_string(c + 2) + ": " + format);
        if (r_.Progress)
            r_.Progress->BringToFront();
        double sum = 0;
        std::string kept;
        for (std::size_t d = 0; d < databases_.size(); ++d) {
            if (mfns[d].IsEmpty())
                continue;
            TStringList answer;
            ++result_.Requests;
            // A database whose formatting fails is reported and skipped, so the column sum then
            // holds only the other databases.
            if (RequestFormatRecords(databases_[d], mfns[d], format, answer) != 1 ||
                answer.Count() <= 1 || answer[0] != "0") {
                msgbox::error(smfCaption(140),
                              QStringLiteral("Ошибка формата на ") + AnsiToWide(databases_[d]));
                continue;
            }
            for (int i = 1; i < answer.Count(); ++i) {
                // Entries with a negative object are skipped. Each value is cut at its first line
                // break, and text that cannot be parsed adds 0.
                if (answer.Objects(i) < 0)
                    continue;
                std::string value = DecodeLineBreaks(answer[i]);
                value.resize(std::min(value.size(), value.find_first_of("\r\n")));
                if (r_.Trace)
                    kept += " " + std::to_string(answer.Objects(i)) + "=" + value;
                if (!value.empty())
                    sum += ParseSumValue(value);
            }
            trace(" Curr DBN=" + databases_[d] + ": " + kept);
        }
        if (r_.Trace) {
            std::string line = "Line=" + std::to_string(k);
            if (!modeLine.empty())
                line += " MODE_F=" + t_.ModeTag + "=" + modeLine;
            if (!t_.FldText.empty()) {
                char general[64];
                const auto end = std::to_chars(general, general + sizeof general, sum).ptr;
                line += " |v1=" + (row < t_.FldText.size() ? t_.FldText[row] : std::string()) +
                        " |v" + std::to_string(c + firstTag) + " SUM=" + std::string(general, end);
            }
            trace(line);
        }
        // Only positive sums are stored, with two decimals; a column whose sum is zero or negative
        // leaves its tag out.
        if (sum > 0) {
            AddField(record, c + firstTag, 0, FormatSum(sum));
            anySum = true;
        }
    }

    // A row is stored when it has a sum, with or without its text.
    if (anySum) {
        if (!r_.Parameters.empty())
            AddField(record, 991, 0, r_.Parameters);
        TStringList answer;
        ++result_.Requests;
        // RowsStored counts each write request, whatever the answer.
        RequestWriteRecord(r_.WorkDatabase, false, true, record, answer);
        ++result_.RowsStored;
    }
}

// Returns the table text for the run's rows. It returns empty after a message when the run stored
// nothing or the server gives no table. The key search must return code "0" and a positive count
// in hits[1].
std::string SmfRun::table() {
    const TSearchQuery query = SearchTerm({}, runKey_);
    TStringList hits;
    ++result_.Requests;
    if (SearchAllPortions(r_.WorkDatabase, query, 0, 1, "mfn", hits) <= 0 || hits[0] != "0" ||
        StrToIntOrZero(hits[1]) <= 0) {
        msgbox::information(smfCaption(138), QStringLiteral("Нет данных для таблицы."));
        return {};
    }
    TStringList answer;
    ++result_.Requests;
    TStringList selection;
    // The selection sent with the request is three "0" entries.
    for (int i = 0; i < 3; ++i)
        selection.Append("0");
    const int code = RequestTableOutput(r_.WorkDatabase, "@" + r_.Table, {}, r_.Parameters, query,
                                        0, 0, {}, selection, answer);
    // The output counts as success only when the call returns 1 and the first line begins with
    // "{"; the lines are then joined with CRLF.
    if (code != 1 || answer.IsEmpty() || answer[0].rfind('{', 0) != 0) {
        if (answer[0] == "ERROR_SEARCH_RESULT_EMPTY")
            msgbox::information(smfCaption(138), MessageTable().Message(300));
        else if (answer[0] == "ERROR_SORT_RESULT_EMPTY")
            msgbox::information(smfCaption(138), QStringLiteral("Пустой результат сортировки"));
        else
            msgbox::information(smfCaption(138), MessageTable().Message(571));
        return {};
    }
    return answer.Join("\r\n");
}

// Writes only when tracing. The FldSum formats, numbered from column 2, go to "!StatFmtCol.txt",
// and the trace lines go to "!" + table + ".txt", both in the work folder.
void SmfRun::saveTraces() {
    if (!r_.Trace)
        return;
    TStringList columns;
    for (std::size_t i = 0; i < t_.FldSum.size(); ++i)
        columns.Append("Col=" + std::to_string(i + 2) + ": " + t_.FldSum[i]);
    const QString folder = WorkFolder();
    columns.SaveToFile(QFile::encodeName(folder + QStringLiteral("!StatFmtCol.txt")).toStdString());
    traceLines_.SaveToFile(
        QFile::encodeName(folder + QLatin1Char('!') + AnsiToWide(r_.Table) + QStringLiteral(".txt"))
            .toStdString());
}

TSmfResult SmfRun::run() {
    TStringList lines;
    ++result_.Requests;
    GetServerTextFile("10", r_.Database, r_.Table + ".smf", lines);
    // A missing or empty template returns a result that counts only this one request.
    if (lines.IsEmpty())
        return result_;
    t_ = ParseSmfTemplate(lines);

    // The template record must be filled before preRun, because every pre-run format is applied to
    // it.
    runKey_ = NewWorkRunKey();
    InitNewRecord(templateRecord_);
    AddField(templateRecord_, 920, 0, runKey_);
    if (!r_.Parameters.empty())
        AddField(templateRecord_, 991, 0, r_.Parameters);

    std::vector<std::string> addDbn, rowQry, fldText, fldMode;
    // The && chain stops at the first failing section. In that case the template keeps its raw
    // lines, no row runs and no table is made, but the traces are still saved.
    bool ok = preRun(t_.AddDbn, Section::AddDbn, addDbn) &&
              preRun(t_.RowQry, Section::RowQry, rowQry) &&
              preRun(t_.FldText, Section::FldText, fldText) &&
              preRun(t_.FldMode, Section::FldMode, fldMode);
    if (ok) {
        t_.AddDbn = std::move(addDbn);
        t_.RowQry = std::move(rowQry);
        t_.FldText = std::move(fldText);
        t_.FldMode = std::move(fldMode);
        // Rows follows the formatted RowQry output, which can hold more lines than the raw section
        // when a format's output spans several lines.
        result_.Rows = static_cast<int>(t_.RowQry.size());

        bool listed = false;
        for (const std::string &name : t_.AddDbn) {
            databases_.push_back(name);
            // Names are compared in ASCII upper case, so a differently cased entry still counts as
            // the request's database.
            listed = listed || asciiUpperCase(name) == asciiUpperCase(r_.Database);
        }
        if (!listed)
            databases_.insert(databases_.begin(), r_.Database);

        if (r_.Progress)
            r_.Progress->Start();
        // Rows run in order, each writing its own record, and the progress bar spans all of them.
        for (int k = 0; k < result_.Rows; ++k)
            makeRow(k);
        if (r_.Progress)
            r_.Progress->Finish();
        result_.Rtf = table();
    }
    saveTraces();
    return result_;
}

} // namespace

// Section headers start with "[" and are matched after upper-casing. Only the first occurrence of
// each known section is read; a repeated or unknown header stops reading until the next known one.
// Lines before any header, comment lines and RowFmt lines are dropped. Empty lines are kept in
// every section except FldSum.
TSmfTemplate ParseSmfTemplate(const TStringList &lines) {
    TSmfTemplate t;
    Section current = Section::None;
    bool seen[7] = {};
    for (const auto &item : lines) {
        const std::string &line = item.text;
        if (!line.empty() && line[0] == '[') {
            const std::string header = cp1251UpperCase(line);
            Section section = Section::Other;
            if (header == "[ADDDBN]")
                section = Section::AddDbn;
            else if (header == "[ROWQRY]")
                section = Section::RowQry;
            else if (header == "[FLDTEXT]")
                section = Section::FldText;
            else if (header == "[FLDSUM]")
                section = Section::FldSum;
            else if (header == "[ROWFMT]")
                section = Section::RowFmt;
            else if (header.compare(0, 8, "[FLDMODE") == 0)
                section = Section::FldMode;
            const auto index = static_cast<std::size_t>(section);
            if (section != Section::Other && !seen[index]) {
                seen[index] = true;
                // The mode tag is the text between "[FLDMODE" and the last character, taken from
                // the line as written: "[FLDMODE907]" gives "907".
                if (section == Section::FldMode)
                    t.ModeTag = line.substr(8, line.size() - 9);
                current = section;
            } else {
                current = Section::None;
            }
            continue;
        }
        if (isComment(line))
            continue;
        switch (current) {
        case Section::AddDbn:
            t.AddDbn.push_back(line);
            break;
        case Section::RowQry:
            t.RowQry.push_back(line);
            break;
        case Section::FldText:
            t.FldText.push_back(line);
            break;
        case Section::FldMode:
            t.FldMode.push_back(line);
            break;
        case Section::FldSum:
            if (!line.empty())
                t.FldSum.push_back(line);
            break;
        default:
            break;
        }
    }
    return t;
}

// Matches only when the whole query equals one of the bare prefixes, ignoring ASCII case: "spec="
// matches, "SPEC=12" does not.
bool IsSmfFieldPrefix(const std::string &query) {
    static constexpr const char *kPrefixes[] = {
        "FAK=", "SPEC=", "NAPR=", "VO=", "FO=", "SEM=", "KAFCH=", "TL=", "CIKLD="};
    const std::string upper = asciiUpperCase(query);
    for (const char *prefix : kPrefixes)
        if (upper == prefix)
            return true;
    return false;
}

// Uses fixed notation with two decimals, so 1234.5 gives "1234.50"; if to_chars fails, the text is
// "0.00".
std::string FormatSum(double value) {
    char text[512];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(text, end) : std::string("0.00");
}

// Trims blanks only and drops one leading "+". It returns 0 unless from_chars reads the whole rest
// as a finite number: " +12.5 " gives 12.5, while "12,5", "inf" and an all-blank string give 0.
double ParseSumValue(const std::string &text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return 0;
    const std::size_t last = text.find_last_not_of(' ');
    const char *begin = text.data() + first;
    const char *end = text.data() + last + 1;
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return 0;
    return value;
}

// Each call runs a new SmfRun, so no state carries over between reports.
TSmfResult BuildSmfReport(const TSmfRequest &request) {
    return SmfRun(request).run();
}

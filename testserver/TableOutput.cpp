/*
 * Builds an RTF table report from a template file kept in a database's folder.
 * TableTemplate::parse reads the template's TITLE, COLUMN, SORT and TOTAL statements. tableOutput
 * chooses the records, runs the template's formats on each one through the formatter, and can sort
 * the rows by a key format. tableRtf then writes the titles, a bold heading row, the data rows
 * and, when the template asks for one, a bold totals row. All text passes through rtfText, so the
 * RTF is 7-bit with code page 1251 escapes. The formatter's output buffer is shared and
 * overwritten on every run, so each result is copied out before the next call.
 */
#include "TableOutput.h"
#include "TextTrim.h"

#include "RecordFormat.h"
#include "Search.h"
#include "ServerCore.h"
#include "common/Codecs.h"
#include "common/RecordList.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace kvts {

namespace {

constexpr int kMaxColumnWidth = 30000; // twips

// Text for RTF: 7-bit, with code page 1251 characters as "\'hh" and the
// others as "\uN?".
std::string rtfText(const std::string &utf8) {
    std::string out;
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Backslash and braces are RTF control characters, so each gets a backslash before it.
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c >= 0x20 && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // Any other control character becomes a space.
            out += ' ';
        } else if (const int b = unicodeToCp1251(c); b >= 0x80) {
            constexpr char digits[] = "0123456789abcdef";
            out += "\\'";
            out += digits[(b >> 4) & 15];
            out += digits[b & 15];
        } else {
            out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
        }
    }
    return out;
}

std::string cellText(const TStringList &lines) {
    std::string out;
    for (int i = 0; i < lines.Count(); ++i)
        out += (i ? "\\line " : "") + rtfText(lines[i]);
    return out;
}

// A number as a cell shows it: whole numbers without decimals, others with
// two; "." whatever the locale.
std::string numberText(double value) {
    // Values within 1e-9 of a whole number print without decimals, e.g. 3.0000000001 gives "3",
    // while 2.5 gives "2.50".
    if (std::fabs(value - std::round(value)) < 1e-9)
        return std::to_string(static_cast<long long>(std::llround(value)));
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(text, end) : std::string();
}

bool readNumber(const std::string &text, double &value) {
    const std::string t = trimmed(text);
    // from_chars rejects a leading "+", so it is skipped first. The whole trimmed text must be
    // consumed: " +4.5 " reads as 4.5, but "12 kg" does not read. Infinities and NaN are refused.
    const char *begin = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
    return !t.empty() && ec == std::errc() && end == t.data() + t.size() && std::isfinite(value);
}

std::string rowRtf(const std::vector<TableTemplate::Column> &columns,
                   const std::vector<std::string> &cells, bool bold) {
    std::string row = "\\trowd\\trgaph70\\trleft0";
    int right = 0;
    for (const auto &column : columns) {
        // Cell borders are cumulative right edges; widths 2000 and 3000 give \cellx2000 and
        // \cellx5000.
        right += column.width;
        row += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
               "\\clbrdrr\\brdrs\\brdrw10\\cellx" +
               std::to_string(right);
    }
    row += "\r\n";
    for (const std::string &cell : cells)
        row += std::string("\\pard\\intbl") + (bold ? "\\qc\\b " : "\\ql ") + cell +
               (bold ? "\\b0" : "") + "\\cell\r\n";
    return row + "\\row\r\n";
}

} // namespace

bool TableTemplate::parse(const TStringList &lines, std::string &error) {
    *this = TableTemplate();
    std::string totalLine; // the TOTAL statement after its keyword
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = trimmed(lines[i]);
        if (line.empty() || line.rfind("/*", 0) == 0)
            continue;
        const auto blank = line.find_first_of(" \t");
        const std::string keyword = asciiUpperCase(line.substr(0, blank));
        const std::string rest =
            blank == std::string::npos ? std::string() : trimmed(line.substr(blank));
        // Error line numbers count from 1 and include the blank and comment lines that were
        // skipped.
        const std::string where = "line " + std::to_string(i + 1) + ": ";
        if (keyword == "TITLE") {
            titles.push_back(rest);
        } else if (keyword == "COLUMN") {
            // Only the first two bars split the statement, so a format may itself contain "|".
            const auto bar = rest.find('|');
            const auto bar2 = bar == std::string::npos ? bar : rest.find('|', bar + 1);
            Column column;
            const std::string width = trimmed(rest.substr(0, bar));
            // The width must be digits only, at most five of them, and from 1 to kMaxColumnWidth.
            // For example "1500 | Title | v200" gives width 1500, heading "Title" and format
            // "v200".
            if (bar2 == std::string::npos || width.empty() || width.size() > 5 ||
                !std::all_of(width.begin(), width.end(),
                             [](char c) { return c >= '0' && c <= '9'; }) ||
                (column.width = std::stoi(width)) < 1 || column.width > kMaxColumnWidth) {
                error = where +
                        "expected \"COLUMN width | heading | format\" with a width from 1 to " +
                        std::to_string(kMaxColumnWidth);
                return false;
            }
            column.heading = trimmed(rest.substr(bar + 1, bar2 - bar - 1));
            column.format = trimmed(rest.substr(bar2 + 1));
            columns.push_back(std::move(column));
        } else if (keyword == "SORT" && !rest.empty() && sort.empty()) {
            sort = rest;
        } else if (keyword == "TOTAL" && !hasTotal) {
            total = trimmed(rest.substr(0, rest.find('|')));
            // The whole statement is kept and read only after every line is parsed, so a TOTAL may
            // come before the COLUMN statements it names.
            totalLine = rest;
            hasTotal = true;
        } else {
            error = where + "unknown or repeated statement \"" + keyword + "\"";
            return false;
        }
    }
    if (columns.empty()) {
        error = "the table has no COLUMN";
        return false;
    }
    return !hasTotal || readTotalColumns(totalLine, error);
}

// The columns the totals row adds up: the headings after the label, each of a
// column other than the first (which holds the label).
bool TableTemplate::readTotalColumns(const std::string &line, std::string &error) {
    // For example, "Sum | Price | Qty" marks the columns headed Price and Qty. A trailing bar
    // yields an empty heading, which matches only a column with an empty heading.
    summed.assign(columns.size(), false);
    const std::string where = "TOTAL: ";
    std::size_t bar = line.find('|');
    if (bar == std::string::npos) {
        error = where + "expected \"TOTAL label | heading ...\" naming the columns it adds";
        return false;
    }
    while (bar != std::string::npos) {
        const std::size_t next = line.find('|', bar + 1);
        const std::string heading = trimmed(line.substr(bar + 1, next - bar - 1));
        bar = next;
        std::size_t c = 1;
        while (c < columns.size() && columns[c].heading != heading)
            ++c;
        if (c == columns.size()) {
            error = where + "no column after the first is headed \"" + heading + "\"";
            return false;
        }
        summed[c] = true;
    }
    return true;
}

std::string tableRtf(const TableTemplate &table, const std::vector<std::string> &titles,
                     const std::vector<std::vector<TStringList>> &rows) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 "
                      "Times New Roman;}}\r\n\\paperw11906\\paperh16838\\margl1134\\margr850"
                      "\\margt1134\\margb1134\\f0\\fs22\r\n";
    for (const std::string &title : titles)
        rtf += "\\pard\\qc\\b\\fs26 " + rtfText(title) + "\\b0\\fs22\\par\r\n";
    rtf += "\\pard\\par\r\n";
    std::vector<std::string> cells;
    for (const auto &column : table.columns)
        cells.push_back(rtfText(column.heading));
    rtf += rowRtf(table.columns, cells, true);
    for (const auto &row : rows) {
        cells.clear();
        for (const TStringList &cell : row)
            cells.push_back(cellText(cell));
        rtf += rowRtf(table.columns, cells, false);
    }
    if (table.hasTotal) {
        // The first cell holds the label. Columns that are not summed get an empty cell.
        cells.assign(1, rtfText(table.total));
        for (std::size_t c = 1; c < table.columns.size(); ++c) {
            if (!table.summed[c]) {
                cells.emplace_back();
                continue;
            }
            // A sum is shown only when every non-blank line in the column reads as a number. "3"
            // and "4.5" give "7.50", but adding a line "n/a" leaves the cell empty.
            double sum = 0, value = 0;
            bool numeric = false, other = false;
            for (const auto &row : rows)
                for (const auto &line : row[c]) {
                    if (readNumber(line.text, value)) {
                        sum += value;
                        numeric = true;
                    } else if (!trimmed(line.text).empty()) {
                        other = true;
                    }
                }
            cells.push_back(numeric && !other ? numberText(sum) : std::string());
        }
        rtf += rowRtf(table.columns, cells, true);
    }
    return rtf + "\\pard\\par\r\n}";
}

void ServerCore::tableOutput(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    std::string name = request.param(1);
    // The table must be given as "@" and a name. A name without a dot gets ".tbl" added.
    if (name.empty() || name[0] != '@') {
        reply.note = "the table is not \"@\" and a name";
        reply.lines.Append(std::to_string(kRcBadParameters));
        return;
    }
    name.erase(0, 1);
    if (name.find('.') == std::string::npos)
        name += ".tbl";
    TStringList text;
    TableTemplate table;
    std::string error;
    if (!files_->readDatabaseFile(db->name(), name, text))
        error = "not found";
    if (error.empty() && !table.parse(text, error))
        error = "does not parse: " + error;
    if (!error.empty()) {
        reply.note = "table " + name + " " + error;
        reply.lines.Append(std::to_string(kRcBadTable));
        return;
    }

    // The records: the hits of the query ("0", "0", "0" or "0 0 0"), a range
    // "0", first, last, or a count and the MFNs; "0", "0", "0" without a query
    // is the whole database, as for "5".
    std::vector<std::string> part;
    for (int i = 8; i < request.params.Count(); ++i)
        part.push_back(request.params[i]);
    const std::string &query = request.param(4);
    std::vector<int> mfns;
    const std::string head = part.empty() ? std::string() : part[0];
    const int first = head == "0" && part.size() > 1 ? StrToIntOrZero(part[1]) : 0;
    const int last = head == "0" && part.size() > 2 ? StrToIntOrZero(part[2]) : 0;
    // The query is used when no selection is given, with "0 0 0", or with "0" and no positive last
    // MFN.
    if (!query.empty() && (part.empty() || head == "0 0 0" || (head == "0" && last <= 0))) {
        std::string why;
        if (const int rc = runSearch(db->index(), UpperCaseUtf8(query), mfns, searchLimits(), &why);
            rc != 0) {
            reply.lines.Append(std::to_string(rc));
            reply.note = "search refused: " + why;
            return;
        }
    } else if (head == "0 0 0" || head == "0") {
        // Without bounds, the range covers every MFN below nextMfn. Otherwise last is capped at
        // nextMfn-1; "0", "5", "9" with nextMfn 7 gives MFNs 5 and 6.
        const int to = first <= 0 && last <= 0 ? db->nextMfn() - 1 : std::min(last, db->nextMfn() - 1);
        for (int mfn = std::max(first, 1); mfn <= to; ++mfn)
            mfns.push_back(mfn);
    } else if (!part.empty()) {
        const int count = StrToIntOrZero(head);
        // A count followed by MFNs: "2", "10", "12", "15" takes 10 and 12 and ignores the rest.
        for (std::size_t i = 1; i < part.size() && static_cast<int>(i) <= count; ++i)
            mfns.push_back(StrToIntOrZero(part[i]));
    }
    // Missing and deleted records are dropped before any formatting.
    std::erase_if(mfns, [&](int mfn) {
        const StoredRecord *record = db->record(mfn);
        return record == nullptr || (record->status & kStatusDeleted);
    });
    if (mfns.empty()) {
        // An empty selection is reported with this text instead of a numeric code.
        reply.lines.Append("ERROR_SEARCH_RESULT_EMPTY");
        return;
    }

    // Formats see the parameter string in field 991 of the record, as the
    // universal function "+M" would put it there.
    const std::string &parameters = request.param(3);
    const auto withParameters = [&](TStringList record) {
        if (!parameters.empty()) {
            // Every entry tagged 991 from index 4 onward is removed, so the record ends up with a
            // single 991 holding the parameters. Empty parameters leave the record unchanged.
            for (int i = record.Count() - 1; i >= 4; --i)
                if (record.Objects(i) == 991)
                    record.Delete(i);
            record.AddObject(parameters, 991);
        }
        return record;
    };
    TStringList lines;
    const auto run = [&](const std::string &format, const TStringList &record) {
        // Each result is written into the shared lines list, replacing that list's previous
        // contents.
        return formatter_->format(request.clientId, db->name(), "!" + format, record, lines,
                                  reply.note);
    };

    std::vector<std::string> titles;
    TStringList given;
    // Titles sent by the client come first, with blank ones dropped. The lines produced by the
    // template's TITLE formats follow them.
    given.SetText(DecodeLineBreaks(request.param(2)));
    for (const auto &line : given)
        if (!trimmed(line.text).empty())
            titles.push_back(line.text);
    TStringList parameterRecord;
    // TITLE formats run against a new record whose only added field is 991, holding the
    // parameters.
    InitNewRecord(parameterRecord);
    parameterRecord = withParameters(parameterRecord);
    for (const std::string &title : table.titles) {
        if (const int rc = run(title, parameterRecord); rc != 0) {
            reply.lines.Append(std::to_string(rc));
            return;
        }
        for (const auto &line : lines)
            titles.push_back(line.text);
    }

    struct Row {
        std::string key;
        std::vector<TStringList> cells;
    };
    std::vector<Row> rows;
    for (const int mfn : mfns) {
        // When the client stops, the rows gathered so far are still rendered.
        if (nextRecord(request)) {
            reply.note = "stopped by the client after " + std::to_string(rows.size()) + " records";
            break;
        }
        const TStringList record = withParameters(db->recordList(mfn));
        Row row;
        if (!table.sort.empty()) {
            if (const int rc = run(table.sort, record); rc != 0) {
                reply.lines.Append(std::to_string(rc));
                return;
            }
            // The key is the format's lines joined with spaces and upper-cased. A row whose key is
            // blank is left out of the table.
            row.key = UpperCaseUtf8(lines.Join(" "));
            if (trimmed(row.key).empty())
                continue;
        }
        for (const auto &column : table.columns) {
            if (const int rc = run(column.format, record); rc != 0) {
                reply.lines.Append(std::to_string(rc));
                return;
            }
            // lines is copied into the cell here, because the next run overwrites it.
            row.cells.push_back(lines);
        }
        rows.push_back(std::move(row));
    }
    if (!table.sort.empty()) {
        if (rows.empty()) {
            reply.lines.Append("ERROR_SORT_RESULT_EMPTY");
            return;
        }
        // stable_sort keeps the selection order among rows with equal keys. Keys are compared byte
        // by byte.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row &a, const Row &b) { return a.key < b.key; });
    }
    std::vector<std::vector<TStringList>> cells;
    for (Row &row : rows)
        cells.push_back(std::move(row.cells));
    // The reply holds the RTF text alone, with no code line before it.
    reply.lines.SetText(tableRtf(table, titles, cells));
}

} // namespace kvts

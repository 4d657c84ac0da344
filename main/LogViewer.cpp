/*
 * Reads, rewrites and shows a log. A log file line is split into its ^A date, ^B operation and ^C
 * protocol subfields and written back in that order, and a worksheet of ten-line column blocks
 * gives the log table's columns, filter fields and row format. Filter values become both extra
 * search terms and a filter text inside the leading format. The table is read from the server in
 * portions into the current pane's TableRows: TablePosition is the offset for the next request,
 * and state.Link.TableEnd is set once an answer brings no rows. drawLogPage puts one table row on
 * each grid row and stores its index as column 1's object, and the moves and the key search derive
 * their new start index from those objects before reading and drawing again.
 */
#include "LogViewer.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/SafeFile.h"
#include "common/ServerValues.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/GridFill.h"
#include "main/LinkFillers.h"
#include "main/RecordMarks.h"
#include "main/TableBuilders.h"
#include "server/Commands.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

std::string logSubfieldCode(char code) {
    // Upper-cased through the 8-bit table, so "^a" and "^A" name the same subfield.
    return std::string(1, static_cast<char>(cp1251Upper(static_cast<unsigned char>(code))));
}

// The table row's key: its text from character 11 up to the first "&" (cell 1).
std::string logRowKey(const std::string &row) {
    // Example: "0123456789ABC&x" gives "ABC"; a row of ten characters or fewer has no key, and a
    // row without "&" keys on all its text from character 11.
    if (row.size() <= 10)
        return {};
    const std::size_t end = row.find('&', 10);
    return row.substr(10, end == std::string::npos ? std::string::npos : end - 10);
}

// Upper-cased and cut to the key's length, for the ordinal comparisons.
std::string logComparable(std::string_view value, std::size_t length) {
    // The value is cut to the key's byte length before upper-casing, so only that much of each row
    // is compared with the key.
    return UpperCaseUtf8(value.substr(0, std::min(value.size(), length)));
}

int logPortion(const TBooksState &state, const TGridAccess &grid) {
    // One portion is the grid's data rows times [Main] MaxBriefPortion64, each factor at least 1:
    // 21 rows and 3 give 60, and a grid with only its title row gives 1.
    return std::max(1, (grid.RowCount() - 1) *
                           std::max(1, state.Settings.Int(Key("MaxBriefPortion64"))));
}

bool logAnswerGood(int result, const TStringList &answer) {
    // Good means result 1, code line "0", and at least one hit line after the count line.
    return result == 1 && answer.Count() > 2 && answer[0] == "0";
}

// Appends the hit rows of an accepted answer and advances the offset.
void appendLogRows(TEntryContext &pane, const TStringList &answer, int portion) {
    TStringList decoded;
    for (int i = 2; i < answer.Count(); ++i)
        decoded.AddObject(answer[i], answer.Objects(i));
    SplitTableHitRows(decoded, 0, pane.TableRows, {.SkipNoMfn = true, .DropBlankRows = true});
    // While fewer rows than a portion are held the offset moves on by a whole portion; otherwise
    // it moves on by the hit lines of this answer.
    if (portion > pane.TableRows.Count())
        pane.TablePosition += portion;
    else
        pane.TablePosition += answer.Count() - 2;
}

// Further portions from the table offset on, while fewer rows than a portion are held.
void readFurtherLogRows(TBooksState &state, const TSearchQuery &expression, int total,
                        const std::string &format, int portion) {
    TEntryContext &pane = state.CurrentPaneRecord();
    // The request runs at least once, from the offset after the last read, and repeats until a
    // portion's worth of rows is held; a bad answer marks the table's end and stops.
    do {
        TStringList answer;
        const int result =
            RequestSearch(pane.DbName, expression, total, pane.TablePosition + 1, format, answer);
        if (!logAnswerGood(result, answer)) {
            state.Link.TableEnd = true;
            break;
        }
        appendLogRows(pane, answer, portion);
    } while (portion > pane.TableRows.Count());
}

void drawLogPage(TBooksState &state, TGridAccess &grid, int start) {
    TEntryContext &pane = state.CurrentPaneRecord();
    // Every data row loses its texts from column 1 on and the objects of columns 0 to 2, so
    // nothing of the previous page is left.
    for (int r = 1; r < grid.RowCount(); ++r) {
        grid.ClearRowTexts(r, 1);
        for (int c = 0; c < 3; ++c)
            grid.SetObject(c, r, 0);
    }
    QString carried;
    const TBriefRowStyle style{.MarkedMfns = &state.Link.BriefMarkedMfns};
    for (int a = 1; a < grid.RowCount(); ++a) {
        const int index = start + a - 1;
        // Grid rows with no table row behind them are cleared whole, column 0 included, and keep
        // object 0.
        if (index < 0 || index >= pane.TableRows.Count()) {
            grid.ClearRowTexts(a);
            continue;
        }
        grid.SetCell(1, a, {});
        grid.SetObject(1, a, index);
        FillBriefGridRow(grid, pane.TableRows[index], state.Marks[kLinkPane].AllMarked, "1", a,
                         pane.TableRows.Objects(index), style);
        // Set again after the fill, so column 1's object holds the table row index whatever
        // FillBriefGridRow put there; LogTableMoveStart reads it back.
        grid.SetObject(1, a, index);
        // With more than seven columns, column 7 repeats the last non-empty column 1 text above it
        // on this page, so rows with an empty column 1 carry it on.
        if (grid.ColCount() > 7) {
            if (!grid.Cells(1, a).isEmpty())
                carried = grid.Cells(1, a);
            grid.SetCell(7, a, carried);
        }
    }
}

} // namespace

TLogFileRow ParseLogLine(std::string_view line) {
    TLogFileRow row;
    // Example: "x^adate^Bop^Cpr^Dz" gives Date "date", Operation "op", Protocol "pr" and Rest
    // "x^Dz".
    bool haveA = false, haveB = false, haveC = false;
    std::size_t at = line.find('^');
    // A line without "^" is kept whole as the protocol.
    if (at == std::string_view::npos) {
        row.Protocol = std::string(line);
        return row;
    }
    // Rest starts with any text before the first "^"; later repeats of A, B or C and every other
    // subfield are appended to it with their "^".
    row.Rest = std::string(line.substr(0, at));
    // The loop stops at a "^" that ends the line, which is dropped; the test also keeps piece[1]
    // inside the line.
    while (at != std::string_view::npos && at + 1 < line.size()) {
        const std::size_t next = line.find('^', at + 1);
        const std::string_view piece =
            line.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
        const std::string code = logSubfieldCode(piece[1]);
        const std::string value(piece.substr(2));
        if (code == "A" && !haveA) {
            row.Date = value;
            haveA = true;
        } else if (code == "B" && !haveB) {
            row.Operation = value;
            haveB = true;
        } else if (code == "C" && !haveC) {
            row.Protocol = value;
            haveC = true;
        } else {
            row.Rest += piece;
        }
        at = next;
    }
    return row;
}

QString LogOperationText(const TLogFileRow &row, std::string_view line,
                         const TMessageTable &messages) {
    int n = 0;
    // A positive operation number below the message table's count gives that message; otherwise
    // the text is the ^X subfield of the raw line, when it has one.
    if (tryStrToInt(row.Operation, n) && n > 0 && n < messages.Count())
        return messages.Message(n);
    const std::string x = GetSubfieldMy(line, "X");
    if (!x.empty())
        return AnsiToWide(x);
    // Our own log writer puts an operation's text straight into ^B.
    return n == 0 ? AnsiToWide(row.Operation) : QString();
}

std::string LogFileLine(const TLogFileRow &row) {
    const std::string line = "^A" + row.Date + "^B" + row.Operation + "^C" + row.Protocol;
    // A row with no date, operation or protocol writes nothing, and its Rest is dropped with it;
    // otherwise Rest follows the three subfields, including any text that stood before the first
    // "^".
    if (line == "^A^B^C")
        return {};
    return line + row.Rest;
}

void FillLogDates(std::vector<TLogFileRow> &rows) {
    std::string last;
    for (TLogFileRow &row : rows) {
        // An empty date takes the last date above it; rows before the first date stay empty.
        if (row.Date.empty())
            row.Date = last;
        else
            last = row.Date;
    }
}

bool ReadLogFileLines(const QString &path, TStringList &lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The list is emptied only once the file is open, so a failed open leaves it as it was.
    lines.Clear();
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // Any run of trailing CR and LF is cut; the bytes are kept without decoding.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        lines.Append(line.toStdString());
    }
    // Also false when reading stopped on an error, with the lines read so far kept.
    return file.error() == QFile::NoError;
}

bool RewriteLogFile(const QString &path, std::vector<TLogFileRow> &rows) {
    // The rows are changed in place: each empty date is filled before writing.
    FillLogDates(rows);
    TSafeFile file(path);
    for (const TLogFileRow &row : rows) {
        const std::string line = LogFileLine(row);
        // Empty lines are skipped; the first failed write stops the writing, and the result is the
        // one Commit returns.
        if (!line.empty() && (!file.Write(line) || !file.Write("\r\n")))
            break;
    }
    return file.Commit();
}

int LogFileKeyRow(const std::vector<QString> &dates, int current, const QString &key) {
    const int last = static_cast<int>(dates.size()) - 1;
    // Fewer than two data rows give row 1; entry 0 is never searched.
    if (last < 1)
        return 1;
    const QString wanted = key.toUpper();
    auto value = [&](int row) {
        return dates[static_cast<std::size_t>(row)].left(wanted.size()).toUpper();
    };
    // From the current row the pass goes down while the values are below the key, or up while they
    // are not. It ends on the first row whose upper-cased date prefix is at or above the key, or
    // on the last row when none is.
    int row = std::clamp(current, 1, last);
    // Example: rows 1 to 4 "A", "B", "C", "D", current 4, key "b": the upward pass stops at row 1,
    // since "A" < "B", and the step after it gives row 2; from current 1 the downward pass also
    // stops at row 2.
    if (value(row) < wanted) {
        while (row < last && value(row) < wanted)
            ++row;
    } else {
        while (row > 1 && !(value(row) < wanted))
            --row;
        // The pass stops on the last smaller value; the row after it is the first at or above.
        if (value(row) < wanted && row < last)
            ++row;
    }
    return std::max(1, row);
}

std::vector<TLogColumn> ReadLogWorksheet(const TStringList &lines) {
    std::vector<TLogColumn> columns;
    if (lines.IsEmpty())
        return columns;
    const int count = StrToIntOrZero(lines[0]);
    auto entry = [&](int c, int e) {
        const int at = 10 * (c - 1) + 1 + e;
        return at < lines.Count() ? lines[at] : std::string();
    };
    for (int c = 1; c <= count; ++c)
        columns.push_back({entry(c, 0), entry(c, 1), entry(c, 2), entry(c, 5), entry(c, 9)});
    return columns;
}

std::string LogColumnFormat(const std::vector<TLogColumn> &columns) {
    // Each column's format is preceded by the literal "&&&&&", and the row starts with one more;
    // logRowKey ends cell 1 at the first "&".
    std::string format = "'&&&&&' ";
    for (const TLogColumn &column : columns)
        format += "'&&&&&'" + column.Format;
    return format;
}

std::vector<TLogColumn> LogFilterColumns(const std::vector<TLogColumn> &columns) {
    std::vector<TLogColumn> offered;
    for (const TLogColumn &column : columns)
        if (!column.Prefix.empty() && column.Prefix != "0")
            offered.push_back(column);
    return offered;
}

TSearchQuery LogQuery(const TBooksState &state) {
    return SearchTerm(state.Settings.Text(Key("PrefVidRec")), "K");
}

TLogFilter BuildLogFilter(const std::vector<TLogColumn> &filterColumns, const QStringList &values) {
    TLogFilter filter;
    // Columns and values pair by position up to the shorter list; empty values add nothing.
    for (std::size_t a = 0; a < filterColumns.size() && a < static_cast<std::size_t>(values.size());
         ++a) {
        const QString value = values[static_cast<qsizetype>(a)];
        if (value.isEmpty())
            continue;
        const TLogColumn &column = filterColumns[a];
        if (!filter.InWords.isEmpty())
            filter.InWords += QStringLiteral("; ");
        filter.InWords += AnsiToWide(column.Title) + QStringLiteral(": ") + value;
        // The log is only read and shown: what cannot stand in a term is left out.
        if (column.Prefix != "1") {
            filter.SearchAdditions *= TSearchQuery::Lenient(
                column.Prefix, wideToUtf8(value),
                column.Truncation == "$" ? TTermForm::Truncated : TTermForm::Exact);
        }
        QString text = value;
        // Apostrophes are removed because LogLeadingFormat puts the filter text between
        // apostrophes; code "N" with value "O'Hara" adds "^NOHara" in 8-bit.
        text.remove(u'\'');
        filter.FilterText += "^" + column.Code + WideToAnsi(text);
    }
    return filter;
}

TSearchQuery LogLinkQuery(const TSearchQuery &logQuery, const TLogFilter &filter) {
    return logQuery * filter.SearchAdditions;
}

std::string LogLeadingFormat(const TLogFilter &filter) {
    std::string format = "&uf('+1'),";
    if (!filter.FilterText.empty())
        format += ",&uf('+7W1#','" + filter.FilterText + "'),";
    return format;
}

void ReadLogTablePage(TBooksState &state, TGridAccess &grid, int start, const TSearchQuery &query,
                      const TSequentialCondition &seqExpr, const std::string &format) {
    TEntryContext &pane = state.CurrentPaneRecord();
    const int portion = logPortion(state, grid);
    // The query is sent only when the pane's query flag is at least 1; otherwise the expression is
    // empty.
    const TSearchQuery expression = pane.QueryFlag >= 1 ? query : TSearchQuery();
    // With no hits, the page is only drawn from the rows already held.
    if (pane.HitTotal > 0) {
        TStringList answer;
        int result = RequestSearch(pane.DbName, expression, 0, 0, format, answer);
        int total = 1;
        if (result == 1 && answer.Count() >= 2 && answer[0] == "0")
            total = std::max(1, StrToIntOrZero(answer[1]));
        // With nothing held, portions are read with the sequential condition until the count is
        // reached or an answer brings no rows; when nothing was read at all the offset becomes −1.
        if (pane.TableRows.IsEmpty()) {
            do {
                answer.Clear();
                result = RequestSearchEx(pane.DbName, expression, total, pane.TablePosition + 1,
                                         format, 0, 0, seqExpr, answer);
                if (!logAnswerGood(result, answer)) {
                    state.Link.TableEnd = true;
                    break;
                }
                appendLogRows(pane, answer, portion);
            } while (pane.TableRows.Count() < total);
            if (pane.TableRows.IsEmpty())
                pane.TablePosition = -1;
        } else if (pane.TableRows.Count() - start < grid.RowCount() + start &&
                   !state.Link.TableEnd) {
            // With rows already held, further portions are read without the sequential condition
            // when fewer than the grid's rows plus start lie beyond start and the end was not
            // reached.
            readFurtherLogRows(state, expression, total, format, portion);
        }
    }
    drawLogPage(state, grid, start);
}

int LogTableKeySearch(TBooksState &state, TGridAccess &grid, const QString &key,
                      const std::string &format) {
    TEntryContext &pane = state.CurrentPaneRecord();
    // Query flag and hit total are forced to 1, so ReadLogTablePage reads with state.Link.Query.
    pane.QueryFlag = 1;
    pane.HitTotal = 1;
    const std::string wanted = UpperCaseUtf8(wideToUtf8(key));
    // An empty key shows the first page and gives row 1.
    if (wanted.empty()) {
        ReadLogTablePage(state, grid, 0, state.Link.Query, {}, format);
        return 1;
    }
    // Further rows while the last one held stays below the key.
    int index = 0;
    for (;;) {
        while (index < pane.TableRows.Count() &&
               logComparable(logRowKey(pane.TableRows[index]), wanted.size()) < wanted)
            ++index;
        // Stops at the first held row whose key is at or above the wanted one, at the table's end,
        // or when a read adds no rows.
        if (index < pane.TableRows.Count() || state.Link.TableEnd)
            break;
        const int before = pane.TableRows.Count();
        // The portion is passed as the total too.
        readFurtherLogRows(state, state.Link.Query, logPortion(state, grid), format,
                           logPortion(state, grid));
        if (pane.TableRows.Count() == before)
            break;
    }
    const int last = std::max(0, pane.TableRows.Count() - 1);
    // The page starts one row above the match, but no later than where a full page still ends at
    // the last held row: 100 rows, 20 data rows and a match at 95 give clamp(94, 0, 80) = 80.
    const int pageStart =
        std::clamp(index - 1, 0, std::max(0, pane.TableRows.Count() - (grid.RowCount() - 1)));
    ReadLogTablePage(state, grid, std::min(pageStart, last), state.Link.Query, {}, format);
    // The first row whose column 1 starts with the key, case-insensitively; row 1 when none does.
    for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.Cells(1, r).startsWith(key, Qt::CaseInsensitive))
            return r;
    return 1;
}

int LogTableMoveStart(const TGridAccess &grid, TLogTableMove move) {
    const int last = grid.RowCount() - 1;
    if (last < 1)
        return -1;
    // Column 1's objects hold the table row indexes that drawLogPage gave; last is also the number
    // of data rows.
    const int first = grid.Objects(1, 1);
    // Row 1 may hold table row 0; any later row with index 0 holds nothing.
    const bool lastHolds = grid.Objects(1, last) > 0;
    switch (move) {
    case TLogTableMove::Next:
    case TLogTableMove::LineDown:
        return lastHolds ? first + 1 : -1;
    case TLogTableMove::Prev:
    case TLogTableMove::LineUp:
        return first >= 1 ? first - 1 : -1;
    // Example: 20 data rows with table row 45 on top: PageUp starts at 25, PageDown at 64 (row
    // 20's index), LineDown at 46; −1 means there is no move.
    case TLogTableMove::PageUp:
        return first >= 1 ? std::max(0, first - last) : -1;
    case TLogTableMove::PageDown:
        return lastHolds ? grid.Objects(1, last) : -1;
    case TLogTableMove::Home:
        return 0;
    }
    return -1;
}

bool MoveLogTable(TBooksState &state, TGridAccess &grid, TLogTableMove move,
                  const std::string &format) {
    const int start = LogTableMoveStart(grid, move);
    if (start < 0)
        return false;
    TEntryContext &pane = state.CurrentPaneRecord();
    pane.QueryFlag = 1;
    pane.HitTotal = 1;
    ReadLogTablePage(state, grid, start, state.Link.Query, {}, format);
    TPaneMarks &marks = state.Marks[kLinkPane];
    const bool forward = move == TLogTableMove::Next || move == TLogTableMove::LineDown;
    const bool back = move == TLogTableMove::Prev || move == TLogTableMove::LineUp;
    // With everything marked, Next and LineDown mark the new bottom row and Prev and LineUp the
    // new top row; its MFN, column 0's object, joins the marked list only once.
    if (marks.AllMarked == 1 && (forward || back)) {
        const int row = forward ? grid.RowCount() - 1 : 1;
        const int mfn = grid.Objects(0, row);
        if (mfn > 0) {
            grid.SetCell(0, row, QStringLiteral("1"));
            if (marks.MarkedMfns.IndexOf(mfn) < 0)
                AddMarkedMfn(marks, mfn);
        }
    }
    return true;
}

QString LogHtmFileName(const QString &chosen) {
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    const qsizetype dot = name.indexOf(u'.');
    // Everything from the first dot of the file name on is replaced by ".htm", and a name starting
    // with a dot is kept whole: "d/journal.old.txt" gives "d/journal.htm".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString folder = chosen.left(chosen.size() - name.size());
    return folder + stem + QStringLiteral(".htm");
}

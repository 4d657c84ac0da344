// The operation-log viewer's logic. The local log file: one entry a line,
// subfields "^A" date, "^B" operation (a message number or a text), "^X"
// operation text, "^C" protocol text, "^D" user. The log database: records
// of kind "K" read page by page into a table whose columns a subfield
// worksheet describes, filtered by the values typed for its columns.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class TBooksState;
class TGridAccess;
class TMessageTable;

// --- the local log file ---

struct TLogFileRow {
    std::string Date;      // ^A
    std::string Operation; // ^B as read
    std::string Protocol;  // ^C
    // Every other subfield of the line (^X, ^D ...), in its order, kept when
    // the file is written again.
    std::string Rest;
};

TLogFileRow ParseLogLine(std::string_view line);
// The operation column: message N for a number N inside the table, else
// ^X, else the text of ^B.
QString LogOperationText(const TLogFileRow &row, std::string_view line,
                         const TMessageTable &messages);
// The line written back: "^A" date "^B" operation "^C" protocol and the
// other subfields; empty for a row whose date, operation and protocol are
// all empty.
std::string LogFileLine(const TLogFileRow &row);
// A row without a date takes the date of the nearest row above that has one.
void FillLogDates(std::vector<TLogFileRow> &rows);
// The file's lines (code page 1251); false when it cannot be read.
bool ReadLogFileLines(const QString &path, TStringList &lines);
// Writes the rows (dates filled first) to a temporary file that replaces
// the log only once it is complete; false when the log was left as it was.
bool RewriteLogFile(const QString &path, std::vector<TLogFileRow> &rows);
// The key search over the dates: from the current row down while the date
// is smaller than the key, else up while it is not; rows from 1.
int LogFileKeyRow(const std::vector<QString> &dates, int current, const QString &key);

// --- the log database ---

struct TLogColumn {
    std::string Code;       // entry 0: the code in the filter text
    std::string Title;      // entry 1
    std::string Prefix;     // entry 2: search prefix; "0"/empty not offered, "1" no search
    std::string Truncation; // entry 5: "$" truncates the search term
    std::string Format;     // entry 9
};
std::vector<TLogColumn> ReadLogWorksheet(const TStringList &lines);
// "'&&&&&'" before every piece, a blank for column 0.
std::string LogColumnFormat(const std::vector<TLogColumn> &columns);
// The columns offered in the filter dialog (entry 2 neither empty nor "0").
std::vector<TLogColumn> LogFilterColumns(const std::vector<TLogColumn> &columns);
// The log records' query: the term of the record-kind prefix and "K".
TSearchQuery LogQuery(const TBooksState &state);

struct TLogFilter {
    TSearchQuery SearchAdditions; // UTF-8 terms joined by "*"
    std::string FilterText;      // "^" code value ... (8-bit)
    QString InWords;             // "title: value; ..."
};
// The filter of the values typed for the filter columns. Double quotes are
// dropped from search terms and apostrophes from the filter text, so that no
// value ends the literal it is put into.
TLogFilter BuildLogFilter(const std::vector<TLogColumn> &filterColumns, const QStringList &values);
TSearchQuery LogLinkQuery(const TSearchQuery &logQuery, const TLogFilter &filter);
std::string LogLeadingFormat(const TLogFilter &filter);

// Searches the log database (the current pane's) with the query, reads its
// formatted hits into the pane's table rows (a record whose cells hold
// several lines takes several rows) and draws the page that begins at table
// row start. Column 0's object is the MFN, column 1's the row's index, and
// column 7 (when there is one) the row's key: column 1, or the key carried
// down from the row above.
void ReadLogTablePage(TBooksState &state, TGridAccess &grid, int start, const TSearchQuery &query,
                      const TSequentialCondition &seqExpr, const std::string &format);
// The key search of the table view: reads further rows while the keys stay
// below the key, then the page holding the first row at or above it; returns
// the grid row to select (1 at least).
int LogTableKeySearch(TBooksState &state, TGridAccess &grid, const QString &key,
                      const std::string &format);

// The page moves of the table view: the paging buttons, and the keys at the
// page's edges (Page Up and Up on row 1, Page Down and Down on the last row,
// Home anywhere).
enum class TLogTableMove { Next, Prev, PageUp, PageDown, Home, LineUp, LineDown };
// The table row index the move's page begins with, -1 when the move reads
// nothing: Next and Down one row further while the last row holds a table
// row, Prev and Up one row back, Page Up a page back (not before 0) unless
// the page begins the table, Page Down from the last row while it holds a
// table row, Home from 0.
int LogTableMoveStart(const TGridAccess &grid, TLogTableMove move);
// Reads the move's page (further portions as it needs them) with the format.
// While the link pane's all-marked flag is set, the row a Next, Prev, Up or
// Down brings in shows the mark and its MFN joins the link pane's marked
// records (once). False when the move reads nothing.
bool MoveLogTable(TBooksState &state, TGridAccess &grid, TLogTableMove move,
                  const std::string &format);

// The name the record is saved under: the file name's extension replaced by
// (or, without one, completed with) ".htm"; folders keep their dots.
QString LogHtmFileName(const QString &chosen);

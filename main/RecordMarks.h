// Record marks of the panes: the marked-MFN lists with their row counts, the
// marked terms of the term lists with the query that joins them, select all and
// clear. The grids are reached through TGridAccess, so that the window's grids
// and in-memory grids behave the same. Column 0 of every pane grid is the mark
// column: "1" marked, empty not marked; the link table also knows "2" (a row
// that cannot be marked) and "3" (a blank cell).
#pragma once

#include "common/ServerValues.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"

#include <string>
#include <vector>

// Whether a row of a record table holds a record: the MFN object of column 0 is
// above 0 (the link table reads rows with an object of at least 1 the same way).
bool IsTableRecordRow(const TGridAccess &grid, int row);
// Whether a row of a term list or of the link brief list holds an entry: column 1 is not empty.
bool IsTermRow(const TGridAccess &grid, int row);

// One more marked row shows the MFN: appended with count 1 (true) or its count raised.
bool AddMarkedMfn(TPaneMarks &marks, int mfn);
// One marked row less shows the MFN: its count lowered, or the MFN removed with
// its last row (true). An MFN not in the list changes nothing.
bool RemoveMarkedMfn(TPaneMarks &marks, int mfn);

enum class TMarkChange { None, Marked, Unmarked };

// A click in the mark cell of a table row. Rows without a record, a row marked
// "2" (link table) and, in the left and right tables, every row while the pane's
// all-marked flag is set change nothing. A newly appended MFN of the link table
// also appends `database` to the link marked-database list when `databases` is
// given (the MFN as its object); an MFN that leaves the list removes its entry.
TMarkChange ToggleTableRowMark(TGridAccess &grid, int row, TPaneMarks &marks, bool linkTable,
                               TStringList *databases = nullptr, const std::string &database = {});

// The link table's implicit marks made explicit before the first unmark: every
// record row gets "1" (rows marked "2" stay) and its MFN in the list, counted
// once per row; the all-marked flag is cleared.
void MakeLinkMarksExplicit(TGridAccess &grid, TPaneMarks &marks);

// Rows of a page read while the pane's all-marked flag is set: each record row
// shows the mark and its MFN enters the list once, however often the page is
// read again ("2" and "3" cells of the link table stay as they are).
void MarkPageRows(TGridAccess &grid, TPaneMarks &marks, bool linkTable);

// A click in the mark cell of the link brief list: its MFN appended to or its
// first equal entry removed from the brief marked-MFN list, and with several
// link databases the database name (column 5, the MFN as object) kept in step.
TMarkChange ToggleBriefRowMark(TGridAccess &grid, int row, TPaneMarks &marks, TLinkPaneState &link,
                               bool severalDatabases);

// The query part of a marked term: the search prefix and the term (8-bit) as
// an exact search term, in UTF-8. The marked terms' query is the record set
// of the commands and batch jobs over marked records, so a term that cannot
// stand as it is (a double quote, a line break, a trailing "$") is refused,
// never searched in an altered form.
TSearchQuery TermQueryPart(const std::string &prefix, const std::string &term);
// The term (8-bit) added to the sorted marked-term list and its part to the
// query; a refused term is not added and the refusal returned.
TServerValue AddTermMark(TPaneMarks &marks, const std::string &prefix, const std::string &term);
// The term removed, and its part from the query: at the start together with the
// "+" after it, elsewhere with the "+" before it.
void RemoveTermMark(TPaneMarks &marks, const std::string &prefix, const std::string &term);
// The term marks of a pane cleared, and every mark cell of the term grid emptied.
void ClearTermMarks(TPaneMarks &marks, TGridAccess *grid);

// A click in the mark cell of a term row: the term of column 2 marked or
// unmarked, and the marked count recounted on the server (command K). When the
// query is empty after an unmark, or finds nothing, every term mark is cleared.
// A term that cannot be marked (TermQueryPart) is named in a message box and
// stays unmarked.
TMarkChange ToggleTermRowMark(TGridAccess &grid, int row, TPaneMarks &marks,
                              const std::string &database, const std::string &prefix);
// The records the marked-term query finds: line 1 of the K answer when its
// return code is "0", -1 when the count failed (the marked count stays then).
int CountMarkedTermQuery(const std::string &database, const TSearchQuery &query);

// Select all in a record table: the all-marked flag set, the lists emptied,
// every record row marked; in the link table "2" rows stay unmarked and the
// marked rows' MFNs are listed, counted per row.
void SelectAllTableRows(TGridAccess &grid, TPaneMarks &marks, bool linkTable);
// The rows the link table's all-marked flag stands for when select all marked
// none of them itself (a computed provision table, a table built whole):
// every record row but those marked "2" or "3", top to bottom.
std::vector<int> AllMarkedLinkRows(const TGridAccess &grid);
// The number of records those rows show: a record shown in several rows
// counts once, its MFN taken with its database (numbered in column 8), so the
// same MFN of two databases counts twice.
int AllMarkedLinkRecordCount(const TGridAccess &grid);
// The sequential expression of the select-all count under a filter: the filter
// condition ("IF ... THEN ") closed with '1' FI.
TSequentialCondition SelectAllSequential(const TSequentialCondition &filter);
// The number select all shows: with a filter, the records of the pane's prefix
// (UTF-8, "$" appended) that pass it, counted by an extended K (-1 when the
// answer has fewer than two lines); without one, the pane's hit count.
int CountSelectAll(const std::string &database, const std::string &prefixUtf8,
                   const TSequentialCondition &filter, int hitCount);

// Clear marks: the flag, the lists, the term query and count, and every mark
// cell "1" of the grid emptied ("2" and "3" stay).
void ClearPaneMarks(TPaneMarks &marks, TGridAccess *grid);
void ClearLinkMarks(TPaneMarks &marks, TLinkPaneState &link, TGridAccess *table,
                    TGridAccess *brief);

// Panel 2 of a pane's status bar: the panel text followed by the count, the
// text alone when nothing (or no known number) is marked.
QString MarkStatusText(const QString &panelText, int count);

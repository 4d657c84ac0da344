// The link-pane fillers: they read the hits of the link search from the server
// in portions into the pane of the current pane index (its brief lines or its
// table rows), sort them when asked, and draw one page of a grid from a given
// row. The link pane's refill, the key field, the provision commands and the
// table views call them; they keep no state of their own.
//
// Brief grid columns (rows 1 and down; row 0 holds the titles): 0 the mark
// "1" with the MFN as object; 1 the hit text with the index of its brief line
// as object; 4 "AN" (an analogue textbook) or "EL" (an electronic textbook);
// 5 the hit's database, with a colour number as object for a hit of a further
// database.
//
// A portion is (grid rows - 1) × [Main] MaxBriefPortion64 hits.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <string>

class TBooksState;
class TGridAccess;
class TProgressDisplay;

// How formatted hits become table rows.
struct TRowSplit {
    // Hits whose MFN is 0 or less give no rows.
    bool SkipNoMfn = false;
    // Rows of nothing but "&" and blanks are dropped too (not only rows of "&").
    bool DropBlankRows = false;
    // Each row's object is its index among the rows built in this call, not the MFN.
    bool IndexAsObject = false;
};

// The analogue marks: the brief format followed by ",'!!!',v699^U" for a
// catalogue when [PRIVATE] ShowAnalog is on, so that each hit text ends with
// "!!!" and the record's analogue codes; the format unchanged otherwise.
std::string BriefFormatWithAnalogueTail(const TBooksState &state, const std::string &database,
                                        const std::string &format);

// Reads the portion that the page from startRow needs into the brief lines
// (the first portion when there are none), without drawing. dbList: the link
// database followed by the further databases, or null.
void ReadLinkBriefPortion(TBooksState &state, const TGridAccess &grid, int startRow,
                          const TSearchQuery &query, const TStringList *dbList,
                          const std::string &format);
// The same, then the page whose first row is brief line startRow.
void FillLinkBriefPage(TBooksState &state, TGridAccess &grid, int startRow,
                       const TSearchQuery &query, const TStringList *dbList,
                       const std::string &format);
// Reads every hit up to [Main] MaxBriefForSort, sorts them when the end of
// the search came, and draws the first page; with more hits than that the
// lines stay unsorted and the grid as it was.
void FillLinkBriefAll(TBooksState &state, TGridAccess &grid, const TSearchQuery &query,
                      const std::string &format, const TStringList *dbList);
// Draws the page of the brief grid whose first row is brief line startRow.
void DrawLinkBriefPage(TBooksState &state, TGridAccess &grid, int startRow,
                       const TStringList *dbList);

// Builds the table rows of every hit of the query, or of every MFN (decimal
// texts) of mfns when the query is empty or the pane's query flag is 0 or
// less, portion by portion, with the progress display when one is given; it
// stops between portions when the interrupt flag is raised (the portion then
// read is not appended). Sets the table end flag when the hits ran out.
void FillLinkTableAll(TBooksState &state, TGridAccess &grid, const TStringList *mfns,
                      const TSearchQuery &query, TProgressDisplay *progress,
                      const std::string &format);
// Reads further portions when the page from startRow needs them (the first
// read takes the filter's sequential expression seqExpr) and draws the page
// whose first row is table row startRow; column 1's object of each row is its
// row index.
void FillLinkTablePage(TBooksState &state, TGridAccess &grid, int startRow,
                       const TSearchQuery &query, const TSequentialCondition &seqExpr,
                       const std::string &format);
// The reading half of FillLinkTablePage: when the table rows are empty, the
// extended search with seqExpr asking for firstReadCount hits; otherwise,
// when the page from startRow passes the rows held, further portions; each
// read repeated while the rows are fewer than a portion. Sets the table end
// flag when an answer brings no hits.
void ReadTablePortions(TBooksState &state, const TGridAccess &grid, int startRow,
                       const TSearchQuery &query, const TSequentialCondition &seqExpr,
                       const std::string &format, int firstReadCount, const TRowSplit &how);
// Draws the page of the table grid whose first row is table row startRow into
// rows 1 on; the title row 0 stays.
void DrawLinkTablePage(TBooksState &state, TGridAccess &grid, int startRow);

// Appends the rows of formatted hits from line `from` of hits on (texts as the
// server sent them, MFN as object): the text before the first "&&&&&" is
// dropped; a record whose cells hold at most n lines gives n rows, row r made
// of "&&&&&" and the r-th line of each cell in order ("&&&&&" alone where a
// cell has fewer lines); rows of nothing but "&" are dropped; each row keeps
// the MFN.
void SplitTableHitRows(const TStringList &hits, int from, TStringList &rows,
                       const TRowSplit &how = {});

// Sorts hit lines by their text in the order of the list comparison (upper-cased
// UTF-8 in code page 1251, a to z folded); lines keep their objects, and the
// parallel list of databases (when not empty) follows the lines.
void SortHitLines(TStringList &lines, TStringList *databases = nullptr);

// An answer the server accepted: result 1, code "0" in line 0, and at
// least minLines lines.
bool LinkAnswerAccepted(int result, const TStringList &answer, int minLines);

// Rewrites a trace file of the work folder with the lines, only while [Main]
// show_glob_task is on; a file that cannot be written is skipped.
void WriteTraceFile(const TBooksState &state, const char *name, const TStringList &lines);
// Rewrites a dump file of the work folder with the lines, whatever the
// tracing switch says; a file that cannot be written is skipped.
void WriteDumpFile(const char *name, const TStringList &lines);

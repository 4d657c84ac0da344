// Paged views of a server dictionary. A dictionary can hold millions of terms,
// so a view never reads it whole: it keeps a portion of entries in memory,
// shows one page of them in its grid (row 0 the titles, rows 1 to RowCount - 1
// the page), reads further portions when the page passes either end of the
// portion, and drives a scroll bar whose position is estimated from the first
// character of the term shown first.
//
// View A shows terms (the term lists of the panes, the query refinement, the
// dictionary pickers); view B shows records, one row per record of the
// prefix's terms, drawn with a table format (the record tables of the panes);
// view C is view A for the term page of the value-choice window.
//
// The views read through the command builders ("H"/"P" with format "*", "I",
// "G"). They assume no order of their own: the portion holds the terms in the
// order the server gives them, and the ends of the list are recognised by the
// first and last term, not by comparing terms.
#pragma once

#include "common/StringList.h"
#include "main/GridAccess.h"

#include <QString>
#include <functional>
#include <string>

class TIntList;

// The scroll bar of a view, as the view sets it; the window copies it to its widget.
struct TDictionScrollBar {
    int Min = 0;
    int Max = 0;
    int Position = 0;
    bool Enabled = true;
};

// The scroll codes of the moves.
enum TDictionScrollCode {
    kLineUp = 0,
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kGoTo = 4,
    // The bar's top and bottom: the views only work out their position again.
    kTop = 6,
    kBottom = 7,
};

struct TDictionContext {
    // Set by the owner before the first use.
    TGridAccess *Grid = nullptr;
    TDictionScrollBar ScrollBar;
    std::string Database;
    // The search item's prefix (UTF-8): stored terms begin with it, shown terms
    // are without it.
    std::string Prefix;
    // First and last term of the prefix (UTF-8, without the prefix).
    std::string FirstTerm;
    std::string LastTerm;
    // The column of the record count; the term is shown in the next column and
    // the looked-up value in the one after.
    int CountColumn = 1;
    // Fill the lookup column from the lookup list: pairs of lines, a term (in
    // the 8-bit code page) and the value shown for it.
    int LookupOn = 0;
    TStringList LookupList;
    // View A: the terms in memory (UTF-8, without the prefix), the object the
    // number of records; the index of the term in grid row 1 (-1: none).
    TStringList Portion;
    int FirstShown = -1;
    // A portion holds (RowCount - 1) x this many entries.
    int PagesPerPortion = 3;
    // 1: not bounded by a first and last term; moved with the previous and
    // next buttons instead of the scroll bar.
    int FreeKey = 0;
    bool PrevEnabled = true;
    bool NextEnabled = true;
    // 1: the first portion read from the start came back short and holds
    // every term of the prefix.
    int WholeList = 0;
    // Marks (the pane's lists; may be null): view A's marked terms (8-bit),
    // view B's marked MFNs; every row shows the mark while AllMarked is 1.
    const TStringList *MarkedTerms = nullptr;
    const TIntList *MarkedRecords = nullptr;
    int AllMarked = 0;
    // View B: the row format, the records in memory (lines term + "#####" +
    // row text, the object the MFN) and the index of the line in grid row 1.
    std::string Format;
    TStringList RecordPortion;
    int FirstShownRow = -1;
    // View B: while greater than 1 a locate keeps the first shown row.
    int KeepRow = 0;
    // View B: 1 when a forward read from the very start came back short.
    int EndOfList = 0;
    // View B: [Main] MaxTabPortion (rows per portion outside the fast mode, see
    // TableFast) and [Main] MaxTermPortion (postings of a term read per request).
    int MaxTabPortion = 1000;
    int MaxTermPortion = 100;
    // View B: [Main] DictionFast, pages of (RowCount - 1) x PagesPerPortion rows.
    bool TableFast = true;
    // View B: the record lines are sorted by a title click, by this grid column.
    int Sorted = 0;
    int SortColumn = 0;

    // The main window's cell-selection handler, called after view A's line
    // moves, and the row it handled last (view A's page up calls it again
    // when the current row is that row).
    std::function<void()> SelectCell;
    std::function<int()> SelectedRow;

    // The first server code that made a read fail (0: none), for the owner to
    // report once.
    int ErrorCode = 0;
    bool ErrorShown = false;
    // True while the view reads: a move asked for meanwhile does nothing.
    bool Reading = false;
};

// Says the view's read error in a warning box, once until the view is prepared
// again: lead + the database + " (" + the server code + ")". Nothing when the
// reads went well, nor for a read refused because another window's request
// ran (that refusal is forgotten).
void ReportDictionError(TDictionContext &view, const QString &lead);

// The scroll bar's unit: the first character of the term (UTF-8) in code page
// 1251, code - 31 (0 below 32 and for an empty term); and back, the position
// in base 225 (most significant digit first), each digit the character
// digit + 31 (code page 1251).
int TermToDictionPosition(const std::string &term);
std::string DictionPositionToTerm(int position);

// View A.
// Reads Count terms of the prefix from Start (UTF-8, both upper-cased) forward
// or backward (the nearest term first) into List: the terms without the
// prefix, their record counts as objects; terms without records are left out.
// 0 when List holds Count terms, -1 when fewer (the prefix's terms or the
// dictionary ended, or a request failed).
int ReadDictionPortionMy(const std::string &db, const std::string &start, const std::string &prefix,
                         TStringList &list, bool forward, int count, int *errorCode = nullptr);
void InitDictionViewMy(TDictionContext &view);
// Shows the page whose first row is the first term not less than Term (UTF-8).
void LocateDictionTermMy(TDictionContext &view, const std::string &term);
// Moves the view by the scroll code; returns the new scroll-bar position.
int ScrollDictionViewMy(TDictionContext &view, int code, int position);
// Draws the page again from the terms in memory, reading nothing (after the
// grid's size or the marks changed).
void RedrawDictionView(TDictionContext &view);
// Switches the scroll bar on unless the grid's rows show every term of the
// prefix (the dictionary fits on one page): at set-up and whenever the grid's
// size changed. Nothing while a read runs.
void UpdateDictionScrollEnabled(TDictionContext &view);

// View B.
// Reads rows of the prefix's records from the term Start: each record a line
// term + "#####" + the text the format makes for it, the MFN as object, the
// records of a term read with "I" when it has more than one. endOfList
// becomes 1 when a forward read from the very start ends early. 0 when List
// holds Count lines, -1 when fewer.
//
// step, when given, is called after each request with the lines read and
// count; when it answers true the read stops at once with the lines it has.
using TReadStep = std::function<bool(long long done, long long total)>;
int ReadDictionRecordsPortion(const std::string &db, const std::string &start,
                              const std::string &prefix, int &endOfList, const std::string &format,
                              TStringList &list, bool forward, int count, int maxTermPostings = 100,
                              int *errorCode = nullptr, const TReadStep &step = {});
void InitDictionTableMy(TDictionContext &view);
// Reads every record line of the prefix into the view's record portion (the
// first read asks for count lines); true when the end was reached. step, when
// given, follows the read as for ReadDictionRecordsPortion (with count as the
// total); a read it stops leaves the view as it was.
bool ReadWholeDictionTable(TDictionContext &view, int count, const TReadStep &step = {});
// Shows the records from the term Term (UTF-8) on; an empty term shows the start.
void LocateDictionTableTerm(TDictionContext &view, const std::string &term);
// Codes 0 to 3 as for view A; 4 takes Position as an index of the record lines.
int ScrollDictionTable(TDictionContext &view, int code, int position);

// View C: view A without marks and without calling the cell-selection handler.
void InitDictionViewAdv(TDictionContext &view);
void LocateDictionTermAdv(TDictionContext &view, const std::string &term);
int ScrollDictionViewAdv(TDictionContext &view, int code, int position);

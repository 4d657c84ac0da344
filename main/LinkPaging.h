// Paging and title sorting of the link pane: the step buttons, the page and
// arrow keys at the ends of the link table and of the brief list, the brief
// list's scroll bar, and the sorts that a title click (or the refill, with
// [Main] AccessSortOnce) starts. Each move reads the page again from another
// hit with the link-pane fillers; the hit index of a row is the object of its
// column 1. They work on the link pane (the current pane index is set to 1
// for the call) and keep no state of their own.
#pragma once

#include <string>

class TBooksState;
class TGridAccess;
class TProgressDisplay;

// Which of the link table's step buttons a page allows.
struct TLinkTablePaging {
    bool Previous = false;
    bool Next = false;
};

// A key of the link grids, as their key handlers see it.
enum class TLinkGridKey { PageUp, PageDown, Up, Down, Other };

// The paging buttons of the table as its page stands: next when the last row
// holds a hit after the first, previous when row 1 does.
TLinkTablePaging LinkTablePaging(const TGridAccess &grid);

// One row forward (the next button's timer) or back (the previous button):
// the page is read again from the hit of row 2 (when the last row holds a hit
// after the first) or from the hit before row 1's.
TLinkTablePaging StepLinkTable(TBooksState &state, TGridAccess &grid, bool forward);

// The page and edge keys of the paged link table at the grid's current row;
// false when the key is not one of them there (the grid's own key handling
// goes on). paging is set for a handled key.
bool LinkTableKey(TBooksState &state, TGridAccess &grid, TLinkGridKey key,
                  TLinkTablePaging &paging);

// The brief list's scroll codes: the dictionary views' line and page codes,
// the thumb's position, and the list's two ends.
enum TBriefScroll {
    kBriefLineUp = 0,
    kBriefLineDown,
    kBriefPageUp,
    kBriefPageDown,
    kBriefThumb,
    kBriefTop,
    kBriefBottom
};

// Moves the brief list by a scroll code (position: the thumb's, for
// kBriefThumb) and returns the scroll bar's new position, the hit of the
// grid's current row. Rows reached while every link record is marked are
// marked and their MFNs listed once.
int ScrollLinkBrief(TBooksState &state, TGridAccess &grid, int code, int position);

// The page and edge keys of the brief list at the grid's current row; false
// when the key is left to the grid. position: the scroll bar's new position.
bool LinkBriefKey(TBooksState &state, TGridAccess &grid, TLinkGridKey key, int &position);

// The sort of the brief list by its title (LoadLinkBriefForSort): only when it
// holds at most [Main] MaxBriefForSort lines; reads every hit first, sorts
// and shows the first page. True when the list is now sorted.
bool SortLinkBrief(TBooksState &state, TGridAccess &grid);

// The sort of the paged link table by a column's title: every row of the
// link query is read first (with the progress display when given), then the
// rows are sorted by the column and shown from the first, the link marks
// cleared. True when the table is now sorted by the column.
bool SortLinkTable(TBooksState &state, TGridAccess &grid, int column, TProgressDisplay *progress);

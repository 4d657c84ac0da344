// The link pane's totals and layout: the number of books and of students of
// the selected item per half-year written on the totals panel, and the
// arithmetic with which the link grids are fitted to their panel.
#pragma once

#include <QString>
#include <string>
#include <vector>

class TBooksState;
class TLinkPaneView;

// A number that a totals request gave, or none when the request failed or
// its answer was no number.
struct TLinkCount {
    bool Counted = true;
    long long Value = 0;
    // Why it was not counted (UTF-8): the server's code or the reason.
    std::string Failure;
    // The number, or the students' "not counted" mark (kStudentsNotCounted).
    QString Text() const;
};

struct TLinkTotals {
    enum TStudents { None, Readers, Contingents, Record };
    // The totals panel is shown (the item has a totals format).
    bool Shown = false;
    TStudents Students = None;
    TLinkCount Books;
    TLinkCount Autumn;
    TLinkCount Spring;
};

// Counts the totals of the selected record (state.Link.SelectedMfn of the
// left database) with the formats of the search item itemIndex; only when the
// left and the link database are both the university database.
TLinkTotals CountLinkTotals(TBooksState &state, int itemIndex);

// The caption: the row's text, ":    ВСЕГО книг: " and the books, then
// "   ВСЕГО студентов: " and the students of both half-years (spring first in
// spring, autumn first in autumn and always in the readers variant). A count
// that could not be made shows the "not counted" mark, never a number.
QString LinkTotalsCaption(const QString &rowText, const TLinkTotals &totals,
                          const std::string &halfYearCode);
// Why the counts of the caption that show the mark were not made, one line
// each; empty when every count was made.
QString LinkTotalsToolTip(const TLinkTotals &totals);

// The totals of the refill and of the link filter mask: counted and written
// on the totals panel when [Main] AccessRdrTotal is on, the caption only when
// the link database is the university database. rowText: the left grid's
// current row as the caption starts it.
void ShowLinkTotals(TBooksState &state, TLinkPaneView &view, int itemIndex, const QString &rowText);

// Row heights that fill a grid: every row the default height, then the
// pixels left over spread one at a time over rows 0, 1, 2 ... For the link
// table (table) the leftover is first reduced by a default height when larger
// than one, and one pixel less is spread.
std::vector<int> FillingRowHeights(int clientHeight, int rows, int defaultHeight, int lineWidth,
                                   bool table);

// Column widths of the link table fitted to the client width. widths: the
// titled columns' own widths (title width + 5; column 0 the mark column);
// titled: whether a column has a title. Wider than the client: every titled
// column from 1 to the last but one shrinks by the same factor; narrower:
// the difference is shared by them and the last column takes the rest.
std::vector<int> FittedColumnWidths(std::vector<int> widths, const std::vector<bool> &titled,
                                    int clientWidth, int lineWidth);

// The library's dictionary views over the main window's term view.
#include "worksheet/DictionViews.h"

#include "common/Codecs.h"
#include "main/GridAccess.h"

namespace {

// Rows below the last term shown lose every column, the count included.
void clearLeftoverRows(TDictionContext &view) {
    TGridAccess &grid = *view.Grid;
    for (int r = 1; r < grid.RowCount(); ++r) {
        // A FirstShown of -1 clears every row from 1 on. Otherwise row r shows Portion[FirstShown
        // + r - 1]: with FirstShown 5, 8 terms and 6 rows, rows 1 to 3 show terms 5 to 7 and rows
        // 4 to 6 are cleared.
        const int k = view.FirstShown < 0 ? -1 : view.FirstShown + r - 1;
        if (k < 0 || k >= view.Portion.Count())
            grid.ClearRowTexts(r, 0);
    }
}

std::string termInRow(const TDictionContext &view, int row) {
    // The term sits in the column right after CountColumn.
    return wideToUtf8(view.Grid->Cells(view.CountColumn + 1, row));
}

} // namespace

int ReadDictionPortion(const std::string &database, const std::string &start,
                       const std::string &prefix, TStringList &list, bool forward, int count) {
    return ReadDictionPortionMy(database, start, prefix, list, forward, count);
}

void InitDictionView(TDictionContext &view) {
    if (!view.Grid)
        return;
    // FreeKey 1 is set before each Adv call so the view is in button form, and leftover rows are
    // cleared afterwards.
    view.FreeKey = 1;
    InitDictionViewAdv(view);
    clearLeftoverRows(view);
}

void LocateDictionTerm(TDictionContext &view, const std::string &start) {
    if (!view.Grid)
        return;
    view.FreeKey = 1;
    LocateDictionTermAdv(view, start);
    clearLeftoverRows(view);
}

int ScrollDictionView(TDictionContext &view, int code, int position) {
    // Codes outside kLineUp..kPageDown return at once, leaving the view unchanged.
    if (!view.Grid || code < kLineUp || code > kPageDown)
        return position;
    view.FreeKey = 1;
    ScrollDictionViewAdv(view, code, position);
    clearLeftoverRows(view);
    return position;
}

bool FindTermInView(TDictionContext &view, const std::string &term) {
    if (!view.Grid)
        return false;
    const std::string wanted = UpperCaseUtf8(term);
    const int last = view.Grid->RowCount() - 1;
    int lastShown = 0;
    for (int r = 1; r <= last; ++r)
        if (!termInRow(view, r).empty())
            lastShown = r;
    // A lastShown of 0 means the page shows no term. The range test against rows 1 and lastShown
    // relies on the rows being in ascending order.
    if (lastShown == 0 || wanted < termInRow(view, 1) || wanted > termInRow(view, lastShown))
        return false;
    for (int r = 1; r <= lastShown; ++r)
        if (termInRow(view, r) >= wanted) {
            view.Grid->SetRow(r);
            return true;
        }
    return false;
}

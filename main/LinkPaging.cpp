/*
 * Moves the link pane's table and brief list by reading a page again from another hit index
 * through the link-pane fillers, and sorts them by a clicked title after reading every hit. A
 * row's hit index is the object of its column 1, so each move works out its new start from the
 * hits already drawn on rows 1 and last. Each public call except LinkTablePaging and LinkBriefKey
 * sets the current pane to the link pane for its duration through a scoped guard; LinkBriefKey
 * gets that through ScrollLinkBrief. All state lives in TBooksState and the grid, and every brief
 * page drawn passes its rows to the brief marks when every link record is marked.
 */
#include "LinkPaging.h"

#include "common/Codecs.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/GridFill.h"
#include "main/Interrupt.h"
#include "main/LinkFillers.h"

#include <algorithm>
#include <optional>

namespace {

// The current pane index is the link pane's while a move reads and draws.
class TPagingLinkPane {
public:
    // The previous pane index is kept so the destructor puts it back on every return path of the
    // callers, the early returns included.
    explicit TPagingLinkPane(TBooksState &state) : state_(state), saved_(state.CurrentPane) {
        state.CurrentPane = kLinkPane;
    }
    ~TPagingLinkPane() { state_.CurrentPane = saved_; }
    // Copying is deleted so the saved index is restored exactly once.
    TPagingLinkPane(const TPagingLinkPane &) = delete;
    TPagingLinkPane &operator=(const TPagingLinkPane &) = delete;

private:
    TBooksState &state_;
    int saved_;
};

// A row that holds no hit keeps object 0 here, so the checks below read 0 on the last row as no
// further hit.
int pagedHit(const TGridAccess &grid, int row) {
    return grid.Objects(1, row);
}

int pagedLastRow(const TGridAccess &grid) {
    return grid.RowCount() - 1;
}

// At least 1, so the page arithmetic never works with a zero or negative count; for example, 10
// rows with 1 fixed row give 9.
int pagedVisibleRows(const TGridAccess &grid) {
    return std::max(1, grid.RowCount() - grid.FixedRows());
}

// A page back from row 1's hit: one hit less per visible row after the
// first, never below hit 1; the page then starts one hit before that.
int pagedBackStart(const TGridAccess &grid) {
    // Example: row 1 holds hit 20 and 9 rows are visible, so p drops 8 times to 12 and 11 is
    // returned. With hit 3, p stops at 1 and 0 is returned. With hit 0, -1 is returned, which the
    // callers take as no page back.
    int p = pagedHit(grid, 1);
    for (int steps = pagedVisibleRows(grid) - 1; steps > 0 && p > 1; --steps)
        --p;
    return p - 1;
}

void pagedFillTable(TBooksState &state, TGridAccess &grid, int start, bool resetVariables) {
    const TLinkPaneState &link = state.Link;
    // The key prefix comes first so the key is set before any row format runs.
    std::string format = link.KeyPrefix;
    // The step buttons clear the formatting language's global variables
    // before each row format.
    if (resetVariables)
        format += "&uf('+1'),";
    format += state.Views.LinkRowFormat;
    FillLinkTablePage(state, grid, start, link.Query, link.TableFilter, format);
}

const TStringList *pagedDatabaseList(const TBooksState &state) {
    return state.Link.DatabaseList.IsEmpty() ? nullptr : &state.Link.DatabaseList;
}

// Every row of a page reached while all link records are marked joins the
// brief list's marks, each record once (with its database when the hits
// come from several databases).
void pagedListMarks(TBooksState &state, const TGridAccess &grid) {
    // Only the all-marked state 1 lists rows; otherwise the marks stay as they are.
    if (state.Marks[kLinkPane].AllMarked != 1)
        return;
    TLinkPaneState &link = state.Link;
    const bool several = !state.Pane(kLinkPane).BriefDatabases.IsEmpty();
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
        const int mfn = grid.Objects(0, r);
        // Rows without a record are skipped.
        if (mfn <= 0)
            continue;
        // Column 5 holds the row's database name, compared in code page 1251.
        const std::string database = WideToAnsi(grid.Cells(5, r));
        bool listed = false;
        // With several databases, an MFN counts as listed only when the database at the same index
        // matches, because both lists grow together below.
        for (int i = 0; i < link.BriefMarkedMfns.Count() && !listed; ++i)
            listed = link.BriefMarkedMfns.Get(i) == mfn &&
                     (!several || (i < link.MarkedDatabases.Count() &&
                                   compareTextCp1251(link.MarkedDatabases[i], database) == 0));
        if (listed)
            continue;
        link.BriefMarkedMfns.Add(mfn);
        if (several)
            link.MarkedDatabases.AddObject(database, mfn);
    }
}

void pagedFillBrief(TBooksState &state, TGridAccess &grid, int start) {
    const TLinkPaneState &link = state.Link;
    // A negative start, such as a page back from hit 0, is read from hit 0.
    FillLinkBriefPage(state, grid, std::max(0, start), link.Query, pagedDatabaseList(state),
                      link.KeyPrefix + link.BriefFormat);
    pagedListMarks(state, grid);
}

// The page that shows the hit at a thumb position: further portions are read
// while the hits read so far end before that page; the page never starts
// later than the last full page of what was read.
int pagedThumbStart(TBooksState &state, TGridAccess &grid, int q) {
    TEntryContext &pane = state.Pane(kLinkPane);
    const TLinkPaneState &link = state.Link;
    const int visible = pagedVisibleRows(grid);
    // Portions are read until q plus a page is held, all hits are held, or the reader's position
    // goes negative; for example, q=50 with 9 visible rows and 30 lines held keeps reading up to
    // 59 lines.
    while (pane.BriefLines.Count() < q + visible && pane.BriefLines.Count() < pane.HitTotal &&
           pane.BriefPosition >= 0) {
        const int before = pane.BriefLines.Count();
        // Reading resumes one line before the count held.
        ReadLinkBriefPortion(state, grid, std::max(0, before - 1), link.Query,
                             pagedDatabaseList(state), link.KeyPrefix + link.BriefFormat);
        // A portion that adds nothing ends the loop, so it cannot spin.
        if (pane.BriefLines.Count() == before)
            break;
    }
    // Example: 40 lines held with 9 visible rows clamp q=50 to 31.
    return std::clamp(q, 0, std::max(0, pane.BriefLines.Count() - visible));
}

} // namespace

TLinkTablePaging LinkTablePaging(const TGridAccess &grid) {
    return {pagedHit(grid, 1) >= 1, pagedHit(grid, pagedLastRow(grid)) >= 1};
}

TLinkTablePaging StepLinkTable(TBooksState &state, TGridAccess &grid, bool forward) {
    const TPagingLinkPane current(state);
    if (forward) {
        if (pagedHit(grid, pagedLastRow(grid)) > 0)
            pagedFillTable(state, grid, pagedHit(grid, 1) + 1, true);
    } else if (pagedHit(grid, 1) >= 1) {
        pagedFillTable(state, grid, pagedHit(grid, 1) - 1, true);
    }
    return LinkTablePaging(grid);
}

bool LinkTableKey(TBooksState &state, TGridAccess &grid, TLinkGridKey key,
                  TLinkTablePaging &paging) {
    const TPagingLinkPane current(state);
    const int row = grid.Row();
    const int last = pagedLastRow(grid);
    const int first = pagedHit(grid, 1);
    switch (key) {
    // Page Up is handled only on row 1; on any other row the grid moves itself.
    case TLinkGridKey::PageUp:
        if (row > 1)
            return false;
        if (pagedBackStart(grid) >= 0)
            pagedFillTable(state, grid, pagedBackStart(grid), false);
        break;
    case TLinkGridKey::PageDown:
        // Page Down is handled only on the last row, and only while that row holds a hit.
        if (row < last || pagedHit(grid, last) <= 0)
            return false;
        pagedFillTable(state, grid, pagedHit(grid, last), false);
        break;
    case TLinkGridKey::Up:
        if (row > 1)
            return false;
        if (first - 1 >= 0)
            pagedFillTable(state, grid, first - 1, false);
        break;
    case TLinkGridKey::Down:
        if (row < last || pagedHit(grid, last) <= 0)
            return false;
        pagedFillTable(state, grid, first + 1, false);
        break;
    case TLinkGridKey::Other:
        return false;
    }
    paging = LinkTablePaging(grid);
    return true;
}

// Each case draws a new page and returns the scroll position of the result.
int ScrollLinkBrief(TBooksState &state, TGridAccess &grid, int code, int position) {
    const TPagingLinkPane current(state);
    const TEntryContext &pane = state.Pane(kLinkPane);
    const int visible = pagedVisibleRows(grid);
    const int last = pagedLastRow(grid);
    switch (code) {
    case kBriefLineUp:
        if (pagedHit(grid, 1) - 1 >= 0)
            pagedFillBrief(state, grid, pagedHit(grid, 1) - 1);
        break;
    case kBriefLineDown: {
        const int p = pagedHit(grid, 1) + 1;
        // The page already ends with the last hit.
        if (pane.HitTotal < p + visible)
            return position;
        pagedFillBrief(state, grid, p);
        break;
    }
    case kBriefPageUp:
        if (pagedBackStart(grid) >= 0)
            pagedFillBrief(state, grid, pagedBackStart(grid));
        break;
    case kBriefPageDown:
        if (grid.Row() == last)
            pagedFillBrief(state, grid, pagedHit(grid, last));
        break;
    case kBriefThumb:
        pagedFillBrief(state, grid, pagedThumbStart(state, grid, position));
        // The thumb and Bottom cases return row 1's hit rather than the current row's.
        return pagedHit(grid, 1);
    case kBriefTop:
        pagedFillBrief(state, grid, 0);
        return 0;
    case kBriefBottom:
        pagedFillBrief(state, grid, pagedThumbStart(state, grid, std::max(0, pane.HitTotal - 1)));
        return pagedHit(grid, 1);
    default:
        return position;
    }
    // Row 0 is treated as row 1, so a fixed-row selection still gives a hit.
    return pagedHit(grid, std::max(1, grid.Row()));
}

bool LinkBriefKey(TBooksState &state, TGridAccess &grid, TLinkGridKey key, int &position) {
    const int row = grid.Row();
    const int last = pagedLastRow(grid);
    // Only an edge key at an edge row gets a scroll code; -1 leaves the key to the grid.
    int code = -1;
    if (key == TLinkGridKey::PageUp && row <= 1)
        code = kBriefPageUp;
    else if (key == TLinkGridKey::PageDown && row >= last)
        code = kBriefPageDown;
    else if (key == TLinkGridKey::Up && row <= 1)
        code = kBriefLineUp;
    else if (key == TLinkGridKey::Down && row >= last)
        code = kBriefLineDown;
    if (code < 0)
        return false;
    position = ScrollLinkBrief(state, grid, code, position);
    return true;
}

bool SortLinkBrief(TBooksState &state, TGridAccess &grid) {
    const TPagingLinkPane current(state);
    TLinkPaneState &link = state.Link;
    const TEntryContext &pane = state.Pane(kLinkPane);
    // A list longer than the MaxBriefForSort setting is not sorted.
    if (pane.BriefLines.Count() > state.Settings.Int(Key("MaxBriefForSort")))
        return false;
    if (!link.BriefComplete)
        FillLinkBriefAll(state, grid, link.Query, link.KeyPrefix + link.BriefFormat,
                         pagedDatabaseList(state));
    // When reading all hits stops short, the list stays unsorted.
    if (!link.BriefComplete)
        return false;
    state.Views.LinkBriefSortColumn = 1;
    pagedListMarks(state, grid);
    return true;
}

bool SortLinkTable(TBooksState &state, TGridAccess &grid, int column, TProgressDisplay *progress) {
    const TPagingLinkPane current(state);
    TLinkPaneState &link = state.Link;
    TEntryContext &pane = state.Pane(kLinkPane);
    // Column 0 is the mark column and cannot be sorted.
    if (column < 1)
        return false;
    if (!link.TableComplete) {
        const std::string format = link.KeyPrefix + state.Views.LinkRowFormat;
        std::optional<TProgressScope> scope;
        if (progress)
            scope.emplace(state, progress);
        // The page reader goes on portion by portion until the answers run
        // out; the first read (when nothing is held) takes the table's filter.
        while (!link.TableEnd) {
            const int before = pane.TableRows.Count();
            // The first read, made when nothing is held, goes through the page filler with the
            // table filter; later reads resume from the number of rows held and skip rows without
            // an MFN.
            if (pane.TableRows.IsEmpty())
                FillLinkTablePage(state, grid, 0, link.Query, link.TableFilter, format);
            else
                ReadTablePortions(state, grid, before, link.Query, link.TableFilter, format, 0,
                                  {.SkipNoMfn = true});
            // When the progress step reports true, the sort gives up. TableComplete stays false,
            // so the next click goes on from the rows held.
            if (scope && scope->Step(pane.TableRows.Count(), std::max(1, pane.HitTotal)))
                return false;
            // A read that adds no rows without reaching the end gives up rather than looping.
            if (pane.TableRows.Count() == before && !link.TableEnd)
                return false;
        }
        // Later sorts skip the reading while this flag holds.
        link.TableComplete = true;
    }
    // Grid column c shows cell c of a row (cell 0 stands for the mark column).
    SortGridLinesByColumn(pane.TableRows, column);
    pane.TableSort = column;
    state.Views.LinkSortColumn = column;
    // The sorted rows are drawn from the first one, and row 1 is selected.
    DrawLinkTablePage(state, grid, 0);
    grid.SetRow(1);
    return true;
}

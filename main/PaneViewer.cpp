#include "main/PaneViewer.h"

#include "common/Codecs.h"
#include "main/GridAccess.h"

#include <string>

namespace {

void resetViewerLists(TViewerLists &viewer) {
    viewer.ViewMode = 0;
    viewer.ViewMfns.Clear();
    viewer.Query.clear();
    viewer.Filter.clear();
}

// The view MFN list from the marked MFNs, or the current row's record when
// nothing is marked: mode 1.
bool viewMfnList(TViewerLists &viewer, const TIntList &marked, const TGridAccess &grid) {
    if (marked.Count() > 0) {
        viewer.ViewMfns.Add(std::to_string(marked.Count()));
        for (int i = 0; i < marked.Count(); ++i)
            viewer.ViewMfns.Add(std::to_string(marked.Get(i)));
    } else {
        const int mfn = CurrentRowMfn(grid);
        if (mfn <= 0)
            return false;
        viewer.ViewMfns.Add("1");
        viewer.ViewMfns.Add(std::to_string(mfn));
    }
    viewer.ViewMode = 1;
    return true;
}

// A record table: the whole search when everything is marked (the prefix's
// terms, narrowed by the pane's filter expression), else the MFN list.
bool tableRequest(TViewerLists &viewer, const TPaneMarks &marks, const std::string &prefix,
                  const std::string &filter, const TGridAccess &grid) {
    if (marks.AllMarked != 0) {
        viewer.Query = AnsiToUtf8Text(prefix) + "$";
        if (!filter.empty())
            viewer.Filter = filter + "'1' FI";
        viewer.ViewMode = 2;
        return true;
    }
    return viewMfnList(viewer, marks.MarkedMfns, grid);
}

} // namespace

int CurrentRowMfn(const TGridAccess &grid) {
    const int row = grid.Row();
    if (row < grid.FixedRows() || row >= grid.RowCount())
        return 0;
    return grid.Objects(0, row);
}

bool PrepareLeftPaneView(TBooksState &state, bool termsShown, const TGridAccess &grid) {
    TViewerLists &viewer = state.Viewer;
    resetViewerLists(viewer);
    state.CurrentPane = kLeftPane;
    const TPaneMarks &marks = state.Marks[kLeftPane];
    const TPaneViewsState &views = state.Views;
    if (!termsShown)
        return tableRequest(viewer, marks, views.LeftPrefix, views.LeftFilter, grid);
    if (marks.MarkedTerms.Count() > 0) {
        viewer.Query = marks.MarkedTermQuery;
    } else {
        const int row = grid.Row();
        if (row < grid.FixedRows())
            return false;
        std::string term = grid.Cells(2, row).toStdString();
        // The term goes between double quotes: a quote inside would end it.
        std::erase(term, '"');
        if (term.empty())
            return false;
        viewer.Query = "\"" + AnsiToUtf8Text(views.LeftPrefix) + term + "\"";
    }
    viewer.ViewMode = 2;
    return true;
}

bool PrepareRightPaneView(TBooksState &state, const TGridAccess &table) {
    resetViewerLists(state.Viewer);
    state.CurrentPane = kRightPane;
    return tableRequest(state.Viewer, state.Marks[kRightPane], state.Views.RightPrefix,
                        state.Views.RightFilter, table);
}

bool PrepareLinkPaneView(TBooksState &state, bool briefShown, const TGridAccess &grid) {
    TViewerLists &viewer = state.Viewer;
    resetViewerLists(viewer);
    state.CurrentPane = kLinkPane;
    const TLinkPaneState &link = state.Link;
    // Everything marked: the link search again, with the filter of the grid shown.
    if (state.Marks[kLinkPane].AllMarked != 0 && !link.Query.empty()) {
        viewer.Query = link.Query;
        viewer.Filter = briefShown ? link.BriefFilter : link.TableFilter;
        viewer.ViewMode = 2;
        return true;
    }
    return viewMfnList(viewer,
                       briefShown ? link.BriefMarkedMfns : state.Marks[kLinkPane].MarkedMfns, grid);
}

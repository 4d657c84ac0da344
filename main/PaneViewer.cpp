#include "main/PaneViewer.h"

#include "common/Codecs.h"
#include "common/ServerValues.h"
#include "main/ChosenRecords.h"
#include "main/GridAccess.h"
#include "main/RecordMarks.h"

#include <set>
#include <string>
#include <utility>

namespace {

void resetViewerLists(TViewerLists &viewer) {
    viewer.ViewMode = 0;
    viewer.ViewMfns.Clear();
    viewer.Query.Clear();
    viewer.Filter.Clear();
}

// Mode 3 refills the edit lists from scratch.
void resetEditLists(TViewerLists &viewer) {
    viewer.EditMfns.Clear();
    viewer.EditDatabases.Clear();
}

// The view MFN list from the marked MFNs, or the current row's record when
// nothing is marked: mode 1.
bool viewMfnList(TViewerLists &viewer, const TIntList &marked, const TGridAccess &grid) {
    if (marked.Count() > 0) {
        viewer.ViewMfns = CountedMfnLines(marked);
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
                  const TSequentialCondition &filter, const TGridAccess &grid) {
    if (marks.AllMarked != 0) {
        viewer.Query = TSearchQuery::PrefixFromSettings(AnsiToUtf8Text(prefix));
        if (!filter.IsEmpty())
            viewer.Filter = filter + "'1' FI";
        viewer.ViewMode = 2;
        return true;
    }
    return viewMfnList(viewer, marks.MarkedMfns, grid);
}

// A link search over several catalogue databases: each record is shown in
// its own database (mode 3, the edit lists).
bool severalLinkDatabases(const TBooksState &state) {
    const QString database = QString::fromStdString(state.Link.Database);
    for (const auto key : {Key("NameVUZ"), Key("NameRdr")})
        if (database.compare(QString::fromStdString(state.Settings.Text(key)),
                             Qt::CaseInsensitive) == 0)
            return false;
    return !state.Link.DatabaseList.IsEmpty();
}

void addEditRecord(TViewerLists &viewer, int mfn, const std::string &database) {
    viewer.EditMfns.Append(std::to_string(mfn));
    viewer.EditDatabases.Append(database);
}

bool editListsRequest(TViewerLists &viewer) {
    if (viewer.EditMfns.IsEmpty())
        return false;
    viewer.ViewMode = 3;
    return true;
}

// The database a marked link record was marked in: the marked-database list
// carries the MFN of each entry; the link database when none is listed.
std::string markedLinkDatabase(const TLinkPaneState &link, int mfn) {
    for (int i = 0; i < link.MarkedDatabases.Count(); ++i)
        if (link.MarkedDatabases.Objects(i) == mfn)
            return link.MarkedDatabases[i];
    return link.Database;
}

// The database of a table row: column 8's object is one more than its index
// in the table's database list; 0 stands for `own`, a number past the list's
// end for none.
std::string rowDatabase(const TStringList &databases, const std::string &own,
                        const TGridAccess &grid, int row) {
    const int index = grid.Objects(8, row) - 1;
    if (index < 0)
        return own;
    return index < databases.Count() ? databases[index] : std::string();
}

bool severalBriefRequest(TBooksState &state, const TGridAccess &grid) {
    const TLinkPaneState &link = state.Link;
    TViewerLists &viewer = state.Viewer;
    if (state.Marks[kLinkPane].AllMarked != 0) {
        const TStringList &hits = state.MarksArea.LinkAllHits;
        const TStringList &databases = state.MarksArea.LinkAllDatabases;
        for (int i = 2; i < hits.Count() && i < databases.Count(); ++i)
            addEditRecord(viewer, hits.Objects(i), databases[i]);
    } else if (link.BriefMarkedMfns.Count() > 0) {
        for (int i = 0; i < link.BriefMarkedMfns.Count(); ++i)
            addEditRecord(viewer, link.BriefMarkedMfns.Get(i),
                          i < link.MarkedDatabases.Count() ? link.MarkedDatabases[i]
                                                           : link.Database);
    } else if (const int mfn = CurrentRowMfn(grid); mfn > 0) {
        addEditRecord(viewer, mfn, WideToAnsi(grid.Cells(5, grid.Row())));
    }
    return editListsRequest(viewer);
}

bool severalTableRequest(TBooksState &state, const TGridAccess &grid) {
    const TLinkPaneState &link = state.Link;
    TViewerLists &viewer = state.Viewer;
    const TIntList &marked = state.Marks[kLinkPane].MarkedMfns;
    if (marked.Count() > 0) {
        for (int i = 0; i < marked.Count(); ++i)
            addEditRecord(viewer, marked.Get(i), markedLinkDatabase(link, marked.Get(i)));
    } else if (const int mfn = CurrentRowMfn(grid); mfn > 0) {
        addEditRecord(viewer, mfn, rowDatabase(link.DatabaseList, link.Database, grid, grid.Row()));
    }
    return editListsRequest(viewer);
}

// The special table names each row's record itself: MFN in column 3, database in column 2.
bool specialTableRequest(TViewerLists &viewer, const TGridAccess &grid) {
    const int row = grid.Row();
    if (row >= grid.FixedRows() && row < grid.RowCount() && !grid.Cells(1, row).isEmpty() &&
        !grid.Cells(2, row).isEmpty()) {
        int mfn = 0;
        if (tryStrToInt(WideToAnsi(grid.Cells(3, row)), mfn) && mfn > 0)
            addEditRecord(viewer, mfn, WideToAnsi(grid.Cells(2, row)));
    }
    return editListsRequest(viewer);
}

bool linkPaneRequest(TBooksState &state, bool briefShown, const TGridAccess &grid) {
    TViewerLists &viewer = state.Viewer;
    resetViewerLists(viewer);
    state.CurrentPane = kLinkPane;
    const TLinkPaneState &link = state.Link;
    const bool several = severalLinkDatabases(state);
    if ((!briefShown && link.SpecialTable) || several)
        resetEditLists(viewer);
    if (!briefShown && link.SpecialTable)
        return specialTableRequest(viewer, grid);
    if (several)
        return briefShown ? severalBriefRequest(state, grid) : severalTableRequest(state, grid);
    // Everything marked: the link search again, with the filter of the grid shown.
    if (state.Marks[kLinkPane].AllMarked != 0 && !link.Query.IsEmpty()) {
        viewer.Query = link.Query;
        viewer.Filter = briefShown ? link.BriefFilter : link.TableFilter;
        viewer.ViewMode = 2;
        return true;
    }
    return viewMfnList(viewer,
                       briefShown ? link.BriefMarkedMfns : state.Marks[kLinkPane].MarkedMfns, grid);
}

// A computed provision table, each record in its own database: the marked
// records (each in the database of the first marked row that shows it),
// every record of the table when all are marked, or the current row's;
// column 8 numbers the database in the table's list, 0 standing for the
// link pane's database and a number past the list's end for none.
bool provisionEditLists(TBooksState &state, const TGridAccess &grid, const TStringList &databases) {
    const std::string &paneDb = state.Pane(kLinkPane).DbName;
    TViewerLists &viewer = state.Viewer;
    const TIntList &marked = state.Marks[kLinkPane].MarkedMfns;
    if (marked.Count() > 0) {
        for (int i = 0; i < marked.Count(); ++i) {
            const int mfn = marked.Get(i);
            if (mfn <= 0)
                continue;
            std::string database = paneDb;
            for (int row = grid.FixedRows(); row < grid.RowCount(); ++row)
                if (!grid.Cells(0, row).isEmpty() && grid.Objects(0, row) == mfn) {
                    database = rowDatabase(databases, paneDb, grid, row);
                    break;
                }
            addEditRecord(viewer, mfn, database);
        }
    } else if (state.Marks[kLinkPane].AllMarked != 0) {
        // Select all marks none of the table's rows: every record it shows, once.
        std::set<std::pair<int, std::string>> taken;
        for (const int row : AllMarkedLinkRows(grid)) {
            const int mfn = grid.Objects(0, row);
            const std::string database = rowDatabase(databases, paneDb, grid, row);
            if (taken.insert({mfn, cp1251UpperCase(database)}).second)
                addEditRecord(viewer, mfn, database);
        }
    } else if (const int mfn = CurrentRowMfn(grid); mfn > 0) {
        addEditRecord(viewer, mfn, rowDatabase(databases, paneDb, grid, grid.Row()));
    }
    return editListsRequest(viewer);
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
        // The viewer only reads and shows: what cannot stand in a term is left out.
        const std::string term = grid.Cells(2, row).toStdString();
        if (term.empty())
            return false;
        viewer.Query = TSearchQuery::Lenient(AnsiToUtf8Text(views.LeftPrefix), term);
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

bool PrepareLinkPaneView(TBooksState &state, bool briefShown, const TGridAccess &grid,
                         bool provision, std::string *openFirst) {
    if (openFirst)
        openFirst->clear();
    const bool shown = linkPaneRequest(state, briefShown, grid);
    if (!provision || briefShown)
        return shown;
    // A computed table numbers its rows' databases in its own list (column
    // 8), which need not be the link search's list of further databases.
    const TStringList &databases = state.Provision.TableDatabases;
    const std::string &paneDb = state.Pane(kLinkPane).DbName;
    if (!state.Settings.Text(Key("DbNameForKKO")).empty() && !databases.IsEmpty()) {
        resetViewerLists(state.Viewer);
        resetEditLists(state.Viewer);
        return provisionEditLists(state, grid, databases);
    }
    // The row's database: past the list's end, the pane's own.
    const int index = grid.Row() >= grid.FixedRows() && grid.Row() < grid.RowCount()
                          ? grid.Objects(8, grid.Row())
                          : 0;
    if (index > 0 && openFirst) {
        const std::string rowDb = index <= databases.Count() ? databases[index - 1] : paneDb;
        if (QString::fromStdString(rowDb).compare(QString::fromStdString(paneDb),
                                                  Qt::CaseInsensitive) != 0)
            *openFirst = rowDb;
    }
    return shown;
}

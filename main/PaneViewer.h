// Which records of a pane the view commands hand the record viewer: the
// marked records, the records of the marked terms, the whole search when
// everything is marked, or the record of the current row. Each function fills
// the state's viewer lists (TBooksState::Viewer) and makes the pane the
// current one; it returns false, with view mode 0, when there is nothing to show.
#pragma once

#include "main/BooksState.h"

#include <string>

class TGridAccess;

// The left pane. termsShown: the term list is shown (its current row's term,
// column 2, is searched with the left prefix), else the record table.
bool PrepareLeftPaneView(TBooksState &state, bool termsShown, const TGridAccess &grid);
// The right pane's record table.
bool PrepareRightPaneView(TBooksState &state, const TGridAccess &table);
// The link pane: its brief list (briefShown) or its table, each with its own
// marks. In provision mode (the provision button shown and down) the table
// shows each record in its own database when [Main] DbNameForKKO is set;
// otherwise openFirst gets the database of the current row when that is not
// the link pane's, to be opened there while the viewer reads the record.
bool PrepareLinkPaneView(TBooksState &state, bool briefShown, const TGridAccess &grid,
                         bool provision = false, std::string *openFirst = nullptr);

// The MFN of a grid's current row (object of column 0); 0 on a fixed row or
// a row without a record.
int CurrentRowMfn(const TGridAccess &grid);

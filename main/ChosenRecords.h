// The records a command takes from a pane: the marks of the pane (all its
// records, the marked MFNs or the records of the marked terms), or the term
// of a term list's current row. The marks live in TBooksState::Marks (and the
// link pane's brief list marks in TBooksState::Link); which grid of the pane is
// shown and its current row are the window's, given here as a TPaneView.
#pragma once

#include "common/SearchQuery.h"
#include "common/ServerValues.h"
#include "common/StringList.h"

#include <string>
#include <vector>

class TBooksState;
class TIntList;

// The grid codes (record-source kinds) of the six pane grids.
inline constexpr int kLinkTableGrid = 0;
inline constexpr int kLeftTableGrid = 1;
inline constexpr int kLeftTermsGrid = 2;
inline constexpr int kRightTableGrid = 3;
inline constexpr int kRightTermsGrid = 4;
inline constexpr int kLinkBriefGrid = 5;

// What the window shows in a pane.
struct TPaneView {
    int Pane = 0;
    // The term list (left and right pane) or the brief list (link pane) is
    // shown rather than the record table.
    bool ListShown = false;
    // The pane's search item prefix (8-bit), for the query of all records.
    std::string ItemPrefix;
    // The query the link pane was filled with (UTF-8).
    TSearchQuery LinkQuery;
    // The term of a term list's current row (UTF-8).
    std::string CurrentTerm;
};

// Chosen records: a query (UTF-8) or a list of MFNs, and the grid they came from.
struct TChosenRecords {
    int SourceKind = kLinkTableGrid;
    TSearchQuery Query;
    std::vector<int> Mfns;
    // The term that could not stand in the query (UTF-8): the command sends
    // nothing and names it.
    TServerValue Refused;
    bool Empty() const { return Query.IsEmpty() && Mfns.empty(); }
};

// The grid code of what the view shows.
int ShownGridCode(const TPaneView &view);

// The marks of the shown grid: all records marked gives the query of the
// whole search (the item prefix followed by "$", or the link query), else the
// marked MFNs of a table or brief list, else the marked terms' query of a term
// list. Nothing marked gives an empty choice.
TChosenRecords MarkedRecords(const TBooksState &state, const TPaneView &view);

// The current term of a term list alone: an exact search term after the item
// prefix. A term that cannot stand as one (a double quote, a line break, a
// trailing "$") gives an empty choice with Refused set; other views and an
// empty term give an empty choice.
TChosenRecords CurrentTermRecords(const TPaneView &view);

// MFNs as decimal texts, one a line.
TStringList MfnLines(const std::vector<int> &mfns);
// The MFNs as decimal texts after a line 0 holding their count.
TStringList CountedMfnLines(const TIntList &mfns);

// The search of a record table, which lists the records of every term of
// its search item's prefix (8-bit): that prefix truncated, in UTF-8. Refused
// when the pane has no prefix.
TSearchTermValue TableQuery(const std::string &itemPrefix);
// The filter format of a record table with a filter condition ("IF ...
// THEN "): the condition closed with '1' FI; empty without a condition.
TSequentialCondition TableFilterFormat(const TSequentialCondition &condition);

// The records the link-records command hands the record-linking window.
struct TLinkRecords {
    // MFNs as decimal texts; empty when the pane's search or its marked terms
    // are the choice.
    TStringList Mfns;
    // How many records are chosen (0: none, the window is not opened).
    int Count = 0;
    // The records come from the cataloguer's hand-over.
    bool Handover = false;
};
// After an edit, the records it saved (edited, MFN texts). Otherwise the
// hand-over MFN list when it is not empty (taken and emptied, count 1);
// otherwise by the grid the view shows: the marked rows of a record table or
// of the brief list, the number of records the marks of a term list cover, or
// the number of records of the pane's search when all its records are marked.
TLinkRecords LinkRecordsChoice(TBooksState &state, const TPaneView &view,
                               const TStringList *edited = nullptr);

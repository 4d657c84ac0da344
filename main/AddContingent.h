// The main window's add-contingent command without its window: the discipline
// records of the right pane it goes through, and the loop that reads each
// into the right pane's record list, gives it the contingents added to the
// record before, and shows it in the record viewer's edit mode while the
// user applies.
#pragma once

#include "common/StringList.h"
#include "main/ChosenRecords.h"

#include <vector>

class TBooksState;
class TRecordViewer;

// The texts of the record's contingents (its field 84 occurrences).
TStringList ContingentOccurrences(const TStringList &record);
// Adds the kept contingents to the record, each one it does not hold already
// (the same contingent twice would count its students twice).
void AddKeptContingents(TStringList &record, const TStringList &kept);

// The records of the command: the right marked-record list; else, with fewer
// than two marked records, the current term of the shown term list, or with
// two or more the marked terms' query, searched for their MFNs; else the
// current table row's MFN (currentTableMfn, 0 for none).
std::vector<int> AddContingentRecords(const TBooksState &state, const TPaneView &view,
                                      int currentTableMfn);

// Shows each record in turn in the viewer's edit mode, in the right pane's
// database, and goes on while the viewer answers 6 (applied). The kept
// contingents start empty. Returns the number of records applied.
int AddContingents(TBooksState &state, TRecordViewer &viewer, const std::vector<int> &mfns);

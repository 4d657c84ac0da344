// The main window's numbers-of-students entry: which contingent records of the
// active pane go into the entry table (marked MFNs, or a query with its filter
// and the number of records it finds), the name of the column worksheet, and
// the table's rows read from the server. The table window itself belongs to the
// curriculum editor; this is the part that knows the panes.
#pragma once

#include "main/ChosenRecords.h"

#include <string>
#include <vector>

class TBooksState;
class TGridAccess;

struct TStudentNumbersRecords {
    std::vector<int> Mfns;
    // A search expression (UTF-8), its sequential filter (empty: none) and
    // the number of records the query is known to find.
    TSearchQuery Query;
    TSequentialCondition Filter;
    int Count = 0;
    // The link pane has nothing marked: every record is marked first and the
    // choice is made again.
    bool MarkLinkFirst = false;
};

// The records of the pane the view shows.
TStudentNumbersRecords StudentNumbersRecords(const TBooksState &state, const TPaneView &view);

// The column worksheet's file name: the setting in capitals with ".WSS"
// appended unless it holds it already; empty for an empty setting.
std::string StudentNumbersWorksheetName(const std::string &setting);

enum class TStudentNumbersFill { Nothing, NotContingent, Show };

// Fills the grid (row 0 the titles, kept; one row per record from row 1, the
// MFN as column 0's object) with the records formatted by the row format, in
// the current pane's database. Only the first record is checked for being a
// contingent record (field 920 "VUZ"). The current pane's table state is used
// for the read and left as it was.
TStudentNumbersFill FillStudentNumbersTable(TBooksState &state,
                                            const TStudentNumbersRecords &records,
                                            const std::string &rowFormat, TGridAccess &grid);

/*
 * Keeps each pane's grid mark column and its TPaneMarks lists in step. A row click toggles one
 * cell and adjusts a per-MFN row count, so an MFN shown in several rows stays listed until its
 * last row is unmarked. Select all sets the AllMarked flag instead of listing MFNs, except in the
 * link table, whose flag is turned into an explicit list before its first unmark. Term marks are
 * kept apart: a sorted term list, a query built from one part per term, and a count fetched from
 * the server after each change.
 */
#include "main/RecordMarks.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/ServerValues.h"
#include "main/LinkRefill.h"
#include "server/Commands.h"

#include <set>

namespace {

// Compared with column 0 by exact text; in ToggleTableRowMark any other cell text is taken as not
// marked.
const QString kMarkOn = QStringLiteral("1");
const QString kMarkLocked = QStringLiteral("2");

// MarkedMfns and MarkCounts are index-aligned, so both are cleared together; the AllMarked flag
// and the term marks are left as they are.
void marksClearLists(TPaneMarks &marks) {
    marks.MarkedMfns.Clear();
    marks.MarkCounts.Clear();
}

// The K answer's count: line 1 when line 0 is "0", else -1.
int marksAnswerCount(const TStringList &answer) {
    // A failed return code, a short answer or a count that does not parse all give -1. For example
    // {"0","17"} gives 17 and {"1","5"} gives -1.
    if (answer.Count() < 2 || answer[0] != "0")
        return -1;
    int count = 0;
    return tryStrToInt(answer[1], count) ? count : -1;
}

} // namespace

bool IsTableRecordRow(const TGridAccess &grid, int row) {
    // The bounds are tested first, so Objects is never read for a row outside the data rows.
    return row >= grid.FixedRows() && row < grid.RowCount() && grid.Objects(0, row) > 0;
}

bool IsTermRow(const TGridAccess &grid, int row) {
    // The bounds are tested first, as in IsTableRecordRow, before column 1 is read.
    return row >= grid.FixedRows() && row < grid.RowCount() && !grid.Cells(1, row).isEmpty();
}

bool AddMarkedMfn(TPaneMarks &marks, int mfn) {
    // The index of the MFN in MarkedMfns is also its index in MarkCounts. For MFN 42 shown in two
    // marked rows, the first call appends (42, 1) and returns true, and the second raises the
    // count to 2 and returns false.
    const int at = marks.MarkedMfns.IndexOf(mfn);
    if (at < 0) {
        marks.MarkedMfns.Add(mfn);
        marks.MarkCounts.Add(1);
        return true;
    }
    marks.MarkCounts.Put(at, marks.MarkCounts.Get(at) + 1);
    return false;
}

bool RemoveMarkedMfn(TPaneMarks &marks, int mfn) {
    // Continuing the example, the first removal lowers 42's count from 2 to 1 and returns false.
    // The second finds a count below 2, deletes both entries and returns true.
    const int at = marks.MarkedMfns.IndexOf(mfn);
    if (at < 0)
        return false;
    if (marks.MarkCounts.Get(at) < 2) {
        marks.MarkedMfns.Delete(at);
        marks.MarkCounts.Delete(at);
        return true;
    }
    marks.MarkCounts.Put(at, marks.MarkCounts.Get(at) - 1);
    return false;
}

TMarkChange ToggleTableRowMark(TGridAccess &grid, int row, TPaneMarks &marks, bool linkTable,
                               TStringList *databases, const std::string &database) {
    if (!IsTableRecordRow(grid, row))
        return TMarkChange::None;
    // Outside the link table the lists stay empty under select all, so a row toggle here would
    // leave them out of step with the flag.
    if (!linkTable && marks.AllMarked)
        return TMarkChange::None;
    const QString cell = grid.Cells(0, row);
    const int mfn = grid.Objects(0, row);
    if (cell == kMarkOn) {
        // Under select all the link table's MFN list must hold every row before one is unmarked,
        // or RemoveMarkedMfn would find nothing to lower.
        if (linkTable && marks.AllMarked)
            MakeLinkMarksExplicit(grid, marks);
        grid.SetCell(0, row, QString());
        // An MFN that leaves the list takes its database entry (the MFN as object) along.
        if (RemoveMarkedMfn(marks, mfn) && databases)
            for (int i = 0; i < databases->Count(); ++i)
                if (databases->Objects(i) == mfn) {
                    // Only one entry is added, when the MFN first enters the list, so the first
                    // match is the only one to remove.
                    databases->Delete(i);
                    break;
                }
        return TMarkChange::Unmarked;
    }
    // A locked row never takes a mark from a click.
    if (linkTable && cell == kMarkLocked)
        return TMarkChange::None;
    grid.SetCell(0, row, kMarkOn);
    // The database is added only when the MFN is new to the list, so further rows of the same MFN
    // add no duplicate entry.
    if (AddMarkedMfn(marks, mfn) && databases)
        databases->AddObject(database, mfn);
    return TMarkChange::Marked;
}

void MakeLinkMarksExplicit(TGridAccess &grid, TPaneMarks &marks) {
    // The lists are rebuilt from scratch and counted once per row. An MFN in three rows ends with
    // count 3, so exactly three unmarks remove it.
    marksClearLists(marks);
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
        if (!IsTableRecordRow(grid, row) || grid.Cells(0, row) == kMarkLocked)
            continue;
        grid.SetCell(0, row, kMarkOn);
        AddMarkedMfn(marks, grid.Objects(0, row));
    }
    marks.AllMarked = 0;
}

void MarkPageRows(TGridAccess &grid, TPaneMarks &marks, bool linkTable) {
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
        const QString cell = grid.Cells(0, row);
        if (!IsTableRecordRow(grid, row) ||
            (linkTable && (cell == kMarkLocked || cell == QStringLiteral("3"))))
            continue;
        grid.SetCell(0, row, kMarkOn);
        const int mfn = grid.Objects(0, row);
        // The IndexOf test keeps a page that is read again from raising the counts of MFNs already
        // listed.
        if (marks.MarkedMfns.IndexOf(mfn) < 0)
            AddMarkedMfn(marks, mfn);
    }
}

TMarkChange ToggleBriefRowMark(TGridAccess &grid, int row, TPaneMarks &marks, TLinkPaneState &link,
                               bool severalDatabases) {
    // Only the bounds are checked here; column 1 is not read, unlike IsTermRow.
    if (row < grid.FixedRows() || row >= grid.RowCount())
        return TMarkChange::None;
    const int mfn = grid.Objects(0, row);
    if (grid.Cells(0, row) == kMarkOn) {
        grid.SetCell(0, row, QString());
        const int at = link.BriefMarkedMfns.IndexOf(mfn);
        if (at >= 0) {
            link.BriefMarkedMfns.Delete(at);
            // The two lists are appended in step, so the same index removes the matching database.
            // The Count test keeps a shorter database list from being overrun.
            if (severalDatabases && at < link.MarkedDatabases.Count())
                link.MarkedDatabases.Delete(at);
        }
        // Any unmark in the brief list ends the pane's all-marked state.
        marks.AllMarked = 0;
        return TMarkChange::Unmarked;
    }
    // The mfn test guards marking only; a row with no MFN that shows "1" can still be unmarked
    // above.
    if (mfn <= 0)
        return TMarkChange::None;
    grid.SetCell(0, row, kMarkOn);
    link.BriefMarkedMfns.Add(mfn);
    if (severalDatabases)
        link.MarkedDatabases.AddObject(WideToAnsi(grid.Cells(5, row)), mfn);
    return TMarkChange::Marked;
}

TSearchQuery TermQueryPart(const std::string &prefix, const std::string &term) {
    return SearchTermFromAnsi(prefix, term);
}

TServerValue AddTermMark(TPaneMarks &marks, const std::string &prefix, const std::string &term) {
    const TSearchQuery part = TermQueryPart(prefix, term);
    // A refused term leaves the list and the query unchanged.
    if (!part.Ok())
        return part.Refusal();
    marks.MarkedTerms.Append(term);
    // The list is kept sorted after every append.
    marks.MarkedTerms.Sort();
    marks.MarkedTermQuery += part;
    // Both returns give part.Refusal(); ToggleTermRowMark reads a false value as a refused term.
    return part.Refusal();
}

void RemoveTermMark(TPaneMarks &marks, const std::string &prefix, const std::string &term) {
    const int at = marks.MarkedTerms.IndexOf(term);
    if (at >= 0)
        marks.MarkedTerms.Delete(at);
    // The part is rebuilt from prefix and term, so it must match the part AddTermMark added with
    // the same prefix. It is removed even when the term was not in the list.
    marks.MarkedTermQuery = marks.MarkedTermQuery.WithoutAlternative(TermQueryPart(prefix, term));
}

void ClearTermMarks(TPaneMarks &marks, TGridAccess *grid) {
    marks.MarkedTerms.Clear();
    marks.MarkedTermQuery.Clear();
    marks.MarkedCount = 0;
    // Every mark cell is emptied here, not only "1" cells as in ClearPaneMarks.
    if (grid)
        for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
            grid->SetCell(0, row, QString());
}

int CountMarkedTermQuery(const std::string &database, const TSearchQuery &query) {
    TStringList answer;
    // Only a result of 1 is taken as success; any other result gives -1 without reading the
    // answer.
    if (RequestSearch(database, query, 0, 0, "mfn", answer) != 1)
        return -1;
    return marksAnswerCount(answer);
}

TMarkChange ToggleTermRowMark(TGridAccess &grid, int row, TPaneMarks &marks,
                              const std::string &database, const std::string &prefix) {
    if (!IsTermRow(grid, row))
        return TMarkChange::None;
    const std::string term = WideToAnsi(grid.Cells(2, row));
    if (grid.Cells(0, row) != kMarkOn) {
        // The term enters the query before its cell is set, so a refused term leaves both the grid
        // and the marks untouched.
        if (const TServerValue part = AddTermMark(marks, prefix, term); !part) {
            msgbox::warning(MessageCaption(138, false), ValueRefusalText(part, false));
            return TMarkChange::None;
        }
        grid.SetCell(0, row, kMarkOn);
        const int count = CountMarkedTermQuery(database, marks.MarkedTermQuery);
        // A failed count (-1) keeps the previous MarkedCount.
        if (count >= 0)
            marks.MarkedCount = count;
        return TMarkChange::Marked;
    }
    grid.SetCell(0, row, QString());
    RemoveTermMark(marks, prefix, term);
    const int count =
        marks.MarkedTermQuery.IsEmpty() ? 0 : CountMarkedTermQuery(database, marks.MarkedTermQuery);
    if (count == 0)
        ClearTermMarks(marks, &grid);
    else if (count > 0)
        marks.MarkedCount = count;
    return TMarkChange::Unmarked;
}

void SelectAllTableRows(TGridAccess &grid, TPaneMarks &marks, bool linkTable) {
    marksClearLists(marks);
    marks.AllMarked = 1;
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
        if (!IsTableRecordRow(grid, row) || (linkTable && grid.Cells(0, row) == kMarkLocked))
            continue;
        grid.SetCell(0, row, kMarkOn);
        if (linkTable)
            AddMarkedMfn(marks, grid.Objects(0, row));
    }
}

std::vector<int> AllMarkedLinkRows(const TGridAccess &grid) {
    std::vector<int> rows;
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
        const QString cell = grid.Cells(0, row);
        if (IsTableRecordRow(grid, row) && cell != kMarkLocked && cell != QStringLiteral("3"))
            rows.push_back(row);
    }
    return rows;
}

int AllMarkedLinkRecordCount(const TGridAccess &grid) {
    // Rows are counted as distinct pairs of column 0 and column 8 objects. Rows (42,1), (42,1) and
    // (42,2) give 2.
    std::set<std::pair<int, int>> records;
    for (const int row : AllMarkedLinkRows(grid))
        records.insert({grid.Objects(0, row), grid.Objects(8, row)});
    return static_cast<int>(records.size());
}

TSequentialCondition SelectAllSequential(const TSequentialCondition &filter) {
    return filter + "'1' FI";
}

int CountSelectAll(const std::string &database, const std::string &prefixUtf8,
                   const TSequentialCondition &filter, int hitCount) {
    // With no filter the server is not asked.
    if (filter.IsEmpty())
        return hitCount;
    TStringList answer;
    if (RequestSearchEx(database, PrefixTerms(prefixUtf8), 0, 0, "mfn", 0, 0,
                        SelectAllSequential(filter), answer) != 1 ||
        answer.Count() < 2)
        return -1;
    return StrToIntOrZero(answer[1]);
}

void ClearPaneMarks(TPaneMarks &marks, TGridAccess *grid) {
    marks.AllMarked = 0;
    marksClearLists(marks);
    // The term grid is not touched here (nullptr); only the term list, query and count are reset.
    ClearTermMarks(marks, nullptr);
    if (grid)
        for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
            if (grid->Cells(0, row) == kMarkOn)
                grid->SetCell(0, row, QString());
}

void ClearLinkMarks(TPaneMarks &marks, TLinkPaneState &link, TGridAccess *table,
                    TGridAccess *brief) {
    // Either grid may be null. The brief marks are cleared after the pane marks, and only "1"
    // cells of the brief grid are emptied.
    ClearPaneMarks(marks, table);
    link.BriefMarkedMfns.Clear();
    link.MarkedDatabases.Clear();
    if (brief)
        for (int row = brief->FixedRows(); row < brief->RowCount(); ++row)
            if (brief->Cells(0, row) == kMarkOn)
                brief->SetCell(0, row, QString());
}

QString MarkStatusText(const QString &panelText, int count) {
    // For example, a panel text of "Marked: " with count 5 gives "Marked: 5"; a count of 0 or -1
    // gives the text alone.
    return count > 0 ? panelText + QString::number(count) : panelText;
}

/*
 * Decides which records of the active pane feed the numbers-of-students table, and fills the table
 * with them from the server. StudentNumbersRecords turns the pane's marks into either explicit
 * MFNs or a query with a filter and count. FillStudentNumbersTable then checks that the first
 * record's field 920 reads "VUZ" before reading any rows. Rows read by query go through the link
 * table's page filler on the current pane's borrowed table state, which is restored afterwards.
 */
#include "main/StudentNumbersChoice.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/GridFill.h"
#include "main/LinkFillers.h"
#include "server/Commands.h"

namespace {

std::vector<int> numbersMfns(const TIntList &list) {
    std::vector<int> mfns;
    for (int i = 0; i < list.Count(); ++i)
        mfns.push_back(list.Get(i));
    return mfns;
}

// The 920 value is converted to 8-bit and upper case before the comparison, so "vuz" passes as
// well.
bool numbersContingent(const std::string &text) {
    return cp1251UpperCase(Utf8ToAnsiText(text)) == "VUZ";
}

} // namespace

TStudentNumbersRecords StudentNumbersRecords(const TBooksState &state, const TPaneView &view) {
    TStudentNumbersRecords chosen;
    const TPaneMarks &marks = state.Marks[static_cast<std::size_t>(view.Pane)];
    // In the link pane the count is always the pane's hit total, even when explicit MFNs are
    // chosen. Which filter and which MFN list apply depends on whether the brief list or the table
    // is shown.
    if (view.Pane == kLinkPane) {
        const bool none = marks.AllMarked == 0 && marks.MarkedMfns.Count() == 0 &&
                          state.Link.BriefMarkedMfns.Count() == 0;
        if (none) {
            chosen.MarkLinkFirst = true;
            return chosen;
        }
        chosen.Count = state.Pane(kLinkPane).HitTotal;
        if (marks.AllMarked != 0) {
            chosen.Query = state.Link.Query;
            chosen.Filter = view.ListShown ? state.Link.BriefFilter : state.Link.ColumnTest;
        } else {
            chosen.Mfns =
                numbersMfns(view.ListShown ? state.Link.BriefMarkedMfns : marks.MarkedMfns);
        }
        return chosen;
    }
    const bool left = view.Pane == kLeftPane;
    // In the left and right panes, a shown list uses the marked terms' query and count. All marked
    // uses the item prefix as the query, with the pane's table filter. Otherwise the marked MFNs
    // are used, and Count stays 0.
    if (view.ListShown) {
        chosen.Query = marks.MarkedTermQuery;
        chosen.Count = marks.MarkedCount;
    } else if (marks.AllMarked != 0) {
        chosen.Query = TSearchQuery::PrefixFromSettings(AnsiToUtf8Text(view.ItemPrefix));
        chosen.Filter = TableFilterFormat(left ? state.Views.LeftFilter : state.Views.RightFilter);
        chosen.Count = state.Views.TableHitCount(view.Pane);
    } else {
        chosen.Mfns = numbersMfns(marks.MarkedMfns);
    }
    return chosen;
}

std::string StudentNumbersWorksheetName(const std::string &setting) {
    if (setting.empty())
        return std::string();
    std::string name = cp1251UpperCase(setting);
    // The search is case-sensitive, but on the upper-cased name: "plan.wss" becomes "PLAN.WSS"
    // with nothing appended, and "plan" becomes "PLAN.WSS".
    if (name.find(".WSS") == std::string::npos)
        name += ".WSS";
    return name;
}

TStudentNumbersFill FillStudentNumbersTable(TBooksState &state,
                                            const TStudentNumbersRecords &records,
                                            const std::string &rowFormat, TGridAccess &grid) {
    TEntryContext &pane = state.CurrentPaneRecord();
    const std::string database = pane.DbName;
    if (!records.Mfns.empty()) {
        TStringList answer;
        if (RequestFormatRecord(database, records.Mfns.front(), "v920", answer) != 1 ||
            answer.Count() < 2 || answer[0] != "0")
            return TStudentNumbersFill::Nothing;
        if (!numbersContingent(answer[1]))
            return TStudentNumbersFill::NotContingent;
        // One row per record plus row 0, which holds the titles.
        grid.SetRowCount(static_cast<int>(records.Mfns.size()) + 1);
        TStringList mfns;
        // The request list starts with the number of MFNs, followed by the MFNs themselves.
        mfns.Append(std::to_string(records.Mfns.size()));
        for (const int mfn : records.Mfns)
            mfns.Append(std::to_string(mfn));
        answer.Clear();
        if (RequestFormatRecords(database, mfns, rowFormat, answer) != 1 || answer.IsEmpty() ||
            answer[0] != "0")
            return TStudentNumbersFill::Nothing;
        // Removes the code line so that only the formatted rows reach the grid.
        answer.Delete(0);
        FillTableGridSimple(answer, grid, 0);
        return TStudentNumbersFill::Show;
    }
    if (records.Query.IsEmpty() || records.Count <= 0)
        return TStudentNumbersFill::Nothing;
    TStringList answer;
    // Only the first hit is read; its formatted 920 value is the third line of the answer, after
    // the code line.
    if (RequestSearch(database, records.Query, 1, 1, "v920", answer) != 1 || answer.Count() <= 2 ||
        answer[0] != "0")
        return TStudentNumbersFill::Nothing;
    if (!numbersContingent(DecodeLineBreaks(answer[2])))
        return TStudentNumbersFill::NotContingent;
    // The pane's table state carries the read; the pane gets it back afterwards,
    // so that its own table pages on as before.
    const TEntryContext saved = pane;
    const bool savedEnd = state.Link.TableEnd;
    // The page drawer marks the rows it draws while the link pane is all
    // marked: those marks are not the link pane's.
    const TPaneMarks savedLinkMarks = state.Marks[kLinkPane];
    // The read starts from the first row, with the known count, no rows held and no sort, so the
    // page filler reads the query from the beginning.
    pane.TablePosition = 0;
    pane.HitTotal = records.Count;
    pane.TableRows.Clear();
    pane.TableSort = 0;
    pane.QueryFlag = 1;
    state.Link.TableEnd = false;
    grid.SetRowCount(records.Count + 1);
    FillLinkTablePage(state, grid, 0, records.Query, records.Filter, rowFormat);
    pane = saved;
    state.Link.TableEnd = savedEnd;
    state.Marks[kLinkPane] = savedLinkMarks;
    return TStudentNumbersFill::Show;
}

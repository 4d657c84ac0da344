/*
 * Fills the current pane's table state from server answers, one way for each kind of table. The
 * log page hands its reads to ReadTablePortions with a portion sized from the grid. The follow-up
 * table runs a single search and writes the brief lines, the follow-up queries and the grid cells
 * itself. The multi-database table formats each referenced record and groups its lines into
 * pane.TableRows. Each one moves the pane's offset (BriefPosition or TablePosition) on and sets it
 * to -1 when nothing was found.
 */
#include "TableBuilders.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/GridFill.h"
#include "main/Interrupt.h"
#include "main/LinkFillers.h"
#include "server/Commands.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// The visible data rows (the row count less the title row) times the page count, each at least 1.
// For example, 21 rows and 3 pages give 60; a grid with only its title row gives 1.
int portionOf(const TBooksState &state, const TGridAccess &grid) {
    const int pages = std::max(1, state.Settings.Int(Key("MaxBriefPortion64")));
    return std::max(1, (grid.RowCount() - 1) * pages);
}

// Counts occurrences that do not overlap, resuming each search just past the one found.
int countSeparators(std::string_view text) {
    int n = 0;
    for (std::size_t at = text.find(kCellSeparator); at != std::string_view::npos;
         at = text.find(kCellSeparator, at + kCellSeparator.size()))
        ++n;
    return n;
}

// A count of zero or below gives an empty string.
std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

int FillLogLinkTablePage(TBooksState &state, const TGridAccess &grid, int startRow,
                         const TSearchQuery &query, const std::string &format,
                         const TSequentialCondition &seqExpr) {
    TEntryContext &pane = state.CurrentPaneRecord();
    // With no hits nothing is read, and the offset comes back as it was.
    if (pane.HitTotal <= 0)
        return pane.TablePosition;
    // The query goes to the server only while the pane's query flag is set; otherwise an empty
    // query is sent.
    const TSearchQuery sent = pane.QueryFlag > 0 ? query : TSearchQuery();
    ReadTablePortions(state, grid, startRow, sent, seqExpr, format, portionOf(state, grid),
                      {.SkipNoMfn = true, .DropBlankRows = true, .IndexAsObject = true});
    return pane.TablePosition;
}

void FillFollowUpTable(TBooksState &state, TGridAccess &grid, const TSearchQuery &query,
                       const std::string &format, TProgressDisplay *progress, int total) {
    TEntryContext &pane = state.CurrentPaneRecord();
    // One search, the only one, of the hits from the first: the offset an
    // earlier run left would skip them.
    pane.BriefLines.Clear();
    pane.BriefPosition = 0;
    // The same portion sets both the search size and the progress percent.
    const int portion = state.Settings.Int(Key("MaxBriefSize"));
    std::string database;
    if (progress)
        progress->SetProgress(0);
    QCoreApplication::processEvents();
    if (progress)
        progress->SetProgress(ProgressPercent(portion, total));

    TStringList answer;
    // After the reset above, the search starts at hit 1.
    RequestSearch(pane.DbName, query, portion, pane.BriefPosition + 1, format, answer);
    pane.BriefLines.Clear();
    // The title row stays: the caller gave it the column titles.
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
        grid.ClearRowTexts(r);
    // The grid shrinks to the title row and one blank row; it grows again only when brief lines
    // come back.
    grid.SetRowCount(2);
    if (answer.Count() > 2 && answer[0] == "0") {
        for (int i = 2; i < answer.Count(); ++i) {
            if (answer[i].empty())
                continue;
            TStringList lines;
            lines.SetText(DecodeLineBreaksAll(answer[i]));
            int from = 0;
            // The prefix is matched with case. Each hit may overwrite the database, so the one
            // named last is shown on every row.
            if (lines.Count() > 0 && lines[0].rfind("Dbn=", 0) == 0) {
                database = lines[0].substr(4);
                from = 1;
            }
            for (int l = from; l < lines.Count(); ++l) {
                // "Query=" is matched without regard to case, and such lines never become brief
                // lines.
                if (startsWithNoCase(lines[l], "Query="))
                    state.FollowUpQueries.Append(lines[l].substr(6));
                else
                    pane.BriefLines.AddObject(lines[l], answer.Objects(i));
            }
        }
        if (!pane.BriefLines.IsEmpty())
            grid.SetRowCount(pane.BriefLines.Count() + 1);
    }
    state.Link.BriefEnd = true;
    // A short answer moves the offset on by a whole portion. For example, with a portion of 100
    // and 40 lines the position becomes 100; a full answer sets it to the line count instead.
    if (pane.BriefLines.Count() < portion)
        pane.BriefPosition += portion;
    else
        pane.BriefPosition = pane.BriefLines.Count();
    if (pane.BriefLines.IsEmpty()) {
        pane.BriefPosition = -1;
        return;
    }
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
        grid.SetCell(0, r, {});
        grid.SetCell(1, r, {});
        grid.SetObject(0, r, 0);
    }
    const QString dbText = utf8ToWide(database);
    for (int k = 0; k < pane.BriefLines.Count(); ++k) {
        const int row = k + 1;
        if (row >= grid.RowCount())
            grid.SetRowCount(row + 1);
        const std::string &line = pane.BriefLines[k];
        // A separator at the very start is no separator: the line is shown whole.
        const std::size_t at = line.size() > 1 ? line.find("&&&", 1) : std::string::npos;
        const std::string key = at == std::string::npos ? std::string() : line.substr(at + 3);
        grid.SetCell(1, row, utf8ToWide(line.substr(0, at)));
        grid.SetCell(2, row, dbText);
        grid.SetCell(3, row, utf8ToWide(key));
        // A key that is not a number gives the object 0.
        grid.SetObject(0, row, StrToIntOrZero(key));
        grid.SetObject(1, row, k);
    }
}

void FillMultiDbTable(TBooksState &state, const TGridAccess &grid, const TStringList &references,
                      TProgressDisplay *progress, const std::string &format) {
    TEntryContext &pane = state.CurrentPaneRecord();
    const int portion = portionOf(state, grid);
    TStringList collected;
    // The max turns an offset of -1 (nothing found before) into a start from the first reference.
    for (int i = std::max(0, pane.TablePosition); i < references.Count(); ++i) {
        const std::string &reference = references[i];
        const std::size_t at = reference.find("&&&");
        const std::string database =
            at == std::string::npos ? pane.DbName : reference.substr(0, at);
        int mfn = 0;
        // A reference without "&&&" is an MFN alone in the pane's database.
        if (!tryStrToInt(at == std::string::npos ? reference : reference.substr(at + 3), mfn))
            continue;
        TStringList answer;
        RequestFormatRecord(database, mfn, format, answer);
        for (int l = 1; l < answer.Count(); ++l)
            collected.AddObject(answer[l] + std::string(kSortKeySeparator) + database, mfn);
    }
    if (!collected.IsEmpty()) {
        pane.TableRows.Clear();
        int recordRow = -1;
        int nextRow = -1;
        int cells = 0;
        bool fresh = false;
        std::string previousDatabase;
        for (int i = 0; i < collected.Count(); ++i) {
            const std::string &line = collected[i];
            const std::size_t cut = line.rfind(kSortKeySeparator);
            const std::string text = line.substr(0, cut);
            const std::string source = line.substr(cut + kSortKeySeparator.size());
            const std::string database = source.substr(0, 10);
            const int mfn = collected.Objects(i);
            const bool hasCells = text.find(kCellSeparator) != std::string::npos;
            // A record is its database and MFN: equal MFNs of two databases
            // are two records.
            const bool newRecord =
                i == 0 || mfn != collected.Objects(i - 1) || source != previousDatabase;
            previousDatabase = source;
            if (newRecord) {
                recordRow =
                    pane.TableRows.AddObject(database + std::string(kSortKeySeparator) + text, mfn);
                // A record's cell count pads the continuation rows, so their text lines up after
                // the record's cells.
                cells = countSeparators(text);
                fresh = true;
            } else if (hasCells) {
                const std::size_t last = text.rfind(kCellSeparator);
                pane.TableRows.Put(recordRow, pane.TableRows[recordRow] +
                                                  std::string(kCellSeparator) +
                                                  text.substr(last + kCellSeparator.size()));
                fresh = false;
                nextRow = recordRow + 1;
            } else if (fresh || nextRow >= pane.TableRows.Count()) {
                // A plain line with no continuation row to join starts one.
                pane.TableRows.Append(repeated(kCellSeparator, cells) + text);
                if (!fresh)
                    nextRow = pane.TableRows.Count();
            } else {
                // Otherwise the plain line is added as the next cell of the continuation row, and
                // the following plain line goes to the row after it.
                pane.TableRows.Put(nextRow,
                                   pane.TableRows[nextRow] + std::string(kCellSeparator) + text);
                ++nextRow;
            }
        }
        WriteDumpFile("TabRecBuf-NEW.txt", pane.TableRows);
    }
    // The offset moves on by a portion when the rows fall short of one, else by the number of
    // lines collected. TableRows is cleared only when something was collected.
    if (pane.TableRows.Count() < portion)
        pane.TablePosition += portion;
    else
        pane.TablePosition += collected.Count();
    if (pane.TableRows.IsEmpty())
        pane.TablePosition = -1;
    if (progress)
        progress->HideProgress();
}

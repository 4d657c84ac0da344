/*
 * Reads the link search's hits from the server in portions into the current pane's brief lines or
 * table rows, sorts them when asked, and draws one page of a grid from a given row. Brief reads go
 * through searchBriefPortion, appendBriefHits and advanceBriefPosition, then DrawLinkBriefPage
 * paints the page. Table reads split each formatted hit into rows with SplitTableHitRows, then
 * DrawLinkTablePage paints the page. The pane's positions and hit lists and the link state's end
 * and complete flags are the only state, shared by every filler, so a reading call must come
 * before the page that shows its lines.
 */
#include "LinkFillers.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/RecordList.h"
#include "common/SafeFile.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/GridFill.h"
#include "main/Interrupt.h"
#include "main/RecordMarks.h" // marks area
#include "server/Commands.h"
#include "services/SearchHelpers.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// Added to the brief format by BriefFormatWithAnalogueTail and looked for in each hit text by
// DrawLinkBriefPage; the draw takes its length as the literal 3, so both must change together.
constexpr std::string_view kAnalogueMark = "!!!";
// A brief hit text containing this gets "EL" in column 4.
const QString kElectronicTextbook = QStringLiteral("Электронный учебник");

// A portion: (grid rows - 1) × [Main] MaxBriefPortion64 hits, at least one,
// so that a grid without data rows or a setting of 0 never loops without reading.
int portionSize(const TBooksState &state, const TGridAccess &grid) {
    // Example: a grid of 11 rows with the setting 3 gives 10 × 3 = 30 hits; a setting of 0 gives
    // 10, and a grid of a single row gives 1.
    const int pages = std::max(1, state.Settings.Int(Key("MaxBriefPortion64")));
    return std::max(1, (grid.RowCount() - 1) * pages);
}

// Neither of these two databases gets the analogue tail or the "EL" mark.
bool isUniversityOrReaders(const TBooksState &state, const std::string &database) {
    return database == state.Settings.Text(Key("NameVUZ")) ||
           database == state.Settings.Text(Key("NameRdr"));
}

bool analogueTailApplies(const TBooksState &state, const std::string &database) {
    return !isUniversityOrReaders(state, database) && state.Settings.On(Key("ShowAnalog"));
}

// The query the pane sends: empty while its list does not come from a query.
TSearchQuery paneQuery(const TEntryContext &pane, const TSearchQuery &query) {
    // A pane whose query flag is 0 or less sends an empty query.
    return pane.QueryFlag > 0 ? query : TSearchQuery();
}

// One portion of the brief search from brief offset + 1, into answer (return
// code, total, hit lines) and, over a database list, the database of each line.
int searchBriefPortion(TBooksState &state, int portion, const TSearchQuery &query,
                       const TStringList *dbList, const std::string &format, TStringList &answer,
                       TStringList &databases) {
    TEntryContext &pane = state.CurrentPaneRecord();
    // The format carries the analogue tail for a catalogue, so hit texts end in the mark that
    // DrawLinkBriefPage cuts off.
    const std::string sent = BriefFormatWithAnalogueTail(state, pane.DbName, format);
    databases.Clear();
    // Over a database list the answer comes with a parallel list of databases and the count found
    // becomes result 1 or 2; a single database returns RequestSearch's result as it is.
    if (dbList && !dbList->IsEmpty()) {
        const int found = SearchInDatabases(*dbList, paneQuery(pane, query), portion,
                                            pane.BriefPosition + 1, sent, answer, databases);
        return found == 0 ? 1 : 2;
    }
    return RequestSearch(pane.DbName, paneQuery(pane, query), portion, pane.BriefPosition + 1, sent,
                         answer);
}

// Appends the hit lines of an answer (from line 2) to the brief lines.
void appendBriefHits(TEntryContext &pane, const TStringList &answer, const TStringList &databases) {
    for (int i = 2; i < answer.Count(); ++i) {
        pane.BriefLines.AddObject(answer[i], answer.Objects(i));
        // When databases arrived, the database list is first padded with empty entries up to the
        // line just added, so BriefDatabases[k] always belongs to BriefLines[k].
        if (!databases.IsEmpty()) {
            // Lines before the first database line stay without one.
            while (pane.BriefDatabases.Count() < pane.BriefLines.Count() - 1)
                pane.BriefDatabases.Append({});
            pane.BriefDatabases.AddObject(databases[i], answer.Objects(i));
        }
    }
}

void advanceBriefPosition(TEntryContext &pane, int portion) {
    // A list shorter than a portion steps the offset by a whole portion; once it holds a portion
    // or more the offset becomes its length. Example with portion 30: 12 lines add 30, a list of
    // 45 sets 45.
    if (pane.BriefLines.Count() < portion)
        pane.BriefPosition += portion;
    else
        pane.BriefPosition = pane.BriefLines.Count();
}

// The brief lines' sort key: the comparison of list items on upper-cased text.
std::string hitSortKey(const std::string &utf8) {
    // Upper-cases the UTF-8 text, converts it to code page 1251 and folds ASCII letters again, so
    // keys compare as bytes of that code page.
    return asciiUpperCase(Utf8ToAnsiText(UpperCaseUtf8(utf8)));
}

// order must be a permutation of the list's indexes: each string is moved out once and its object
// read from the same index.
void reorder(TStringList &list, const std::vector<int> &order) {
    TStringList sorted;
    sorted.Reserve(list.Count());
    for (const int i : order)
        sorted.AddObject(list.TakeString(i), list.Objects(i));
    list = std::move(sorted);
}

bool onlyAmpersands(std::string_view row) {
    // An empty row counts as ampersands only, so it is dropped.
    return std::all_of(row.begin(), row.end(), [](char c) { return c == '&'; });
}

bool onlyAmpersandsAndBlanks(std::string_view row) {
    return std::all_of(row.begin(), row.end(), [](char c) { return c == '&' || c == ' '; });
}

// The lines of a cell: wire line-break codes (and CR, LF) end a line; CR LF
// is one break and a final break adds no line.
std::vector<std::string_view> cellLines(std::string_view cell) {
    // Example: "a\x1F\x1Eb" and "a\r\nb" give "a", "b"; "a\x1F" gives only "a"; "a\n\nb" gives
    // "a", "", "b", since a lone LF or \x1E is one break each.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < cell.size()) {
        std::size_t end = start;
        while (end < cell.size() && cell[end] != '\x1F' && cell[end] != '\x1E' &&
               cell[end] != '\r' && cell[end] != '\n')
            ++end;
        lines.push_back(cell.substr(start, end - start));
        if (end >= cell.size())
            break;
        // Only \x1F or CR pairs with a following \x1E or LF into one break.
        const bool cr = cell[end] == '\x1F' || cell[end] == '\r';
        ++end;
        if (cr && end < cell.size() && (cell[end] == '\x1E' || cell[end] == '\n'))
            ++end;
        start = end;
    }
    return lines;
}

// The cells of a row text: each introduced by "&&&&&", the text before the
// first separator belonging to none.
std::vector<std::string_view> rowCells(std::string_view text) {
    std::vector<std::string_view> cells;
    // Example: "x&&&&&a&&&&&b" gives cells "a" and "b"; a text ending in the separator gets a last
    // empty cell, and a text without one gives no cell at all.
    std::size_t at = text.find(kCellSeparator);
    while (at != std::string_view::npos) {
        const std::size_t from = at + kCellSeparator.size();
        const std::size_t next = text.find(kCellSeparator, from);
        cells.push_back(text.substr(from, next == std::string_view::npos ? next : next - from));
        at = next;
    }
    return cells;
}

// A row is marked when every row is, or when its MFN is marked and the marks
// carry no database or this row's database (compared without regard to case).
bool briefRowMarked(const TBooksState &state, int mfn, const std::string &database) {
    // An AllMarked of 1 marks every row without looking at the lists.
    if (state.Marks[kLinkPane].AllMarked == 1)
        return true;
    const TLinkPaneState &link = state.Link;
    const int at = link.BriefMarkedMfns.IndexOf(mfn);
    if (at < 0)
        return false;
    // Marks that carry no databases match on the MFN alone.
    if (link.MarkedDatabases.IsEmpty())
        return true;
    // MarkedDatabases runs parallel to BriefMarkedMfns, so an MFN marked in several databases is
    // checked against each of its entries, not only the first.
    for (int i = 0; i < link.BriefMarkedMfns.Count(); ++i)
        if (link.BriefMarkedMfns.Get(i) == mfn &&
            compareTextCp1251(link.MarkedDatabases[i], database) == 0)
            return true;
    return false;
}

int tableTotal(const TEntryContext &pane, const TSearchQuery &query, const std::string &format) {
    TStringList answer;
    const int result = RequestSearch(pane.DbName, query, 0, 0, format, answer);
    const int total = LinkAnswerAccepted(result, answer, 2) ? StrToIntOrZero(answer[1]) : 1;
    return total == 0 ? 1 : total;
}

} // namespace

std::string BriefFormatWithAnalogueTail(const TBooksState &state, const std::string &database,
                                        const std::string &format) {
    // The format stays unchanged for the university or readers database, or while ShowAnalog is
    // off.
    if (!analogueTailApplies(state, database))
        return format;
    return format + ",'" + std::string(kAnalogueMark) + "',v699^U";
}

bool LinkAnswerAccepted(int result, const TStringList &answer, int minLines) {
    return result == 1 && answer.Count() >= minLines && answer[0] == "0";
}

void WriteTraceFile(const TBooksState &state, const char *name, const TStringList &lines) {
    if (!state.Settings.On(Key("show_glob_task")))
        return;
    lines.SaveToFile(QFile::encodeName(WorkFolder() + QString::fromUtf8(name)).toStdString());
}

void WriteDumpFile(const char *name, const TStringList &lines) {
    const QString folder = WorkFolder();
    // The work folder is created first; when it cannot be, the file is skipped.
    if (QDir().mkpath(folder))
        SaveDisposableFile(folder + QString::fromUtf8(name), lines.Text());
}

void SortHitLines(TStringList &lines, TStringList *databases) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(lines.Count()));
    // Each key is built once per line rather than in every comparison.
    for (const auto &line : lines)
        keys.push_back(hitSortKey(line.text));
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps lines with equal keys in the order they were read.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    reorder(lines, order);
    // Databases follow the lines only when both counts match; otherwise they stay in their old
    // order.
    if (databases && databases->Count() == static_cast<int>(order.size()))
        reorder(*databases, order);
}

void SplitTableHitRows(const TStringList &hits, int from, TStringList &rows, const TRowSplit &how) {
    int built = 0;
    for (int i = std::max(0, from); i < hits.Count(); ++i) {
        const int mfn = hits.Objects(i);
        // With SkipNoMfn, hits without a positive MFN are skipped before any splitting.
        if (how.SkipNoMfn && mfn <= 0)
            continue;
        const std::vector<std::string_view> cells = rowCells(hits[i]);
        std::vector<std::vector<std::string_view>> lines;
        std::size_t height = 0;
        for (const std::string_view cell : cells) {
            lines.push_back(cellLines(cell));
            height = std::max(height, lines.back().size());
        }
        // A hit without cells still runs once, giving an empty row that the check below drops.
        for (std::size_t r = 0; r < std::max<std::size_t>(height, 1); ++r) {
            std::string row;
            // Example: cells "a\x1Fb" and "c" give height 2 and rows "&&&&&a&&&&&c" and
            // "&&&&&b&&&&&".
            for (const auto &cell : lines) {
                row += kCellSeparator;
                if (r < cell.size())
                    row += cell[r];
            }
            const bool empty =
                how.DropBlankRows ? onlyAmpersandsAndBlanks(row) : onlyAmpersands(row);
            if (!empty)
                rows.AddObject(std::move(row), how.IndexAsObject ? built++ : mfn);
        }
    }
}

void ReadLinkBriefPortion(TBooksState &state, const TGridAccess &grid, int startRow,
                          const TSearchQuery &query, const TStringList *dbList,
                          const std::string &format) {
    TEntryContext &pane = state.CurrentPaneRecord();
    if (pane.HitTotal <= 0)
        return;
    const int portion = portionSize(state, grid);
    TStringList answer;
    TStringList databases;
    // The first read needs the code, the total and at least one hit; otherwise both lists are
    // cleared and the position set to -1.
    if (pane.BriefLines.IsEmpty()) {
        pane.BriefDatabases.Clear();
        searchBriefPortion(state, portion, query, dbList, format, answer, databases);
        if (answer.Count() < 3) {
            pane.BriefLines.Clear();
            pane.BriefDatabases.Clear();
            pane.BriefPosition = -1;
            return;
        }
        appendBriefHits(pane, answer, databases);
        advanceBriefPosition(pane, portion);
        return;
    }
    // Once the server gave the last hits, no further portion is asked for.
    if (!state.Link.BriefEnd && pane.BriefLines.Count() - startRow < startRow + grid.RowCount()) {
        // Example: 30 lines, startRow 10, 11 grid rows: 30 - 10 = 20 < 10 + 11 = 21, so another
        // portion is read.
        searchBriefPortion(state, portion, query, dbList, format, answer, databases);
        // An answer without even a total sets the position to -1; one of exactly two lines appends
        // nothing but still moves the position on.
        if (answer.Count() < 2) {
            pane.BriefPosition = -1;
            return;
        }
        appendBriefHits(pane, answer, databases);
        advanceBriefPosition(pane, portion);
    }
}

void FillLinkBriefPage(TBooksState &state, TGridAccess &grid, int startRow,
                       const TSearchQuery &query, const TStringList *dbList,
                       const std::string &format) {
    TEntryContext &pane = state.CurrentPaneRecord();
    if (pane.HitTotal <= 0)
        return;
    const int portion = portionSize(state, grid);
    TStringList answer;
    TStringList databases;
    if (pane.BriefLines.IsEmpty()) {
        pane.BriefDatabases.Clear();
        searchBriefPortion(state, portion, query, dbList, format, answer, databases);
        // Here a first answer of two lines already counts as read: nothing is appended and the
        // position still moves on by a portion.
        if (answer.Count() < 2) {
            pane.BriefLines.Clear();
            pane.BriefDatabases.Clear();
            pane.BriefPosition = -1;
        } else {
            appendBriefHits(pane, answer, databases);
            advanceBriefPosition(pane, portion);
        }
    } else if (!state.Link.BriefEnd &&
               pane.BriefLines.Count() - startRow < startRow + grid.RowCount()) {
        // An answer under three lines appends nothing here, while the position still moves on.
        searchBriefPortion(state, portion, query, dbList, format, answer, databases);
        appendBriefHits(pane, answer, databases);
        advanceBriefPosition(pane, portion);
    }
    // Sorting needs PortionSort, a list shorter than one portion and no table sort chosen; the
    // databases move with their lines.
    if (state.Link.PortionSort && pane.BriefLines.Count() < portion && pane.TableSort == 0)
        SortHitLines(pane.BriefLines, &pane.BriefDatabases);
    // Columns 0 and 1 and the MFN objects are blanked first, since the draw leaves column 0 and
    // object 0 alone on rows past the last line.
    for (int r = 0; r < grid.RowCount(); ++r) {
        grid.SetCell(0, r, {});
        grid.SetCell(1, r, {});
        grid.SetObject(0, r, 0);
    }
    DrawLinkBriefPage(state, grid, startRow, dbList);
}

void FillLinkBriefAll(TBooksState &state, TGridAccess &grid, const TSearchQuery &query,
                      const std::string &format, const TStringList *dbList) {
    TEntryContext &pane = state.CurrentPaneRecord();
    if (pane.HitTotal <= 0)
        return;
    const int portion = portionSize(state, grid);
    // A limit below 0 skips the loop, so nothing is read or sorted; a limit of 0 still reads one
    // portion.
    const int limit = state.Settings.Int(Key("MaxBriefForSort"));
    TStringList answer;
    TStringList databases;
    bool end = false;
    // A list of exactly the limit is sorted too: at the limit one more read
    // tells whether its end came.
    while (!end && pane.BriefLines.Count() <= limit) {
        // Example: limit 100, portion 30: after four full portions the 120 lines pass the limit
        // without an end, so the function returns unsorted and the grid stays as it was.
        searchBriefPortion(state, portion, query, dbList, format, answer, databases);
        if (answer.Count() < 3) {
            end = true;
            state.Link.BriefEnd = true;
            break;
        }
        appendBriefHits(pane, answer, databases);
        advanceBriefPosition(pane, portion);
    }
    // An empty list leaves the position at -1 for the next read.
    if (pane.BriefLines.IsEmpty())
        pane.BriefPosition = -1;
    if (!end)
        return;
    SortHitLines(pane.BriefLines, &pane.BriefDatabases);
    state.Link.BriefComplete = true;
    // Before the first page is drawn, columns 0 and 1 and the objects of columns 0 and 4 are
    // cleared.
    for (int r = 0; r < grid.RowCount(); ++r) {
        grid.SetCell(0, r, {});
        grid.SetCell(1, r, {});
        grid.SetObject(0, r, 0);
        grid.SetObject(4, r, 0);
    }
    DrawLinkBriefPage(state, grid, 0, dbList);
}

void DrawLinkBriefPage(TBooksState &state, TGridAccess &grid, int startRow,
                       const TStringList *dbList) {
    TEntryContext &pane = state.CurrentPaneRecord();
    // Per-line databases and colours are used only with a database list and a database for the
    // lines.
    const bool multi = dbList && !dbList->IsEmpty() && !pane.BriefDatabases.IsEmpty();
    const bool analogues = analogueTailApplies(state, pane.DbName);
    for (int r = 1; r < grid.RowCount(); ++r) {
        const int k = startRow + r - 1;
        grid.SetCell(1, r, {});
        if (k < 0 || k >= pane.BriefLines.Count()) {
            // Rows past the last line keep nothing of an earlier page.
            grid.SetObject(1, r, 0);
            grid.SetCell(4, r, {});
            grid.SetCell(5, r, {});
            continue;
        }
        grid.SetCell(0, r, {});
        grid.SetObject(5, r, 0);
        const int mfn = pane.BriefLines.Objects(k);
        std::string database = pane.DbName;
        if (multi) {
            database = pane.BriefDatabases[k];
            const int place = dbList->IndexOf(database);
            // A line of another database gets a colour by its place in the database list: even
            // places colour 0, odd places colour 1; lines of the pane's own database keep object
            // 0.
            if (compareTextCp1251(database, pane.DbName) != 0 && place >= 0)
                grid.SetObject(5, r, state.Link.DatabaseColours[place % 2 == 0 ? 0 : 1]);
        }
        grid.SetObject(0, r, mfn);
        grid.SetCell(5, r, AnsiToWide(database));
        grid.SetCell(4, r, {});
        QString text = utf8ToWide(DecodeLineBreaks(pane.BriefLines[k]));
        if (analogues) {
            const qsizetype at = text.indexOf(QLatin1String(kAnalogueMark.data(), 3));
            // Text after the mark containing a 0 gives "AN"; the mark and all after it are cut
            // from the shown text either way.
            if (at >= 0) {
                if (text.mid(at + 3).contains(u'0'))
                    grid.SetCell(4, r, QStringLiteral("AN"));
                text.truncate(at);
            }
        }
        // "EL" is set after "AN", so a line with both shows "EL".
        if (!isUniversityOrReaders(state, pane.DbName) && state.Settings.On(Key("ShowElectro")) &&
            text.contains(kElectronicTextbook))
            grid.SetCell(4, r, QStringLiteral("EL"));
        grid.SetCell(1, r, text);
        // Column 1's object is the brief line's index, which the key search reads back to page
        // from.
        grid.SetObject(1, r, k);
        // The marks are checked against the line's own database when per-line databases are shown.
        if (briefRowMarked(state, mfn, database))
            grid.SetCell(0, r, QStringLiteral("1"));
    }
}

namespace {

// The two dumps of a whole-table fill in the work folder: the portion read
// last (every portion) and the table rows so far. The rows are written again
// once they have grown by half since they were last written, and after the
// last portion, so that the dumps of a long fill cost no more than writing
// its rows twice; neither waits for the disk, and one that cannot be written
// leaves the fill as it is.
class TFillDumps {
public:
    void Portion(const TStringList &lines, const TStringList &rows) {
        write("TMPL-bas.txt", lines);
        // Example: rows last written at 100 are written again at 150 (300 ≥ 300), not at 149; with
        // none written yet, the first portion writes them.
        if (2 * static_cast<long long>(rows.Count()) >= 3 * static_cast<long long>(written_))
            writeRows(rows);
    }
    void End(const TStringList &rows) {
        // Rows are written at the end only when some portion was dumped and their count changed
        // since the last write.
        if (portions_ && rows.Count() != written_)
            writeRows(rows);
    }

private:
    void writeRows(const TStringList &rows) {
        write("TabRecBuf-bas.txt", rows);
        written_ = rows.Count();
    }
    void write(const char *name, const TStringList &lines) {
        // Set by either dump, so End can tell that at least one portion was dumped.
        portions_ = true;
        WriteDumpFile(name, lines);
    }

    int written_ = 0;
    bool portions_ = false;
};

} // namespace

void FillLinkTableAll(TBooksState &state, TGridAccess &grid, const TStringList *mfns,
                      const TSearchQuery &query, TProgressDisplay *progress,
                      const std::string &format) {
    TEntryContext &pane = state.CurrentPaneRecord();
    const int portion = portionSize(state, grid);
    const TSearchQuery sent = paneQuery(pane, query);
    // The fill goes by query when the pane sends one or no MFN list is given; otherwise it formats
    // the listed MFNs.
    const bool byQuery = !sent.IsEmpty() || !mfns;
    // The total only feeds the progress display.
    const long long total = byQuery ? tableTotal(pane, sent, {}) : mfns->Count();
    std::optional<TProgressScope> scope;
    if (progress)
        scope.emplace(state, progress);
    bool ranOut = false;
    TFillDumps dumps;
    // done counts the hits expected after this portion: portion, 2 × portion and so on.
    for (long long done = portion;; done += portion) {
        TStringList answer;
        int from = 0;
        if (byQuery) {
            RequestSearch(pane.DbName, sent, portion, pane.TablePosition + 1, format, answer);
            from = 2;
        } else {
            // Takes the next portion of the MFN list from TablePosition, skipping negative
            // indexes.
            TStringList chosen;
            for (int i = pane.TablePosition; i < pane.TablePosition + portion && i < mfns->Count();
                 ++i)
                if (i >= 0)
                    chosen.Append((*mfns)[i]);
            if (!chosen.IsEmpty()) {
                chosen.Insert(0, std::to_string(chosen.Count()));
                RequestFormatRecords(pane.DbName, chosen, format, answer);
                if (!answer.IsEmpty() && answer[0] != "0")
                    answer.Clear();
            }
            from = 1;
        }
        // An answer without hits ends the fill: TableEnd is set here and TableComplete after the
        // loop.
        if (answer.Count() <= from) {
            ranOut = true;
            state.Link.TableEnd = true;
            break;
        }
        // A true Step stops the fill before this portion is appended, and TableComplete stays
        // unset.
        if (scope && scope->Step(done, total))
            break;
        TStringList portionLines;
        for (int i = from; i < answer.Count(); ++i)
            portionLines.AddObject(answer[i], answer.Objects(i));
        SplitTableHitRows(answer, from, pane.TableRows);
        dumps.Portion(portionLines, pane.TableRows);
        // The position advances like the brief one: by a portion while fewer rows than a portion
        // are held, else by the hits read.
        if (pane.TableRows.Count() < portion)
            pane.TablePosition += portion;
        else
            pane.TablePosition += answer.Count() - from;
    }
    dumps.End(pane.TableRows);
    // No rows leaves the position at -1.
    if (pane.TableRows.IsEmpty())
        pane.TablePosition = -1;
    if (ranOut)
        state.Link.TableComplete = true;
}

void ReadTablePortions(TBooksState &state, const TGridAccess &grid, int startRow,
                       const TSearchQuery &query, const TSequentialCondition &seqExpr,
                       const std::string &format, int firstReadCount, const TRowSplit &how) {
    TEntryContext &pane = state.CurrentPaneRecord();
    const int portion = portionSize(state, grid);
    const bool first = pane.TableRows.IsEmpty();
    // Example: 30 rows, startRow 10, 11 grid rows: 30 - 10 = 20 < 11 + 10 = 21, so more rows are
    // read.
    const bool pageNeedsMore = pane.TableRows.Count() - startRow < grid.RowCount() + startRow;
    if ((!first && !pageNeedsMore) || state.Link.TableEnd)
        return;
    do {
        TStringList answer;
        // first is fixed on entry, so every read of a call that began without rows uses the
        // extended search with firstReadCount; later calls read portions with the plain search.
        if (first)
            RequestSearchEx(pane.DbName, query, firstReadCount, pane.TablePosition + 1, format, 0,
                            0, seqExpr, answer);
        else
            RequestSearch(pane.DbName, query, portion, pane.TablePosition + 1, format, answer);
        // An answer without a hit line or with a code other than "0" sets TableEnd, which stops
        // later reads.
        if (answer.Count() <= 2 || answer[0] != "0") {
            state.Link.TableEnd = true;
            break;
        }
        SplitTableHitRows(answer, 2, pane.TableRows, how);
        if (pane.TableRows.Count() < portion)
            pane.TablePosition += portion;
        else
            pane.TablePosition += answer.Count() - 2;
    } while (pane.TableRows.Count() < portion);
    if (first && pane.TableRows.IsEmpty())
        pane.TablePosition = -1;
}

void FillLinkTablePage(TBooksState &state, TGridAccess &grid, int startRow,
                       const TSearchQuery &query, const TSequentialCondition &seqExpr,
                       const std::string &format) {
    TEntryContext &pane = state.CurrentPaneRecord();
    if (pane.HitTotal <= 0)
        return;
    const TSearchQuery sent = paneQuery(pane, query);
    // The first read takes the filter and asks for every hit at once; the
    // count is only needed for it.
    const int total =
        pane.TableRows.IsEmpty() && !state.Link.TableEnd ? tableTotal(pane, sent, format) : 0;
    ReadTablePortions(state, grid, startRow, sent, seqExpr, format, total, {.SkipNoMfn = true});
    // Same rule as the brief page: PortionSort, fewer rows than a portion and no table sort
    // chosen.
    if (state.Link.PortionSort && pane.TableRows.Count() < portionSize(state, grid) &&
        pane.TableSort == 0)
        SortHitLines(pane.TableRows);
    DrawLinkTablePage(state, grid, startRow);
}

void DrawLinkTablePage(TBooksState &state, TGridAccess &grid, int startRow) {
    const TEntryContext &pane = state.CurrentPaneRecord();
    // Row 0 holds the column titles, which a page never draws over: the mask
    // dialog, the column widths and the table view take them from there.
    for (int r = 1; r < grid.RowCount(); ++r) {
        // Rows 1 on lose their texts from column 1 and the objects of columns 0 to 2 before
        // anything is drawn.
        grid.ClearRowTexts(r, 1);
        for (int c = 0; c <= 2; ++c)
            grid.SetObject(c, r, 0);
    }
    TBriefRowStyle style;
    style.StatusColours = state.BriefRowColours;
    style.OtherColour = state.Settings.Int(Key("ColorActiv"));
    style.MarkedMfns = &state.Marks[kLinkPane].MarkedMfns;
    for (int r = 1; r < grid.RowCount(); ++r) {
        const int k = startRow + r - 1;
        // Row r shows table row startRow + r - 1 with that index as column 1's object; rows past
        // the rows held are cleared from column 0.
        if (k >= 0 && k < pane.TableRows.Count()) {
            grid.SetCell(1, r, {});
            grid.SetObject(1, r, k);
            FillBriefGridRow(grid, pane.TableRows[k], state.Marks[kLinkPane].AllMarked, {}, r,
                             pane.TableRows.Objects(k), style);
        } else {
            grid.ClearRowTexts(r, 0);
        }
    }
    // --- marks area: a page drawn while every record is marked lists its records once.
    if (state.Marks[kLinkPane].AllMarked)
        MarkPageRows(grid, state.Marks[kLinkPane], true);
}

#include "LinkRefill.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/GridFill.h"
#include "main/LinkFillers.h"
#include "main/LinkTotals.h"
#include "main/PaneChoice.h"
#include "main/PaneDatabase.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <algorithm>

namespace {

std::string trimLeftBlanks(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// The first output line of a format run on the client on the record (empty
// when the format gives none or fails).
std::string firstLineOnClient(const TStringList &record, const std::string &database,
                              const std::string &format) {
    if (format.empty())
        return {};
    TStringList lines;
    FormatRecordLocal(record, database, format, lines);
    return lines[0];
}

// Field 991 of the record carries the key to the formats run on the client.
void putKeyField(TStringList &record, const std::string &keyUtf8) {
    const int n = FindFieldOccurrence(record, 991, 1);
    if (n > 0)
        SetFieldValue(record, n, {});
    AddField(record, 991, 0, keyUtf8);
}

// A value the link pane's queries cannot hold: the message names it, the pane
// stays empty. The selected record and the link query decide the record set
// that the link pane's commands and batch jobs change, so a term is never
// searched in an altered form.
void refuseLinkValue(const TServerValue &refused) {
    msgbox::warning(MessageCaption(138, false), ValueRefusalText(refused, true));
}

// The MFN of the selected row: a search of the term shown (term list) or the
// row's object (record table); 0 when none. hits, when given, receives the
// search's answer (the search-pane hit list).
int selectedMfn(const TGridAccess &grid, bool table, int row, const std::string &database,
                const std::string &prefix, TStringList *hits) {
    if (table)
        return grid.Objects(0, row);
    const TSearchTermValue term = SearchTerm(prefix, wideToUtf8(grid.Cells(2, row)));
    if (!term) {
        refuseLinkValue(term);
        return 0;
    }
    TStringList answer;
    const int result = RequestSearch(database, term, 1, 1, "mfn", answer);
    if (hits)
        *hits = answer;
    if (!LinkAnswerAccepted(result, answer, 3))
        return 0;
    return answer.Objects(2) != 0 ? answer.Objects(2) : StrToIntOrZero(answer[2]);
}

// The link key of the selected record, by the item's key format.
TLinkKey linkKeyFor(const TLinkItem &item, const TGridAccess &grid, int row,
                    const std::string &leftDb, int mfn) {
    if (item.KeyFormat.empty())
        return MakeLinkKey({}, false);
    if (item.KeyFormat == "*")
        return MakeLinkKey(AnsiToUtf8Text(TrimRightBlanks(WideToAnsi(grid.Cells(2, row)))), true);
    const std::string format = FormatEntryText(item.KeyFormat, leftDb);
    TStringList answer;
    const int result = RequestFormatRecord(leftDb, mfn, format, answer);
    return MakeLinkKey(LinkAnswerAccepted(result, answer, 2) ? answer[1] : std::string(), true);
}

// The item's semester value: its entry in the semester values, or the first
// line of its semester format run on the record.
void takeSemesterValue(TBooksState &state, const TLinkItem &item, const TStringList &record,
                       const std::string &leftDb, const std::string &formatPrefix) {
    if (!item.HasSemester)
        return;
    state.Link.SemesterValue = item.SemesterValue;
    if (!item.SemesterFormat.empty())
        state.Link.SemesterValue =
            firstLineOnClient(record, leftDb, formatPrefix + item.SemesterFormat);
}

// The databases a count covers: the first one, then every listed database of another name.
TStringList countDatabases(const std::string &first, const TStringList &dbList) {
    TStringList names;
    names.Append(first);
    for (const auto &item : dbList)
        if (!sameName(item.text, first))
            names.Append(item.text);
    return names;
}

int countHits(const std::string &database, const TStringList *dbList, const TSearchQuery &query,
              const std::string &format) {
    TStringList answer;
    int result = 0;
    if (dbList) {
        TStringList databases;
        result = SearchInDatabases(countDatabases(database, *dbList), query, 0, 0, format, answer,
                                   databases) == 0
                     ? 1
                     : 2;
    } else {
        result = RequestSearch(database, query, 0, 0, format, answer);
    }
    return LinkAnswerAccepted(result, answer, 2) ? StrToIntOrZero(answer[1]) : -1;
}

void resetReading(TEntryContext &pane, int total) {
    pane.HitTotal = total;
    pane.QueryFlag = 1;
    pane.TableRows.Clear();
    pane.TablePosition = 0;
    pane.BriefLines.Clear();
    pane.BriefDatabases.Clear();
    pane.BriefPosition = 0;
}

// The link table: filled whole (special table) or by pages. mfns: the left
// table's selection for the self-link table, or null. A table built whole
// from that selection shows those records and searches nothing: the link
// query there is only the row's text as a term, which may find other records
// or none.
void fillTable(TBooksState &state, TLinkPaneView &view, const TStringList *mfns) {
    TLinkPaneState &link = state.Link;
    TEntryContext &pane = state.Pane(kLinkPane);
    TGridAccess &grid = view.TableGrid();
    const std::string format = link.KeyPrefix + state.Views.LinkRowFormat;
    resetReading(pane, link.HitCount);
    link.TableComplete = false;
    if (link.SpecialTable) {
        FillLinkTableAll(state, grid, mfns, mfns ? TSearchQuery() : link.Query, nullptr, format);
        if (!pane.TableRows.IsEmpty()) {
            for (int r = 1; r < grid.RowCount(); ++r) {
                grid.ClearRowTexts(r);
                grid.SetObject(0, r, 0);
            }
            TBriefRowStyle style;
            style.StatusColours = state.BriefRowColours;
            style.OtherColour = state.Settings.Int(Key("ColorActiv"));
            style.MarkedMfns = &state.Marks[kLinkPane].MarkedMfns;
            for (int n = 0; n < pane.TableRows.Count(); ++n) {
                const int row = n + 1;
                if (row >= grid.RowCount())
                    grid.SetRowCount(row + 1);
                grid.SetObject(1, row, n);
                FillBriefGridRow(grid, pane.TableRows[n], state.Marks[kLinkPane].AllMarked, {}, row,
                                 pane.TableRows.Objects(n), style);
            }
        }
        view.ShowWholeTable();
    } else {
        FillLinkTablePage(state, grid, 0, link.Query, link.TableFilter, format);
        grid.SetRow(1);
        view.SetTablePaging(grid.Objects(1, 1) >= 1, grid.Objects(1, grid.RowCount() - 1) >= 1);
    }
    // The grid may still have the colour the previous table had (the link
    // pane's activation before the refill reads the previous table's kind).
    view.ColourTable(link.SpecialTable);
}

// The table's preparation shared by both modes: the special-table flag, the
// worksheet, the grid's rows. False when the worksheet has no columns.
bool prepareTable(TBooksState &state, TLinkPaneView &view, const TLinkItem &item,
                  const TStringList &record, const std::string &titleDb) {
    TLinkPaneState &link = state.Link;
    link.SpecialTable =
        containsNoCase(state.Settings.Text(Key("WssDisplayPFT")), item.TableWorksheet);
    if (state.Views.LinkColumns.empty()) {
        view.ShowTotalsPanel(true, QStringLiteral("Не найден ") + AnsiToWide(item.TableWorksheet));
        return false;
    }
    view.ShowTableMode(link.SpecialTable);
    TGridAccess &brief = view.BriefGrid();
    for (int r = 1; r < brief.RowCount(); ++r) {
        brief.ClearRowTexts(r);
        for (int c : {0, 1, 5})
            brief.SetObject(c, r, 0);
    }
    if (view.Title().isEmpty())
        view.SetTitle(utf8ToWide(firstLineOnClient(record, titleDb, item.TitleFormat)));
    const int fitting = view.FittingRows(true);
    if (fitting > 1)
        view.TableGrid().SetRowCount(fitting);
    return true;
}

// The brief list: the pane's reading state reset, the first page read.
void fillBrief(TBooksState &state, TLinkPaneView &view, const TStringList *dbList) {
    TLinkPaneState &link = state.Link;
    TGridAccess &grid = view.BriefGrid();
    for (int r = 1; r < grid.RowCount(); ++r) {
        grid.ClearRowTexts(r);
        for (int c : {0, 1, 5})
            grid.SetObject(c, r, 0);
    }
    resetReading(state.Pane(kLinkPane), link.HitCount);
    link.TableComplete = false;
    view.Resize();
    FillLinkBriefPage(state, grid, 0, link.Query, dbList, link.KeyPrefix + link.BriefFormat);
    grid.SetRow(1);
    if (grid.RowCount() - 1 < link.HitCount)
        view.SetBriefScrolling(true, link.HitCount - 1, grid.RowCount() - 1);
    else
        view.SetBriefScrolling(false, 0, 0);
}

void warnMissingContingents(const TBooksState &state, const TStringList &record) {
    if (state.Link.Query.Text().find("IDV=") == std::string::npos || state.Link.HitCount != 0 ||
        !state.Settings.On(Key("ShowMes")) || CountFieldOccurrences(record, 83) < 1)
        return;
    msgbox::warning(MessageCaption(138, false),
                    QStringLiteral("Не созданы записи контингентов для дисциплины!"));
}

// The brief format of the item, or the default brief format file of the link
// database's kind.
std::string briefFormatEntry(const TBooksState &state, const TLinkItem &item,
                             const std::string &linkDb) {
    if (!item.BriefFormat.empty())
        return item.BriefFormat;
    const bool plain = DatabaseKind(state.Settings, linkDb) != TDatabaseKind::Catalogue;
    return '@' + state.Settings.Text(plain ? Key("BriefPft") : Key("BriefPftKO"));
}

// The left row's text the link query of the self-link mode is made of.
std::string selfLinkTerm(const TGridAccess &grid, bool table, int row) {
    return wideToUtf8(grid.Cells(table ? 1 : 2, row));
}

} // namespace

TLinkItem CurrentLinkItem(const TBooksState &state, int itemIndex) {
    const TSearchItemLists &lists = state.Views.Items;
    TLinkItem item;
    item.SearchPrefix = lists.Prefixes[itemIndex];
    item.KeyFormat = lists.KeyFormats[itemIndex];
    item.SearchFormat = lists.SearchFormats[itemIndex];
    item.TitleFormat = lists.TitleFormats[itemIndex];
    item.BriefFormat = lists.BriefFormats[itemIndex];
    item.TableWorksheet = TableWorksheetName(lists.LinkTables[itemIndex]);
    item.HasSemester = itemIndex >= 0 && itemIndex < lists.SemesterFormats.Count();
    item.SemesterFormat = lists.SemesterFormats[itemIndex];
    item.SemesterValue = lists.SemesterValues[itemIndex];
    return item;
}

TSearchTermValue MakeLinkQuery(const TStringList &terms) {
    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(terms.Count()));
    for (const auto &line : terms) {
        std::string_view term = line.text;
        // A search format may give its term in double quotes of its own
        // ('"DISC=',v3^A,'"'): the term is what they frame.
        if (term.size() >= 2 && term.front() == '"' && term.back() == '"')
            term = term.substr(1, term.size() - 2);
        // An empty line names no term: it would only make the query unreadable.
        if (!term.empty())
            values.emplace_back(term);
    }
    return AnyOfTerms({}, values);
}

TLinkKey MakeLinkKey(std::string_view utf8, bool hasKeyFormat) {
    TLinkKey key;
    if (!hasKeyFormat)
        return key;
    key.Utf8 = trimLeftBlanks(std::string(utf8));
    for (const char c : trimLeftBlanks(Utf8ToAnsiText(key.Utf8)))
        if (c != '\'')
            key.Ansi += c;
    // The key, without its apostrophes, is a literal of the formats the server
    // runs; a key that still cannot stand there (a line break) gives no prefix.
    if (const TSequentialCondition prefix = LinkKeyPrefix(key.Ansi); prefix.Ok())
        key.Prefix = prefix.Text();
    return key;
}

TSequentialCondition LinkKeyPrefix(std::string_view keyAnsi) {
    return TSequentialCondition("&unifor(") + JobLiteral("+M" + std::string(keyAnsi)) + "),";
}

std::string FormatEntryText(const std::string &entry, const std::string &database,
                            TPftExtension extension) {
    if (entry.empty() || entry[0] != '@')
        return entry;
    std::string name = entry.substr(1);
    const bool named =
        extension == TPftExtension::UnlessDotted
            ? name.find('.') != std::string::npos
            : name.find(".pft") != std::string::npos || name.find(".PFT") != std::string::npos;
    if (!named)
        name += ".pft";
    TStringList lines;
    GetServerTextFile("10", database, name, lines);
    std::string text;
    for (const auto &line : lines) {
        const int comment = PosOutsideQuotes("/*", line.text);
        text +=
            comment > 0 ? line.text.substr(0, static_cast<std::size_t>(comment - 1)) : line.text;
    }
    return text;
}

void ClearLinkPaneForSelection(TBooksState &state) {
    TLinkPaneState &link = state.Link;
    link.BriefComplete = false;
    link.BriefSorted = false;
    link.DatabaseList.Clear();
    TPaneMarks &marks = state.Marks[kLinkPane];
    marks.MarkedMfns.Clear();
    marks.MarkCounts.Clear();
    link.BriefMarkedMfns.Clear();
    link.MarkedDatabases.Clear();
    link.TableFilter.Clear();
    link.BriefFilter.Clear();
    link.ColumnTest.Clear();
    state.CurrentPane = kLinkPane;
    link.LeftSelectionMfns.Clear();
    TEntryContext &pane = state.Pane(kLinkPane);
    pane.BriefLines.Clear();
    pane.BriefDatabases.Clear();
    pane.HitTotal = 0;
    pane.TableSort = 0;
    state.Views.LinkTableWorksheet = state.Views.LinkTableSaved;
}

void FillLinkPane(TBooksState &state, TLinkPaneView &view, const TGridAccess &leftGrid,
                  bool leftTable, int row, const TStringList *dbList, const std::string &linkDb,
                  int itemIndex) {
    TLinkPaneState &link = state.Link;
    state.CurrentPane = kLinkPane;
    // An applied refinement holds for this refill only: it shows the refined
    // query's records and keeps the refinement note and the students
    // condition; any other refill drops them.
    const bool refined = link.KeepRefinement;
    link.KeepRefinement = false;
    if (!refined) {
        state.MarksArea.LinkFilterExpression.Clear();
        link.RefinementQuery.Clear();
    }

    // Preparation.
    view.BeginRefill(refined);
    link.FilterTerms.Clear();
    link.ProvisionTable = false;
    link.SeparatorRow = 0;
    link.HeaderTexts = {};
    link.BranchCode.clear();
    // A provision table computed for a branch does not carry the branch over
    // to the next selection's computation.
    state.Provision.BranchCode.clear();
    link.TableComplete = false;
    link.BriefComplete = false;
    state.Views.LinkBriefSortColumn = 0;
    state.Views.LinkSortColumn = 0;
    link.BriefEnd = false;
    link.TableEnd = false;
    link.PortionSort = false;
    link.SpecialTable = false;
    link.SimilarRecords = false;
    state.Marks[kLinkPane].AllMarked = 0;
    state.Marks[kLinkPane].MarkedMfns.Clear();
    state.Marks[kLinkPane].MarkCounts.Clear();
    link.BriefMarkedMfns.Clear();
    link.MarkedDatabases.Clear();
    const std::string leftDb = state.Pane(kLeftPane).DbName;
    link.Database = linkDb;
    if (!sameName(leftDb, linkDb) || !sameName(state.Pane(kLinkPane).DbName, linkDb))
        OpenPaneDatabase(state, linkDb);
    const TLinkItem item = CurrentLinkItem(state, itemIndex);
    view.SetTitle({});

    const bool searchMode = !item.SearchFormat.empty();
    if (searchMode || !item.TitleFormat.empty()) {
        if (!refined)
            link.LeftSelectionMfns.Clear();
        const int mfn = selectedMfn(leftGrid, leftTable, row, leftDb, item.SearchPrefix,
                                    refined ? nullptr : &state.MarksArea.SearchHits);
        if (mfn == 0) {
            view.EndRefill();
            return;
        }
        link.SelectedMfn = mfn;
        link.SelectedRecord.Clear();
        RequestReadRecord(leftDb, mfn, false, link.SelectedRecord);
        const TLinkKey key = linkKeyFor(item, leftGrid, row, leftDb, mfn);
        link.KeyUtf8 = key.Utf8;
        link.KeyAnsi = key.Ansi;
        link.KeyPrefix = key.Prefix;
        putKeyField(link.SelectedRecord, link.KeyUtf8);

        if (searchMode) {
            if (refined) {
                link.Query = link.RefinementQuery;
            } else {
                const std::string searchFormat = FormatEntryText(item.SearchFormat, linkDb);
                TStringList terms;
                FormatRecordLocal(std::as_const(link.SelectedRecord), leftDb, searchFormat, terms);
                if (terms.IsEmpty() || terms[0].empty()) {
                    view.EndRefill();
                    return;
                }
                const TSearchTermValue query = MakeLinkQuery(terms);
                if (!query) {
                    refuseLinkValue(query);
                    view.EndRefill();
                    return;
                }
                link.Query = query;
            }
            link.BriefFormat = FormatEntryText(briefFormatEntry(state, item, linkDb), linkDb);
            takeSemesterValue(state, item, link.SelectedRecord, leftDb, {});
            link.QueryCopy = link.Query;
            // The query a link mask narrows: the one the pane was filled with.
            state.MarksArea.LinkBaseQuery = link.Query;
            link.HitCount =
                std::max(0, countHits(linkDb, dbList, link.Query.UpperCased(), std::string()));
            if (!item.TableWorksheet.empty()) {
                if (!prepareTable(state, view, item, link.SelectedRecord, leftDb)) {
                    view.EndRefill();
                    return;
                }
                warnMissingContingents(state, link.SelectedRecord);
                fillTable(state, view, nullptr);
                view.Resize();
            } else {
                view.SetTitle(
                    utf8ToWide(firstLineOnClient(link.SelectedRecord, leftDb, item.TitleFormat)));
                view.ShowBriefMode();
                const int recount =
                    countHits(linkDb, dbList, link.Query, link.KeyPrefix + link.BriefFormat);
                if (recount >= 0)
                    link.HitCount = recount;
                fillBrief(state, view, dbList);
            }
        } else {
            // The item's record links to itself: the left database is searched.
            takeSemesterValue(state, item, link.SelectedRecord, leftDb,
                              link.KeyUtf8.empty() ? std::string() : link.KeyPrefix);
            link.BriefFormat = FormatEntryText(briefFormatEntry(state, item, linkDb), leftDb,
                                               TPftExtension::UnlessNamed);
            view.SetTitle(
                utf8ToWide(firstLineOnClient(link.SelectedRecord, leftDb, item.TitleFormat)));
            if (refined) {
                link.Query = link.RefinementQuery;
            } else {
                const TSearchTermValue term =
                    SearchTerm(item.SearchPrefix, selfLinkTerm(leftGrid, leftTable, row));
                if (!term) {
                    refuseLinkValue(term);
                    view.EndRefill();
                    return;
                }
                link.Query = term;
            }
            link.QueryCopy = link.Query;
            state.MarksArea.LinkBaseQuery = link.Query;
            if (leftTable && !refined) {
                link.LeftSelectionMfns.Append(std::to_string(mfn));
                link.HitCount = 1;
            } else {
                link.HitCount = std::max(0, countHits(leftDb, dbList,
                                                      dbList ? link.Query.UpperCased() : link.Query,
                                                      std::string()));
            }
            if (!item.TableWorksheet.empty()) {
                if (!prepareTable(state, view, item, link.SelectedRecord, leftDb)) {
                    view.EndRefill();
                    return;
                }
                if (link.SpecialTable) {
                    TStringList traced;
                    traced.Append(link.KeyPrefix + state.Views.LinkRowFormat);
                    WriteTraceFile(state, "fmtAllLink.pft", traced);
                }
                fillTable(state, view,
                          refined || link.LeftSelectionMfns.IsEmpty() ? nullptr
                                                                      : &link.LeftSelectionMfns);
                view.TableGrid().SetRow(1);
                link.HitCount = state.Pane(kLinkPane).TableRows.Count();
                if (link.SpecialTable)
                    view.HideRecordCommands();
                view.Resize();
            } else {
                view.ShowBriefMode();
                fillBrief(state, view, dbList);
            }
        }
    }
    ShowLinkTotals(state, view, itemIndex, leftGrid.Cells(leftTable ? 1 : 2, leftGrid.Row()));
    view.EndRefill();
}

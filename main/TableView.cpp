/*
 * Keeps grid tables in a line buffer and restores them, chooses the form and name a table is saved
 * under and writes it, and builds the link pane's tables. TTableBuffer::Keep writes each grid row
 * as one line of cells ending in "&&&" and records where each table starts, so Restore finds a
 * table's lines between its own start and the next table's start. Saving runs TableSaveForm and
 * TableSaveFileName on the dialog's filter position, then TableSaveLines turns the grid into lines
 * and WriteTableFile writes them. BuildWssTable reads a worksheet, gathers the link pane's record
 * references and lays the rows the fillers produce into the grid; ChooseTableViewSource picks
 * which table a view receives.
 */
#include "TableView.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/SafeFile.h"
#include "common/TextEscapes.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/GridFill.h"
#include "main/Interrupt.h"
#include "main/LinkFillers.h"
#include "main/PaneChoice.h"
#include "main/TableBuilders.h"
#include "server/ServerFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

namespace {

// Ends every kept cell, and in BuildWssTable joins a database name to an MFN in a multi-database
// reference.
constexpr std::string_view kTableCellEnd = "&&&";

// One "&&&" per column after the first: 4 columns give nine ampersands, while 0 or 1 give an empty
// line. Restore never reads this line as a row; it only marks where a table ends.
std::string tableClosingLine(int sourceColumns) {
    std::string line;
    for (int c = 1; c < sourceColumns; ++c)
        line += kTableCellEnd;
    return line;
}

// Quotes a cell only when it holds the separator (not checked when the separator is empty), a
// double quote or a line break, doubling inner quotes: with ";" the cell a"b becomes "a""b", while
// plain text is returned as it is.
QString csvCell(const QString &cell, const QString &separator) {
    const bool quote = (!separator.isEmpty() && cell.contains(separator)) || cell.contains(u'"') ||
                       cell.contains(u'\n') || cell.contains(u'\r');
    if (!quote)
        return cell;
    QString doubled = cell;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QString htmlText(const QString &text) {
    // HtmlEscape works on UTF-8, so the text goes out to UTF-8 and comes back wide.
    return utf8ToWide(HtmlEscape(wideToUtf8(text)));
}

} // namespace

// Starts gets Lines.Count() as it is before this table's lines are added, so in a buffer of 7
// lines a new table starts at "7". The object is the grid's column count, which Restore sets back.
// Column 0 is not kept.
void TTableBuffer::Keep(const TGridAccess &grid, int sourceColumns, const std::string &name) {
    Starts.AddObject(std::to_string(Lines.Count()), grid.ColCount());
    Names.Append(name);
    for (int r = 0; r < grid.RowCount(); ++r) {
        std::string line;
        for (int c = 1; c < grid.ColCount(); ++c)
            line += wideToUtf8(grid.Cells(c, r)) + std::string(kTableCellEnd);
        Lines.Append(std::move(line));
    }
    Lines.Append(tableClosingLine(sourceColumns));
}

bool TTableBuffer::Restore(int k, TGridAccess &grid) const {
    // The grid is emptied before the index check, so an unknown k still leaves a cleared grid.
    for (int r = 0; r < grid.RowCount(); ++r)
        grid.ClearRowTexts(r);
    if (k < 0 || k >= Count())
        return false;
    const int first = StrToIntOrZero(Starts[k]);
    // The closing line is the line before the next table's start, or the last line.
    const int closing = k + 1 < Count() ? StrToIntOrZero(Starts[k + 1]) - 1 : Lines.Count() - 1;
    grid.SetColCount(Starts.Objects(k));
    // closing - first is the number of row lines; a kept table of one row still gets two grid
    // rows.
    grid.SetRowCount(std::max(2, closing - first));
    for (int i = first; i < closing; ++i) {
        const std::string &line = Lines[i];
        std::size_t from = 0;
        // Cells are split at each "&&&". A trailing separator ends the loop without adding an
        // empty cell: "a&&&b&&&" fills only columns 1 and 2, and an empty line fills none.
        for (int c = 1; from < line.size(); ++c) {
            std::size_t at = line.find(kTableCellEnd, from);
            if (at == std::string::npos)
                at = line.size();
            grid.SetCell(c, i - first, utf8ToWide(std::string_view(line).substr(from, at - from)));
            from = at + kTableCellEnd.size();
        }
    }
    return true;
}

TTableSaveForm TableSaveForm(bool tableView, int filterIndex) {
    // In the list view only filter 2 is the separator form; every other position, out-of-range
    // ones included, saves tab-separated.
    if (!tableView)
        return filterIndex == 2 ? TTableSaveForm::Separator : TTableSaveForm::Tab;
    // The enum's values equal the table view's filter positions, so the clamp maps 0 or less to
    // Tab and 5 or more to Html.
    return static_cast<TTableSaveForm>(std::clamp(filterIndex, 1, 4));
}

QString TableSaveExtension(bool tableView, int filterIndex) {
    if (!tableView)
        return filterIndex == 2 ? QStringLiteral(".xls") : QStringLiteral(".txt");
    static const char *const extensions[] = {".xls", ".csv", ".txt", ".htm"};
    // Uses the same clamp as TableSaveForm, so the extension always matches the form chosen for
    // that filter position.
    return QString::fromLatin1(extensions[std::clamp(filterIndex, 1, 4) - 1]);
}

QString TableSaveFileName(const QString &chosen, bool tableView, int filterIndex) {
    // Only the file's own name counts: a folder such as "/home/i.ivanova"
    // still gets the extension.
    if (QFileInfo(chosen).fileName().contains(u'.'))
        return chosen;
    return chosen + TableSaveExtension(tableView, filterIndex);
}

TStringList TableSaveLines(const TGridAccess &grid, const QString &title, TTableSaveForm form,
                           const std::string &separator) {
    const QString sep = AnsiToWide(separator);
    TStringList lines;
    // Only the HTML form adds the opening tag; the title is escaped in that form and written as it
    // is otherwise.
    if (form == TTableSaveForm::Html)
        lines.Append("<table>");
    lines.Append(WideToAnsi(form == TTableSaveForm::Html ? htmlText(title) : title));
    for (int r = 0; r < grid.RowCount(); ++r) {
        QString line;
        if (form == TTableSaveForm::Html)
            line = QStringLiteral("<tr>");
        // Column 0 is saved too, and each cell, the last one included, is followed by its
        // separator: cells "", "a", "b" give tab, "a", tab, "b", tab in the tab form.
        for (int c = 0; c < grid.ColCount(); ++c) {
            const QString cell = grid.Cells(c, r);
            switch (form) {
            case TTableSaveForm::Tab:
                line += cell + u'\t';
                break;
            case TTableSaveForm::Separator:
                line += csvCell(cell, sep) + sep;
                break;
            case TTableSaveForm::Blank:
                line += cell + u' ';
                break;
            case TTableSaveForm::Html:
                line += QStringLiteral("<td>") + htmlText(cell) + QStringLiteral("</td>");
                break;
            }
        }
        // The row is built wide and converted once, as the title was, so every line goes out in
        // the 8-bit code page.
        lines.Append(WideToAnsi(line));
    }
    return lines;
}

bool WriteTableFile(const QString &path, const TStringList &lines) {
    TSafeFile file(path);
    // The loop stops at the first failed write; the result is whatever Commit reports.
    for (int i = 0; i < lines.Count(); ++i)
        if (!file.Write(lines[i]) || !file.Write("\r\n"))
            break;
    return file.Commit();
}

bool WssTableColumns(const TStringList &worksheet, TWssTableColumns &columns) {
    const std::vector<TTableColumn> read = ReadTableWorksheet(worksheet);
    // When nothing can be read, the columns are left untouched and false is returned.
    if (read.empty())
        return false;
    columns.Titles.clear();
    for (const TTableColumn &column : read)
        columns.Titles.append(AnsiToWide(column.Title));
    columns.RowFormat = TableRowFormat(read);
    return true;
}

TWssTableResult BuildWssTable(TBooksState &state, TGridAccess &grid, std::string worksheet,
                              TProgressDisplay *progress) {
    TWssTableResult result;
    // A name already holding ".wss" or ".WSS" anywhere is kept. "books" becomes "books.wss", while
    // "Books.Wss" gets a second extension.
    if (worksheet.find(".wss") == std::string::npos && worksheet.find(".WSS") == std::string::npos)
        worksheet += ".wss";
    TEntryContext &pane = state.CurrentPaneRecord();
    TStringList lines;
    GetServerTextFile("10", pane.DbName, worksheet, lines);
    TWssTableColumns columns;
    // An empty reply, or one WssTableColumns cannot read, stops with WorksheetMissing before any
    // grid or pane state is changed.
    if (lines.IsEmpty() || !WssTableColumns(lines, columns)) {
        result.WorksheetMissing = true;
        return result;
    }
    state.Pane(kLinkPane).WorksheetLines = lines;
    // One grid column per worksheet column plus column 0, whose header cell is emptied.
    grid.SetColCount(static_cast<int>(columns.Titles.size()) + 1);
    grid.SetCell(0, 0, {});
    for (int c = 1; c < grid.ColCount(); ++c)
        grid.SetCell(c, 0, columns.Titles[c - 1]);

    // The pane's table rows and position are reset before the fillers run, so the rows read after
    // them come only from this build.
    pane.TableRows.Clear();
    pane.TablePosition = 0;
    state.Link.TableEnd = false;
    const bool multi = !state.Link.DatabaseList.IsEmpty();
    const TEntryContext &link = state.Pane(kLinkPane);
    TStringList references;
    // Without a database list, only positive MFNs become references, as decimal text. With one,
    // every MFN is paired with a database as "db&&&mfn": the brief line's own database when one is
    // recorded and not empty, otherwise the link pane's.
    for (int i = 0; i < link.BriefLines.Count(); ++i) {
        const int mfn = link.BriefLines.Objects(i);
        if (!multi) {
            if (mfn > 0)
                references.Append(std::to_string(mfn));
            continue;
        }
        const std::string database =
            i < link.BriefDatabases.Count() && !link.BriefDatabases[i].empty()
                ? link.BriefDatabases[i]
                : link.DbName;
        references.Append(database + std::string(kTableCellEnd) + std::to_string(mfn));
        const QString wide = AnsiToWide(database);
        if (!result.Databases.contains(wide))
            result.Databases.append(wide);
    }
    // A single distinct database is not reported; the list is kept only when it holds two or more.
    if (result.Databases.size() < 2)
        result.Databases.clear();
    if (multi)
        FillMultiDbTable(state, grid, references, progress, columns.RowFormat);
    else
        FillLinkTableAll(state, grid, &references, {}, progress, columns.RowFormat);

    TProgressScope scope(state, progress);
    const int rows = pane.TableRows.Count();
    // Row 0 is the header; with no table rows the grid still has one empty data row.
    grid.SetRowCount(std::max(2, rows + 1));
    for (int r = 1; r < grid.RowCount(); ++r) {
        // Every data row is blanked from column 1 on, with the objects of columns 0 and 1 zeroed,
        // so rows the loop never reaches after an interrupt stay empty.
        grid.ClearRowTexts(r, 1);
        grid.SetObject(0, r, 0);
        grid.SetObject(1, r, 0);
    }
    const TBriefRowStyle style;
    for (int r = 1; r <= rows; ++r) {
        // Step reports an interrupt; the rows already filled stay, and the result marks the table
        // as partial.
        if (scope.Step(r, rows)) {
            result.Interrupted = true;
            break;
        }
        std::string_view line = pane.TableRows[r - 1];
        // A row may carry a sort key before kSortKeySeparator. Only the text after it is shown, so
        // key, separator, "text" fills the row with "text".
        const std::size_t key = line.find(kSortKeySeparator);
        if (key != std::string_view::npos)
            line = line.substr(key + kSortKeySeparator.size());
        FillBriefGridRow(grid, line, 0, "1", r, pane.TableRows.Objects(r - 1), style);
    }
    return result;
}

void FillBriefListTable(const TBooksState &state, TGridAccess &grid, bool cutAnalogues) {
    const TEntryContext &link = state.Pane(kLinkPane);
    grid.SetColCount(2);
    grid.SetRowCount(std::max(2, link.BriefLines.Count() + 1));
    for (int r = 1; r < grid.RowCount(); ++r)
        grid.ClearRowTexts(r);
    for (int i = 0; i < link.BriefLines.Count(); ++i) {
        QString text = utf8ToWide(DecodeLineBreaks(link.BriefLines[i]));
        if (cutAnalogues) {
            const qsizetype at = text.indexOf(QStringLiteral("!!!"));
            if (at >= 0)
                text.truncate(at);
        }
        grid.SetCell(1, i + 1, text);
    }
}

TTableViewSource ChooseTableViewSource(const TBooksState &state, bool provisionDown,
                                       bool table693Down) {
    // The checks run in order and the first that holds wins: a special table, then a pressed
    // provision toggle, outranks everything below it.
    if (state.Link.SpecialTable)
        return TTableViewSource::DisplayTable;
    if (provisionDown)
        return TTableViewSource::ProvisionTable;
    const std::string &database = state.Link.Database;
    // The database is compared with both the NameVUZ and NameRdr settings, ignoring case in code
    // page 1251.
    const bool ownDatabase =
        compareTextCp1251(database, state.Settings.Text(Key("NameVUZ"))) == 0 ||
        compareTextCp1251(database, state.Settings.Text(Key("NameRdr"))) == 0;
    // For another database with the 693 toggle up, the field 691 table is chosen only when the
    // brief list is complete, at its end and from a single database; otherwise the brief list is
    // used. The library's own databases, or a pressed 693 toggle, get the whole table.
    if (!table693Down && !ownDatabase) {
        if (state.Link.BriefComplete && state.Link.BriefEnd && state.Link.DatabaseList.IsEmpty())
            return TTableViewSource::Table691;
        return TTableViewSource::BriefList;
    }
    return TTableViewSource::WholeTable;
}

// The main window's marks area: clicks in the mark column of the pane grids,
// select all and clear marks of the three panes, the filter masks of the three
// record tables and the query refinement of the search pane. The logic lives in
// main/RecordMarks, main/FilterMask and main/QueryRefinement.
#include "FormBooks.h"
#include "FormComplSch.h"
#include "GridAdapter.h"
#include "MaskForm.h"
#include "PaneWidgets.h"

#include "StatusPanels.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/HintComboBox.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "main/FilterMask.h"
#include "main/LinkFillers.h"
#include "main/LinkRefill.h"
#include "main/RecordMarks.h"
#include "main/Startup.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/SearchHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>

// Watches the mouse presses on the pane grids and hands clicks in the mark
// column of a data row to the window; the grids' own handling of the left
// button goes on. The second press of a double click reaches the grid as the
// double click: it toggles too, except in the link table and the right term
// list, whose double click has its own meaning and leaves the mark as the
// first press set it. Only the left button moves a pane grid's current cell:
// a press or double click of another button makes the pane active and goes
// no further, so it neither selects a row nor refills the link pane.
class TMarksWidgets : public QObject {
public:
    explicit TMarksWidgets(TFormBooks *form) : QObject(form), form_(form) {
        for (TMyAdvStringGrid *grid : grids())
            grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
        if (event->type() != QEvent::MouseButtonPress && !doubleClick)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const bool left = mouse->button() == Qt::LeftButton;
        for (TMyAdvStringGrid *grid : grids()) {
            if (watched != grid->viewport())
                continue;
            const bool ownDoubleClick =
                doubleClick && (grid == form_->StrgTabLink || grid == form_->StrG2);
            if (!ownDoubleClick && form_->MarkMouseDownAttached(grid)) {
                int column = -1, row = -1;
                const QPoint pos = mouse->position().toPoint();
                grid->MouseToCell(pos.x(), pos.y(), column, row);
                form_->MarkGridMouseDown(grid, left, column, row);
            }
            return !left;
        }
        return false;
    }

private:
    std::array<TMyAdvStringGrid *, 6> grids() const {
        return {form_->StrG1,    form_->StrgTab,  form_->StrG2,
                form_->StrgTab2, form_->StrgLink, form_->StrgTabLink};
    }
    TFormBooks *form_;
};

namespace {

const char *const kMarksWorksheetCode = "10";

QStringList marksTitles(const TMyAdvStringGrid *grid) {
    QStringList titles;
    for (int c = 1; c < grid->ColCount(); ++c)
        titles << grid->Cells(c, 0);
    return titles;
}

QStringList marksMenus(const std::vector<TMaskColumn> &columns) {
    QStringList menus;
    for (const TMaskColumn &column : columns)
        menus << AnsiToWide(column.MenuName);
    return menus;
}

bool marksAnyValue(const std::vector<std::string> &values) {
    return std::any_of(values.begin(), values.end(),
                       [](const std::string &v) { return !v.empty(); });
}

} // namespace

void TFormBooks::createMarks() {
    marks_ = new TMarksWidgets(this);
    // The buttons do nothing while a request of another window runs: select
    // all counts on the server, the masks and the refinement read their
    // worksheets and hold the program in their windows, and marks cleared
    // meanwhile would leave out records the waiting window works on. (The
    // handlers themselves also serve the window's own commands.)
    const std::pair<QToolButton *, void (TFormBooks::*)()> commands[] = {
        {ToolButtonSel, &TFormBooks::BitBtnSelClick},
        {ToolButtonNoSel, &TFormBooks::BitBtnNoSelClick},
        {ToolButtonSel2, &TFormBooks::ToolButtonSel2Click},
        {ToolButtonNoSel2, &TFormBooks::BitBtnNoSel2Click},
        {ToolButtonSelLink, &TFormBooks::BitBtnSelLinkClick},
        {ToolButtonNoSelLimk, &TFormBooks::BitBtnNoSelLinkClick},
        {ToolButtonMask, &TFormBooks::BitBtnMaskClick},
        {ToolButtonMask2, &TFormBooks::BitBtnMask2Click},
        {ToolButtonMaskLink, &TFormBooks::BitBtnMaskLinkClick},
        {ToolButtonMaskDic, &TFormBooks::ToolButtonMaskDicClick}};
    for (const auto &[button, handler] : commands)
        connect(button, &QToolButton::clicked, this, [this, handler = handler] {
            if (!RequestRunning())
                (this->*handler)();
        });
}

TStatusPanels *TFormBooks::marksStatusBar(int pane) const {
    return pane == kLeftPane ? StatusBarLeft : pane == kRightPane ? StatusBarRight : StatusBarLink;
}

void TFormBooks::ShowMarkCount(int pane, int count, bool withZero) {
    marksStatusBar(pane)->ShowDesignText(2, count > 0 || withZero ? QString::number(count)
                                                                  : QString());
}

void TFormBooks::activateMarkedPane(int pane) {
    state_.CurrentPane = pane;
    ActivatePaneColours(pane);
}

// A click in the search or link pane shows the transfer buttons that the
// current search choices allow (a scroll of the search pane may have hidden them).
void TFormBooks::activateClickedPane(int pane) {
    activateMarkedPane(pane);
    if (pane != kRightPane)
        showMoveButtons();
}

void TFormBooks::showMoveButtons() {
    const bool move = state_.Settings.On(Key("AccessMove"));
    ToolButtonMove->setVisible(move && !state_.Views.LeftToRight.Format.empty());
    ToolButtonMove2->setVisible(move && !state_.Views.LinkToRight.Format.empty());
}

void TFormBooks::MarkGridMouseDown(TMyAdvStringGrid *grid, bool leftButton, int column, int row) {
    // A click waits for no request: marking a transfer term reads its records.
    if (RequestRunning())
        return;
    if (grid == StrgTab2)
        state_.RightMarkedRecords.Clear();
    const int pane = grid == StrG1 || grid == StrgTab    ? kLeftPane
                     : grid == StrG2 || grid == StrgTab2 ? kRightPane
                                                         : kLinkPane;
    // A table click works in its pane from the start: the reading of a whole
    // link table below goes to the link pane's database and row list.
    if (grid == StrgTab || grid == StrgTab2 || grid == StrgTabLink)
        state_.CurrentPane = pane;
    if (grid == StrgTabLink && row >= 1 && grid->Objects(0, row) == 0)
        return;
    // Any other click, also one beside or below the cells, only activates.
    if (!leftButton || column != 0 || row < 1) {
        activateClickedPane(pane);
        return;
    }
    TGridAdapter cells(grid);
    TPaneMarks &marks = state_.Marks[pane];
    if (grid == StrgTab || grid == StrgTab2) {
        grid->FocusCell(grid->Col() < 0 ? 1 : grid->Col(), row);
        ToggleTableRowMark(cells, row, marks, false);
        ShowMarkCount(pane, marks.MarkedMfns.Count());
        if (grid == StrgTab)
            state_.Link.RefillDelay = state_.Link.RefillDelayClick;
    } else if (grid == StrgTabLink) {
        TLinkPaneState &link = state_.Link;
        std::string database = link.Database;
        if (!link.DatabaseList.IsEmpty()) {
            const int index = grid->Objects(8, row) - 1;
            database = index < 0                           ? link.Database
                       : index < link.DatabaseList.Count() ? link.DatabaseList[index]
                                                           : std::string();
        }
        if (marks.AllMarked && grid->Cells(0, row) == QStringLiteral("1")) {
            // Every record of the table becomes an explicit mark first: the
            // whole table is read and each of its records marked once per row.
            if (!link.TableComplete)
                FillLinkTableAll(state_, cells, nullptr, link.Query, &ProgressDisplay(),
                                 link.KeyPrefix + state_.Views.LinkRowFormat);
            MakeLinkMarksExplicit(cells, marks);
            const TStringList &rows = state_.Pane(kLinkPane).TableRows;
            for (int i = 0; i < rows.Count(); ++i)
                if (rows.Objects(i) > 0 && marks.MarkedMfns.IndexOf(rows.Objects(i)) < 0)
                    AddMarkedMfn(marks, rows.Objects(i));
            link.HitCount = marks.MarkedMfns.Count();
        }
        grid->FocusCell(grid->Col() < 0 ? 1 : grid->Col(), row);
        ToggleTableRowMark(cells, row, marks, true,
                           link.DatabaseList.IsEmpty() ? nullptr : &link.MarkedDatabases, database);
        ShowMarkCount(pane, marks.MarkedMfns.Count());
    } else if (grid == StrgLink) {
        grid->FocusCell(grid->Col() < 0 ? 1 : grid->Col(), row);
        ToggleBriefRowMark(cells, row, marks, state_.Link, !state_.Link.DatabaseList.IsEmpty());
        ShowMarkCount(pane, state_.Link.BriefMarkedMfns.Count());
    } else {
        const std::string &prefix =
            pane == kLeftPane ? state_.Views.LeftPrefix : state_.Views.RightPrefix;
        const std::string db = state_.Pane(pane).DbName;
        // A row past the dictionary's end holds nothing to mark: the click
        // only makes its pane the active one.
        if (!IsTermRow(cells, row)) {
            activateClickedPane(pane);
            return;
        }
        if (pane == kRightPane && !state_.RightMarkedRecords.IsEmpty()) {
            markRightRecordsOfTerm(cells, row, prefix, db);
        } else {
            const TMarkChange change = ToggleTermRowMark(cells, row, marks, db, prefix);
            if (change == TMarkChange::None)
                return;
        }
        grid->FocusCell(grid->Col() < 0 ? 1 : grid->Col(), row);
        ShowMarkCount(pane, marks.MarkedCount);
    }
    activateClickedPane(pane);
}

void TFormBooks::markRightRecordsOfTerm(TGridAccess &grid, int row, const std::string &prefix,
                                        const std::string &db) {
    TPaneMarks &marks = state_.Marks[kRightPane];
    const std::string term = WideToAnsi(grid.Cells(2, row));
    const bool marking = grid.Cells(0, row) != QStringLiteral("1");
    if (marking) {
        if (const TServerValue part = AddTermMark(marks, prefix, term); !part) {
            msgbox::warning(MessageCaption(138, false), ValueRefusalText(part, false));
            return;
        }
    } else {
        RemoveTermMark(marks, prefix, term);
    }
    grid.SetCell(0, row, marking ? QStringLiteral("1") : QString());
    // The term's records join or leave the list of chosen records, portion by portion.
    const int portion = std::max(1, state_.Settings.Int(Key("MaxSchPortion")));
    for (int first = 1;; first += portion) {
        TStringList answer;
        if (RequestSearch(db, TermQueryPart(prefix, term), portion, first, "mfn", answer) != 1 ||
            answer.Count() < 2 || answer[0] != "0")
            break;
        for (int i = 2; i < answer.Count(); ++i) {
            const std::string mfn = answer[i].substr(0, answer[i].find('#'));
            const int at = state_.RightMarkedRecords.IndexOf(mfn);
            if (marking && at < 0)
                state_.RightMarkedRecords.Append(mfn);
            else if (!marking && at >= 0)
                state_.RightMarkedRecords.Delete(at);
        }
        if (first + portion > StrToIntOrZero(answer[1]))
            break;
    }
    marks.MarkedCount = state_.RightMarkedRecords.Count();
}

void TFormBooks::selectAllTable(int pane) {
    const bool left = pane == kLeftPane;
    TMyAdvStringGrid *grid = left ? StrgTab : StrgTab2;
    TPaneViewsState &v = state_.Views;
    state_.CurrentPane = pane;
    TPaneMarks &marks = state_.Marks[pane];
    const int row = grid->Row();
    {
        const QSignalBlocker quiet(grid);
        TGridAdapter cells(grid);
        SelectAllTableRows(cells, marks, false);
        grid->FocusCell(std::max(0, grid->Col()), row);
    }
    (left ? v.LeftTable : v.RightTable).AllMarked = 1;
    const TSequentialCondition &filter = left ? v.LeftFilter : v.RightFilter;
    const int count = CountSelectAll(state_.Pane(pane).DbName,
                                     AnsiToUtf8Text(left ? v.LeftPrefix : v.RightPrefix), filter,
                                     left ? v.LeftHitCount : v.RightHitCount);
    ShowMarkCount(pane, count);
    activateMarkedPane(pane);
    grid->setFocus();
}

void TFormBooks::BitBtnSelClick() {
    selectAllTable(kLeftPane);
}

void TFormBooks::ToolButtonSel2Click() {
    state_.GridCode = StrG2->isVisible() ? 4 : 3;
    selectAllTable(kRightPane);
}

void TFormBooks::BitBtnSelLinkClick() {
    TLinkPaneState &link = state_.Link;
    TPaneMarks &marks = state_.Marks[kLinkPane];
    state_.CurrentPane = kLinkPane;
    marks.AllMarked = 1;
    marks.MarkedMfns.Clear();
    marks.MarkCounts.Clear();
    link.BriefMarkedMfns.Clear();
    link.MarkedDatabases.Clear();
    const bool several = !link.DatabaseList.IsEmpty();
    int count = 0;
    if (StrgLink->isVisible()) {
        const TEntryContext &pane = state_.Pane(kLinkPane);
        for (int i = 0; i < pane.BriefLines.Count(); ++i) {
            const int mfn = pane.BriefLines.Objects(i);
            if (mfn <= 0)
                continue;
            link.BriefMarkedMfns.Add(mfn);
            if (several && i < pane.BriefDatabases.Count())
                link.MarkedDatabases.AddObject(pane.BriefDatabases[i], mfn);
        }
        for (int row = 1; row < StrgLink->RowCount(); ++row)
            if (StrgLink->Objects(0, row) > 0)
                StrgLink->SetCellText(0, row, QStringLiteral("1"));
        TStringList answer;
        state_.MarksArea.LinkAllHits.Clear();
        state_.MarksArea.LinkAllDatabases.Clear();
        if (several) {
            // Counted over every database, then every hit listed with its
            // database: the viewer shows each record in its own database.
            TStringList databases;
            SearchInDatabases(link.DatabaseList, link.Query, 0, 0, {}, answer, databases);
            count = answer.Count() >= 2 ? StrToIntOrZero(answer[1]) : 0;
            if (count > 0)
                SearchInDatabases(link.DatabaseList, link.Query, count, 1, "mfn",
                                  state_.MarksArea.LinkAllHits, state_.MarksArea.LinkAllDatabases);
        } else {
            RequestSearch(link.Database, link.Query, 0, 0, {}, answer);
            count = answer.Count() >= 2 && answer[0] == "0" ? StrToIntOrZero(answer[1]) : 0;
        }
        link.HitCount = count;
    } else if (ToolButtonKum->isVisible() && ToolButtonKum->isChecked()) {
        // A computed provision table: no row is marked, the count is of the
        // records its rows show.
        const TGridAdapter table(StrgTabLink);
        count = AllMarkedLinkRecordCount(table);
    } else if (link.SpecialTable) {
        count = 1;
    } else {
        TGridAdapter cells(StrgTabLink);
        SelectAllTableRows(cells, marks, true);
        count = link.HitCount;
        if (!link.TableFilter.IsEmpty()) {
            TStringList answer;
            RequestSearchEx(link.Database, link.Query, 0, 0, "mfn", 0, 0, link.TableFilter, answer);
            count = answer.Count() >= 2 && answer[0] == "0" ? StrToIntOrZero(answer[1]) : -1;
        }
    }
    ShowMarkCount(kLinkPane, count);
    activateMarkedPane(kLinkPane);
    ToolButtonMove2->setVisible(state_.Settings.On(Key("AccessMove")) &&
                                !state_.Views.LinkToRight.Format.empty());
    (StrgLink->isVisible() ? StrgLink : StrgTabLink)->setFocus();
}

void TFormBooks::BitBtnNoSelClick() {
    TPaneMarks &marks = state_.Marks[kLeftPane];
    state_.Views.LeftTable.AllMarked = 0;
    TGridAdapter terms(StrG1), table(StrgTab);
    ClearPaneMarks(marks, StrG1->isVisible() ? &terms : &table);
    StrgTab->viewport()->update();
    ShowMarkCount(kLeftPane, 0);
}

void TFormBooks::BitBtnNoSel2Click() {
    TPaneMarks &marks = state_.Marks[kRightPane];
    state_.Views.RightTable.AllMarked = 0;
    TGridAdapter terms(StrG2), table(StrgTab2);
    ClearPaneMarks(marks, StrG2->isVisible() ? &terms : &table);
    state_.RightMarkedRecords.Clear();
    StrgTab2->viewport()->update();
    ShowMarkCount(kRightPane, 0);
}

void TFormBooks::BitBtnNoSelLinkClick() {
    TGridAdapter table(StrgTabLink), brief(StrgLink);
    ClearLinkMarks(state_.Marks[kLinkPane], state_.Link, &table, &brief);
    ShowMarkCount(kLinkPane, 0);
}

// --- Filter masks ---

void TFormBooks::ensureMarksDialogs() {
    if (!MaskForm)
        MaskForm = new TMaskForm(this);
    if (!FormComplSch)
        FormComplSch = new TFormComplSch(this);
}

void TFormBooks::emptyMaskRows(int rows) {
    // The saved link mask is what the link mask puts back into its row: it
    // goes with the row, so that no value typed for another search (other
    // columns, another discipline) returns as a filter.
    if (rows & kLinkMaskRow)
        state_.MarksArea.LinkMask.SavedValues.clear();
    if (!MaskForm)
        return;
    if (rows & kSearchMaskRow)
        MaskForm->SetValues(MaskForm->StrgMask, {});
    if (rows & kTransferMaskRow)
        MaskForm->SetValues(MaskForm->StrgMask2, {});
    if (rows & kLinkMaskRow)
        MaskForm->SetValues(MaskForm->StrgMaskLink, {});
}

void TFormBooks::maskTable(int pane) {
    ensureMarksDialogs();
    const bool left = pane == kLeftPane;
    TPaneViewsState &v = state_.Views;
    TMyAdvStringGrid *grid = left ? StrgTab : StrgTab2;
    TMyAdvStringGrid *maskGrid = left ? MaskForm->StrgMask : MaskForm->StrgMask2;
    state_.CurrentPane = pane;
    if (!left)
        v.RecordSourceKind = StrG2->isVisible() ? 4 : 3;
    (left ? FindKeyEdit : FindKeyEdit2)->setEnabled(true);

    const std::string db = state_.Pane(pane).DbName;
    TStringList lines;
    GetServerTextFile(kMarksWorksheetCode, db,
                      WorksheetFileName(left ? v.LeftTableWorksheet : v.RightTableWorksheet),
                      lines);
    const std::vector<TMaskColumn> columns = ReadMaskColumns(lines);
    MaskForm->PrepareGrid(maskGrid, marksTitles(grid), marksMenus(columns));
    const bool accepted = MaskForm->exec() == QDialog::Accepted;
    const std::vector<std::string> values =
        accepted ? MaskForm->Values(maskGrid) : std::vector<std::string>();
    const TTableMaskTexts texts = BuildTableMask(columns, values);
    if (!texts.Refused.Ok()) {
        msgbox::warning(MessageCaption(138, false), ValueRefusalText(texts.Refused, false));
    } else if (accepted) {
        if (left)
            BitBtnNoSelClick();
        else
            BitBtnNoSel2Click();
        if (!marksAnyValue(values)) {
            if (left)
                ComboBoxSchType1Change();
            else
                ComboBoxSchType2Change();
        } else if (!columns.empty()) {
            (left ? v.LeftFilter : v.RightFilter) = texts.FilterCondition;
            TDictionContext &view = left ? v.LeftTable : v.RightTable;
            view.Format = texts.RowFormat.empty() ? (left ? v.LeftRowFormat : v.RightRowFormat)
                                                  : texts.RowFormat;
            view.AllMarked = 0;
            // The masked table is read from its first record: an earlier read
            // that reached the end (a short mask, a title sort) must not end
            // this one, and the rows come in the table's own order, unsorted.
            view.EndOfList = 0;
            view.KeepRow = 0;
            view.Sorted = 0;
            view.SortColumn = 0;
            (left ? v.LeftSortColumn : v.RightSortColumn) = 0;
            {
                const QSignalBlocker quiet(grid);
                InitDictionTableMy(view);
                showView(view);
            }
            grid->FocusCell(1, 1);
            if (left)
                StrG1SelectCell(StrgTab, 1, 1);
            grid->setFocus();
        }
        const QSignalBlocker quiet(left ? FindKeyEdit : FindKeyEdit2);
        (left ? FindKeyEdit : FindKeyEdit2)->clear();
    }
    activateMarkedPane(pane);
}

void TFormBooks::BitBtnMaskClick() {
    maskTable(kLeftPane);
}

void TFormBooks::BitBtnMask2Click() {
    maskTable(kRightPane);
}

void TFormBooks::BitBtnMaskLinkClick() {
    ensureMarksDialogs();
    TLinkPaneState &link = state_.Link;
    TPaneViewsState &v = state_.Views;
    state_.CurrentPane = kLinkPane;
    const std::string db = link.Database;
    TStringList probe;
    RequestFormatRecord(db, 1, "&uf('+1'),", probe);
    v.RecordSourceKind = StrgLink->isVisible() ? 5 : 0;
    // The extra conditions of the last mask go; an accepted mask gives its own.
    link.FilterTerms.Clear();

    // However the command ends, the link pane is the active one, with the
    // totals of its records unless a mask search narrows them. A refill since
    // the last mask put the unmasked query back: its totals are shown again.
    const auto finish = [this] {
        const TMarksAreaState &area = state_.MarksArea;
        const bool maskedQuery =
            !area.LinkMask.MaskQuery.IsEmpty() &&
            state_.Link.Query.Text() ==
                MaskedLinkQuery(area.LinkBaseQuery, area.LinkMask.MaskQuery).Text();
        if (maskedQuery)
            PanelForTotal->hide();
        else
            ShowLinkTotals();
        activateMarkedPane(kLinkPane);
        StrgTabLink->setFocus();
    };
    TStringList lines;
    GetServerTextFile(kMarksWorksheetCode, db, WorksheetFileName(v.LinkTableWorksheet), lines);
    const std::vector<TMaskColumn> columns = ReadMaskColumns(lines);
    // The table takes its columns and titles from the worksheet the mask
    // reads, so that the mask names the columns the values filter.
    if (!columns.empty()) {
        StrgTabLink->SetColCount(static_cast<int>(columns.size()) + 1);
        for (std::size_t d = 0; d < columns.size(); ++d)
            StrgTabLink->SetCellText(static_cast<int>(d) + 1, 0, AnsiToWide(columns[d].Title));
    }
    MaskForm->PrepareGrid(MaskForm->StrgMaskLink, marksTitles(StrgTabLink), marksMenus(columns));
    MaskForm->SetValues(MaskForm->StrgMaskLink, state_.MarksArea.LinkMask.SavedValues);
    if (columns.empty())
        return finish();
    if (!HasConditionFormat(columns)) {
        msgbox::warning(MessageTable().Message(138),
                        QStringLiteral("Не заданы данные для маскирования."));
        return finish();
    }
    if (MaskForm->exec() != QDialog::Accepted)
        return finish();
    const std::vector<std::string> values = MaskForm->Values(MaskForm->StrgMaskLink);
    // The mask's conditions begin with the prefix that hands the link key to the formats.
    const TSequentialCondition keyPrefix =
        link.KeyPrefix.empty() ? TSequentialCondition() : LinkKeyPrefix(link.KeyAnsi);
    TLinkMaskTexts mask =
        BuildLinkMask(columns, values, keyPrefix, state_.Settings.On(Key("AccessRDR")));
    if (!mask.Refused.Ok()) {
        msgbox::warning(MessageCaption(138, false), ValueRefusalText(mask.Refused, false));
        return finish();
    }
    BitBtnNoSelLinkClick();
    state_.MarksArea.LinkMask = std::move(mask);
    // The link filter format serves the table and the brief list; the column
    // test goes to the analogue launcher.
    link.TableFilter = state_.MarksArea.LinkMask.FilterFormat;
    link.BriefFilter = state_.MarksArea.LinkMask.FilterFormat;
    link.ColumnTest = state_.MarksArea.LinkMask.ColumnTest;
    // The values typed under columns with an extra condition prefix narrow
    // the contingents the totals count.
    link.FilterTerms = state_.MarksArea.LinkMask.ExtraConditions;
    if (state_.MarksArea.LinkMask.ConditionTest.empty())
        return finish();
    // The mask narrows the query the link pane was last filled with, never
    // the query an earlier mask made of it.
    if (state_.MarksArea.LinkBaseQuery.IsEmpty())
        state_.MarksArea.LinkBaseQuery = link.Query;
    link.Query =
        MaskedLinkQuery(state_.MarksArea.LinkBaseQuery, state_.MarksArea.LinkMask.MaskQuery);
    // The masked query is read again from its first hit, in its own order:
    // a sort of the table before the mask no longer holds.
    TEntryContext &pane = state_.Pane(kLinkPane);
    pane.TableRows.Clear();
    pane.TablePosition = 0;
    pane.TableSort = 0;
    v.LinkSortColumn = 0;
    link.TableEnd = false;
    link.TableComplete = false;
    PanelLinkKey->hide();
    const std::string rowFormat =
        MaskedLinkRowFormat(state_.MarksArea.LinkMask, link.KeyPrefix, v.LinkRowFormat);
    if (state_.Settings.On(Key("show_glob_task"))) {
        TStringList trace;
        trace.Append(link.Query.Text());
        trace.Append(state_.MarksArea.LinkMask.SubfieldCall +
                     state_.MarksArea.LinkMask.ConditionTest);
        trace.Append(rowFormat);
        WriteTraceFile(state_, "Sec_Mask.pft", trace);
    }
    TGridAdapter grid(StrgTabLink);
    FillLinkTablePage(state_, grid, 0, link.Query, link.TableFilter, rowFormat);
    StrgTabLink->FocusCell(1, 1);
    const int last = StrgTabLink->RowCount() - 1;
    LinkTabNextButton->setEnabled(StrgTabLink->Objects(1, last) > 0);
    LinkTabPrevButton->setEnabled(StrgTabLink->Objects(1, 1) >= 1);
    finish();
}

// --- Query refinement ---

void TFormBooks::ToolButtonMaskDicClick() {
    ensureMarksDialogs();
    TPaneViewsState &v = state_.Views;
    const int row = StrG1->Row();
    const QString term = StrG1->Cells(2, row);
    if (row < 1 || term.isEmpty())
        return;
    // The refined query becomes the link pane's record set: the term must
    // stand in it as it is.
    const TSearchTermValue base = SearchTerm(v.LeftPrefix, WideToAnsi(term));
    if (!base) {
        msgbox::warning(MessageCaption(138, false), ValueRefusalText(base, false));
        return;
    }
    state_.CurrentPane = kLeftPane;
    ActivatePaneColours(kLeftPane);
    TFormComplSch &form = *FormComplSch;
    form.Refine.BaseQuery = base;
    form.Refine.BaseQueryText = ComboBoxSchType1->currentText() + QLatin1Char(' ') + term;
    const std::string leftDb = state_.Pane(kLeftPane).DbName;
    form.Database = leftDb;
    form.SearchTypeNames.clear();
    for (int i = 0; i < ComboBoxSchType1->count(); ++i)
        form.SearchTypeNames << ComboBoxSchType1->itemText(i);
    form.SearchTypePrefixes = v.Items.Prefixes;
    form.SearchTypeMenus = v.Items.Menus;
    form.SearchTypeIndex = std::max(0, ComboBoxSchType1->currentIndex());
    form.LinkFilterOn = state_.Settings.On(Key("FiltrRdrInKO"));
    form.ShowMessages = state_.Settings.On(Key("ShowMes"));
    form.HitListLines = state_.MarksArea.SearchHits.Count();
    form.DictionPortion = state_.Settings.Int(Key("DictionPortion"));
    form.ClearSearchMarks = [this] { BitBtnNoSelClick(); };
    TSequentialCondition &filter = state_.MarksArea.LinkFilterExpression;
    filter.Clear();
    BitBtnNoSelClick();
    form.RefinedQuery.Clear();
    form.exec();

    if (!form.Refine.FiltrExpr.IsEmpty())
        filter = form.Refine.FiltrExpr;
    // Only an applied count refines the link pane; Cancel (which closes the
    // window with the same result) and an apply without a count leave the
    // term's own links.
    TLinkPaneState &link = state_.Link;
    link.KeepRefinement = form.Applied && !form.RefinedQuery.IsEmpty();
    if (link.KeepRefinement) {
        link.RefinementQuery = form.RefinedQuery;
        state_.MarksArea.SearchHits = form.Refine.CountAnswer;
        EditFiltr->setText(form.AppliedNote);
        EditFiltr->setCursorPosition(0);
        EditFiltr->setVisible(!form.AppliedNote.isEmpty());
    } else {
        EditFiltr->hide();
        EditFiltr->clear();
        filter.Clear();
    }

    // The refined query is one of the search pane's database: the link pane
    // shows that database.
    const auto isLeftDb = [&leftDb](const QString &item) {
        return compareTextCp1251(DatabaseOfItem(item), leftDb) == 0;
    };
    if (link.KeepRefinement && !isLeftDb(ComboBoxLink->currentText())) {
        for (int i = 0; i < ComboBoxLink->count(); ++i)
            if (isLeftDb(ComboBoxLink->itemText(i))) {
                ComboBoxLink->setCurrentIndex(i);
                ComboBoxLinkChange();
                break;
            }
    }
    // Selecting the term again refills the link pane, at once rather than
    // after the selection's delay; a refinement that no refill took (the link
    // pane not refilled) is dropped, so it cannot pass to another term.
    StrG1SelectCell(StrG1, 2, row);
    if (TimerScroll->isActive()) {
        TimerScroll->stop();
        TimerScrollTimer();
    }
    if (!TimerScroll->isActive())
        link.KeepRefinement = false;

    if (!filter.IsEmpty())
        filter = LinkFilterForStudents(filter, state_.Settings.On(Key("AccessRDR")));
}

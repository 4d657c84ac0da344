// The link pane: a selection in the left pane clears it and restarts the
// refill's timer, the timer refills it (main/LinkRefill.h), the pane's grids
// are fitted to their panel, and the totals panel shows the totals, the
// progress of long operations and their interrupt button.
#include "FormBooks.h"
#include "FormBooksLinkView.h"
#include "StatusPanels.h"

#include "common/Codecs.h"
#include "controls/HintComboBox.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "main/GridFill.h"
#include "main/Interrupt.h"
#include "main/LinkFillers.h"
#include "main/LinkRefill.h"
#include "main/LinkTotals.h"
#include "main/Startup.h"
#include "main/ui/GridAdapter.h"
#include "provision/ui/FormFilial.h"
#include "server/Commands.h"
#include "server/WaitForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

namespace {

bool requestRunning() {
    return WaitForm && WaitForm->RequestRunning();
}

int rowHeight(const TMyAdvStringGrid *grid) {
    return std::max(1, grid->verticalHeader()->defaultSectionSize());
}

int fittingRows(const TMyAdvStringGrid *grid) {
    return grid->viewport()->height() / rowHeight(grid);
}

// Spreads the grid's client height over its first rows (all of them when no
// count is given).
void applyRowHeights(TMyAdvStringGrid *grid, bool table, int rows = -1) {
    const std::vector<int> heights =
        FillingRowHeights(grid->viewport()->height(), rows < 0 ? grid->RowCount() : rows,
                          rowHeight(grid), 0, table);
    for (int r = 0; r < static_cast<int>(heights.size()); ++r)
        grid->setRowHeight(r, heights[static_cast<std::size_t>(r)]);
}

} // namespace

int TLinkPaneWidgets::FittingRows(bool table) const {
    return fittingRows(table ? f_.StrgTabLink : f_.StrgLink);
}

TLinkPaneView &TFormBooks::LinkPaneView() {
    return *linkView_;
}

TProgressDisplay &TFormBooks::ProgressDisplay() {
    return *linkView_;
}

void TFormBooks::createLinkPaneLogic() {
    linkView_ = std::make_unique<TLinkPaneWidgets>(*this);
    // The panel's caption stands before the progress bar; the label of the
    // further databases moves to the panel of its own.
    LabelPanelForTotal = new QLabel(PanelForTotal);
    LabelPanelForTotal->setObjectName("LabelPanelForTotal");
    static_cast<QHBoxLayout *>(PanelForTotal->layout())->insertWidget(0, LabelPanelForTotal, 1);
    auto *left = new QHBoxLayout(PanelForTotalLeft);
    left->setContentsMargins(2, 0, 0, 0);
    left->addWidget(LabelPanelForTotalDBN);

    connect(StrG1, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { StrG1SelectCell(StrG1, column, row); });
    connect(StrgTab, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { StrG1SelectCell(StrgTab, column, row); });
    connect(TimerScroll, &QTimer::timeout, this, &TFormBooks::TimerScrollTimer);
    connect(ToolButtonIntRupt, &QToolButton::clicked, this, &TFormBooks::ToolButtonIntRuptClick);
    linkView_->KeepCorLinkVisibility();
    linkView_->KeepDelLinkVisibility();
    createDatabasePanel();
    createLinkPaging();

    // The key field searches a second after the last change; the timer is
    // started by a change only, never by the window's creation.
    FindKeyLinkTimer->setInterval(1000);
    connect(FindKeyLinkTimer, &QTimer::timeout, this, &TFormBooks::FindKeyLinkTimerTimer);
    connect(FindKeyLink, &QLineEdit::textChanged, this, &TFormBooks::FindKeyLinkChange);
    FindKeyLink->installEventFilter(this);
}

void TFormBooks::showLinkEditButton(bool shown) {
    ToolButtonCorLink->setVisible(shown);
    linkView_->KeepCorLinkVisibility();
}

void TFormBooks::showLinkDeleteButton(bool shown) {
    ToolButtonDelLink->setVisible(shown);
    linkView_->KeepDelLinkVisibility();
}

void TFormBooks::ToolButtonIntRuptClick() {
    RaiseCalculationInterrupt(state_);
}

void TFormBooks::StrG1SelectCell(TMyAdvStringGrid *sender, int /*column*/, int row) {
    if (requestRunning() || !LinkSelectionAttached)
        return;
    ClearLinkPaneForSelection(state_);
    ToolButtonFilial->hide();
    ToolBarIntrupt->hide();
    BranchDialog().SetItemIndex(0);
    for (int r = 1; r < MNUStringGrid->RowCount(); ++r)
        MNUStringGrid->SetCellText(0, r, {});
    if (sender != StrG1 && sender != StrgTab)
        return;
    StatusBarLink->ShowDesignText(2);
    PanelForTotalLeft->hide();
    emptyMaskRows(kLinkMaskRow);
    TStringList answer;
    RequestFormatRecord(state_.CurrentPaneRecord().DbName, 1, "&uf('+1'),", answer);
    state_.CurrentPane = kLinkPane;
    for (TMyAdvStringGrid *grid : {StrgLink, StrgTabLink}) {
        if (!grid->isVisible())
            continue;
        for (int r = grid == StrgLink ? 0 : 1; r < grid->RowCount(); ++r)
            for (int c = 0; c < grid->ColCount(); ++c) {
                grid->SetCellText(c, r, {});
                if (c <= 1)
                    grid->SetObject(c, r, 0);
            }
    }
    // A provision view shown is released by the new selection: the refill
    // fills the link table's own columns.
    const bool viewShown = (ToolButtonKum->isVisible() && ToolButtonKum->isChecked()) ||
                           (ToolButton693->isVisible() && ToolButton693->isChecked());
    if (ToolButtonKum->isVisible())
        ToolButtonKum->setChecked(false);
    if (ToolButton693->isVisible())
        ToolButton693->setChecked(false);
    if (viewShown)
        restoreLinkColumns();
    LabelLinkTitDop->hide();
    const std::string link = DatabaseOfItem(ComboBoxLink->currentText());
    if (state_.DatabaseList.IndexOf(link) >= 0) {
        TimerScroll->stop();
        TimerScroll->setInterval(state_.Link.RefillDelay);
        TimerScroll->start();
    }
    state_.Views.LeftSelectedRow = row;
    state_.Link.RefillDelay = 100;
}

void TFormBooks::TimerScrollTimer() {
    if (requestRunning()) {
        TimerScroll->start();
        return;
    }
    LinkSelectionAttached = true;
    TimerScroll->stop();
    TMyAdvStringGrid *grid = StrgTab->isVisible() ? StrgTab : StrG1;
    if (!state_.Settings.On(Key("ListOpen")))
        return;
    FillLinkPane(grid, nullptr);
    // The brief list may be shown sorted right away.
    if (state_.Settings.On(Key("AccessSortOnce")) && StrgLink->isVisible()) {
        state_.Link.BriefComplete = false;
        LoadLinkBriefForSort(0, 1);
    }
    state_.CurrentPane = kLeftPane;
}

void TFormBooks::FillLinkPane(TMyAdvStringGrid *grid, const TStringList *dbList) {
    if (requestRunning())
        return;
    state_.CurrentPane = kLinkPane;
    // The similar documents' table bears that command's column titles: the
    // link item's table is filled under its own again.
    if (state_.Link.SimilarRecords && !state_.Views.LinkColumns.empty())
        showLinkColumns();
    const TGridAdapter left(grid);
    ::FillLinkPane(state_, *linkView_, left, grid == StrgTab, grid->Row(), dbList,
                   DatabaseOfItem(ComboBoxLink->currentText()), ComboBoxSchType1->currentIndex());
}

void TFormBooks::ShowLinkTotals() {
    TMyAdvStringGrid *grid = StrG1->isVisible() ? StrG1 : StrgTab;
    const QString rowText = grid->Cells(grid == StrG1 ? 2 : 1, grid->Row());
    ::ShowLinkTotals(state_, *linkView_, ComboBoxSchType1->currentIndex(), rowText);
}

// A table that holds its whole result keeps its chosen row in view, where its
// bar stands, when its rows' room changes: the next step of the bar or of the
// wheel goes on from that row.
void TFormBooks::keepChosenLinkRowInView() {
    const TLinkPaneState &link = state_.Link;
    if (!StrgTabLink->isVisible() || !(link.ProvisionTable || link.SpecialTable) ||
        StrgTabLink->Row() <= 1)
        return;
    StrgTabLink->scrollTo(
        StrgTabLink->model()->index(StrgTabLink->Row(), std::max(0, StrgTabLink->Col())));
}

// Fits the link grids to their panel and reads the page again from its first
// row when the grid has grown; the main panel's width is kept.
void TFormBooks::PanelLinkResize() {
    state_.Settings.SetInt(Key("SaveMainPanelWidth"), MainPanel->width());
    if (!linkView_ || resizingLink_ || requestRunning())
        return;
    resizingLink_ = true;
    const int pane = state_.CurrentPane;
    state_.CurrentPane = kLinkPane;
    TLinkPaneState &link = state_.Link;
    TEntryContext &record = state_.Pane(kLinkPane);
    if (StrgTabLink->isVisible()) {
        TGridAdapter grid(StrgTabLink);
        const QFontMetrics metrics(StrgTabLink->font());
        const int columns = StrgTabLink->ColCount();
        const int clientWidth = StrgTabLink->viewport()->width();
        std::vector<int> widths(static_cast<std::size_t>(columns));
        std::vector<bool> titled(static_cast<std::size_t>(columns));
        // The similar documents' table is described by its own worksheet,
        // every other table by the link item's (or the provision view's).
        const std::vector<TTableColumn> &described =
            link.SimilarRecords ? link.SimilarColumns : state_.Views.LinkColumns;
        // A provision table's columns are named by its own worksheet, whose
        // names stand in its title cells.
        const bool ownTitles = link.ProvisionTable;
        for (int k = 0; k < columns; ++k) {
            widths[static_cast<std::size_t>(k)] = StrgTabLink->columnWidth(k);
            // A column without a description keeps its width.
            titled[static_cast<std::size_t>(k)] =
                k >= 1 && !StrgTabLink->Cells(k, 0).isEmpty() &&
                (ownTitles || k <= static_cast<int>(described.size()));
            if (titled[static_cast<std::size_t>(k)])
                widths[static_cast<std::size_t>(k)] =
                    metrics.horizontalAdvance(
                        ownTitles ? StrgTabLink->Cells(k, 0)
                                  : AnsiToWide(described[static_cast<std::size_t>(k - 1)].Title)) +
                    5;
        }
        const bool kumDown = ToolButtonKum->isVisible() && ToolButtonKum->isChecked();
        if (link.ProvisionTable || link.SpecialTable) {
            widths = FittedColumnWidths(widths, titled, clientWidth, 0);
            // A title wraps at its blanks, so no column shrinks below the
            // longest word of its title.
            for (int k = 1; k < columns; ++k) {
                if (!titled[static_cast<std::size_t>(k)])
                    continue;
                int word = 0;
                for (const QString &part : StrgTabLink->Cells(k, 0).split(u' ', Qt::SkipEmptyParts))
                    word = std::max(word, metrics.horizontalAdvance(part));
                int &width = widths[static_cast<std::size_t>(k)];
                width = std::max(width, word + 8);
            }
            if (link.ProvisionTable && link.SplitColumn < columns) {
                widths[1] += widths[static_cast<std::size_t>(link.SplitColumn)] - 1;
                widths[static_cast<std::size_t>(link.SplitColumn)] = 1;
            }
            for (int k = 0; k < columns; ++k)
                StrgTabLink->setColumnWidth(k, widths[static_cast<std::size_t>(k)]);
            if (columns > 2 && fittingRows(StrgTabLink) > 1) {
                applyRowHeights(StrgTabLink, true);
                // A row whose texts wrap into more lines (a long title or
                // total) grows to show them whole.
                const QAbstractItemView *view = StrgTabLink;
                for (int r = 0; r < StrgTabLink->RowCount(); ++r)
                    StrgTabLink->setRowHeight(
                        r, std::max(StrgTabLink->rowHeight(r), view->sizeHintForRow(r)));
                if (kumDown && link.SeparatorRow > 0)
                    StrgTabLink->setRowHeight(link.SeparatorRow, 2);
            }
            {
                // The program's own setting of the bar moves no row and
                // activates no pane: that is the user's scroll alone. The bar
                // stays on the chosen row, as it follows it when the row moves.
                const QSignalBlocker quiet(LinkScrollBar);
                LinkScrollBar->setMaximum(std::max(0, StrgTabLink->RowCount() - 2));
                LinkScrollBar->setValue(std::max(0, StrgTabLink->Row() - 1));
            }
            // A computed table's bar is enabled while rows lie out of view.
            if (link.ProvisionTable && !LinkScrollBar->isHidden())
                showProvisionScrollBar();
            keepChosenLinkRowInView();
        } else {
            const int fit = fittingRows(StrgTabLink);
            StrgTabLink->SetRowCount(fit + 1);
            if (fit > 1) {
                for (int r = 1; r < StrgTabLink->RowCount(); ++r)
                    if (StrgTabLink->Cells(0, r) != QLatin1String("2"))
                        StrgTabLink->SetCellText(0, r,
                                                 state_.Marks[kLinkPane].MarkedMfns.IndexOf(
                                                     StrgTabLink->Objects(0, r)) >= 0 &&
                                                         StrgTabLink->Objects(0, r) != 0
                                                     ? QStringLiteral("1")
                                                     : QString());
                if (!described.empty()) {
                    std::vector<bool> widen(titled.size(), true);
                    widen[0] = false;
                    long long sum = 0;
                    for (const int w : widths)
                        sum += w;
                    if (sum < clientWidth)
                        widths = FittedColumnWidths(widths, widen, clientWidth, 0);
                    if (kumDown && link.SplitColumn < columns)
                        widths[static_cast<std::size_t>(link.SplitColumn)] = 1;
                    for (int k = 0; k < columns; ++k)
                        StrgTabLink->setColumnWidth(k, widths[static_cast<std::size_t>(k)]);
                }
                // The grid keeps one row more than fits while the page is
                // read; the heights are those of the rows that fit.
                if (columns > 2)
                    applyRowHeights(StrgTabLink, true, fit);
            }
            StrgTabLink->SetRowCount(std::max(2, fit));
            StrgTabLink->SetFixedRows(1);
            const int last = StrgTabLink->RowCount() - 1;
            if (StrgTabLink->Objects(1, last) >= record.TableRows.Count() - 1) {
                for (int r = link.HitCount + 1; r <= last; ++r) {
                    grid.ClearRowTexts(r);
                    grid.SetObject(0, r, 0);
                }
            } else {
                ::FillLinkTablePage(state_, grid, StrgTabLink->Objects(1, 1), link.Query,
                                    link.TableFilter, link.KeyPrefix + state_.Views.LinkRowFormat);
            }
            LinkTabNextButton->setEnabled(StrgTabLink->Objects(1, last) >= 1);
            LinkTabPrevButton->setEnabled(StrgTabLink->Objects(1, 1) >= 1);
            if (state_.Views.LinkKeySearch && LinkTabNextButton->isEnabled()) {
                PanelLinkKey->show();
            } else {
                PanelLinkKey->hide();
                state_.Views.LinkKeySearch = false;
            }
            const QSignalBlocker quiet(FindKeyLink);
            FindKeyLink->clear();
        }
    } else {
        TGridAdapter grid(StrgLink);
        // Columns 2, 3 and 5 carry data only; column 4 the analogue marks.
        if (StrgLink->RowCount() > 0) {
            for (int c : {2, 3, 5})
                StrgLink->setColumnHidden(c, true);
            StrgLink->setColumnWidth(4, 28);
            StrgLink->setColumnWidth(1, StrgLink->viewport()->width() - StrgLink->columnWidth(0) -
                                            StrgLink->columnWidth(4) - 2);
        }
        const int fit = fittingRows(StrgLink);
        if (fit > 1) {
            StrgLink->SetRowCount(fit);
            applyRowHeights(StrgLink, false);
        }
        const TStringList *dbList = link.DatabaseList.IsEmpty() ? nullptr : &link.DatabaseList;
        const std::string format = link.KeyPrefix + link.BriefFormat;
        if (record.BriefLines.Count() >= 1 && record.BriefLines.Count() < StrgLink->RowCount()) {
            ::FillLinkBriefPage(state_, grid, 0, link.Query, dbList, format);
            setBriefBarPosition(0);
        } else {
            ::FillLinkBriefPage(state_, grid, StrgLink->Objects(1, 1), link.Query, dbList, format);
        }
        if (record.BriefLines.Count() < StrgLink->RowCount())
            for (int r = record.BriefLines.Count() + 1; r < StrgLink->RowCount(); ++r) {
                grid.ClearRowTexts(r);
                for (int c : {0, 1, 2, 5})
                    grid.SetObject(c, r, 0);
            }
        if (StrgLink->RowCount() - 1 < link.HitCount) {
            BriefRecScrollBar->setEnabled(true);
            PanelLinkKey->setVisible(state_.Views.LinkBriefSortColumn > 0);
        } else {
            BriefRecScrollBar->setEnabled(false);
            PanelLinkKey->hide();
            state_.Views.LinkKeySearch = false;
        }
    }
    // The provision header follows the columns it stands over.
    if (StrgTabLink->isVisible() && HeaderKKO->isVisible() && HeaderKKO->height() > 0)
        layoutProvisionHeader();
    state_.CurrentPane = pane;
    resizingLink_ = false;
}

// Paging of the left and right panes: the paged views' grids and delegates,
// the scroll bars and the auto-repeat buttons beside the grids, the key search
// under each pane, the fitting of the grids to their panels and the link
// refill that moving in the left pane schedules.
#include "FormBooks.h"
#include "PaneWidgets.h"
#include "StatusPanels.h"
#include "WindowsColors.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "controls/HintComboBox.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ScrollActions.h"
#include "controls/WindowHelpers.h"
#include "main/PaneDatabase.h"
#include "server/WaitForm.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <functional>
#include <utility>

namespace {

constexpr TScrollCodes kPaneScrollCodes{kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom};

// Hands every move of a pane's scroll bar to its scroll handler, whose answer
// is the thumb's new position: the bar's actions (arrows, page clicks, keys,
// the wheel, "Top" and "Bottom" of its menu) by their scroll codes; the
// thumb's release and any other change of the value (the menu's "Scroll
// here") as a go-to. The windows set the bars with their signals blocked.
class TPaneScrollRoute : public QObject {
public:
    TPaneScrollRoute(QScrollBar *bar, std::function<int(int, int)> handler)
        : QObject(bar), bar_(bar), handler_(std::move(handler)) {
        connect(bar, &QScrollBar::actionTriggered, this, &TPaneScrollRoute::actionTriggered);
        connect(bar, &QScrollBar::sliderReleased, this,
                [this] { answer(kGoTo, bar_->sliderPosition()); });
        connect(bar, &QScrollBar::valueChanged, this, &TPaneScrollRoute::valueChanged);
    }

private:
    void answer(int code, int position) { bar_->setSliderPosition(handler_(code, position)); }

    void actionTriggered(int action) {
        // Top and bottom start from where the thumb was: they move no view.
        const int code = ScrollActionCode(action, kPaneScrollCodes);
        if (code == kTop || code == kBottom)
            answer(code, bar_->value());
        else if (code >= 0)
            answer(code, bar_->sliderPosition());
        // The bar takes the thumb's position as its value after this signal.
        actionValue_ = bar_->sliderPosition() != bar_->value();
    }

    void valueChanged(int value) {
        if (std::exchange(actionValue_, false) || bar_->isSliderDown())
            return;
        answer(kGoTo, value);
    }

    QScrollBar *bar_;
    std::function<int(int, int)> handler_;
    // The value change that follows an action is the action's own.
    bool actionValue_ = false;
};

// Rows of the default height that fit in the grid's client area.
int rowsThatFit(const TMyAdvStringGrid *grid) {
    const int height = std::max(1, grid->verticalHeader()->defaultSectionSize());
    return grid->viewport()->height() / height;
}

// Rows fully shown below the fixed rows.
int visibleRows(const TMyAdvStringGrid *grid) {
    return std::max(0, rowsThatFit(grid) - grid->FixedRows());
}

// Every row the default height, then the leftover pixels one by one from row 0.
void fillRowHeights(TMyAdvStringGrid *grid) {
    const int height = std::max(1, grid->verticalHeader()->defaultSectionSize());
    int leftover = grid->viewport()->height() - height * grid->RowCount();
    for (int r = 0; r < grid->RowCount(); ++r)
        grid->setRowHeight(r, height + (leftover-- > 0 ? 1 : 0));
}

// Columns from 1 as wide as their titles + 5, the leftover width spread over
// all but the last, which takes the rest less 1.
void fitTableColumns(TMyAdvStringGrid *grid) {
    const QFontMetrics metrics(grid->font());
    int sum = grid->columnWidth(0) + 1;
    for (int c = 1; c < grid->ColCount(); ++c) {
        grid->setColumnWidth(c, metrics.horizontalAdvance(grid->Cells(c, 0)) + 5);
        sum += grid->columnWidth(c) + 1;
    }
    const int client = grid->viewport()->width();
    if (grid->ColCount() < 2 || sum >= client)
        return;
    const int extra = (client - sum) / std::max(1, grid->ColCount() - 1);
    for (int c = 1; c < grid->ColCount() - 1; ++c)
        grid->setColumnWidth(c, grid->columnWidth(c) + extra);
    const int last = grid->ColCount() - 1;
    grid->setColumnWidth(last, grid->columnWidth(last) + client - sum -
                                   extra * (grid->ColCount() - 2) - 1);
}

// The term list's columns: marks 20, counts 40, the term and the menu text share the rest.
void fitTermColumns(TMyAdvStringGrid *grid) {
    grid->setColumnWidth(0, 20);
    grid->setColumnWidth(1, 40);
    const int client = grid->viewport()->width();
    const int fixed = grid->columnWidth(0) + grid->columnWidth(1);
    if (grid->columnWidth(3) < 2)
        grid->setColumnWidth(2, std::max(0, client - fixed - grid->columnWidth(3) - 3));
    else
        grid->setColumnWidth(3, std::max(0, client - fixed - grid->columnWidth(2) - 3));
}

// Watches a widget's resizes.
class TResizeWatch : public QObject {
public:
    TResizeWatch(QWidget *widget, std::function<void()> onResize)
        : QObject(widget), onResize_(std::move(onResize)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize) {
            // Filters see the resize before the widget's layout places the
            // children: place them first, so the handler measures the grids
            // at their new size.
            const auto *widget = static_cast<QWidget *>(watched);
            if (QLayout *layout = widget->layout())
                layout->setGeometry(widget->contentsRect());
            onResize_();
        }
        return false;
    }

private:
    std::function<void()> onResize_;
};

} // namespace

bool RequestRunning() {
    return WaitForm && WaitForm->RequestRunning();
}

void ShowScrollBar(QScrollBar *bar, const TDictionScrollBar &state) {
    const QSignalBlocker block(bar);
    bar->setRange(state.Min, std::max(state.Min, state.Max));
    bar->setValue(state.Position);
    bar->setEnabled(state.Enabled);
}

void TFormBooks::createPaneViews() {
    panes_ = new TPaneWidgets(this);
    TPaneViewsState &v = state_.Views;
    v.LeftTerms.Grid = &panes_->LeftTerms;
    v.LeftTable.Grid = &panes_->LeftTable;
    v.RightTerms.Grid = &panes_->RightTerms;
    v.RightTable.Grid = &panes_->RightTable;
    v.LeftTerms.SelectCell = [this] { leftSelectionChanged(); };
    v.LeftTerms.SelectedRow = [this] { return state_.Views.LeftSelectedRow; };

    const auto scroll = [this](QScrollBar *bar, int (TFormBooks::*handler)(int, int)) {
        new TPaneScrollRoute(bar, [this, handler](int code, int position) {
            return (this->*handler)(code, position);
        });
        WheelStepsLines(bar);
    };
    scroll(DictionScrollBar, &TFormBooks::DictionScrollBarScroll);
    scroll(DictionScrollBar2, &TFormBooks::DictionScrollBar2Scroll);
    scroll(StrgTabScrollBar, &TFormBooks::StrgTabScrollBarScroll);
    scroll(StrgTab2ScrollBar, &TFormBooks::StrgTab2ScrollBarScroll);

    connect(TabNextButton, &QToolButton::clicked, this, &TFormBooks::TabNextButtonClick);
    connect(TabPrevButton, &QToolButton::clicked, this, &TFormBooks::TabPrevButtonClick);
    connect(DictionNextButton, &QToolButton::clicked, this, &TFormBooks::DictionNextButtonClick);
    connect(DictionPrevButton, &QToolButton::clicked, this, &TFormBooks::DictionPrevButtonClick);
    connect(TabNextButton2, &QToolButton::clicked, this, &TFormBooks::TabNextButton2Click);
    connect(TabPrevButton2, &QToolButton::clicked, this, &TFormBooks::TabPrevButton2Click);
    connect(DictionNextButton2, &QToolButton::clicked, this, &TFormBooks::DictionNextButton2Click);
    connect(DictionPrevButton2, &QToolButton::clicked, this, &TFormBooks::DictionPrevButton2Click);

    connect(FindKeyEdit, &QLineEdit::textChanged, this, [this] {
        if (!panes_->Silent)
            FindKeyEditChange();
    });
    connect(FindKeyEditTimer, &QTimer::timeout, this, &TFormBooks::FindKeyEditTimerTimer);
    connect(FindKeyEdit2, &QLineEdit::textChanged, this, [this] {
        if (!panes_->Silent)
            FindKeyEdit2Change();
    });
    connect(panes_->RightKeyTimer, &QTimer::timeout, this, &TFormBooks::FindKeyEdit2Change);
    connect(ComboBoxSchType1, &QComboBox::activated, this, &TFormBooks::ComboBoxSchType1Change);
    connect(ComboBoxSchType2, &QComboBox::activated, this, &TFormBooks::ComboBoxSchType2Change);
    // A change of the top row or of the left column, up and down or sideways.
    for (QScrollBar *bar : {StrgTab->verticalScrollBar(), StrgTab->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &TFormBooks::StrgTabTopLeftChanged);
    for (QScrollBar *bar : {StrgTab2->verticalScrollBar(), StrgTab2->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &TFormBooks::StrgTab2TopLeftChanged);
    connect(StrgTab2, &QTableWidget::currentCellChanged, this,
            [this](int row) { StrgTab2SelectCell(row); });
    // The mark column (and the provision table's one-pixel split column) is
    // narrower than the style's smallest section.
    for (TMyAdvStringGrid *grid : {StrG1, StrG2, StrgTab, StrgTab2, StrgTabLink})
        grid->horizontalHeader()->setMinimumSectionSize(0);
    // The term lists show exactly one page of the view, their columns fitted
    // to the width: scroll bars of their own would only narrow the page.
    for (TMyAdvStringGrid *terms : {StrG1, StrG2}) {
        terms->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        terms->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The grid also changes its width without its panel (the paging
        // buttons beside it come and go).
        new TResizeWatch(terms->viewport(), [terms] { fitTermColumns(terms); });
    }
    new TResizeWatch(PanelForDic1, [this] { PanelForDic1Resize(); });
    new TResizeWatch(PanelForDic2, [this] { PanelForDic2Resize(); });
}

// The views' scroll bars and buttons shown by their widgets, and a read's
// failure reported once.
void TFormBooks::showView(const TDictionContext &view) {
    const TPaneViewsState &v = state_.Views;
    QScrollBar *bar = nullptr;
    QToolButton *prev = nullptr;
    QToolButton *next = nullptr;
    if (&view == &v.LeftTerms) {
        bar = DictionScrollBar;
        prev = DictionPrevButton;
        next = DictionNextButton;
    } else if (&view == &v.RightTerms) {
        bar = DictionScrollBar2;
        prev = DictionPrevButton2;
        next = DictionNextButton2;
    } else if (&view == &v.LeftTable) {
        bar = StrgTabScrollBar;
        prev = TabPrevButton;
        next = TabNextButton;
    } else {
        bar = StrgTab2ScrollBar;
        prev = TabPrevButton2;
        next = TabNextButton2;
    }
    if (view.FreeKey) {
        prev->setEnabled(view.PrevEnabled);
        next->setEnabled(view.NextEnabled);
    } else {
        ShowScrollBar(bar, view.ScrollBar);
    }
    reportViewError(const_cast<TDictionContext &>(view));
}

void TFormBooks::reportViewError(TDictionContext &view) {
    ReportDictionError(view, QStringLiteral("Ошибка при обращении к БД "));
}

// Where the left pane's selection reaches the link pane: the row is
// remembered and the link refill is scheduled.
void TFormBooks::leftSelectionChanged() {
    TMyAdvStringGrid *grid = StrgTab->isVisible() ? StrgTab : StrG1;
    // The link pane is cleared and its refill scheduled (FormBooksLink.cpp).
    StrG1SelectCell(grid, grid->Col(), grid->Row());
}

void TFormBooks::scheduleLinkRefill(int interval) {
    TimerScroll->stop();
    TimerScroll->setInterval(interval);
    TimerScroll->start();
}

void TFormBooks::emptyKeyEdit(QLineEdit *edit) {
    if (edit->text().isEmpty())
        return;
    panes_->Silent = true;
    edit->clear();
    panes_->Silent = false;
}

void TFormBooks::StrgTabTopLeftChanged() {
    if (!RequestRunning())
        ActivatePaneColours(kLeftPane);
}

int TFormBooks::StrgTabScrollBarScroll(int code, int position) {
    // The table reads nothing during another window's request: its thumb
    // goes back to where the rows are.
    if (RequestRunning())
        return state_.Views.LeftTable.ScrollBar.Position;
    TDictionContext &view = state_.Views.LeftTable;
    const int column = StrgTab->Col();
    const int result = ScrollDictionTable(view, code, position);
    showView(view);
    if (result > 0 && result < StrgTab->RowCount())
        StrgTab->FocusCell(std::max(0, column), result);
    ActivatePaneColours(kLeftPane);
    ToolButtonMove2->hide();
    ToolButtonMove->setVisible(state_.Settings.On(Key("AccessMove")) &&
                               !state_.Views.LeftToRight.Format.empty());
    emptyKeyEdit(FindKeyEdit);
    StrgTab->setFocus();
    return result;
}

int TFormBooks::DictionScrollBarScroll(int code, int position) {
    // Another window's request would refuse the view's read and leave the
    // list empty: the bar does nothing and its thumb goes back to the view.
    if (RequestRunning())
        return state_.Views.LeftTerms.ScrollBar.Position;
    StrG1->setFocus();
    ToolButtonMove->setVisible(state_.Settings.On(Key("AccessMove")) &&
                               !state_.Views.LeftToRight.Format.empty());
    ToolButtonMove2->hide();
    TDictionContext &view = state_.Views.LeftTerms;
    const int result = ScrollDictionViewMy(view, code, position);
    showView(view);
    emptyKeyEdit(FindKeyEdit);
    ActivatePaneColours(kLeftPane);
    (StrgTab->isVisible() ? StrgTab : StrG1)->viewport()->update();
    return result;
}

void TFormBooks::TabNextButtonClick() {
    if (RequestRunning())
        return;
    TDictionContext &view = state_.Views.LeftTable;
    ScrollDictionTable(view, kLineDown, StrgTabScrollBar->value());
    showView(view);
    emptyKeyEdit(FindKeyEdit);
    ActivatePaneColours(kLeftPane);
    scheduleLinkRefill(100);
    StrgTab->setFocus();
}

void TFormBooks::TabPrevButtonClick() {
    if (RequestRunning())
        return;
    TDictionContext &view = state_.Views.LeftTable;
    ScrollDictionTable(view, kLineUp, StrgTabScrollBar->value());
    showView(view);
    emptyKeyEdit(FindKeyEdit);
    ActivatePaneColours(kLeftPane);
    scheduleLinkRefill(200);
    StrgTab->setFocus();
}

void TFormBooks::DictionNextButtonClick() {
    if (RequestRunning())
        return;
    TDictionContext &view = state_.Views.LeftTerms;
    ScrollDictionViewMy(view, kLineDown, DictionScrollBar->value());
    showView(view);
    emptyKeyEdit(FindKeyEdit);
    ActivatePaneColours(kLeftPane);
    scheduleLinkRefill(100);
    StrG1->setFocus();
}

void TFormBooks::DictionPrevButtonClick() {
    if (RequestRunning())
        return;
    TDictionContext &view = state_.Views.LeftTerms;
    ScrollDictionViewMy(view, kLineUp, DictionScrollBar->value());
    showView(view);
    emptyKeyEdit(FindKeyEdit);
    ActivatePaneColours(kLeftPane);
    scheduleLinkRefill(200);
    StrG1->setFocus();
}

// A key typed while a request runs is searched once the request has ended:
// the timer keeps firing until then.
void TFormBooks::FindKeyEditChange() {
    FindKeyEditTimer->stop();
    if (FindKeyEditTimer->interval() == 0)
        FindKeyEditTimerTimer();
    else
        FindKeyEditTimer->start();
}

void TFormBooks::FindKeyEditTimerTimer() {
    TPaneViewsState &v = state_.Views;
    if (RequestRunning() || v.LeftTable.Reading || v.LeftTerms.Reading) {
        FindKeyEditTimer->start();
        return;
    }
    FindKeyEditTimer->stop();
    v.LeftFilter.Clear();
    if (locateSearchPane(wideToUtf8(FindKeyEdit->text())))
        FindKeyEdit->setFocus();
}

bool TFormBooks::locateSearchPane(const std::string &key) {
    TPaneViewsState &v = state_.Views;
    const bool table = StrgTab->isVisibleTo(PanelLeft);
    const QString before = table ? StrgTab->Cells(1, 1) : StrG1->Cells(2, 1);
    if (table) {
        LocateDictionTableTerm(v.LeftTable, key);
        showView(v.LeftTable);
        StrgTab->FocusCell(std::max(1, StrgTab->Col()), 1);
        if (StrgTab->Cells(1, 1) != before)
            leftSelectionChanged();
    } else {
        if (!state_.Settings.On(Key("DictionFast")) && !DictionScrollBar->isEnabled())
            return false;
        LocateDictionTermMy(v.LeftTerms, key);
        showView(v.LeftTerms);
        if (StrG1->Cells(2, 1) != before)
            leftSelectionChanged();
    }
    return true;
}

TFormBooks::TSearchPanePlace TFormBooks::searchPanePlace() const {
    const bool table = StrgTab->isVisibleTo(PanelLeft);
    const TMyAdvStringGrid *grid = table ? StrgTab : StrG1;
    return {grid->Cells(table ? 1 : 2, 1), grid->Row()};
}

// The page that begins at the remembered first cell, then the remembered row:
// the user is back on the term or record the command started from, also when
// it lay on a later page.
void TFormBooks::returnSearchPane(const TSearchPanePlace &place) {
    panes_->Silent = true;
    FindKeyEdit->setText(place.FirstCell);
    panes_->Silent = false;
    FindKeyEditTimer->stop();
    locateSearchPane(wideToUtf8(place.FirstCell));
    FindKeyEdit->setFocus();
    TMyAdvStringGrid *grid = StrgTab->isVisibleTo(PanelLeft) ? StrgTab : StrG1;
    if (place.Row > 0 && place.Row < grid->RowCount())
        grid->FocusCell(std::max(1, grid->Col()), place.Row);
    emptyKeyEdit(FindKeyEdit);
}

void TFormBooks::PanelForDic1Resize() {
    TPaneViewsState &v = state_.Views;
    // The rows the grid gains or loses, and the page read for the new size,
    // move the selection: the link pane hears of it only at the end, when the
    // row the user had is no longer there.
    const bool attached = LinkSelectionAttached;
    LinkSelectionAttached = false;
    if (StrgTab->isVisibleTo(PanelLeft)) {
        const int fit = rowsThatFit(StrgTab);
        const int currentRow = StrgTab->Row();
        StrgTab->SetRowCount(std::max(2, fit));
        StrgTab->SetFixedRows(1);
        const TIntList &marked = state_.Marks[kLeftPane].MarkedMfns;
        for (int r = 1; r < StrgTab->RowCount(); ++r)
            if (StrgTab->Objects(0, r) > 0)
                StrgTab->SetCellText(0, r,
                                     marked.IndexOf(StrgTab->Objects(0, r)) >= 0 ||
                                             v.LeftTable.AllMarked == 1
                                         ? QStringLiteral("1")
                                         : QString());
        fitTableColumns(StrgTab);
        if (StrgTab->RowCount() > 2 && StrgTab->ColCount() > 2 && fit > 1)
            fillRowHeights(StrgTab);
        if (!v.LeftTable.RecordPortion.IsEmpty() && !v.LeftTable.Reading) {
            const int keep = v.LeftTable.KeepRow;
            v.LeftTable.KeepRow = 2;
            LocateDictionTableTerm(v.LeftTable, {});
            v.LeftTable.KeepRow = keep;
            showView(v.LeftTable);
        }
        // The page kept its first record: the row the user had still shows
        // the same record while it fits.
        if (currentRow >= 1 && StrgTab->RowCount() > 1)
            StrgTab->FocusCell(std::max(1, StrgTab->Col()),
                               std::min(currentRow, StrgTab->RowCount() - 1));
        v.LeftSelectedRow = -1;
        StrgTabScrollBar->setEnabled(StrgTab->RowCount() - 1 >= visibleRows(StrgTab));
        LinkSelectionAttached = attached;
        // A computed provision table stays: a refill would throw it away.
        if (StrgTab->Row() != currentRow && !ToolButtonKum->isChecked() &&
            !state_.Link.ProvisionTable)
            leftSelectionChanged();
        StrgTabScrollBar->raise();
    } else {
        const int currentRow = StrG1->Row();
        fitTermColumns(StrG1);
        StrG1->SetCellText(1, 0, MessageTable().Message(709));
        const int fit = rowsThatFit(StrG1);
        if (fit > 1) {
            StrG1->SetRowCount(fit);
            fillRowHeights(StrG1);
            TDictionContext &terms = v.LeftTerms;
            // More rows than the terms held from row 1 on, while the list may
            // go on: the page is found again from row 1's term, which keeps
            // the place and reads on to fill the new rows. Otherwise the rows
            // show what the view holds and nothing is read.
            const bool shortOfTerms = terms.FirstShown >= 0 && terms.WholeList != 1 &&
                                      terms.Portion.Count() - terms.FirstShown < fit - 1;
            if (shortOfTerms && !RequestRunning()) {
                const bool prevEnabled = terms.PrevEnabled;
                LocateDictionTermMy(terms, terms.Portion[terms.FirstShown]);
                // Row 1 is where it was: so is the way back.
                if (terms.FreeKey)
                    terms.PrevEnabled = prevEnabled;
                showView(terms);
                if (currentRow >= 1)
                    StrG1->FocusCell(std::max(1, StrG1->Col()),
                                     std::min(currentRow, StrG1->RowCount() - 1));
            } else {
                RedrawDictionView(terms);
            }
            // Rows lost or gained can hide terms or show them all: the bar
            // (and with it the key search) follows what the rows show now.
            UpdateDictionScrollEnabled(terms);
            showView(terms);
        }
        LinkSelectionAttached = attached;
        if (StrG1->Row() != currentRow)
            leftSelectionChanged();
    }
}

// The right pane: its moves never reach the link pane.

void TFormBooks::TabNextButton2Click() {
    if (RequestRunning())
        return;
    TDictionContext &view = state_.Views.RightTable;
    ScrollDictionTable(view, kLineDown, StrgTab2ScrollBar->value());
    showView(view);
    emptyKeyEdit(FindKeyEdit2);
    ActivatePaneColours(kRightPane);
    StrgTab2->setFocus();
}

void TFormBooks::TabPrevButton2Click() {
    if (RequestRunning())
        return;
    TDictionContext &view = state_.Views.RightTable;
    ScrollDictionTable(view, kLineUp, StrgTab2ScrollBar->value());
    showView(view);
    emptyKeyEdit(FindKeyEdit2);
    ActivatePaneColours(kRightPane);
    StrgTab2->setFocus();
}

void TFormBooks::DictionNextButton2Click() {
    if (RequestRunning())
        return;
    TDictionContext &view = state_.Views.RightTerms;
    ScrollDictionViewMy(view, kLineDown, DictionScrollBar2->value());
    showView(view);
    emptyKeyEdit(FindKeyEdit2);
    ActivatePaneColours(kRightPane);
    StrG2->viewport()->update();
    StrG2->setFocus();
}

void TFormBooks::DictionPrevButton2Click() {
    if (RequestRunning())
        return;
    TDictionContext &view = state_.Views.RightTerms;
    ScrollDictionViewMy(view, kLineUp, DictionScrollBar2->value());
    showView(view);
    emptyKeyEdit(FindKeyEdit2);
    ActivatePaneColours(kRightPane);
    StrG2->viewport()->update();
    StrG2->setFocus();
}

int TFormBooks::DictionScrollBar2Scroll(int code, int position) {
    // As the search pane's bar: nothing while another window's request runs.
    if (RequestRunning())
        return state_.Views.RightTerms.ScrollBar.Position;
    StrG2->setFocus();
    TDictionContext &view = state_.Views.RightTerms;
    const int result = ScrollDictionViewMy(view, code, position);
    showView(view);
    emptyKeyEdit(FindKeyEdit2);
    ActivatePaneColours(kRightPane);
    (StrgTab2->isVisible() ? StrgTab2 : StrG2)->viewport()->update();
    return result;
}

int TFormBooks::StrgTab2ScrollBarScroll(int code, int position) {
    if (RequestRunning())
        return state_.Views.RightTable.ScrollBar.Position;
    TDictionContext &view = state_.Views.RightTable;
    const int column = StrgTab2->Col();
    const int result = ScrollDictionTable(view, code, position);
    showView(view);
    if (result >= 1 && result <= StrgTab2->RowCount() - 1)
        StrgTab2->FocusCell(std::max(0, column), result);
    ActivatePaneColours(kRightPane);
    StrgTab2->setFocus();
    return result;
}

// The selection keeps to its rows when the grid scrolls.
void TFormBooks::StrgTab2TopLeftChanged() {
    ActivatePaneColours(kRightPane);
    StrgTab2->viewport()->update();
    TPaneViewsState &v = state_.Views;
    const int top = StrgTab2->TopRow();
    const int before = v.RightTopRow;
    const int current = StrgTab2->Row();
    const int moved = current + top - before;
    if ((before > top && top < current) || (top > before && moved - top < visibleRows(StrgTab2)))
        StrgTab2->FocusCell(std::max(0, StrgTab2->Col()),
                            std::clamp(moved, 1, std::max(1, StrgTab2->RowCount() - 1)));
    v.RightTopRow = top;
}

// The right key is searched at every change, and once a running request has
// ended when it was typed meanwhile.
void TFormBooks::FindKeyEdit2Change() {
    TPaneViewsState &v = state_.Views;
    v.RightFilter.Clear();
    panes_->RightKeyTimer->stop();
    if (RequestRunning() || v.RightTable.Reading || v.RightTerms.Reading) {
        panes_->RightKeyTimer->start();
        return;
    }
    const std::string key = wideToUtf8(FindKeyEdit2->text());
    if (StrgTab2->isVisible()) {
        LocateDictionTableTerm(v.RightTable, key);
        showView(v.RightTable);
        StrgTab2->FocusCell(std::max(1, StrgTab2->Col()), 1);
        v.RightTopRow = StrgTab2->TopRow();
    } else if (DictionScrollBar2->isEnabled() || v.RightTerms.FreeKey) {
        LocateDictionTermMy(v.RightTerms, key);
        showView(v.RightTerms);
        StrG2->FocusCell(std::max(1, StrG2->Col()), 1);
    }
}

void TFormBooks::PanelForDic2Resize() {
    TPaneViewsState &v = state_.Views;
    if (StrgTab2->isVisibleTo(PanelRight)) {
        const int fit = rowsThatFit(StrgTab2);
        StrgTab2->SetRowCount(std::max(2, fit));
        StrgTab2->SetFixedRows(1);
        const TIntList &marked = state_.Marks[kRightPane].MarkedMfns;
        for (int r = 1; r < StrgTab2->RowCount(); ++r)
            if (StrgTab2->Objects(0, r) > 0)
                StrgTab2->SetCellText(0, r,
                                      marked.IndexOf(StrgTab2->Objects(0, r)) >= 0 ||
                                              v.RightTable.AllMarked == 1
                                          ? QStringLiteral("1")
                                          : QString());
        fitTableColumns(StrgTab2);
        if (StrgTab2->RowCount() > 2 && StrgTab2->ColCount() > 2 && fit > 1)
            fillRowHeights(StrgTab2);
        if (!v.RightTable.RecordPortion.IsEmpty() && !v.RightTable.Reading) {
            const int keep = v.RightTable.KeepRow;
            v.RightTable.KeepRow = 2;
            LocateDictionTableTerm(v.RightTable, {});
            v.RightTable.KeepRow = keep;
            showView(v.RightTable);
        }
        v.RightSelectedRow = -1;
        const QSignalBlocker block(StrgTab2ScrollBar);
        if (visibleRows(StrgTab2) < StrgTab2->RowCount() - 1) {
            StrgTab2ScrollBar->setEnabled(true);
            StrgTab2ScrollBar->setRange(0, v.RightHitCount);
            StrgTab2ScrollBar->setPageStep(std::max(1, v.RightHitCount - 1));
        } else {
            StrgTab2ScrollBar->setEnabled(false);
        }
    } else {
        fitTermColumns(StrG2);
        StrG2->SetCellText(1, 0, MessageTable().Message(709));
        const int fit = rowsThatFit(StrG2);
        if (fit > 1) {
            StrG2->SetRowCount(fit);
            fillRowHeights(StrG2);
        }
        const QString first = StrG2->Cells(2, 1);
        if (!first.isEmpty() && !v.RightTerms.Reading) {
            if (FindKeyEdit2->text() == first)
                FindKeyEdit2Change();
            else
                FindKeyEdit2->setText(first);
            emptyKeyEdit(FindKeyEdit2);
        }
        // After the page is found again for the new rows: the bar (and with
        // it the key search) follows what the rows show now.
        if (fit > 1) {
            UpdateDictionScrollEnabled(v.RightTerms);
            showView(v.RightTerms);
        }
    }
}

void TFormBooks::StrgTab2SelectCell(int row) {
    state_.Views.RightSelectedRow = row;
}

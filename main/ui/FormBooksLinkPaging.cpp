// Paging and title sorting of the link pane (main/LinkPaging.h): the link
// table's step buttons with their timer, the brief list's scroll bar, the
// page and arrow keys of both grids, the whole table's scroll bar, and the
// title clicks that sort the brief list or the table.
#include "FormBooks.h"
#include "FormBooksLinkView.h"
#include "PaneWidgets.h"

#include "common/Codecs.h"
#include "common/StringList.h"
#include "common/TextUtils.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ScrollActions.h"
#include "controls/WindowHelpers.h"
#include "main/LinkPaging.h"
#include "main/ui/GridAdapter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>

namespace {

TLinkGridKey linkKey(int key) {
    switch (key) {
    case Qt::Key_PageUp:
        return TLinkGridKey::PageUp;
    case Qt::Key_PageDown:
        return TLinkGridKey::PageDown;
    case Qt::Key_Up:
        return TLinkGridKey::Up;
    case Qt::Key_Down:
        return TLinkGridKey::Down;
    default:
        return TLinkGridKey::Other;
    }
}

constexpr TScrollCodes kBriefScrollCodes{kBriefLineUp,   kBriefLineDown, kBriefPageUp,
                                         kBriefPageDown, kBriefTop,      kBriefBottom};

// Hands every move of the brief list's scroll bar to the window: the bar's
// actions (arrows, page clicks, the wheel, "Top" and "Bottom" of its menu) by
// their scroll codes with the thumb where the list is; the thumb's release and
// any other change of the value (the menu's "Scroll here") as a move of the
// thumb; and every change of the value to the change handler. The window moves
// the thumb itself with the bar's signals blocked.
class TBriefScrollRoute : public QObject {
public:
    TBriefScrollRoute(QScrollBar *bar, std::function<int(int, int)> scroll,
                      std::function<void()> change)
        : QObject(bar), bar_(bar), scroll_(std::move(scroll)), change_(std::move(change)) {
        connect(bar, &QScrollBar::actionTriggered, this, &TBriefScrollRoute::actionTriggered);
        connect(bar, &QScrollBar::sliderReleased, this,
                [this] { answer(kBriefThumb, bar_->sliderPosition()); });
        connect(bar, &QScrollBar::valueChanged, this, &TBriefScrollRoute::valueChanged);
    }

private:
    void answer(int code, int position) { bar_->setSliderPosition(scroll_(code, position)); }

    void actionTriggered(int action) {
        const int code = ScrollActionCode(action, kBriefScrollCodes);
        if (code >= 0)
            answer(code, bar_->value());
        // The bar takes the thumb's position as its value after this signal.
        actionValue_ = bar_->sliderPosition() != bar_->value();
    }

    void valueChanged(int value) {
        change_();
        if (std::exchange(actionValue_, false) || bar_->isSliderDown())
            return;
        answer(kBriefThumb, value);
    }

    QScrollBar *bar_;
    std::function<int(int, int)> scroll_;
    std::function<void()> change_;
    // The value change that follows an action is the action's own.
    bool actionValue_ = false;
};

} // namespace

void TFormBooks::createLinkPaging() {
    connect(LinkTabNextButton, &QAbstractButton::clicked, this,
            &TFormBooks::LinkTabNextButtonClick);
    connect(LinkTabPrevButton, &QAbstractButton::clicked, this,
            &TFormBooks::LinkTabPrevButtonClick);
    connect(NextButtonTimer, &QTimer::timeout, this, &TFormBooks::NextButtonTimerTimer);
    new TBriefScrollRoute(
        BriefRecScrollBar,
        [this](int code, int position) { return BriefRecScrollBarScroll(code, position); },
        [this] { BriefRecScrollBarChange(); });
    WheelStepsLines(BriefRecScrollBar);
    connect(LinkScrollBar, &QScrollBar::valueChanged, this, &TFormBooks::LinkScrollBarScroll);
    // The wheel over such a table turns its bar (FormBooks.cpp).
    StrgTabLink->viewport()->installEventFilter(this);
    // The whole table's scroll bar follows the selection.
    connect(StrgTabLink, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!LinkScrollBar->isVisible() || row < 1)
            return;
        const QSignalBlocker quiet(LinkScrollBar);
        LinkScrollBar->setValue(row - 1);
    });
}

// A computed provision table and a special table (a table built whole, the
// similar documents) hold their whole result and move in their grid alone:
// paging them with the link query would write other rows over them. The
// current values are a paged table of the link query (read with the view's
// row format) and page as the link table does.
bool TFormBooks::linkViewsOwnPaging() const {
    return (ToolButtonKum->isVisible() && ToolButtonKum->isChecked()) ||
           state_.Link.ProvisionTable || state_.Link.SpecialTable;
}

void TFormBooks::LinkTabNextButtonClick() {
    if (RequestRunning() || linkViewsOwnPaging())
        return;
    // A held button clicks every 32 ms: restarting the step's timer at each
    // click would hold the step back until the release.
    if (!NextButtonTimer->isActive())
        NextButtonTimer->start();
    if (PanelLinkKey->isVisible()) {
        const QSignalBlocker quiet(FindKeyLink);
        FindKeyLink->clear();
    }
}

void TFormBooks::NextButtonTimerTimer() {
    NextButtonTimer->stop();
    if (RequestRunning() || linkViewsOwnPaging())
        return;
    TGridAdapter grid(StrgTabLink);
    const TLinkTablePaging paging = StepLinkTable(state_, grid, true);
    showLinkTableStep(paging.Previous, paging.Next);
}

void TFormBooks::LinkTabPrevButtonClick() {
    if (RequestRunning() || linkViewsOwnPaging())
        return;
    TGridAdapter grid(StrgTabLink);
    const TLinkTablePaging paging = StepLinkTable(state_, grid, false);
    showLinkTableStep(paging.Previous, paging.Next);
}

// The buttons and colours after a move of the link table.
void TFormBooks::showLinkTableStep(bool previous, bool next) {
    LinkTabNextButton->setEnabled(next);
    LinkTabPrevButton->setEnabled(previous);
    if (PanelLinkKey->isVisible()) {
        const QSignalBlocker quiet(FindKeyLink);
        FindKeyLink->clear();
    }
    ActivatePaneColours(kLinkPane);
    StrgTabLink->viewport()->update();
    StrgTabLink->setFocus();
}

// What every move of the brief list begins with: the list focused, the key
// field emptied, the move buttons shown as the search items allow.
void TFormBooks::beginLinkBriefMove() {
    StrgLink->setFocus();
    if (PanelLinkKey->isVisible() && !FindKeyLink->text().isEmpty()) {
        const QSignalBlocker quiet(FindKeyLink);
        FindKeyLink->clear();
    }
    showMoveButtons();
    state_.CurrentPane = kLinkPane;
}

int TFormBooks::BriefRecScrollBarScroll(int code, int position) {
    beginLinkBriefMove();
    if (RequestRunning())
        return position;
    TGridAdapter grid(StrgLink);
    const int result = ScrollLinkBrief(state_, grid, code, position);
    showLinkBriefMove(result);
    return result;
}

void TFormBooks::BriefRecScrollBarChange() {
    ActivatePaneColours(kLinkPane);
    showMoveButtons();
    StrgLink->setFocus();
}

// The thumb put where the program's own move of the list left it: the change
// handler runs as for any change of the value, the list is not filled again.
void TFormBooks::setBriefBarPosition(int position) {
    const int before = BriefRecScrollBar->value();
    {
        const QSignalBlocker quiet(BriefRecScrollBar);
        BriefRecScrollBar->setValue(position);
    }
    if (BriefRecScrollBar->value() != before)
        BriefRecScrollBarChange();
}

void TFormBooks::showLinkBriefMove(int position) {
    {
        const QSignalBlocker quiet(BriefRecScrollBar);
        BriefRecScrollBar->setValue(position);
    }
    ActivatePaneColours(kLinkPane);
    if (PanelLinkKey->isVisible() && FindKeyLink->isVisible())
        FindKeyLink->setFocus();
    StrgLink->setFocus();
    StrgLink->viewport()->update();
}

void TFormBooks::LinkScrollBarScroll(int position) {
    if (RequestRunning())
        return;
    StrgTabLink->setFocus();
    state_.CurrentPane = kLinkPane;
    if (position + 1 < StrgTabLink->RowCount())
        StrgTabLink->FocusCell(std::max(0, StrgTabLink->Col()), position + 1);
    ActivatePaneColours(kLinkPane);
    StrgTabLink->viewport()->update();
}

bool TFormBooks::StrgLinkKeyDown(int key) {
    if (RequestRunning())
        return true;
    state_.CurrentPane = kLinkPane;
    TGridAdapter grid(StrgLink);
    int position = BriefRecScrollBar->value();
    if (!LinkBriefKey(state_, grid, linkKey(key), position))
        return false;
    beginLinkBriefMove();
    showLinkBriefMove(position);
    return true;
}

bool TFormBooks::StrgTabLinkKeyDown(int key) {
    if (RequestRunning())
        return true;
    state_.CurrentPane = kLinkPane;
    // A table that holds its whole result moves in the grid alone; its scroll
    // bar follows the selection.
    if (linkViewsOwnPaging())
        return false;
    TGridAdapter grid(StrgTabLink);
    TLinkTablePaging paging;
    if (!LinkTableKey(state_, grid, linkKey(key), paging))
        return false;
    if (PanelLinkKey->isVisible()) {
        const QSignalBlocker quiet(FindKeyLink);
        FindKeyLink->clear();
    }
    LinkTabNextButton->setEnabled(paging.Next);
    LinkTabPrevButton->setEnabled(paging.Previous);
    StrgTabLink->viewport()->update();
    return true;
}

// A title click on the brief list sorts it.
bool TFormBooks::StrgLinkMouseDown(int column, int row) {
    if (row != 0 || column != 1 || RequestRunning())
        return false;
    LoadLinkBriefForSort(row, column);
    return true;
}

void TFormBooks::LoadLinkBriefForSort(int row, int column) {
    if (row != 0 || column != 1)
        return;
    const TScopedWaitCursor hourglass;
    TGridAdapter grid(StrgLink);
    if (!SortLinkBrief(state_, grid))
        return;
    ToolButtonBuf->show();
    StrgLink->viewport()->update();
    const int rows = StrgLink->RowCount() - 1;
    if (state_.Link.HitCount > rows) {
        const QSignalBlocker quiet(BriefRecScrollBar);
        BriefRecScrollBar->setEnabled(true);
        BriefRecScrollBar->setRange(0, state_.Link.HitCount - 1);
        BriefRecScrollBar->setPageStep(std::max(1, rows - 1));
        BriefRecScrollBar->setValue(0);
        PanelLinkKey->show();
        const QSignalBlocker quietKey(FindKeyLink);
        FindKeyLink->clear();
    } else {
        BriefRecScrollBar->setEnabled(false);
        PanelLinkKey->hide();
        state_.Views.LinkSortColumn = 0;
    }
}

// A title click on the link table sorts the paged table by the column; on a
// special table it shows the table's text.
bool TFormBooks::StrgTabLinkMouseDown(int column, int row) {
    if (row != 0 || RequestRunning())
        return false;
    TLinkPaneState &link = state_.Link;
    if (link.SpecialTable) {
        if (subsystems_.Viewer) {
            TStringList lines;
            if (link.SimilarRecords) {
                // The similar documents' lines are held by the search pane,
                // which ran their searches: the text is read from the rows
                // shown, a line a row with its cells separated by tabs.
                for (int r = StrgTabLink->FixedRows(); r < StrgTabLink->RowCount(); ++r) {
                    QStringList cells;
                    for (int c = 1; c < StrgTabLink->ColCount(); ++c)
                        cells << StrgTabLink->Cells(c, r);
                    while (!cells.isEmpty() && cells.last().isEmpty())
                        cells.removeLast();
                    if (!cells.isEmpty())
                        lines.Append(wideToUtf8(cells.join(QLatin1Char('\t'))));
                }
            } else {
                for (const auto &line : state_.Pane(kLinkPane).TableRows) {
                    const std::string text = ReplaceAllText(line.text, "&&&&&", "\t");
                    lines.Append(text.substr(text.starts_with('\t') ? 1 : 0));
                }
            }
            subsystems_.Viewer->ShowText(lines);
        }
        return true;
    }
    if (column < 1 || (ToolButtonKum->isVisible() && ToolButtonKum->isChecked()) ||
        link.ProvisionTable || link.HitCount <= 0)
        return false;
    const TScopedWaitCursor hourglass;
    TGridAdapter grid(StrgTabLink);
    const bool sorted = SortLinkTable(state_, grid, column, &ProgressDisplay());
    if (sorted) {
        StrgTabLink->FocusCell(std::max(1, StrgTabLink->Col()), 1);
        const int last = StrgTabLink->RowCount() - 1;
        LinkTabNextButton->setEnabled(last >= 1 && StrgTabLink->Objects(0, last) > 0);
        LinkTabPrevButton->setEnabled(false);
        BitBtnNoSelLinkClick();
        if (LinkTabNextButton->isEnabled()) {
            PanelLinkKey->show();
        } else {
            PanelLinkKey->hide();
            state_.Views.LinkSortColumn = 0;
        }
        const QSignalBlocker quiet(FindKeyLink);
        FindKeyLink->clear();
        StrgTabLink->viewport()->update();
    }
    PanelForTotal->hide();
    PanelForTotalLeft->hide();
    ProgressDisplay().HideProgress();
    return true;
}

#include "entry/ui/TermPager.h"

#include "controls/MyAdvStringGrid.h"
#include "controls/ScrollActions.h"
#include "controls/WindowHelpers.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <utility>

void FitGridRows(TMyAdvStringGrid *grid) {
    const int height = grid->viewport()->height();
    const int rowHeight = std::max(1, grid->verticalHeader()->defaultSectionSize());
    const int rows = std::max(2, height / rowHeight);
    grid->SetRowCount(rows);
    const int left = std::max(0, height - rows * rowHeight);
    for (int r = 0; r < rows; ++r)
        grid->setRowHeight(r, rowHeight + (r < left ? 1 : 0));
}

namespace {

constexpr TScrollCodes kTermScrollCodes{TTermPager::LineUp, TTermPager::LineDown,
                                        TTermPager::PageUp, TTermPager::PageDown,
                                        TTermPager::Top,    TTermPager::Bottom};

// Hands every move of a dictionary page's scroll bar to its view: the bar's
// actions (arrows, page clicks, keys, "Top" and "Bottom" of its menu) by
// their scroll codes, the thumb's release and any other change of the value
// (the menu's "Scroll here") as a go-to. The view's owner sets the bar back
// with its signals blocked.
class TTermScrollRoute : public QObject {
public:
    TTermScrollRoute(QScrollBar *bar, QObject *context,
                     std::function<void(int code, int position)> scroll)
        : QObject(context), bar_(bar), scroll_(std::move(scroll)) {
        connect(bar, &QScrollBar::actionTriggered, this, &TTermScrollRoute::actionTriggered);
        connect(bar, &QScrollBar::sliderReleased, this,
                [this] { scroll_(TTermPager::GoTo, bar_->sliderPosition()); });
        connect(bar, &QScrollBar::valueChanged, this, &TTermScrollRoute::valueChanged);
    }

private:
    void actionTriggered(int action) {
        // Top and bottom start from where the thumb was: they move no view,
        // only give the thumb the view's position back.
        const int code = ScrollActionCode(action, kTermScrollCodes);
        if (code == TTermPager::Top || code == TTermPager::Bottom)
            scroll_(code, bar_->value());
        else if (code >= 0)
            scroll_(code, 0);
        // The bar takes the thumb's position as its value after this signal.
        actionValue_ = bar_->sliderPosition() != bar_->value();
    }

    void valueChanged(int value) {
        if (std::exchange(actionValue_, false) || bar_->isSliderDown())
            return;
        scroll_(TTermPager::GoTo, value);
    }

    QScrollBar *bar_;
    std::function<void(int, int)> scroll_;
    // The value change that follows an action is the action's own.
    bool actionValue_ = false;
};

} // namespace

void ConnectTermScrollBar(QScrollBar *bar, QObject *context,
                          std::function<void(int code, int position)> scroll) {
    // The bar's value only estimates the position: a wheel notch steps a line.
    WheelStepsLines(bar);
    new TTermScrollRoute(bar, context, std::move(scroll));
}

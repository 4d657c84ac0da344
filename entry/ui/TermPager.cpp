#include "entry/ui/TermPager.h"

#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

void FitGridRows(TMyAdvStringGrid *grid) {
    const int height = grid->viewport()->height();
    const int rowHeight = std::max(1, grid->verticalHeader()->defaultSectionSize());
    const int rows = std::max(2, height / rowHeight);
    grid->SetRowCount(rows);
    const int left = std::max(0, height - rows * rowHeight);
    for (int r = 0; r < rows; ++r)
        grid->setRowHeight(r, rowHeight + (r < left ? 1 : 0));
}

void ConnectTermScrollBar(QScrollBar *bar, QObject *context,
                          std::function<void(int code, int position)> scroll) {
    // The bar's value only estimates the position: a wheel notch steps a line.
    WheelStepsLines(bar);
    QObject::connect(bar, &QScrollBar::actionTriggered, context, [scroll](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            scroll(TTermPager::LineUp, 0);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            scroll(TTermPager::LineDown, 0);
            break;
        case QAbstractSlider::SliderPageStepSub:
            scroll(TTermPager::PageUp, 0);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            scroll(TTermPager::PageDown, 0);
            break;
        default:
            break;
        }
    });
    QObject::connect(bar, &QScrollBar::sliderReleased, context,
                     [bar, scroll] { scroll(TTermPager::GoTo, bar->sliderPosition()); });
}

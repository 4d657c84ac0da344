#include "entry/ui/TermPager.h"

#include "controls/MyAdvStringGrid.h"

#include <QHeaderView>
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

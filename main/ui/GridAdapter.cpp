/*
 * Forwards grid calls from shared table code to a TMyAdvStringGrid. The few calls that would
 * create cells for nothing, or act on indices out of range, are guarded.
 */
#include "GridAdapter.h"

#include "controls/MyAdvStringGrid.h"

#include <algorithm>

int TGridAdapter::ColCount() const {
    return grid_->ColCount();
}

void TGridAdapter::SetColCount(int count) {
    grid_->SetColCount(count);
}

int TGridAdapter::RowCount() const {
    return grid_->RowCount();
}

void TGridAdapter::SetRowCount(int count) {
    grid_->SetRowCount(count);
}

int TGridAdapter::FixedRows() const {
    return grid_->FixedRows();
}

void TGridAdapter::SetFixedRows(int count) {
    grid_->SetFixedRows(count);
}

QString TGridAdapter::Cells(int column, int row) const {
    return grid_->Cells(column, row);
}

// Empty text written over an existing item still goes through, so the old value is cleared.
void TGridAdapter::SetCell(int column, int row, const QString &text) {
    // An empty text needs no cell item.
    if (text.isEmpty() && !grid_->item(row, column))
        return;
    grid_->SetCellText(column, row, text);
}

int TGridAdapter::Objects(int column, int row) const {
    return grid_->Objects(column, row);
}

// A zero object is dropped when an index is negative or the cell has no item, so clearing objects
// across a table creates no items. A nonzero object is always handed on.
void TGridAdapter::SetObject(int column, int row, int object) {
    if (object == 0 && (row < 0 || column < 0 || !grid_->item(row, column)))
        return;
    grid_->SetObject(column, row, object);
}

void TGridAdapter::SetColWidth(int column, int width) {
    if (column >= 0 && column < grid_->ColCount())
        grid_->setColumnWidth(column, width);
}

int TGridAdapter::Col() const {
    return grid_->Col();
}

int TGridAdapter::Row() const {
    return grid_->Row();
}

// Keeps the current column when moving to another row, or uses column 0 when no cell is current
// (Col below 0). Rows outside the grid are ignored.
void TGridAdapter::SetRow(int row) {
    if (row >= 0 && row < grid_->RowCount())
        grid_->FocusCell(std::max(0, grid_->Col()), row);
}

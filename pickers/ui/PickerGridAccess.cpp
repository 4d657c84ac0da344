/*
 * Forwards each grid-interface call of a paged dictionary view to the picker's grid widget one to
 * one; only SetRow adds behaviour of its own.
 */
#include "pickers/ui/PickerGridAccess.h"

#include "controls/MyAdvStringGrid.h"

int TPickerGridAccess::ColCount() const {
    return grid_->ColCount();
}
void TPickerGridAccess::SetColCount(int count) {
    grid_->SetColCount(count);
}
int TPickerGridAccess::RowCount() const {
    return grid_->RowCount();
}
void TPickerGridAccess::SetRowCount(int count) {
    grid_->SetRowCount(count);
}
int TPickerGridAccess::FixedRows() const {
    return grid_->FixedRows();
}
void TPickerGridAccess::SetFixedRows(int count) {
    grid_->SetFixedRows(count);
}
QString TPickerGridAccess::Cells(int column, int row) const {
    return grid_->Cells(column, row);
}
void TPickerGridAccess::SetCell(int column, int row, const QString &text) {
    grid_->SetCellText(column, row, text);
}
int TPickerGridAccess::Objects(int column, int row) const {
    return grid_->Objects(column, row);
}
void TPickerGridAccess::SetObject(int column, int row, int object) {
    grid_->SetObject(column, row, object);
}
void TPickerGridAccess::SetColWidth(int column, int width) {
    // The width goes to the widget's table-view column width, not through a setter of the grid
    // class.
    grid_->setColumnWidth(column, width);
}
int TPickerGridAccess::Col() const {
    return grid_->Col();
}
int TPickerGridAccess::Row() const {
    return grid_->Row();
}
void TPickerGridAccess::SetRow(int row) {
    // A row outside the grid is ignored. The grid's current column is kept, or column 2 is taken
    // while no column is current (Col() below 0), so a view can set the row before any cell was
    // current.
    if (row >= 0 && row < grid_->RowCount())
        grid_->FocusCell(grid_->Col() < 0 ? 2 : grid_->Col(), row);
}

/*
 * Holds a grid in memory for TGridAccess. TGridModel keeps a text matrix and an object matrix,
 * both indexed [row][column], plus one width per column. Each cell access checks the range, so
 * reads outside give empty values and writes outside are dropped. TGridAccess's two shared helpers
 * work only through the virtual interface, so they also serve the widget grids.
 */
#include "GridAccess.h"

#include <algorithm>

int TGridAccess::DataRows() const {
    // max keeps the result at 0 when the fixed rows reach or pass the row count.
    return std::max(0, RowCount() - FixedRows());
}

void TGridAccess::ClearRowTexts(int row, int fromColumn) {
    // Goes through SetCell, so columns or rows outside the grid are skipped.
    for (int c = fromColumn; c < ColCount(); ++c)
        SetCell(c, row, QString());
}

TGridModel::TGridModel(int columns, int rows, int fixedRows)
    : columns_(std::max(0, columns)), fixedRows_(fixedRows),
      widths_(static_cast<std::size_t>(std::max(0, columns)), 64) {
    SetRowCount(rows);
}

void TGridModel::SetColCount(int count) {
    columns_ = std::max(0, count);
    const auto n = static_cast<std::size_t>(columns_);
    // Existing rows get new empty cells with object 0; cells past the new count are dropped.
    for (auto &row : texts_)
        row.resize(n);
    for (auto &row : objects_)
        row.resize(n, 0);
    widths_.resize(n, 64);
}

void TGridModel::SetRowCount(int count) {
    const auto n = static_cast<std::size_t>(std::max(0, count));
    // New rows are sized to the current column count.
    texts_.resize(n, std::vector<QString>(static_cast<std::size_t>(columns_)));
    objects_.resize(n, std::vector<int>(static_cast<std::size_t>(columns_), 0));
    // The current row is pulled back to the last row; a count of 0 gives -1.
    if (row_ >= count)
        row_ = count - 1;
}

QString TGridModel::Cells(int column, int row) const {
    if (!inside(column, row))
        return {};
    return texts_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TGridModel::SetCell(int column, int row, const QString &text) {
    if (inside(column, row))
        texts_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
}

int TGridModel::Objects(int column, int row) const {
    if (!inside(column, row))
        return 0;
    return objects_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TGridModel::SetObject(int column, int row, int object) {
    if (inside(column, row))
        objects_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = object;
}

void TGridModel::SetColWidth(int column, int width) {
    if (column >= 0 && column < columns_)
        widths_[static_cast<std::size_t>(column)] = width;
}

int TGridModel::ColWidth(int column) const {
    return column >= 0 && column < columns_ ? widths_[static_cast<std::size_t>(column)] : 0;
}

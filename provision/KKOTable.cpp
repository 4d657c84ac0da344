/*
 * Keeps the cell texts and the cell objects as two row-by-row vectors in Cells, with the column
 * count held apart in columns_ and the row count read from Cells. SetColCount resizes each
 * existing row and SetRowCount adds or drops rows at that width, so both vectors keep the same
 * shape. Each reader and writer checks its column and row first: reads out of range give empty
 * text or 0, and writes out of range are dropped.
 */
#include "provision/KKOTable.h"

#include <algorithm>

void TKKOTable::SetColCount(int count) {
    // A negative count gives no columns.
    columns_ = std::max(count, 0);
    const auto n = static_cast<std::size_t>(columns_);
    for (auto &row : Cells.texts)
        row.resize(n);
    for (auto &row : Cells.objects)
        row.resize(n);
}

void TKKOTable::SetRowCount(int count) {
    const auto rows = static_cast<std::size_t>(std::max(count, 0));
    const auto n = static_cast<std::size_t>(columns_);
    // Rows added here take the current width, with empty texts and 0 objects.
    Cells.texts.resize(rows, std::vector<QString>(n));
    Cells.objects.resize(rows, std::vector<int>(n, 0));
}

void TKKOTable::ClearAll() {
    for (int row = 0; row < RowCount(); ++row)
        ClearRow(row);
}

void TKKOTable::ClearRow(int row) {
    if (row < 0 || row >= RowCount())
        return;
    for (auto &text : Cells.texts[static_cast<std::size_t>(row)])
        text.clear();
    for (auto &object : Cells.objects[static_cast<std::size_t>(row)])
        object = 0;
}

QString TKKOTable::Cell(int column, int row) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= columns_)
        return {};
    return Cells.texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TKKOTable::SetCell(int column, int row, const QString &text) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= columns_)
        return;
    Cells.texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
}

int TKKOTable::Object(int column, int row) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= columns_)
        return 0;
    return Cells.objects[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TKKOTable::SetObject(int column, int row, int object) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= columns_)
        return;
    Cells.objects[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = object;
}

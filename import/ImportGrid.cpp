#include "import/ImportGrid.h"

#include <QStringLiteral>

namespace {
const QString kEmptyCell;
}

const QString &TImportGrid::Cell(int column, int row) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= cols_)
        return kEmptyCell;
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TImportGrid::SetCell(int column, int row, QString text) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= cols_)
        return;
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(text);
}

void TImportGrid::SetRowCount(int count) {
    if (count < 0)
        count = 0;
    rows_.resize(static_cast<std::size_t>(count), std::vector<QString>(static_cast<std::size_t>(cols_)));
}

void TImportGrid::SetColCount(int count) {
    if (count < 0)
        count = 0;
    cols_ = count;
    for (auto &row : rows_)
        row.resize(static_cast<std::size_t>(count));
}

void TImportGrid::Reset(int rows, int cols) {
    rows_.clear();
    cols_ = cols;
    SetRowCount(rows);
}

bool TImportGrid::HasMarks() const {
    for (int r = kImportFirstDataRow; r < RowCount(); ++r)
        if (IsMarked(r))
            return true;
    return false;
}

bool TImportGrid::ToggleMark(int row) {
    if (row < kImportFirstDataRow || row >= RowCount())
        return false;
    SetCell(0, row, IsMarked(row) ? QString() : QStringLiteral("1"));
    return true;
}

void TImportGrid::ClearMarks() {
    for (int r = kImportFirstDataRow; r < RowCount(); ++r)
        SetCell(0, r, QString());
}

bool TImportGrid::DeleteRow(int row) {
    if (row < kImportFirstDataRow || row >= RowCount())
        return false;
    rows_.erase(rows_.begin() + row);
    return true;
}

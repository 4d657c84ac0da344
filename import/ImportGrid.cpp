/*
 * A sparse grid for import data: each row is a vector of entries kept sorted by column, and absent
 * cells read as empty. SetCell keeps that order and drops entries set to empty text. Column 0 of
 * data rows holds "1" as a mark. Save and Restore keep the sizes and the rows before
 * kImportFirstDataRow.
 */
#include "import/ImportGrid.h"

#include <QStringLiteral>
#include <algorithm>

namespace {
const QString kEmptyCell;

// Binary search for the first entry at or past column, valid only because SetCell inserts new
// entries at this same spot.
template <typename Row> auto entryAt(Row &row, int column) {
    return std::lower_bound(row.begin(), row.end(), column,
                            [](const auto &entry, int c) { return entry.Column < c; });
}
} // namespace

// Out-of-range and absent cells return the shared empty string, so callers get a reference either
// way.
const QString &TImportGrid::Cell(int column, int row) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= cols_)
        return kEmptyCell;
    const Row &cells = rows_[static_cast<std::size_t>(row)];
    const auto at = entryAt(cells, column);
    return at != cells.end() && at->Column == column ? at->Text : kEmptyCell;
}

void TImportGrid::SetCell(int column, int row, QString text) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= cols_)
        return;
    Row &cells = rows_[static_cast<std::size_t>(row)];
    const auto at = entryAt(cells, column);
    const bool present = at != cells.end() && at->Column == column;
    if (text.isEmpty()) {
        if (present)
            cells.erase(at);
    } else if (present) {
        at->Text = std::move(text);
    } else {
        cells.insert(at, Entry{column, std::move(text)});
    }
}

void TImportGrid::SetRowCount(int count) {
    rows_.resize(static_cast<std::size_t>(std::max(count, 0)));
}

void TImportGrid::SetColCount(int count) {
    count = std::max(count, 0);
    // Shrinking erases every entry at or past the new count in each row.
    if (count < cols_)
        for (Row &cells : rows_)
            cells.erase(entryAt(cells, count), cells.end());
    cols_ = count;
}

void TImportGrid::Reset(int rows, int cols) {
    rows_.clear();
    cols_ = std::max(cols, 0);
    SetRowCount(rows);
}

// Data rows are not saved; Restore resizes first so the copied fixed rows replace the existing
// ones.
TImportGrid::Saved TImportGrid::Save() const {
    Saved saved;
    saved.rows_ = RowCount();
    saved.cols_ = cols_;
    const std::size_t fixed = std::min<std::size_t>(rows_.size(), kImportFirstDataRow);
    saved.fixed_.assign(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(fixed));
    return saved;
}

void TImportGrid::Restore(const Saved &saved) {
    SetRowCount(saved.rows_);
    SetColCount(saved.cols_);
    std::copy(saved.fixed_.begin(), saved.fixed_.end(), rows_.begin());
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

// Header rows cannot be deleted, and the rows below shift up by one.
bool TImportGrid::DeleteRow(int row) {
    if (row < kImportFirstDataRow || row >= RowCount())
        return false;
    rows_.erase(rows_.begin() + row);
    return true;
}

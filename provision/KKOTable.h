// The result table of the provision calculation in show mode: the cells and
// cell objects that the link pane's table grid shows (TMyAdvStringGrid::
// SetCells takes them as they are). Row 0 holds the titles; the objects carry
// the markers the grid's drawing reads (see the markers below).
#pragma once

#include "common/SortHelpers.h"

#include <QString>

// Cell objects of the result rows.
namespace kko {
inline constexpr int kRowMarkColumn2 = 3;   // column 2 of every record row
inline constexpr int kRowMarkColumn3 = 4;   // column 3 of every record row
inline constexpr int kAnalogueMarker = 8;   // column 7: the record is an analogue
inline constexpr int kNoSemesterMarker = 9; // column 7: outside the current half-year
inline constexpr int kElectronicMarker = 6; // column 6: an electronic resource's coefficient
inline constexpr int kTotalRowMarker = 5;   // column 5 of the total rows
} // namespace kko

class TKKOTable {
public:
    int RowCount() const { return Cells.RowCount(); }
    int ColCount() const { return columns_; }
    // Every row gets the new number of columns (new cells empty, object 0).
    void SetColCount(int count);
    // Rows added or removed at the end.
    void SetRowCount(int count);
    int AddRow() {
        SetRowCount(RowCount() + 1);
        return RowCount() - 1;
    }
    int FixedRows() const { return Cells.fixedRows; }
    void SetFixedRows(int count) { Cells.fixedRows = count; }
    // Every cell and object emptied; the rows stay.
    void ClearAll();
    void ClearRow(int row);

    // Cells outside the table read empty and are not written.
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString &text);
    int Object(int column, int row) const;
    void SetObject(int column, int row, int object);

    TGridCells Cells;

private:
    int columns_ = 0;
};

// The import grid: the table a file is read into, in Unicode. Row 0 holds the
// column names, row 1 the column numbers (the column's index minus 1), row 2
// the field labels, rows 3 on the data; column 0 is the mark column ("1"
// marks a data row), column 1 the number of the record or line that starts in
// the row, columns 2 on one source column each.
#pragma once

#include <QString>
#include <vector>

// The kind of file a grid was read from, in the order of the type choice.
enum class TImportKind { Xml = 0, Csv = 1, Excel = 2 };

inline constexpr int kImportFirstDataRow = 3;
inline constexpr int kImportLabelRow = 2;
inline constexpr int kImportFirstDataColumn = 2;

class TImportGrid {
public:
    TImportGrid() { Reset(3, 3); }

    int RowCount() const { return static_cast<int>(rows_.size()); }
    int ColCount() const { return cols_; }
    // Cells counted (column, row) from 0; outside the grid: empty text.
    const QString &Cell(int column, int row) const;
    // Writing outside the grid is ignored.
    void SetCell(int column, int row, QString text);
    void SetRowCount(int count);
    void SetColCount(int count);
    // Every cell emptied, the given size.
    void Reset(int rows, int cols);

    // A mark cell counts as marked when it is not empty. The loading commands
    // take only marked rows while any data row is marked.
    bool HasMarks() const;
    bool IsMarked(int row) const { return !Cell(0, row).isEmpty(); }
    // Toggles the mark of a data row; rows above the data change nothing.
    // True when the row was a data row.
    bool ToggleMark(int row);
    // Empties the mark cell of every data row.
    void ClearMarks();
    // Removes a data row: the later rows, marks included, move up by one.
    // False (nothing changed) for a row above the data or outside the grid.
    bool DeleteRow(int row);
    // Whether the row takes part in a load: with marks present only marked rows.
    bool RowTakesPart(int row, bool marksPresent) const {
        return !marksPresent || IsMarked(row);
    }

private:
    std::vector<std::vector<QString>> rows_;
    int cols_ = 0;
};

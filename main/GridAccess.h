// A grid as the main window's logic sees it: cells addressed (column, row)
// from 0, fixed rows included, each with a wide text and an integer object,
// the current cell, and column widths. The fills and the paged views of the
// panes write through this interface, so that they work on the window's grid
// widgets and, in the tests, on the plain in-memory grid below.
#pragma once

#include <QString>
#include <vector>

class TGridAccess {
public:
    virtual ~TGridAccess() = default;

    virtual int ColCount() const = 0;
    virtual void SetColCount(int count) = 0;
    virtual int RowCount() const = 0;
    // New rows are empty; rows cut off lose their cells.
    virtual void SetRowCount(int count) = 0;
    virtual int FixedRows() const = 0;
    virtual void SetFixedRows(int count) = 0;

    // Reading outside the grid gives an empty text and object 0; writing there
    // is ignored.
    virtual QString Cells(int column, int row) const = 0;
    virtual void SetCell(int column, int row, const QString &text) = 0;
    virtual int Objects(int column, int row) const = 0;
    virtual void SetObject(int column, int row, int object) = 0;

    virtual void SetColWidth(int column, int width) = 0;

    // The current cell (-1 when none).
    virtual int Col() const = 0;
    virtual int Row() const = 0;
    virtual void SetRow(int row) = 0;

    // The rows a page shows: the row count less the fixed rows, never below 0.
    int DataRows() const;
    // Empties the text of every cell of the row from the column on.
    void ClearRowTexts(int row, int fromColumn = 0);
};

// A grid held in memory: the model of a page without a widget.
class TGridModel : public TGridAccess {
public:
    TGridModel(int columns = 2, int rows = 2, int fixedRows = 1);

    int ColCount() const override { return columns_; }
    void SetColCount(int count) override;
    int RowCount() const override { return static_cast<int>(texts_.size()); }
    void SetRowCount(int count) override;
    int FixedRows() const override { return fixedRows_; }
    void SetFixedRows(int count) override { fixedRows_ = count; }

    QString Cells(int column, int row) const override;
    void SetCell(int column, int row, const QString &text) override;
    int Objects(int column, int row) const override;
    void SetObject(int column, int row, int object) override;

    void SetColWidth(int column, int width) override;
    int ColWidth(int column) const;

    int Col() const override { return col_; }
    void SetCol(int column) { col_ = column; }
    int Row() const override { return row_; }
    void SetRow(int row) override { row_ = row; }

private:
    bool inside(int column, int row) const {
        return column >= 0 && column < columns_ && row >= 0 && row < RowCount();
    }

    int columns_;
    int fixedRows_;
    std::vector<std::vector<QString>> texts_;
    std::vector<std::vector<int>> objects_;
    std::vector<int> widths_;
    int col_ = 0;
    int row_ = -1;
};

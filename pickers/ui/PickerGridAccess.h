// A picker's grid widget seen through the grid interface of the paged
// dictionary views (main/GridAccess.h), so that a view pages the widget's
// cells directly.
#pragma once

#include "main/GridAccess.h"

class TMyAdvStringGrid;

class TPickerGridAccess : public TGridAccess {
public:
    explicit TPickerGridAccess(TMyAdvStringGrid *grid) : grid_(grid) {}

    int ColCount() const override;
    void SetColCount(int count) override;
    int RowCount() const override;
    void SetRowCount(int count) override;
    int FixedRows() const override;
    void SetFixedRows(int count) override;
    QString Cells(int column, int row) const override;
    void SetCell(int column, int row, const QString &text) override;
    int Objects(int column, int row) const override;
    void SetObject(int column, int row, int object) override;
    void SetColWidth(int column, int width) override;
    int Col() const override;
    int Row() const override;
    void SetRow(int row) override;

private:
    TMyAdvStringGrid *grid_;
};

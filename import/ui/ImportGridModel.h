// An import grid shown in a table view: the fixed rows and columns drawn as
// headers inside the table, the mark column as a check picture, the label row
// on its own colour and editable, the data read only.
#pragma once

#include "import/ImportGrid.h"

#include <QAbstractTableModel>

class TImportGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TImportGridModel(TImportKind kind, QObject *parent = nullptr);

    TImportGrid &Grid() { return grid_; }
    const TImportGrid &Grid() const { return grid_; }
    // Call after the grid was changed outside the model.
    void Refresh();
    // The grid's mark and row commands, telling the view only of the cells
    // they change, so that its current cell and a press under way stay.
    bool ToggleMark(int row);
    void ClearMarks();
    bool DeleteRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A label was typed into the label row.
    void LabelEdited(int column);

private:
    TImportKind kind_;
    TImportGrid grid_;
};

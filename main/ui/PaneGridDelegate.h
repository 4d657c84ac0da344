// The item delegate of the six pane grids: after the grid's own painting of a
// cell it paints what the pane painting rules decide (main/GridPaint.h): mark
// pictures, the sort marker, shades and text colours.
#pragma once

#include "main/GridPaint.h"

#include <QStyledItemDelegate>
#include <functional>

class QColor;
class QPainter;
class QRect;
class TMyAdvStringGrid;

// The title picture of a mark column, centred in the cell.
void DrawMarkTitlePicture(QPainter *painter, const QRect &cell, const QColor &colour);

class TPaneGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // paintState gives the window's state the rules read, at each paint.
    TPaneGridDelegate(TPaneGrid kind, TMyAdvStringGrid *grid,
                      std::function<TGridPaintState()> paintState);

    TPaneGrid Kind() const { return kind_; }
    // The decision for a cell, as paint() takes it.
    TCellPaint Decide(int column, int row, bool selected) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    TPaneGrid kind_;
    TMyAdvStringGrid *grid_;
    std::function<TGridPaintState()> paintState_;
};

// Pictures of the record editor window's own list that other windows of the
// library lay in their grids by number, and the delegate that lays one in the
// title cell of a column.
#pragma once

#include "entry/ui/EntryGridLook.h"

class QPainter;
class QPoint;

// The side of every picture of the list, in pixels.
constexpr int kEditorPictureSide = 14;

// Draws picture `number` with its top left corner at `topLeft`, in `colour`:
// 44 heads a tick column (a ticked box), 50 a status column (a broader term
// over two narrower ones). Other numbers draw nothing.
void DrawEditorPicture(QPainter *painter, const QPoint &topLeft, int number, const QColor &colour);

// The title row's cell (row 0) of its column shows picture `number`, 2 pixels
// right and below the cell's corner, over the cell's own background; the rows
// below are drawn by `rows` (the grid's own drawing when null).
class TTitlePictureDelegate : public TPictureCellDelegate {
public:
    TTitlePictureDelegate(QObject *parent, int number, QAbstractItemDelegate *rows = nullptr)
        : TPictureCellDelegate(parent), number_(number), rows_(rows) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    int number_;
    QAbstractItemDelegate *rows_;
};

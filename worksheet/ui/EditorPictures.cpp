/*
 * Draws small fixed-size line pictures with a QPainter, and provides a delegate that lays one such
 * picture into row 0 of a column while the other rows go to another delegate or to the default
 * drawing.
 */
#include "worksheet/ui/EditorPictures.h"

#include <QPainter>

void DrawEditorPicture(QPainter *painter, const QPoint &topLeft, int number, const QColor &colour) {
    const int s = kEditorPictureSide;
    // save and restore keep the translation and the pens from leaking into the caller's painter.
    painter->save();
    // Without smoothing the thin lines stay sharp on every background.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->translate(topLeft);
    painter->setPen(QPen(colour, 1));
    switch (number) {
    // With s = 14 the box spans 1 to 12, and the tick runs from (3, 7) down to (5, 9) and then up
    // to (10, 4).
    case 44: {
        painter->drawRect(1, 1, s - 3, s - 3);
        painter->setPen(QPen(colour, 2));
        const QPoint knee(5, s - 5);
        painter->drawLine(QPoint(3, s / 2), knee);
        painter->drawLine(knee, QPoint(s - 4, 4));
        break;
    }
    case 50: {
        // The broader term on top, a stem down and two narrower terms off it.
        painter->fillRect(1, 1, 5, 4, colour);
        painter->drawLine(3, 5, 3, s - 3);
        painter->drawLine(3, 7, 7, 7);
        painter->drawLine(3, s - 3, 7, s - 3);
        painter->fillRect(8, 5, 5, 4, colour);
        painter->fillRect(8, s - 5, 5, 4, colour);
        break;
    }
    default:
        break;
    }
    painter->restore();
}

void TTitlePictureDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const {
    if (index.row() != 0) {
        if (rows_)
            rows_->paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background is painted without its text. The picture then goes on top, clipped to
    // the cell, in the palette's button text colour.
    paintWithoutText(painter, option, index);
    painter->save();
    painter->setClipRect(option.rect);
    DrawEditorPicture(painter, option.rect.topLeft() + QPoint(2, 2), number_,
                      option.palette.color(QPalette::ButtonText));
    painter->restore();
}

// Draws a tick box for the cells of a column that hold "1" (ticked) or "0"
// (unticked), as the multi-choice pickers show their rows; any other text is
// drawn as usual. The box sits on the row's own background, if it has one.
#pragma once

#include <QStyledItemDelegate>

class TTickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

/*
 * Draws the worksheet grids' special cells. SetTitleRowLookMy restyles the items of row 0 once.
 * The delegates decide each time a cell is painted: the current-name delegate reads the grid's
 * current row, the button delegate reads PressedRow and the mark delegate compares the text with
 * its mark. So whoever changes any of these must repaint the affected cells; MarkCurrentNameMy
 * does this for moves of the current cell.
 */
#include "entry/ui/EntryGridLook.h"

#include "controls/MyAdvStringGrid.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

void SetTitleRowLookMy(TMyAdvStringGrid *grid) {
    grid->SetFixedRowColor(kTitleRowGrey);
    for (int column = 0; column < grid->ColCount(); ++column)
        if (QTableWidgetItem *title = grid->CellItem(column, 0)) {
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            title->setForeground(QColor(Qt::white));
        }
}

void TCurrentNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const {
    const auto *grid = qobject_cast<const QTableWidget *>(option.widget);
    // Row 0 is the title row. Outside a QTableWidget the current row is unknown, so those cells
    // are drawn as usual.
    if (index.row() < 1 || !grid || index.row() != grid->currentRow()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QString name = cell.text.isEmpty() ? emptyName_ : cell.text;
    // With the text cleared, the style draws the background, selection and frame only, and the
    // bold name is drawn over them.
    cell.text.clear();
    QStyle *style = grid->style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, grid);
    QFont bold = cell.font;
    bold.setBold(true);
    // The 2-pixel inset applies on both sides, and a name wider than what remains is cut off with
    // an ellipsis.
    const QRect text = option.rect.adjusted(2, 0, -2, 0);
    // save and restore keep the bold font and black pen from carrying over to later cells painted
    // with the same painter.
    painter->save();
    painter->setFont(bold);
    painter->setPen(Qt::black);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(name, Qt::ElideRight, text.width()));
    painter->restore();
}

void MarkCurrentNameMy(TMyAdvStringGrid *grid, int nameColumn, const QString &emptyName) {
    // The grid parents the delegate, so the delegate lives as long as the grid.
    grid->setItemDelegateForColumn(nameColumn, new TCurrentNameDelegate(grid, emptyName));
    // Repainting the whole viewport redraws both the row that was left and the row that was
    // entered.
    QObject::connect(grid, &QTableWidget::currentCellChanged, grid->viewport(),
                     qOverload<>(&QWidget::update));
}

void TOccurrenceButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const {
    const QString number = index.data().toString();
    if (index.row() < 1 || number.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionButton button;
    button.rect = option.rect;
    button.text = number;
    button.palette = option.palette;
    button.fontMetrics = option.fontMetrics;
    // PressedRow is read at each paint, so a change shows only after the cell is repainted.
    button.state = QStyle::State_Enabled |
                   (index.row() == PressedRow ? QStyle::State_Sunken : QStyle::State_Raised);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

void DrawMarkPicture(QPainter *painter, const QRect &rect) {
    // A tick, without smoothing so that it stays sharp on every background.
    const int side = std::max(4, std::min({rect.width(), rect.height(), 12}) - 4);
    const QRect box(rect.left() + (rect.width() - side) / 2,
                    rect.top() + (rect.height() - side) / 2, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::black, 2));
    // The knee sits two fifths across and one pixel above the bottom: for side 8 it is 3 pixels
    // right of the box's left edge.
    const QPoint knee(box.left() + side * 2 / 5, box.bottom() - 1);
    painter->drawLine(QPoint(box.left() + 1, box.top() + side / 2), knee);
    painter->drawLine(knee, QPoint(box.right() - 1, box.top() + 1));
    painter->restore();
}

void TPictureCellDelegate::paintWithoutText(QPainter *painter, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    cell.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

void TMarkPictureDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const {
    // Only an exact match with the mark gets the picture; any other text is drawn normally.
    if (index.data().toString() != mark_) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    paintWithoutText(painter, option, index);
    DrawMarkPicture(painter, option.rect);
}

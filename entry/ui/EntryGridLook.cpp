#include "entry/ui/EntryGridLook.h"

#include "controls/MyAdvStringGrid.h"

#include <QPainter>

void SetTitleRowLookMy(TMyAdvStringGrid *grid) {
    grid->SetFixedColor(QColor(Qt::gray));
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
    if (index.row() < 1 || !grid || index.row() != grid->currentRow()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QString name = cell.text.isEmpty() ? emptyName_ : cell.text;
    cell.text.clear();
    QStyle *style = grid->style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, grid);
    QFont bold = cell.font;
    bold.setBold(true);
    const QRect text = option.rect.adjusted(2, 0, -2, 0);
    painter->save();
    painter->setFont(bold);
    painter->setPen(Qt::black);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(name, Qt::ElideRight, text.width()));
    painter->restore();
}

void MarkCurrentNameMy(TMyAdvStringGrid *grid, int nameColumn, const QString &emptyName) {
    grid->setItemDelegateForColumn(nameColumn, new TCurrentNameDelegate(grid, emptyName));
    QObject::connect(grid, &QTableWidget::currentCellChanged, grid->viewport(),
                     qOverload<>(&QWidget::update));
}

/*
 * Paints cells holding exactly "1" or "0" as a 13-pixel check-box indicator drawn by the
 * application style. The cell is filled first with its own background brush, or else the palette
 * base. Any other text gets the default painting.
 */
#include "controls/TickDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

void TTickDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const {
    const QString text = index.data().toString();
    if (text != QLatin1String("1") && text != QLatin1String("0")) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A row with a background of its own keeps it under the box.
    const QVariant background = index.data(Qt::BackgroundRole);
    painter->fillRect(option.rect, background.canConvert<QBrush>() &&
                                           background.value<QBrush>().style() != Qt::NoBrush
                                       ? background.value<QBrush>()
                                       : option.palette.base());
    QStyleOptionButton box;
    const int side = 13;
    // The box is centred in the cell. A centre of (50,10) puts it at (44,4), 13 by 13.
    box.rect =
        QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
    box.state =
        QStyle::State_Enabled | (text == QLatin1String("1") ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
}

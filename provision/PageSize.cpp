/*
 * Paper sizes of printed tables in tenths of a centimetre, with their names, and the exchange of
 * width and height for orientation, plus centimetre text and a locale switch.
 */
#include "PageSize.h"

#include <QLocale>
#include <clocale>
#include <utility>

const QList<TPaperSize> &PaperSizes() {
    static const QList<TPaperSize> sizes = {
        {QStringLiteral("A4"), 210, 297},     {QStringLiteral("A5"), 148, 210},
        {QStringLiteral("A6"), 105, 148},     {QStringLiteral("Folio"), 216, 280},
        {QStringLiteral("Quarto"), 216, 356}, {QStringLiteral("Другой"), 110, 230},
    };
    return sizes;
}

QStringList PaperSizeNames() {
    QStringList names;
    for (const TPaperSize &size : PaperSizes())
        names.append(size.name);
    return names;
}

void PaperSizeDimensions(int index, bool landscape, int &width, int &height) {
    const QList<TPaperSize> &sizes = PaperSizes();
    // An index outside the list, negative or too large, falls back to the last entry, "Другой".
    const TPaperSize &size = index >= 0 && index < sizes.size() ? sizes[index] : sizes.last();
    width = size.width;
    height = size.height;
    if (landscape)
        std::swap(width, height);
}

void OrientDimensions(bool landscape, int &width, int &height) {
    // Example: landscape with width 2100 and height 2970 swaps to 2970 by 2100; values that
    // already suit the orientation stay.
    if (landscape ? width < height : height < width)
        std::swap(width, height);
}

QString CentimetresText(int tenths) {
    const QString text = QString::number(tenths / 10.0, 'f', 1);
    // 297 gives "29.7" and 210 gives "21.0", which becomes "21".
    return text.endsWith(QStringLiteral(".0")) ? text.chopped(2) : text;
}

void UseDecimalPoint() {
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

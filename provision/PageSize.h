// Page set-up of printed tables: the paper sizes in tenths of a centimetre and
// the exchange of width and height by orientation.
#pragma once

#include <QString>
#include <QStringList>

struct TPaperSize {
    QString name;
    int width; // portrait, tenths of a centimetre
    int height;
};

// "A4", "A5", "A6", "Folio", "Quarto" and "Другой" (other), in this order.
const QList<TPaperSize> &PaperSizes();
QStringList PaperSizeNames();

// Width and height of paper size `index` (the last for an index outside the
// list), exchanged for landscape.
void PaperSizeDimensions(int index, bool landscape, int &width, int &height);

// Width and height exchanged when they do not suit the orientation: in
// landscape the width is the larger, in portrait the height.
void OrientDimensions(bool landscape, int &width, int &height);

// A length in tenths of a centimetre as centimetres with one decimal ("29.7",
// "21"), always with a decimal point.
QString CentimetresText(int tenths);

// Numbers print and parse with "." from now on, whatever the locale says.
void UseDecimalPoint();

// Barcode pictures drawn with zint. The page settings give a barcode type as a
// number ([MAIN] BARCODETYPE); the table in Barcode.cpp maps each number to a
// zint symbology.
#pragma once

#include <QImage>
#include <string>

// zint's symbology for a barcode type number; numbers outside the table take type 0.
int BarcodeSymbology(int type);
// The text drawn as a barcode of that type, height pixels high (the natural
// width of the symbol, the text printed below the bars). A null image when
// the symbology cannot encode the text.
QImage DrawBarcode(const std::string &text, int type, int height);

#include "viewer/Barcode.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Barcode type numbers in the order of the barcode kinds that Delphi barcode
// components of the workstation's time list (interleaved 2 of 5 first). The
// original control's own numbering is not known; settings written for it keep
// their meaning where it followed this common order. Code 128 and Code 93 in
// their several character sets are one symbology each in zint, which picks the
// sets itself; EAN-8 and EAN-13 (and the 2- and 5-digit add-ons) are told apart
// by zint from the number of digits.
constexpr std::array<int, 23> kSymbologies{
    BARCODE_C25INTER,    // 0  interleaved 2 of 5
    BARCODE_C25IND,      // 1  industrial 2 of 5
    BARCODE_C25STANDARD, // 2  matrix 2 of 5
    BARCODE_CODE39,      // 3  Code 39
    BARCODE_EXCODE39,    // 4  Code 39 extended
    BARCODE_CODE128,     // 5  Code 128 A
    BARCODE_CODE128,     // 6  Code 128 B
    BARCODE_CODE128,     // 7  Code 128 C
    BARCODE_CODE93,      // 8  Code 93
    BARCODE_CODE93,      // 9  Code 93 extended
    BARCODE_MSI_PLESSEY, // 10 MSI
    BARCODE_POSTNET,     // 11 PostNet
    BARCODE_CODABAR,     // 12 Codabar
    BARCODE_EANX,        // 13 EAN-8
    BARCODE_EANX,        // 14 EAN-13
    BARCODE_UPCA,        // 15 UPC-A
    BARCODE_UPCE,        // 16 UPC-E0
    BARCODE_UPCE,        // 17 UPC-E1
    BARCODE_EANX,        // 18 UPC 2-digit supplement
    BARCODE_EANX,        // 19 UPC 5-digit supplement
    BARCODE_GS1_128,     // 20 EAN-128 A
    BARCODE_GS1_128,     // 21 EAN-128 B
    BARCODE_GS1_128,     // 22 EAN-128 C
};

struct SymbolDeleter {
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

int BarcodeSymbology(int type) {
    if (type < 0 || type >= static_cast<int>(kSymbologies.size()))
        type = 0;
    return kSymbologies[static_cast<std::size_t>(type)];
}

QImage DrawBarcode(const std::string &text, int type, int height) {
    if (text.empty())
        return {};
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return {};
    symbol->symbology = BarcodeSymbology(type);
    symbol->scale = 1.0f; // one module is two pixels
    symbol->show_hrt = 1;
    // The bars' height in modules; the human-readable text below adds to it.
    symbol->height = static_cast<float>(std::max(height, 10)) / 2.0f;
    const int error = ZBarcode_Encode_and_Buffer(
        symbol.get(), reinterpret_cast<const unsigned char *>(text.data()),
        static_cast<int>(text.size()), 0);
    if (error >= ZINT_ERROR || symbol->bitmap == nullptr || symbol->bitmap_width <= 0 ||
        symbol->bitmap_height <= 0)
        return {};
    QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    const int rowBytes = symbol->bitmap_width * 3;
    for (int y = 0; y < symbol->bitmap_height; ++y)
        std::copy_n(symbol->bitmap + static_cast<std::ptrdiff_t>(y) * rowBytes, rowBytes,
                    image.scanLine(y));
    return image;
}

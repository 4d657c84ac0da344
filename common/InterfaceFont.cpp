/*
 * Holds one program-wide font setting, created on first use, and maps size codes to points.
 */
#include "InterfaceFont.h"

int FontSizeToPoints(int code) {
    return code >= 1 && code <= 4 ? 8 + code : 8;
}

TInterfaceFont &InterfaceFont() {
    static TInterfaceFont font;
    return font;
}

void resetInterfaceFontForTest() {
    InterfaceFont() = TInterfaceFont{};
}

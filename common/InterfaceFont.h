// The interface font chosen in the client ini: a font name, a charset and a
// size code turned into points. Every form gives its controls the name when it
// is created, and its main text controls the size when it is not 8 points.
#pragma once

#include <QString>

struct TInterfaceFont {
    QString name = QStringLiteral("Arial");
    // Kept as the ini gives it; Qt fonts are Unicode and have no charset to set.
    int charSet = 204;
    int pointSize = 8;
    int savedPointSize = 8;
};

// [Main] FontSize: 1 to 4 give 9 to 12 points, every other value 8.
int FontSizeToPoints(int code);

// The font settings of the whole program, read at start-up.
TInterfaceFont &InterfaceFont();
void resetInterfaceFontForTest();

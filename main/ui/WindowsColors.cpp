/*
 * Turns a stored Windows colour number into a QColor, taking system colours from the given
 * palette.
 */
#include "WindowsColors.h"

QColor WindowsColor(int value, const QPalette &palette) {
    const auto bits = static_cast<unsigned int>(value);
    // A high byte of FF or 80 marks a system colour whose low byte picks the palette role; 24 has
    // a fixed colour, and any other number falls back to the window colour.
    if ((bits & 0xFF000000u) == 0xFF000000u || (bits & 0xFF000000u) == 0x80000000u) {
        switch (bits & 0xFFu) {
        case 5: // window
            return palette.color(QPalette::Base);
        case 8: // window text
            return palette.color(QPalette::Text);
        case 15: // button face
            return palette.color(QPalette::Button);
        case 23: // hint text
            return palette.color(QPalette::ToolTipText);
        case 24: // hint background
            return QColor(0xFF, 0xFF, 0xE1);
        default:
            return palette.color(QPalette::Window);
        }
    }
    // The bytes from low to high are red, green and blue, so 0x0000FF gives pure red; the high
    // byte is ignored here.
    return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                  static_cast<int>((bits >> 16) & 0xFFu));
}

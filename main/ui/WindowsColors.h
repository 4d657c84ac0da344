// Colours as the workstation settings write them: Windows colour numbers, either
// $00BBGGRR (or $02BBGGRR) for a colour or $FF0000nn for a system colour.
#pragma once

#include <QColor>
#include <QPalette>

// The system colour of hint backgrounds, the default of [Display] ColorActiv.
inline constexpr int kColorInfoBk = static_cast<int>(0xFF000018u);

// The colour a number stands for; a system colour is taken from the palette.
QColor WindowsColor(int value, const QPalette &palette);

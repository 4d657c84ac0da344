// The radio choice of a worksheet line (input mode 7) without its buttons:
// which items the buttons show, which one is checked and the chosen code.
// The menu text is 8-bit (code page 1251): code, description, code ...
#pragma once

#include "common/StringList.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr int kRadioChoiceButtons = 10;

struct TRadioChoiceState {
    TStringList items;     // code, description, code, description ...
    int count = 0;         // buttons in use
    int checkedIndex = -1; // -1 when none
    std::string value;     // the code of the chosen item
};

// Fills the state from a menu text in wire-line form (line breaks as the bytes
// 0x1F and 0x1E): the items end before the first "*****" line, at most ten
// pairs are used, and the item whose code equals the value (without regard to
// case; the last such item) is checked. When none matches and there are items
// the first is checked, the value becomes its code and the result is false.
// The record editors show that first button checked but write nothing: what
// the record holds stays until the user chooses a button.
bool FillRadioChoiceState(TRadioChoiceState &state, const std::string &value,
                          std::string_view itemsText);
// Item i's code and its button's caption (the description, or the code when
// the description is empty).
std::string RadioChoiceCode(const TRadioChoiceState &state, int i);
std::string RadioChoiceCaption(const TRadioChoiceState &state, int i);
// The first button in use whose code equals the code without regard to case; -1 when none.
int RadioChoiceIndexOf(const TRadioChoiceState &state, std::string_view code);
// The button the code checks: the last one in use whose code equals it without
// regard to case; -1 when none.
int RadioChoiceCheckedIndex(const TRadioChoiceState &state, std::string_view code);
// The width of every button: the longest caption's characters times the width
// of a character plus 16, or the measured width (what the widest button needs
// in its font) when that is more; the panel's width shared by the buttons when
// that is smaller. The main program's editors count 8 pixels a character; the
// worksheet library's editors count the library's font size in points.
inline constexpr int kRadioCharacterWidth = 8;
int RadioChoiceButtonWidth(const std::vector<int> &captionLengths, int panelWidth,
                           int characterWidth = kRadioCharacterWidth, int measuredWidth = 0);

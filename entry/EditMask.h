// Edit masks of worksheet lines (input mode 9), written in the worksheet's
// mask syntax ("mask;save literals;blank": L/l letter, A/a letter or digit,
// C/c any character, 0 digit, 9 optional digit, # digit or sign, > < <> case,
// \ a literal, ! leading blanks, _ a blank), converted to the input mask of
// the mask editor (Qt's syntax).
#pragma once

#include <string>
#include <vector>

struct TEditMask {
    std::string InputMask;     // for QLineEdit::setInputMask, with ";" + blank
    bool SaveLiterals = true;  // the value keeps the mask's literal characters
    std::vector<bool> Literal; // per character of the edited text
};
TEditMask ConvertEditMask(const std::string &mask);
// The value a masked text gives: without the literal characters when the
// mask does not save them; trailing blanks dropped.
std::string MaskedValue(const TEditMask &mask, const std::string &text);

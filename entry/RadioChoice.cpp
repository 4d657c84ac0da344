/*
 * Keeps a radio choice's state built from a menu text: items alternate code and description, count
 * caps the buttons at kRadioChoiceButtons pairs, and codes compare after cp1251 upper-casing.
 * FillRadioChoiceState must run first, since the other routines index items by button number.
 */
#include "entry/RadioChoice.h"

#include "common/Codecs.h"
#include "common/MenuFiles.h"
#include "common/TextUtils.h"

#include <algorithm>

bool FillRadioChoiceState(TRadioChoiceState &state, const std::string &value,
                          std::string_view itemsText) {
    TStringList lines;
    lines.SetText(DecodeLineBreaksAllMy(itemsText));
    state.items = MenuLinesBeforeEnd(lines);
    // A trailing code without a description is dropped by the halving: five lines give two
    // buttons.
    state.count = std::min(state.items.Count() / 2, kRadioChoiceButtons);
    state.checkedIndex = RadioChoiceCheckedIndex(state, value);
    // On a match state.value is left as it was; only the fallback to the first button sets it.
    if (state.checkedIndex < 0 && state.count > 0) {
        state.checkedIndex = 0;
        state.value = RadioChoiceCode(state, 0);
        return false;
    }
    return true;
}

std::string RadioChoiceCode(const TRadioChoiceState &state, int i) {
    return state.items[2 * i];
}

std::string RadioChoiceCaption(const TRadioChoiceState &state, int i) {
    const std::string &description = state.items[2 * i + 1];
    return description.empty() ? RadioChoiceCode(state, i) : description;
}

int RadioChoiceIndexOf(const TRadioChoiceState &state, std::string_view code) {
    const std::string wanted = cp1251UpperCase(code);
    for (int i = 0; i < state.count; ++i)
        if (cp1251UpperCase(RadioChoiceCode(state, i)) == wanted)
            return i;
    return -1;
}

int RadioChoiceCheckedIndex(const TRadioChoiceState &state, std::string_view code) {
    const std::string wanted = cp1251UpperCase(code);
    // Searching from the end makes the last of duplicate codes the checked one, while
    // RadioChoiceIndexOf returns the first.
    for (int i = state.count - 1; i >= 0; --i)
        if (cp1251UpperCase(RadioChoiceCode(state, i)) == wanted)
            return i;
    return -1;
}

int RadioChoiceButtonWidth(const std::vector<int> &captionLengths, int panelWidth,
                           int characterWidth, int measuredWidth) {
    if (captionLengths.empty())
        return 0;
    // E.g. lengths 3 and 10, 8 pixels a character, measured 50: max(50, 40, 96) is 96; a 300-pixel
    // panel gives a share of 150, so 96.
    int width = measuredWidth;
    for (const int length : captionLengths)
        width = std::max(width, length * characterWidth + 16);
    const int share = panelWidth / static_cast<int>(captionLengths.size());
    return std::min(width, share);
}

// The radio-choice cell editor (input mode 7): ten radio buttons on a host
// panel showing the items of a menu, the checked one giving the value.
#pragma once

#include "entry/RadioChoice.h"

#include <array>
#include <functional>

class QKeyEvent;
class QRadioButton;
class QWidget;

struct TMyRadioGroup {
    QWidget *hostPanel = nullptr;
    std::array<QRadioButton *, kRadioChoiceButtons> buttons{};
    TRadioChoiceState state;
    // The editors' handlers: a click (also when a button is checked from code)
    // and a key pressed on a button.
    std::function<void(QRadioButton *)> onClick;
    std::function<void(QRadioButton *, QKeyEvent *)> onKey;
};

// Creates the ten buttons on the host panel (button i has the property "Tag"
// i and lies at the panel's top); count 0, nothing checked, no value.
void InitRadioChoiceMy(TMyRadioGroup &group, QWidget *hostPanel,
                       std::function<void(QRadioButton *, QKeyEvent *)> onKey,
                       std::function<void(QRadioButton *)> onClick);
// Deletes the buttons and empties the items.
void FreeRadioChoiceMy(TMyRadioGroup &group);
// Fills and checks the buttons from a menu text in wire-line form (see
// FillRadioChoiceState); the checked button runs the click handler.
bool FillRadioChoiceMy(TMyRadioGroup &group, const std::string &value,
                       const std::string &itemsText);
// Sizes the buttons in use side by side over the host panel's height and shows
// the panel; a caption character counts characterWidth pixels (see
// RadioChoiceButtonWidth).
void LayoutRadioChoiceMy(TMyRadioGroup &group, int characterWidth = kRadioCharacterWidth);
// Checks the first button in use whose code equals the code (case ignored).
void SelectRadioChoiceMy(TMyRadioGroup &group, const std::string &code);
// The width a host panel needs to show every button of a menu text side by
// side with its whole caption: the buttons' width (RadioChoiceButtonWidth,
// not cut to a panel, a caption character counting characterWidth pixels)
// times their number; 0 for an empty menu.
int RadioChoiceFitWidthMy(const std::string &itemsText, int characterWidth = kRadioCharacterWidth);

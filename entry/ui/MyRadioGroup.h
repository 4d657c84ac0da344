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
// the panel. Every button is as wide as the widest needs: its circle and whole
// caption in the buttons' font with a blank's room after it, or the caption's
// characters at characterWidth pixels (see RadioChoiceButtonWidth) when that
// is more; the panel's width shared by the buttons when it is less.
void LayoutRadioChoiceMy(TMyRadioGroup &group, int characterWidth = kRadioCharacterWidth);
// Checks the first button in use whose code equals the code (case ignored).
void SelectRadioChoiceMy(TMyRadioGroup &group, const std::string &code);
// The width a host panel needs to show every button of a menu text side by
// side with its whole caption: the buttons' width as LayoutRadioChoiceMy
// makes it with no panel to share (measured in the font of the host panel,
// the application's font without one) times their number; 0 for an empty
// menu.
int RadioChoiceFitWidthMy(const std::string &itemsText, int characterWidth = kRadioCharacterWidth,
                          const QWidget *hostPanel = nullptr);

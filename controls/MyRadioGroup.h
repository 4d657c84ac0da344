// The radio-choice cell editor of input mode 7: at most ten radio buttons side
// by side on a host panel, one per code of a menu of code and description
// pairs, laid over a grid's value cell instead of an edit.
#pragma once

#include "common/StringList.h"

#include <array>
#include <functional>
#include <string>

class QObject;
class QRadioButton;
class QWidget;

struct TMyRadioGroup {
    static constexpr int kMaxButtons = 10;

    QWidget *HostPanel = nullptr;
    // Owned by the host panel; button i has the index i.
    std::array<QRadioButton *, kMaxButtons> Buttons{};
    int UsedCount = 0;
    int CheckedIndex = -1;
    // The first code, taken when the cell's value is not among the codes (8-bit).
    std::string Value;
    // The menu lines: line 2i the code of button i, line 2i+1 its description.
    TStringList Items;

    // The code of button i (8-bit), empty beyond the used buttons.
    std::string Code(int index) const;
};

// Makes the ten buttons on the host panel; the key filter sees their keys and
// clicked gets the index of a button the user clicks.
void InitRadioChoice(TMyRadioGroup &group, QWidget *hostPanel, QObject *keyFilter,
                     std::function<void(int)> clicked);
// Fills the buttons from the menu text (8-bit; encoded line breaks accepted, a
// line "*****" ends it) and checks the button whose code equals the value
// regardless of case. False when the value is not among the codes: the first
// button is checked and Value becomes the first code.
bool FillRadioChoice(TMyRadioGroup &group, const std::string &value, const std::string &menuText);
// Gives the used buttons one width side by side (the widest caption's, at most
// an equal share of the panel) and shows the panel.
void LayoutRadioChoice(TMyRadioGroup &group);
// Checks the first used button whose code equals the code regardless of case;
// the index of that button, -1 when none matches (nothing changes then).
int SelectRadioChoice(TMyRadioGroup &group, const std::string &code);

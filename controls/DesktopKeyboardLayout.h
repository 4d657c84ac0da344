// The keyboard layout the user types in, which the program installs for
// retyping (common/KeyboardLayout.h): the active group of the X keyboard on an
// X display, asked anew at each use, which the switches lock; elsewhere the
// input method's locale, and the switches do nothing.
#pragma once

#include "common/KeyboardLayout.h"

class DesktopKeyboardLayout : public KeyboardLayout {
public:
    int languageId() const override;
    int group() const override;
    void activateNext() override;
    void activate(int group) override;
};

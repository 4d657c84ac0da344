// The keyboard layout the user types in, which the program installs for
// retyping (common/KeyboardLayout.h): the active group of the X keyboard on an
// X display, asked anew at each use; elsewhere the input method's locale.
#pragma once

#include "common/KeyboardLayout.h"

class DesktopKeyboardLayout : public KeyboardLayout {
public:
    int languageId() const override;
};

// The keyboard layout of the desktop's current input method, which the program
// installs for retyping (common/KeyboardLayout.h).
#pragma once

#include "common/KeyboardLayout.h"

class DesktopKeyboardLayout : public KeyboardLayout {
public:
    int languageId() const override;
};

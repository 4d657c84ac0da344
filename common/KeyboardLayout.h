// The keyboard layout the user types in, as far as retyping needs it: its
// language identifier (1033 is English, United States). The desktop answer
// comes from the input method; tests install a fixed one.
#pragma once

#include <memory>

class KeyboardLayout {
public:
    static constexpr int usEnglish = 1033;

    virtual ~KeyboardLayout() = default;
    virtual int languageId() const = 0;
};

// The layout of the desktop's current input method (the system locale when
// there is no GUI application).
class DesktopKeyboardLayout : public KeyboardLayout {
public:
    int languageId() const override;
};

class FixedKeyboardLayout : public KeyboardLayout {
public:
    explicit FixedKeyboardLayout(int languageId) : id_(languageId) {}
    int languageId() const override { return id_; }

private:
    int id_;
};

// The layout retyping consults; the desktop one until another is installed.
const KeyboardLayout &currentKeyboardLayout();
// Installs a layout (nullptr restores the desktop one).
void setKeyboardLayout(std::unique_ptr<KeyboardLayout> layout);

// The keyboard layout the user types in, as far as retyping needs it: its
// language identifier (1033 is English, United States). Without a desktop the
// answer comes from the system locale; the program installs the desktop's input
// method (controls/DesktopKeyboardLayout.h), tests install a fixed one.
#pragma once

#include <memory>

class QLocale;
class QString;

class KeyboardLayout {
public:
    static constexpr int usEnglish = 1033;

    virtual ~KeyboardLayout() = default;
    virtual int languageId() const = 0;
};

// The layout of the system locale.
class SystemKeyboardLayout : public KeyboardLayout {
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

// The Windows language identifier of a locale's keyboard layout (the
// language's usual variant; English other than American is British); 0 for a
// language the table does not hold.
int keyboardLanguageId(const QLocale &locale);

// The Windows language identifier of an X keyboard layout: the layout names of
// the keyboard's rules ("us,ru"), comma-separated, and the active group's index
// among them; 0 when the group names no layout there.
int xkbLayoutLanguageId(const QString &layouts, int group);

// The layout retyping consults; the system one until another is installed.
const KeyboardLayout &currentKeyboardLayout();
// Installs a layout (nullptr restores the system one).
void setKeyboardLayout(std::unique_ptr<KeyboardLayout> layout);

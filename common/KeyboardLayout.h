// The keyboard layout the user types in, as far as retyping needs it: its
// language identifier (1033 is English, United States), and the switch to the
// system's next layout that follows a retyping. Without a desktop the answer
// comes from the system locale and nothing switches; the program installs the
// desktop's input method (controls/DesktopKeyboardLayout.h), tests install a
// fixed one.
#pragma once

#include <memory>

class QLocale;
class QString;

class KeyboardLayout {
public:
    static constexpr int usEnglish = 1033;

    virtual ~KeyboardLayout() = default;
    virtual int languageId() const = 0;
    // The active layout's place among the system's layouts, which activate()
    // takes back; 0 where the system has one layout.
    virtual int group() const { return 0; }
    // Makes the system's next layout active (after the last one, the first).
    virtual void activateNext() {}
    // Makes the layout at a place group() gave active again.
    virtual void activate(int group) { (void)group; }
};

// The layout of the system locale.
class SystemKeyboardLayout : public KeyboardLayout {
public:
    int languageId() const override;
};

// One language; the switches asked of it are counted and its place among
// `groups` places follows them, so that a caller's switch can be seen.
class FixedKeyboardLayout : public KeyboardLayout {
public:
    explicit FixedKeyboardLayout(int languageId, int groups = 2)
        : id_(languageId), groups_(groups > 0 ? groups : 1) {}
    int languageId() const override { return id_; }
    int group() const override { return group_; }
    void activateNext() override {
        group_ = (group_ + 1) % groups_;
        ++nextSwitches_;
    }
    void activate(int group) override { group_ = group; }
    int nextSwitches() const { return nextSwitches_; }

private:
    int id_;
    int groups_;
    int group_ = 0;
    int nextSwitches_ = 0;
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
// The installed layout's place and its switches (KeyboardLayout above).
int currentKeyboardGroup();
void activateNextKeyboardLayout();
void activateKeyboardLayout(int group);
// Installs a layout (nullptr restores the system one).
void setKeyboardLayout(std::unique_ptr<KeyboardLayout> layout);

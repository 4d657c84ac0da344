// The on-screen keyboards' rules without widgets: the layouts a language list
// offers, the texts on the keys, the shift state that the Caps, Shift and
// AltGr keys leave, the characters of the code keyboard's character sets and
// the size of its keys.
#pragma once

#include "common/StringList.h"

#include <QRect>
#include <QString>

#include <utility>
#include <vector>

namespace vkb {

// Key numbers with a meaning of their own.
enum : int {
    kBackspace = 13,
    kTab = 14,
    kCaps = 28,
    kEnter = 40,
    kLeftShift = 41,
    kRightShift = 53,
    kSpace = 54,
    kAltGr = 55,
};

// The 30 lines code, name of the built-in layouts ("rus", "Русский" ...),
// 8-bit texts as a menu file holds them.
TStringList BuiltInLanguageList();
// The items of the language combo box for a "lang.mnu" (pairs code, name):
// the name shown and the layout number, in the file's order; codes that are
// no built-in layout are skipped; an empty list offers the built-in one.
std::vector<std::pair<QString, int>> LanguageItems(const TStringList &languageList);

// The text of a key in a layout and shift state: empty when the key has no
// character there; "&" doubled so that a button shows it.
QString KeyText(int layout, int key, int state);
QString KeyCaption(int layout, int key, int state);

// The down state of the four toggle keys and the shift state they give.
struct TShiftKeys {
    bool Caps = false, LeftShift = false, RightShift = false, AltGr = false;
    int State = 0;
};

enum class TKeyAction { None, Character, Backspace, Tab, Enter };

// A click on a key: toggles Caps, Shift and AltGr and sets the state; for
// another key tells what to type (character: the key's text in the state),
// then lets Shift and AltGr go (they act for one key; Caps stays).
TKeyAction ClickKey(TShiftKeys &keys, int layout, int key, QChar &character);

// The code keyboard's character sets: the name shown and the number (a code
// page whose characters 128 to 255 show, or -n for the 128 characters from
// code n on).
std::vector<std::pair<QString, int>> CharacterSets();
// Character i (0..127) of a set; a null character where there is none.
QChar CodeKeyCharacter(int setNumber, int i);
// The code page of a keyboard language (Windows language identifier); 0
// when none of the sets has it.
int CodePageOfLanguage(int languageId);
// The side of a key of the code keyboard's panel: the largest that fits 128
// keys into the panel, never less than 18.
int CodeKeySide(int width, int height);

// Where a keyboard of the given size first stands: beside the editor's frame
// so that it covers neither its tool bar nor its pages, within the screen's
// room and off the other keyboard (an empty rectangle when that one is not
// shown). Right of the editor, then below, left and above (below first when
// below is preferred); when none of these has room, over the editor's lower
// right corner, kept on the screen.
QRect KeyboardPlace(const QSize &size, const QRect &editor, const QRect &room,
                    const QRect &otherKeyboard, bool preferBelow);

} // namespace vkb

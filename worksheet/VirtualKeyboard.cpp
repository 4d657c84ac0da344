/*
 * Lists the built-in keyboard layouts with their codes and names, turns a language list into
 * combo-box items, and looks up key texts in the layout table by layout, key and shift state (0
 * plain, 1 upper, 2 AltGr, 3 upper with AltGr). The caller keeps a TShiftKeys between clicks, and
 * ClickKey updates it. The toggle keys only change the state; any other key reads its character
 * through KeyText in that state and then lets Shift and AltGr go. The code keyboard's helpers give
 * the character sets, their characters, a language's code page and the key size, and KeyboardPlace
 * picks where a keyboard window first stands.
 */
#include "worksheet/VirtualKeyboard.h"

#include "common/Codecs.h"
#include "worksheet/VirtualKeyboardData.h"

#include <algorithm>

#include <cmath>

namespace vkb {

namespace {

struct TLayoutName {
    const char *code;
    const char16_t *name;
};

// The position in this array is the layout number that KeyText and the key table use, so "rus" is
// layout 0 and "gre" layout 14.
const TLayoutName kLayouts[kKeyboardLayoutCount] = {
    {"rus", u"Русский"},     {"eng", u"Английский"},      {"ukr", u"Украинский"},
    {"fre", u"Французский"}, {"ger", u"Немецкий"},        {"spa", u"Испанский"},
    {"ita", u"Итальянский"}, {"bel", u"Белорусский"},     {"geo", u"Грузинский"},
    {"arm", u"Армянский"},   {"aze", u"Азербайджанский"}, {"kaz", u"Казахский"},
    {"tar", u"Татарский"},   {"ara", u"Арабский"},        {"gre", u"Греческий"},
};

// The state Caps and AltGr give when no Shift is down, or Shift and AltGr
// when Caps is let go.
int plainState(bool upper, bool altGr) {
    return upper ? (altGr ? 3 : 1) : (altGr ? 2 : 0);
}

} // namespace

TStringList BuiltInLanguageList() {
    TStringList list;
    for (const TLayoutName &layout : kLayouts) {
        list.Add(layout.code);
        // Names go out as 8-bit text, as a menu file holds them, so the list reads back through
        // LanguageItems like a loaded "lang.mnu".
        list.Add(WideToAnsi(QString::fromUtf16(layout.name)));
    }
    return list;
}

std::vector<std::pair<QString, int>> LanguageItems(const TStringList &languageList) {
    const TStringList builtIn = BuiltInLanguageList();
    // The built-in list is a named local so that the reference still points at a live object when
    // the given list is empty.
    const TStringList &list = languageList.Count() > 0 ? languageList : builtIn;
    std::vector<std::pair<QString, int>> items;
    // Lines are read in pairs of code and name; a last line without a name is dropped.
    for (int i = 0; i + 1 < list.Count(); i += 2) {
        // Codes are trimmed and lower-cased, so " RUS " still finds layout 0; a code matching no
        // layout adds no item.
        const QString code = QString::fromStdString(list[i]).trimmed().toLower();
        for (int n = 0; n < kKeyboardLayoutCount; ++n)
            if (code == QLatin1String(kLayouts[n].code)) {
                items.emplace_back(AnsiToWide(list[i + 1]), n);
                break;
            }
    }
    return items;
}

QString KeyText(int layout, int key, int state) {
    // Any number out of range gives an empty text rather than indexing past the table.
    if (layout < 0 || layout >= kKeyboardLayoutCount || key < 0 || key >= kVirtualKeyCount ||
        state < 0 || state > 3)
        return {};
    return QString::fromUtf16(kVirtualKeyTable[layout][key][state]);
}

QString KeyCaption(int layout, int key, int state) {
    const QString text = KeyText(layout, key, state);
    return text == QStringLiteral("&") ? QStringLiteral("&&") : text;
}

TKeyAction ClickKey(TShiftKeys &keys, int layout, int key, QChar &character) {
    switch (key) {
    // When Caps goes down while Shift is down, the state is left as Shift set it.
    case kCaps:
        keys.Caps = !keys.Caps;
        if (!keys.Caps)
            keys.State = plainState(keys.LeftShift, keys.AltGr);
        else if (!keys.LeftShift)
            keys.State = keys.AltGr ? 3 : 1;
        return TKeyAction::None;
    case kLeftShift:
    case kRightShift: {
        // Both Shift keys move together, taking their new position from the key clicked. While
        // down, Caps inverts them: Caps on gives 0, Caps off gives 1, and AltGr always gives 3.
        const bool down = key == kLeftShift ? !keys.LeftShift : !keys.RightShift;
        keys.LeftShift = keys.RightShift = down;
        if (down)
            keys.State = keys.AltGr ? 3 : (keys.Caps ? 0 : 1);
        else
            keys.State = plainState(keys.Caps, keys.AltGr);
        return TKeyAction::None;
    }
    case kAltGr:
        keys.AltGr = !keys.AltGr;
        // Caps or a down Shift picks the upper state, either with AltGr (3) or without it (0 or
        // 1).
        keys.State = keys.AltGr ? (keys.Caps || keys.LeftShift ? 3 : 2)
                                : (keys.Caps || keys.LeftShift ? 1 : 0);
        return TKeyAction::None;
    default:
        break;
    }
    TKeyAction action = TKeyAction::Character;
    if (key == kBackspace)
        action = TKeyAction::Backspace;
    else if (key == kTab)
        action = TKeyAction::Tab;
    else if (key == kEnter)
        action = TKeyAction::Enter;
    else {
        const QString text = KeyText(layout, key, keys.State);
        // A key with no character in this state types nothing and returns before the release
        // below, so Shift and AltGr stay down.
        if (text.isEmpty())
            return TKeyAction::None;
        character = text.at(0);
    }
    // Backspace, Tab and Enter also release Shift and AltGr; the state falls back to 1 with Caps,
    // else 0.
    if (keys.LeftShift || keys.AltGr) {
        keys.LeftShift = keys.RightShift = keys.AltGr = false;
        keys.State = keys.Caps ? 1 : 0;
    }
    return action;
}

std::vector<std::pair<QString, int>> CharacterSets() {
    return {
        {QStringLiteral("Русский"), 1251},
        {QStringLiteral("Западная Европа"), 1252},
        {QStringLiteral("Центральная Европа"), 1250},
        {QStringLiteral("Прибалтийские"), 1257},
        {QStringLiteral("Греческий"), 1253},
        {QStringLiteral("Иврит"), 1255},
        {QStringLiteral("Арабский"), 1256},
        {QStringLiteral("Армянский"), -1280},
        {QStringLiteral("Старогреческие"), -7936},
        {QStringLiteral("Деванагари"), -2304},
        {QStringLiteral("Греческий"), -768},
        {QStringLiteral("Доп.математические знаки"), -8704},
    };
}

QChar CodeKeyCharacter(int setNumber, int i) {
    if (i < 0 || i >= 128)
        return {};
    if (setNumber < 0)
        return QChar(static_cast<char16_t>(-setNumber + i));
    for (int c = 0; c < kCodePageCount; ++c)
        if (kCodePages[c] == setNumber)
            return QChar(kCodePageHighHalf[c][i]);
    return {};
}

int CodePageOfLanguage(int languageId) {
    // Only the low 10 bits, the primary language, are compared, so every sublanguage of a language
    // gets the same code page.
    switch (languageId & 0x3FF) {
    case 0x19: // Russian
    case 0x22: // Ukrainian
    case 0x23: // Belarusian
    case 0x02: // Bulgarian
    case 0x3F: // Kazakh
    case 0x44: // Tatar
    case 0x1A: // Serbian (Cyrillic)
        return 1251;
    case 0x09: // English
    case 0x07: // German
    case 0x0C: // French
    case 0x0A: // Spanish
    case 0x10: // Italian
    case 0x13: // Dutch
    case 0x16: // Portuguese
    case 0x1D: // Swedish
    case 0x06: // Danish
    case 0x14: // Norwegian
    case 0x0B: // Finnish
        return 1252;
    case 0x15: // Polish
    case 0x05: // Czech
    case 0x0E: // Hungarian
    case 0x1B: // Slovak
    case 0x24: // Slovenian
    case 0x18: // Romanian
        return 1250;
    case 0x08:
        return 1253;
    case 0x0D:
        return 1255;
    case 0x01:
        return 1256;
    case 0x25: // Estonian
    case 0x26: // Latvian
    case 0x27: // Lithuanian
        return 1257;
    default:
        return 0;
    }
}

int CodeKeySide(int width, int height) {
    if (width <= 0 || height <= 0)
        return 18;
    // The search starts at the square root of the panel area per key and shrinks until the columns
    // times rows hold 128. For example, 400×300 gives 937 per key and a start of 30; 13 × 10 = 130
    // keys fit, so the side is 30.
    int side = static_cast<int>(std::sqrt(static_cast<double>((width * height) / 128)));
    while (side > 18 && (width / side) * (height / side) < 128)
        --side;
    return std::max(18, side);
}

QRect KeyboardPlace(const QSize &size, const QRect &editor, const QRect &room,
                    const QRect &otherKeyboard, bool preferBelow) {
    constexpr int kGap = 4;
    // The right() and bottom() of a QRect are one pixel inside the rectangle, hence the +1 before
    // the 4-pixel gap.
    const QRect right(QPoint(editor.right() + 1 + kGap, editor.top()), size);
    const QRect below(QPoint(editor.left(), editor.bottom() + 1 + kGap), size);
    const QRect left(QPoint(editor.left() - kGap - size.width(), editor.top()), size);
    const QRect above(QPoint(editor.left(), editor.top() - kGap - size.height()), size);
    const QRect first = preferBelow ? below : right;
    const QRect second = preferBelow ? right : below;
    // The first place wholly inside the room that does not overlap the other keyboard wins.
    for (const QRect &place : {first, second, left, above})
        if (room.contains(place) && !place.intersects(otherKeyboard))
            return place;
    QRect corner(QPoint(editor.right() + 1 - size.width(), editor.bottom() + 1 - size.height()),
                 size);
    // The min keeps the right edge inside the room and the max then keeps the left edge inside, so
    // a keyboard wider than the room sticks to its left side; the top is handled the same way.
    corner.moveLeft(
        std::max(room.left(), std::min(corner.left(), room.right() + 1 - size.width())));
    corner.moveTop(std::max(room.top(), std::min(corner.top(), room.bottom() + 1 - size.height())));
    return corner;
}

} // namespace vkb

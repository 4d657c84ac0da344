#include "common/TextEscapes.h"
#include "common/CodePages.h"
#include "common/Codecs.h"
#include "common/KeyboardLayout.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

std::string cp(std::string_view utf8) {
    return Utf8ToAnsiText(utf8);
}

// Installs a fixed keyboard layout for one test and restores the desktop one.
class LayoutScope {
public:
    explicit LayoutScope(int languageId) {
        setKeyboardLayout(std::make_unique<FixedKeyboardLayout>(languageId));
    }
    ~LayoutScope() { setKeyboardLayout(nullptr); }
};

} // namespace

TEST(TextEscapes, UrlEncoding) {
    EXPECT_EQ(UrlEncodeText(cp("a b/Я")), "a%20b%2F%DF");
    EXPECT_EQ(UrlEncodeText("Az09-_.~%+&"), "Az09%2D%5F%2E%7E%25%2B%26");
    EXPECT_EQ(UrlEncodeText(std::string("\0\xFF", 2)), "%00%FF");
    EXPECT_EQ(UrlEncodeText(""), "");
}

TEST(TextEscapes, UrlDecodingBothEditions) {
    const struct {
        std::string in, library, mainProgram;
    } cases[] = {
        {"%41%4a%4", "A%4a%4", "A%4a%4"},
        {"a+b&c", "a b\r\nc", "ab\r\nc"},
        {"%", "%", "%"},
        {"x%4", "x%4", "x%4"},
        {"%4", "%4", "%4"},
        {"%+&x", "%+&x", "%+&x"}, // a bad escape keeps both characters as written
        {"%DF%20", "\xDF ", "\xDF "},
        {"%%41", "%%41", "%%41"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UrlDecodeText(c.in), c.library) << c.in;
        EXPECT_EQ(UrlDecodeTextMy(c.in), c.mainProgram) << c.in;
    }
    const std::string all = [] {
        std::string s;
        for (int b = 0; b < 256; ++b)
            s += static_cast<char>(b);
        return s;
    }();
    EXPECT_EQ(UrlDecodeText(UrlEncodeText(all)), all);
    EXPECT_EQ(UrlDecodeTextMy(UrlEncodeText(all)), all);
}

TEST(TextEscapes, Html) {
    EXPECT_EQ(HtmlEscape("a&b"), "a&amp;b");
    EXPECT_EQ(HtmlEscape("x<y\""), "x&lt;y&quot;");
    EXPECT_EQ(HtmlEscape("<&>"), "&lt;&amp;&gt;");
    EXPECT_EQ(HtmlUnescape("&amp;quot;"), "\"");
    EXPECT_EQ(HtmlUnescape("&amp;lt;"), "<");
    EXPECT_EQ(HtmlUnescape("&amp;amp;amp;"), "&");
    EXPECT_EQ(HtmlUnescape("a &lt;b&gt; &quot;c&quot; &amp; d"), "a <b> \"c\" & d");
    EXPECT_EQ(HtmlUnescape("&ampx; &l t;"), "&ampx; &l t;");
    EXPECT_EQ(HtmlUnescape(HtmlEscape("if a<b && c>\"d\"")), "if a<b && c>\"d\"");
}

TEST(TextEscapes, Hex) {
    EXPECT_EQ(TextToHex("A?"), "413F");
    EXPECT_EQ(TextToHex(std::string("\0\xFF", 2)), "00FF");
    EXPECT_EQ(HexToText("41zz42"), "A?B");
    EXPECT_EQ(HexToText("414"), "A");
    EXPECT_EQ(HexToText("dfDF"), "\xDF\xDF");
    EXPECT_EQ(HexToText(""), "");
    const std::string bytes = cp("Книга\x01\xFF");
    EXPECT_EQ(HexToText(TextToHex(bytes)), bytes);
}

TEST(TextEscapes, DoubleBackslashes) {
    const struct {
        const char *in;
        int mode;
        const char *out;
    } cases[] = {
        {"c:\\dir", 0, "c:\\\\dir"},
        {"c:\\\\dir\\x", 0, "c:\\\\\\\\dir\\\\x"},
        {"c:\\\\dir", 0, "c:\\\\dir"},
        {"c:\\\\dir", 1, "c:\\dir"},
        {"c:\\\\dir\\x", 1, "c:\\\\dir\\x"},
        {"dir\\", 0, "dir\\\\"}, // the last character is a single backslash
        {"\\\\\\", 1, "\\\\\\"},
        {"no slashes", 0, "no slashes"},
        {"no slashes", 1, "no slashes"},
        {"c:\\dir", 2, "c:\\dir"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DoubleBackslashes(c.in, c.mode), c.out) << c.in << " mode " << c.mode;
}

TEST(TextEscapes, RtfAndFileNames) {
    EXPECT_EQ(EscapeRtfText("a\\b{c}d"), "a\\\\b\\{c\\}d");
    EXPECT_EQ(SlashesToUnderscores("a\\b/c"), "a_b_c");
}

TEST(TextEscapes, RetypingFromUsEnglish) {
    LayoutScope us(KeyboardLayout::usEnglish);
    const struct {
        const char *in, *out;
    } cases[] = {
        {"ghbdtn", "привет"},
        {"руддщ", "hello"},
        {"^aghbdtn", "^aпривет"},
        {"&&ab", "&&ab"},
        {"&&abghbdtn", "&&abпривет"},
        {",", "б"},
        {"a,b", "фби"},
        {"руддщ,", "hello?"}, // the comma follows the last unambiguous key
        {"Ghbdtn? Vbh!", "Привет, Мир!"},
        {"{}[]<>'`~#$&|@", "ХЪхъБЮэёЁ№;?/\""},
        {"123 -=", "123 -="},
        {"\x01", "?"},
        {"^", "^"},
        {"&&a", "&&a"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnsiToUtf8Text(SwitchTextLayout(cp(c.in))), c.out) << c.in;
    // The library edition works on wide text, does not pass "&&" over and
    // keeps line breaks and tabs, which set the direction as Latin keys do.
    const struct {
        QString in, out;
    } library[] = {
        {QStringLiteral("^aghbdtn"), QStringLiteral("^aпривет")},
        {QStringLiteral("&&ab"), QStringLiteral("??фи")},
        {QStringLiteral("ghbdtn\nvbh"), QStringLiteral("привет\nмир")},
        {QStringLiteral("ghbdtn\r\nvbh\tx\n"), QStringLiteral("привет\r\nмир\tч\n")},
        {QStringLiteral("руддщ\n,"), QStringLiteral("hello\nб")},
        {QStringLiteral("\x01"), QStringLiteral("\x01")},
    };
    for (const auto &c : library)
        EXPECT_EQ(SwitchKeyboardLayout(c.in), c.out) << c.in.toStdString();
    // The main program's edition turns them into "?", on wide text too.
    EXPECT_EQ(AnsiToUtf8Text(SwitchTextLayout(cp("ghbdtn\r\nvbh\t"))), "привет??мир?");
    EXPECT_EQ(SwitchWideTextLayout(QStringLiteral("ghbdtn\nvbh")), QStringLiteral("привет?мир"));
}

TEST(TextEscapes, RetypingFromOtherLayouts) {
    LayoutScope russian(1049);
    EXPECT_EQ(SwitchTextLayout(","), "?");
    EXPECT_EQ(AnsiToUtf8Text(SwitchTextLayout(cp("№"))), "#");
    EXPECT_EQ(AnsiToUtf8Text(SwitchTextLayout(cp("Привет, Мир!"))), "Ghbdtn? Vbh!");
    EXPECT_EQ(AnsiToUtf8Text(SwitchTextLayout(cp("ЖжЭэБбЮюХхЪъ"))), ":;\"'<,>.{[}]");
    // Every Cyrillic letter goes to a distinct key and back again.
    std::string letters;
    for (int b = 0xC0; b <= 0xFF; ++b)
        letters += static_cast<char>(b);
    const std::string keys = SwitchTextLayout(letters);
    LayoutScope us(KeyboardLayout::usEnglish);
    EXPECT_EQ(SwitchTextLayout(keys), letters);
}

// An Alt+letter under the Russian layout names the Latin key of its place;
// keys that are no Cyrillic letter key, and keys without Alt, stay.
TEST(TextEscapes, AltLetterKeysByPlace) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int out;
    } cases[] = {
        {0x0414, Qt::AltModifier, Qt::Key_L}, // "Д"
        {0x0434, Qt::AltModifier, Qt::Key_L}, // "д"
        {0x0414, Qt::AltModifier | Qt::ShiftModifier, Qt::Key_L},
        {0x041B, Qt::AltModifier, Qt::Key_K}, // "Л"
        {0x041C, Qt::AltModifier, Qt::Key_V}, // "М"
        {0x0424, Qt::AltModifier, Qt::Key_A}, // "Ф"
        {0x042F, Qt::AltModifier, Qt::Key_Z}, // "Я"
        {0x0414, Qt::NoModifier, 0x0414},     // typed, not a command
        {0x0414, Qt::ControlModifier, 0x0414},
        {0x0425, Qt::AltModifier, 0x0425}, // "Х" is the "[" key
        {0x0416, Qt::AltModifier, 0x0416}, // "Ж" is the ";" key
        {0x0401, Qt::AltModifier, 0x0401}, // "Ё" is the "`" key
        {0x0490, Qt::AltModifier, 0x0490}, // "Ґ": no Russian key
        {Qt::Key_L, Qt::AltModifier, Qt::Key_L},
        {Qt::Key_F2, Qt::AltModifier, Qt::Key_F2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AltLetterKey(c.key, c.modifiers), c.out) << std::hex << c.key;
}

TEST(TextEscapes, CaseInversion) {
    EXPECT_EQ(AnsiToUtf8Text(InvertTextCase(cp("Abc^aЁж"))), "aBC^aёЖ");
    EXPECT_EQ(AnsiToUtf8Text(InvertTextCase(cp("&&aBcD"))), "&&aBCd");
    EXPECT_EQ(AnsiToUtf8Text(InvertTextCase(cp("ҐґЄєІіЇїЎўЈјЅѕ 1-"))), "ґҐєЄіІїЇўЎјЈѕЅ 1-");
    EXPECT_EQ(InvertTextCase("\t"), "?");
    EXPECT_EQ(InvertLetterCase(QStringLiteral("Abc^aЁж&&xY")), QStringLiteral("aBC^aёЖ&&Xy"));
    // The library's edition keeps line breaks and tabs, so the values of a
    // multi-line text stay apart; the main program's turns them into "?".
    EXPECT_EQ(InvertLetterCase(QStringLiteral("Ab\r\ncD\tе\n")), QStringLiteral("aB\r\nCd\tЕ\n"));
    EXPECT_EQ(InvertTextCase("a\r\nB"), "A??b");
}

TEST(TextEscapes, SystemLayoutIsTheDefault) {
    setKeyboardLayout(nullptr);
    EXPECT_NE(dynamic_cast<const SystemKeyboardLayout *>(&currentKeyboardLayout()), nullptr);
}

// The X keyboard's active group names the layout retyping starts from.
TEST(TextEscapes, AnXKeyboardGroupNamesItsLanguage) {
    const struct {
        const char *layouts;
        int group, id;
    } cases[] = {
        {"us,ru", 0, 1033}, {"us,ru", 1, 1049}, {"ru,us", 0, 1049}, {"us(intl),ua", 1, 1058},
        {"by", 0, 1059},    {"gb,ru", 0, 2057}, {"de,ru", 0, 1031}, {"us,ru", 2, 0},
        {"us", -1, 0},      {"", 0, 0},         {"us,xx", 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(xkbLayoutLanguageId(QString::fromLatin1(c.layouts), c.group), c.id)
            << c.layouts << " " << c.group;
}

// The character map follows every code page of its list from the X layout
// or, without a desktop, from the system locale's language.
TEST(TextEscapes, EveryListedCodePageHasAKeyboardLayout) {
    const struct {
        const char *layout;
        QLocale locale;
        int codePage;
    } cases[] = {
        {"ru", QLocale(QLocale::Russian), 1251},
        {"de", QLocale(QLocale::German), 1252},
        {"gb", QLocale(QLocale::English, QLocale::UnitedKingdom), 1252},
        {"pl", QLocale(QLocale::Polish), 1250},
        {"lt", QLocale(QLocale::Lithuanian), 1257},
        {"lv", QLocale(QLocale::Latvian), 1257},
        {"gr", QLocale(QLocale::Greek), 1253},
        {"il", QLocale(QLocale::Hebrew), 1255},
        {"ara", QLocale(QLocale::Arabic), 1256},
        {"tr", QLocale(QLocale::Turkish), 1254},
        {"bg", QLocale(QLocale::Bulgarian), 1251},
    };
    for (const auto &c : cases) {
        const int fromX = xkbLayoutLanguageId(QString::fromLatin1(c.layout), 0);
        EXPECT_EQ(AnsiCodePageOfLanguage(fromX), c.codePage) << c.layout;
        EXPECT_EQ(keyboardLanguageId(c.locale), fromX) << c.layout;
    }
    EXPECT_EQ(keyboardLanguageId(QLocale(QLocale::English, QLocale::UnitedStates)), 1033);
}

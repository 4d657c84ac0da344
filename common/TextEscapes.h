// Conversions of 8-bit texts: %-encoding for links and uploads, HTML and RTF
// escaping, hexadecimal, backslash doubling, file-name making, and retyping of
// text typed in the wrong keyboard layout or with the case keys inverted.
// Where the worksheet library and the main program carry different editions,
// both are here (the main program's with the suffix My or its own name).
#pragma once

#include <QString>
#include <string>
#include <string_view>

// ASCII letters and digits stay, a blank becomes "%20", every other byte "%XX".
std::string UrlEncodeText(std::string_view text);
inline constexpr auto &UrlEncodeTextMy = UrlEncodeText;
// "%XX" (upper-case hexadecimal digits) becomes the byte, "&" CR LF and "+" a
// blank; a "%" not followed by two such digits stays with what follows it.
std::string UrlDecodeText(std::string_view text);
// As UrlDecodeText, but "+" is dropped.
std::string UrlDecodeTextMy(std::string_view text);

std::string HtmlEscape(std::string_view text);
// Undoes the four escapes, each until none is left (so "&amp;lt;" ends as "<").
std::string HtmlUnescape(std::string_view text);

// The value of a hexadecimal digit of either case; -1 for any other character.
int hexDigitValue(char c);
// Each byte as two upper-case hexadecimal digits.
std::string TextToHex(std::string_view text);
// Each pair of hexadecimal digits (either case) as a byte; a pair that is no
// number becomes "?", an odd last character is ignored.
std::string HexToText(std::string_view text);

// Mode 0 doubles every backslash when the text holds a single one; mode 1
// halves every doubled backslash when it holds none. Otherwise unchanged.
std::string DoubleBackslashes(std::string_view text, int mode);
// A backslash before every "\", "{" and "}".
std::string EscapeRtfText(std::string_view text);
inline constexpr auto &EscapeRtfTextMy = EscapeRtfText;
// Every backslash and slash replaced by "_".
std::string SlashesToUnderscores(std::string_view text);

// The text retyped in the other keyboard layout; the direction starts from the
// current keyboard layout and follows the last key that belongs to one layout.
// "^" with the character after it (a subfield code) stays; the main program's
// edition also keeps "&&" with the two characters after it. A byte below 32
// (a line break, a tab) stays in the library's edition (SwitchKeyboardLayout)
// and becomes "?" in the main program's.
QString SwitchKeyboardLayout(const QString &text);
std::string SwitchTextLayout(std::string_view text);
// The main program's edition on a wide text (worked in code page 1251).
QString SwitchWideTextLayout(const QString &text);

// The key that an Alt+letter names by its place on the keyboard. Under the
// Russian layout the desktop reports Alt with a letter key as the Cyrillic
// letter of that key ("Д" for the L key), where Ctrl falls back to the Latin
// letter; with Alt held, a Cyrillic letter key gives the Latin letter key of
// the same place (the retyping's table). Any other key, or a key without
// Alt, stays as it is. Key codes are Qt's (Qt::Key_L).
int AltLetterKey(int key, Qt::KeyboardModifiers modifiers);

// Every letter's case swapped, with the same characters passed over.
QString InvertLetterCase(const QString &text);
std::string InvertTextCase(std::string_view text);

// Text codecs: code page 1251, UTF-8 and wide (UTF-16) text, lenient number
// reading and answer-end tests. Code page 1251 is fixed by our own table and
// never depends on the process locale.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

// The text as an integer: leading blanks skipped, an optional sign, decimal
// digits, or hexadecimal ones after "$", "x", "X" or "0x"; 0 when the text is
// empty or not entirely such a number (or does not fit in 32 bits).
int StrToIntOrZero(std::string_view text);

// Strict variant used where the caller must tell "0" from "not a number".
bool tryStrToInt(std::string_view text, int &value);
bool tryStrToInt64(std::string_view text, long long &value);

// Wide text to code page 1251; characters the code page lacks become "?".
std::string WideToAnsi(const QString &text);
// Code page 1251 to wide text.
QString AnsiToWide(std::string_view text);
// Code page 1251 to UTF-8 and back. Invalid UTF-8 decodes as U+FFFD, which
// code page 1251 writes as "?".
std::string AnsiToUtf8Text(std::string_view text);
std::string Utf8ToAnsiText(std::string_view text);
// Whether the text is valid UTF-8 whose every character code page 1251 holds,
// so that Utf8ToAnsiText loses nothing of it.
bool Utf8IsAnsiText(std::string_view text);
// Code page 1251 to the OEM code page 866 and back, byte by byte; characters
// the other page lacks become "?".
std::string AnsiToOemText(std::string_view text);
std::string OemToAnsiText(std::string_view text);
// UTF-8 decoding, Unicode upper-casing, UTF-8 encoding.
std::string UpperCaseUtf8(std::string_view text);
// True when the buffer holds more bytes than the text and ends with it.
bool AnswerEndsWith(const char *buffer, std::size_t length, std::string_view text);

// Small helpers on the same tables.
QString utf8ToWide(std::string_view text);
std::string wideToUtf8(const QString &text);
// One code page 1251 byte to its Unicode code point and back (-1: not in the page).
char16_t cp1251ToUnicode(unsigned char byte);
int unicodeToCp1251(char16_t ch);
// Case folding of single code page 1251 bytes (Latin and Cyrillic letters).
unsigned char cp1251Upper(unsigned char byte);
unsigned char cp1251Lower(unsigned char byte);
std::string cp1251UpperCase(std::string_view text);
std::string cp1251LowerCase(std::string_view text);
// Case folding of a to z only.
std::string asciiUpperCase(std::string_view text);

// Single-byte Windows code pages other than the workstation's own, for the
// character map: bytes of code page N (1250 to 1258 and the like) as wide text
// through iconv, and the code page a keyboard layout's language types in.
#pragma once

#include <QString>

// The character of one byte in a code page. Code page 1251 uses the project's
// own table; the others go through iconv ("CP" + number). A byte the code page
// leaves undefined, or a code page iconv does not know, gives the character
// with the byte's own value, as the desktop's glyph conversion does.
QChar CodePageCharToWide(int codePage, unsigned char byte);

// The ANSI code page of a Windows language identifier (its primary language,
// the low ten bits): 1251 for Russian, 1252 for English and so on; 0 when the
// language has none of its own.
int AnsiCodePageOfLanguage(int languageId);

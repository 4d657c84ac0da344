// Universal functions that compute identifiers and keys from texts: ISBN and
// ISSN checks, Julian dates, Roman numerals, numbering, author signs, code
// prefixes, word keys, packed texts, the running counter, transliteration and
// QR codes. Each takes the argument after its code (UTF-8, as record texts)
// and returns its output. Impossible dates raise TFormatConversionError, which
// ends the run with an error.
#pragma once

#include "common/StringList.h"

#include <stdexcept>
#include <string>
#include <string_view>

struct TFormatConversionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class QDate;

// The date of the year, month and day; raises TFormatConversionError when
// there is none (or the year is below 1).
QDate checkedDate(int year, int month, int day);
// The date as "yyyymmdd".
std::string dateText(const QDate &date);

// "C": "0" when the ISBN-13, ISBN-10 or ISSN check digit is right, else "1".
std::string UfCheckIsbnIssn(std::string_view argument);
// "3J": the Gregorian date of a Julian "yyyymmdd".
std::string UfJulianToGregorian(std::string_view argument);
// "+9X": the Roman numeral of n; empty below 1 or for an empty argument.
std::string UfRomanNumeral(std::string_view argument);
std::string RomanNumeral(long long n);
// "+9R": the value of a canonical Roman numeral, "-1" for any other text;
// empty for an empty argument.
std::string UfRomanValue(std::string_view argument);
// "+C": the text with its number incremented.
std::string UfIncrementNumber(std::string_view argument);
// "+X" (prefix#value[#mask]): the next number of a dictionary sequence, from
// the terms of the database that begin with the prefix and have postings.
std::string UfNextDictionaryNumber(const std::string &database, std::string_view argument);
// The same over the used values (the terms' texts after the prefix).
std::string NextSequenceValue(const TStringList &used, std::string_view value,
                              std::string_view mask);
// "+K" (menu|key or menu\key): the author sign from an alphabetical table of
// the database's own folder.
std::string UfAuthorSign(const std::string &database, std::string_view argument);
// "+L" (menu|code): the code's prefixes found in the menu, as subfields.
std::string UfCodePrefixes(const std::string &database, std::string_view argument);
// "B": the interleaved letters of the words, at most 64.
std::string UfInterleavedKey(std::string_view argument);
// ",": the first character of each word, at most 64.
std::string UfInitials(std::string_view argument);
// "H": the angle-bracket contents packed, every fourth character dropped.
std::string UfPackBrackets(std::string_view argument);
// "+H": the packed text with its count of groups in front.
std::string UfPackWithCount(std::string_view argument);
// "S": steps of the program's counter (the argument after "S").
std::string UfCounter(std::string_view argument);
void ResetUfCounter();
// "T": the text after its first character transliterated to Latin letters.
std::string UfTransliterate(std::string_view argument);

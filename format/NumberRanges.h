// Lists of numbers in records (volumes, issues, pages): «1, 2, 3, 5», «т1-т4»,
// «12а-14а», «янв-мар». Two lists are joined and either merged into ranges or
// expanded into single numbers, then printed sorted. Texts are UTF-8.
#pragma once

#include "common/StringList.h"

#include <functional>
#include <string>
#include <string_view>

// True when the texts are equal once upper-cased, trimmed and with every run
// of blanks shrunk to one blank.
bool CompareRangeTexts(std::string_view a, std::string_view b);

// Joins the two lists; mode 1 merges numbers into ranges, any other mode expands
// ranges into single numbers; the result is printed with "," between items.
// Month names (index 0 the first month) let items such as «янв-мар» count as
// months; without them (nullptr) such items are plain texts.
std::string NormalizeNumberRanges(const TStringList *months, std::string_view first,
                                  std::string_view second, int mode);

// Reads a server text file of the current database into lines (code page 1251);
// false when it cannot be read.
using TServerTextReader = std::function<bool(const std::string &fileName, TStringList &lines)>;

// The month names of a record's language: the language is looked up among the
// entry codes of the month menu (without regard to case); the line after the
// matching code names the file whose lines, converted to UTF-8, are the names.
// False (and no names) when the language has no entry or the file is unread.
bool MonthNamesForLanguage(std::string_view language, const TStringList &monthMenu,
                           const TServerTextReader &readFile, TStringList &names);

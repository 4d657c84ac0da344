// Lists of numbers in records (volumes, issues, pages): «1, 2, 3, 5», «т1-т4»,
// «12а-14а», «янв-мар». Two lists are joined and either merged into ranges or
// expanded into single numbers, then printed sorted. Texts are UTF-8.
#pragma once

#include "common/StringList.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// True when the texts are equal once upper-cased, trimmed and with every run
// of blanks shrunk to one blank.
bool CompareRangeTexts(std::string_view a, std::string_view b);

// The items of number lists filed under their kinds (single numbers, plain
// ranges, the three kinds of ranges with letters, months, plain texts) in
// parallel lists; the steps below fill, change and print them. Month names
// (index 0 the first month) let items such as «янв-мар» count as months;
// without them (nullptr) such items are plain texts.
class TNumberRangeLists {
public:
    explicit TNumberRangeLists(const TStringList *months = nullptr);
    ~TNumberRangeLists();
    TNumberRangeLists(const TNumberRangeLists &) = delete;
    TNumberRangeLists &operator=(const TNumberRangeLists &) = delete;

    struct Lists;
    Lists &lists() { return *lists_; }
    const Lists &lists() const { return *lists_; }

private:
    std::unique_ptr<Lists> lists_;
};

// Splits a text into items (separated by "," or ";") and files each under its
// kind; a single number already present is dropped.
void ParseNumberRanges(TNumberRangeLists &lists, std::string_view text);
// Merges single numbers into ranges and ranges of the same texts into one.
void MergeNumberRanges(TNumberRangeLists &lists);
// Expands ranges into single numbers (or plain texts for ranges with letters).
// The ranges of one list expand into at most 100,000 numbers in all: a range
// beyond that stays a range, so a short text cannot take the memory.
void ExpandNumberRanges(TNumberRangeLists &lists);
// The items joined by "," (no blank): numbers and plain ranges, months, plain
// texts, then the ranges with letters.
std::string PrintNumberRanges(const TNumberRangeLists &lists);

// Parses both lists into one; mode 1 merges, any other mode expands; then prints.
std::string NormalizeNumberRanges(const TStringList *months, std::string_view first,
                                  std::string_view second, int mode);

// Reads a server text file of the current database into lines (code page 1251);
// false when it cannot be read.
using TServerTextReader = std::function<bool(const std::string &fileName, TStringList &lines)>;

// The month names of a record's language: the language is looked up among the
// entry codes of the month menu (without regard to case); the line after the
// matching code names the file whose lines, converted to UTF-8, are the names.
// False (and no names) when the language has no entry; a matched language
// whose file is missing or empty gives true and an empty list.
bool MonthNamesForLanguage(std::string_view language, const TStringList &monthMenu,
                           const TServerTextReader &readFile, TStringList &names);

// Universal functions on dates, substrings, encodings, texts, local files and
// server text files. Each takes the argument after its code (UTF-8) and
// returns its output; impossible dates and a division by zero raise
// TFormatConversionError, which ends the run with an error.
#pragma once

#include "common/StringList.h"
#include "format/UfIdentifiers.h"

#include <QDateTime>
#include <functional>
#include <string>
#include <string_view>

// What the "+9" codes read from the run.
struct TUfTextContext {
    const TStringList *record = nullptr;
    std::string database;
    int repeatIndex = 0;
};

// The clock of the date codes; tests put a fixed time in.
std::function<QDateTime()> &UfClock();

// "3" + argument: today and its parts, month names, date arithmetic, Julian
// dates and date-time serial numbers. The argument's first character is the
// code's second, taken as written; an unknown one gives an empty output.
std::string UfDateCode(std::string_view argument);
// "G" + mode + delimiter + text: a part of the text before or after the
// delimiter ("#" the first digit, "$" the first letter).
std::string UfSubstring(std::string_view argument);
// "+3" + code (upper-cased) + argument: "+", "D", "E", "H" and "T"; any other
// code gives an empty output.
std::string UfEncodingCode(char code, std::string_view argument);
// "+9" + code (upper-cased) + argument, for the codes " ", "0" to "8", "C",
// "F", "G", "H", "I", "K", "R", "S", "T", "V", "X" and "Z"; any other code
// gives an empty output.
std::string UfTextFileCode(char code, std::string_view argument, const TUfTextContext &context);

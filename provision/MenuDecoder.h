// Codes of specialities, directions and cycles shown with their explanation:
// "explanation (code)" by a menu file of code and explanation pairs.
#pragma once

#include "common/StringList.h"

#include <string>

// The cell text of a code (UTF-8 in and out). With decoding off, an empty
// code, or a code the menu does not hold, the code itself. The menu is read
// into the caller's list when that list is empty (from the folder of the
// database given, normally the current pane's), so a caller that keeps the
// list reads the menu once; a failed read leaves it empty and the next call
// tries again. Codes compare without regard to case; the code in the result
// keeps its own case. The list's lines are walked in pairs from the first: a
// last line without its pair is never a code.
std::string DecodeMenuCode(bool decode, const std::string &code, const std::string &menuName,
                           TStringList &menu, const std::string &database);

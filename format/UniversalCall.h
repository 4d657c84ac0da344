// Entry of the universal functions, the "&" names of formats.
#pragma once

#include <string>

class TFormatRun;

// Runs the universal function `name` (upper-cased, without the ampersand) on
// the evaluated argument and leaves its text in `result`. Answers 999 when only
// the server can run it; the interpreter then hands the format to the server.
int CallUniversalByName(const std::string &name, int lineWidth, int repeatIndex,
                        std::string &result, const std::string &argument, TFormatRun &run);

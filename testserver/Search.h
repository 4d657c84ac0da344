// Search expressions over an inverted file: terms (quoted or bare) with their
// prefixes, "$" right truncation, "+" or, "*" and, "^" and not, "(F)" and
// within the same field occurrence, and parentheses (nested at most 100
// deep). "(F)" binds tightest, then "*" and "^", then "+"; operators of one
// level group from the left.
#pragma once

#include "InvertedFile.h"

#include <string>
#include <vector>

namespace kvts {

// Runs the expression (UTF-8; terms are upper-cased). Returns 0 with the found
// MFNs in ascending order, or kRcSearchSyntax.
constexpr int kRcSearchSyntax = -1003;
int runSearch(const InvertedFile &index, const std::string &expression, std::vector<int> &mfns);

} // namespace kvts

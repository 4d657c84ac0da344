// Search expressions over an inverted file: terms (quoted or bare) with their
// prefixes, "$" right truncation, "+" or, "*" and, "^" and not, "(F)" and
// within the same field occurrence, and parentheses (nested at most 100
// deep). "(F)" binds tightest, then "*" and "^", then "+"; operators of one
// level group from the left.
#pragma once

#include "InvertedFile.h"

#include <chrono>
#include <string>
#include <vector>

namespace kvts {

// What one search may cost: the terms it names, the postings it gathers over
// all of them (a truncation counts every posting of every term it covers),
// and the request's deadline.
struct SearchLimits {
    std::size_t maxTerms = 10000;
    std::size_t maxPostings = 1000000;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// Runs the expression (UTF-8; terms are upper-cased). Returns 0 with the found
// MFNs in ascending order, or kRcSearchSyntax for an expression not
// understood or one that goes beyond the limits (why, when given, says which).
constexpr int kRcSearchSyntax = -1003;
int runSearch(const InvertedFile &index, const std::string &expression, std::vector<int> &mfns,
              const SearchLimits &limits = {}, std::string *why = nullptr);

} // namespace kvts

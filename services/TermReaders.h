// Dictionary readers that gather a number of terms that have postings,
// skipping the terms whose records are all gone, forward (command "H") or
// backward (command "P").
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <string>

// Result: the last request's result (1 accepted, 2 error, 7 another request
// running). The output's first line is "0" when its first term equals the
// upper-cased start term, otherwise "-1" (also when no term was found); then at
// most `count` terms with postings in dictionary order, each with its number of
// postings as object. A request that is not accepted ends the reading; the
// terms gathered before it stay.
int ReadTermsWithPostings(const std::string &database, const TDictionaryTerm &startTerm, int count,
                          TStringList &terms);
int ReadTermsBackWithPostings(const std::string &database, const TDictionaryTerm &startTerm,
                              int count, TStringList &terms);

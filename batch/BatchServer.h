// Small server helpers of the batch jobs: the MFNs of a search and one
// record's formatted text.
#pragma once

#include <string>
#include <vector>

// The MFNs of the query's hits (count 0: all, read in pages of 100).
std::vector<int> SearchMfns(const std::string &database, const std::string &query, int count);
// The record formatted (UTF-8, line breaks as "\n"); empty on failure.
std::string FormatOne(const std::string &database, int mfn, const std::string &format);
// The number of hits of the query; -1 when the search failed, never "none
// found": code, when given, gets the server's code (or the request's result).
int CountHits(const std::string &database, const std::string &query, std::string *code = nullptr);
// The MFNs of the query's hits that the sequential filter (a format giving
// "1" for a record it keeps) keeps, read in pages of 100. False when a search
// failed; code then gets the server's code (or the request's result).
bool FilteredMfns(const std::string &database, const std::string &query, const std::string &filter,
                  std::vector<int> &mfns, std::string &code);

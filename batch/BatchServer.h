// Small server helpers of the batch jobs: the MFNs of a search and one
// record's formatted text.
#pragma once

#include <string>
#include <vector>

// The MFNs of the query's hits (count 0: all, read in pages of 100).
std::vector<int> SearchMfns(const std::string &database, const std::string &query, int count);
// The record formatted (UTF-8, line breaks as "\n"); empty on failure.
std::string FormatOne(const std::string &database, int mfn, const std::string &format);
// The number of hits of the query (0 on failure).
int CountHits(const std::string &database, const std::string &query);

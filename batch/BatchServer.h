// Small server helpers of the batch jobs: the MFNs of a search, one
// record's formatted text and the refusal of a global correction.
#pragma once

#include "common/SearchQuery.h"

#include <QString>
#include <string>
#include <vector>

class TStringList;

// The MFNs of the query's hits (count 0: all, read in pages of 100, up to a
// page with none). False when a request failed or the server answered with
// an error code: mfns then holds the hits read so far, never to be taken for
// the whole search; code, when given, gets the server's code (or the
// request's result).
[[nodiscard]] bool SearchMfns(const std::string &database, const TSearchQuery &query, int count,
                              std::vector<int> &mfns, std::string *code = nullptr);
// "Поиск <what> не выполнен (код <code>)": what a search that failed
// (SearchMfns, CountHits, FilteredMfns) left undone is said with it.
QString SearchFailedText(const std::string &code, const QString &what = {});
// The record formatted (UTF-8, line breaks as "\n"); empty on failure.
std::string FormatOne(const std::string &database, int mfn, const std::string &format);
// The number of hits of the query; -1 when the search failed, never "none
// found": code, when given, gets the server's code (or the request's result).
int CountHits(const std::string &database, const TSearchQuery &query, std::string *code = nullptr);
// Whether the server refused a global correction sent by itself: result is
// the request's (1 accepted), answer its lines, whose line 0 is then the
// number of records or a negative return code. why says so with the code.
bool CorrectionRefused(int result, const TStringList &answer, QString &why);
// The MFNs of the query's hits that the sequential filter (a format giving
// "1" for a record it keeps) keeps, read in pages of 100. False when a search
// failed; code then gets the server's code (or the request's result).
bool FilteredMfns(const std::string &database, const TSearchQuery &query,
                  const TSequentialCondition &filter, std::vector<int> &mfns, std::string &code);

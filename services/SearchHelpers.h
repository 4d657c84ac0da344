// Search and record helpers of the main window, shared by the panes, the
// provision calculation, the batch windows and the global-correction engine.
//
// Hit list, as both searches return it: line 0 "0", line 1 the number of hits,
// then one line per hit, its text being the format's output (empty when the
// server sent only the MFN) and its object the MFN. A search that found
// nothing gives an empty list.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <QDate>
#include <string>
#include <string_view>
#include <vector>

// SearchAllPortions' result when a request failed or the server answered a
// request with an error code.
inline constexpr int kSearchFailed = -1;

// Reads every hit of the query from the first hit number on, portionSize hits
// per request (all at once when it is 0), after asking for the number of hits.
// Returns the number of hit lines, or kSearchFailed when any request failed:
// the hit list then holds the hits read before the failure (with its two
// leading lines when there are any), and the caller must not take it as the
// whole search; code, when given, gets the server's code (or the request's
// result).
[[nodiscard]] int SearchAllPortions(const std::string &database, const TSearchQuery &query,
                                    int portionSize, int firstHit, const std::string &format,
                                    TStringList &hits, std::string *code = nullptr);

// The database of one hit of a search over several databases.
struct RecDbnMfn {
    std::string database;
    int mfn = 0;
};

// The query in each database in turn. With a number of hits or a first hit
// number (either not 0) the hits of every database are collected, the MFN as
// each line's object, and `databases` gets the database name of each hit line
// at the same index (HitDatabase reads both). With both 0 only the numbers of
// hits are added up. When the total is at least 1 both lists start with "0"
// and the total, and the result is 0; otherwise both are empty and the result
// is -1. A database whose search fails adds nothing.
int SearchInDatabases(const TStringList &databaseNames, const TSearchQuery &query, int count,
                      int firstHit, const std::string &format, TStringList &hits,
                      TStringList &databases);
// The database and MFN of hit line `line` of the two lists SearchInDatabases filled.
RecDbnMfn HitDatabase(const TStringList &hits, const TStringList &databases, int line);

// The current half-year code: "0" autumn, "9" spring. With [PRIVATE] DatFinOs
// (yyyymmdd) in the workstation ini, "9" after that day; otherwise "0" from
// 1 September to 31 December.
std::string GetHalfYearCode();
std::string GetHalfYearCode(const QDate &today);

// The academic year of the book-provision values, two years joined by "/":
// Y/(Y+1) in the autumn half-year (code "0"), otherwise (Y-1)/Y, Y being the
// day's year. Every recomputation of the provision field takes it from here.
std::string AcademicYears(const QDate &day, const std::string &halfYearCode);

// The parameters of a follow-up task line, read strictly: the line is cut at
// every "%", and a parameter is a part that begins with its name ("TASK=",
// "DBN=", "QUERY=", "V991=", "MFN=", case counts); its value is the rest of the
// part. A part that begins with no name (the empty one after the last "%"
// aside) belongs to the value before it: the "%" was inside that value. A
// value that holds "%" and a name cannot be told from a parameter: a name
// given twice makes the line Ambiguous, and callers run nothing for it. Empty
// when the name is missing; Named lists the names the line gives, in order.
struct TTaskParams {
    std::string Task;
    std::string Dbn;
    std::string Query;
    std::string V991;
    std::string Mfn;
    bool Ambiguous = false;
    std::vector<std::string> Named;
};
TTaskParams ParseTaskParams(std::string_view line);

// A local file or folder name completed to a full path: a name shorter than
// three characters is the start folder, a name starting with "." (or a drive
// and ".") lies in the start folder, a relative name is taken in the start
// folder, and a Windows path is mapped as LocalPathFromSetting maps it.
// Code page 1251 in and out.
std::string MakeFullFileName(std::string_view name);

// Removes the blanks around the start and end of every field, before each "^"
// and after each subfield code, and cuts runs of three or more blanks to two.
// Returns the number of blanks removed.
int TrimSubfieldBlanks(TStringList &record);

// UTF-8 text in lower case (Unicode rules), UTF-8.
std::string LowerCaseUtf8(std::string_view text);

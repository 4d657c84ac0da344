// The curriculum as the editor sees it: the faculty (920 "FAK"), contingent
// (920 "VUZ") and discipline (920 "DISC") records of the university database,
// the records its tree nodes carry, the reference menus held in memory, the
// searches by dictionary terms and the small text routines the commands share.
//
// Codes and names inside records and queries are UTF-8; menus, messages and
// protocol lines are 8-bit (code page 1251). Each value is converted where it
// crosses.
#pragma once

#include "common/SearchQuery.h"
#include "common/ServerValues.h"
#include "common/StringList.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

// A faculty node: faculty code (93), branch code (91), institute code (92).
struct TFakRec {
    std::string Faculty;
    std::string Branch;
    std::string Institute;
};

// A semester of a faculty: the semester is "-" or a number without leading
// zeros; Query finds its contingent records; Mfn the contingent found last.
struct TVuzSem {
    std::string Faculty;
    std::string Branch;
    std::string Semester;
    TSearchQuery Query;
    int Mfn = 0;
};

// A speciality of a semester (codes "-" when absent; Kind may be empty).
struct TSpecRec {
    std::string Faculty;
    std::string Branch;
    std::string Speciality;
    std::string Name;
    std::string Direction;
    std::string Semester;
    std::string Kind;
    TSearchQuery Query;
    int Mfn = 0;
};

// A discipline of a speciality, with a contingent record of the speciality.
struct TDiscRec {
    std::string Discipline;
    std::string Faculty;
    std::string Branch;
    std::string Semester;
    std::string Speciality;
    std::string Direction;
    std::string Kind;
    int Mfn = 0;
};

// A discipline of a department: the department code and the discipline record's MFN.
struct TKafRec {
    std::string Department;
    int Mfn = 0;
};

// The reference menus in memory: copies of menu files of the database's
// folder, pairs of code and name lines (8-bit).
struct TCurriculumMenus {
    TStringList FormOfStudy;
    TStringList Faculty;
    TStringList Department;
    TStringList Discipline;
    TStringList Speciality;
    TStringList Direction;
};

// The name that follows a code in a menu: the code lines (0, 2, 4 ...) are
// compared in upper case with the code (8-bit); with stopAtStar the walk ends
// at a code line beginning with "*". False when the code is not listed.
bool FindMenuName(const TStringList &menu, std::string_view code, bool stopAtStar,
                  std::string &name);
// name + " (" + code + ")", or the code alone when the menu does not list it (8-bit).
std::string CodeWithMenuName(const TStringList &menu, std::string_view code);

// One term of a query: a dictionary prefix of the editor's own ("VFO=",
// "FFO=" ...) and a value from a record, a node or a dialog, which is checked.
struct TTerm {
    std::string Prefix;
    std::string Value;
    TTermForm Form = TTermForm::Exact;
};
// The terms joined by "*", each built by SearchTerm: refused, naming the
// value, at the first value that cannot stand in a term.
TSearchQuery QueryOfTerms(const std::vector<TTerm> &terms);
// Adds a term to a query made by QueryOfTerms; a refused query stays refused.
TSearchQuery AndTerm(const TSearchQuery &query, const TTerm &term);

// A search's result as the editor reads it.
struct TSearchHits {
    // Accepted with code "0" and a total above 0.
    bool Found = false;
    int Total = 0;
    // From the third line on: the decoded text and its MFN.
    TStringList Hits;
    // The search did not run: its query was refused (Refused names the value,
    // nothing was sent) or the server answered with an error code (Code, or
    // the request's result when there was no answer). Never "nothing found".
    bool Failed = false;
    std::string Code;
    TServerValue Refused;
};
// Searches the database (command K).
TSearchHits SearchCurriculum(const std::string &db, const TSearchQuery &query, int count, int first,
                             const std::string &format);
// The number of records a query finds (count 0, first 0, no format) in Total.
TSearchHits CountCurriculum(const std::string &db, const TSearchQuery &query);
// Why a search failed: the refused value and the reason, or the server's code.
QString SearchFailureText(const TSearchHits &hits);
// The query's contingent records without a semester (no 68^F), each with the
// format's text: the semester "-" has no key or term of its own, so its
// searches reach every semester's records and keep these. Found and Total
// count the records kept.
TSearchHits SearchSemesterless(const std::string &db, const TSearchQuery &query,
                               const std::string &format);

// A semester as the trees write it: "-" and empty stay, a number loses its
// leading zeros and blanks, other text stays as it is.
std::string NormalizeSemester(std::string_view semester);
// The code made of the first n characters of each blank-separated word of the
// name (8-bit, so one byte is one character),
// for n = 1 to 4 until the code reaches the length (not cut to it). Quotes,
// apostrophes, "$" and control characters are left out of the words: the code
// goes into search terms and job literals, where they cannot stand.
std::string MakeCodeFromName(std::string_view name, int length);
// Every occurrence of the separator becomes CR LF.
std::string SplitBySeparator(std::string_view text, std::string_view separator);
// The first line that begins with the key, Latin letters compared without
// regard to case; -1 when there is none.
int IndexOfKeyLine(const TStringList &list, std::string_view key);

// The one order of tree labels and list entries: leading blanks ignored,
// runs of digits compared by their value, other characters without regard to
// case by their Unicode values (texts equal so far: by their plain text). So
// semesters padded to two places (" 3", "10") sort by number, "-" (no
// semester) before them, and codes such as "9.03" before "38.03".
int CompareCurriculumLabels(std::string_view a, std::string_view b);

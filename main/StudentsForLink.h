// The number of students who need a textbook in a half-year, from the link
// lines that tie it to the curriculum.
//
// A link key and a link line are parts joined by a one-character separator
// (the callers pass "!"), from the broadest curriculum part to the narrowest:
// branch, form of study, faculty, semester, level, speciality, direction (a
// contingent's ^L, ^O, ^A, ^F, ^V, ^C and ^N). Each line that matches the key
// has its students counted by the server's universal function "D" over the
// university database's contingent records; a line that another matching line
// repeats or covers is counted once.
#pragma once

#include "common/ServerValues.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TWorkstationSettings;

// One matching link line.
struct Link {
    std::array<std::string, 7> parts;
    // 1 while the line takes part in the sum.
    int active = 1;
    int students = 0;
};

// The parts of a key: only parts followed by the separator count, at most
// seven; the key is upper-cased as a whole (code page 1251).
std::array<std::string, 7> SplitLinkKey(std::string_view key, char separator);
// The parts of a link line: as a key, except that the text after the last
// separator is the last part. Parts are upper-cased (code page 1251) except
// the fourth and a last part that no separator follows.
std::array<std::string, 7> SplitLinkLine(std::string_view line, char separator);
// Whether a line's parts match a key's: part 1 equal, and every non-empty key
// part 2 to 7 equal to the line's, without regard to ASCII case.
bool LinkLineMatches(const std::array<std::string, 7> &key, const std::array<std::string, 7> &line);
// The format that counts the students of one line's contingents in the
// half-year ("O" autumn, "V" spring, otherwise every contingent) on the server:
// the contingent key a term of the builders, between the "|" marks of the
// argument of "D", which is a format's literal (FormatLiteral, so that an
// apostrophe of a key stays). Refused when a part cannot stand there (a
// double quote or line break in the term, a "|" that would end the key early).
TServerValue LinkStudentsFormat(const std::string &db, const std::string &halfYear,
                                const std::array<std::string, 7> &parts);
// The sum of the active links' students, each line counted once: a link equal
// to another in parts 2 to 7 switches that other off, and with coverOn a link
// that a broader active link covers is left out.
int SumLinkStudents(std::vector<Link> &links, bool coverOn);

// A number of students, or why it is not known.
struct TStudentCount {
    int Students = 0;
    std::string Failure; // UTF-8; empty when counted
    bool Ok() const { return Failure.empty(); }
};

// What a place that shows a number of students shows when the count failed:
// the mark the link totals have always shown for a count not made, never a
// number. The reason goes beside it, as the place has room for it (a tool
// tip, a note under a report, a protocol line).
inline constexpr std::string_view kStudentsNotCounted = "?";

class TStringList;
// A count whose request failed: "<what> не выполнен (код <code>)" (UTF-8).
TStudentCount StudentCountFailed(const std::string &what, const std::string &code);
// The number of hits of a count-only search (line 1 of an answer that starts
// with "0"), or a failure naming what was searched and the server's code.
TStudentCount StudentSearchCount(const std::string &what, int result, const TStringList &answer);

// Link lines made from the contingents the server gives (UTF-8). A value that
// code page 1251 cannot carry (bytes that are not UTF-8 text, a character the
// page lacks) would reach the server's count as another key and find none of
// its students: a count that such a line matches fails, naming the value.
struct TLinkLines {
    std::string Lines; // code page 1251, joined by line breaks
    // The lines (from 0) that hold such a value, with the value (UTF-8).
    std::vector<std::pair<int, TServerValue>> Refused;
    // Adds the line of a contingent's field 68 (UTF-8): its ^L, ^O, ^A, ^F,
    // ^V, ^C and ^N, each followed by the separator, those whose codes
    // upperCodes names upper-cased.
    void Add(std::string_view field68, std::string_view upperCodes, char separator);

private:
    int count_ = 0;
};

// The students of the university database Db in the half-year for the key
// over the link lines (one a line, code page 1251). The covering rule follows
// [Main] DefaultModeSpec of the workstation ini (on when it reads as 0 or 1).
// A matching line whose key cannot stand in its format, or whose format the
// server did not run, fails the count: its students are not known, and no
// sum without them is given.
TStudentCount CountStudentsForLink(const std::string &db, const std::string &halfYear,
                                   const std::string &key, char separator,
                                   const std::string &linkLines);
// The same over lines made from the server's texts: a value they could not
// carry fails the count.
TStudentCount CountStudentsForLink(const std::string &db, const std::string &halfYear,
                                   const std::string &key, char separator,
                                   const TLinkLines &linkLines);

// The half-year letter of a contingent count: empty when [PRIVATE] SemInKKO
// reads as 0 (an off switch is kept as nothing, and "0" and nothing both read
// as off), else "O" for the half-year code "0" and "V" otherwise.
std::string StudentHalfYearLetter(const TWorkstationSettings &settings,
                                  const std::string &halfYear);

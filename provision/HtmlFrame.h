// What the HTML provision tables share: their arguments, the page buffer and
// its saving, the printing of numbers and percentages, the cells, the heading
// lines (title, parameter block, literature and analogue notes), and the
// progress and stop flag of the report window that runs them.
//
// Every table is a function without widgets; the report window hands it the
// run's arguments, its progress bar (THtmlProgress) and its stop flag.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"
#include "common/TextEscapes.h"
#include "provision/ReportEngines.h"

#include <QString>
#include <string>
#include <vector>

class TBooksState;

// The tables report their progress on the report window's progress bar.
using THtmlProgress = TReportProgress;

// The arguments of one table build, as the report run makes them. Texts are
// UTF-8 unless said otherwise.
struct THtmlTableArgs {
    // The report's database (a catalogue) and, first among them, every catalogue
    // database the table covers (the additional ones follow with a database
    // mode above 0).
    std::string Database;
    TStringList Databases;
    TSearchQuery SearchExpression;
    TSearchQuery SelectionQuery;
    TSearchQuery ContingentQuery;
    TSearchQuery DisciplineQuery;
    // Seven key parts each followed by "!" (the students' link key, code
    // page 1251 as the link lines it is matched against).
    std::string SlotString;
    // "^" + code + value per chosen parameter, upper-cased.
    std::string Parameters;
    // The report tree node's title (code page 1251): the licensing sections' heading.
    std::string Title;
    // The faculty and discipline tables: the parameter string's subfield "7".
    int DatabaseMode = 0;
    // The half-year code ("0" autumn, "9" spring); empty: today's.
    std::string HalfYear;
    QString OutputFile;
    // Raised by the report window's stop button (the speciality tables poll it).
    unsigned char *StopFlag = nullptr;
    THtmlProgress *Progress = nullptr;
};

// What a build did: whether a page was written, and notices about the data
// (code page 1251) that the window may show, such as a stored coefficient that
// is not a number and was counted as 0.
struct THtmlTableResult {
    bool Written = false;
    TStringList Notes;
};

// Lines of a page, each one piece of markup; written with CR LF after each.
using THtmlPage = std::vector<std::string>;

// A text taken from a record or a menu with its markup characters as entities
// (common/TextEscapes.h), so that it shows as text and cannot bring markup
// into the page.
inline constexpr auto &HtmlText = HtmlEscape;

// The cell text of a number of students that could not be counted, and of
// a ratio computed from it: the "not counted" mark (kStudentsNotCounted),
// never a number, with the reason as its tool tip. UTF-8.
std::string HtmlNotCounted(const std::string &why);

// A coefficient, ratio or percentage: rounded half away from zero to at most
// afterPoint + 4 significant digits and then to afterPoint decimals, printed
// with exactly afterPoint decimals and "." (no digit grouping).
std::string HtmlNumber(double value, int afterPoint);
// The same rule with a number of significant digits of the caller's choice
// (the debug texts print counts as whole numbers of at most four digits).
std::string HtmlFixed(double value, int significant, int afterPoint);

// The percentage cell of part of whole (both texts read as whole numbers):
// "<td> - </td>" for 0 (also when whole is not above 0 or part below 0);
// otherwise "<td>" + number + "%" (+ " (part/whole)" with debug) + " </td>".
std::string HtmlPercentCell(const std::string &part, const std::string &whole, int afterPoint,
                            bool debug);

// A text read as a real number with "." (blanks around allowed); false when it
// is not one.
bool ReadRealNumber(const std::string &text, double &value);

// The page's first three lines: "<HTML>", the meta line, "<body>".
void HtmlPageStart(THtmlPage &page);

// The parameter block's format over field 991 (UTF-8; the ini words
// vidObuch and specProf are code page 1251 and converted).
enum class THtmlParamBlock { BySpeciality, ByDirection, Faculty, Discipline };
std::string HtmlParameterFormat(THtmlParamBlock kind, const std::string &vidObuch,
                                const std::string &specProf);

// The first line of that format run on a scratch record whose field 991 is the
// parameter string (client formatter, the report's database); empty when the
// parameter string is empty or the format gives nothing.
std::string HtmlParameterLine(const std::string &database, const std::string &format,
                              const std::string &parameters);

// Steps P5 to P7 of the speciality and licensing tables: the parameter block,
// the literature type (subfield G) and the note that analogue textbooks are not
// counted (subfield "-" is 0); nothing with an empty parameter string.
void HtmlParameterHeadings(THtmlPage &page, const std::string &database, const std::string &format,
                           const std::string &parameters);

// Writes the page through the safe writer: the UTF-8 byte-order mark first
// when bom, every line followed by CR LF; an existing file is replaced only by
// the whole page. False, with the failure shown and the file as it was, when
// it cannot be written.
bool SaveHtmlPage(const QString &file, const THtmlPage &page, bool bom);

// The value of one subfield of the parameter string ("" when absent).
std::string ParamSubfield(const std::string &parameters, char code);

// The stored coefficient of one 693 occurrence list (one occurrence a line):
// the first occurrence without ^L, ^A and ^X (or with ^X "!NOFOND") gives the
// first non-empty of the subfields named in order; with passEmpty an occurrence
// that gives nothing passes to the next, otherwise the first one decides. found
// is false when nothing gives a value; a value that is not a number counts as 0
// and sets notNumber to the text.
double StoredCoefficient(const TStringList &occurrences, int first, int last,
                         const std::string &subfields, bool passEmpty, bool &found,
                         std::string &notNumber);

// The half-year code of the build: the argument's, else today's.
std::string HtmlHalfYear(const THtmlTableArgs &args);

// The table's records narrowed to a term: the selection query joined to it by
// selectionWords, else the search expression in parentheses joined by " * ",
// else the term alone.
TSearchQuery HtmlSelectionJoined(const THtmlTableArgs &args, TFixedText selectionWords,
                                 const TSearchQuery &term);
// A students' search narrowed by the contingent query: "(" contingents ")*("
// search ")", or the search alone.
TSearchQuery HtmlContingentJoined(const THtmlTableArgs &args, const TSearchQuery &search);

// The one way a value from a record, a cell, a menu, a code or a local file
// name reaches the server's languages: a search term, a job literal, a job line
// or a server file name.
//
// The query and job languages have no escape. A double quote ends a quoted
// term, an apostrophe ends a literal, CR, LF, 0x1E and 0x1F split a request
// line or a job statement, a trailing "$" truncates a term, and "&" separates a
// server file's name from its content on the wire. A value holding such a
// character is therefore refused, never altered: the caller names the value and
// the reason (`ValueRefusalText`) and sends nothing for it. Only a search that
// reads and shows what it finds (a typed key, a dictionary look-up) may use
// `LenientSearchTerm`, which drops what cannot stand in a term.
//
// A query that a server format makes from record values (a follow-up task's
// "QUERY=", the provision's student queries, an import key) was quoted by the
// format, not here: `FormatQuery` checks it against what the format's own text
// writes before it decides a write.
//
// Values are 8-bit text, code page 1251 or UTF-8: every character the builders
// look at is ASCII, so both encodings are checked alike and pass unchanged.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TStringList;

// The longest term the server keeps, in bytes (prefix and value): a longer
// value is cut there, so an exact term of this length or more would also find
// every longer value that begins the same way.
inline constexpr std::size_t kServerTermBytes = 255;
// The server cuts a UTF-8 term at a character's start, up to 3 bytes before
// kServerTermBytes: an exact term of this many bytes or more may be such a cut
// and is refused. Terms are measured as they are sent, in UTF-8.
inline constexpr std::size_t kExactTermLimitBytes = kServerTermBytes - 3;

enum class TValueFault {
    None,
    Empty,        // nothing to search for or to name a file by
    DoubleQuote,  // '"' in a search term
    Apostrophe,   // "'" in a job literal
    LineBreak,    // CR, LF, 0x1E or 0x1F in a term, a job line or a file name
    Truncation,   // a trailing "$" ("@") would make an exact term a truncated one (word forms)
    TermTooLong,  // an exact term as long as a cut term of the server may be, or longer
    Delimiter,    // a character that would end the value early where it stands ("|")
    FormatQuery,  // a format's query not made of whole quoted terms as the format writes them
    FileNameChar, // a character no server file name may hold ("&", "\", "/", ":" ...)
    FileNameForm, // ".", "..", blanks at either end or a trailing dot
    NotText,      // bytes that are not UTF-8 text, or a character code page 1251 lacks
};

// What a builder made of a value: the text to send, or the refusal.
struct TServerValue {
    std::string Text;  // the built text; empty when refused
    std::string Value; // the value as the caller gave it
    TValueFault Fault = TValueFault::None;
    char Offending = 0; // the character refused, where one is

    bool Ok() const { return Fault == TValueFault::None; }
    explicit operator bool() const { return Ok(); }
};

// The builder results that a query or a condition takes. Only the builders
// make them (through TValueBuilders, which only ServerValues.cpp defines):
// none is made empty or from a text, and what one holds is read, never
// changed, so that no glued text passes for a built one.
enum class TBuiltKind { SearchTerm, JobLiteral };
struct TValueBuilders;
template <TBuiltKind Kind> class TBuiltValue {
public:
    const std::string &Text() const { return built_.Text; }
    const std::string &Value() const { return built_.Value; }
    TValueFault Fault() const { return built_.Fault; }
    bool Ok() const { return built_.Ok(); }
    explicit operator bool() const { return Ok(); }
    // What was built, to name a refusal (ValueRefusalText) or keep it.
    operator const TServerValue &() const { return built_; }

private:
    friend struct TValueBuilders;
    explicit TBuiltValue(TServerValue built) : built_(std::move(built)) {}
    TServerValue built_;
};
// What a search-term builder made (SearchTerm, AnyOfTerms, PrefixTerms,
// FormatQuery): the one builder result a query takes, so that a value built
// for a job line or a file name cannot stand in a query unquoted.
using TSearchTermValue = TBuiltValue<TBuiltKind::SearchTerm>;
// What JobLiteral made: the one builder result a format's condition takes.
using TJobLiteralValue = TBuiltValue<TBuiltKind::JobLiteral>;

enum class TTermForm {
    Exact,      // the term as it stands
    Truncated,  // every term that begins with it: "$" added inside the quotes
    Morphology, // every form of the word: "@" added inside the quotes
};

// `"` + prefix + value (+ "$" or "@") + `"`. The prefix is the search item's
// (from the settings, "K=", "I=" ...) and is trusted; the value is checked.
// Refused: a double quote or a line break anywhere, an exact term whose value
// ends in "$" or "@", an exact term of kExactTermLimitBytes or more, and an empty
// value where the term would be empty or (truncated, morphology) would cover
// every term of the prefix.
TSearchTermValue SearchTerm(std::string_view prefix, std::string_view value,
                            TTermForm form = TTermForm::Exact);
// SearchTerm over a prefix and a value in code page 1251: the term is built in
// UTF-8, as it is sent and as the server measures its length; a refusal names
// the value as given.
TSearchTermValue SearchTermFromAnsi(std::string_view prefix, std::string_view value,
                                    TTermForm form = TTermForm::Exact);
// Terms of one prefix joined by "+" (any of them): refused at the first value
// that is, with that value named. No values give an empty text.
TSearchTermValue AnyOfTerms(std::string_view prefix, const std::vector<std::string> &values,
                            TTermForm form = TTermForm::Exact);
// For a search that only reads and shows: double quotes and line breaks are
// dropped, everything else (a "$" the user typed included) stays. A value made
// only of dropped characters gives the exact term of the prefix alone, which
// no value makes, so that it finds nothing instead of the whole prefix.
std::string LenientSearchTerm(std::string_view prefix, std::string_view value,
                              TTermForm form = TTermForm::Exact);

// "'" + value + "'": a literal of a job's or a format's text. Refused: an
// apostrophe or a line break.
TJobLiteralValue JobLiteral(std::string_view value);
// A literal of a format's statements that carries every character but a line
// break: the value between apostrophes, each apostrophe of the value a literal
// of its own between backquotes ('O'`'`'REILLY'), which the statement writes
// one after the other. Not for an operand of a condition, where literals are
// not joined. Refused: a line break.
TServerValue FormatLiteral(std::string_view value);
// A value that stands in a job line as it is (a statement's tag, a
// parameter, a value the job writes): refused when it holds a line break, which
// would split one statement in two. The text is the value.
TServerValue JobLineValue(std::string_view value);

// A file name the server is asked to write or create (an upload, a new folder):
// refused when it is empty, holds "&" (the wire's separator), a path separator
// or another character no file name may hold, a control character, or is ".",
// "..", begins or ends with a blank, or ends with a dot. The text is the name.
TServerValue ServerFileName(std::string_view name);

// The message that names a refused value and says why; `utf8` tells how the
// value is encoded (code page 1251 otherwise). Long values are cut.
QString ValueRefusalText(const TServerValue &refused, bool utf8);

// `"` + prefix + `$"`: every term of a search item's prefix, the search of a
// record table that lists the item's records. The prefix comes from the
// settings like SearchTerm's; it is refused when empty (the term would cover
// the whole dictionary) or when it holds a double quote or a line break.
TSearchTermValue PrefixTerms(std::string_view prefix);

// What a server format's own text writes into the queries it makes, read from
// the characters of its literals ('...', "...", |...|, `...` and "!" with its
// delimiter), which no record value can change.
//
// The shape is the whole format's, not one output line's or one branch's: its
// terms and operators are counted over every literal. A format that writes a
// second term only in one branch ('"?',v691^A,'-"',if p(v691^B) then
// '+"?',v691^B,'-"' fi) lets a line of the other branch hold two terms as
// well, so a value holding a double quote can add a term of the format's own
// form where the line wrote one. Such a query stays whole quoted terms joined
// by the format's operators; no sample format writes terms in branches.
struct TFormatQueryShape {
    bool QuotesTerms = false; // it writes the double quotes around its terms
    bool Truncation = false;  // it writes a "$" at the end of a term
    bool Morphology = false;  // it writes an "@" at the end of a term
    std::string Operators;    // between two of its quoted terms: "+", "*", "^", "F" for "(F)"
    int MaxTerms = 0;         // the quoted terms its literals hold
    // What a literal writes right after a term's opening quote where a value
    // follows ("IDD=", "?"); without quotes, the literal before the first value.
    std::vector<std::string> TermStarts;
    // TaskQueryShape only: the parameter names the lines write ("TASK=", "MFN=" ...).
    std::vector<std::string> TaskParams;
};
TFormatQueryShape FormatQueryShape(std::string_view formatText);
// The parameter names of a follow-up task line ("TASK=" ... "MFN=").
inline constexpr std::string_view kTaskParamNames[] = {"TASK=", "DBN=", "QUERY=", "V991=", "MFN="};
// The same for the "QUERY=" parameter of the follow-up task lines a job writes:
// the literals of the format line of each "PROT" statement, from "QUERY=" to
// the "%" that ends the parameter; and the parameter names of kTaskParamNames
// those literals write at the start of a parameter (after "LINKCORR" or "%").
// Lines the caller inserted into the job (values between apostrophes in ADD
// statements) are no format of a PROT.
TFormatQueryShape TaskQueryShape(const TStringList &jobLines);

// A query a format made from record values, checked before it decides a
// write. When the format quotes its terms, the query must be whole quoted terms
// (the text is the query as it is) joined by operators the format writes
// itself, no more terms than the format writes, none empty or holding a line
// break, none exact and kExactTermLimitBytes long or longer; a term may end in
// "$" or "@" only when the format writes one, and only with more before it than
// one of the format's TermStarts (else it would cover every term they begin). A value holding a
// double quote cannot hide in such a query: it would end its term and add text the format never
// wrote. When the format writes no quotes, the whole query is one term and
// goes through SearchTerm (its "$" or "@" kept only when the format writes one,
// after more than one of the TermStarts).
// Anything else is refused, naming the query.
TSearchTermValue FormatQuery(std::string_view query, const TFormatQueryShape &shape);

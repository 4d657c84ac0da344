// The values a report run builds from the heading check boxes and the
// parameter grid: the parameter string, the selection, contingent and
// discipline queries, the slot string, the search expression and the switches
// the grid holds.
//
// What the user typed goes into queries between double quotes and into the
// parameter string as typed: a double quote is dropped from every term and
// line breaks become blanks, so no value can end the term it is put into or
// split a request's lines. The formats that hold the parameter string carry
// its apostrophes (FormatLiteral).
#pragma once

#include "common/SearchQuery.h"

#include <QString>
#include <string>
#include <vector>

class TWorkstationSettings;

// One row of the grid as the run reads it. Texts from the worksheet are code
// page 1251; the value is what the user entered.
struct TReportGridRow {
    std::string Code;     // worksheet entry 0
    QString Value;        // column 1
    std::string Prefix;   // column 2
    std::string Slot;     // column 3
    std::string Multiple; // worksheet entry 9
};

struct TReportQueryInput {
    // The codes ("hints") of the heading check boxes that are enabled and
    // ticked, in their order.
    std::vector<std::string> HeadingCodes;
    std::vector<TReportGridRow> Rows;
    // The current pane's database and the node's.
    std::string PaneDatabase;
    std::string NodeDatabase;
    TSearchQuery FixedQuery;
};

struct TReportQuery {
    // UTF-8, upper-cased once the run reaches its output (see Finish).
    std::string Parameters;
    TSearchQuery SelectionQuery;
    TSearchQuery ContingentQuery;
    TSearchQuery DisciplineQuery;
    // Seven link key parts, each followed by "!" (code page 1251).
    std::string SlotString;
    TSearchQuery SearchExpression;
    // The grid's row "?" holds "1".
    bool Provision = false;
    // The parameter string's subfields "." and ":" are "1".
    bool SpecialityByDirection = false;
    bool Diagnostics = false;
    // A second row with several values: the run must stop with the message.
    bool TwoMultipleRows = false;
};

inline constexpr const char *kTwoMultipleRowsMessage =
    "Выбор более одного значения - только один раз!";

// Steps 3 to 7 of a run: the parameter string (subfield "." removed), the
// queries with the alternatives of a multi-value row expanded, the slot
// string and the search expression.
TReportQuery BuildReportQuery(const TWorkstationSettings &settings, const TReportQueryInput &input);

// The query the report's records are found by: the search expression, or the
// selection query when there is none.
inline const TSearchQuery &EffectiveQuery(const TReportQuery &query) {
    return query.SearchExpression.IsEmpty() ? query.SelectionQuery : query.SearchExpression;
}

// Whether a code (upper-cased) occurs in a set such as "OVACNF".
bool CodeInSet(const std::string &code, std::string_view set);

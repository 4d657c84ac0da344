// Filter masks of the record tables: from the values a user types under the
// columns of a table, the formatting-language texts that narrow it. The search
// and transfer tables get a row format guarded by an IF condition; the link
// table gets a subfield string handed to the server's variables, a condition
// test, a non-empty test and an extra search term joined to its query.
//
// Typed values are 8-bit (code page 1251). The masked tables are the record
// sets that the marks, the analogue launcher and batch jobs take, so a value
// that would end the literal or the term it is put into (an apostrophe, a
// double quote in a query term, a line break, a "^" in the link subfield
// string, where it would begin a subfield of its own) refuses the mask with
// the value named.
#pragma once

#include "common/SearchQuery.h"
#include "common/ServerValues.h"
#include "common/StringList.h"

#include <string>
#include <vector>

// The entries of one table column's worksheet line that a mask uses.
struct TMaskColumn {
    std::string SubfieldCode;
    std::string Title;
    // The column's values come from a menu (input mode "1"), its name.
    bool FromMenu = false;
    std::string MenuName;
    std::string ExtraPrefix;
    std::string SearchPrefix;
    // Search and transfer tables: the format compared with the typed value;
    // link table: the condition format.
    std::string FilterFormat;
    // The column's cell format (link table: its test format).
    std::string ColumnFormat;
};

// The columns of a table worksheet (line 0 the count, ten lines per column).
std::vector<TMaskColumn> ReadMaskColumns(const TStringList &worksheet);

// A typed value in the subfield string: refused when it holds a "^", which
// would end the value and begin another subfield.
TServerValue MaskValueForSubfield(const std::string &value);

// Search and transfer tables.
struct TTableMaskTexts {
    // "IF " conditions " THEN ", empty when no value was typed.
    TSequentialCondition FilterCondition;
    // The guarded row format: IF ... THEN columns FI (empty without a condition).
    std::string RowFormat;
    // A typed value that cannot stand in its literal (an apostrophe, a line
    // break): the mask is not made and the texts are empty.
    TServerValue Refused;
};
// Every column's cell after a "'&&&&&'" separator, the mark column's (empty) first.
std::string MaskColumnsText(const std::vector<TMaskColumn> &columns);
// values[c] is the value typed under column c (missing ones count as empty).
TTableMaskTexts BuildTableMask(const std::vector<TMaskColumn> &columns,
                               const std::vector<std::string> &values);

// Link table.
struct TLinkMaskTexts {
    // "^" code value for each typed value.
    std::string SubfieldString;
    // The typed values with a search prefix, each in double quotes, joined by
    // "*" and put in parentheses (UTF-8); empty when none.
    TSearchQuery MaskQuery;
    // One line per typed value of a column with an extra prefix (only when
    // the reader-access switch is off).
    TStringList ExtraConditions;
    // "&uf('+1')," without a condition test; otherwise the call that hands the
    // subfield string to the server's variables.
    std::string SubfieldCall = "&uf('+1'),";
    std::string ConditionTest;
    std::string NonEmptyTest;
    // Link format prefix "," call test; both empty without a condition test.
    TSequentialCondition FilterFormat;
    TSequentialCondition ColumnTest;
    // The values as typed, one per column, kept for the next opening.
    std::vector<std::string> SavedValues;
    // A typed value that cannot stand in the query or the subfield string's
    // literal: the mask is not made and its texts are empty.
    TServerValue Refused;
};
TLinkMaskTexts BuildLinkMask(const std::vector<TMaskColumn> &columns,
                             const std::vector<std::string> &values,
                             const TSequentialCondition &linkPrefix, bool accessRdr);
// Whether some column has a condition format (a link mask without one has nothing to test).
bool HasConditionFormat(const std::vector<TMaskColumn> &columns);
// The link query with the mask query joined by "*"; no link query masks nothing.
TSearchQuery MaskedLinkQuery(const TSearchQuery &baseQuery, const TSearchQuery &maskQuery);
// The row format of the masked link table.
std::string MaskedLinkRowFormat(const TLinkMaskTexts &texts, const std::string &linkPrefix,
                                const std::string &rowFormat);

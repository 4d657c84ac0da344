// Filter masks of the record tables: from the values a user types under the
// columns of a table, the formatting-language texts that narrow it. The search
// and transfer tables get a row format guarded by an IF condition; the link
// table gets a subfield string handed to the server's variables, a condition
// test, a non-empty test and an extra search term joined to its query.
//
// Typed values are 8-bit (code page 1251). A value must never end the literal
// it is put into, so the characters that would are dropped: apostrophes
// everywhere (every format literal here is an apostrophe literal), double
// quotes in query terms, and "^" in the link subfield string (it would start a
// subfield of its own).
#pragma once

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

// A typed value made safe for the literal kinds above.
std::string MaskValueForLiteral(const std::string &value);
std::string MaskValueForQuery(const std::string &value);
std::string MaskValueForSubfield(const std::string &value);

// Search and transfer tables.
struct TTableMaskTexts {
    // "IF " conditions " THEN ", empty when no value was typed.
    std::string FilterCondition;
    // The guarded row format: IF ... THEN columns FI (empty without a condition).
    std::string RowFormat;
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
    std::string MaskQuery;
    // One line per typed value of a column with an extra prefix (only when
    // the reader-access switch is off).
    TStringList ExtraConditions;
    // "&uf('+1')," without a condition test; otherwise the call that hands the
    // subfield string to the server's variables.
    std::string SubfieldCall = "&uf('+1'),";
    std::string ConditionTest;
    std::string NonEmptyTest;
    // Link format prefix "," call test; both empty without a condition test.
    std::string FilterFormat;
    std::string ColumnTest;
    // The values as typed, one per column, kept for the next opening.
    std::vector<std::string> SavedValues;
};
TLinkMaskTexts BuildLinkMask(const std::vector<TMaskColumn> &columns,
                             const std::vector<std::string> &values, const std::string &linkPrefix,
                             bool accessRdr);
// Whether some column has a condition format (a link mask without one has nothing to test).
bool HasConditionFormat(const std::vector<TMaskColumn> &columns);
// The link query with the mask query joined by "*".
std::string MaskedLinkQuery(const std::string &baseQuery, const std::string &maskQuery);
// The row format of the masked link table.
std::string MaskedLinkRowFormat(const TLinkMaskTexts &texts, const std::string &linkPrefix,
                                const std::string &rowFormat);

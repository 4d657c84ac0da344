/*
 * Turns the values a user types under table columns into formatting-language and query texts that
 * narrow the table. ReadMaskColumns reads the column entries from a table worksheet.
 * BuildTableMask joins one comparison per typed value into an IF ... THEN guard placed around the
 * cells that MaskColumnsText lists. BuildLinkMask builds a subfield string, a search query and
 * extra condition lines, then condition and non-empty tests prefixed with the link prefix and the
 * subfield call; MaskedLinkQuery and MaskedLinkRowFormat later use these. Either build stops at
 * the first value that cannot be a job literal, query term or subfield value, and returns Refused
 * with the built texts emptied.
 */
#include "main/FilterMask.h"

#include "common/Codecs.h"

#include <algorithm>

namespace {

// Columns past the end of values read as empty, so fewer typed values than columns is allowed; the
// static keeps the returned reference valid after the call.
const std::string &maskValueAt(const std::vector<std::string> &values, std::size_t column) {
    static const std::string empty;
    return column < values.size() ? values[column] : empty;
}

const std::string kMaskThen = " THEN '1' FI";

} // namespace

// Column d (from 1) takes lines (d-1)*10+1 through (d-1)*10+10, entry k at base + k; entries 2 and
// 3 are not read.
std::vector<TMaskColumn> ReadMaskColumns(const TStringList &worksheet) {
    std::vector<TMaskColumn> columns;
    int count = 0;
    // A count that is not a number, or is zero or negative, gives no columns.
    if (!tryStrToInt(worksheet[0], count) || count <= 0)
        return columns;
    // Caps the count at the columns the lines can start: 25 lines after the count give (25+9)/10 =
    // 3, and the third column gets only entries 0 to 4.
    count = std::min(count, std::max(0, (worksheet.Count() - 1 + 9) / 10));
    for (int d = 1; d <= count; ++d) {
        const int base = (d - 1) * 10 + 1;
        // An entry past the list's end reads as empty, so a short last column still loads.
        auto entry = [&](int k) { return k + base < worksheet.Count() ? worksheet[base + k] : ""; };
        TMaskColumn column;
        column.SubfieldCode = entry(0);
        column.Title = entry(1);
        column.FromMenu = entry(4) == "1";
        // The menu name is kept only for input mode "1"; any other mode leaves it empty.
        column.MenuName = column.FromMenu ? entry(5) : std::string();
        column.ExtraPrefix = entry(6);
        column.SearchPrefix = entry(7);
        column.FilterFormat = entry(8);
        column.ColumnFormat = entry(9);
        columns.push_back(std::move(column));
    }
    return columns;
}

TServerValue MaskValueForSubfield(const std::string &value) {
    TServerValue built;
    built.Value = value;
    // Only "^" is refused here; an accepted value goes into Text unchanged.
    if (value.find('^') != std::string::npos) {
        built.Fault = TValueFault::Delimiter;
        built.Offending = '^';
        return built;
    }
    built.Text = value;
    return built;
}

std::string MaskColumnsText(const std::vector<TMaskColumn> &columns) {
    // The first separator belongs to the mark column. Two columns with formats "a" and "b" give
    // the separator, then separator + "a", then separator + "b".
    std::string text = "'&&&&&'";
    for (const TMaskColumn &column : columns)
        text += "'&&&&&'" + column.ColumnFormat;
    return text;
}

TTableMaskTexts BuildTableMask(const std::vector<TMaskColumn> &columns,
                               const std::vector<std::string> &values) {
    TSequentialCondition conditions;
    TTableMaskTexts texts;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string &value = maskValueAt(values, c);
        // A column with no typed value or no filter format adds no condition.
        if (value.empty() || columns[c].FilterFormat.empty())
            continue;
        // The typed value is wrapped in "!" marks, just as the format's output is inside
        // S('!'...'!').
        const TJobLiteralValue literal = JobLiteral('!' + value + '!');
        if (!literal) {
            // The refusal names the value as typed, without the added "!" marks.
            texts.Refused = JobLiteral(value);
            return texts;
        }
        // Conditions are joined with " and ", so a row must satisfy every typed value.
        if (!conditions.IsEmpty())
            conditions = conditions + " and ";
        conditions = conditions + "S('!'" +
                     TSequentialCondition::FromServer(columns[c].FilterFormat) + "'!'): " + literal;
    }
    // With no condition, all texts stay empty and the table is not masked.
    if (conditions.IsEmpty())
        return texts;
    texts.FilterCondition = "IF " + conditions + " THEN ";
    // Example: condition C and columns give "IF C THEN " + separators and cells + " FI".
    texts.RowFormat = texts.FilterCondition.Text() + MaskColumnsText(columns) + " FI";
    return texts;
}

bool HasConditionFormat(const std::vector<TMaskColumn> &columns) {
    return std::any_of(columns.begin(), columns.end(),
                       [](const TMaskColumn &c) { return !c.FilterFormat.empty(); });
}

TLinkMaskTexts BuildLinkMask(const std::vector<TMaskColumn> &columns,
                             const std::vector<std::string> &values,
                             const TSequentialCondition &linkPrefix, bool accessRdr) {
    TLinkMaskTexts texts;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string &typed = maskValueAt(values, c);
        // Every column keeps a slot in SavedValues, even an empty one, so slot c always matches
        // column c.
        texts.SavedValues.push_back(typed);
        if (typed.empty())
            continue;
        const TMaskColumn &column = columns[c];
        // The value narrows the link query and stands in the subfield
        // string's literal: refused, never altered, when it cannot.
        const TJobLiteralValue literal = JobLiteral(typed);
        // A column without a search prefix narrows no query.
        const TSearchQuery searchTerm =
            literal && !column.SearchPrefix.empty()
                ? TSearchQuery(SearchTermFromAnsi(column.SearchPrefix, typed))
                : TSearchQuery();
        const TServerValue subfield = MaskValueForSubfield(typed);
        // Refusals are checked in order: the literal first, then the query term, then the subfield
        // value.
        if (!literal || !searchTerm.Ok() || !subfield) {
            texts.Refused = !literal           ? TServerValue(literal)
                            : !searchTerm.Ok() ? searchTerm.Refusal()
                                               : subfield;
            // A refused mask keeps nothing built from earlier columns except SavedValues.
            texts.MaskQuery.Clear();
            texts.ExtraConditions.Clear();
            texts.SubfieldString.clear();
            return texts;
        }
        // Example: code "a" and value "x" append "^ax".
        texts.SubfieldString += "^" + column.SubfieldCode + subfield.Text;
        // The typed value is 8-bit, while the extra condition lines are kept in UTF-8.
        const std::string term = AnsiToUtf8Text(typed);
        if (!column.SearchPrefix.empty())
            texts.MaskQuery *= searchTerm;
        if (!accessRdr && !column.ExtraPrefix.empty())
            texts.ExtraConditions.Append(column.ExtraPrefix + term);
    }
    // The terms joined so far are grouped, as the header describes (in parentheses).
    if (!texts.MaskQuery.IsEmpty())
        texts.MaskQuery = texts.MaskQuery.Grouped();

    std::string nonEmpty, condition;
    // The two tests cover every column that has a format, whether or not a value was typed under
    // it.
    for (const TMaskColumn &column : columns) {
        if (!column.ColumnFormat.empty())
            nonEmpty += (nonEmpty.empty() ? "" : " or ") + ("s(" + column.ColumnFormat + ")<>''");
        if (!column.FilterFormat.empty())
            condition += (condition.empty() ? "" : " and ") + ("(" + column.FilterFormat + ")");
    }
    if (!nonEmpty.empty())
        texts.NonEmptyTest = "IF " + nonEmpty + kMaskThen;
    // Without any condition format, the link mask keeps its default SubfieldCall and has no
    // FilterFormat or ColumnTest.
    if (condition.empty())
        return texts;
    texts.ConditionTest = "IF " + condition + kMaskThen;
    // Each typed value passed as a literal above; the subfield string joins them.
    const TJobLiteralValue subfields = JobLiteral(texts.SubfieldString);
    if (!subfields) {
        // Only the saved values survive a refusal here; every other text is left at its default.
        TLinkMaskTexts refused;
        refused.SavedValues = texts.SavedValues;
        refused.Refused = subfields;
        return refused;
    }
    const TSequentialCondition call =
        texts.SubfieldString.empty() ? TSequentialCondition("&uf('+7W1#'),")
                                     : TSequentialCondition(",&uf('+7W1#',") + subfields + "),";
    texts.SubfieldCall = call.Text();
    // The tests hold only the worksheet's formats and the words above.
    texts.FilterFormat =
        linkPrefix + "," + call + TSequentialCondition::FromServer(texts.ConditionTest);
    texts.ColumnTest =
        linkPrefix + "," + call + "," + TSequentialCondition::FromServer(texts.NonEmptyTest);
    return texts;
}

TSearchQuery MaskedLinkQuery(const TSearchQuery &baseQuery, const TSearchQuery &maskQuery) {
    // An empty base query is returned as it is, so a mask alone never makes a link query.
    return baseQuery.IsEmpty() ? baseQuery : baseQuery * maskQuery;
}

std::string MaskedLinkRowFormat(const TLinkMaskTexts &texts, const std::string &linkPrefix,
                                const std::string &rowFormat) {
    return linkPrefix + "," + texts.SubfieldCall + rowFormat;
}

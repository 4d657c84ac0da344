/*
 * Runs a refinement session over a base query. Show resets it. ChooseSearchType and AddTerm fill
 * rows, where each row ORs the terms of one search prefix. Count joins the non-empty rows onto the
 * query, runs a search and saves a refined query that has hits. FilterRows, FilterTexts and
 * ExpressionRows are parallel lists indexed by FiltrRow. RefineOpen must be 1 before terms can be
 * added or counted. LinkFilterForStudents turns the collected conditions into field references.
 */
#include "main/QueryRefinement.h"

#include "common/Codecs.h"
#include "server/Commands.h"

#include <algorithm>
#include <array>

namespace {

// Compares byte by byte with toupper, so only single-byte letters fold; different lengths never
// match.
bool refineSameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return toupper(static_cast<unsigned char>(x)) ==
                      toupper(static_cast<unsigned char>(y));
           });
}

// Leaves exactly one default row, so row 0 exists for the next term.
template <class Row> void refineOneEmptyRow(std::vector<Row> &list) {
    list.assign(1, Row());
}

void refineOneEmptyRow(QStringList &list) {
    list = QStringList{QString()};
}

} // namespace

bool TQueryRefinement::IsLinkFilterPrefix(const std::string &prefix) {
    // Matches the whole prefix, "=" included, ignoring case. LinkFilterForStudents substitutes the
    // same six prefixes, so the two lists must change together.
    static const std::array<const char *, 6> prefixes{
        "FAK=", "FO=", "VO=", "SPEC=", "NAPR=", "SEM="};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char *p) { return refineSameNoCase(prefix, p); });
}

// Returns the first saved entry whose text equals the query exactly (case counts), or -1.
int TQueryRefinement::savedIndex(const std::string &query) const {
    for (std::size_t i = 0; i < SavedQueries.size(); ++i)
        if (SavedQueries[i].Text() == query)
            return static_cast<int>(i);
    return -1;
}

// Entry 0 of the saved lists is always the base query with an empty mark. ChooseSaved relies on
// index 0 meaning "unrefined".
void TQueryRefinement::Show() {
    Query = BaseQuery;
    QueryText = BaseQueryText;
    FiltrRow = 0;
    RowTermCounter = 0;
    FilterRows.clear();
    FilterTexts.clear();
    ExpressionRows.clear();
    SavedQueries.assign(1, BaseQuery);
    SavedTexts = QStringList{BaseQueryText};
    SavedMarks = QStringList{QString()};
    ShownCount = -1;
    RefineOpen = 0;
}

void TQueryRefinement::ChooseSearchType(const std::string &prefix) {
    SchPrefix = prefix;
    // An empty current row is reused, so repeated type choices add no blank rows. Otherwise all
    // three parallel lists grow together and FiltrRow moves to the new last row.
    if (FiltrRow < rowCount() && FilterRows[FiltrRow].IsEmpty())
        return;
    FilterRows.emplace_back();
    FilterTexts.append(QString());
    ExpressionRows.emplace_back();
    FiltrRow = rowCount() - 1;
}

void TQueryRefinement::SearchTypeEdited() {
    RefineOpen = 1;
    RowTermCounter = 0;
}

bool TQueryRefinement::AddTerm(const std::string &rawTerm, const QString &typeName,
                               bool linkFilterOn) {
    // Refused is set only when a value check fails. A duplicate term also returns false but leaves
    // Refused empty.
    Refused = {};
    if (RefineOpen != 1 || FiltrRow >= rowCount())
        return false;
    // The refined query becomes the link pane's record set and its condition
    // the students' filter of the provision calculation: a term that cannot
    // stand as it is is refused, never altered.
    const TTermForm form = Truncate ? TTermForm::Truncated : TTermForm::Exact;
    const TSearchTermValue alone = SearchTerm(SchPrefix, rawTerm);
    const TSearchTermValue term = SearchTerm(SchPrefix, rawTerm, form);
    // The expression is kept in code page 1251 and sent in UTF-8 (Count): the
    // term is checked as it is sent.
    const TSearchTermValue sent = SearchTermFromAnsi(SchPrefix, rawTerm, form);
    const bool conditioned = linkFilterOn && IsLinkFilterPrefix(SchPrefix);
    // Conditioned, the term stands in the link filter's literal too.
    const TJobLiteralValue literal = JobLiteral(conditioned ? rawTerm : std::string());
    // The first failing value, sent form before literal, is kept in Refused for the caller to
    // report.
    for (const TServerValue *checked : {&static_cast<const TServerValue &>(sent),
                                        &static_cast<const TServerValue &>(literal)})
        if (!checked->Ok()) {
            Refused = *checked;
            return false;
        }
    // (Without truncation `alone` is `term`; with it, a term refused alone
    // could never match a row anyway.)
    for (int i = 0; alone && i <= FiltrRow; ++i)
        if (refineSameNoCase(FilterRows[i].Text(), alone.Text()))
            return false;
    ++RowTermCounter;
    FilterRows[FiltrRow] += term;

    const QString wideTerm = AnsiToWide(rawTerm);
    QString &words = FilterTexts[FiltrRow];
    // The first term gets the type name, e.g. "Author X". Later ones add " ИЛИ Y", the OR of the
    // row.
    words = words.isEmpty() ? typeName + QLatin1Char(' ') + wideTerm
                            : words + QStringLiteral(" ИЛИ ") + wideTerm;

    if (conditioned) {
        TSequentialCondition &condition = ExpressionRows[FiltrRow];
        if (!condition.IsEmpty())
            condition = condition + " and ";
        condition = condition + TSequentialCondition::FromSettings(SchPrefix) + literal;
    }
    ShownCount = -1;
    // Once a session holds two terms, the (F) join is switched off and cannot be switched on again
    // until ChooseSaved(0) or Clear.
    if (RowTermCounter > 1) {
        JoinF = false;
        JoinFEnabled = false;
    }
    return true;
}

// Turning off always works. Turning on needs JoinFEnabled.
void TQueryRefinement::SetJoinF(bool on) {
    if (JoinFEnabled || !on)
        JoinF = on;
}

TSearchQuery TQueryRefinement::BuildCountExpression() {
    TSearchQuery expression = Query;
    FiltrExpr.Clear();
    QString words = QueryText;
    for (int i = 0; i < rowCount(); ++i) {
        const TSearchQuery &row = FilterRows[i];
        if (row.IsEmpty())
            continue;
        // With (F) the row joins as it stands. Otherwise it is grouped and ANDed with " * ".
        expression = JoinF ? TSearchQuery::Joined(expression, " (F) ", row)
                           : TSearchQuery::Joined(expression, " * ", row.Grouped());
        // ExpressionRows may be shorter than FilterRows, because Clear does not reset it. A
        // missing entry counts as no condition.
        const TSequentialCondition condition = i < static_cast<int>(ExpressionRows.size())
                                                   ? ExpressionRows[i]
                                                   : TSequentialCondition();
        if (!FiltrExpr.IsEmpty() && !condition.IsEmpty())
            FiltrExpr = FiltrExpr + " and ";
        FiltrExpr = FiltrExpr + condition;
    }
    for (const QString &text : FilterTexts)
        if (!text.isEmpty())
            words += QStringLiteral(" И ") + text;
    // The joined rows become part of Query and QueryText, so rows that stay in place would be
    // joined again by a later call.
    Query = expression;
    QueryText = words;
    return expression;
}

bool TQueryRefinement::Count(const std::string &database, TSearchQuery *refinedQuery) {
    if (RefineOpen != 1 || Query.IsEmpty())
        return false;
    const TSearchQuery expression = BuildCountExpression().Utf8FromAnsi();
    CountAnswer.Clear();
    RequestSearch(database, expression, 0, 0, {}, CountAnswer);
    int hits = 0;
    // Only an answer whose first line is "0" and whose second line is a positive integer counts.
    // For example, ["0","12"] sets ShownCount to 12, while ["0","0"] sets it to 0.
    const bool found = CountAnswer.Count() >= 2 && CountAnswer[0] == "0" &&
                       tryStrToInt(CountAnswer[1], hits) && hits > 0;
    if (!found) {
        ShownCount = 0;
        return false;
    }
    if (refinedQuery)
        *refinedQuery = expression;
    ShownCount = hits;
    // A query already saved is not saved twice. Its mark is the first row's words, or empty when
    // there are no rows.
    if (savedIndex(Query.Text()) < 0) {
        SavedQueries.push_back(Query);
        SavedTexts.append(QueryText);
        SavedMarks.append(FilterTexts.value(0));
    }
    // On success the rows are emptied and the session closes. On failure they stay for further
    // editing.
    FilterRows.clear();
    FilterTexts.clear();
    RefineOpen = 0;
    return true;
}

void TQueryRefinement::ChooseSaved(int index) {
    if (index < 0 || index >= static_cast<int>(SavedQueries.size()))
        return;
    Query = SavedQueries[index];
    QueryText = SavedTexts[index];
    // The chosen query becomes the base for new rows, and the session reopens with one empty row.
    refineOneEmptyRow(FilterRows);
    refineOneEmptyRow(FilterTexts);
    refineOneEmptyRow(ExpressionRows);
    FiltrRow = 0;
    ShownCount = -1;
    RefineOpen = 1;
    if (index == 0) {
        RowTermCounter = 0;
        JoinFEnabled = true;
    }
}

void TQueryRefinement::Clear() {
    refineOneEmptyRow(FilterRows);
    refineOneEmptyRow(FilterTexts);
    FiltrRow = 0;
    Query = BaseQuery;
    QueryText = BaseQueryText;
    ShownCount = -1;
    RefineOpen = 1;
    RowTermCounter = 0;
    JoinFEnabled = true;
}

// Warns only when the last count answer is malformed or not "0". A valid zero-hit count does not
// warn.
bool TQueryRefinement::ApplyNeedsWarning() const {
    int hits = 0;
    return !(CountAnswer.Count() >= 2 && CountAnswer[0] == "0" &&
             tryStrToInt(CountAnswer[1], hits));
}

QString TQueryRefinement::ApplyNote(const std::string &chosenQuery) const {
    const int at = savedIndex(chosenQuery);
    // A note is given only for a saved query that carries a mark, which means it was refined. The
    // note uses the current QueryText.
    if (at < 0 || SavedMarks.value(at).isEmpty())
        return {};
    return QStringLiteral(" Уточнено - ") + QueryText;
}

TSequentialCondition LinkFilterForStudents(const TSequentialCondition &expression,
                                           bool readersAccess) {
    struct Substitution {
        TFixedText prefix, readers, contingents;
    };
    static constexpr std::array<Substitution, 6> table{{
        {"FAK=", "v90^A: ", "v68^A: "},
        {"FO=", "v90^O: ", "v68^O: "},
        {"VO=", "v90^V: ", "v68^V: "},
        {"SPEC=", "v90^C: ", "v68^C: "},
        {"NAPR=", "v90^N: ", "v68^N: "},
        {"SEM=", "v90^F: ", "v68^F: "},
    }};
    // Each prefix is replaced wherever it occurs, ignoring case, by the readers or the contingents
    // field text, in table order.
    TSequentialCondition condition = expression;
    for (const Substitution &row : table)
        condition =
            condition.ReplacedNoCase(row.prefix, readersAccess ? row.readers : row.contingents);
    return condition;
}

#include "main/QueryRefinement.h"

#include "common/Codecs.h"
#include "server/Commands.h"

#include <algorithm>
#include <array>

namespace {

bool refineSameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return toupper(static_cast<unsigned char>(x)) ==
                      toupper(static_cast<unsigned char>(y));
           });
}

void refineOneEmptyRow(TStringList &list) {
    list.Clear();
    list.Append({});
}

void refineOneEmptyRow(QStringList &list) {
    list = QStringList{QString()};
}

} // namespace

bool TQueryRefinement::IsLinkFilterPrefix(const std::string &prefix) {
    static const std::array<const char *, 6> prefixes{
        "FAK=", "FO=", "VO=", "SPEC=", "NAPR=", "SEM="};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char *p) { return refineSameNoCase(prefix, p); });
}

void TQueryRefinement::Show() {
    Query = BaseQuery;
    QueryText = BaseQueryText;
    FiltrRow = 0;
    RowTermCounter = 0;
    FilterRows.Clear();
    FilterTexts.clear();
    ExpressionRows.Clear();
    SavedQueries.Clear();
    SavedQueries.Append(BaseQuery);
    SavedTexts = QStringList{BaseQueryText};
    SavedMarks = QStringList{QString()};
    ShownCount = -1;
    RefineOpen = 0;
}

void TQueryRefinement::ChooseSearchType(const std::string &prefix) {
    SchPrefix = prefix;
    if (FilterRows.Count() > 0 && FiltrRow < FilterRows.Count() && FilterRows[FiltrRow].empty())
        return;
    FilterRows.Append({});
    FilterTexts.append(QString());
    ExpressionRows.Append({});
    FiltrRow = FilterRows.Count() - 1;
}

void TQueryRefinement::SearchTypeEdited() {
    RefineOpen = 1;
    RowTermCounter = 0;
}

bool TQueryRefinement::AddTerm(const std::string &rawTerm, const QString &typeName,
                               bool linkFilterOn) {
    Refused = {};
    if (RefineOpen != 1 || FiltrRow >= FilterRows.Count())
        return false;
    // The refined query becomes the link pane's record set and its condition
    // the students' filter of the provision calculation: a term that cannot
    // stand as it is is refused, never altered.
    const TServerValue alone = SearchTerm(SchPrefix, rawTerm);
    const TServerValue term =
        SearchTerm(SchPrefix, rawTerm, Truncate ? TTermForm::Truncated : TTermForm::Exact);
    const bool conditioned = linkFilterOn && IsLinkFilterPrefix(SchPrefix);
    const TServerValue literal = conditioned ? JobLiteral(rawTerm) : TServerValue{};
    for (const TServerValue *checked : {&term, &literal})
        if (!checked->Ok()) {
            Refused = *checked;
            return false;
        }
    // (Without truncation `alone` is `term`; with it, a term refused alone
    // could never match a row anyway.)
    for (int i = 0; alone && i <= FiltrRow; ++i)
        if (refineSameNoCase(FilterRows[i], alone.Text))
            return false;
    ++RowTermCounter;
    std::string row = FilterRows[FiltrRow];
    if (!row.empty())
        row += '+';
    row += term.Text;
    FilterRows.Put(FiltrRow, row);

    const QString wideTerm = AnsiToWide(rawTerm);
    QString &words = FilterTexts[FiltrRow];
    words = words.isEmpty() ? typeName + QLatin1Char(' ') + wideTerm
                            : words + QStringLiteral(" ИЛИ ") + wideTerm;

    if (conditioned) {
        std::string condition = ExpressionRows[FiltrRow];
        if (!condition.empty())
            condition += " and ";
        condition += SchPrefix + literal.Text;
        ExpressionRows.Put(FiltrRow, condition);
    }
    ShownCount = -1;
    if (RowTermCounter > 1) {
        JoinF = false;
        JoinFEnabled = false;
    }
    return true;
}

void TQueryRefinement::SetJoinF(bool on) {
    if (JoinFEnabled || !on)
        JoinF = on;
}

std::string TQueryRefinement::BuildCountExpression() {
    std::string expression = Query;
    FiltrExpr.clear();
    QString words = QueryText;
    for (int i = 0; i < FilterRows.Count(); ++i) {
        const std::string &row = FilterRows[i];
        if (row.empty())
            continue;
        expression += JoinF ? " (F) " + row : " * (" + row + ")";
        const std::string condition = i < ExpressionRows.Count() ? ExpressionRows[i] : "";
        if (!FiltrExpr.empty() && !condition.empty())
            FiltrExpr += " and ";
        FiltrExpr += condition;
    }
    for (const QString &text : FilterTexts)
        if (!text.isEmpty())
            words += QStringLiteral(" И ") + text;
    Query = expression;
    QueryText = words;
    return expression;
}

bool TQueryRefinement::Count(const std::string &database, std::string *refinedQuery) {
    if (RefineOpen != 1 || Query.empty())
        return false;
    const std::string expression = AnsiToUtf8Text(BuildCountExpression());
    CountAnswer.Clear();
    RequestSearch(database, expression, 0, 0, {}, CountAnswer);
    int hits = 0;
    const bool found = CountAnswer.Count() >= 2 && CountAnswer[0] == "0" &&
                       tryStrToInt(CountAnswer[1], hits) && hits > 0;
    if (!found) {
        ShownCount = 0;
        return false;
    }
    if (refinedQuery)
        *refinedQuery = expression;
    ShownCount = hits;
    if (SavedQueries.IndexOf(Query) < 0) {
        SavedQueries.Append(Query);
        SavedTexts.append(QueryText);
        SavedMarks.append(FilterTexts.value(0));
    }
    FilterRows.Clear();
    FilterTexts.clear();
    RefineOpen = 0;
    return true;
}

void TQueryRefinement::ChooseSaved(int index) {
    if (index < 0 || index >= SavedQueries.Count())
        return;
    Query = SavedQueries[index];
    QueryText = SavedTexts[index];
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

bool TQueryRefinement::ApplyNeedsWarning() const {
    int hits = 0;
    return !(CountAnswer.Count() >= 2 && CountAnswer[0] == "0" &&
             tryStrToInt(CountAnswer[1], hits));
}

QString TQueryRefinement::ApplyNote(const std::string &chosenQuery) const {
    const int at = SavedQueries.IndexOf(chosenQuery);
    if (at < 0 || SavedMarks.value(at).isEmpty())
        return {};
    return QStringLiteral(" Уточнено - ") + QueryText;
}

std::string LinkFilterForStudents(const std::string &expression, bool readersAccess) {
    struct Substitution {
        const char *prefix;
        char subfield;
    };
    static const std::array<Substitution, 6> table{
        {{"FAK=", 'A'}, {"FO=", 'O'}, {"VO=", 'V'}, {"SPEC=", 'C'}, {"NAPR=", 'N'}, {"SEM=", 'F'}}};
    std::string text = expression;
    for (const Substitution &row : table) {
        const std::string_view prefix(row.prefix);
        const std::string replacement =
            std::string(readersAccess ? "v90^" : "v68^") + row.subfield + ": ";
        std::string out;
        std::size_t at = 0;
        while (at < text.size()) {
            if (text.size() - at >= prefix.size() &&
                refineSameNoCase(std::string_view(text).substr(at, prefix.size()), prefix)) {
                out += replacement;
                at += prefix.size();
            } else {
                out += text[at++];
            }
        }
        text = std::move(out);
    }
    return text;
}

// Refinement of a search-pane query: further terms of other search types of the
// same database are gathered into filter rows, the combined expression is
// counted on the server, and the counted answer replaces the search pane's hit
// list. Rows of the link-filter search types (faculty, form and kind of study,
// speciality, direction, semester) also build a condition on the students the
// provision calculation counts. The window TFormComplSch drives this state;
// one object lives as long as the window, so saved queries and the last count
// survive from one opening to the next.
#pragma once

#include "common/SearchQuery.h"
#include "common/ServerValues.h"
#include "common/StringList.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class TQueryRefinement {
public:
    // Set by the caller before each opening: the selected term's expression
    // (prefix and term in double quotes) and the same in words.
    TSearchQuery BaseQuery;
    QString BaseQueryText;
    // The link filter expression built by the last count; emptied by Cancel.
    TSequentialCondition FiltrExpr;
    // Prefix of the search type chosen in the window.
    std::string SchPrefix;
    // The expression being refined (8-bit) and its words.
    TSearchQuery Query;
    QString QueryText;
    // Filter rows: the expression pieces, their words and the link conditions.
    std::vector<TSearchQuery> FilterRows;
    std::vector<TSequentialCondition> ExpressionRows;
    QStringList FilterTexts;
    int FiltrRow = 0;
    // Terms may be added and the count run only while this is 1.
    int RefineOpen = 0;
    int RowTermCounter = 0;
    // Truncation ("$" after each term) and the "(F)" join instead of "*".
    bool Truncate = false;
    bool JoinF = false;
    bool JoinFEnabled = true;
    // Queries counted in this opening: expression, words, refinement mark.
    std::vector<TSearchQuery> SavedQueries;
    QStringList SavedTexts, SavedMarks;
    // The answer of the last count (kept between openings).
    TStringList CountAnswer;
    // The hit count shown after a count (-1: the labels are hidden).
    int ShownCount = -1;

    // The link-filter search prefixes.
    static bool IsLinkFilterPrefix(const std::string &prefix);

    // A new opening.
    void Show();
    // A search type chosen: its prefix, and an empty filter row when the
    // current one is not empty already.
    void ChooseSearchType(const std::string &prefix);
    // Typing in the search-type name.
    void SearchTypeEdited();
    // A dictionary term added to the current filter row; false when refused
    // (not open), already in a row, or when the term cannot stand as an exact
    // search term or (link filter) as a literal of the condition: then
    // Refused names it and nothing is added.
    bool AddTerm(const std::string &term, const QString &typeName, bool linkFilterOn);
    TServerValue Refused;
    // Pair behaviour of the option boxes.
    void SetTruncate(bool on) { Truncate = on; }
    void SetJoinF(bool on);

    // The expression the count sends (8-bit), built from Query and the rows;
    // also moves Query/QueryText on and fills FiltrExpr.
    TSearchQuery BuildCountExpression();
    // The count on the server (command K, UTF-8); true when it found records.
    // refinedQuery receives the UTF-8 expression on success.
    bool Count(const std::string &database, TSearchQuery *refinedQuery = nullptr);
    // Choosing saved query `index`.
    void ChooseSaved(int index);
    // Clearing the rows and the query.
    void Clear();
    // Whether applying should warn that the hit list will not be a sound count:
    // the count answer is not a successful count ("0" and a number).
    bool ApplyNeedsWarning() const;
    // The note shown above the link pane after applying ("" when the chosen
    // saved query carries no refinement mark).
    QString ApplyNote(const std::string &chosenQuery) const;
    void Cancel() { FiltrExpr.Clear(); }

private:
    int rowCount() const { return static_cast<int>(FilterRows.size()); }
    // The index of a saved query of that text, or -1.
    int savedIndex(const std::string &query) const;
};

// The students condition of a refinement as the provision calculation's
// sequential search needs it: each link-filter prefix becomes the subfield of
// the field that holds it, field 90 of the readers database with readers
// access, field 68 of the university's contingents without it ("FAK=" becomes
// "v90^A: " or "v68^A: "). Every occurrence is replaced, the prefix compared
// without regard to case, as the refinement accepts it.
TSequentialCondition LinkFilterForStudents(const TSequentialCondition &expression,
                                           bool readersAccess);

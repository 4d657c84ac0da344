// The rubricator picker's logic without widgets: rubric codes and levels, the
// search expressions of a level, a fragment and a see-also list, and the
// rubrics a search finds.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <string>
#include <vector>

// The level of a code: 1, 2 or 3 for codes of 2, 5 or 8 characters.
int RubricCodeLevel(const std::string &code);

// The expression that finds a rubric's direct sub-rubrics ("G=" alone, in
// double quotes, for the first level).
TSearchQuery RubricLevelExpression(const std::string &code);

// The expression of a rubric's see-also list: its field 20 occurrences up to
// the first missing or empty one, each in double quotes, joined by "+"; empty
// when there is none.
TSearchQuery RubricSeeAlsoExpression(const TStringList &record);

// Whether the code field accepts a character after its text: at most 8
// characters, "." at the third and sixth place, digits elsewhere.
bool RubricCodeCharAccepted(const std::string &text, char c);

struct TRubricHit {
    int Mfn = 0;
    std::string Code, Name; // UTF-8
    bool SeeAlso = false;   // the rubric has see-also references
    // Code, a blank and name: the text the picker shows and returns.
    std::string DisplayText() const { return Code + " " + Name; }
};

// The rubrics an expression finds in the database, in answer order; none when
// the search fails.
std::vector<TRubricHit> SearchRubrics(const std::string &database, const TSearchQuery &expression);

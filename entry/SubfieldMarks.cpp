/*
 * Lists where "^" marks with a following code start, stepping past each code so a final lone "^"
 * is skipped.
 */
#include "entry/SubfieldMarks.h"

std::vector<int> SubfieldMarkPositions(const QString &text) {
    std::vector<int> marks;
    for (qsizetype at = text.indexOf(u'^'); at >= 0 && at + 1 < text.size();
         at = text.indexOf(u'^', at + 2))
        marks.push_back(static_cast<int>(at));
    return marks;
}

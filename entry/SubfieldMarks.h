// The subfield marks of a field text: "^" and the code after it.
#pragma once

#include <QString>
#include <vector>

// The 0-based position of every "^" that has a character after it (its code);
// the search goes on right after the code, so a mark directly after another
// (an empty subfield) is found too.
std::vector<int> SubfieldMarkPositions(const QString &text);

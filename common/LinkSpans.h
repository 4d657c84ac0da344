// Link spans of the rich edit displays: the text from a link-begin character to
// the next link-end character is a link, and what lies between them is the
// link's text. Positions are 0-based indexes into the wide text.
#pragma once

#include <QString>
#include <utility>
#include <vector>

// The span that holds the character at index: the indexes of its link-begin
// and link-end characters; false when there is none.
bool LinkSpanAt(const QString &text, int index, QChar linkBegin, QChar linkEnd, int &spanBegin,
                int &spanEnd);

// The link whose span holds the character at index; empty when there is none.
// A link-end character belongs to its span; a link-begin does not find a link.
QString LinkTextAt(const QString &text, int index, QChar linkBegin, QChar linkEnd);

// True when the character at index lies before a link-end character with no
// link-begin between (the hand cursor's test, which does not look back).
bool IsInsideLinkSpan(const QString &text, int index, QChar linkBegin, QChar linkEnd);

// Every closed span as (index of its link-begin, index of its link-end).
std::vector<std::pair<int, int>> LinkSpans(const QString &text, QChar linkBegin, QChar linkEnd);

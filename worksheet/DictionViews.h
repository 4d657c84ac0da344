// The record-entry library's paged dictionary views: the dictionary page of
// the value-choice window and the dictionary-term multi-choice. They are the
// main window's term view in its button form (main/DictionView.h, view C):
// the state is a TDictionContext with FreeKey 1 (paging by the previous and
// next buttons, whose enabled state says whether there is more to show),
// FirstShown the index in Portion of the term in grid row 1, WholeList set
// when Portion holds every term of the prefix, and LookupOn/LookupList the
// explanations column. The library's edition differs in two points: a row
// left over below the last term has every column emptied, and a view can
// select the row of a term shown on its page (FindTermInView).
#pragma once

#include "main/DictionView.h"

#include <string>

// Up to count terms of the prefix (UTF-8, both upper-cased) forward or
// backward from prefix + start; terms without postings are left out. 0 when
// count terms were read, -1 when fewer exist in that direction.
int ReadDictionPortion(const std::string &database, const std::string &start,
                       const std::string &prefix, TStringList &list, bool forward, int count);
// Shows the first page of the prefix's terms (the view is put in button form).
void InitDictionView(TDictionContext &view);
// Shows the page whose first row is the first term not before start (UTF-8,
// without the prefix).
void LocateDictionTerm(TDictionContext &view, const std::string &start);
// Codes 0 line up, 1 line down, 2 page up, 3 page down; others do nothing.
// The position comes back unchanged.
int ScrollDictionView(TDictionContext &view, int code, int position);
// Makes the row of the term current when the term lies within the page shown;
// false when it lies before the first or after the last row.
bool FindTermInView(TDictionContext &view, const std::string &term);

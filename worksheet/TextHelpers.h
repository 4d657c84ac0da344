// The record-entry library's text and record helpers that the shared text
// utilities (common/TextUtils.h, TextEscapes.h, WordEndings.h, SortHelpers.h)
// do not already hold. The library uses the shared routines wherever its rule
// is theirs: GetSubfield, DeleteSubfield, CleanRecordFields, LastPos,
// UrlEncodeText, UrlDecodeText, SwitchKeyboardLayout, InvertLetterCase,
// SplitIntoWords and the ending cutter, and the grid sort with its comparers.
#pragma once

#include "common/StringList.h"

#include <string>
#include <string_view>

// Compares the first n bytes as unsigned values: -1, 0 or 1 (0 for n <= 0).
int CompareBytes(const char *a, const char *b, int n);

// True when the text does not match the mask: a longer text never matches;
// a to z fold to upper case in both; "+" accepts any character or none, every
// other mask character needs the same character at its position.
bool MaskMismatch(std::string_view mask, std::string_view text);

// 1 plus the number of fields before field n (from 1) with its tag; 0 when
// field n does not exist.
int FieldOccurrenceNumber(const TStringList &record, int n);

// One line "tag_occurrence" (CR LF after each) per field of a that has no
// field of the same tag and text in b; each field of b answers one field of a.
std::string DiffRecords(const TStringList &a, const TStringList &b);

// Cuts every line of a format text before its first "/*" outside quoted parts
// (between ', " or |).
void StripFormatComments(TStringList &lines);

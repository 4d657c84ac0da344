// Small text, subfield and record-list routines used by every window.
//
// Two editions exist of most routines: the worksheet library's under the plain
// name and the main program's with the suffix "My". Where both behave alike
// the "My" name is an alias; where they differ both are built. Texts are 8-bit
// (code page 1251, or UTF-8 where a routine says so). Positions count from 1;
// 0 means "not found".
//
// A field text may begin with text of its own; each subfield is "^", a
// one-character code and the value, which runs to the next "^" or the end.
// An empty code finds the first subfield whatever its code.
#pragma once

#include "common/RecordList.h"
#include "common/StringList.h"

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// --- Subfields ---

// The value of the first subfield with the code, or empty. "^" + code is sought
// upper-cased (code page 1251 letters), and lower-cased only when the upper
// case is absent: in "^aX^AY" code "a" gives "Y".
std::string GetSubfield(std::string_view field, std::string_view code);
inline constexpr auto &GetSubfieldMy = GetSubfield;
// The text without the first such subfield (from its "^" up to the next "^").
// Codes fold a to z only; a Cyrillic code matches only in the case given.
std::string DeleteSubfield(std::string_view field, std::string_view code);
inline constexpr auto &DeleteSubfieldMy = DeleteSubfield;
// Zero-terminated forms, folding a to z only, upper case sought first; code 0
// finds the first subfield. GetSubfieldBuf writes the value, cut to fit the
// capacity with its terminating zero, and returns dest (empty when absent).
// DeleteSubfieldBuf removes the subfield in place and returns the buffer.
char *GetSubfieldBuf(const char *field, char code, char *dest, std::size_t capacity);
char *DeleteSubfieldBuf(char *field, char code);

// --- Parts, positions and small texts ---

// Part n (from 0) of a "#"-separated line as a number, 0 when not a number;
// a part number beyond the last part gives the last part. The library edition
// reads 64 bits, the main program's 32.
long long GetHashPartInt(std::string_view line, int n);
int GetHashPartIntMy(std::string_view line, int n);
// Position of the first occurrence at or after start; 0 when none, when sub is
// empty or when start is below 1 or beyond the text.
int PosFrom(std::string_view sub, std::string_view text, int start);
inline constexpr auto &PosFromMy = PosFrom;
// The last occurrence found by searching from 1, 1 + L, 1 + 2L... (L the
// length of sub): the last of non-overlapping occurrences. 0 when none.
int LastPos(std::string_view sub, std::string_view text);
inline constexpr auto &LastPosMy = LastPos;
// First occurrence outside parts enclosed in ', " or |; 0 when none, when sub
// is empty or when an enclosed part is never closed.
int PosOutsideQuotes(std::string_view sub, std::string_view text);
// Without trailing blanks (byte 32 only).
std::string TrimRightBlanks(std::string_view text);
inline constexpr auto &TrimRightBlanksMy = TrimRightBlanks;
std::string RepeatChar(char c, int count);
// The first n bytes (at most the whole buffer) as a number; 0 when not a number.
int DigitsToInt(std::string_view buffer, int n);
// Decimal, "0" put in front up to the width (also before a minus: -5 at width
// 4 is "00-5"); a longer number keeps its last width characters.
std::string ZeroPadNumber(long long value, int width);
// Every occurrence of from (not empty) replaced by to, left to right in one
// pass: a replacement is never searched again.
std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to);
// Every byte below 32 replaced.
std::string ReplaceControlChars(std::string_view text, char replacement);
inline constexpr auto &ReplaceControlCharsMy = ReplaceControlChars;
// 0x1F to CR and 0x1E to LF: the wire-line decoding under the text utilities' name.
inline constexpr auto &DecodeLineBreaksAll = DecodeLineBreaks;
inline constexpr auto &DecodeLineBreaksAllMy = DecodeLineBreaksAll;
// Upper-cases UTF-8 text in place and returns it. When a letter's upper case
// has another byte length the text grows or shrinks: it is always returned
// whole. Bytes that are not valid UTF-8 stay as they are.
std::string &UpperCaseUtf8Buf(std::string &text);
// Leading zeros dropped from every "."-separated part that is a number of 0
// or more (010.001.002.003 gives 10.1.2.3); a final "." is dropped.
std::string NormalizeServerAddress(std::string_view text);

// The most items one range of ExpandNumberItems expands to. A range that would
// give more stays as written, like any other item that cannot be expanded.
inline constexpr int kExpandNumberItemsCap = 10000;
// A comma list with blanks removed, empty items dropped and every range item
// (prefix and number, "-", the same prefix and a larger number) replaced by
// its single items: "A01-A03" gives "A1,A2,A3". A range whose numbers do not
// fit in 32 bits, or that exceeds kExpandNumberItemsCap, stays unchanged: such
// a number is taken as an item like any other rather than failing the caller
// (the universal function "W" then still answers for the rest of the list).
std::string ExpandNumberItems(std::string_view list);
// True when the text matches the mask up to the mask's first "*" (or its end);
// "?" matches any one character; case counts.
bool MatchPrefixMask(std::string_view mask, std::string_view text);
// Both read as four "."-separated parts; each mask part is "*" or equals the
// name's part. False when either has fewer than four parts.
bool MatchDottedMask(const QString &mask, const QString &name);

// --- Case-insensitive comparisons ---
// 8-bit names and texts compared with code page 1251 letters folded to upper
// case (ASCII letters fold alike in every code page, so an ASCII pattern
// matches UTF-8 text too).

// Whether the two are the same name in either case.
bool sameName(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool containsNoCase(std::string_view text, std::string_view part);

// --- Record-list helpers ---

// Fills the record list from one wire line (WireTextToRecord); returns 0.
int TextToRecord(TStringList &record, std::string_view wireLine);
inline constexpr auto &TextToRecordMy = TextToRecord;
// The character that CleanRecordFields puts in place of control characters.
inline constexpr char kCleanFieldReplacement = ' ';
// From the last field to the first: an empty field is deleted and counted; in
// any other field control characters become kCleanFieldReplacement and every
// "&&&&&" is removed (a field left empty is deleted, not counted). Returns the
// number of empty fields deleted.
int CleanRecordFields(TStringList &record);
inline constexpr auto &CleanRecordFieldsMy = CleanRecordFields;

// A field tag as decimal text with the wire lines of its values.
struct TValueList {
    std::string tag;
    TStringList lines;
};
// Makes the record a new one and adds, per pair and wire line, the text of the
// line's field 1 after its first "|" as a field with the pair's tag, unless it
// is empty. Returns 0, or -1 at the first tag that is not a number (the record
// then holds the fields added so far).
int RecordFromValueLists(const std::vector<TValueList> &pairs, TStringList &record);

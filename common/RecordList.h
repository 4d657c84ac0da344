// The record list and the wire line.
//
// A record list is a TStringList laid out as follows:
//   line 0  return code of the read ("0" for a good record)
//   line 1  status as decimal text; object: the MFN
//   line 2  version as decimal text; object 0
//   line 3  GUID "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; object kGuidLineObject
//   line 4+ one field occurrence per line ("^" and a one-character code before
//           each subfield); object: the field's numeric tag
// Field numbers count from 1: field n is line n + 3.
//
// A wire line carries a multi-line text on one protocol line: CR (0x0D) travels
// as 0x1F and LF (0x0A) as 0x1E; no other byte changes.
#pragma once

#include "common/StringList.h"

#include <string>
#include <string_view>

inline constexpr int kGuidLineObject = 2147483647;

// Status bits of line 1.
inline constexpr int kStatusDeleted = 0x1;
inline constexpr int kStatusKindFlag = 0x8;
inline constexpr int kStatusLocked = 0x40;
inline constexpr int kStatusAutoinputError = 0x80;
inline constexpr int kStatusNotActualized = 0x100;

// Marker line that ParseRecordAnswer appends to a record it could not read
// whole. A record list holding it must never be written back.
inline constexpr const char *kRecordParseFailed = "-2222";

// True for a record list that was never read whole and so must not be written
// back over the stored record: fewer than two lines (a failed read, or a read
// answered by its return code alone), the reader's marker kRecordParseFailed
// in line 0 or 1, a read answered "-605" (no such record) or "-140" (an MFN
// out of range), and the status "-605" that the record read puts in line 1.
// A record that the server refused to store (line 0 "-603", "-608" ...) was
// read whole and may be sent again.
bool recordNeverReadWhole(const TStringList &record);

// Wire line conversions.
std::string EncodeLineBreaks(std::string_view text);
std::string DecodeLineBreaks(std::string_view text);
void EncodeLineBreaksInPlace(char *buffer); // zero-terminated; nullptr is ignored
void DecodeLineBreaksInPlace(char *buffer);

// Empties target and fills it with the record's wire lines (not yet encoded):
// "MFN#status", then "object#text" for every line from line 2 on. -1 (target
// left empty) when the record has fewer than two lines, else 0.
int PackRecordLines(TStringList &target, const TStringList &record);
// The packed lines, each followed by CR LF, as one wire line; empty when
// packing fails. This is what the server takes in commands D, J and G. A CR
// or LF inside a field looks like a line end on the wire and splits the field.
std::string RecordToWireText(const TStringList &record);
// Line 0 unchanged, then "object#text" for every further line, each followed
// by CR LF, as one wire line.
std::string ListToWireText(const TStringList &list);
// Replaces the list by the decoded lines of a wire text. Line 0 stays as it
// is; a further line "n#text" becomes text with object n (0 when n is not a
// number); a line without "#" becomes an empty text with the line read as a
// number as its object.
void WireTextToRecord(std::string_view text, TStringList &record);

// Reads the answer of the record read command (the whole accepted answer,
// header lines 0 to 9 included) into the record list. A return code that is a
// non-zero number with nothing after it gives a one-line list holding it. When
// the answer cannot be read whole (it ends before the MFN line, or the MFN is
// not a number) kRecordParseFailed is appended to what was read so far. Always
// returns 0; callers test the marker.
int ParseRecordAnswer(const TStringList &answer, TStringList &record);
// The same for an answer the caller no longer needs: the field texts move into
// the record instead of being copied; the answer is left with empty lines.
int ParseRecordAnswer(TStringList &&answer, TStringList &record);

// A fresh GUID in the record list's form: braces, upper-case digits.
std::string NewRecordGuid();

// Status accessors. A list of fewer than two lines has no status.
int GetRecordStatusKind(const TStringList &record); // 0 no status; 9 kind flag set; else 1
bool IsRecordActualized(const TStringList &record);
int HasAutoinputError(const TStringList &record); // status & 0x80
int IsRecordLocked(const TStringList &record);    // status & 0x40
bool IsRecordDeleted(const TStringList &record);
int MarkRecordDeleted(TStringList &record); // 0, or -1 when already deleted or no status
int UndeleteRecord(TStringList &record);    // 0, or -1 when not deleted or no status

// The MFN: -1 without a list or with fewer than four lines; 0 when the status
// is not a number of 0 or more.
int GetRecordMfn(const TStringList &record);
int GetRecordMfn(const TStringList *record);
// Sets the MFN. MFN 0 makes a new record: a fresh GUID replaces line 3 when it
// is the GUID line, else it is inserted as line 3. -1 when the list has no
// status line, or no version line for MFN 0.
int SetRecordMfn(TStringList &record, int mfn);
// Empties the list and makes it a new record: MFN 0, status 0, version 0, fresh GUID.
int InitNewRecord(TStringList &record);

// Field accessors; n counts fields from 1.
int GetFieldCount(const TStringList &record);      // lines beyond the fourth; never negative
int GetFieldTag(const TStringList &record, int n); // -1 when n is out of range
// Field number of the k-th field (k from 1) with the tag; -1 when there is none.
int FindFieldOccurrence(const TStringList &record, int tag, int k);
int CountFieldOccurrences(const TStringList &record, int tag);
// Field n's text for an empty selector; the text before the first "^" for a
// selector beginning with "*"; otherwise, per selector character, the first
// subfield with that code in upper case, else in lower case, the non-empty
// values concatenated. Empty when n is out of range.
std::string GetFieldValue(const TStringList &record, int n, std::string_view selector);
// Inserts the field before field n, or appends it when n is not a field
// number. -1 when the list is not a record (fewer than four lines).
int AddField(TStringList &record, int tag, int n, std::string text);
// Replaces field n's text; an empty text deletes the field. -1 when n is out of range.
int SetFieldValue(TStringList &record, int n, std::string text);
// Replaces field n's text, also by an empty one. -1 when n is out of range.
int ReplaceFieldValue(TStringList &record, int n, std::string text);
// Deletes every field (lines from the end until four remain).
void ClearRecordFields(TStringList &record);

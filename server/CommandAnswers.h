// The answer readers of the command builders: each turns an accepted answer
// (line 0 the command's return code, as the request window gives it) into the
// shape the builder's callers expect. They keep no state and trust nothing in
// the answer, so tests and fuzzers run them on any text.
#pragma once

#include "common/StringList.h"

// Dictionary and postings-for-terms answers: from line 1 on, "n#text" becomes
// text with object n; a line without "#" keeps its text with object 0.
void readTermsAnswer(TStringList &answer);
// Formatted records ("G" over a list): from line 1 on, "mfn#text" becomes text
// with object mfn; a line without "#" becomes an empty text with the line's
// number as object.
void readFormattedRecordsAnswer(TStringList &answer);
// Search hits: the same from line 2 on (line 1 is the hit count).
void readSearchAnswer(TStringList &answer);
// Postings asked for without a format: each line from 1 on keeps its MFN (the
// text before the first "#"), "0" when there is none.
void readPostingMfnsAnswer(TStringList &answer);
// Postings with a format: "MFN#tag#occurrence#position" stays in the answer,
// the rest of the line goes to texts with the MFN as object. 1, or 2 with the
// answer "-2222" and no texts when a line has fewer than four "#".
int readPostingsFullAnswer(TStringList &answer, TStringList &texts);
// A record read ("C", the answer without its header) into a record list; the
// answer's lines are taken out of it. A record not read for a lock ("lock"
// off) loses the locked bit of its status.
void readRecordAnswer(TStringList &answer, int mfn, bool lock, TStringList &record);
// The answer of a record write ("D", with at least two lines): updates the
// record that was sent with its new MFN, status and version, or with the copy
// of the record the server returns.
void readWriteRecordAnswer(TStringList &answer, TStringList &record);
// The answer of a record correction ("J"): when line 0 is "0" and a record
// follows, the record's fields become the corrected ones.
void readCorrectRecordAnswer(TStringList &answer, TStringList &record);
// One file sent as a wire line in line 0 ("L", "!"): the answer becomes its lines.
void readFileAnswer(TStringList &answer);
// The login answer ("A"): when the server accepts (return code 0) the line after
// the return code is dropped, so the settings lines follow the code.
void readLoginAnswer(TStringList &answer);

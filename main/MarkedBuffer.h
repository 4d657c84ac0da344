// The transfer pane's buffer of chosen records as the marked-records window
// shows it: the brief lines of the records (the right marked-record list, the
// marked terms' records, the current term's), and, after the window's OK, the
// marked terms that still have a chosen record, the query rebuilt from them
// and the note on what the chosen records are for.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <string>

class TBooksState;

// What the window is opened with.
enum class TMarkedBufferKind {
    Marked = 0,      // the chosen records and the marked terms' records
    CurrentTerm = 1, // also the records of the current row's term, which stays unmarked
    AddTerm = 2,     // the current row's term joins the marked terms' query
};

struct TMarkedBuffer {
    // One line per record: its brief text (UTF-8), the MFN as object; equal
    // texts are shown once.
    TStringList Lines;
    // The right marked-record list as it was, for a cancel.
    TStringList RecordsBefore;
    // The current row's term of kind 1 (8-bit), marked after OK.
    std::string RememberedTerm;
};

// A record's brief text as the server sent it with its line breaks taken
// out; a database without the brief format gives empty texts, and then the
// record's MFN stands in.
std::string ChosenRecordText(const std::string &wire, int mfn);

// Fills the buffer from the transfer pane (its database, brief format [Main]
// BriefPftKO) and rebuilds the right marked-record list from the records
// found. termsShown: the term list is on screen; currentTerm its current
// row's term (8-bit); currentMfn the current table row's record.
TMarkedBuffer PrepareMarkedBuffer(TBooksState &state, TMarkedBufferKind kind, bool termsShown,
                                  const std::string &currentTerm, int currentMfn);

// After OK: the remembered term is marked; a marked term keeps its mark only
// while a record of its postings is still chosen, and the marked-term query is
// made again from the terms left. False when no marked term is left.
bool KeepTermsOfChosenRecords(TBooksState &state, const TMarkedBuffer &buffer);

// The note of the view button on what the chosen records are for (empty
// without chosen records).
QString ChosenRecordsPurpose(const TBooksState &state, bool deleteShown, bool addShown);

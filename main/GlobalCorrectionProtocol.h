// Reading the server's answer to a global correction (command "5"): line 0
// the return code, then one line per processed record made of "#"-separated
// items "KEY=value" (DBN, MFN, STATUS, UPDATE, UPDUF, AUTOIN, FLC, GBL_ERROR,
// FORMAT_ERROR, and last the job's own lines, GBL_PROTOCOL). The parser turns each record's line
// into a readable protocol line, collects the lines the job itself wrote and counts the records
// changed. The engine of GlobalCorrection.h parses every portion with it; windows that send their
// own "5" call it directly.
#pragma once

#include "common/StringList.h"

#include <string>
#include <string_view>
#include <vector>

// Parses Answer. Lines, when given, is emptied and receives a first summary
// line (message 740, a blank and the number of changed records) and one line
// per reported record with the record's MFN as its object (0 when the answer
// line has none): the full line when FullLines is on, else the short line
// (only what went wrong) when ShortLines is on. Lines are code page 1251.
// JobLines receives the job's own protocol lines (UTF-8, as the server sent
// them) and is not emptied. Answer lines the parser cannot read get a line
// saying so and are never counted. Returns the number of changed records.
int ParseGlobalCorrectionProtocol(const TStringList &Answer, TStringList *Lines,
                                  TStringList &JobLines, bool FullLines, bool ShortLines);

// The job's own protocol of one answer line, as the server sent it.
struct TRecordProtocol {
    int Mfn = 0;     // 0 when the line names none
    std::string Dbn; // code page 1251
    // The job's lines: the text from the first GBL_PROTOCOL item to the end
    // of the answer line, split at "@@@", each part without its key (UTF-8),
    // in order; a part that is the key alone is an empty line. The server
    // writes its own items before them, so every "#" after it is a value's:
    // the items it makes (a "GBL_ERROR=", an "UPDATE=", a second
    // GBL_PROTOCOL) are text of the lines and decide nothing.
    std::vector<std::string> Parts;
    // A "#" stood in the job's lines.
    bool Cut = false;
    // Before the job's lines, an item that no key of the answer names, or a
    // key a second time.
    bool StrayItem = false;
};
// The same parse with the job's lines kept per record: Records receives one
// entry per answer line that holds any (it is not emptied). An answer line
// names its record by the first of its DBN and MFN items.
int ParseGlobalCorrectionProtocol(const TStringList &Answer, TStringList *Lines,
                                  std::vector<TRecordProtocol> &Records, bool FullLines,
                                  bool ShortLines);

// The text with every occurrence of the separator replaced by CR LF; an empty
// separator changes nothing.
std::string ReplaceSeparatorByLineBreak(std::string_view text, std::string_view separator);

// The index of the first line that begins with the key, compared without
// regard to case; -1 when none does.
int IndexOfPrefix(const TStringList &list, std::string_view key);

// Running a format: the entry points every client-side formatting goes through,
// the preparation of format texts (encoding, comments, includes) and the
// hand-over to the server when the client cannot run a format.
#pragma once

#include "common/StringList.h"
#include "common/TextUtils.h"

#include <string>
#include <vector>

// What the hand-over needs from the command builders: command "G" with "-2"
// and the record in memory, or with "-3" and a second record.
class FormatServer {
public:
    virtual ~FormatServer() = default;
    // Returns the request's result (1 accepted, 2 error, 7 another request
    // running); answer gets the lines after the header, return code first.
    virtual int formatOnServer(const std::string &database, const std::string &format,
                               const TStringList &record, const TStringList *secondRecord,
                               TStringList &answer) = 0;
};

// Format files of a database's own folder (path code 10), read through the
// client file cache. A missing file reads as no lines.
class FormatFileSource {
public:
    virtual ~FormatFileSource() = default;
    virtual TStringList readFormatFile(const std::string &database,
                                       const std::string &fileName) = 0;
};

// The second value list: pairs of a field tag and wire lines, which become a
// second record for the server (RecordFromValueLists).
using TFormatValueLists = std::vector<TValueList>;

// Every entry point returns 0, a local error code (2 to 102), or after a
// hand-over the server's return code (or 2/7 when the server gave no lines).
// With no server installed, a format that needs one gives 999 and no lines.
//
// Each entry point has two forms:
//   - given a record list the caller lets change (TStringList &), the
//     universal functions that change the record ("M", "Z", "+M", UMARCI "0")
//     change the caller's record list, and a hand-over sends it with those
//     changes. The worksheet editors and every caller that formats its record
//     in memory (defaults, automatic input) use this form.
//   - given a const record list, the run is read-only for the caller: those
//     functions change a copy made for the run, which the rest of the run
//     sees. The server's formats and the displays use this form; a caller
//     holding a non-const list asks for it with std::as_const.
int FormatRecordLocal(TStringList &record, const std::string &database, std::string formatText,
                      TStringList &lines, const TFormatValueLists *second = nullptr);
int FormatRecordLocal(const TStringList &record, const std::string &database,
                      std::string formatText, TStringList &lines,
                      const TFormatValueLists *second = nullptr);
int FormatRecordByFile(TStringList &record, const std::string &database,
                       const std::string &formatName, TStringList &lines,
                       const TFormatValueLists *second = nullptr);
int FormatRecordByFile(const TStringList &record, const std::string &database,
                       const std::string &formatName, TStringList &lines,
                       const TFormatValueLists *second = nullptr);
// The format lines are cut at their first comment as a side effect.
int FormatRecordByLines(TStringList &record, const std::string &database, TStringList &formatLines,
                        TStringList &lines, const TFormatValueLists *second = nullptr);
int FormatRecordByLines(const TStringList &record, const std::string &database,
                        TStringList &formatLines, TStringList &lines,
                        const TFormatValueLists *second = nullptr);

// error (when given) gets 101 when include files cannot be expanded (a file
// that includes itself, directly or through others), else 0.
std::string PrepareFormatText(const std::string &database, const std::string &text,
                              int *error = nullptr);
// The text with its include marks replaced by the format files they name,
// whose own marks are expanded the same way (at most 101 per text; marks left
// make the server run the format). fileName: the format file the text comes
// from, when it is one, so that a file including itself is seen at once.
std::string ExpandFormatIncludes(const std::string &database, const std::string &text,
                                 int *error = nullptr, const std::string &fileName = {});

int RunFormat(TStringList &record, const std::string &database, const std::string &formatName,
              const TFormatValueLists *second, std::size_t outputSize, std::string &output,
              const std::string &formatText);
int RunFormat(const TStringList &record, const std::string &database, const std::string &formatName,
              const TFormatValueLists *second, std::size_t outputSize, std::string &output,
              const std::string &formatText);

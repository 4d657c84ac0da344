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
int FormatRecordLocal(const TStringList &record, const std::string &database,
                      std::string formatText, TStringList &lines,
                      const TFormatValueLists *second = nullptr);
int FormatRecordByFile(const TStringList &record, const std::string &database,
                       const std::string &formatName, TStringList &lines,
                       const TFormatValueLists *second = nullptr);
// The format lines are cut at their first comment as a side effect.
int FormatRecordByLines(const TStringList &record, const std::string &database,
                        TStringList &formatLines, TStringList &lines,
                        const TFormatValueLists *second = nullptr);

// error (when given) gets 101 when include files nest too deep, else 0.
std::string PrepareFormatText(const std::string &database, const std::string &text,
                              int *error = nullptr);
std::string ExpandFormatIncludes(const std::string &database, const std::string &text,
                                 int *error = nullptr);

int RunFormat(const TStringList &record, const std::string &database, const std::string &formatName,
              const TFormatValueLists *second, std::size_t outputSize, std::string &output,
              const std::string &formatText);

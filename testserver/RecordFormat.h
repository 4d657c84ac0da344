// The one place where the test server turns a record into formatted lines: for
// command "G" and for search hits, dictionary and postings answers. Formats run
// with the project's own formatter over the record list the workstation would
// read, their files and includes coming from the database's own folder.
#pragma once

#include "ServerFiles.h"
#include "common/StringList.h"
#include "format/FormatRunner.h"

#include <map>
#include <string>

namespace kvts {

// The format could not be run: the formatter stopped with an error of its own
// (the log names it).
constexpr int kRcFormatError = -1007;

class RecordFormatter : public FormatFileSource {
public:
    explicit RecordFormatter(const ServerFiles &files) : files_(files) {}

    // Fills lines with the record formatted by the format as the workstation
    // sent it: "@name" (a format file of the database's folder, ".pft" added
    // to a name without "."), "!" and UTF-8 text, or 8-bit text; "mfn" alone
    // gives the MFN. The client's global variables are the formatter's during
    // the run. Returns 0, kRcFormatError, or kRcUnsupported when the format
    // needs what the test server does not run; note then says why.
    int format(const std::string &client, const std::string &database, const std::string &format,
               const TStringList &record, TStringList &lines, std::string &note,
               const TFormatValueLists *second = nullptr);
    // A client's session ended: its global variables go.
    void forget(const std::string &client) { variables_.erase(client); }

    // Format files as the workstation would get them: code page 1251 unless
    // the file begins with "!"; a missing or refused file reads as no lines.
    TStringList readFormatFile(const std::string &database, const std::string &fileName) override;

private:
    const ServerFiles &files_;
    std::map<std::string, TStringList> variables_; // client id -> global variables
    std::string missing_;                          // a format file not found in this run
};

} // namespace kvts

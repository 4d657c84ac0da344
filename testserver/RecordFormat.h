// The one place where the test server turns a record into formatted lines for
// search hits, dictionary and postings answers. For now it knows the format
// "mfn" only; every other format is answered as unsupported until the
// project's formatter is plugged in here.
#pragma once

#include "Database.h"
#include "common/StringList.h"

#include <string>

namespace kvts {

// Fills lines with the record formatted by the format (as the workstation sent
// it: "@name", "!text" or 8-bit text). Returns 0, or kRcUnsupported with a
// reason in note.
int formatRecord(const std::string &database, const std::string &format, int mfn,
                 const StoredRecord &record, TStringList &lines, std::string &note);

} // namespace kvts

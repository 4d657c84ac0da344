#include "format/UniversalCall.h"

#include "format/Formatter.h"

// No universal function runs on the client yet: every call goes to the server.
int CallUniversalByName(const std::string &, int, int, std::string &result, const std::string &,
                        TFormatRun &) {
    result.clear();
    return kFmtNeedsServer;
}

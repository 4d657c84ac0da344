#include "RecordFormat.h"

#include "ServerFiles.h"
#include "common/Codecs.h"

namespace kvts {

int formatRecord(const std::string &database, const std::string &format, int mfn,
                 const StoredRecord &record, TStringList &lines, std::string &note) {
    (void)database;
    (void)record;
    lines.Clear();
    if (asciiUpperCase(format) == "MFN") {
        lines.Append(std::to_string(mfn));
        return 0;
    }
    note = "unsupported format";
    return kRcUnsupported;
}

} // namespace kvts

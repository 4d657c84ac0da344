// The sequential condition of command "K": a format run over every hit (or
// every record when the search has no expression) that keeps the hits for
// which it gives "1".
#include "RecordFormat.h"
#include "ServerCore.h"

namespace kvts {

namespace {

// "1", blanks around it allowed.
bool isOne(const std::string &line) {
    const auto at = line.find_first_not_of(' ');
    return at != std::string::npos && line[at] == '1' &&
           line.find_first_not_of(' ', at + 1) == std::string::npos;
}

} // namespace

int ServerCore::presentRecords(const Database &db, std::vector<int> &mfns) {
    for (int mfn = 1; mfn < db.nextMfn(); ++mfn)
        if (const StoredRecord *record = db.record(mfn);
            record != nullptr && !(record->status & kStatusDeleted))
            mfns.push_back(mfn);
    return 0;
}

bool ServerCore::keepSequentialHits(const Request &request, const Database &db,
                                    const std::string &format, std::vector<int> &mfns,
                                    Reply &reply) {
    std::vector<int> kept;
    TStringList lines;
    for (const int mfn : mfns) {
        if (nextRecord(request)) {
            reply.note = "stopped by the client after " + std::to_string(kept.size()) + " hits";
            break;
        }
        if (const int rc = formatStored(request, db, mfn, format, lines, reply); rc != 0) {
            reply.lines.Append(std::to_string(rc));
            return false;
        }
        if (lines.Count() > 0 && isOne(lines[0]))
            kept.push_back(mfn);
    }
    mfns = std::move(kept);
    return true;
}

} // namespace kvts

// Commands "5" (a global correction over stored records) and "J" (the same
// job over one record sent with the request, answered and not stored).
#include "Autoinput.h"
#include "GlobalJob.h"
#include "RecordFormat.h"
#include "Search.h"
#include "ServerCore.h"
#include "common/Codecs.h"
#include "common/RecordList.h"

#include <algorithm>

namespace kvts {

namespace {

// "DBN=..#MFN=..#STATUS=.." and, when the job wrote any, its protocol as one
// item: every part repeats the key, joined by "@@@".
std::string recordLine(const std::string &database, int mfn, int status) {
    // E.g. database "DB", MFN 7 and status 0 give "DBN=DB#MFN=7#STATUS=0".
    return "DBN=" + database + "#MFN=" + std::to_string(mfn) + "#STATUS=" + std::to_string(status);
}

// E.g. parts "a" and "b" give "GBL_PROTOCOL=a@@@GBL_PROTOCOL=b"; no parts give an empty text.
std::string protocolItem(const std::vector<std::string> &parts) {
    std::string item;
    for (const std::string &part : parts)
        item += (item.empty() ? "" : "@@@") + std::string("GBL_PROTOCOL=") + part;
    return item;
}

bool isClosingLine(const std::string &line) {
    return line == "*" || line == "&";
}

// Whether the closing lines of a request switch autoinput off ("&").
bool autoinputOff(const TStringList &params, int from) {
    // Only the run of closing lines at the end, and none before from, is scanned: params ending
    // "&", "*" give true, while an "&" followed by any other line is not counted.
    for (int i = params.Count() - 1; i >= from && isClosingLine(params[i]); --i)
        if (params[i] == "&")
            return true;
    return false;
}

// The autoinput step over a record list (head lines, then the fields).
bool autoinputRecord(const Database &db, TStringList &record) {
    TStringList fields;
    for (int i = 4; i < record.Count(); ++i)
        fields.AddObject(record[i], record.Objects(i));
    // On false the record is left as it was.
    if (!runAutoinput(db.index(), fields))
        return false;
    while (record.Count() > 4)
        record.Delete(record.Count() - 1);
    for (const auto &field : fields)
        record.AddObject(field.text, field.object);
    return true;
}

} // namespace

// A program starting with "@" names a job file of the database, given ".gbl" when it has no
// extension (e.g. "@fix" reads "fix.gbl"); any other program is the job's text. Both failures put
// kRcBadJob and a DBN-keyed error item into the reply and return it.
int ServerCore::loadJob(const std::string &database, const std::string &program, GlobalJob &job,
                        Reply &reply) {
    TStringList lines;
    if (!program.empty() && program[0] == '@') {
        std::string name = program.substr(1);
        if (name.find('.') == std::string::npos)
            name += ".gbl";
        if (!files_->readDatabaseFile(database, name, lines)) {
            const JobError error{"PARAM_ERROR", "job file " + name + " not found", 0};
            reply.note = "job file " + name + " not found";
            reply.lines.Append(std::to_string(kRcBadJob));
            reply.lines.Append("DBN=" + database + "#" + error.item());
            return kRcBadJob;
        }
    } else {
        lines = jobLinesFromText(program);
    }
    JobError error;
    if (!job.parse(lines, error)) {
        reply.note = "job refused: " + error.key + " " + error.text + " (statement " +
                     std::to_string(error.statement) + ")";
        reply.lines.Append(std::to_string(kRcBadJob));
        reply.lines.Append("DBN=" + database + "#" + error.item());
        return kRcBadJob;
    }
    return 0;
}

JobFormatRunner ServerCore::jobFormatRunner(const Request &request, const std::string &database) {
    // request is captured by reference, so the runner must not outlive it; database is copied.
    return [this, &request, database](const std::string &format, const TStringList &record,
                                      TStringList &lines, std::string &note) {
        return formatter_->format(request.clientId, database, format, record, lines, note);
    };
}

void ServerCore::globalCorrection(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    // Parameters as read here: 1 the actualize flag, 2 the program, 3 the query, and from 7 on the
    // record part.
    const bool actualize = request.param(1) == "1";
    const std::string query = request.param(3);
    // The record part follows the seven lines; closing lines "*" (no format
    // check, which the test server never runs) and "&" (no autoinput) may end
    // the request.
    const bool autoinput = !autoinputOff(request.params, 7);
    std::vector<std::string> part;
    for (int i = 7; i < request.params.Count(); ++i)
        part.push_back(request.params[i]);
    // Closing lines are dropped from the record part once autoinputOff() has read them.
    while (!part.empty() && isClosingLine(part.back()))
        part.pop_back();

    GlobalJob job;
    // A refused job has already written its reply.
    if (loadJob(db->name(), request.param(2), job, reply) != 0)
        return;

    // The records: the hits of the query ("0 0 0", or a range whose bounds
    // then limit the hits), a range "0", first, last ("0", "0", "0" and no
    // query: the whole database), or a count and the MFNs.
    std::vector<int> mfns;
    const std::string head = part.empty() ? std::string() : part[0];
    const bool range = head == "0";
    int first = range && part.size() > 1 ? StrToIntOrZero(part[1]) : 0;
    int last = range && part.size() > 2 ? StrToIntOrZero(part[2]) : 0;
    // The query is used when no record part is sent, with "0 0 0", or with a range, e.g. "0", "5",
    // "9" keeps the hits from 5 to 9; a range whose last is 0 keeps every hit.
    if (!query.empty() && (part.empty() || head == "0 0 0" || range)) {
        std::string why;
        if (const int rc = runSearch(db->index(), query, mfns, searchLimits(), &why); rc != 0) {
            reply.lines.Append(std::to_string(rc));
            reply.note = "search refused: " + why;
            return;
        }
        if (range && last > 0)
            std::erase_if(mfns, [&](int m) { return m < std::max(first, 1) || m > last; });
    } else if (range) {
        // Without a query, "0", "0", "0" covers every MFN; bounds are clipped to 1 through
        // nextMfn() - 1, so a first above 0 with last 0 gives no records, and gaps in the range
        // are answered as absent below.
        if (first <= 0 && last <= 0) {
            first = 1;
            last = db->nextMfn() - 1;
        }
        first = std::max(first, 1);
        last = std::min(last, db->nextMfn() - 1);
        for (int mfn = first; mfn <= last; ++mfn)
            mfns.push_back(mfn);
    } else if (!part.empty()) {
        int count = 0;
        // A count that is not a number or is negative refuses the job; MFNs past the count are
        // ignored, and fewer are taken as sent.
        if (!tryStrToInt(head, count) || count < 0) {
            const JobError error{"PARAM_ERROR", "\"" + head + "\" is not a number of records", 0};
            reply.lines.Append(std::to_string(kRcBadJob));
            reply.lines.Append("DBN=" + db->name() + "#" + error.item());
            reply.note = "job refused: " + error.text;
            return;
        }
        for (std::size_t i = 1; i < part.size() && static_cast<int>(i) <= count; ++i)
            mfns.push_back(StrToIntOrZero(part[i]));
    }

    const JobFormatRunner format = jobFormatRunner(request, db->name());
    TStringList out;
    int processed = 0;
    int notStored = 0; // records the journal could not take
    for (const int mfn : mfns) {
        // Asked before each record; true stops the loop, and the lines of the records done so far
        // are still answered.
        if (nextRecord(request)) {
            reply.note = "stopped by the client after " + std::to_string(processed) + " records";
            break;
        }
        ++processed;
        const StoredRecord *stored = db->record(mfn);
        if (stored == nullptr) {
            // Out-of-range and gap MFNs get an error line and count as processed.
            const int rc = mfn < 1 || mfn >= db->nextMfn() ? kRcMfnOutOfRange : kRcAbsent;
            out.Append("DBN=" + db->name() + "#MFN=" + std::to_string(mfn) +
                       "#GBL_ERROR=" + std::to_string(rc));
            continue;
        }
        if (stored->status & kStatusDeleted) {
            out.Append(recordLine(db->name(), mfn, stored->status) +
                       "#GBL_ERROR=" + std::to_string(kRcDeleted));
            continue;
        }
        TStringList record = db->recordList(mfn);
        // The job works on the whole record list, head lines included.
        GlobalJob::Outcome outcome = job.run(record, format);
        if (!outcome.error.empty()) {
            out.Append(recordLine(db->name(), mfn, stored->status) + "#" + outcome.error.item());
            continue;
        }
        // Autoinput runs only after a job without error, and a change it makes is enough for a
        // write on its own.
        if (autoinput && autoinputRecord(*db, record))
            outcome.changed = true;
        // The line tells the status the record has now: deleted by the job,
        // not actualized yet, or as it was when the write failed.
        std::string written;
        if (outcome.changed) {
            TStringList fields;
            for (int i = 4; i < record.Count(); ++i)
                fields.AddObject(record[i], record.Objects(i));
            // Only the deleted bit comes from the status the job left in record[1]; the stored
            // version is sent, so write() sees no mismatch.
            const int deleted = StrToIntOrZero(record[1]) & kStatusDeleted;
            // The lock stays only when this client holds it; a record locked by another client is
            // refused by write() with kRcLockedByOther.
            const bool keepLock = db->lockHolder(mfn) == request.clientId;
            const int rc = db->write(mfn, deleted, stored->version, stored->guidText(), fields,
                                     keepLock, actualize, request.clientId);
            // UPDATE=0 on success, else the code; UPDUF is added only on success, "0" when
            // actualized and empty otherwise.
            written = "#UPDATE=" + std::to_string(rc > 0 ? 0 : rc);
            notStored += rc == kRcWriteFailed ? 1 : 0;
            if (rc > 0)
                written += std::string("#UPDUF=") + (actualize ? "0" : "");
        }
        // The record is looked up again so the status is the written one, or the old one after a
        // failed write.
        std::string line = recordLine(db->name(), mfn, db->record(mfn)->status) + written;
        if (!outcome.protocol.empty())
            line += "#" + protocolItem(outcome.protocol);
        out.Append(std::move(line));
    }
    if (notStored > 0)
        reply.note += std::string(reply.note.empty() ? "" : "; ") + std::to_string(notStored) +
                      " records not written: the records journal could not be written";
    reply.lines.Append(std::to_string(out.Count()));
    reply.lines.AddStrings(out);
}

void ServerCore::correctRecord(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    // Fewer than four parameters leave no record at index 3, a parameter error.
    if (request.params.Count() < 4) {
        reply.lines.Append(std::to_string(kRcBadParameters));
        return;
    }
    GlobalJob job;
    if (loadJob(db->name(), request.param(2), job, reply) != 0)
        return;
    TStringList record = recordFromWire(request.param(3));
    const bool actualize = request.param(1) == "1";
    int updated = 0; // the write code of a MERGE
    // Searches with query, takes the first hit that is present and not deleted (0 when there is
    // none), writes the work record's fields into it, and returns the MFN written or a negative
    // code.
    const JobMerger merger = [&](const std::string &query, const std::vector<int> &leftOut,
                                 TStringList &work, std::string &note) {
        std::vector<int> hits;
        if (const int rc = runSearch(db->index(), query, hits, searchLimits(), &note); rc != 0)
            return rc;
        const auto hit = std::find_if(hits.begin(), hits.end(), [&](int m) {
            const StoredRecord *stored = db->record(m);
            return stored != nullptr && !(stored->status & kStatusDeleted);
        });
        if (hit == hits.end())
            return 0;
        const StoredRecord *stored = db->record(*hit);
        const TStringList current = db->recordList(*hit);
        // Every tag the record brings replaces the stored occurrences, where
        // the first of them stood; the others keep their places.
        TStringList fields;
        for (int i = 4; i < current.Count(); ++i)
            fields.AddObject(current[i], current.Objects(i));
        // Tags of work in the order first seen, without those in leftOut.
        std::vector<int> tags;
        for (int i = 4; i < work.Count(); ++i) {
            const int tag = work.Objects(i);
            if (std::find(leftOut.begin(), leftOut.end(), tag) == leftOut.end() &&
                std::find(tags.begin(), tags.end(), tag) == tags.end())
                tags.push_back(tag);
        }
        // E.g. stored tags 10, 200, 200, 300 and work with two 200 fields: both stored 200s go and
        // the work's two go in at index 1, where the first stood; a tag the stored record lacks
        // goes at the end.
        for (const int tag : tags) {
            int at = fields.Count();
            for (int k = fields.Count() - 1; k >= 0; --k)
                if (fields.Objects(k) == tag) {
                    at = k;
                    fields.Delete(k);
                }
            for (int k = 4; k < work.Count(); ++k)
                if (work.Objects(k) == tag)
                    fields.InsertObject(at++, work[k], tag);
        }
        const bool keepLock = db->lockHolder(*hit) == request.clientId;
        const int rc = db->write(*hit, stored->status & kStatusDeleted, stored->version,
                                 stored->guidText(), fields, keepLock, actualize, request.clientId);
        // 1 for a write, else the code, for the protocol line below.
        updated = rc > 0 ? 1 : rc;
        if (rc <= 0) {
            note = "record " + std::to_string(*hit) + " not written: " + std::to_string(rc);
            return rc;
        }
        // work becomes the stored record as written, head lines included, for the rest of the job.
        work = db->recordList(*hit);
        return *hit;
    };
    const GlobalJob::Outcome outcome =
        job.run(record, jobFormatRunner(request, db->name()), merger);
    // The merged MFN when a merge wrote one, else the MFN the sent record carries.
    const int mfn = outcome.merged > 0 ? outcome.merged : GetRecordMfn(record);
    // Autoinput changes only the answered record, as it takes the database as const.
    if (outcome.error.empty() && !autoinputOff(request.params, 4))
        autoinputRecord(*db, record);
    // The record's fields as one wire line ("tag#text" each), then the
    // record's protocol line as command "5" writes it; nothing is stored.
    TStringList fields;
    for (int i = 4; i < record.Count(); ++i)
        fields.Append(std::to_string(record.Objects(i)) + "#" + record[i]);
    // The status is the one the record holds after the job, not a stored one.
    std::string line = recordLine(db->name(), mfn, StrToIntOrZero(record[1]));
    if (updated != 0)
        line += "#UPDATE=" + std::to_string(updated > 0 ? 0 : updated) +
                (updated > 0 ? std::string("#UPDUF=") + (actualize ? "0" : "") : std::string());
    // An error takes the place of the protocol on the line.
    if (!outcome.error.empty())
        line += "#" + outcome.error.item();
    else if (!outcome.protocol.empty())
        line += "#" + protocolItem(outcome.protocol);
    reply.lines.Append("0");
    reply.lines.Append(joinAsWireLine(fields));
    reply.lines.Append(std::move(line));
}

} // namespace kvts

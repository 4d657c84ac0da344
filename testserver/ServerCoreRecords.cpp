// Records: the next MFN, reading and writing records, and formatting them.
#include "Autoinput.h"
#include "RecordFormat.h"
#include "ServerCore.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"

#include <algorithm>

namespace kvts {

namespace {

// "number#text": the number (0 when it is none) and the text after the first "#".
int splitAtHash(const std::string &line, std::string &text) {
    // Example: "12#0" returns 12 and sets text to "0"; a line without "#" clears text and returns
    // the whole line as a number.
    const auto hash = line.find('#');
    if (hash == std::string::npos) {
        text.clear();
        return StrToIntOrZero(line);
    }
    text = line.substr(hash + 1);
    return StrToIntOrZero(std::string_view(line).substr(0, hash));
}

} // namespace

void ServerCore::maxMfn(const Request &request, Reply &reply) {
    Database *db = database(request.param(0));
    // An unknown database is answered by its code in place of the next MFN, as the only line.
    reply.lines.Append(std::to_string(db ? db->nextMfn() : kRcUnknownDatabase));
}

void ServerCore::readRecord(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const int mfn = StrToIntOrZero(request.param(1));
    const StoredRecord *record = nullptr;
    const int rc = db->read(mfn, request.param(2) == "1", request.clientId, record);
    reply.lines.Append(std::to_string(rc));
    // The answer ends after the return code whenever the read left no record, whatever that code
    // is.
    if (record == nullptr)
        return;
    // MFN#status, 0#version, the GUID line, tag#text for every field.
    TStringList packed;
    PackRecordLines(packed, db->recordList(mfn));
    reply.lines.AddStrings(packed);
}

void ServerCore::writeRecord(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const bool lock = request.param(1) == "1";
    const bool actualize = request.param(2) == "1";
    TStringList sent;
    WireTextToRecord(request.param(3), sent);
    // The first line must be "MFN#status"; without a "#" the whole request is refused.
    if (sent.Count() < 1 || sent[0].find('#') == std::string::npos) {
        reply.lines.Append(std::to_string(kRcBadParameters));
        return;
    }
    std::string text;
    const int mfn = splitAtHash(sent[0], text);
    const int status = StrToIntOrZero(text);
    int version = 0;
    bool haveVersion = false;
    std::string guid;
    TStringList fields;
    // After the first line, the first line with object 0 is the version, the GUID line is kept,
    // lines with a positive object are fields tagged by it, and any other line is dropped.
    for (int i = 1; i < sent.Count(); ++i) {
        const int object = sent.Objects(i);
        if (object == 0 && !haveVersion) {
            version = StrToIntOrZero(sent[i]);
            haveVersion = true;
        } else if (object == kGuidLineObject) {
            guid = sent[i];
        } else if (object > 0) {
            fields.AddObject(sent[i], object);
        }
    }
    reply.note = "MFN " + std::to_string(mfn);
    // Autoinput runs on the sent fields against the database's index before they are written.
    runAutoinput(db->index(), fields);
    const int rc = db->write(mfn, status, version, guid, fields, lock, actualize, request.clientId);
    if (rc == kRcWriteFailed)
        reply.note += ": not written, the records journal could not be written";
    reply.lines.Append(std::to_string(rc));
    // Only the return code is answered for zero or a negative code, except a version mismatch,
    // which also sends the server's copy below.
    if (rc <= 0 && rc != kRcVersionMismatch)
        return;
    // A positive code is used as the MFN whose status and record are answered; otherwise the sent
    // MFN is.
    const int shown = rc > 0 ? rc : mfn;
    reply.lines.Append(std::to_string(rc) + "#" + std::to_string(db->statusOf(shown)));
    if (actualize || rc == kRcVersionMismatch) {
        // The record as the server holds it, from the version line on.
        TStringList copy;
        PackRecordLines(copy, db->recordList(shown));
        // The first packed line (MFN#status) is dropped, since the line above already carries that
        // pair.
        copy.Delete(0);
        reply.lines.Append(EncodeLineBreaks(copy.Text()));
    }
}
int ServerCore::formatStored(const Request &request, const Database &db, int mfn,
                             const std::string &format, TStringList &lines, Reply &reply) {
    lines.Clear();
    // A record missing from the database fails with the absent code before any formatting.
    if (db.record(mfn) == nullptr)
        return kRcAbsent;
    // The bare MFN needs no record list (its fields, its GUID text) built.
    if (RecordFormatter::isMfnFormat(format)) {
        lines.Append(std::to_string(mfn));
        return 0;
    }
    return formatter_->format(request.clientId, db.name(), format, db.recordList(mfn), lines,
                              reply.note);
}

TStringList recordFromWire(const std::string &wire) {
    TStringList sent;
    WireTextToRecord(wire, sent);
    TStringList record;
    // An empty wire text yields the record exactly as InitNewRecord leaves it.
    InitNewRecord(record);
    if (sent.Count() == 0)
        return record;
    std::string status;
    const int mfn = splitAtHash(sent[0], status);
    record.Put(1, std::to_string(StrToIntOrZero(status)));
    record.PutObject(1, mfn);
    bool haveVersion = false;
    for (int i = 1; i < sent.Count(); ++i) {
        const int object = sent.Objects(i);
        if (object == 0 && !haveVersion) {
            record.Put(2, sent[i]);
            haveVersion = true;
        } else if (object == kGuidLineObject) {
            record.Put(3, sent[i]);
        } else if (object > 0) {
            record.AddObject(sent[i], object);
        }
    }
    return record;
}

namespace {

// The second record of "-3" back into the second value list the workstation
// made it from: one item per tag, one value per field, each value a record
// in answer form (return code line first) whose first field holds "|" and the
// value.
TFormatValueLists valueListsFromRecord(const TStringList &second) {
    TFormatValueLists lists;
    TStringList carrier;
    // Lists are grouped by tag in the order first seen: fields tagged 10, 20, 10 give list "10"
    // with two values and list "20" with one.
    for (int n = 1; n <= GetFieldCount(second); ++n) {
        const std::string tag = std::to_string(GetFieldTag(second, n));
        auto it = std::find_if(lists.begin(), lists.end(),
                               [&](const TValueList &list) { return list.tag == tag; });
        if (it == lists.end()) {
            lists.push_back({tag, {}});
            it = lists.end() - 1;
        }
        // The carrier is reset for each value, so every value becomes its own record with one
        // field 1 holding "|" and the value.
        InitNewRecord(carrier);
        AddField(carrier, 1, 0, "|" + GetFieldValue(second, n, ""));
        it->lines.Append(ListToWireText(carrier));
    }
    return lists;
}

} // namespace

void ServerCore::formatRecords(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const std::string &format = request.param(1);
    const std::string &mode = request.param(2);
    // All modes need a format and at least four parameters, even the single-record ones that read
    // only parameter 3 or 4.
    if (format.empty() || request.params.Count() < 4) {
        reply.lines.Append(std::to_string(kRcBadParameters));
        return;
    }
    TStringList formatted;
    // One record, in memory ("-2", "-3") or stored ("1"): its lines as they are.
    if (mode == "1" || mode == "-2" || mode == "-3") {
        int rc;
        if (mode == "1") {
            const int mfn = StrToIntOrZero(request.param(3));
            const StoredRecord *record = nullptr;
            // In mode "1" a failed read is answered with its code alone, and the record is
            // formatted only when the read returns 0.
            rc = db->read(mfn, false, request.clientId, record);
            if (rc == 0)
                rc = formatStored(request, *db, mfn, format, formatted, reply);
        } else if (mode == "-2") {
            rc = formatter_->format(request.clientId, db->name(), format,
                                    recordFromWire(request.param(3)), formatted, reply.note);
        } else {
            // Mode "-3" formats the record of parameter 3 with parameter 4 turned back into the
            // second value lists.
            const TFormatValueLists second = valueListsFromRecord(recordFromWire(request.param(4)));
            rc = formatter_->format(request.clientId, db->name(), format,
                                    recordFromWire(request.param(3)), formatted, reply.note,
                                    &second);
        }
        reply.lines.Append(std::to_string(rc));
        if (rc == 0)
            reply.lines.AddStrings(formatted);
        return;
    }
    // A list ("2" and the MFNs) or a range ("0", first, last): one line per
    // record, "MFN#" and its lines as a wire line; a logically deleted record
    // and one that is not there carry the MFN negated (the latter no text).
    std::vector<int> mfns;
    if (mode == "2") {
        for (int i = 3; i < request.params.Count(); ++i)
            mfns.push_back(StrToIntOrZero(request.params[i]));
    } else if (mode == "0") {
        // The range is clamped to the records there are: first 0 and last 500 with nextMfn 101
        // walk MFNs 1 to 100; first above last answers just "0".
        const int first = std::max(1, StrToIntOrZero(request.param(3)));
        const int last = std::min(db->nextMfn() - 1, StrToIntOrZero(request.param(4)));
        for (int mfn = first; mfn <= last; ++mfn)
            mfns.push_back(mfn);
    } else {
        reply.note = "unsupported format mode " + mode;
        reply.lines.Append(std::to_string(kRcUnsupported));
        return;
    }
    TStringList out;
    out.Append("0");
    for (const int mfn : mfns) {
        const StoredRecord *record = db->record(mfn);
        if (record == nullptr) {
            // The MFN is negated as long long so that negating a value like INT_MIN cannot
            // overflow int.
            out.Append(std::to_string(-static_cast<long long>(mfn)) + "#");
            continue;
        }
        if (const int rc = formatStored(request, *db, mfn, format, formatted, reply); rc != 0) {
            // One failed format replaces the whole list: the answer is that code alone, and the
            // lines collected so far are dropped.
            reply.lines.Append(std::to_string(rc));
            return;
        }
        const bool deleted = (record->status & kStatusDeleted) != 0;
        // A logically deleted record is still formatted and carries its text, but with its MFN
        // negated.
        out.Append(std::to_string(deleted ? -mfn : mfn) + "#" + joinAsWireLine(formatted));
    }
    reply.lines = std::move(out);
}

} // namespace kvts

// Terms and search: the dictionary forward and backward, postings, and
// searches with their hits formatted.
#include "RecordFormat.h"
#include "Search.h"
#include "ServerCore.h"
#include "common/Codecs.h"

#include <algorithm>

namespace kvts {

namespace {

// Used when the requested count parses to zero or less, so an empty or non-numeric count still
// returns a page of terms.
constexpr int kDefaultTermCount = 100;
// Joins the four fields with "#", e.g. mfn 12, tag 200, occurrence 1, position 3 gives
// "12#200#1#3".
std::string postingText(const Posting &p) {
    return std::to_string(p.mfn) + "#" + std::to_string(p.tag) + "#" +
           std::to_string(p.occurrence) + "#" + std::to_string(p.position);
}

} // namespace

void ServerCore::termsForward(const Request &request, Reply &reply) {
    terms(request, reply, false);
}

void ServerCore::termsBackward(const Request &request, Reply &reply) {
    terms(request, reply, true);
}

// Each output line starts with the term's posting count and "#". The walk stops at count lines, at
// either end of the term map, or at the first format failure. The start text is upper-cased before
// it is compared with the map's keys.
void ServerCore::terms(const Request &request, Reply &reply, bool backward) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const std::string start = UpperCaseUtf8(request.param(1));
    int count = StrToIntOrZero(request.param(2));
    if (count <= 0)
        count = kDefaultTermCount;
    const std::string format = request.param(3);
    const auto &terms = db->index().terms();
    TStringList out;
    int formatRc = 0;
    // Returns false only when formatting fails; formatRc keeps that code so the loop stops and the
    // reply carries it instead of "0". An empty format gives "count#term". The format "*" adds the
    // first posting before the term, and any other format also adds the formatted lines of that
    // posting's record.
    auto addTerm = [&](std::string_view view, const PostingList &postings) {
        const std::string term(view);
        std::string line = std::to_string(postings.size()) + "#";
        if (format.empty()) {
            out.Append(line + term);
            return true;
        }
        TStringList parts;
        // Only the first posting's record is formatted, so a term with many postings costs one
        // format call.
        parts.Append(postingText(postings.front()));
        parts.Append(term);
        if (format != "*") {
            TStringList formatted;
            formatRc = formatStored(request, *db, postings.front().mfn, format, formatted, reply);
            if (formatRc != 0)
                return false;
            parts.AddStrings(formatted);
        }
        out.Append(line + joinAsWireLine(parts));
        return true;
    };
    if (!backward) {
        // lower_bound includes a term equal to start, then walks upward.
        for (auto it = terms.lower_bound(start); it != terms.end() && out.Count() < count; ++it)
            if (!addTerm(it->first, it->second))
                break;
    } else {
        // upper_bound followed by a decrement starts at the last term not greater than start, so
        // start itself is included. For terms A, B, C and start "B", the lines come out as B, then
        // A.
        for (auto it = terms.upper_bound(start); it != terms.begin() && out.Count() < count;) {
            --it;
            if (!addTerm(it->first, it->second))
                break;
        }
    }
    // A format failure sends only its code; lines collected before it are dropped.
    if (formatRc != 0) {
        reply.lines.Append(std::to_string(formatRc));
        return;
    }
    reply.lines.Append("0");
    reply.lines.AddStrings(out);
}

// Parameter 1 is the count, 2 is the 1-based first posting (raised to at least 1), 3 is the
// format, and 4 onward are the terms.
void ServerCore::postings(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const int count = StrToIntOrZero(request.param(1));
    const int first = std::max(1, StrToIntOrZero(request.param(2)));
    const std::string format = request.param(3);
    // Five parameters are needed: the database, count, first, format and at least one term.
    if (request.params.Count() < 5) {
        reply.lines.Append(std::to_string(kRcBadParameters));
        return;
    }
    const InvertedFile &index = db->index();
    // Count and first 0 without a format: the number of postings of every term sent.
    if (format.empty() && request.param(1) == "0" && request.param(2) == "0") {
        reply.lines.Append("0");
        // Gives one line per term sent. A term with postings sends its posting count and first
        // posting, e.g. "3#12#200#1#3". An unknown term sends "0#".
        for (int i = 4; i < request.params.Count(); ++i) {
            const auto *found = index.postings(UpperCaseUtf8(request.params[i]));
            reply.lines.Append(found ? std::to_string(found->size()) + "#" +
                                           postingText(found->front())
                                     : std::string("0#"));
        }
        return;
    }
    const auto *found = index.postings(UpperCaseUtf8(request.param(4)));
    TStringList out;
    if (found != nullptr) {
        // For example, first 3 and count 2 over 10 postings gives indexes 2 and 3. A count of zero
        // or less runs to the end, and a first past the end gives no lines.
        const std::size_t begin = static_cast<std::size_t>(first - 1);
        const std::size_t end =
            count <= 0 ? found->size()
                       : std::min(found->size(), begin + static_cast<std::size_t>(count));
        for (std::size_t i = begin; i < end; ++i) {
            const Posting &p = (*found)[i];
            std::string line = postingText(p);
            if (!format.empty()) {
                TStringList formatted;
                if (const int rc = formatStored(request, *db, p.mfn, format, formatted, reply);
                    rc != 0) {
                    // On a format failure the reply is just the code, and postings collected so
                    // far are discarded.
                    reply.lines.Append(std::to_string(rc));
                    return;
                }
                line += "#" + joinAsWireLine(formatted);
            }
            out.Append(std::move(line));
        }
    }
    reply.lines.Append("0");
    reply.lines.AddStrings(out);
}

// Parameter 1 is the expression, 2 the count, 3 the 1-based first hit, 4 the format, 5 and 6 the
// MFN bounds, and 7 the sequential condition.
void ServerCore::search(const Request &request, Reply &reply) {
    Database *db = requestedDatabase(request, reply);
    if (db == nullptr)
        return;
    const std::string &sequential = request.param(7);
    std::vector<int> mfns;
    std::string why;
    // A sequential condition without an expression goes through every record.
    const int rc = request.param(1).empty() && !sequential.empty()
                       ? presentRecords(*db, mfns)
                       : runSearch(db->index(), request.param(1), mfns, searchLimits(), &why);
    if (rc != 0) {
        reply.lines.Append(std::to_string(rc));
        reply.note = "search refused: " + why;
        return;
    }
    const int minMfn = StrToIntOrZero(request.param(5));
    const int maxMfn = StrToIntOrZero(request.param(6));
    // A bound of 0 leaves that side open; min 10 with max 0 keeps every MFN from 10 up.
    if (minMfn > 0 || maxMfn > 0)
        mfns.erase(std::remove_if(mfns.begin(), mfns.end(),
                                  [&](int m) {
                                      return (minMfn > 0 && m < minMfn) ||
                                             (maxMfn > 0 && m > maxMfn);
                                  }),
                   mfns.end());
    // When the sequential check returns false, search returns at once and adds nothing further to
    // the reply.
    if (!sequential.empty() && !keepSequentialHits(request, *db, sequential, mfns, reply))
        return;
    const int count = StrToIntOrZero(request.param(2));
    const int first = StrToIntOrZero(request.param(3));
    const std::string format = request.param(4);
    TStringList out;
    out.Append("0");
    // The second line is the hit total after filtering, not the size of the page sent.
    out.Append(std::to_string(mfns.size()));
    // A first below 1 sends only the code and the total, with no hits.
    if (first >= 1) {
        const std::size_t begin = static_cast<std::size_t>(first - 1);
        const std::size_t end =
            count <= 0 ? mfns.size()
                       : std::min(mfns.size(), begin + static_cast<std::size_t>(count));
        // Reserves room for the page plus the two header lines.
        out.Reserve(static_cast<int>(end > begin ? end - begin + 2 : 2));
        TStringList formatted;
        for (std::size_t i = begin; i < end; ++i) {
            const int mfn = mfns[i];
            if (format.empty()) {
                out.Append(std::to_string(mfn));
                continue;
            }
            // The client can stop the search only while records are being formatted. Hits
            // formatted before the stop are still sent with code 0.
            if (nextRecord(request)) {
                reply.note = "stopped by the client";
                break;
            }
            if (const int rc = formatStored(request, *db, mfn, format, formatted, reply); rc != 0) {
                reply.lines.Append(std::to_string(rc));
                return;
            }
            out.Append(std::to_string(mfn) + "#" + joinAsWireLine(formatted));
        }
    }
    reply.lines = std::move(out);
}

} // namespace kvts

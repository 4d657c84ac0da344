/*
 * Builds the buffer of chosen records for the transfer pane's marked-records window, and later
 * prunes that pane's marked terms. PrepareMarkedBuffer asks the server to format the right
 * marked-record list again and rebuilds the list from the records that come back. It then adds
 * records from the marked terms' query, the all-marked prefix query or the marked MFNs, plus the
 * current term's records. Each query goes through bufferHits with the brief format.
 * KeepTermsOfChosenRecords takes the buffer that PrepareMarkedBuffer returned and reads each
 * marked term's postings. It keeps a term only while one of its MFNs is in the rebuilt list. Both
 * change the state's RightMarkedRecords or the right pane's marks.
 */
#include "main/MarkedBuffer.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "main/BooksState.h"
#include "main/PaneDatabase.h"
#include "main/RecordMarks.h"
#include "main/WorkstationSettings.h"
#include "server/Commands.h"
#include "services/SearchHelpers.h"

#include <algorithm>

namespace {

// Exact, case-sensitive comparison with each line's text, used to keep a brief text from being
// listed twice.
bool bufferHasText(const TStringList &lines, const std::string &text) {
    for (const auto &line : lines)
        if (line.text == text)
            return true;
    return false;
}

// The hits of a query formatted with the brief format: text and MFN.
TStringList bufferHits(const TBooksState &state, const TSearchQuery &query) {
    TStringList hits;
    // max(1, …) means a missing or zero setting still asks for one hit per portion.
    const int portion = std::max(1, state.Settings.Int(Key("MaxSchPortion")));
    const std::string format = "@" + state.Settings.Text(Key("BriefPftKO"));
    // A failed or empty search gives an empty list rather than partial hits.
    if (SearchAllPortions(state.CurrentPaneRecord().DbName, query, portion, 1, format, hits) <= 0)
        return {};
    TStringList out;
    for (int i = 2; i < hits.Count(); ++i)
        if (hits.Objects(i) > 0)
            out.AddObject(ChosenRecordText(hits[i], hits.Objects(i)), hits.Objects(i));
    return out;
}

} // namespace

std::string ChosenRecordText(const std::string &wire, int mfn) {
    // Line breaks arrive encoded in the wire text; after decoding, CR and LF are removed so the
    // record fits one list line. For example, an empty text for MFN 42 gives "42".
    std::string text = DecodeLineBreaks(wire);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text.empty() ? std::to_string(mfn) : text;
}

TMarkedBuffer PrepareMarkedBuffer(TBooksState &state, TMarkedBufferKind kind, bool termsShown,
                                  const std::string &currentTerm, int currentMfn) {
    TMarkedBuffer buffer;
    // This is a reference, so the right marked-record list is cleared and rebuilt in place below.
    TStringList &chosen = state.RightMarkedRecords;
    buffer.RecordsBefore = chosen;
    const std::string &database = state.CurrentPaneRecord().DbName;
    const std::string brief = "@" + state.Settings.Text(Key("BriefPftKO"));
    if (!chosen.IsEmpty()) {
        TStringList mfns, answer;
        // The request is the count followed by one MFN per line, e.g. "2", "15", "40" for two
        // chosen records.
        mfns.Append(std::to_string(chosen.Count()));
        for (const auto &line : chosen)
            mfns.Append(line.text);
        // The list is cleared before the request, so only records the server formats again return
        // to it. If the request fails, the list stays empty and the marks below decide the buffer.
        chosen.Clear();
        if (RequestFormatRecords(database, mfns, brief, answer) == 1 && !answer.IsEmpty() &&
            answer[0] == "0")
            for (int i = 1; i < answer.Count(); ++i) {
                const int mfn = answer.Objects(i);
                if (mfn <= 0)
                    continue;
                const std::string text = ChosenRecordText(answer[i], mfn);
                if (!bufferHasText(buffer.Lines, text))
                    buffer.Lines.AddObject(text, mfn);
                chosen.AddObject(std::to_string(mfn), mfn);
            }
    }
    // With chosen records left and kind Marked, the buffer holds only them; the other kinds go on
    // to add term records.
    if (!chosen.IsEmpty() && kind == TMarkedBufferKind::Marked)
        return buffer;
    const TPaneMarks &marks = state.Marks[kRightPane];
    const std::string &prefix = state.Views.RightPrefix;
    TSearchQuery query, termQuery;
    if (termsShown) {
        // The marked-term query is used only when no chosen record survived; otherwise AddTerm
        // searches the current term alone.
        if (chosen.IsEmpty())
            query = marks.MarkedTermQuery;
        if (kind == TMarkedBufferKind::AddTerm && !currentTerm.empty()) {
            query += TermQueryPart(prefix, currentTerm);
        } else if (kind == TMarkedBufferKind::CurrentTerm && !currentTerm.empty()) {
            // The current term's records get a separate query: they are shown but, unlike the
            // query's hits, never added to the chosen list.
            termQuery = TermQueryPart(prefix, currentTerm);
            buffer.RememberedTerm = currentTerm;
        }
    } else if (marks.AllMarked != 0) {
        query = TSearchQuery::PrefixFromSettings(AnsiToUtf8Text(prefix));
    } else {
        // Marked MFNs are listed by number, with no server request, and a repeated MFN is skipped.
        // The current record stands in when nothing is marked. None of these join the chosen list
        // here.
        for (int i = 0; i < marks.MarkedMfns.Count(); ++i) {
            const int mfn = marks.MarkedMfns.Get(i);
            if (buffer.Lines.IndexOfObject(mfn) < 0)
                buffer.Lines.AddObject(std::to_string(mfn), mfn);
        }
        if (buffer.Lines.IsEmpty() && currentMfn > 0)
            buffer.Lines.AddObject(std::to_string(currentMfn), currentMfn);
    }
    if (!query.IsEmpty()) {
        const TStringList hits = bufferHits(state, query);
        // Query hits enter the lines as they come, and enter the chosen list once per MFN, matched
        // by its decimal text.
        for (const auto &hit : hits) {
            buffer.Lines.AddObject(hit.text, hit.object);
            if (chosen.IndexOf(std::to_string(hit.object)) < 0)
                chosen.AddObject(std::to_string(hit.object), hit.object);
        }
    }
    if (!termQuery.IsEmpty())
        for (const auto &hit : bufferHits(state, termQuery))
            if (!bufferHasText(buffer.Lines, hit.text))
                buffer.Lines.AddObject(hit.text, hit.object);
    return buffer;
}

bool KeepTermsOfChosenRecords(TBooksState &state, const TMarkedBuffer &buffer) {
    TPaneMarks &marks = state.Marks[kRightPane];
    const std::string &prefix = state.Views.RightPrefix;
    // The remembered term is marked and the list re-sorted even when the function then returns
    // false.
    if (!buffer.RememberedTerm.empty() && marks.MarkedTerms.IndexOf(buffer.RememberedTerm) < 0) {
        marks.MarkedTerms.Append(buffer.RememberedTerm);
        marks.MarkedTerms.Sort();
    }
    const TStringList &chosen = state.RightMarkedRecords;
    if (marks.MarkedTerms.IsEmpty() || chosen.IsEmpty())
        return false;
    const std::string &database = state.CurrentPaneRecord().DbName;
    const int portion = std::max(1, state.Settings.Int(Key("MaxSchPortion")));
    TStringList kept;
    for (const auto &term : marks.MarkedTerms) {
        const TDictionaryTerm key =
            TDictionaryTerm::Of(AnsiToUtf8Text(prefix), AnsiToUtf8Text(term.text));
        bool found = false;
        // Postings are read portion by portion. With a portion of 100, an answer of 101 lines
        // holds 100 postings and asks again from 101; an answer of 41 lines ends the term.
        for (int first = 1; !found; first += portion) {
            TStringList answer;
            if (RequestPostings(database, key, portion, first, answer) != 1 || answer.Count() < 2 ||
                answer[0] != "0")
                break;
            for (int i = 1; i < answer.Count() && !found; ++i)
                found = chosen.IndexOf(answer[i].substr(0, answer[i].find('#'))) >= 0;
            if (answer.Count() - 1 < portion)
                break;
        }
        if (found)
            kept.Append(term.text);
    }
    // Terms with no chosen record are dropped, and the query is rebuilt from the rest in their
    // sorted order.
    marks.MarkedTerms = kept;
    marks.MarkedTermQuery.Clear();
    for (const auto &term : kept)
        marks.MarkedTermQuery += TermQueryPart(prefix, term.text);
    marks.MarkedCount = chosen.Count();
    return !kept.IsEmpty();
}

QString ChosenRecordsPurpose(const TBooksState &state, bool deleteShown, bool addShown) {
    const int count = state.RightMarkedRecords.Count();
    if (count == 0)
        return {};
    // A count of 3 gives the suffix " - 3!".
    const QString number = QStringLiteral(" - ") + QString::number(count) + u'!';
    // Readers databases name fewer uses. University adds deletion and the contingent addition only
    // when those buttons are shown. Any other kind names all uses.
    switch (DatabaseKind(state.Settings, state.CurrentPaneRecord().DbName)) {
    case TDatabaseKind::Readers:
        return QStringLiteral("Отмечено записей для: корректировки/корр.пакет.") + number;
    case TDatabaseKind::University:
        return QStringLiteral("Отмечено записей для: корректировки/корр.пакет.") +
               (deleteShown ? QStringLiteral("/удаления") : QString()) +
               (addShown ? QStringLiteral("/добавления контингента") : QString()) + number;
    default:
        return QStringLiteral("Отмечено записей для: корректировки/корр.пакет./переноса/удаления") +
               number;
    }
}

// View B: the records of a prefix's terms, one row each, in a table.
#include "DictionView.h"

#include "DictionViewInternal.h"
#include "GridFill.h"

#include "common/Codecs.h"
#include "common/IntList.h"
#include "server/Commands.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

using namespace dictview;

namespace {

// The sort key of a line is its term with the prefix stripped, taken from before the separator.
std::string termPart(const TStringList &lines, int index) {
    return std::string(SortKeyOf(lines[index]));
}

// Terms match exactly or case-insensitively in UTF-8; this test groups the consecutive lines of
// one term everywhere below.
bool sameTerm(const std::string &a, const std::string &b) {
    return a == b || UpperCaseUtf8(a) == UpperCaseUtf8(b);
}

// A fast table, or one with no MaxTabPortion, reads page rows times pages per portion (at least
// one page). For example, 20 rows and 3 pages give 60 lines; otherwise MaxTabPortion lines are
// read.
int tablePortionCount(const TDictionContext &view) {
    if (view.TableFast || view.MaxTabPortion <= 0)
        return PageRows(view) * std::max(1, view.PagesPerPortion);
    return view.MaxTabPortion;
}

// True exactly when tablePortionCount uses MaxTabPortion.
bool maxTabVariant(const TDictionContext &view) {
    return !view.TableFast && view.MaxTabPortion > 0;
}

// The term of the record line shown in a grid row; empty past the lines.
std::string rowTerm(const TDictionContext &view, int row) {
    // FirstShownRow -1 means no line is shown.
    if (view.FirstShownRow < 0)
        return {};
    const int k = view.FirstShownRow + row - 1;
    return k < view.RecordPortion.Count() ? termPart(view.RecordPortion, k) : std::string();
}

bool rowHasRecord(const TDictionContext &view, int row) {
    // Column 0's object holds the row's MFN; drawRecords sets it to 0 for empty rows.
    return view.Grid->Objects(0, row) > 0;
}

// The records of one term line: its own MFN when it has one record, else its
// postings. True when it asked the server.
bool termRecords(const std::string &db, const TTermLine &line, int postings, int maxPostings,
                 std::vector<int> &mfns, int *errorCode) {
    // A term with a single posting and an MFN on its term line needs no postings request.
    if (postings == 1 && line.mfn > 0) {
        mfns.push_back(line.mfn);
        return false;
    }
    // The postings are read in portions of maxPostings until the term's
    // count is reached, so that no record of a frequent term is left out.
    const int portion = std::max(1, maxPostings);
    // first is a 1-based posting index and advances by the number of postings each reply holds.
    // For example, 250 postings read in portions of 100 are asked from 1, 101 and 201.
    for (int first = 1; first <= postings;) {
        TStringList answer;
        if (RequestPostings(db, TDictionaryTerm::FromServer(line.term), portion, first, answer) !=
                1 ||
            answer[0] != "0") {
            NoteError(errorCode, StrToIntOrZero(answer[0]));
            return true;
        }
        // A reply holding only its status line ends the loop; without this check first would never
        // advance.
        if (answer.Count() < 2)
            return true;
        for (int i = 1; i < answer.Count(); ++i) {
            const std::string &text = answer[i];
            // The MFN is the text before '#'; an entry that parses to zero or less is skipped.
            const int mfn = StrToIntOrZero(std::string_view(text).substr(0, text.find('#')));
            if (mfn > 0)
                mfns.push_back(mfn);
        }
        first += answer.Count() - 1;
    }
    return true;
}

// Clears every data row and the first three column objects, lays out up to a page of lines from
// FirstShownRow as text after the sort key with the MFN as object, then sets the mark cell of each
// record row.
void drawRecords(TDictionContext &view) {
    TGridAccess &grid = *view.Grid;
    const int rows = PageRows(view);
    for (int r = 1; r < grid.RowCount(); ++r) {
        grid.ClearRowTexts(r);
        for (int c = 0; c < std::min(3, grid.ColCount()); ++c)
            grid.SetObject(c, r, 0);
    }
    TStringList lines;
    for (int i = 0; i < rows && view.FirstShownRow >= 0; ++i) {
        const int k = view.FirstShownRow + i;
        if (k >= view.RecordPortion.Count())
            break;
        lines.AddObject(std::string(TextAfterSortKey(view.RecordPortion[k])),
                        view.RecordPortion.Objects(k));
    }
    if (!lines.IsEmpty())
        FillTableGridSimple(lines, grid, view.AllMarked);
    for (int r = 1; r < grid.RowCount(); ++r) {
        const int mfn = grid.Objects(0, r);
        if (mfn <= 0)
            continue;
        // AllMarked 1 marks every record row; otherwise a row is marked when its MFN is in
        // MarkedRecords.
        const bool marked =
            view.AllMarked == 1 || (view.MarkedRecords && view.MarkedRecords->IndexOf(mfn) >= 0);
        grid.SetCell(0, r, marked ? QStringLiteral("1") : QString());
    }
}

// The lines of a read that follow the last line already held (lines of the
// same term are the records the portion has).
void appendRecords(TDictionContext &view, TStringList &more) {
    // The portion must not be empty. The read started at the portion's last term, so the leading
    // lines of that term are already held and are skipped.
    const std::string last = termPart(view.RecordPortion, view.RecordPortion.Count() - 1);
    int from = 0;
    while (from < more.Count() && sameTerm(termPart(more, from), last))
        ++from;
    for (int i = from; i < more.Count(); ++i)
        view.RecordPortion.AddObject(more.TakeString(i), more.Objects(i));
}

// The lines of the term at one end of the portion.
int termLines(const TDictionContext &view, bool atEnd) {
    // Counts the consecutive lines sharing the term at the chosen end. For example, a portion
    // ending in three lines of one term gives 3.
    const TStringList &lines = view.RecordPortion;
    const int edge = atEnd ? lines.Count() - 1 : 0;
    const std::string term = termPart(lines, edge);
    int n = 1;
    while (n < lines.Count() && sameTerm(termPart(lines, atEnd ? edge - n : edge + n), term))
        ++n;
    return n;
}

// The read asks for the portion size plus the last term's lines, because those lines come back
// first and appendRecords drops them.
void appendRecordsForward(TDictionContext &view) {
    if (view.RecordPortion.IsEmpty())
        return;
    TStringList more;
    {
        // The read begins with the last term's records, which are dropped.
        TReadingScope reading(view);
        ReadDictionRecordsPortion(
            view.Database, termPart(view.RecordPortion, view.RecordPortion.Count() - 1),
            view.Prefix, view.EndOfList, view.Format, more, true,
            tablePortionCount(view) + termLines(view, true), view.MaxTermPortion, &view.ErrorCode);
    }
    appendRecords(view, more);
}

// Puts the lines of a backward read (nearest term first) in front of the
// portion, the nearest term last and each term's records in their order; the
// number put in.
int insertTermsInFront(TDictionContext &view, const TStringList &before, const std::string &skip) {
    // Splits the read into runs of consecutive lines of one term, leaving out the run of skip, the
    // term the read started from, which the portion already holds.
    std::vector<std::pair<int, int>> groups; // first line, end of a term's lines
    for (int i = 0; i < before.Count();) {
        int end = i + 1;
        while (end < before.Count() && sameTerm(termPart(before, end), termPart(before, i)))
            ++end;
        if (skip.empty() || !sameTerm(termPart(before, i), skip))
            groups.emplace_back(i, end);
        i = end;
    }
    TStringList front;
    // The backward read lists the nearest term first; reversing the runs, but not the lines inside
    // them, gives ascending term order with each term's records in their own order.
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
        for (int i = g->first; i < g->second; ++i)
            front.AddObject(before[i], before.Objects(i));
    const int inserted = front.Count();
    if (inserted == 0)
        return 0;
    // The old portion follows the inserted lines; FirstShownRow is left for the caller to shift
    // using the returned count.
    for (const auto &line : view.RecordPortion)
        front.AddObject(line.text, line.object);
    view.RecordPortion = std::move(front);
    return inserted;
}

int insertRecordsBackward(TDictionContext &view) {
    if (view.RecordPortion.IsEmpty())
        return 0;
    // The backward read starts at the portion's first term and asks for extra lines for that
    // term's own records, which insertTermsInFront then drops.
    const std::string first = termPart(view.RecordPortion, 0);
    TStringList before;
    {
        TReadingScope reading(view);
        ReadDictionRecordsPortion(view.Database, first, view.Prefix, view.EndOfList, view.Format,
                                  before, false, tablePortionCount(view) + termLines(view, false),
                                  view.MaxTermPortion, &view.ErrorCode);
    }
    return insertTermsInFront(view, before, first);
}

void trimRecords(TDictionContext &view) {
    // A fully read list is never trimmed.
    if (view.EndOfList == 1 || view.FirstShownRow < 0)
        return;
    const int n = std::max(tablePortionCount(view), PageRows(view));
    // Keeps n lines above the shown row. For example, n 60 and FirstShownRow 130 drop 70 lines,
    // and FirstShownRow becomes 60.
    if (view.FirstShownRow > 2 * n) {
        const int drop = view.FirstShownRow - n;
        TStringList kept;
        kept.Reserve(view.RecordPortion.Count() - drop);
        for (int i = drop; i < view.RecordPortion.Count(); ++i)
            kept.AddObject(view.RecordPortion.TakeString(i), view.RecordPortion.Objects(i));
        view.RecordPortion = std::move(kept);
        view.FirstShownRow -= drop;
    }
    // Lines past FirstShownRow + 3n are cut. For example, FirstShownRow 60 and n 60 keep lines up
    // to 240.
    if (view.RecordPortion.Count() > view.FirstShownRow + 3 * n) {
        // Cut after whole terms, so that a read from the last term adds its records again.
        int end = view.FirstShownRow + 3 * n;
        // Moves the cut back until the line at end starts a new term, but never to within a page
        // of FirstShownRow.
        while (end > view.FirstShownRow + PageRows(view) && end < view.RecordPortion.Count() &&
               sameTerm(termPart(view.RecordPortion, end), termPart(view.RecordPortion, end - 1)))
            --end;
        while (view.RecordPortion.Count() > end)
            view.RecordPortion.Delete(view.RecordPortion.Count() - 1);
    }
}

// The first term at row 1 gives the scrollbar's Min, and an empty last row or the last term there
// gives Max. Otherwise the max-tab variant uses the line index and any other table keeps the given
// position.
int tablePosition(const TDictionContext &view, int position) {
    const int lastRow = LastRow(view);
    if (sameTerm(rowTerm(view, 1), view.FirstTerm))
        return view.ScrollBar.Min;
    if (!rowHasRecord(view, lastRow) || sameTerm(rowTerm(view, lastRow), view.LastTerm))
        return view.ScrollBar.Max;
    return view.MaxTabPortion > 0 ? view.FirstShownRow : position;
}

// Locates with the first shown row kept.
void locateKeepingRow(TDictionContext &view) {
    const int saved = view.KeepRow;
    // KeepRow 2 makes LocateDictionTableTerm skip its search and keep the FirstShownRow the caller
    // just set; the old value is restored afterwards.
    view.KeepRow = 2;
    const int k = view.FirstShownRow;
    // An out-of-range FirstShownRow locates with an empty key.
    LocateDictionTableTerm(view, k >= 0 && k < view.RecordPortion.Count()
                                     ? termPart(view.RecordPortion, k)
                                     : std::string());
    view.KeepRow = saved;
}

} // namespace

int ReadDictionRecordsPortion(const std::string &db, const std::string &start,
                              const std::string &prefix, int &endOfList, const std::string &format,
                              TStringList &list, bool forward, int count, int maxTermPostings,
                              int *errorCode, const TReadStep &step) {
    // Collects "term, separator, formatted text" lines with the MFN as object. It returns 0 when
    // count lines were gathered, and -1 on a short read, an error or a stop by step.
    list.Clear();
    // Prefix and start are compared in upper case, as the server's terms are.
    const std::string upperPrefix = UpperCaseUtf8(prefix);
    TDictionaryTerm key = TDictionaryTerm::Of(upperPrefix, UpperCaseUtf8(start));
    const bool fromStart = forward && start.empty();
    // Each request asks for between 2 and kMostTermsAsked terms.
    const int ask = std::clamp(count, 2, kMostTermsAsked);
    std::string lastTerm;
    // Calls step with the lines held plus those pending in this pass, and count; a true result
    // aborts the read.
    const auto stopped = [&](std::size_t pending) {
        return step && step(static_cast<long long>(list.Count()) + static_cast<long long>(pending),
                            count);
    };
    for (;;) {
        const TDictionaryTerm keyBefore = key;
        TStringList answer;
        if (RequestTermPortion(db, key, ask, forward, answer, errorCode) != 1 || stopped(0))
            break;
        bool lastPass = answer.Count() - 1 < ask;
        // The records of this pass: (term without prefix, MFN) in order.
        std::vector<std::pair<std::string, int>> records;
        for (int i = 1; i < answer.Count(); ++i) {
            const TTermLine line = ParseTermLine(answer[i]);
            // The first term outside the prefix ends the scan for good.
            if (line.term.compare(0, upperPrefix.size(), upperPrefix) != 0) {
                lastPass = true;
                break;
            }
            // The key advances to every term seen, including skipped ones, so the next request
            // continues from there.
            key = TDictionaryTerm::FromServer(line.term);
            std::string term = line.term.substr(upperPrefix.size());
            // Comparing against the last term taken drops the repeated start term of each later
            // pass, since that pass begins at the previous pass's key.
            const bool repeated =
                !list.IsEmpty() || !records.empty() ? sameTerm(term, lastTerm) : false;
            // Objects on term lines hold the posting count; a term with none is skipped.
            if (repeated || answer.Objects(i) <= 0)
                continue;
            std::vector<int> mfns;
            // The stop check runs only after a postings request to the server.
            if (termRecords(db, line, answer.Objects(i), maxTermPostings, mfns, errorCode) &&
                stopped(records.size()))
                return -1;
            for (const int mfn : mfns)
                records.emplace_back(term, mfn);
            lastTerm = std::move(term);
        }
        if (lastPass && fromStart)
            endOfList = 1;
        if (!records.empty()) {
            TStringList mfnList;
            // The MFN list goes to the server as a count line followed by one MFN per line.
            mfnList.Append(std::to_string(records.size()));
            for (const auto &record : records)
                mfnList.Append(std::to_string(record.second));
            TStringList formatted;
            if (RequestFormatRecords(db, mfnList, format, formatted) != 1 || formatted[0] != "0") {
                // A format that fails fails every further pass too.
                NoteError(errorCode, StrToIntOrZero(formatted[0]));
                break;
            }
            // Texts are keyed by the MFN in each line's object; an MFN with no text gives no line,
            // and for a repeated MFN the first text is kept.
            std::unordered_map<int, std::string> texts;
            for (int i = 1; i < formatted.Count(); ++i)
                if (!formatted[i].empty())
                    texts.emplace(formatted.Objects(i), formatted[i]);
            // Each (term, MFN) pair becomes a line, so a record filed under several terms appears
            // once under each.
            for (const auto &[term, mfn] : records) {
                const auto text = texts.find(mfn);
                if (text != texts.end())
                    list.AddObject(term + std::string(kSortKeySeparator) + text->second, mfn);
            }
            if (stopped(0))
                return -1;
        }
        // A key that did not move in a pass also stops the loop, which would otherwise repeat the
        // same request forever.
        if (list.Count() >= count || lastPass || key.Text() == keyBefore.Text())
            break;
    }
    return list.Count() < count ? -1 : 0;
}

bool ReadWholeDictionTable(TDictionContext &view, int count, const TReadStep &step) {
    // Refuses while another read is running and returns false. Otherwise it returns true only when
    // the end of the list was reached without a stop.
    if (view.Reading)
        return false;
    TReadingScope reading(view);
    count = std::max(1, count);
    int error = 0;
    // A stopped read puts back the lines and the end flag it found.
    TStringList kept = std::move(view.RecordPortion);
    const int keptEnd = view.EndOfList;
    bool stop = false;
    long long held = 0;
    // Adds the lines held before the current read, so step sees the running total; once stop is
    // set it stays set.
    const TReadStep inner = [&](long long done, long long) {
        if (!stop && step)
            stop = step(held + done, count);
        return stop;
    };
    ReadDictionRecordsPortion(view.Database, {}, view.Prefix, view.EndOfList, view.Format,
                              view.RecordPortion, true, count, view.MaxTermPortion, &error, inner);
    // A record found under several terms of the prefix gives several lines, so
    // the hit count may not reach the end: read on from the last term until a
    // read comes back short.
    while (!stop && error == 0 && view.EndOfList != 1 && !view.RecordPortion.IsEmpty()) {
        TStringList more;
        // A read starting at a term never sets its end flag, so a local variable takes it.
        int unused = 0;
        const int had = view.RecordPortion.Count();
        held = had;
        const int result = ReadDictionRecordsPortion(
            view.Database, termPart(view.RecordPortion, had - 1), view.Prefix, unused, view.Format,
            more, true, count + termLines(view, true), view.MaxTermPortion, &error, inner);
        if (stop)
            break;
        appendRecords(view, more);
        // A short read without an error means the dictionary's end was reached.
        if (result == -1 && error == 0)
            view.EndOfList = 1;
        else if (view.RecordPortion.Count() == had)
            break;
    }
    // After a stop, the portion and end flag that were there before the call are put back.
    if (stop) {
        view.RecordPortion = std::move(kept);
        view.EndOfList = keptEnd;
        return false;
    }
    if (error != 0)
        NoteError(&view.ErrorCode, error);
    return view.EndOfList == 1;
}

void InitDictionTableMy(TDictionContext &view) {
    if (!view.Grid || view.Reading)
        return;
    view.RecordPortion.Clear();
    view.FirstShownRow = -1;
    view.WholeList = 0;
    view.ErrorCode = 0;
    view.ErrorShown = false;
    // A free-key table has no term bounds or scrollbar range, so it simply locates from the start.
    if (view.FreeKey) {
        LocateDictionTableTerm(view, {});
        return;
    }
    view.ScrollBar.Position = view.ScrollBar.Min;
    {
        TReadingScope reading(view);
        // A short first read means the whole list fitted into the portion.
        if (ReadDictionRecordsPortion(view.Database, {}, view.Prefix, view.EndOfList, view.Format,
                                      view.RecordPortion, true, tablePortionCount(view),
                                      view.MaxTermPortion, &view.ErrorCode) == -1)
            view.WholeList = 1;
    }
    view.FirstTerm.clear();
    view.LastTerm.clear();
    const int lines = view.RecordPortion.Count();
    if (lines > 0) {
        view.FirstShownRow = 0;
        view.FirstTerm = termPart(view.RecordPortion, 0);
        // When the portion holds the whole list, or in the max-tab variant, the last term is the
        // portion's last line. Otherwise a backward read of terms only, from HighTermStart, finds
        // the dictionary's last term.
        if (view.WholeList == 1 || view.EndOfList == 1 || maxTabVariant(view)) {
            view.LastTerm = termPart(view.RecordPortion, lines - 1);
        } else {
            // Only the term is needed: its records are not read.
            TStringList last;
            {
                TReadingScope reading(view);
                ReadDictionPortionMy(view.Database, HighTermStart(), view.Prefix, last, false, 2,
                                     &view.ErrorCode);
            }
            view.LastTerm = last.IsEmpty() ? NoLastTerm() : last[0];
        }
    }
    // The max-tab variant scrolls over line numbers from 1 to the smaller of MaxTabPortion and the
    // lines read. Other tables scroll over the dictionary positions of the first and last term,
    // widened by one when the two are equal.
    if (maxTabVariant(view)) {
        view.ScrollBar.Min = 1;
        view.ScrollBar.Max = std::min(view.MaxTabPortion, lines);
    } else {
        const int first = TermToDictionPosition(view.FirstTerm);
        const int last = TermToDictionPosition(view.LastTerm);
        view.ScrollBar.Min = first;
        view.ScrollBar.Max = last == first ? last + 1 : last;
    }
    view.ScrollBar.Position = view.ScrollBar.Min;
    LocateDictionTableTerm(view, {});
    const int lastRow = LastRow(view);
    // The scrollbar is enabled only when the last row shows a record that is not of the last term.
    view.ScrollBar.Enabled =
        rowHasRecord(view, lastRow) && !sameTerm(rowTerm(view, lastRow), view.LastTerm);
}

void LocateDictionTableTerm(TDictionContext &view, const std::string &key) {
    if (!view.Grid || view.Reading)
        return;
    std::string term = UpperCaseUtf8(key);
    // Without a free key, the key is clamped between FirstTerm and LastTerm by plain string
    // comparison.
    if (!view.FreeKey) {
        if (term < view.FirstTerm)
            term = view.FirstTerm;
        else if (term > view.LastTerm)
            term = view.LastTerm;
    }
    const int n = tablePortionCount(view);
    // KeepRow of 1 or less searches for the first line whose term is at or after the key. When no
    // line qualifies, or the key lies before the portion's first term, the portion is read again
    // starting at the key.
    if (view.KeepRow <= 1) {
        int found = -1;
        for (int i = 0; i < view.RecordPortion.Count(); ++i)
            if (termPart(view.RecordPortion, i) >= term) {
                found = i;
                break;
            }
        if (found < 0 || (found == 0 && termPart(view.RecordPortion, 0) > term)) {
            {
                TReadingScope reading(view);
                ReadDictionRecordsPortion(view.Database, term, view.Prefix, view.EndOfList,
                                          view.Format, view.RecordPortion, true, n,
                                          view.MaxTermPortion, &view.ErrorCode);
            }
            view.FirstShownRow = view.RecordPortion.IsEmpty() ? -1 : 0;
            // When nothing lies at or after the key, a backward read fills the portion and the
            // nearest earlier term is shown.
            if (view.RecordPortion.IsEmpty() && !term.empty()) {
                TStringList before;
                {
                    TReadingScope reading(view);
                    ReadDictionRecordsPortion(view.Database, term, view.Prefix, view.EndOfList,
                                              view.Format, before, false, n, view.MaxTermPortion,
                                              &view.ErrorCode);
                }
                const int inserted = insertTermsInFront(view, before, {});
                // Row 1 shows the first record of the nearest term.
                int first = inserted - 1;
                while (first > 0 && sameTerm(termPart(view.RecordPortion, first - 1),
                                             termPart(view.RecordPortion, inserted - 1)))
                    --first;
                view.FirstShownRow = inserted > 0 ? first : -1;
            }
        } else {
            view.FirstShownRow = found;
        }
    }
    // Fewer than a page of lines below FirstShownRow triggers a forward read to fill the page.
    if (view.FirstShownRow >= 0 && view.EndOfList != 1 &&
        view.RecordPortion.Count() - view.FirstShownRow < PageRows(view))
        appendRecordsForward(view);
    // A FirstShownRow past the end shows the last page instead.
    if (view.FirstShownRow >= view.RecordPortion.Count())
        view.FirstShownRow = view.RecordPortion.IsEmpty()
                                 ? -1
                                 : std::max(0, view.RecordPortion.Count() - PageRows(view));
    trimRecords(view);
    drawRecords(view);
    view.Grid->SetRow(1);
    if (view.FreeKey) {
        view.NextEnabled = rowHasRecord(view, LastRow(view));
        // PrevEnabled stays false only when the key is empty, which counts as already being at the
        // start.
        view.PrevEnabled = !term.empty();
    } else {
        view.ScrollBar.Position = tablePosition(view, view.ScrollBar.Position);
    }
}

int ScrollDictionTable(TDictionContext &view, int code, int position) {
    if (!view.Grid || view.Reading)
        return position;
    // When no line is shown, the view locates the start before scrolling.
    if (view.FirstShownRow == -1)
        LocateDictionTableTerm(view, {});
    // Page up at the top line acts as line up, which can read backward.
    if (code == kPageUp && view.FirstShownRow == 0)
        code = kLineUp;
    const int rows = PageRows(view);
    const int lastRow = LastRow(view);
    switch (code) {
    case kLineUp: {
        // A free-key table goes by PrevEnabled; a bounded one moves up unless row 1 already shows
        // the first term.
        const bool acts =
            view.FreeKey ? view.PrevEnabled
                         : view.FirstShownRow > 0 || !sameTerm(rowTerm(view, 1), view.FirstTerm);
        if (!acts || view.FirstShownRow < 0)
            break;
        bool moved = false;
        if (view.FirstShownRow > 0) {
            --view.FirstShownRow;
            moved = true;
        } else if (view.EndOfList != 1) {
            // Lines read from before the top are put in front, and the last of them, the line just
            // above the old top, becomes row 1.
            if (const int inserted = insertRecordsBackward(view); inserted > 0) {
                view.FirstShownRow = inserted - 1;
                moved = true;
            } else if (view.FreeKey) {
                view.PrevEnabled = false;
            }
        } else if (view.FreeKey) {
            view.PrevEnabled = false;
        }
        if (moved) {
            trimRecords(view);
            drawRecords(view);
            if (view.FreeKey)
                view.NextEnabled = rowHasRecord(view, lastRow);
        }
        break;
    }
    case kLineDown: {
        if (view.FirstShownRow < 0 || (view.FreeKey && !view.NextEnabled))
            break;
        // A free-key table reads forward before stepping when the page's last row is at the
        // portion's last line.
        if (view.FreeKey && view.EndOfList == 0 &&
            view.FirstShownRow + rows - 1 >= view.RecordPortion.Count() - 1)
            appendRecordsForward(view);
        ++view.FirstShownRow;
        // Stepping past the last full page pulls back to it, and a free-key table then disables
        // Next.
        if (view.RecordPortion.Count() - view.FirstShownRow < rows) {
            view.FirstShownRow = std::max(0, view.RecordPortion.Count() - rows);
            if (view.FreeKey)
                view.NextEnabled = false;
        } else if (view.FreeKey) {
            view.PrevEnabled = true;
        }
        trimRecords(view);
        drawRecords(view);
        break;
    }
    case kPageUp:
        // Moves up by a page less one row, then relocates keeping that row.
        view.FirstShownRow = std::max(0, view.FirstShownRow - (rows - 1));
        locateKeepingRow(view);
        break;
    case kPageDown:
        if (rowHasRecord(view, lastRow)) {
            // Advances so that the grid's current row becomes the top row; with row 1 current, the
            // table does not move.
            view.FirstShownRow += std::max(0, view.Grid->Row() - 1);
            locateKeepingRow(view);
        }
        break;
    case kGoTo:
        // For kGoTo, position is a line index into the portion.
        if (position >= 0 && position < view.RecordPortion.Count()) {
            view.FirstShownRow = position;
            locateKeepingRow(view);
        }
        break;
    default:
        break;
    }
    // A bounded table turns the result into a scrollbar position; a free-key table returns
    // position unchanged.
    return view.FreeKey ? position : tablePosition(view, position);
}

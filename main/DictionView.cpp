// Views A and C (terms), the position codec and the term reader.
#include "DictionView.h"

#include "DictionViewInternal.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "server/Commands.h"
#include "server/WaitForm.h"

#include <algorithm>

namespace dictview {

// Row 0 holds the titles, so a grid of 21 rows pages 20 terms; the floor of 1 keeps a title-only
// grid paging one term.
int PageRows(const TDictionContext &view) {
    return std::max(1, view.Grid->RowCount() - 1);
}

// The bottom row's index, equal to the page size because the page starts at row 1; at least 1, so
// row 1 is read even in a title-only grid.
int LastRow(const TDictionContext &view) {
    return std::max(1, view.Grid->RowCount() - 1);
}

// Start key of initTerms' backward read for the prefix's last term.
std::string HighTermStart() {
    return AnsiToUtf8Text(std::string(255, '\xFF'));
}

// Stored as LastTerm by initTerms when that backward read returns nothing.
std::string NoLastTerm() {
    return AnsiToUtf8Text(std::string(6, '\xFF'));
}

// The first line holds the MFN before a '#', the second the term: "12#3\r\nABC" gives mfn 12 and
// term ABC. Text without a line break is taken whole as the term, and mfn keeps its default when
// the first line has no '#'.
TTermLine ParseTermLine(const std::string &wire) {
    TTermLine out;
    const std::string text = DecodeLineBreaks(wire);
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string::npos) {
        out.term = text;
        return out;
    }
    std::size_t next = end + 1;
    // A CR LF pair counts as one break, so the term does not begin with the LF.
    if (text[end] == '\r' && next < text.size() && text[next] == '\n')
        ++next;
    const std::size_t termEnd = text.find_first_of("\r\n", next);
    out.term = text.substr(next, termEnd == std::string::npos ? std::string::npos : termEnd - next);
    const std::string_view first(text.data(), end);
    const std::size_t hash = first.find('#');
    if (hash != std::string_view::npos)
        out.mfn = StrToIntOrZero(first.substr(0, hash));
    return out;
}

// Returns 1 when the request succeeded and answer[0], the server's code, is not negative. Returns
// 2 when the request ran but the code was negative; that code is noted. Otherwise returns the
// request's own result, noted negated.
int RequestTermPortion(const std::string &db, const TDictionaryTerm &key, int count, bool forward,
                       TStringList &answer, int *errorCode) {
    const std::string format = "*";
    const int result = forward ? RequestTermsFormatted(db, key, count, format, answer)
                               : RequestTermsBackFormatted(db, key, count, format, answer);
    if (result == 1 && StrToIntOrZero(answer[0]) >= 0)
        return 1;
    NoteError(errorCode, result == 1 ? StrToIntOrZero(answer[0]) : -result);
    return result == 1 ? 2 : result;
}

// Keeps only the first failure; later codes are dropped. A code of 0 is stored as -1, so a failure
// never reads as no error.
void NoteError(int *errorCode, int code) {
    if (errorCode && *errorCode == 0)
        *errorCode = code == 0 ? -1 : code;
}

// While the scope lives, the entry points return at once, so a move asked during a read does
// nothing, and the bar is off. The destructor restores the bar's earlier state, so a bar that was
// already off stays off.
TReadingScope::TReadingScope(TDictionContext &view)
    : view_(view), enabled_(view.ScrollBar.Enabled) {
    view_.Reading = true;
    view_.ScrollBar.Enabled = false;
}

TReadingScope::~TReadingScope() {
    view_.Reading = false;
    view_.ScrollBar.Enabled = enabled_;
}

} // namespace dictview

using namespace dictview;

namespace {

enum class Edition { Main, Adv };

// 20 page rows with PagesPerPortion 3 give 60 entries per read; a PagesPerPortion below 1 counts
// as 1.
int portionCount(const TDictionContext &view) {
    return PageRows(view) * std::max(1, view.PagesPerPortion);
}

// The term (UTF-8) shown in a grid row.
std::string termAt(const TDictionContext &view, int row) {
    return wideToUtf8(view.Grid->Cells(view.CountColumn + 1, row));
}

// The first entry not less than the term, in the portion's order; -1 when none.
int firstNotLess(const TStringList &portion, const std::string &term) {
    // A linear scan that compares bytes. It returns the first match in the portion's order,
    // without assuming the portion is sorted.
    for (int i = 0; i < portion.Count(); ++i)
        if (portion[i] >= term)
            return i;
    return -1;
}

// Empty unless LookupOn is 1. The term is converted to 8-bit to match the list; with an odd count
// the unpaired last line is never compared.
QString lookupValue(const TDictionContext &view, const std::string &term) {
    if (view.LookupOn != 1)
        return {};
    const std::string code = Utf8ToAnsiText(term);
    const TStringList &list = view.LookupList;
    for (int i = 0; i + 1 < list.Count(); i += 2)
        if (compareTextCp1251(list[i], code) == 0)
            return AnsiToWide(list[i + 1]);
    return {};
}

void drawTerms(TDictionContext &view, Edition edition) {
    TGridAccess &grid = *view.Grid;
    const int count = view.CountColumn;
    // View C leaves the mark column alone, unless it holds the counts.
    const int firstCleared = edition == Edition::Adv ? std::min(1, count) : 0;
    const bool anyMarked = view.MarkedTerms && !view.MarkedTerms->IsEmpty();
    for (int r = 1; r < grid.RowCount(); ++r) {
        // Row r shows entry FirstShown + r - 1; with FirstShown -1 every row counts as past the
        // end and is cleared.
        const int k = view.FirstShown < 0 ? -1 : view.FirstShown + r - 1;
        if (k < 0 || k >= view.Portion.Count()) {
            grid.ClearRowTexts(r, firstCleared);
            continue;
        }
        const auto &entry = view.Portion.Items()[static_cast<std::size_t>(k)];
        grid.SetCell(count, r, QString::number(entry.object));
        grid.SetCell(count + 1, r, utf8ToWide(entry.text));
        grid.SetCell(count + 2, r, lookupValue(view, entry.text));
        if (edition == Edition::Adv)
            continue;
        // Column 0 shows the marks: '1' or empty for each term, and every row is marked while
        // AllMarked is 1. Without marks it is set to '0', unless CountColumn is 0 and column 0
        // already holds the count.
        if (anyMarked) {
            const bool marked =
                view.AllMarked == 1 || view.MarkedTerms->IndexOf(Utf8ToAnsiText(entry.text)) >= 0;
            grid.SetCell(0, r, marked ? QStringLiteral("1") : QString());
        } else if (count != 0) {
            grid.SetCell(0, r, QStringLiteral("0"));
        }
    }
}

// Appends the portion that follows the portion's last entry.
void appendTermsForward(TDictionContext &view) {
    if (view.Portion.IsEmpty())
        return;
    TStringList more;
    const std::string last = view.Portion[view.Portion.Count() - 1];
    {
        TReadingScope reading(view);
        // The read begins with the entry held, which is dropped.
        ReadDictionPortionMy(view.Database, last, view.Prefix, more, true, portionCount(view) + 1,
                             &view.ErrorCode);
    }
    // One more than a portion is asked because the read may return the held entry first. It is
    // skipped only then, so a read that does not repeat it is appended whole.
    int from = 0;
    if (!more.IsEmpty() && more[0] == last)
        from = 1;
    for (int i = from; i < more.Count(); ++i)
        view.Portion.AddObject(more[i], more.Objects(i));
}

// Inserts the portion before the first entry; the number inserted.
int insertTermsBackward(TDictionContext &view) {
    if (view.Portion.IsEmpty())
        return 0;
    TStringList before;
    const std::string first = view.Portion[0];
    {
        TReadingScope reading(view);
        ReadDictionPortionMy(view.Database, first, view.Prefix, before, false,
                             portionCount(view) + 1, &view.ErrorCode);
    }
    int inserted = 0;
    // The backward read gives the nearest term first, and inserting each at index 0 turns the
    // terms into forward order: [first, x, y] becomes [y, x, first, ...]. The returned count lets
    // the caller set FirstShown to x.
    for (int i = 0; i < before.Count(); ++i) {
        if (i == 0 && before[0] == first)
            continue;
        view.Portion.InsertObject(0, before[i], before.Objects(i));
        ++inserted;
    }
    return inserted;
}

// Keeps the portion to a few portions around the page, so that long paging
// neither grows memory nor slows the search in the portion.
void trimPortion(TDictionContext &view) {
    // A whole list is kept entire; with no page shown there is nothing to trim around.
    if (view.WholeList == 1 || view.FirstShown < 0)
        return;
    const int n = portionCount(view);
    // With n = 60 and FirstShown 130, the front 70 entries go and FirstShown becomes 60, leaving
    // one portion before the page.
    if (view.FirstShown > 2 * n) {
        const int drop = view.FirstShown - n;
        TStringList kept;
        kept.Reserve(view.Portion.Count() - drop);
        for (int i = drop; i < view.Portion.Count(); ++i)
            kept.AddObject(view.Portion.TakeString(i), view.Portion.Objects(i));
        view.Portion = std::move(kept);
        view.FirstShown -= drop;
    }
    // The tail is cut to three portions after row 1's entry: 240 entries for n = 60 and FirstShown
    // 60.
    while (view.Portion.Count() > view.FirstShown + 3 * n)
        view.Portion.Delete(view.Portion.Count() - 1);
}

// The ends snap to Min and Max by comparing the shown terms with FirstTerm and LastTerm. Between
// them the position comes from row 1's first character only.
int termsPosition(const TDictionContext &view) {
    const std::string first = termAt(view, 1);
    const std::string last = termAt(view, LastRow(view));
    if (first == view.FirstTerm)
        return view.ScrollBar.Min;
    if (last.empty() || last == view.LastTerm)
        return view.ScrollBar.Max;
    return TermToDictionPosition(first);
}

void locateTerms(TDictionContext &view, std::string term, Edition edition) {
    if (!view.Grid || view.Reading)
        return;
    // Upper-cased like the start of ReadDictionPortionMy, so comparisons with the held terms
    // agree.
    term = UpperCaseUtf8(term);
    // A bounded view clamps the term to FirstTerm..LastTerm; this also turns the empty term into
    // FirstTerm.
    if (!view.FreeKey) {
        if (term < view.FirstTerm)
            term = view.FirstTerm;
        else if (term > view.LastTerm)
            term = view.LastTerm;
    } else if (edition == Edition::Adv && view.WholeList == 1 && !view.Portion.IsEmpty()) {
        const std::string &first = view.Portion[0];
        const std::string &last = view.Portion[view.Portion.Count() - 1];
        if (term < first)
            term = first;
        else if (term > last)
            term = last;
    }
    const int n = portionCount(view);
    const int found = firstNotLess(view.Portion, term);
    // A read is needed when no held entry is at or past the term, or when the first held entry is
    // already past it.
    if (found < 0 || (found == 0 && view.Portion[0] > term)) {
        int result;
        {
            TReadingScope reading(view);
            // ReadDictionPortionMy clears the portion first, so the old entries are replaced.
            result = ReadDictionPortionMy(view.Database, term, view.Prefix, view.Portion, true, n,
                                          &view.ErrorCode);
        }
        const bool fromStart = view.FreeKey ? term.empty() : term == view.FirstTerm;
        // A short read that began at the list's start holds every term, so later moves read
        // nothing more.
        if (result == -1 && fromStart)
            view.WholeList = 1;
        view.FirstShown = view.Portion.IsEmpty() ? -1 : 0;
        // With nothing at or after the term, the terms before it are read. The nearest of them,
        // inserted last at index before.Count() - 1, goes to row 1.
        if (view.Portion.IsEmpty() && !term.empty()) {
            TStringList before;
            {
                TReadingScope reading(view);
                ReadDictionPortionMy(view.Database, term, view.Prefix, before, false, n,
                                     &view.ErrorCode);
            }
            for (const auto &entry : before)
                view.Portion.InsertObject(0, entry.text, entry.object);
            view.FirstShown = before.Count() - 1;
        }
    } else {
        view.FirstShown = found;
        // When less than a page follows the found entry, the next portion is appended so the page
        // fills.
        if (view.WholeList != 1 && view.Portion.Count() - found < PageRows(view))
            appendTermsForward(view);
    }
    trimPortion(view);
    drawTerms(view, edition);
    view.Grid->SetRow(1);
    if (view.FreeKey) {
        // Next stays on only while the bottom row is filled. Prev is off only for the empty term,
        // the start.
        view.NextEnabled = !termAt(view, LastRow(view)).empty();
        view.PrevEnabled = !term.empty();
    } else {
        view.ScrollBar.Position = termsPosition(view);
    }
}

void initTerms(TDictionContext &view, Edition edition) {
    if (!view.Grid || view.Reading)
        return;
    // Resets the portion, the end flag and the error record, so a new error is reported again.
    view.Portion.Clear();
    view.FirstShown = -1;
    view.WholeList = 0;
    view.ErrorCode = 0;
    view.ErrorShown = false;
    if (view.FreeKey) {
        locateTerms(view, {}, edition);
        return;
    }
    view.ScrollBar.Position = view.ScrollBar.Min;
    {
        TReadingScope reading(view);
        if (ReadDictionPortionMy(view.Database, {}, view.Prefix, view.Portion, true,
                                 portionCount(view), &view.ErrorCode) == -1)
            view.WholeList = 1;
    }
    view.FirstTerm.clear();
    view.LastTerm.clear();
    if (!view.Portion.IsEmpty()) {
        view.FirstShown = 0;
        view.FirstTerm = view.Portion[0];
        if (view.WholeList == 1) {
            view.LastTerm = view.Portion[view.Portion.Count() - 1];
        } else {
            TStringList last;
            {
                TReadingScope reading(view);
                // Two terms are asked backward from HighTermStart; the nearest comes first and is
                // taken as the last term.
                ReadDictionPortionMy(view.Database, HighTermStart(), view.Prefix, last, false, 2,
                                     &view.ErrorCode);
            }
            view.LastTerm = last.IsEmpty() ? NoLastTerm() : last[0];
        }
    }
    const int first = TermToDictionPosition(view.FirstTerm);
    const int last = TermToDictionPosition(view.LastTerm);
    view.ScrollBar.Min = first;
    view.ScrollBar.Position = first;
    // Keeps Max above Min when both ends share a first character: both at 34 give a range of 34 to
    // 35.
    view.ScrollBar.Max = last == first ? last + 1 : last;
    // The empty term is clamped to FirstTerm, the portion's first entry, so the portion just read
    // is shown without a second read.
    locateTerms(view, {}, edition);
    UpdateDictionScrollEnabled(view);
}

int scrollTerms(TDictionContext &view, int code, int position, Edition edition) {
    if (!view.Grid || view.Reading)
        return position;
    // With nothing shown, the page is found again from row 1's term before moving.
    if (view.FirstShown == -1)
        locateTerms(view, termAt(view, 1), edition);
    // At the portion's first entry a page up cannot move within the portion. It becomes a line up,
    // which reads backward.
    if (code == kPageUp && view.FirstShown == 0)
        code = kLineUp;
    const int rows = PageRows(view);
    const int lastRow = LastRow(view);
    const bool mainEdition = edition == Edition::Main;
    switch (code) {
    case kLineUp: {
        const std::string first = termAt(view, 1);
        const bool acts =
            view.FreeKey ? view.PrevEnabled : !first.empty() && first != view.FirstTerm;
        if (!acts)
            break;
        bool moved = false;
        if (view.FirstShown > 0) {
            --view.FirstShown;
            moved = true;
        } else if (const int inserted = insertTermsBackward(view); inserted > 0) {
            view.FirstShown = inserted - 1;
            moved = true;
        } else if (view.FreeKey) {
            view.PrevEnabled = false;
        }
        if (moved) {
            trimPortion(view);
            drawTerms(view, edition);
            if (view.FreeKey)
                view.NextEnabled = !termAt(view, lastRow).empty();
        }
        if (mainEdition && view.SelectCell)
            view.SelectCell();
        break;
    }
    case kLineDown: {
        const std::string last = termAt(view, lastRow);
        const bool acts = view.FreeKey ? view.NextEnabled : !last.empty() && last != view.LastTerm;
        if (!acts || view.FirstShown < 0)
            break;
        // The page's bottom entry is the portion's last, so the next portion is appended before
        // the step.
        if (view.FirstShown + rows - 1 >= view.Portion.Count() - 1)
            appendTermsForward(view);
        ++view.FirstShown;
        // When less than a full page remains, the page is pinned to the last full one (65 entries
        // and 20 rows give FirstShown 45), and Next goes off.
        if (view.Portion.Count() - view.FirstShown < rows) {
            view.FirstShown = std::max(0, view.Portion.Count() - rows);
            if (view.FreeKey)
                view.NextEnabled = false;
        } else if (view.FreeKey) {
            view.PrevEnabled = true;
        }
        trimPortion(view);
        drawTerms(view, edition);
        if (mainEdition && view.SelectCell)
            view.SelectCell();
        break;
    }
    case kPageUp: {
        // Steps back rows - 1 entries, so the old row 1 becomes the bottom row; the locate redraws
        // and sets the bar.
        view.FirstShown = std::max(0, view.FirstShown - (rows - 1));
        locateTerms(view, view.Portion[view.FirstShown], edition);
        if (mainEdition && view.SelectCell && view.SelectedRow &&
            view.Grid->Row() == view.SelectedRow())
            view.SelectCell();
        break;
    }
    case kPageDown: {
        // The bottom row's term becomes row 1, so consecutive pages overlap by one row. View C
        // also honours NextEnabled or LastTerm.
        const std::string last = termAt(view, lastRow);
        bool acts = !last.empty();
        if (!mainEdition)
            acts = view.FreeKey ? view.NextEnabled : acts && last != view.LastTerm;
        if (acts && !last.empty())
            locateTerms(view, last, edition);
        break;
    }
    case kGoTo:
        if (!view.FreeKey)
            locateTerms(view, AnsiToUtf8Text(DictionPositionToTerm(position)), edition);
        break;
    // kTop, kBottom and unknown codes move nothing and only work out the position again.
    default:
        break;
    }
    // Free-key views return the position they were given.
    return view.FreeKey ? position : termsPosition(view);
}

} // namespace

void ReportDictionError(TDictionContext &view, const QString &lead) {
    // A read refused because another window's request runs (the request's
    // result 7, noted negated) is no database error, and the request layer
    // says nothing of it either: it is forgotten, so that a later read's
    // failure is still said.
    if (view.ErrorCode == -TWaitForm::Running) {
        view.ErrorCode = 0;
        return;
    }
    // Reported once; initTerms clears ErrorShown and ErrorCode.
    if (view.ErrorCode == 0 || view.ErrorShown)
        return;
    view.ErrorShown = true;
    msgbox::warning(MessageCaption(140, false),
                    lead + AnsiToWide(view.Database) + QStringLiteral(" (") +
                        QString::number(view.ErrorCode) + QStringLiteral(")"));
}

int TermToDictionPosition(const std::string &term) {
    // Only the first character counts: 'A' (code 65) gives 34.
    const std::string ansi = Utf8ToAnsiText(term.substr(0, 4));
    if (ansi.empty())
        return 0;
    const int code = static_cast<unsigned char>(ansi[0]);
    return code >= 32 ? code - 31 : 0;
}

std::string DictionPositionToTerm(int position) {
    // Negative positions count as 0. Digits are base 225, most significant first, each stored as
    // digit + 31: 34 gives 'A', and 226 gives two characters of code 32.
    position = std::max(0, position);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>(position % 225 + 31));
        position /= 225;
    } while (position > 0);
    return digits;
}

int ReadDictionPortionMy(const std::string &db, const std::string &start, const std::string &prefix,
                         TStringList &list, bool forward, int count, int *errorCode) {
    list.Clear();
    const std::string upperPrefix = UpperCaseUtf8(prefix);
    // The key joins the upper-cased prefix and start; the prefix is stripped again from each term
    // found.
    TDictionaryTerm key = TDictionaryTerm::Of(upperPrefix, UpperCaseUtf8(start));
    // A pass begins at the previous pass's last term, so it asks for at least
    // two to bring anything new.
    const int ask = std::clamp(count, 2, kMostTermsAsked);
    for (;;) {
        const TDictionaryTerm keyBefore = key;
        TStringList answer;
        if (RequestTermPortion(db, key, ask, forward, answer, errorCode) != 1)
            break;
        bool lastPass = answer.Count() - 1 < ask;
        TStringList found;
        for (int i = 1; i < answer.Count(); ++i) {
            TTermLine line = ParseTermLine(answer[i]);
            // The first term not beginning with the prefix ends the prefix's terms, and the rest
            // of the answer is ignored.
            if (line.term.compare(0, upperPrefix.size(), upperPrefix) != 0) {
                lastPass = true;
                break;
            }
            // The key follows every term read, counted or not, so the next pass continues past
            // terms without records.
            key = TDictionaryTerm::FromServer(line.term);
            if (answer.Objects(i) > 0)
                found.AddObject(line.term.substr(upperPrefix.size()), answer.Objects(i));
        }
        if (!found.IsEmpty()) {
            int from = 0;
            // A pass repeats its start term first. If that term was already added it is skipped
            // here; a repeated term without records was never added.
            if (!list.IsEmpty() && list[list.Count() - 1] == found[0])
                from = 1;
            for (int i = from; i < found.Count(); ++i)
                list.AddObject(found.TakeString(i), found.Objects(i));
            if (list.Count() >= count)
                break;
        }
        // A server that does not move on past the key ends the reading too.
        if (lastPass || key.Text() == keyBefore.Text())
            break;
    }
    // With count 60, gathering 55 returns -1 and keeps the 55; gathering 70 cuts the list to 60
    // and returns 0.
    if (list.Count() < count)
        return -1;
    while (list.Count() > count)
        list.Delete(list.Count() - 1);
    return 0;
}

void InitDictionViewMy(TDictionContext &view) {
    initTerms(view, Edition::Main);
}

void LocateDictionTermMy(TDictionContext &view, const std::string &term) {
    locateTerms(view, term, Edition::Main);
}

int ScrollDictionViewMy(TDictionContext &view, int code, int position) {
    return scrollTerms(view, code, position, Edition::Main);
}

void UpdateDictionScrollEnabled(TDictionContext &view) {
    if (!view.Grid || view.Reading)
        return;
    // The bar is off only while the rows show every term: row 1 the first
    // term and the last row empty or the last term. After set-up row 1 always
    // holds the first term; after a resize the page may start further on.
    const std::string first = termAt(view, 1);
    const std::string last = termAt(view, LastRow(view));
    const bool allShown = first == view.FirstTerm && (last.empty() || last == view.LastTerm);
    view.ScrollBar.Enabled = !allShown;
}

void RedrawDictionView(TDictionContext &view) {
    if (view.Grid && !view.Reading)
        drawTerms(view, Edition::Main);
}

// View C: drawTerms leaves the marks alone, and scrollTerms never calls SelectCell.
void InitDictionViewAdv(TDictionContext &view) {
    initTerms(view, Edition::Adv);
}

void LocateDictionTermAdv(TDictionContext &view, const std::string &term) {
    locateTerms(view, term, Edition::Adv);
}

int ScrollDictionViewAdv(TDictionContext &view, int code, int position) {
    return scrollTerms(view, code, position, Edition::Adv);
}

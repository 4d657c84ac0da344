/*
 * Works out which records a command acts on from a pane's view and the marks kept in TBooksState.
 * The result is either a search query or a list of MFNs, tagged with the code of the grid it came
 * from. MarkedRecords and LinkRecordsChoice check in a fixed order: term-list marks first, then
 * "all marked", then the explicit MFN marks; LinkRecordsChoice first prefers an edited list, then
 * the hand-over list. LinkRecordsChoice is the only function that changes state: it empties the
 * hand-over list once it takes it. The remaining helpers turn MFNs into text lines and build the
 * table's prefix query and filter format.
 */
#include "main/ChosenRecords.h"

#include "common/Codecs.h"
#include "common/IntList.h"
#include "main/BooksState.h"

namespace {

// Copies the list's MFNs in order; reserving the count up front means the vector grows only once,
// and an empty list gives an empty vector.
std::vector<int> chosenMfnsOf(const TIntList &list) {
    std::vector<int> mfns;
    mfns.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        mfns.push_back(list.Get(i));
    return mfns;
}

// A pane without a prefix has no such query: nothing is chosen.
TSearchQuery allRecordsQuery(const TPaneView &view) {
    // The link pane's "all records" query is the one it was filled with, not a prefix query.
    if (view.Pane == kLinkPane)
        return view.LinkQuery;
    const TSearchTermValue query = TableQuery(view.ItemPrefix);
    // A refused prefix term yields a default-constructed query rather than an error.
    return query.Ok() ? TSearchQuery(query) : TSearchQuery();
}

} // namespace

// Any pane value other than left or right falls to the link pane's codes.
int ShownGridCode(const TPaneView &view) {
    switch (view.Pane) {
    case kLeftPane:
        return view.ListShown ? kLeftTermsGrid : kLeftTableGrid;
    case kRightPane:
        return view.ListShown ? kRightTermsGrid : kRightTableGrid;
    default:
        return view.ListShown ? kLinkBriefGrid : kLinkTableGrid;
    }
}

TChosenRecords MarkedRecords(const TBooksState &state, const TPaneView &view) {
    TChosenRecords chosen;
    chosen.SourceKind = ShownGridCode(view);
    // Marks is indexed by the pane number, so Pane must lie within its bounds.
    const TPaneMarks &marks = state.Marks[static_cast<std::size_t>(view.Pane)];
    // In a term list, the marked terms' query wins even when AllMarked is set, which is why this
    // case is checked first.
    const bool termList = view.ListShown && view.Pane != kLinkPane;
    if (termList) {
        chosen.Query = marks.MarkedTermQuery;
        return chosen;
    }
    if (marks.AllMarked != 0) {
        chosen.Query = allRecordsQuery(view);
        return chosen;
    }
    // The link pane's brief list keeps its marks in state.Link, not in the pane's marks.
    const bool brief = view.ListShown && view.Pane == kLinkPane;
    chosen.Mfns = chosenMfnsOf(brief ? state.Link.BriefMarkedMfns : marks.MarkedMfns);
    return chosen;
}

TChosenRecords CurrentTermRecords(const TPaneView &view) {
    TChosenRecords chosen;
    chosen.SourceKind = ShownGridCode(view);
    // Only a left or right term list with a non-empty current term gives a choice; every other
    // view returns an empty choice.
    if (view.ListShown && view.Pane != kLinkPane && !view.CurrentTerm.empty()) {
        TSearchTermValue term = SearchTerm(AnsiToUtf8Text(view.ItemPrefix), view.CurrentTerm);
        // On failure, the refused value is moved into Refused so the command can name the term
        // instead of sending it.
        if (term)
            chosen.Query = term;
        else
            chosen.Refused = std::move(term);
    }
    return chosen;
}

TStringList CountedMfnLines(const TIntList &mfns) {
    TStringList lines;
    // For example, MFNs 7 and 12 give the lines "2", "7", "12".
    lines.Append(std::to_string(mfns.Count()));
    for (int i = 0; i < mfns.Count(); ++i)
        lines.Append(std::to_string(mfns.Get(i)));
    return lines;
}

TStringList MfnLines(const std::vector<int> &mfns) {
    TStringList lines;
    for (const int mfn : mfns)
        lines.Append(std::to_string(mfn));
    return lines;
}

TSearchTermValue TableQuery(const std::string &itemPrefix) {
    return PrefixTerms(AnsiToUtf8Text(itemPrefix));
}

TSequentialCondition TableFilterFormat(const TSequentialCondition &condition) {
    // The closing text is appended to the condition; an empty condition stays empty.
    return condition.IsEmpty() ? TSequentialCondition() : condition + "'1' FI";
}

TLinkRecords LinkRecordsChoice(TBooksState &state, const TPaneView &view,
                               const TStringList *edited) {
    TLinkRecords chosen;
    // An edited list wins even when it is empty, in which case Count is 0.
    if (edited) {
        chosen.Mfns = *edited;
        chosen.Count = edited->Count();
        return chosen;
    }
    // The hand-over list is moved out and cleared so a later call does not reuse it; Count is 1
    // however many MFNs it holds.
    if (!state.Handover.Mfns.IsEmpty()) {
        chosen.Mfns = state.Handover.Mfns;
        state.Handover.Mfns.Clear();
        chosen.Count = 1;
        chosen.Handover = true;
        return chosen;
    }
    const TPaneMarks &marks = state.Marks[static_cast<std::size_t>(view.Pane)];
    // Copies the MFNs as decimal texts and sets Count to their number.
    const auto take = [&chosen](const TIntList &mfns) {
        for (int i = 0; i < mfns.Count(); ++i)
            chosen.Mfns.Add(std::to_string(mfns.Get(i)));
        chosen.Count = mfns.Count();
    };
    if (view.Pane == kLinkPane) {
        // With all records marked, no MFNs are listed, only the link search's hit count.
        if (marks.AllMarked != 0)
            chosen.Count = state.Link.HitCount;
        else
            take(view.ListShown ? state.Link.BriefMarkedMfns : marks.MarkedMfns);
    } else if (view.ListShown) {
        // A term list gives only the number of records its marks cover; Mfns stays empty.
        chosen.Count = marks.MarkedCount;
    } else if (marks.AllMarked != 0) {
        chosen.Count = state.Views.TableHitCount(view.Pane);
    } else {
        take(marks.MarkedMfns);
    }
    return chosen;
}

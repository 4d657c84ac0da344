/*
 * Collects the right-pane records for the add-contingent command and runs them one by one through
 * the record viewer's contingent editing. AddContingentRecords picks the MFNs. AddContingents
 * reads each record into the current pane's record list, merges KeptContingents into it and hands
 * it to the viewer as a one-record view list. The loop stops at the first record that cannot be
 * read or the first viewer answer other than 6.
 */
#include "main/AddContingent.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "main/BooksState.h"
#include "main/Subsystems.h"
#include "server/Commands.h"
#include "services/SearchHelpers.h"

#include <algorithm>

namespace {

constexpr int kContingentField = 84;

} // namespace

// Walks occurrences 1 to count of field 84 in order, so the list keeps the record's order of
// occurrences.
TStringList ContingentOccurrences(const TStringList &record) {
    TStringList occurrences;
    const int count = CountFieldOccurrences(record, kContingentField);
    for (int k = 1; k <= count; ++k)
        occurrences.Append(
            GetFieldValue(record, FindFieldOccurrence(record, kContingentField, k), ""));
    return occurrences;
}

void AddKeptContingents(TStringList &record, const TStringList &kept) {
    TStringList held = ContingentOccurrences(record);
    // Case-sensitive, so a kept contingent that differs from a held one only in letter case is
    // still added.
    held.SetCaseSensitive(true);
    for (const auto &line : kept) {
        // Empty lines are skipped. Each added text is also appended to held, so a repeat inside
        // kept itself is added only once; e.g. held {A} and kept {A, B, B} add B once.
        if (line.text.empty() || held.IndexOf(line.text) >= 0)
            continue;
        AddField(record, kContingentField, -1, line.text);
        held.Append(line.text);
    }
}

std::vector<int> AddContingentRecords(const TBooksState &state, const TPaneView &view,
                                      int currentTableMfn) {
    std::vector<int> mfns;
    // Keeps only positive MFNs and drops repeats in first-seen order, so a non-numeric line
    // (StrToIntOrZero gives 0) or a currentTableMfn of 0 adds nothing.
    const auto add = [&mfns](int mfn) {
        if (mfn > 0 && std::find(mfns.begin(), mfns.end(), mfn) == mfns.end())
            mfns.push_back(mfn);
    };
    // A non-empty marked-records list wins over every other source, even when none of its lines
    // yields a valid MFN.
    if (!state.RightMarkedRecords.IsEmpty()) {
        for (const auto &line : state.RightMarkedRecords)
            add(StrToIntOrZero(line.text));
        return mfns;
    }
    const TPaneMarks &marks = state.Marks[kRightPane];
    TSearchQuery query;
    // With zero or one marked term the current term is used; if that term is refused, a warning is
    // shown and no records are returned.
    if (marks.MarkedCount < 2) {
        const TChosenRecords current = CurrentTermRecords(view);
        if (!current.Refused.Ok()) {
            msgbox::warning(MessageCaption(138, false), ValueRefusalText(current.Refused, true));
            return mfns;
        }
        query = current.Query;
    } else
        query = marks.MarkedTermQuery;
    if (query.IsEmpty()) {
        add(currentTableMfn);
        return mfns;
    }
    TStringList hits;
    if (SearchAllPortions(state.Pane(kRightPane).DbName, query,
                          state.Settings.Int(Key("MaxPortionGlob")), 1, "mfn", hits) >= 0 &&
        hits.Count() > 2 && hits[0] == "0")
        for (int i = 2; i < hits.Count(); ++i)
            add(hits.Objects(i));
    return mfns;
}

int AddContingents(TBooksState &state, TRecordViewer &viewer, const std::vector<int> &mfns) {
    // Every request below works on the current pane, so the right pane is made current first.
    state.CurrentPane = kRightPane;
    TEntryContext &pane = state.CurrentPaneRecord();
    TViewerLists &lists = state.Viewer;
    lists.KeptContingents.Clear();
    int applied = 0;
    for (const int mfn : mfns) {
        // A failed read, or one that returns a record with another MFN, empties the record list,
        // shows an error and ends the loop; records already applied stay counted.
        if (RequestReadRecord(pane.DbName, mfn, false, pane.RecordList) != 1 ||
            GetRecordMfn(pane.RecordList) != mfn) {
            // The request window has told why; a record not read is not shown.
            pane.RecordList.Clear();
            msgbox::error(MessageTable().Message(138),
                          QStringLiteral("Запись не прочитана: MFN=%1").arg(mfn));
            break;
        }
        AddKeptContingents(pane.RecordList, lists.KeptContingents);
        lists.ViewMfns.Clear();
        lists.ViewMfns.Append("1");
        lists.ViewMfns.Append(std::to_string(mfn));
        lists.Query.Clear();
        lists.Filter.Clear();
        lists.ViewMode = 1;
        if (viewer.EditContingents() != 6)
            break;
        ++applied;
    }
    return applied;
}

// The batch recomputation of book-provision values: every record of a set
// (a search's hits, a list of MFNs, or every record of the database that has
// field 691) goes through the provision calculation in store mode, one at a
// time, read from the server in portions; each record that could not be
// recomputed and written puts its lines into the protocol. A search for the
// records that fails stops the run; a block of the scan or a portion whose
// reading fails is left out; either way the protocol says so and the run is
// not reported as done.
//
// It lives beside the calculation rather than with the batch-job windows
// that call it (the special jobs, the link tasks, the deletion buffer, the
// main window's move-and-link command): it is the calculation's batch
// caller and needs no window, and every one of those callers reaches it here.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <QDate>
#include <functional>
#include <string>
#include <vector>

class TBooksState;
class TKKOProgress;
class TKKOView;

struct TLinkCorrectionHost {
    explicit TLinkCorrectionHost(TBooksState &state) : State(state) {}
    TBooksState &State;
    // The protocol window's lines (8-bit).
    TStringList Protocol;
    // The MFNs of the records recomputed (or emptied of values whose links
    // are gone) and written, in their order.
    std::vector<int> Corrected;
    // False when part of the run did not run (a search that gathers the
    // records, or the reading of a portion of them, failed): the protocol
    // names the database, the step and the server's code, and its last line
    // says that the recomputation is not complete.
    bool Complete = true;
    // True when the batch interrupt flag stopped the run between portions:
    // Protocol's first line is then the interruption line, which the caller
    // puts at the top of the protocol window.
    bool Interrupted = false;
    // The name of the job the recomputation belongs to, for the interruption line.
    std::string JobName;
    // Lets the windows handle their events (the stop button that raises
    // TBooksState::BatchInterrupt) between records and portions.
    std::function<void()> ProcessMessages;
    // Shows each record's MFN in the batch-job window (only its MFN label is used).
    TKKOView *View = nullptr;
    // The day of the run (today unless a test sets another).
    QDate Today = QDate::currentDate();
};

// Recomputes the records of the current pane's database into field fieldTag
// (692 or 693): academicYears (two years joined by "/") becomes ^B of the
// stored occurrences; the records are the hits of searchExpression, else the
// MFNs of mfnList (no count line), else every record with field 691. The
// progress bar (may be null) shows the share of portions done. modeSpec is
// [Main] DefaultModeSpec; collectReaderKeys gathers the contingent keys of
// each record's 691 into TBooksState::Provision.ReaderKeys.
void RunLinkCorrection(TLinkCorrectionHost &host, int fieldTag, bool actualize,
                       const std::string &academicYears, const TSearchQuery &searchExpression,
                       const TStringList &mfnList, TKKOProgress *progressBar,
                       const std::string &modeSpec, bool collectReaderKeys);

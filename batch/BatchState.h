// The batch state the batch-job, link-task and deletion-buffer windows share
// with their callers (the main window, the curriculum editor, the record
// viewer): the records a job runs over, the field-991 texts per record, the
// current job name, the protocol mode and the protocol window's lines.
#pragma once

#include "common/IntList.h"
#include "common/StringList.h"
#include "main/ChosenRecords.h"

#include <QStringList>
#include <string>

struct TBatchState {
    // The MFNs a job runs over; empty: the selected pane's search or the whole database.
    TIntList BatchMfns;
    // Field-991 texts (UTF-8), each with the MFN of its record as object.
    TStringList Per991;
    // The job run when the job grid is hidden (prepared-job mode).
    std::string CurrentJobName;
    // The database a prepared job runs in, named by its caller; empty: the
    // current pane's.
    std::string JobDatabase;
    // What the selected pane showed when the batch-job or link-task window
    // was opened: its records are the run's when no MFNs are listed.
    TPaneView SelectedView;
    // 0 protocol window, 1 local text file, 2 none.
    int ProtocolMode = 0;
    // A protocol shown on screen opens in the protocol window at the end of a run.
    bool ShowProtocolWindow = true;
    // The protocol window's lines.
    QStringList Protocol;
    // MFNs as decimal texts (no count line): the marked records of the link task.
    TStringList MarkedMfnTexts;
    // The last value answered in a link task's parameter dialog (8-bit).
    std::string LinkTaskParameter;
    // The link task serves the cataloguer's hand-over (the first matching menu pair wins).
    bool Handover = false;
};

// The one batch state of the program.
TBatchState &BatchState();

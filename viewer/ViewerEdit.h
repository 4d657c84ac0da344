// The record viewer's edit mode without its window. The main window's
// add-contingent command shows a discipline record of the university
// database in the viewer with its edit panel: the user adds contingents
// (field 84) or changes the department (field 5), and Apply writes the record
// and runs the global-correction jobs those changes queued, one after the
// other, over that record.
#pragma once

#include "common/StringList.h"
#include "main/Subsystems.h"
#include "main/WorkstationSettings.h"

#include <QString>
#include <string>

// The field of a discipline's department.
inline constexpr int kDepartmentTag = 5;
// The job that follows a department change through the linked records.
inline constexpr char kDepartmentJob[] = "RepMark1.gbl";

// What the edit panel queued for Apply.
struct TViewerEditQueue {
    // Job names in order, each once (compared without regard to case).
    TStringList Jobs;
    // The department change text given with the department job (UTF-8).
    std::string DepartmentChange;

    void Queue(const std::string &job);
    void Clear();
};

// The format file of the database that shows a discipline record after a
// department change.
inline constexpr char kDepartmentDisplay[] = "VUZ84";
// The add-contingent display: [Main] PftAddNewCont.
const std::string &ContingentDisplayFormat(const TWorkstationSettings &settings);
// The record formatted on the client with the database's format file: the
// output lines joined with their line breaks encoded; empty when the format
// gives nothing.
std::string EditedRecordDisplay(const TStringList &record, const std::string &database,
                                const std::string &format);

// A department change: the text for the department job, or why the record
// was left as it was.
struct TDepartmentChange {
    std::string Text;
    QString Refusal;
};
// Changes the record's department to newCode (UTF-8): the change text
// "^A" old "^B" new "^CH^XI^Y" discipline code, with the old department and
// the discipline code (subfield 0 of field 3) as the record gives them;
// field 5 replaced, or added when the record has none. A text that cannot go
// into the job's literal (an apostrophe) leaves the record unchanged.
TDepartmentChange ChangeDepartment(TStringList &record, const std::string &database,
                                   const std::string &newCode);

// Writes the record into the database ([Entry] RecUpdif: actualised). True
// when the server took it; otherwise error tells why, with the server's code,
// and the record keeps the edits.
bool WriteEditedRecord(const TWorkstationSettings &settings, const std::string &database,
                       TStringList &record, QString &error);

// Runs the queued jobs in order over the record (the department job with the
// change text) in the batch-job window and empties the queue. True when a run ended with OK.
bool RunQueuedJobs(TViewerEditQueue &queue, TPreparedJobs &host, int mfn);

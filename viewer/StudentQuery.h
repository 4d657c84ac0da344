// The record viewer's curriculum lists without their window: the student
// query of the shown record (the search expression that finds the students
// who use it), and the lists its buttons put into the second viewer: the
// students of the record, the textbooks a discipline or a reader uses and the
// disciplines a reader studies.
#pragma once

#include "common/StringList.h"
#include "main/WorkstationSettings.h"

#include <QString>
#include <string>

// Where the viewer's curriculum settings come from: the main window's state.
struct TCurriculumContext {
    // The record's database.
    std::string Database;
    // "1" in the main window's provision mode, otherwise empty.
    std::string ProvisionView;
    // Empty for the main collection, else the branch code (code page 1251).
    std::string BranchCode;
    // The half-year code: "0" autumn, "9" spring, empty for none.
    std::string HalfYearCode;
    // The provision view: the main window's provision-coefficient button is
    // down, and the student query its calculation used per record (MFN as
    // the line's object). With both, the students list takes the record's
    // query from there and is headed by the link pane's item (UTF-8).
    bool CoefficientDown = false;
    TStringList ProvisionQueries;
    std::string LinkItemText;
    std::string LinkKey;
    std::string SearchTypeText;
    // The main window's workstation settings; null: the settings table's defaults.
    const TWorkstationSettings *Settings = nullptr;
};

// The student query of a record, upper-cased (UTF-8); empty when there is none.
// portionMfn is the MFN of the shown portion line; for catalogue databases
// portion691Mfn is the MFN of the same line of the "(v691/)" portion (0 when
// that portion is empty) and mfn the caller's MFN (used when above 0).
std::string ComputeStudentQuery(const TCurriculumContext &context, int portionMfn,
                                int portion691Mfn, int mfn);

// A list for the second viewer.
struct TViewerList {
    QString Text; // HTML, or rich text when Rich
    bool Rich = false;
    QString Caption; // the second viewer's caption
    // A message to show the user: an error (Error) or a warning; with Stop
    // the action ends with it and nothing is listed.
    QString Message;
    bool Error = false;
    bool Stop = false;
};

// The textbooks used: a discipline's textbooks (university database) or a
// reader's ([Main] RecomendRDR format of the readers database), numbered. A
// code that cannot stand in a search term lists nothing and says why (in the
// list and in Message).
TViewerList TextbooksUsedList(const TWorkstationSettings &settings, const std::string &database,
                              int mfn);
// The disciplines a reader studies ([MAIN] DiscForRDR of the readers database).
TViewerList DisciplinesList(const TWorkstationSettings &settings, int mfn);
// The students who use the record: studentQuery is the record's student query.
TViewerList StudentsList(const TCurriculumContext &context, int mfn,
                         const std::string &studentQuery);

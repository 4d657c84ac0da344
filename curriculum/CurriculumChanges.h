// The record makers of the curriculum editor that add faculties, departments,
// semesters and specialities, and the rules every change shares: the question
// before a change and the extension of a reference menu. Protocol lines are
// 8-bit; a failed write is reported in the protocol and changes no menu.
#pragma once

#include "curriculum/CurriculumData.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

struct TChangeContext {
    // The university database.
    std::string Db = "VUZ";
    // [MAIN] ShowMes and ShowMesYes.
    bool ShowMes = true;
    bool ShowMesYes = true;
    // [Entry] RecUpdif.
    bool Actualize = true;
    // The reference menus in memory and their files.
    TCurriculumMenus *Menus = nullptr;
    std::string FacultyMenuFile = "fak.mnu";
    std::string DepartmentMenuFile = "kafch.mnu";
    std::string SpecialityMenuFile = "Spec.mnu";
    std::string DirectionMenuFile = "Napr.mnu";
    std::string DisciplineMenuFile = "Disc.mnu";
    // Told the file name after a reference menu was stored, so that other
    // windows' copies of that file are read again.
    std::function<void(const std::string &fileName)> MenuStored;
};

// The question before a change: shown while ShowMes is on (only Yes goes on);
// otherwise ShowMesYes decides without a word.
bool ConfirmChange(const TChangeContext &ctx, const QString &question);

// What ExtendReferenceMenu did.
enum class TMenuExtension { Unchanged, Created, Extended, Failed };
// Adds the pair code, name (8-bit) to the menu unless its code is listed,
// before a last "*****" line; stores the file on the server, reads it back
// and tells MenuStored.
TMenuExtension ExtendReferenceMenu(const TChangeContext &ctx, TStringList &menu,
                                   const std::string &fileName, const std::string &code,
                                   const std::string &name, TStringList &protocol);

// Writes a new record (lock off); its MFN, or 0 with a protocol line when the
// server refused it.
int WriteNewCurriculumRecord(const TChangeContext &ctx, TStringList &record, TStringList &protocol);
// Writes a record read before; false with a protocol line when refused.
bool WriteCurriculumRecord(const TChangeContext &ctx, TStringList &record, TStringList &protocol);
// Reads a record to change it. False when the read failed, gave a record not
// read whole or another MFN: nothing may then be written over it.
bool ReadCurriculumRecord(const TChangeContext &ctx, int mfn, TStringList &record);

// A new faculty record of the form (UTF-8; formName 8-bit), unless one
// exists; the code is made from the name (8-bit) when it is empty.
bool AddFacultyRecord(const TChangeContext &ctx, const std::string &form,
                      const std::string &formName, const std::string &branch, TStringList &protocol,
                      bool ask, const std::string &facultyName, std::string facultyCode);

// A department (field 5) of the faculty's record of the form, or a new faculty
// record with it; the code is made from the name (8-bit) when it is empty.
bool AddDepartmentToFaculty(const TChangeContext &ctx, const std::string &form,
                            const std::string &faculty, std::string department,
                            TStringList &protocol, const std::string &departmentName);

// A contingent of the speciality (or direction) in the semester: the
// semester's record without a speciality is completed, else a new record is
// written. True when the speciality or direction menu was created or extended.
// Codes UTF-8, names 8-bit.
struct TNewContingent {
    std::string Form;
    std::string FormName;
    std::string Branch;
    std::string Kind;
    std::string DirectionName;
    std::string Direction;
    std::string SpecialityName;
    std::string Speciality;
    std::string Semester;
    std::string Faculty;
};
bool AddContingentRecord(const TChangeContext &ctx, const TNewContingent &c, TStringList &protocol);
// Where a new contingent's field 68 puts its branch (^L): right after the
// form (the curriculum's new records) or last (the student numbers' records).
enum class TBranchPlace { AfterForm, Last };
// Field 68 of a new contingent.
std::string ContingentField(const TNewContingent &c,
                            TBranchPlace branchPlace = TBranchPlace::AfterForm);

// New semester records of a faculty of the form; the semesters are split at
// "/". The MFNs written.
std::vector<int> AddSemesterRecords(const TChangeContext &ctx, const std::string &form,
                                    const std::string &faculty, const std::string &branch,
                                    const std::string &semesters);

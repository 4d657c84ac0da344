// The curriculum trees: one tree per form of study (faculty → semester →
// speciality → discipline) and the department tree (department → discipline).
// The loaders read the nodes of one level from the server; the window makes
// tree items of them. Children are read afresh every time a node is opened.
#pragma once

#include "curriculum/CurriculumData.h"

#include <string>
#include <vector>

// Node images and the state images of marked and unmarked nodes.
enum TCurriculumImage {
    kImageDepartment = 0,
    kImageFaculty = 1,
    kImageSemester = 2,
    kImageDepartmentDiscipline = 2,
    kImageSpeciality = 3,
    kImageDiscipline = 5,
    kStateUnmarked = 9,
    kStateMarked = 10,
};

// What a node is and carries.
enum class TNodeKind {
    Faculty,
    Semester,
    Speciality,
    Discipline,
    Department,
    DepartmentDiscipline
};

struct TCurriculumNode {
    TNodeKind Kind = TNodeKind::Faculty;
    // UTF-8.
    std::string Label;
    int Image = 0;
    // kStateMarked or kStateUnmarked; -1 for nodes that cannot be marked.
    int StateImage = -1;
    // Made with a placeholder child, so that it can be opened.
    bool Expandable = false;
    // The record of its kind; the others stay empty.
    TFakRec Fak;
    TVuzSem Sem;
    TSpecRec Spec;
    TDiscRec Disc;
    TKafRec Kaf;
    // A department node's code.
    std::string Department;
};

// The marks for transfer, each with the marked node's record and its texts
// (8-bit) at the same index. Semester and speciality marks exclude each other.
class TCurriculumMarks {
public:
    std::vector<TVuzSem> Semesters;
    TStringList SemesterKeys;
    TStringList SemesterLabels;
    std::vector<TSpecRec> Specialities;
    TStringList SpecialityKeys;
    TStringList SpecialityLabels;
    std::vector<TKafRec> Disciplines;
    TStringList DisciplineLabels;

    static std::string SemesterKey(const TVuzSem &sem);
    static std::string SpecialityKey(const TSpecRec &spec);
    bool IsSemesterMarked(const TVuzSem &sem) const;
    bool IsSpecialityMarked(const TSpecRec &spec) const;
    bool IsDisciplineMarked(const std::string &label) const;
    // Marks an unmarked node or unmarks a marked one; the new state. Marking a
    // semester empties the speciality marks and the reverse.
    bool ToggleSemester(const TVuzSem &sem);
    bool ToggleSpeciality(const TSpecRec &spec);
    // A department-discipline node ticked or unticked. Ticking appends its
    // record (department and MFN) and text (label, UTF-8) unless the record is
    // listed; unticking removes every entry of the record and never adds one.
    // A discipline of two departments marked under one shows ticked under the
    // other too (its text is marked); unticking it there keeps the first mark.
    void MarkDiscipline(const TKafRec &kaf, const std::string &label, bool marked);
    void ClearFacultyMarks();
    void ClearDisciplines();
    bool HasFacultyMarks() const { return !Semesters.empty() || !Specialities.empty(); }
};

// What the loaders read besides the server.
struct TTreeContext {
    std::string Db;
    const TCurriculumMenus *Menus = nullptr;
    const TCurriculumMarks *Marks = nullptr;
    // [Display] DiscInTreePft: a format file for the department tree's disciplines.
    std::string DiscInTreePft;
};

// Whether the database holds faculty records ("FFO=" terms).
bool FacultyRecordsExist(const std::string &db);
// The faculty codes of up to 100 "VFAK=" terms (UTF-8).
TStringList ReadDictionaryFaculties(const std::string &db);
// The faculties of one form of study from the faculty records, sorted.
std::vector<TCurriculumNode> LoadFacultyNodes(const TTreeContext &ctx, const std::string &form);
// Without faculty records: the faculties of the dictionary that have
// contingents of the form (every form when it is empty), in dictionary order.
std::vector<TCurriculumNode> LoadDictionaryFacultyNodes(const TTreeContext &ctx,
                                                        const std::string &form,
                                                        const TStringList &dictionaryFaculties);
// The children of an opened node; none leaves the node without children.
std::vector<TCurriculumNode> LoadSemesterNodes(const TTreeContext &ctx, const std::string &form,
                                               const TFakRec &fak);
std::vector<TCurriculumNode> LoadSpecialityNodes(const TTreeContext &ctx, const TVuzSem &sem);
std::vector<TCurriculumNode> LoadDisciplineNodes(const TTreeContext &ctx, const TSpecRec &spec);
// The departments of the "KAFCH=" dictionary terms with postings.
std::vector<TCurriculumNode> LoadDepartmentNodes(const TTreeContext &ctx);
std::vector<TCurriculumNode> LoadDepartmentDisciplineNodes(const TTreeContext &ctx,
                                                           const std::string &department);

// The forms of study of the tree pages: "VFO=" terms and the values after "-"
// of "FFO=" terms, then the menu's codes not found (always, or with
// menuWhenNoneFound only when the dictionary gave none), upper-cased;
// firstForm (8-bit) first and "ВСЕ" last when they occur. UTF-8.
TStringList BuildFormsOfStudy(const std::string &db, const std::string &firstForm,
                              const TStringList &formMenu, bool menuWhenNoneFound = false);
// The same from the terms read: the texts after "VFO=" and after "FFO=" (UTF-8).
TStringList FormsOfStudyFromTerms(const TStringList &vfoTerms, const TStringList &ffoTerms,
                                  const std::string &firstForm, const TStringList &formMenu,
                                  bool menuWhenNoneFound);

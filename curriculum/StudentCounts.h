// The numbers of students shown under the trees for the selected node: read
// from the readers database (its student records) while [Main] AccessRDR is on
// and the node has no branch, else added up from the contingent records of the
// university database (CountStudentsForLink over their 68 subfields).
#pragma once

#include "curriculum/CurriculumTrees.h"

#include <string>
#include <utility>

struct TCountSettings {
    std::string VuzDb = "VUZ";
    std::string RdrDb = "RDR";
    bool AccessRDR = true;
    bool AccessRdrTotal = true;
    // [Main] DefaultModeSpec: profiles are looked for when it reads as 0 or 1.
    std::string DefaultModeSpec;
};

// What the three labels under the trees show (UTF-8).
struct TStudentLabels {
    // What is counted (Label3).
    std::string Subject;
    // The number (LabelNumbStud). A count that failed shows the "not
    // counted" mark (kStudentsNotCounted) in place of its number.
    std::string Number;
    // Why the marked counts were not made, one line each (the number's tool tip).
    std::string Failure;
};

class TStudentCounter {
public:
    TStudentCounter() = default;
    explicit TStudentCounter(TCountSettings settings) : settings_(std::move(settings)) {}
    // The settings the next counts follow. The curriculum window gives them
    // at every click, so that a change of the workstation's settings during
    // the session counts from the new source at once.
    void SetSettings(TCountSettings settings) { settings_ = std::move(settings); }
    // The labels for a node of a form-of-study tree of the form (UTF-8).
    TStudentLabels Count(const TCurriculumNode &node, const std::string &form);
    // The number shown for the speciality selected last; emptied by a
    // faculty or a semester.
    std::string LastSpecialityCount;

private:
    TStudentLabels faculty(const TFakRec &fak, const std::string &form);
    TStudentLabels semester(const TVuzSem &sem, const std::string &form);
    TStudentLabels speciality(const TSpecRec &spec, const std::string &form);
    TStudentLabels discipline(const TCurriculumNode &node, const std::string &form);
    bool readersSource(const std::string &branch) const;

    TCountSettings settings_;
};

// The pattern of the same seven parts (UTF-8 in, 8-bit out; empty parts match any value).
std::string ContingentPattern(const std::string &branch, const std::string &form,
                              const std::string &faculty, const std::string &semester);
// The readers' combined key of a speciality ("?" + faculty, direction,
// speciality, kind, form, "-S" + semester: the present parts) and the
// contingents' one ("?" + each present part and "-").
std::string ReadersSpecialityKey(const TSpecRec &spec, const std::string &form);
std::string ContingentSpecialityKey(const TSpecRec &spec, const std::string &form);

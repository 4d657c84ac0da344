// What the report window asks of the parts of the workstation that produce or
// help to produce a report but are built elsewhere: the provision calculation
// (recomputing the stored coefficients before an RTF table), the HTML
// provision tables (one builder per kind of table) and the value pickers of
// the parameter grid. Each is a small interface; the program hands the
// implementations to the report window, and a missing one makes the window say
// that the output or the picker is not available yet.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <QString>
#include <string>

// The progress of a long report step: the report window's progress bar. The
// window's event loop runs in SetPosition, so the window stays responsive.
class TReportProgress {
public:
    virtual ~TReportProgress() = default;
    // Shown at position 0.
    virtual void Start() = 0;
    // Position 0 to 100; pending window events are processed.
    virtual void SetPosition(int percent) = 0;
    // Hidden.
    virtual void Finish() = 0;
    // The report window comes to the front.
    virtual void BringToFront() {}
};

// The provision calculation in store mode, run by a report before its RTF
// table when the report's parameters ask for it: the current values (field
// 693, history in 692) are recomputed and written into the catalogue records
// found by the report's query.
struct TProvisionStoreRequest {
    // The report's query and its hits (line 0 "0", line 1 the count, then one
    // line per hit with the MFN as object) in the report's database.
    std::string Database;
    TSearchQuery Query;
    TStringList Hits;
    // The further catalogue databases of the run are covered too.
    bool SeveralDatabases = false;
    // The current year, "yyyy".
    std::string YearStamp;
    TReportProgress *Progress = nullptr;
    // Receives a line for each record that kept its old values (not read,
    // nothing to store, or the write refused), when given.
    TStringList *NoDataLines = nullptr;
};

class TReportProvisionCalc {
public:
    virtual ~TReportProvisionCalc() = default;
    // Runs the calculation; returns the half-year code it used ("0" or "9"),
    // empty when it did not run.
    virtual std::string StoreForReport(const TProvisionStoreRequest &request) = 0;
};

// The kinds of HTML provision table; a builder per kind.
enum class THtmlTableKind {
    Speciality, // by speciality or direction and the licensing sections 1, 1.1, 2 and 4
    Discipline, // by discipline
    Faculty,    // by faculty
};

// Everything a builder of an HTML table gets from the report run. Texts are
// UTF-8 unless said otherwise.
struct THtmlTableRequest {
    THtmlTableKind Kind = THtmlTableKind::Speciality;
    // The table name in upper case ("KOPART1" ...) and the report's database.
    std::string Table;
    std::string Database;
    TSearchQuery SearchExpression;
    TSearchQuery SelectionQuery;
    TSearchQuery ContingentQuery;
    TSearchQuery DisciplineQuery;
    // The students' link key (code page 1251).
    std::string SlotString;
    std::string Parameters;
    // The report tree node's title (code page 1251), for the licensing sections.
    std::string Title;
    // The speciality table's page (kSpecTable...); the builder takes the rest
    // of its options from the settings.
    int Mode = 0;
    // The discipline and faculty tables' number (the parameter string's
    // subfield "7" as a number, 0 when absent).
    int Number = 0;
    // The file the user chose; the builder writes it whole or not at all.
    QString OutputFile;
    // Raised by the window's stop button; the builder polls it after each unit.
    unsigned char *StopFlag = nullptr;
    TReportProgress *Progress = nullptr;
    // Receives the build's notes about the data (code page 1251), such as a
    // stored coefficient that is not a number or students that could not be
    // counted, when given.
    TStringList *Notes = nullptr;
};

class THtmlTableBuilder {
public:
    virtual ~THtmlTableBuilder() = default;
    // Writes the page to request.OutputFile; false when nothing was written
    // (nothing to report, stopped, or a failure the builder has shown).
    virtual bool Build(const THtmlTableRequest &request) = 0;
};

// The value pickers of the parameter grid (the entry forms of the workstation).
// Values travel as UTF-8 unless said otherwise. Each returns true after OK.
class TReportValuePickers {
public:
    virtual ~TReportValuePickers() = default;
    // The value-choice window: input mode 1 (menu), 2 (dictionary), 3
    // (rubricator), 6 (tree menu) or 15, with the mode's parameter and the
    // current value; the chosen value comes back in value.
    virtual bool ChooseValue(const QString &caption, int mode, const std::string &modeParameter,
                             std::string &value) = 0;
    // The value-choice window's memo (input mode 4).
    virtual bool EditMemo(const QString &caption, QString &text) = 0;
    // Multiple choice from a menu, or of dictionary terms (input modes 1 and
    // 2 with a result format): the first result line, in code page 1251 from
    // the menu, in UTF-8 from the dictionary.
    virtual bool ChooseFromMenu(const QString &caption, const std::string &menu,
                                const std::string &resultFormat, std::string &firstLine) = 0;
    virtual bool ChooseTerms(const QString &caption, const std::string &dictionary,
                             const std::string &resultFormat, std::string &firstLine) = 0;
    // The up-menu (F4): whether it has items, and the value chosen from it.
    virtual bool HasUpMenuItems() = 0;
    virtual bool ChooseFromUpMenu(std::string &value) = 0;
    // The personal values menu (Ctrl+0, Alt+0): the value chosen.
    virtual bool ChoosePrivateValue(QString &value) = 0;
};

// The implementations the program hands to the report window; any may be null.
struct TReportEngines {
    TReportProvisionCalc *ProvisionCalc = nullptr;
    THtmlTableBuilder *SpecialityTables = nullptr;
    THtmlTableBuilder *DisciplineTable = nullptr;
    THtmlTableBuilder *FacultyTable = nullptr;
    TReportValuePickers *Pickers = nullptr;

    THtmlTableBuilder *Builder(THtmlTableKind kind) const {
        switch (kind) {
        case THtmlTableKind::Speciality:
            return SpecialityTables;
        case THtmlTableKind::Discipline:
            return DisciplineTable;
        case THtmlTableKind::Faculty:
            return FacultyTable;
        }
        return nullptr;
    }
};

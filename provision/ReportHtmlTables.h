// The HTML provision tables of this program as the report run sees them: the
// builders of the speciality and licensing tables, the discipline table and
// the faculty table over the run's request.
#pragma once

#include "ReportEngines.h"

#include <memory>

class TBooksState;

class TReportHtmlTables {
public:
    explicit TReportHtmlTables(TBooksState &state);
    ~TReportHtmlTables();
    // The engines with the tables filled in.
    void Fill(TReportEngines &engines);
    // The speciality menu the tables decode codes by, read once and kept.
    TStringList &SpecialityMenu() { return specialityMenu_; }

private:
    class Builder;
    class SpecialityBuilder;
    TStringList specialityMenu_;
    std::unique_ptr<Builder> discipline_;
    std::unique_ptr<Builder> faculty_;
    std::unique_ptr<SpecialityBuilder> speciality_;
};

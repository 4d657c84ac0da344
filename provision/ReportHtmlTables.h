// The HTML provision tables of this program as the report run sees them: the
// builders of the discipline and faculty tables over the run's request.
#pragma once

#include "ReportEngines.h"

#include <memory>

class TBooksState;

class TReportHtmlTables {
public:
    explicit TReportHtmlTables(TBooksState &state);
    ~TReportHtmlTables();
    // The engines with the tables that exist filled in.
    void Fill(TReportEngines &engines);

private:
    class Builder;
    std::unique_ptr<Builder> discipline_;
    std::unique_ptr<Builder> faculty_;
};

// The provision calculation as the report run asks for it: before an RTF
// table the report's hits are recomputed in store mode, their current values
// (field 693, history in 692) written back, so the table shows fresh figures.
#pragma once

#include "ReportEngines.h"

#include <QDate>
#include <functional>

class TBooksState;

class TReportProvisionStore : public TReportProvisionCalc {
public:
    explicit TReportProvisionStore(TBooksState &state) : state_(state) {}
    // The hits of the request in its database, then (with SeveralDatabases)
    // the query again in each further catalogue database of the run, to the end.
    std::string StoreForReport(const TProvisionStoreRequest &request) override;

    // Gives the day of a run, asked at each run: the report window lives as
    // long as the program, and the half-year and the stored values' date are
    // the day the report runs (a test may set another clock).
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

private:
    TBooksState &state_;
};

// The provision calculation as the report run asks for it: before an RTF
// table the report's hits are recomputed in store mode, their current values
// (field 693, history in 692) written back, so the table shows fresh figures.
#pragma once

#include "ReportEngines.h"

#include <QDate>

class TBooksState;

class TReportProvisionStore : public TReportProvisionCalc {
public:
    explicit TReportProvisionStore(TBooksState &state) : state_(state) {}
    // The hits of the request in its database, then (with SeveralDatabases)
    // the query again in each further catalogue database of the run, to the end.
    std::string StoreForReport(const TProvisionStoreRequest &request) override;

    // The day of the run (today unless a test sets another).
    QDate Today = QDate::currentDate();

private:
    TBooksState &state_;
};

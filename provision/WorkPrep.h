// The work database ([Main] DbnWork, "WORK") that reports fill with scratch
// records for the server's tables: the run key that marks one run's records,
// and the preparation of a table over several catalogue databases (one record
// per distinct key of the table's key format). The records stay in the work
// database after the run; each run's table finds its own by the run's key.
#pragma once

#include "common/SearchQuery.h"
#include "common/ServerValues.h"
#include "common/StringList.h"

#include <string>

class TReportProgress;

// A key no other run shares: the time in milliseconds, the process and a
// counter of the process, with a few random digits for other workstations
// (decimal digits only, so that the work database's index finds it as a bare
// term). The records of earlier runs stay, so a key drawn at random could
// bring them into a later run's table.
std::string NewWorkRunKey();

// The key format of a table's key description (".srw"): the third line after
// the first line that holds "[KeyOptions]"; empty without one.
std::string KeyFormatOfDescription(const TStringList &lines);

struct TWorkPrepRequest {
    std::string Table;
    std::string Database;
    TSearchQuery Query;     // the report's query (UTF-8)
    std::string Parameters; // the parameter string (UTF-8)
    // The further catalogue databases; the report's database is searched first
    // unless the list holds it.
    TStringList AdditionalDatabases;
    std::string WorkDatabase;
    // Trace of the distinct keys into the work folder ([Main] show_glob_task).
    bool Trace = false;
    TReportProgress *Progress = nullptr;
};

struct TWorkPrepResult {
    // The run key of the records written; empty when none were written.
    std::string RunKey;
    int KeysFound = 0;    // keys collected from every database
    int DistinctKeys = 0; // after the duplicates (case ignored) are left out
    int RecordsWritten = 0;
    int Requests = 0;
    // The parameter string when it cannot stand in the search format (a line
    // break): nothing was searched or written (ValueRefusalText names it).
    TServerValue Refused;
};

// Searches every database with the format "&uf('+M" + parameters + "')" + the
// key format, collects the keys, leaves out repeated ones (without regard to
// case, the first form kept) and writes one work record per non-empty key:
// 920 the run key, 1 the key, 991 the parameter string.
TWorkPrepResult PrepareWorkDatabase(const TWorkPrepRequest &request);

// The databases the preparation searches, in order.
TStringList WorkPrepDatabases(const std::string &database, const TStringList &additional);

// Keys without the ones repeated (case ignored), the first form kept, in order.
TStringList DistinctKeys(const TStringList &keys);

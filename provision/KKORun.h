// The provision calculation's working state, shared by its phases: set-up and
// the record loop (CalcKKO.cpp), disciplines and copies (KKOCopies.cpp),
// students (KKOStudents.cpp), coefficients, rows and stored values
// (KKORows.cpp), totals and summary (KKOTotals.cpp). Not for use outside them.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"
#include "provision/CalcKKO.h"

#include <QString>
#include <string>
#include <vector>

class TWorkstationSettings;

namespace kko {

// Columns of the result table by half-year and worksheet; -1: no such column.
struct TLayout {
    int copies = 3;
    int studentsSelection = 4;
    int coefSelection = 5;
    int studentsAll = 6;
    int coefAll = 7;
    int reduced = 9;
    int forecast = 11;
    int annual = -1;
    int lastCopies = -1;
    int lastStudents = -1;
    int lastCoef = -1;
    int columns = 12;
    int headerLast = 10;
    // The column of a fund's coefficient with the copies outside the funds.
    int withCommon = 8;
};
TLayout MakeLayout(bool spring, bool bokoWorksheet);

// The totals of one textbook.
struct TRec_Total {
    int Copies = 0;
    int CopiesWeighted = 0;
    int AnalogueCopies = 0;
    int OutsideCopies = 0;
    int OutsideWeighted = 0;
    TSearchQuery QuerySelection;
    TSearchQuery QueryAll;
    TSearchQuery QueryLastFundOut;
    TSearchQuery QueryLastFundOutSelection;
    int StudentsSelection = 0;
    int StudentsAll = 0;
    int StudentsLastFundOut = 0;
    int StudentsLastFundOutSelection = 0;
};

// The same for the chosen branch.
struct TRec_Filial {
    int Copies = 0;
    int CopiesWeighted = 0;
    TSearchQuery QuerySelection;
    TSearchQuery QueryAll;
    int StudentsSelection = 0;
    int StudentsAll = 0;
};

// One fund of the textbook.
struct Rec_Fond {
    std::string Name; // upper-cased, UTF-8
    int Copies = 0;
    int CopiesWeighted = 0;
    TSearchQuery QuerySelection;
    TSearchQuery QueryAll;
    int StudentsSelection = 0;
    int StudentsAll = 0;
    bool HasSpring = false;
};

// One branch named in the textbook's disciplines (store mode).
struct Rec_Filial_692 {
    std::string Code; // upper-cased, UTF-8
    int Copies = 0;
    TSearchQuery Query;
    int Students = 0;
};

// What the phases find out about one textbook.
struct TRecordData {
    int Mfn = 0;
    // The brief line of the list of records (UTF-8).
    std::string Brief;
    TStringList Record;
    int State = 0; // 0 .. 3, see ClassifyDisciplines
    bool IsAnalogue = false;
    int Electronic = 0; // 0 none, 1 the record itself, 2 an analogue
    bool HasSpring = false;
    bool HasCopies = false;
    TRec_Total Total;
    TRec_Filial Filial;
    std::vector<Rec_Fond> Funds;
    std::vector<Rec_Filial_692> Branches;
    // Weighted copies and students of every form of study but the extramural.
    int NozoWeighted = 0;
    int NozoStudents = 0;
    TSearchQuery ReadersQuery;
    TSearchQuery BranchQuery;
    TSearchQuery BranchSelectionQuery;
};

// A fund met in the run, with the sum of its coefficients.
struct TFundSum {
    std::string Name;
    double Sum = 0;
};

struct TRun {
    TRun(TBooksState &state, TKKOView *view, TKKOTable &table, const TKKOSelection &selection)
        : state(state), view(view), table(table), selection(selection) {}

    TBooksState &state;
    TKKOView *view;
    TKKOTable &table;
    const TKKOSelection &selection;
    const TWorkstationSettings &settings() const;

    // Parameters of the call.
    std::string selectionValue;
    TSearchQuery linkQuery;
    bool storeMode = false;
    int targetTag = 692;
    int historyTag = 692;
    std::string yearStamp;
    bool actualize = false;
    std::string specMode;
    std::array<std::string, 7> flags; // vid, fo, sem, spec, napr, fak, gr
    std::string literatureType;
    std::string extraFlag;
    TStringList *noDataLines = nullptr;
    TKKOProgress *progress = nullptr;
    TStringList *protocol = nullptr;
    bool collectKeys = false;
    // Lines about records stored otherwise than recomputed (may be null).
    TStringList *storedNotes = nullptr;
    // Counts the records left out because a count of their students failed
    // (may be null).
    int *failedCounts = nullptr;

    // Set-up.
    int branchMode = 0;
    std::string branchCode; // 8-bit as the branch choice holds it
    std::string studentFormat;
    // What the student format's own text writes into its queries, read for
    // each database as the run comes to it.
    TFormatQueryShape studentShape;
    std::string halfYear; // "0" autumn, "9" spring
    bool spring() const { return halfYear != "0"; }
    QDate today;
    bool tracing = false;
    TLayout layout;
    bool bokoWorksheet = false;       // the result table is laid out by "!boko.wss"
    bool disciplineWorksheet = false; // by one of the "!BOKODISC" worksheets
    std::string database;             // the database of the records being processed
    int databaseIndex = 1;
    int rowColour = 0;
    bool interrupted = false;
    bool showNoCurrentSem = false;
    bool semesterCounting = true; // [PRIVATE] SemInKKO does not read as 0
    bool accessRdr = true;
    bool filterInKO = false;
    bool noBriefKont = false;
    bool kkoNozo = false;
    bool totalStudBook = false;
    std::string analogElRes;
    std::string statusYesKo;
    std::string textElecRes; // wide text as UTF-8
    TStringList funds;       // the funds menu: name, code letter, ... (UTF-8, upper case)

    // Run counters.
    int recordsListed = 0;
    int recordsProcessed = 0;
    int providedRecords = 0;
    int analogueRecords = 0;
    int electronicRecords = 0;
    double sumSelection = 0, sumAll = 0, sumReduced = 0;
    double sumSelectionOwn = 0, sumAllOwn = 0, sumReducedOwn = 0; // analogues left out
    int copies = 0, copiesWeighted = 0;
    int branchCopies = 0, branchCopiesWeighted = 0;
    std::vector<TFundSum> fundSums;
    // The distinct lines of the queries of all disciplines, each as checked.
    std::vector<TSearchQuery> studentQueries;
    TStringList additionalDatabases;

    void Protocol(const std::string &line);
    // A line that says what was wrong with the data; it goes to the protocol
    // whether tracing is on or not.
    void Notice(const std::string &line);
    // A record left without its values: a notice, and a line of noDataLines.
    void Problem(const std::string &line);
};

// Part of the record loop: the 691 test, analogues, electronic resources and
// copies of one record. False when the record is left out (CountCopies: a
// value that cannot stand in its search term, named in a problem line).
bool ReadAndClassify(TRun &run, TRecordData &data);
// A record without any field 691 in store mode into 693: the current values
// describe links that are gone, so every 693 occurrence is taken out and the
// record written (a line in storedNotes, or a problem when the write fails).
// False when the record had no 693 and nothing was done.
bool ClearCurrentValues(TRun &run, TRecordData &data);
bool CountCopies(TRun &run, TRecordData &data);
// The working fields, the student queries and their counts.
void RemoveWorkingFields(TStringList &record);
// False when a line of the student format is no query its text writes
// (FormatQuery), or when a count of students failed (a search or the count
// of a contingent): the record is left out with a problem line naming it,
// and nothing of it is counted or written.
bool FindStudents(TRun &run, TRecordData &data);
// Coefficients, the rows of show mode and the occurrences and write of store mode.
void MakeRowsAndOccurrences(TRun &run, TRecordData &data);
// A record outside the current half-year in show mode.
void AddNoSemesterRow(TRun &run, TRecordData &data);
// The total rows and the summary of show mode.
void MakeTotals(TRun &run);

// The first line of a wire line.
std::string FirstLine(const std::string &wireText);

// The integer of a subfield, 0 (and a protocol line) when it is not a number.
int SubfieldInt(TRun &run, const TRecordData &data, const std::string &field, const char *code);

} // namespace kko

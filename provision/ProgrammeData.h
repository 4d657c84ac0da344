// The data of the provision tables by degree programme (speciality or direction) and of the
// licensing sections 1, 1.1, 2 and 4: the specialities of the catalogue's
// dictionary, for each its cycles or disciplines, and for each such row the
// textbooks that pass the report's filter with their titles, copies, students
// and the coefficients derived from them.
#pragma once

#include "provision/HtmlFrame.h"

#include <string>
#include <vector>

class TBooksState;
class TWorkstationSettings;

// The tables one builder makes.
enum TSpecTableMode {
    kSpecTableBySpeciality = 0, // provision by speciality or direction
    kSpecTableSection1 = 1,     // specialities and their cycles
    kSpecTableSection2 = 2,     // disciplines with their books and students
    kSpecTableSection11 = 3,    // specialities and their disciplines
    kSpecTableSection4 = 4,     // disciplines with their books
};

// What the report run chooses for the table besides THtmlTableArgs.
struct TSpecTableOptions {
    int Mode = kSpecTableBySpeciality;
    // -1 speciality table; 1 copies per student, 2 the average stored
    // coefficient (sections 1 and 1.1); 0 otherwise.
    int BookMode = -1;
    // The column of the share of new editions.
    bool Share = false;
    // Dictionary prefix and parameter code of the row items ("CIKLD=" and "S"
    // for cycles, "DISC=" and "D" for disciplines; empty for the speciality table).
    std::string ItemPrefix;
    std::string ItemLetter;
    // Speciality or direction prefix of the catalogue and readers dictionaries
    // ("SPEC=" ...), and of the university database ("VSPEC=" ...). UTF-8.
    std::string CataloguePrefix;
    std::string UniversityPrefix;
};

// The options the report run gives a mode, from the workstation's settings
// (prefixes by [Main] ModeSpecNapr, the book mode by [Main] GetKkoBook).
TSpecTableOptions SpecTableOptionsFor(const TWorkstationSettings &settings, int mode);

// Whether the table is by specialities (its prefix is [Display] PrefItemSpec).
bool SpecTableBySpeciality(const TWorkstationSettings &settings, const TSpecTableOptions &options);

// One textbook of a discipline row of sections 2 and 4.
struct TSpecBook {
    std::string Description; // UTF-8; a no-break space for an empty description
    std::string Copies;      // the copies shown (proportional ones included)
    std::string PlainCopies; // copies without the fund marker; empty when proportional
    int Mfn = 0;
    int Electronic = 0; // 1 for an electronic resource
};

// One row: a speciality (kind 2) or one of its cycles or disciplines (kind 0).
// Values are texts, "-" where nothing was found.
struct TSpecRow {
    int Kind = 0;
    std::string Code; // the speciality's code; empty for a row that found nothing
    std::string Item; // the cycle or discipline; empty for the speciality row
    std::string Titles = "-";
    std::string WithoutAnalogues = "-";
    std::string Copies = "-";
    std::string PlainCopies = "-";
    std::string Students = "-";
    std::string Ratio = "-";
    std::string Average = "-";
    std::string New = "-";
    bool HasBooks = false;
    std::vector<TSpecBook> Books;
};

struct TSpecProvisionData {
    std::vector<TSpecRow> Rows;
    bool Proportional = false; // copies proportional to the faculty's students
    std::string HalfYear;
    TStringList Trace; // code page 1251 lines of the trace file
};

// Walks the specialities and fills the rows (with the book lists of sections 2
// and 4). The speciality menu is the report window's list, read here when it
// is empty. Polls the stop flag after each speciality. False when the
// dictionary holds no speciality at all (no page is then written).
bool CollectSpecProvisionData(TBooksState &state, const THtmlTableArgs &args,
                              const TSpecTableOptions &options, TStringList &specialityMenu,
                              TSpecProvisionData &data, THtmlTableResult &result);

// The stored coefficient of one textbook from its 693 occurrences under the row
// parameters: the general occurrences (or "!NOFOND") in order when the selected
// category (^T) is empty, else the last occurrence of that category with ^F.
double SpecStoredCoefficient(const TStringList &occurrences, const std::string &rowParameters,
                             std::string &notNumber);

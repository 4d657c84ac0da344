// Small routines of the book-provision calculation: the layout of its result
// table from a worksheet, the printing of provision values, and the number of
// students a query selects.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"
#include "main/StudentsForLink.h"

#include <QString>
#include <QStringList>
#include <string>

class TBooksState;
class TKKOTable;
class TWorkstationSettings;

// A value with two decimals and "." whatever the locale: printed with four
// decimals first, and raised by 0.001 when the third decimal reads 5, so
// that 0.125 prints as 0.13 and 1.005 (held as 1.00499...) as 1.01. Values
// keep at most seven significant digits, as the calculation always has.
std::string FormatFloat2(double value);

// Lays the result table out from a result-table worksheet (line 0 the number
// of columns N, then ten lines per column): N + 1 columns, column 0 the marks,
// one fixed row of titles (entry 1 of each column's line). maskRow gets, per
// column, the menu named by a column whose input mode is "1" (else an empty
// text): the filter row of the filter-mask dialog. A first line that is no
// number leaves the table as it was and returns false.
bool SetKKOTableColumns(const TStringList &worksheet, TKKOTable &table, QStringList &maskRow);

// The students a query selects: readers counted in the readers database, or the
// contingents of the university database (their plain sum with sumOnly,
// otherwise matched against the branch key). halfYear "0" is autumn, anything
// else spring; branchMode 0 no branch, 1 the branch "!", 2 a branch chosen.
// 0 for an empty query (nothing is sent) or nothing found; a search the
// server refused, or a contingent that could not be counted, is a failure
// that says so, never 0.
TStudentCount CountStudents(const TWorkstationSettings &settings, bool useReaders, bool useFilter,
                            bool sumOnly, const TSearchQuery &query,
                            const TSequentialCondition &filter, const std::string &branch,
                            const std::string &halfYear, int branchMode);

// The contingent lines that CountStudentsForLink matches, one per hit line of
// a search formatted with "v68": ^L, ^O, ^A, ^F, ^V, ^C and ^N, each
// upper-cased and followed by "!", in code page 1251 (TLinkLines::Add).
TLinkLines ContingentKeyLines(const TStringList &hits);

// The lines of a server format file that are not comments ("/*"), each
// followed by the separator, in code page 1251.
std::string FormatFileBody(const std::string &database, const std::string &name,
                           const std::string &separator = " ");

// The electronic-resource test format ([PRIVATE] PftElectroName) of the
// database, read once for the program's run into state.Provision.ElectroFormat.
const std::string &ElectroFormat(TBooksState &state, const std::string &database);

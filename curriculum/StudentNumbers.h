// The numbers of students of contingents (a subfield of field 68 of their
// records): the key that finds the contingents of a node, the columns of the
// entry grid from its worksheet, the rows read from the server and the one
// job that saves every number typed.
#pragma once

#include "curriculum/CurriculumChanges.h"
#include "curriculum/CurriculumTrees.h"

#include <string>
#include <vector>

// The contingent key of a faculty, semester or speciality node (UTF-8);
// empty for other nodes. The semester "-" and its specialities have the key
// without the semester part, the one their records without a semester have.
std::string NumbersKeyOfNode(const TCurriculumNode &node, const std::string &form);

// The grid's columns from the worksheet's lines: titles and formats (8-bit).
struct TNumbersColumns {
    std::vector<std::string> Titles;
    std::vector<std::string> Formats;
    // "'&&&&&'" and each column's format, column 0 a blank.
    std::string RowFormat() const;
};
TNumbersColumns NumbersColumns(const TStringList &worksheet);

// One row: the contingent record's MFN and its columns' texts (8-bit).
struct TNumbersRow {
    int Mfn = 0;
    std::vector<std::string> Cells;
};
// The rows of the key's contingents (for the semester "-" and its
// specialities only the records without a semester); a contingent record is
// made first when the key finds none (created gets its MFN). False when the
// key's first record is not a contingent, or, with failure saying why and
// nothing written, when the key cannot stand in a term or its search fails.
bool ReadNumbersRows(const TChangeContext &ctx, const std::string &key, const TCurriculumNode &node,
                     const std::string &form, const TNumbersColumns &columns,
                     std::vector<TNumbersRow> &rows, int &created, QString &failure);

// The job that writes each row's number (the last cell, digits only) into the
// subfield of the first occurrence of the field, an empty number removing it;
// mfns gets the count line and the rows' MFNs. Rows without an MFN or with a
// number that is not digits only are left out.
TStringList NumbersJob(const std::vector<TNumbersRow> &rows, const std::string &tag,
                       const std::string &delimiter, TStringList &mfns);
// Whether a typed number can go into the job: digits only (or empty).
bool IsStudentNumber(const std::string &text);

// The field selection table built from the column labels of an import grid:
// one correspondence line per target field occurrence ("tag 0 format"), the
// record-type line first, and the correspondence pairs (column number, label)
// that the correspondence table file keeps.
#pragma once

#include "common/StringList.h"
#include "import/ImportGrid.h"

#include <QString>
#include <string>

// A label's tag and subfield part ("^" and the code, upper-cased). With
// dropDescriptions every text up to and including " - " is dropped first.
struct TFieldLabel {
    QString Tag;
    QString Subfield;
};
TFieldLabel ParseFieldLabel(QString label, bool dropDescriptions);

// The tag of a label as a number, 0 when it is no whole number from 1 to 99999.
int LabelTagNumber(const QString &tag);

struct TFieldTable {
    TStringList Lines; // correspondence lines, code page 1251
    TStringList Tags;  // the tag of each line made, object the line's index
    TStringList Pairs; // column number, label, for each labelled column
    bool IsEmpty() const { return Lines.IsEmpty(); }
    void Clear() {
        Lines.Clear();
        Tags.Clear();
        Pairs.Clear();
    }
};

// Builds the table from columns 2 on of the grid (emptied first). False with
// a message naming the column when a label's tag is no whole number from 1 to
// 99999; the table is then left empty. An empty table (no labels) is no error.
bool BuildFieldSelectionTable(const TImportGrid &grid, const std::string &recordType,
                              TFieldTable &table, QString &error);

// Every label of the grid checked as the XML load splits it (no description
// dropped): false with a message naming the first column whose tag is not a
// whole number from 1 to 99999.
bool CheckXmlLabels(const TImportGrid &grid, QString &error);

// The correspondence table file's pairs put back into the label row: every
// label emptied, then each pair's label into the first column from 1 on whose
// number (row 1, 0 when not a number) equals the pair's number.
void ApplyCorrespondencePairs(TImportGrid &grid, const TStringList &pairs);

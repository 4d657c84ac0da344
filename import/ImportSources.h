// Reading files into the import grid: XML by element names, CSV lines and the
// rows of a spreadsheet by separated pieces. The readers work in Unicode; only
// the CSV copy of a spreadsheet is written in code page 1251.
#pragma once

#include "import/ImportGrid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The names the XML reader looks for ([Main] StartRecordXML and the rest).
struct TXmlImportNames {
    QString Record = QStringLiteral("Record");
    QString Field = QStringLiteral("field");
    QString Tag = QStringLiteral("tag");
    QString Subfield = QStringLiteral("subfield");
    QString Code = QStringLiteral("code");
};

// Progress of a read in percent; the window keeps itself alive through it.
using TImportProgress = std::function<void(int percent)>;

// The pieces of a CSV line: every separator splits (no quoting); a trailing
// separator adds no piece and an empty line gives none. An empty separator
// leaves the line one piece.
QStringList SplitCsvLine(const QString &line, const QString &separator);

// The label a header label menu gives a header piece: the line after the
// first line equal to the piece (letter case ignored); empty when none
// matches or only the last line does.
QString HeaderLabel(const QStringList &headerMenu, const QString &piece);

// Reads CSV lines into the grid from row rowOffset + 3 (line 0, the header,
// also names the columns and is data row 1). rowOffset becomes the row count.
void ReadCsvIntoGrid(TImportGrid &grid, const QStringList &lines, const QString &separator,
                     const QStringList &headerMenu, int &rowOffset,
                     const TImportProgress &progress = {});

// Reads the rows of a spreadsheet (row 0 the header, every cell a piece,
// empty ones included) into the grid: row i from row rowOffset + i + 2.
void ReadSheetIntoGrid(TImportGrid &grid, const std::vector<QStringList> &rows,
                       const QStringList &headerMenu, int &rowOffset,
                       const TImportProgress &progress = {});

// Reads an XML document into the grid (emptied first): elements become
// columns by name, record elements start row groups. False with the parser's
// message (and position) in error when the document is not well formed.
// trace, when given, receives a line per element below level 1 as it is met:
// "Element2-" or "Element3-", the column name, " стр. " and the record's row.
bool ReadXmlIntoGrid(TImportGrid &grid, const QByteArray &data, const TXmlImportNames &names,
                     QString &error, const TImportProgress &progress = {},
                     QStringList *trace = nullptr);

// Reading files into the import grid: XML by element names, CSV lines and the
// rows of a spreadsheet by separated pieces. The readers work in Unicode; only
// the CSV copy of a spreadsheet is written in code page 1251.
//
// Every reader checks the size of the table a file makes against the
// import's limits (ImportLimits.h) before it takes room for the cells, and may be
// stopped through its progress; a stopped read leaves the grid as it was
// before it (an XML read, which replaces the grid, leaves it empty).
#pragma once

#include "import/ImportGrid.h"
#include "import/Spreadsheet.h"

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

// Progress of a load in percent; the window keeps itself alive through it.
using TImportProgress = std::function<void(int percent)>;

// Reads a whole XML or CSV file, refusing one larger than the limit before
// reading it. False with the reason.
bool ReadImportFile(const QString &path, QByteArray &data, QString &error,
                    qint64 maxSize = kMaxImportFileSize);

// The pieces of a CSV line: every separator splits (no quoting); a trailing
// separator adds no piece and an empty line gives none. An empty separator
// leaves the line one piece.
QStringList SplitCsvLine(const QString &line, const QString &separator);
// How many pieces SplitCsvLine gives, without making them.
qsizetype CsvPieceCount(const QString &line, const QString &separator);

// The label a header label menu gives a header piece: the line after the
// first line equal to the piece (letter case ignored); empty when none
// matches or only the last line does.
QString HeaderLabel(const QStringList &headerMenu, const QString &piece);

// Reads CSV lines into the grid from row rowOffset + 3 (line 0, the header,
// also names the columns and is data row 1). rowOffset becomes the row count.
TReadResult ReadCsvIntoGrid(TImportGrid &grid, const QStringList &lines, const QString &separator,
                            const QStringList &headerMenu, int &rowOffset, QString &error,
                            const TReadProgress &progress = {});

// Whether the grid takes the sheet's rows from rowOffset on; the reason in
// error when not. Asked before anything is written for the sheet.
bool SheetFitsGrid(const TImportGrid &grid, const TSheet &sheet, int rowOffset, QString &error);

// Reads the rows of a sheet (row 0 the header, every cell of the sheet's
// width a piece, empty ones included) into the grid: row i from row
// rowOffset + i + 2.
TReadResult ReadSheetIntoGrid(TImportGrid &grid, const TSheet &sheet, const QStringList &headerMenu,
                              int &rowOffset, QString &error, const TReadProgress &progress = {});

// Reads an XML document into the grid (emptied first): elements become
// columns by name, record elements start row groups. Refused with the
// parser's message (and position) in error when the document is not well
// formed, is nested deeper than kMaxXmlDepth or makes a larger table than
// the grid takes. trace, when given, receives a line per element below
// level 1 as it is met: "Element2-" or "Element3-", the column name,
// " стр. " and the record's row.
TReadResult ReadXmlIntoGrid(TImportGrid &grid, const QByteArray &data, const TXmlImportNames &names,
                            QString &error, const TReadProgress &progress = {},
                            QStringList *trace = nullptr);

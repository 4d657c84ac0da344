// Spreadsheets read directly: the sheet a workbook marks active (the first
// when none is marked) of an .xlsx workbook (a zip of XML parts, the sheet
// and the shared strings read as streams) or of an .xls workbook (its
// compound file, XlsRecords.h), as the texts its cells show. The sheet is
// kept sparse: every row of the used range is there, but only the cells that
// hold text take room; a CSV copy pads each row to the width of the range,
// so empty cells, trailing ones included, stay pieces.
//
// A read stays within the import's limits (ImportLimits.h): the sheet's size,
// its cells and the characters of their texts, each cell's text counted
// where it is made, so that a text or a number format stored once and named
// by many cells cannot make a read of a small file take gigabytes. A read
// takes time in proportion to its cells whatever order the file lists them in.
#pragma once

#include "import/ImportGrid.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TSheetCell {
    int Column;
    QString Text;
};
// The cells of a row that hold text, in column order.
using TSheetRow = std::vector<TSheetCell>;

struct TSheet {
    // The width of the used range; Rows holds every row of it.
    int Columns = 0;
    std::vector<TSheetRow> Rows;
    // References ("H2") of the cells that hold a value the reader could not
    // take, such as a formula stored without its result.
    QStringList Unread;

    // The text of a cell; empty outside the sheet.
    QString Text(int row, int column) const;
    // The cells of a row, empty ones included, as wide as the sheet.
    QStringList RowTexts(int row) const;
};

// Read, or Refused with a message in error when the file cannot be read as
// a workbook or its sheet is larger than the import takes; Stopped when the
// progress asked to stop. maxPartSize bounds what the shared strings (read
// as a stream) and the styles (read whole) may unpack to.
TReadResult ReadXlsxSheet(const QString &path, TSheet &sheet, QString &error,
                          const TReadProgress &progress = {},
                          qint64 maxPartSize = kMaxImportFileSize);
TReadResult ReadXlsSheet(const QString &path, TSheet &sheet, QString &error,
                         const TReadProgress &progress = {});
// By the file's extension: ".xlsx" (and ".xlsm") through the zip reader,
// anything else as an .xls.
TReadResult ReadSpreadsheet(const QString &path, TSheet &sheet, QString &error,
                            const TReadProgress &progress = {});

// What the window says about a sheet that was read with cells it could not
// take; empty when there is nothing to say.
QString SheetReadNotes(const TSheet &sheet);

// The characters of the text that code page 1251 cannot hold, each once.
QString CharactersOutsideCp1251(const QString &text);
// The same over every cell of a sheet, into lost, row by row under the
// progress: Read, or Stopped.
TReadResult CharactersOutsideCp1251(const TSheet &sheet, QString &lost,
                                    const TReadProgress &progress = {});

// Writes the CSV copy: the rows' cells joined by the separator, one line a
// row, in code page 1251, through the safe writer, row by row under the
// progress. Refused with the reason in error when it cannot be written;
// Stopped when the progress asked to stop. Unless Read, nothing is left at
// the path.
TReadResult WriteCsvCopy(const QString &path, const TSheet &sheet, const QString &separator,
                         QString &error, const TReadProgress &progress = {});

// Spreadsheets read directly: the first sheet of an .xlsx workbook (a zip of
// XML parts) or of an .xls workbook (its compound file, XlsRecords.h), as the
// texts its cells show. The sheet is kept sparse: every row of the used range is there, but
// only the cells that hold text take room; a CSV copy pads each row to the
// width of the range, so empty cells, trailing ones included, stay pieces.
#pragma once

#include "import/ImportGrid.h"

#include <QString>
#include <QStringList>
#include <vector>

// The most a single part of an .xlsx may unpack to; a larger part is refused
// before it is read whole, so a zip bomb cannot exhaust the memory.
inline constexpr qint64 kMaxXlsxPartSize = 64 * 1024 * 1024;
// The largest .xls file that is read.
inline constexpr qint64 kMaxXlsFileSize = 64 * 1024 * 1024;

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
// progress asked to stop.
TReadResult ReadXlsxSheet(const QString &path, TSheet &sheet, QString &error,
                          const TReadProgress &progress = {},
                          qint64 maxPartSize = kMaxXlsxPartSize);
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

// Writes the CSV copy: the rows' cells joined by the separator, one line a
// row, in code page 1251, through the safe writer. False with the reason.
bool WriteCsvCopy(const QString &path, const TSheet &sheet, const QString &separator,
                  QString &error);

// Spreadsheets read directly: the first sheet of an .xlsx workbook (a zip of
// XML parts) or of an .xls workbook (through FreeXL), as rows of cell texts.
// Every row has the width of the sheet's used range, so empty cells, trailing
// ones included, stay pieces, as a CSV copy would hold them.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The most a single part of an .xlsx may unpack to; a larger part is refused
// before it is read whole, so a zip bomb cannot exhaust the memory.
inline constexpr qint64 kMaxXlsxPartSize = 64 * 1024 * 1024;

// False with a message in error when the file cannot be read as a workbook.
bool ReadXlsxSheet(const QString &path, std::vector<QStringList> &rows, QString &error,
                   qint64 maxPartSize = kMaxXlsxPartSize);
bool ReadXlsSheet(const QString &path, std::vector<QStringList> &rows, QString &error);
// By the file's extension: ".xlsx" (and ".xlsm") through the zip reader,
// anything else through FreeXL.
bool ReadSpreadsheet(const QString &path, std::vector<QStringList> &rows, QString &error);

// The characters of the text that code page 1251 cannot hold, each once.
QString CharactersOutsideCp1251(const QString &text);

// Writes the CSV copy: the rows' cells joined by the separator, one line a
// row, in code page 1251, through the safe writer. False with the reason.
bool WriteCsvCopy(const QString &path, const std::vector<QStringList> &rows,
                  const QString &separator, QString &error);

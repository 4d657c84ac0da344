// The limits of what an import reads, in one place. The readers (XML, CSV,
// .xlsx, .xls), the sheet a workbook is read into and the grid a file fills
// all check these and no others, so that a table one of them takes the next
// takes too, and a file that does not fit is refused before its cells take
// room.
#pragma once

#include <QString>
#include <QtGlobal>
#include <cstddef>

// The largest file that is read whole into memory: an XML or CSV file, an
// .xls workbook, a part of an .xlsx other than its sheet (which is read as a
// stream and bounded by its cells and their texts).
inline constexpr qint64 kMaxImportFileSize = 64 * 1024 * 1024;
// The deepest nesting of XML elements: the reader takes four levels, a file
// nested deeper than this is no import table.
inline constexpr int kMaxXmlDepth = 64;

// The most sheets and cell styles a workbook's lists are read for, more than
// a spreadsheet program writes: entries past them are left out, so that a
// file cannot make the lists take memory without end.
inline constexpr std::size_t kMaxWorkbookSheets = 65536;
inline constexpr std::size_t kMaxWorkbookStyles = 65536;

// The largest table a file may make, counted in its own rows and columns: at
// most this many columns and this many cells (rows times columns). The grid
// adds its fixed rows and columns (above kImportFirstDataRow, left of
// kImportFirstDataColumn) to the table, so every table within the limits fits
// the grid, whatever kind of file it came from.
inline constexpr qint64 kMaxImportColumns = 16384;
inline constexpr qint64 kMaxImportCells = 4'000'000;
// The most characters the cells of one sheet read may hold together, counted
// where each cell's text is made: a text stored once and named by many cells
// counts for every one of them. As much text as the largest CSV file read.
inline constexpr qint64 kMaxImportCharacters = kMaxImportFileSize;
// The most characters one cell of a workbook may hold, as in the spreadsheet
// programs: a cell holding more comes from no office program.
inline constexpr qint64 kMaxCellCharacters = 32767;
// The longest stretch of a workbook part the XML reader may take as one
// piece (a text, a name with its attributes, white space). A cell or a shared
// string holds at most kMaxCellCharacters, so a longer piece is none of a
// workbook's.
inline constexpr qint64 kMaxWorkbookPieceBytes = 1024 * 1024;
// The most a sheet part may unpack to, whatever it holds: a sheet of as many
// cells as the import takes, each with its reference, style and value,
// unpacks to about 170 MB.
inline constexpr qint64 kMaxSheetPartSize = 256 * 1024 * 1024;
// The most pieces (placeholders and literal texts) the number formats of a
// workbook may compile to together: each costs room for as long as the
// sheet is read, and a workbook of thousands of long codes that differ asks
// for gigabytes. Office workbooks use a few dozen codes of a few pieces.
inline constexpr qint64 kMaxNumberFormatPieces = 256 * 1024;

// The reason a read is refused when the memory runs out on the way: a read
// of a file never ends the program, whatever got past the limits.
QString ImportMemoryRefusal();

// Whether a file's table of the size stays within the limits.
bool ImportTableFits(qint64 rows, qint64 columns);
// The reason a table of the size is refused: the size found and the limits.
QString ImportTableRefusal(qint64 rows, qint64 columns);
// The same for a grid of the size, fixed rows and columns included: it fits
// when the table it holds below and right of them fits.
bool ImportGridFits(qint64 rows, qint64 columns);
QString ImportGridRefusal(qint64 rows, qint64 columns);

// Grid rows from formatted lines, and the two sorts of the line lists behind
// the grids.
//
// A formatted table row is the text a table format makes for one record: its
// cells each introduced by "&&&&&" (cell 0 after the first separator, cell 1
// after the second ...), optionally preceded by a sort key or a database name
// and "#####". The record's MFN travels as the line's object; a negative MFN
// marks the row. A cell may hold several lines (line breaks sent as 0x1F and
// 0x1E); its text is UTF-8.
//
// Grid layout: column 0 is the mark column (20 pixels): "1" for a marked row,
// "2" for a row marked another way, or nothing, with the row's MFN as its
// object. Columns 1 and up show cells 1 and up; cell 0 is not shown. Column 2's
// object is 2 for a row whose MFN came negative. In a brief list of more than
// four columns, column 4's object holds the row's colour number.
#pragma once

#include "common/StringList.h"
#include "main/GridAccess.h"

#include <QStringList>
#include <array>
#include <string_view>

class TIntList;

inline constexpr std::string_view kCellSeparator = "&&&&&";
inline constexpr std::string_view kSortKeySeparator = "#####";
inline constexpr int kMarkColumnWidth = 20;
// What a cell longer than the long-text buffer shows.
inline constexpr const char *kSizeExceeded = "Size is exceeded";

// Cell i of a row text: the text after the (i+1)-th separator up to the next
// one or the end. Every cell is empty when the text does not begin with the
// separator, and so is every cell the row does not have.
std::string_view FormattedCell(std::string_view row, int index);

// A cell's lines as the grid shows them: line-break codes turned into line
// breaks, split into lines (a final break adds no line), each decoded from
// UTF-8. An empty cell gives no line; a cell longer than the long-text buffer
// gives the one line "Size is exceeded".
QStringList DecodeCellLines(std::string_view cell);
// The first of those lines, or an empty text.
QString DecodeCellFirstLine(std::string_view cell);

// The text after the sort key: from "#####" on, without it; the whole text
// when it has none.
std::string_view TextAfterSortKey(std::string_view line);
// The sort key: the text before "#####", empty when there is none.
std::string_view SortKeyOf(std::string_view line);

// Writes the lines into the grid from the first row on. A line whose cells
// have several lines spreads over further rows: row by row they carry the
// further lines of those cells, the mark of the row above and the record's
// MFN, and one empty row follows. A line without content is dropped (its row
// is taken by the next line; when it is the grid's last row, the grid loses
// it). Rows are added as the lines need them. Returns the last row written,
// which the callers that fill a table one record at a time continue from
// (firstRow - 1 for an empty list). Nothing is written while the first row is
// below 0. A grid left with fewer than 2 rows gets 2, one fixed, and an
// empty row 1.
int FillTableGrid(const TStringList &lines, TGridAccess &grid, int markFlag, int firstRow);

// Writes the lines into rows 1 and up, one row per line, each cell showing its
// first line; a line without content is overwritten by the next. Rows are
// added when the lines need them; the grid keeps at least 2 rows.
void FillTableGridSimple(const TStringList &lines, TGridAccess &grid, int markFlag);

// What a brief row's colour and mark come from.
struct TBriefRowStyle {
    // Colour numbers of the statuses "0" to "3", and the colour of any other status.
    std::array<int, 4> StatusColours{};
    int OtherColour = 0;
    // The brief list's marked MFNs (may be null).
    const TIntList *MarkedMfns = nullptr;
};

// Writes one brief-list row: cells 1 and up from the line's cells (their first
// lines), the MFN as column 0's object, the status colour as column 4's object
// (grids of more than four columns), and the mark: "1" when the MFN is marked
// or the mark flag is 1, a "2" already there kept.
void FillBriefGridRow(TGridAccess &grid, std::string_view line, int markFlag,
                      std::string_view status, int row, int mfn, const TBriefRowStyle &style);

// Sorts formatted rows without a sort key by one cell (counted from 0),
// ascending, the text upper-cased and compared in code page 1251 with a to z
// folded; every line keeps its object.
void SortGridLinesByColumn(TStringList &lines, int column);

// Sorts a table's rows (with their sort keys) by a grid column: column 1 by
// the sort key before "#####" (rows without one first), column 0 and columns
// from 2 on by that cell. A row without a sort key has its cells counted one
// further on, as the table's own rows never lack the key.
void SortTableRowsByColumn(TStringList &lines, int column);

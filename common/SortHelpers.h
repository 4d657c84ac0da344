// Ordering of string lists and of the rows of string grids. The grid sort works
// on a plain copy of the grid's cells so that the grid widget only copies its
// cells in, calls the sort and copies them back.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <vector>

// The text order of the grids' sorts: without regard to case, Ё right after
// Е as in the Russian alphabet, every other character by its code; <0, 0 or >0.
int compareAlphabetically(const QString &a, const QString &b);

// Orders the lines by their objects, ascending as signed integers; lines with
// equal objects keep their order.
void SortListByObjects(TStringList &list);

// Comparison of two UTF-8 lines of a list in code page 1251, with a to z folded
// to upper case and every other byte compared by value: <0, 0 or >0.
int CompareUtf8ListItems(const TStringList &list, int a, int b);
inline constexpr auto &CompareUtf8ListItemsMy = CompareUtf8ListItems;
inline constexpr auto &CompareUtf8Lines = CompareUtf8ListItems;
// Sorts the lines (stable) in the order of CompareUtf8ListItems, ascending or
// descending, converting every line once rather than on every comparison.
void SortUtf8Lines(TStringList &list, bool descending = false);

// Comparisons of two cells of a list of cell texts: -1, 0 or 1.
// As integers (a cell that is no number counts as 0).
int CompareCellsAsNumbers(const std::vector<QString> &cells, int a, int b);
inline constexpr auto &CompareCellsAsNumbersMy = CompareCellsAsNumbers;
// As dates "dd.mm.yyyy" (a cell that is no valid date counts as day 0). A year
// of one or two digits ("01.02.20") lies within fifty years of the current one.
int CompareCellsAsDates(const std::vector<QString> &cells, int a, int b);
inline constexpr auto &CompareCellsAsDatesMy = CompareCellsAsDates;
// As dates "dd-mm-yyyy" in the first 10 characters (short years as above),
// then, for equal dates, the time of day in characters 13 to 20 compared as text.
int CompareCellsAsDateTimes(const std::vector<QString> &cells, int a, int b);
inline constexpr auto &CompareCellsAsDateTimesMy = CompareCellsAsDateTimes;

// The object that marks a grid's current row while it is being sorted (the value
// of the desktop background colour, which no cell object takes).
constexpr int kCurrentRowMarker = -16777215;

// A grid's cells: texts and an integer object per cell, rows of equal length.
struct TGridCells {
    std::vector<std::vector<QString>> texts; // [row][column]
    std::vector<std::vector<int>> objects;   // [row][column]
    int fixedRows = 0;
    int currentRow = -1;

    int RowCount() const { return static_cast<int>(texts.size()); }
    int ColCount() const { return texts.empty() ? 0 : static_cast<int>(texts.front().size()); }
};

// Sorts the non-fixed rows by a column; its sign gives the direction (negative
// descending). Kind 1 numbers, 2 dates, 3 date-times, any other text without
// regard to case. The current row stays on its data row. Nothing happens when
// the column (without its sign) is not below the column count. Rows with equal
// keys keep their order in ascending sorts. Column 0 sorts ascending in the
// library edition and descending in the main program's (the My edition).
void SortGridByColumn(TGridCells &grid, int column, int kind);
void SortGridByColumnMy(TGridCells &grid, int column, int kind);

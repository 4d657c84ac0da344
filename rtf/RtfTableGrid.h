// The column grid of a table read from RTF. Each row defines its cells by their
// right edges ("\cellx"), and a word processor writes a cell merged across
// columns as one wider cell, so the table's columns are the union of the edges
// of all its rows and a cell spans the columns between its left and right edge.
// Merge marks ("\clmgf"/"\clmrg" across, "\clvmgf"/"\clvmrg" down) add spans.
#pragma once

#include <span>
#include <vector>

namespace rtf {

// Merge marks of a cell definition.
enum CellMerge { MergeFirst = 1, MergeNext = 2, MergeFirstV = 4, MergeNextV = 8 };

// What a row says about its cells. Rows often share one definition; the
// layout's work follows the cells, not the definitions.
struct RowShape {
    int cells = 0;               // cells that hold content ("\cell" marks)
    std::span<const int> edges;  // right edges of the row's cell definitions, in twips
    std::span<const int> merges; // merge marks per cell definition
};

// Where a cell stands. A cell that another covers through a merge mark has a
// span of 0 in the merged direction; its content belongs to the covering cell.
struct CellPlace {
    int column = 0;
    int columnSpan = 1;
    int rowSpan = 1;
};

struct TableGrid {
    int columns = 1;
    std::vector<int> columnEdges;              // right edge of each column, when the edges give all
    std::vector<std::vector<CellPlace>> cells; // per row, per cell that holds content
};

// Edges closer than this are one column edge: rows of one table written by
// different programs (or rounded differently) need not agree to the twip.
constexpr int kEdgeTolerance = 20;

// With useEdges false, or for rows without an edge for every cell, edges that
// do not grow, or a union of more than maxColumns edges, cells stand one a
// column as they come.
TableGrid layoutTable(const std::vector<RowShape> &rows, int maxColumns, bool useEdges = true);

} // namespace rtf

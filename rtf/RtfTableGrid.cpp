#include "rtf/RtfTableGrid.h"

#include <algorithm>

namespace rtf {

namespace {

bool edgesCoverCells(const RowShape &row) {
    return !row.edges.empty() && row.edges.size() >= std::size_t(row.cells);
}

// The union of the edges, nearby ones joined; each column edge is the largest
// edge of its cluster, so the column of an edge is the first column edge at or
// beyond it. Rows that share a definition with the row before add nothing new.
std::vector<int> columnEdgesOf(const std::vector<RowShape> &rows) {
    std::vector<int> all;
    const int *previous = nullptr;
    for (const RowShape &row : rows) {
        if (!edgesCoverCells(row) || row.edges.data() == previous)
            continue;
        previous = row.edges.data();
        all.insert(all.end(), row.edges.begin(), row.edges.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<int> columns;
    int clusterStart = 0;
    for (const int edge : all) {
        if (!columns.empty() && edge - clusterStart <= kEdgeTolerance) {
            columns.back() = edge;
        } else {
            columns.push_back(edge);
            clusterStart = edge;
        }
    }
    return columns;
}

// The cells placed by their edges, or nothing when the edges do not grow column by column.
std::vector<CellPlace> placeByEdges(const RowShape &row, const std::vector<int> &columnEdges) {
    std::vector<CellPlace> places;
    int next = 0;
    for (int j = 0; j < row.cells; ++j) {
        const int edge = row.edges[std::size_t(j)];
        const int last = int(std::lower_bound(columnEdges.begin(), columnEdges.end(), edge) -
                             columnEdges.begin());
        if (last < next)
            return {};
        places.push_back({next, last - next + 1, 1});
        next = last + 1;
    }
    return places;
}

int mergeAt(const RowShape &row, std::size_t cell) {
    return cell < row.merges.size() ? row.merges[cell] : 0;
}

void mergeAcross(const RowShape &row, std::vector<CellPlace> &places) {
    for (std::size_t j = 0; j < places.size(); ++j) {
        if (!(mergeAt(row, j) & MergeFirst))
            continue;
        std::size_t k = j + 1;
        for (; k < places.size() && (mergeAt(row, k) & MergeNext); ++k) {
            places[j].columnSpan = places[k].column + places[k].columnSpan - places[j].column;
            places[k].columnSpan = 0;
        }
        j = k - 1;
    }
}

// The cell of a row that begins at a column (cells stand in column order), or -1.
int cellStartingAt(const std::vector<CellPlace> &places, int column) {
    const auto it =
        std::lower_bound(places.begin(), places.end(), column,
                         [](const CellPlace &place, int value) { return place.column < value; });
    return it != places.end() && it->column == column ? int(it - places.begin()) : -1;
}

void mergeDown(const std::vector<RowShape> &rows, TableGrid &grid) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t j = 0; j < grid.cells[r].size(); ++j) {
            CellPlace &top = grid.cells[r][j];
            if (!(mergeAt(rows[r], j) & MergeFirstV) || top.rowSpan == 0)
                continue;
            for (std::size_t below = r + 1; below < rows.size(); ++below) {
                const int k = cellStartingAt(grid.cells[below], top.column);
                if (k < 0 || !(mergeAt(rows[below], std::size_t(k)) & MergeNextV))
                    break;
                grid.cells[below][std::size_t(k)].rowSpan = 0;
                ++top.rowSpan;
            }
        }
    }
}

} // namespace

TableGrid layoutTable(const std::vector<RowShape> &rows, int maxColumns, bool useEdges) {
    TableGrid grid;
    if (useEdges)
        grid.columnEdges = columnEdgesOf(rows);
    if (grid.columnEdges.size() > std::size_t(maxColumns))
        grid.columnEdges.clear();
    int columns = int(grid.columnEdges.size());
    for (const RowShape &row : rows) {
        std::vector<CellPlace> places;
        if (!grid.columnEdges.empty() && edgesCoverCells(row))
            places = placeByEdges(row, grid.columnEdges);
        if (places.empty()) {
            for (int j = 0; j < row.cells; ++j)
                places.push_back({j, 1, 1});
            columns = std::max(columns, row.cells);
        }
        mergeAcross(row, places);
        grid.cells.push_back(std::move(places));
    }
    if (columns != int(grid.columnEdges.size()))
        grid.columnEdges.clear(); // rows placed one cell a column need more columns
    grid.columns = std::max(columns, 1);
    mergeDown(rows, grid);
    return grid;
}

} // namespace rtf

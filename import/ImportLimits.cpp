/*
 * Checks a table or grid size against the import limits and words the refusals; the grid checks
 * take off the fixed rows and columns first, so both kinds of check reach the same table test. For
 * example, a table of 16384 columns fits at most 244 rows, since 4,000,000 / 16384 rounds down to
 * 244.
 */
#include "import/ImportLimits.h"

#include "import/ImportGrid.h"

#include <algorithm>

QString ImportMemoryRefusal() {
    return QStringLiteral("не хватает памяти для чтения файла");
}

bool ImportTableFits(qint64 rows, qint64 columns) {
    // Rows take room even when no column is there yet.
    return rows >= 0 && columns >= 0 && columns <= kMaxImportColumns &&
           rows <= kMaxImportCells / std::max<qint64>(columns, 1);
}

QString ImportTableRefusal(qint64 rows, qint64 columns) {
    return QStringLiteral("таблица файла слишком велика: строк %1, колонок %2 (ячеек %3); "
                          "предел: колонок %4, ячеек %5")
        .arg(rows)
        .arg(columns)
        .arg(rows * columns)
        .arg(kMaxImportColumns)
        .arg(kMaxImportCells);
}

namespace {
// Row counts at or below the fixed rows count as no table rows: a bare 3-row grid holds a table of
// 0 rows.
qint64 tableRows(qint64 gridRows) {
    return std::max<qint64>(gridRows - kImportFirstDataRow, 0);
}
qint64 tableColumns(qint64 gridColumns) {
    return std::max<qint64>(gridColumns - kImportFirstDataColumn, 0);
}
} // namespace

bool ImportGridFits(qint64 rows, qint64 columns) {
    return rows >= 0 && columns >= 0 && ImportTableFits(tableRows(rows), tableColumns(columns));
}

QString ImportGridRefusal(qint64 rows, qint64 columns) {
    return ImportTableRefusal(tableRows(rows), tableColumns(columns));
}

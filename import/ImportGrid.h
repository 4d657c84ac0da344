// The import grid: the table a file is read into, in Unicode. Row 0 holds the
// column names, row 1 the column numbers (the column's index minus 1), row 2
// the field labels, rows 3 on the data; column 0 is the mark column ("1"
// marks a data row), column 1 the number of the record or line that starts in
// the row, columns 2 on one source column each.
//
// The grid is sparse: a row keeps only its cells that hold text, so what a
// grid costs follows the cells that hold data, not its rows times columns.
// Its size is checked against the import's limits (ImportLimits.h) by every
// reader before it grows.
#pragma once

#include "import/ImportLimits.h"

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <vector>

// The kind of file a grid was read from, in the order of the type choice.
enum class TImportKind { Xml = 0, Csv = 1, Excel = 2 };

inline constexpr int kImportFirstDataRow = 3;
inline constexpr int kImportLabelRow = 2;
inline constexpr int kImportFirstDataColumn = 2;

// How the read of a file ended: read, refused (the reason in the error
// text), or stopped by the user through the progress.
enum class TReadResult { Read, Refused, Stopped };

// Progress of a read in percent; returns false when the user asked to stop.
using TReadProgress = std::function<bool(int percent)>;

// Calls a read's progress when the percentage changes, and between changes
// at least every tenth of a second, so that a read may ask at every step and
// its stop is answered however slowly the percentage moves. False once the
// progress asked to stop.
class TReadProgressStep {
public:
    explicit TReadProgressStep(const TReadProgress &progress) : progress_(progress) {}
    bool operator()(qint64 done, qint64 total) {
        if (!progress_)
            return true;
        const int percent =
            total > 0
                ? static_cast<int>(std::min<qint64>(100, 100 * std::max<qint64>(done, 0) / total))
                : 100;
        // The clock is looked at only every so many steps: a step may be one
        // token of a file.
        if (percent == last_ && (++unchanged_ % 1024 != 0 || clock_.elapsed() < 100))
            return true;
        last_ = percent;
        unchanged_ = 0;
        clock_.start();
        return progress_(percent);
    }

private:
    const TReadProgress &progress_;
    int last_ = -1;
    qint64 unchanged_ = 0;
    QElapsedTimer clock_;
};

class TImportGrid {
    // A cell that holds text; a row keeps them in column order.
    struct Entry {
        int Column;
        QString Text;
    };
    using Row = std::vector<Entry>;

public:
    TImportGrid() { Reset(3, 3); }

    int RowCount() const { return static_cast<int>(rows_.size()); }
    int ColCount() const { return cols_; }
    // Cells counted (column, row) from 0; outside the grid: empty text.
    const QString &Cell(int column, int row) const;
    // Writing outside the grid is ignored. A row keeps its cells in column
    // order: a row written left to right only appends, so a reader that
    // meets a row's cells in another order puts them in order first.
    void SetCell(int column, int row, QString text);
    void SetRowCount(int count);
    void SetColCount(int count);
    // Every cell emptied, the given size.
    void Reset(int rows, int cols);

    // The size and the rows above the data, which is all that a read adding
    // rows at the end changes in what was there: a read that is stopped puts
    // them back and leaves the grid as it was.
    class Saved {
        friend class TImportGrid;
        int rows_ = 0;
        int cols_ = 0;
        std::vector<Row> fixed_;
    };
    Saved Save() const;
    void Restore(const Saved &saved);

    // A mark cell counts as marked when it is not empty. The loading commands
    // take only marked rows while any data row is marked.
    bool HasMarks() const;
    bool IsMarked(int row) const { return !Cell(0, row).isEmpty(); }
    // Toggles the mark of a data row; rows above the data change nothing.
    // True when the row was a data row.
    bool ToggleMark(int row);
    // Empties the mark cell of every data row.
    void ClearMarks();
    // Removes a data row: the later rows, marks included, move up by one.
    // False (nothing changed) for a row above the data or outside the grid.
    bool DeleteRow(int row);
    // Whether the row takes part in a load: with marks present only marked rows.
    bool RowTakesPart(int row, bool marksPresent) const { return !marksPresent || IsMarked(row); }

private:
    std::vector<Row> rows_;
    int cols_ = 0;
};

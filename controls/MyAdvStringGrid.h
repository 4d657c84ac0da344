// The grid of the forms: a QTableWidget addressed as (column, row) with a wide
// text and an integer object per cell, fixed rows and columns that are ordinary
// cells drawn as headings (row 0 holds the titles when there is one fixed row),
// and a live line list that stands for one row or column at a time.
//
// The fixed rows stay at the top of the viewport and the fixed columns at its
// left while the grid scrolls, as long as they leave room for a row (column)
// of the default size beside them; taller (wider) ones scroll with the data.
// The grid paints them there with its own delegates, and every position the
// grid answers (rowAt, visualRect, indexAt, scrollTo ...) knows the band.
#pragma once

#include "common/SortHelpers.h"
#include "common/StringList.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QTableWidget>
#include <functional>

// A list of wide lines, each with an integer object, that tells its owner of
// every change. The texts live in a string list as UTF-8.
class TGridLineList {
public:
    int Count() const { return lines_.Count(); }
    QString Strings(int index) const;
    void Put(int index, const QString &text);
    int Objects(int index) const { return lines_.Objects(index); }
    void PutObject(int index, int object);
    int Add(const QString &text) { return AddObject(text, 0); }
    int AddObject(const QString &text, int object);
    void Insert(int index, const QString &text) { InsertObject(index, text, 0); }
    void InsertObject(int index, const QString &text, int object);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    // Changes between the two calls tell the owner once, at the end.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();

    // The lines as UTF-8 texts with their objects.
    const TStringList &Lines() const { return lines_; }

    // Called after every change; the grid sets it to write the list back.
    std::function<void()> OnChange;

private:
    void changed();

    TStringList lines_;
    int updateCount_ = 0;
    bool pending_ = false;
};

class TMyAdvStringGrid : public QTableWidget {
    Q_OBJECT
public:
    // The grid component's cell editor kinds; the grid stores the choice only.
    enum TEditorType { edNormal, edUniMemo, edRichEdit };

    explicit TMyAdvStringGrid(QWidget *parent = nullptr);

    // Cells, counted (column, row) from 0, fixed cells included. Reading outside
    // the grid gives an empty text and object 0; writing there is ignored.
    QString GetCellText(int column, int row) const;
    void SetCellText(int column, int row, const QString &text);
    QString Cells(int column, int row) const { return GetCellText(column, row); }
    int Objects(int column, int row) const;
    void SetObject(int column, int row, int object);
    // The cell's item, made when missing, for its font and colours (nullptr
    // outside the grid).
    QTableWidgetItem *CellItem(int column, int row);

    int ColCount() const { return columnCount(); }
    void SetColCount(int count);
    int RowCount() const { return rowCount(); }
    void SetRowCount(int count);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int count);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int count);
    // The background of the fixed cells (the palette's button colour while
    // none is set).
    void SetFixedColor(const QColor &color);
    // The user may edit the non-fixed cells in place (off by default: the
    // forms' grids show texts and place their own cell editors).
    void SetEditing(bool on);
    // The background of the fixed rows, the titles, when it differs from the
    // fixed columns' (the fixed colour while none is set).
    void SetFixedRowColor(const QColor &color);
    // Fixed cells are titles and row-number buttons, never the current cell:
    // a press, click or double click on one is told (cellPressed, cellClicked,
    // cellDoubleClicked, FixedCellPressed) while the current cell stays where
    // it is, and the arrow, page and home keys stop at the first data row and
    // column. Off by default: Qt's view makes any cell it is given current.
    void SetFixedCellsKeepCurrent(bool on) { fixedKeepCurrent_ = on; }

    // The current cell.
    int Col() const { return currentColumn(); }
    int Row() const { return currentRow(); }
    void FocusCell(int column, int row) { setCurrentCell(row, column); }

    // Rows moved down or up with their cells; the row count follows.
    void InsertRows(int row, int count);
    void RemoveRows(int row, int count);

    // The cell under a point of the viewport (-1 outside) and a cell's rectangle
    // in viewport coordinates, fixed cells where they are drawn.
    void MouseToCell(int x, int y, int &column, int &row) const;
    QRect CellRect(int column, int row) const;
    // QTableView's own positions, aware of the fixed rows and columns held in
    // place (they hide the base class's, which know nothing of them).
    int rowAt(int y) const;
    int columnAt(int x) const;
    int rowViewportPosition(int row) const;
    int columnViewportPosition(int column) const;
    // The first non-fixed row shown whole below the fixed rows.
    int TopRow() const;
    // The part of the viewport where the scrolling cells show: below the fixed
    // rows and right of the fixed columns held in place.
    QRect ScrolledArea() const;

    QModelIndex indexAt(const QPoint &pos) const override;
    QRect visualRect(const QModelIndex &index) const override;
    // Scrolls a cell into view below the fixed rows and right of the fixed
    // columns; a fixed cell held in place moves the other axis only.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // The live line lists: the one owned list, filled with the column's (or
    // row's) cells; every later change of it goes back into the same cells.
    TGridLineList &GetColumnList(int column);
    TGridLineList &GetRowList(int row);
    // Writes a list's texts (UTF-8) and objects into a column or row, from its
    // first cell; cells beyond the list's end or the grid's are left alone.
    void SetColumnFromList(int column, const TStringList &lines);
    void SetRowFromList(int row, const TStringList &lines);

    // All cells with their objects, for sorting and for undo copies.
    TGridCells GetCells() const;
    void SetCells(const TGridCells &cells);
    // Sorts the non-fixed rows (see SortGridByColumn); the current row follows
    // its data. myEdition sorts column 0 descending, as the main program does.
    void SortByColumn(int column, int kind, bool myEdition = false);

    // A control placed over a cell (a cell editor): it stays over the cell when
    // the grid scrolls or resizes until it is taken out again.
    void SetCellControl(int column, int row, QWidget *control);
    void RemoveCellControl(QWidget *control);

    TEditorType DefaultEditor = edUniMemo;
    // The user may drag column borders in the fixed rows and row borders in
    // the fixed columns.
    bool ColSizing = false;
    bool RowSizing = false;

signals:
    // The cells may stand elsewhere in the viewport: the grid scrolled, or a
    // row, a column or the viewport changed its size.
    void CellsMoved();
    // A fixed cell was pressed while it keeps the current cell: the press gave
    // the grid the focus, which a cell editor over the current cell takes back.
    void FixedCellPressed(int column, int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    // The fixed rows (columns) held in place now, 0 when none, and the height
    // (width) of their band.
    int frozenRows() const;
    int frozenCols() const;
    int frozenHeight() const;
    int frozenWidth() const;
    // Paints a region of the viewport with the rows and/or the columns at
    // their unscrolled places, over the viewport's background.
    void paintAtRest(const QRegion &region, bool rowsAtRest, bool columnsAtRest);
    // The column (or row) whose right (or bottom) border lies under a point of
    // a fixed cell, or -1.
    int columnBorderAt(const QPoint &pos) const;
    int rowBorderAt(const QPoint &pos) const;
    bool isFixed(int column, int row) const { return row < fixedRows_ || column < fixedCols_; }
    // The fixed cell under a point when fixed cells keep the current cell.
    QModelIndex fixedButtonAt(const QPoint &pos) const;
    void applyFixedLook(QTableWidgetItem *item, int column, int row);
    void refreshFixedLook();
    void writeBack();
    void placeCellControls();

    int fixedRows_ = 0;
    int fixedCols_ = 0;
    bool editing_ = false;
    QColor fixedColor_;
    QColor fixedRowColor_;
    TGridLineList list_;
    int listIndex_ = -1;
    bool listIsColumn_ = false;
    struct CellControl {
        QPointer<QWidget> control;
        int column = 0;
        int row = 0;
    };
    QList<CellControl> cellControls_;
    int sizingColumn_ = -1;
    int sizingRow_ = -1;
    int sizingGrab_ = 0;
    bool fixedKeepCurrent_ = false;
    // The fixed cell pressed, until the release (which clicks it unless the
    // press was a double click's second); the last one pressed, which a
    // double click on it goes with.
    QPersistentModelIndex fixedPressed_;
    QPersistentModelIndex fixedLastPressed_;
    bool fixedDoubleClicked_ = false;
};

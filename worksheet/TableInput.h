// The table of the library's table input without its window: one row per
// occurrence of a repeatable field, one column per subfield line of a
// subfield worksheet. Rows and columns count from 1 as the window shows them
// (row 0 holds the titles, column 0 the row numbers). Besides the cells every
// row remembers the occurrence it was filled from, so that writing the table
// back (BuildOccurrence) loses no subfield, whatever rows were sorted,
// inserted or deleted.
#pragma once

#include "common/SortHelpers.h"
#include "common/StringList.h"
#include "entry/SubfieldWorksheet.h"

#include <QString>
#include <deque>
#include <string>
#include <vector>

class TTableInput {
public:
    static constexpr int kMaxUndo = 25;

    // Installs the columns; the table keeps one empty row.
    void SetWorksheet(const TSubfieldWorksheet &worksheet);
    const TSubfieldWorksheet &Worksheet() const { return worksheet_; }
    int ColumnCount() const { return worksheet_.RowCount(); } // data columns
    int RowCount() const { return grid_.RowCount() - 1; }     // data rows
    // The column's code (8-bit; "*" the text before the first "^").
    const std::string &ColumnCode(int column) const;

    // Fills the rows from the occurrences of the tag; `defaults` (one UTF-8
    // value per column) go into the single row of a field without
    // occurrences and into rows of empty occurrences.
    void Fill(const TStringList &record, int fieldTag, const std::vector<std::string> &defaults);

    const QString &Cell(int column, int row) const;
    // Every cell, titles and numbers included (row 0, column 0).
    const TGridCells &Cells() const { return grid_; }
    // A value given to a cell; it is the user's, also over a code the radio
    // choice took.
    void SetCell(int column, int row, const QString &text);
    // The code a radio choice took by itself for a cell of a new row (the
    // button it shows checked): the row stores nothing by such codes alone
    // (WithoutLoneTakenCodes).
    void TakeRadioCode(int column, int row, const QString &code);
    bool RowEmpty(int row) const;

    // Undo snapshots of the whole table, newest first, at most kMaxUndo.
    void SaveUndoSnapshot();
    bool CanUndo() const { return !undo_.empty(); }
    int UndoCount() const { return static_cast<int>(undo_.size()); }
    // Restores the newest snapshot; false when there is none.
    bool Undo();
    void ClearUndo() { undo_.clear(); }

    // Inserts a row of defaults after `row` (0 inserts a first row). False,
    // with nothing changed, beyond the last row, or when the row (or, unless
    // it is the last, the row below it) has no text.
    bool InsertRowAfter(int row, const std::vector<std::string> &defaults);
    // Removes the row; the only row is emptied instead.
    void DeleteRow(int row);
    // Leaves one empty row.
    void DeleteAll();
    // Sorts by the column; the same column again reverses the direction.
    // Returns where the row `currentRow` went.
    int SortByColumn(int column, int currentRow);
    int SortColumn() const { return sortColumn_; }
    void ClearSortMark() { sortColumn_ = 0; }

    // Spreads a value over a row by subfield code: every column whose code
    // the value holds takes that subfield, what remains goes to the current
    // column. Returns the columns that changed.
    std::vector<int> SpreadOverRow(int row, int currentColumn, const std::string &valueUtf8);
    // The row a further value of a multiple choice goes to: the last row when
    // it is empty, stands for no occurrence and `reuseEmptyLast` is set,
    // otherwise a new empty row at the end.
    int RowForNewValue(bool reuseEmptyLast);

    // The occurrence a row was filled from; empty for a row added since.
    const std::string &RowOriginal(int row) const;
    // The occurrence text of a row, built from its cells against the
    // occurrence it was filled from (BuildOccurrence).
    std::string RowText(int row) const;
    // Deletes every occurrence of the tag and inserts row r's text as field
    // number r of the record (rows without text give no field).
    void WriteToRecord(TStringList &record, int fieldTag) const;

private:
    struct TSnapshot {
        TGridCells grid;
        int sortColumn = 0;
    };
    void renumber();
    std::vector<QString> emptyRow() const;

    TSubfieldWorksheet worksheet_;
    std::vector<std::string> codes_;
    // Column 0 of a row holds its number; its object is 1 + the index of the
    // row's occurrence in originals_ (0: a row added since the filling). A
    // data cell's object is kCodeTakenByRadio for a code a radio choice took.
    TGridCells grid_;
    std::vector<std::string> originals_;
    std::deque<TSnapshot> undo_;
    int sortColumn_ = 0;
};

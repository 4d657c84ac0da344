// The marked-records window. Its list form has one row per record with a
// mark in column 0 (the record's MFN as the row's object) and the record's
// text in column 1; the contingent replacement uses it to pick the
// disciplines to change. Its table form (the deletion buffer) lists the
// linked data of marked records, one row per linked occurrence, and deletes
// the marked rows' data with the deletion job of the database.
#pragma once

#include "batch/DeletionBuffer.h"
#include "common/StringList.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class TMyAdvStringGrid;
class TBooksState;
class TEntryForms;
class TRecordViewer;
struct TBatchState;

class TFormShowBuf : public QDialog {
    Q_OBJECT
public:
    explicit TFormShowBuf(QWidget *parent = nullptr);

    TMyAdvStringGrid *StringGrid1;
    TMyAdvStringGrid *StringGrid2;
    QPushButton *BitBtnOk;
    QPushButton *BitBtnDel;
    QPushButton *BitBtnAll;
    QPushButton *BitBtnDelSel;
    QLabel *LabelComent;
    QPushButton *BitBtnAllDisc;
    QPushButton *BitBtnDelSelDisc;
    QPushButton *BitBtnCancel;
    QPushButton *BitBtnFull;
    QPushButton *BitBtnFiltrTab;
    QLabel *PanelComent;

    // Set by the contingent replacement.
    bool PickReplacementMode = false;
    // Set by the opener: LabelComent shows its text outside the university
    // database's table too.
    bool ShowDeleteHint = false;
    // Discipline rows are marked for deleting the whole discipline.
    bool WholeDisciplineMode = false;

    // The table form over the records of the database: the column list read
    // from the database's folder, the rows formatted by the server. False
    // (with its message) when the list or the records are missing.
    bool LoadDeletionTable(TBooksState &state, TBatchState &batch, const std::string &database,
                           const std::string &columnList, const std::string &job,
                           const std::vector<int> &mfns);
    void ToggleTableMark(int row);
    void BitBtnAllClick();
    void BitBtnDelSelClick();
    void BitBtnDelClick();
    // "Удалить только РП": the marked rows' data with "^Z" and the term of the
    // work programme (8-bit) added, without the archive question.
    void BitBtnDelWPClick();
    void ShowWorkProgrammeDeletion(const std::string &term);
    QPushButton *BitBtnDelWP;
    TEntryForms *EntryForms = nullptr;
    // The main window's clear-marks command of the transfer pane (may be
    // empty): a deletion that ran runs it, so that the pane's grid, its
    // all-marked state and its status bar show no marks either.
    std::function<void()> ClearRightMarks;
    // The record viewer of "@227" (null: the button is hidden), and the
    // database of the rows' records when the window is no deletion table.
    void SetRecordViewer(TRecordViewer *viewer, const std::string &database = {});

    // The table sorted by column k (1 on), a row marked "2" kept last; the
    // marks stay on their rows.
    void SortTableByColumn(int column);
    int SortedColumn = 0;
    // The table's rows filtered by the column values typed into the filter
    // dialog; without a value the table is read again.
    void BitBtnFiltrTabClick();
    // The marked rows' records (or the current row's) in the record viewer.
    void BitBtnFullClick();
    // Closes the record viewer when it shows, then the window (result 2).
    void BitBtnCancelClick();

    // Rows: text and MFN object, each shown marked.
    void FillList(const TStringList &rows, const QString &header);
    // The view of chosen records: one row per line (UTF-8 text, MFN object),
    // marked when its MFN is in chosen; marking and unmarking keep the list of
    // chosen MFNs (MarkedList) that the caller reads after OK.
    void ShowChosenRecords(const TStringList &lines, const TStringList &chosen);
    TStringList MarkedList;
    // The filter by a search of the view: the records of the database found by
    // the transfer pane's query (UTF-8) and the values typed into the filter
    // worksheet ([Display] MoveFiltr); "Фильтр" is shown while the worksheet
    // can be read.
    void SetChosenSearch(const TBooksState &state, const std::string &database,
                         const TSearchQuery &paneQuery);
    void BitBtnFiltrClick();
    QPushButton *BitBtnFiltr;
    bool Marked(int row) const;
    // The list's rows sorted by their text without regard to case, marks and
    // MFNs going with their rows.
    void SortListByText();
    void ToggleMark(int row);
    void BitBtnAllDiscClick();
    void BitBtnDelSelDiscClick();

protected:
    // Escape does what Cancel does.
    void reject() override;
    // The table's columns fill its grid whatever its width.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The records in the record viewer, shown modally over this window.
    void showInViewer(const std::vector<int> &mfns);
    void fillTable();
    void fitTableColumns();
    std::vector<int> columnWidths_;
    void readTable();
    void deleteMarked(bool workProgramme);
    // The provision recomputation of the records a deletion corrected: its
    // protocol shown, then a box of the records it corrected and of those not.
    void recomputeDeleted(const std::vector<int> &mfns);
    std::string workProgrammeTerm_;
    void paintSortedHeader();
    std::vector<int> mfns_;
    TRecordViewer *viewer_ = nullptr;
    // The chosen MFNs the view was opened with.
    TStringList markedCopy_;
    bool chosenView_ = false;
    const TBooksState *searchState_ = nullptr;
    std::string filterSheet_;
    TSearchQuery paneQuery_;
    TBooksState *state_ = nullptr;
    TBatchState *batch_ = nullptr;
    std::string database_, columnList_, job_;
    std::vector<TDeletionColumn> columns_;
    std::vector<TDeletionRow> rows_;
};

// Opens the deletion buffer modally over the records; its modal result (0
// when it was not shown). A hint, when given, is the text of LabelComent,
// shown whatever the database. clearRightMarks is the window's ClearRightMarks.
int ShowDeletionBuffer(TBooksState &state, TBatchState &batch, TEntryForms *forms,
                       TRecordViewer *viewer, QWidget *parent, const std::string &database,
                       const std::string &columnList, const std::string &job,
                       const std::vector<int> &mfns, const QString &caption = {},
                       const std::string *workProgrammeTerm = nullptr, const QString &hint = {},
                       const std::function<void()> &clearRightMarks = {});

// The disciplines of a contingent replacement picked in the window: marks
// gets 1 for each picked row. False on Cancel. With a viewer, "@227" shows the
// disciplines' records (the rows' MFN objects in database).
bool PickReplacementDisciplines(QWidget *parent, const TStringList &rows, std::vector<int> &marks,
                                TRecordViewer *viewer = nullptr, const std::string &database = {});

// The operation-log viewer: the local log file in a grid that can be cut
// down and written back, or the log database's records page by page in a
// table with a filter, a record view and saving a record as a web page.
#pragma once

#include "main/LogViewer.h"

#include <QDialog>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;
class TBooksState;
class TGridAdapter;
class TMyAdvStringGrid;
class TRecordViewer;

class TFormLookLog : public QDialog {
    Q_OBJECT
public:
    TFormLookLog(TBooksState &state, QWidget *parent = nullptr);
    ~TFormLookLog() override;

    // File view.
    QWidget *Panel1;
    TMyAdvStringGrid *StringGrid1;
    QWidget *PanelBottom;
    QPushButton *ButtonDel, *ButtonDelAll, *ButtonExit;
    QLabel *Label1;
    QLineEdit *FindKeyEdit;
    QTimer *FindKeyEditTimer;
    // Table view.
    QWidget *PanelForTab;
    TMyAdvStringGrid *StrgTabLink;
    QWidget *PanelDG2ScrollBar;
    QToolButton *LinkTabPrevButton, *LinkTabNextButton;
    QWidget *PanelLinkBottom;
    QLabel *Label2;
    QLineEdit *FindKeyLink;
    QToolButton *SpeedButtonFiltr, *SpeedButtonLook, *SpeedButtonSave;
    QLabel *PanelFiltrName;
    QPushButton *ButtonExitNew;
    QTimer *FindKeyLinkTimer, *NextButtonTimer;

    // The record viewer for SpeedButtonLook (may be null: the button is hidden).
    void SetRecordViewer(TRecordViewer *viewer);

    // Prepares the view for the log file or the log database; false when
    // the window has nothing to show (it closes at once).
    bool FormShow();
    // FormShow, then the window modally; a window with nothing to show
    // closes at once.
    int Execute();
    // Opens the database that was current when the window was shown again
    // when the current pane now holds another.
    void FormClose();

    void ButtonDelClick();
    void ButtonDelAllClick();
    void ButtonExitClick();
    void FindKeyEditTimerTimer();
    void LinkTabNextButtonClick();
    void NextButtonTimerTimer();
    void LinkTabPrevButtonClick();
    void FindKeyLinkTimerTimer();
    void SpeedButtonFiltrClick();
    void SpeedButtonLookClick();
    void SpeedButtonSaveClick();
    void PanelLinkBottomDblClick();
    // Page Up, Page Down, Home and the arrow keys at the page's edges page
    // through the table; true when the key was taken (the grid ignores it).
    bool StrgTabLinkKeyDown(int key);
    // The whole text of a clipped cell under the mouse as the grid's hint.
    void StringGrid1MouseMove(int x, int y);
    void StrgTabLinkMouseMove(int x, int y);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    struct TBorrowedState;
    // The link pane's query, row format, key column, reading state and marks,
    // and the current pane's record, which the table view pages with: kept
    // when the window is shown, given back when it closes.
    void borrowState();
    void giveStateBack();
    bool showFile();
    bool showTable();
    // The table view's caption: the one at creation, the log database and its
    // highest MFN.
    void setTableCaption(const std::string &logDb, int maxMfn);
    void readPage(int start);
    // The table's columns and rows fitted to the grid (sized: the grid has
    // its size; otherwise the window's size counts).
    void layoutTable(bool sized);
    // The same at a new size; a page of another number of rows is read again
    // from its first row.
    void fitTable();
    // The file grid's protocol column takes the rest of the width.
    void layoutFileGrid();
    void enablePaging();
    void moveTable(TLogTableMove move);
    void emptyFindKeyLink();
    void drawFileRows();
    bool fileView() const;
    // The exit step, once per closing: a changed file view offers to write
    // the file back.
    void askToRewriteLog();
    std::string tableFormat() const;
    bool readWorksheet(TStringList &copy);

    TBooksState &state_;
    std::unique_ptr<TGridAdapter> table_;
    TRecordViewer *viewer_ = nullptr;
    QString createdCaption_;
    std::string shownDatabase_;
    TSearchQuery logQuery_;
    std::string columnFormat_;
    std::string filterColumnFormat_;
    std::string leadingFormat_;
    TStringList tableWorksheet_, filterWorksheet_;
    std::vector<TLogColumn> filterColumns_;
    std::vector<TLogFileRow> rows_;
    std::vector<QString> operations_;
    bool changed_ = false;
    bool closing_ = false;
    // The table has its columns and its first page.
    bool tableShown_ = false;
    // The rows the page was read for; a fit under way and one asked meanwhile.
    int pageRows_ = 0;
    bool fitting_ = false;
    bool refit_ = false;
    std::unique_ptr<TBorrowedState> borrowed_;
};

extern TFormLookLog *FormLookLog;

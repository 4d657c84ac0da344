// The one-page worksheet dialog: the first page of the current pane's
// worksheet as one grid, a row per field occurrence, over a scratch record.
// The caller loads the worksheet into the pane, puts the record into the
// scratch list, sets the caption, shows the dialog modally and after OK finds
// the entered values in the record (and by row in the grid's columns 2 and 4).
#pragma once

#include "common/StringList.h"
#include "entry/EditMask.h"
#include "entry/OnePageWorksheet.h"
#include "entry/ui/MyRadioGroup.h"
#include "entry/ui/WSSFormMy.h"

#include <QDialog>
#include <QRect>
#include <functional>
#include <string>
#include <vector>

class QBoxLayout;
class TCellEditorFollow;
class QLineEdit;
class QToolButton;
class QPushButton;
class QWidget;
class TMyAdvStringGrid;

class TWsFormMy : public QDialog {
    Q_OBJECT
public:
    explicit TWsFormMy(QWidget *parent = nullptr);
    ~TWsFormMy() override;

    // Set by the caller: the pane's worksheet list (the layout the pane's
    // worksheet loading makes), the scratch record, the pane's record list
    // (the table input's record) and the pane's database.
    const TStringList *WorksheetLines = nullptr;
    TStringList *RecordList = nullptr;
    TStringList *PaneRecordList = nullptr;
    std::string DatabaseName;
    // Raises the pane's changed-record flag; private values as in the
    // parameter dialog.
    std::function<void()> MarkChanged;
    TWSSFormEnvironment Environment;

    // The panel that holds the grid; another window may borrow it to show the
    // worksheet inside its own layout.
    QWidget *PanelForGrid;
    TMyAdvStringGrid *WSDefaultStringGrid;
    QLineEdit *WsVarEdit;
    QLineEdit *WSVarMask;
    QWidget *WSVarPanel;
    QToolButton *WSVarBitBtn0, *WSVarBitBtn1;
    QPushButton *OKBitBtn, *CancelBitBtn;

    void FillWSStringGrid();
    // Puts the grid panel into the layout (as the reformat window shows the
    // correspondence worksheet) and fills the grid as showing the dialog
    // would; GiveBackGridPanel returns it to the dialog.
    void LendGridPanel(QBoxLayout *host);
    void GiveBackGridPanel();
    void OKBitBtnClick();
    void WSVarBitBtn0Click();
    void WSVarBitBtn1Click();
    // A press on an occurrence number: a new empty row after it.
    void InsertOccurrenceRow(int row);
    // The table input of a mode-5 row with an occurrence number.
    void WSDefaultStringGridDblClick(int row);
    bool EditorKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void FormActivate();
    // The grid's rows as OK stores them.
    std::vector<TOnePageRow> gridRows() const;
    void placeEditor();
    void colourSubfieldMarks();
    void hideEditors();
    // Sets the shown editors over the part of the value cell that shows.
    void fitEditorsToCell(const QRect &rect);
    int lineOf(int row) const;
    std::string entry(int row, int e) const;
    int mode(int row) const;
    bool rowProtected(int row) const;
    void setEditorValue(const QString &value);
    // The shown editor's value into the row's value cell.
    void takeEditorValue(int row);
    // Every change of a value cell marks the record changed.
    void setCellValue(int row, const QString &value);
    QString editorValue() const;
    void selectRow(int row);

    TMyRadioGroup radio_;
    TEditMask mask_{QString()};
    // Keeps the editors over the current value cell as the grid scrolls.
    TCellEditorFollow *follow_ = nullptr;
    // The mouse button of the last press on the grid.
    Qt::MouseButton pressedButton_ = Qt::NoButton;
    bool placing_ = false;
    // The scratch record as the dialog was shown with it: the sub-editors
    // work on the record with the rows stored, and Cancel gives it back.
    TStringList shownRecord_;
    bool recordKept_ = false;
};

extern TWsFormMy *WsFormMy;

// The table input of a repeatable field: every occurrence of one field of the
// pane's record as a row, every subfield of a subfield worksheet (".wss") as a
// column. The caller copies its record into the pane's record list, sets the
// fields, shows the dialog modally and after OK takes the list back; the
// field's occurrences are rewritten only when the table changed.
#pragma once

#include "common/StringList.h"
#include "entry/EditMask.h"
#include "entry/SubfieldWorksheet.h"
#include "entry/ui/MyRadioGroup.h"
#include "entry/ui/WSSFormMy.h"

#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QRect;
class QToolButton;
class QWidget;
class TCellEditorFollow;
class TMyAdvStringGrid;
class TRadioCellDelegate;

class TTBIFormMy : public QDialog {
    Q_OBJECT
public:
    explicit TTBIFormMy(QWidget *parent = nullptr);
    ~TTBIFormMy() override;

    // Set by the caller.
    std::string InputParam; // the subfield worksheet of the database's folder
    int InputMode = 5;
    int FieldTag = 0;
    TStringList *RecordList = nullptr; // the pane's record list
    std::string DatabaseName;
    TWSSFormEnvironment Environment;

    TMyAdvStringGrid *TBIStringGrid;
    QLineEdit *TBIVarEdit;
    QLineEdit *TBIVarMask;
    QWidget *TBIVarPanel;
    QToolButton *TBIVarBitBtn;
    QPushButton *OKBitBtn, *CancelBitBtn, *DelRowBitRtn, *DelAllBitBtn;

    bool Changed() const { return changed_; }
    int SortColumn() const { return sortColumn_; }

    void OKBitBtnClick();
    void DelRowBitRtnClick();
    void DelAllBitBtnClick();
    void TBIVarBitBtnClick();
    // A new empty row after row n (from 1), its cell of the column current;
    // message 318 when row n (or the row after it) has no value.
    bool InsertRowAfter(int row, int column);
    void SortByColumn(int column);
    // F3: the values chosen in the column's multi-choice picker as rows.
    void AddChosenRows();
    bool EditorKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void placeEditor();
    void fitEditors(const QRect &rect);
    void hideEditors();
    // The check of a cell as the subfield editor checks its rows: the mask
    // edit's text (while the mask edit is shown, for the cell it is over) and
    // the built-in "!name" check of the column's format control. A refused
    // current cell gets the focus back into its editor.
    bool validateCell(int row, int column);
    bool validateCurrentCell();
    void focusEditor();
    // The context menu of the editor shown over the current cell.
    void showEditorMenu();
    bool rowHasValue(int row) const;
    bool columnProtected(int column) const;
    // Whether the column's text editor, or its mask edit (maskEdit), drops
    // a typed character (TypedCharacterRefused).
    bool typingRefused(int column, bool maskEdit) const;
    void setCell(int row, int column, const QString &value);
    void setEditorValue(const QString &value);
    QString editorValue() const;
    // Empties a row's cells; the row stands for no occurrence any more.
    void clearRow(int row);
    void renumber(int from);
    void spreadAnswer(int row, int column, const std::string &answer);
    // The occurrence a row was filled from; empty for a new row.
    const std::string &rowOriginal(int row) const;
    // Widens the radio-choice columns to their buttons' labels; their cells
    // show their items' captions.
    void fitRadioColumns();
    void writeBack();

    TSubfieldWorksheet worksheet_;
    bool loaded_ = false;
    std::vector<std::string> originals_; // the occurrences as filled, in record order
    int sortColumn_ = 0;
    bool changed_ = false;
    TMyRadioGroup radio_;
    TRadioCellDelegate *radioCells_;
    TEditMask mask_{QString()};
    TCellEditorFollow *follow_ = nullptr;
    bool placing_ = false;
};

extern TTBIFormMy *TBIFormMy;

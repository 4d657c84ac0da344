// The reference-list editor: one of the thirteen lists of codes and
// explanations is chosen, its pairs edited in a grid (a line edit laid over
// the current cell), sorted, searched by key, copied and pasted through a row
// buffer, and saved to the chosen databases or DEPOSIT; and the save dialog
// that chooses them.
#pragma once

#include "import/ReferenceLists.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class TBooksState;
class TMyAdvStringGrid;

class TFormGenMnuSave : public QDialog {
    Q_OBJECT
public:
    explicit TFormGenMnuSave(QWidget *parent = nullptr);

    QCheckBox *CheckBoxVUZ;
    QCheckBox *CheckBoxRDR;
    QCheckBox *CheckBoxCat;
    QLabel *LabelDbn;
    QCheckBox *CheckBoxDeposit;
    QPushButton *Button1;
    QPushButton *Button2;

    // The boxes shown from the targets and read back after OK.
    void SetTargets(const TSaveTargets &targets, bool accessRdr);
    TSaveTargets Targets() const;

private:
    void CheckBoxDepositClick();
    bool accessRdr_ = false;
};

class TFormGenMnu : public QDialog {
    Q_OBJECT
public:
    explicit TFormGenMnu(TBooksState &state, QWidget *parent = nullptr);

    QWidget *PanelTop;
    QWidget *ToolBar1;
    QToolButton *ButtonSaveWS;
    QToolButton *ButtonStrIns;
    QToolButton *ButtonStrInsB;
    QToolButton *ButtonStrDel;
    QToolButton *ButtonStrCopy;
    QToolButton *ButtonStrPast;
    QToolButton *ButtonStrClear;
    QLabel *Label1;
    QWidget *PanelSelect;
    QGroupBox *RadioGroup1;
    QWidget *PanelForMnu;
    TMyAdvStringGrid *StringGridMnu;
    QWidget *Panel1;
    QLabel *LabelKey;
    QLineEdit *EditKey;
    QLineEdit *VarEdit2;
    QWidget *PanelBottom;
    QPushButton *BitBtnCancel;
    QTimer *TimerForKey;
    TFormGenMnuSave *FormGenMnuSave;

    // Told after a list was saved, so that the curriculum editor reads its
    // lists again when it is next shown.
    std::function<void()> OnListSaved;
    // The in-memory copies of the lists the main window does not keep.
    TReferenceCopies Copies;

    // Reads the copies still empty and shows the editor modally.
    int ShowEditor();
    // Another window stored the file: its copy is read again at the next
    // showing. The editor is modal, so no edits of it are open meanwhile.
    void MenuFileStored(const std::string &fileName);

    // The handlers, public for the tests.
    void RadioGroup1Click(int index);
    void ButtonSaveWSClick();
    void ButtonStrInsClick();
    void ButtonStrInsBClick();
    void ButtonStrDelClick();
    void ButtonStrCopyClick();
    void ButtonStrPastClick();
    void ButtonStrClearClick();
    void BitBtnCancelClick();
    void HeaderClick(int column);
    void EditKeyChange();

    // The grid's data rows and the editor's state.
    TReferenceRows Rows() const;
    int ListNumber() const { return list_.Number; }
    bool Modified() const { return modified_; }
    bool Unsaved() const { return unsaved_; }
    int SortState() const { return sortState_; }
    int SortColumn() const { return sortColumn_; }
    const TReferenceRows &RowBuffer() const { return buffer_; }
    QRadioButton *RadioItem(int number) const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void setRows(const TReferenceRows &rows, int current, int column);
    int currentDataRow() const;
    void placeVarEdit();
    void layoutGrid();
    void paintSortHeader();
    // The radio items show the chosen list again (none when none is chosen).
    void restoreChoice(int clicked);
    bool varEditKey(int key, Qt::KeyboardModifiers modifiers);
    // F6: retypes in the other keyboard layout, then switches to the next layout.
    void retypeInOtherLayout(QLineEdit *edit);
    bool saveList();
    void rowsChanged(const TReferenceRows &rows, int current, int column);

    TBooksState &state_;
    std::vector<TReferenceList> lists_;
    TReferenceList list_;
    int choice_ = -1;
    bool modified_ = false;
    bool unsaved_ = false;
    int sortState_ = 0;
    int sortColumn_ = 0;
    TReferenceRows buffer_;
    bool fileInUniversity_ = false;
    bool filling_ = false;
    // List 13's copy, read each time the editor is shown.
    TStringList catalogueDbCopy_;
};

extern TFormGenMnu *FormGenMnu;

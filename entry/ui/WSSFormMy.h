// The workstation's parameter dialog and subfield editor: one occurrence of
// one field of a record list, edited subfield by subfield through a subfield
// worksheet (".wss") read from the server. The windows that need parameters
// (the provision calculation, the move command, batch jobs ...) describe them
// as a worksheet, put the current values into field 1 of a scratch record,
// show the dialog and read the answers back from that field.
//
// Calling protocol: set the fields, call PrepareSubfields, show modally;
// after OK the occurrence holds the answers. Every preparation fills the rows
// from the occurrence it is given, whatever an earlier use left in them; the
// rows' defaults fill an occurrence that holds nothing yet.
#pragma once

#include "common/StringList.h"
#include "entry/EditMask.h"
#include "entry/SubfieldWorksheet.h"
#include "entry/ui/MyRadioGroup.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRect;
class QTimer;
class QToolButton;
class QWidget;
class TCellEditorFollow;
class TMyAdvStringGrid;
class TRadioCellDelegate;

// What the dialog needs of the main program, which sets it at start-up; any
// member may be empty.
struct TWSSFormEnvironment {
    // Private value n (1 to 9, 8-bit) stored and read; the pick list of
    // private values (Ctrl+0, Alt+0), true after OK with its value.
    std::function<void(int, const std::string &)> StorePrivateValue;
    std::function<std::string(int)> PrivateValue;
    std::function<bool(std::string &)> PickPrivateValue;
    // The provision calculation's ask-for-parameters flag and its worksheet.
    std::function<bool()> AskCalculationParameters;
    std::function<void(bool)> SetAskCalculationParameters;
    std::function<std::string()> CalculationWorksheet;
    // [Main] AdvEntry: every row behaves as a protected row.
    std::function<bool()> AdvancedEntry;
};

class TWSSFormMy : public QDialog {
    Q_OBJECT
public:
    explicit TWSSFormMy(QWidget *parent = nullptr);
    ~TWSSFormMy() override;

    // Set by the caller.
    std::string WorksheetName;
    std::string DatabaseName;
    TStringList *RecordList = nullptr;
    int FieldTag = 1;
    int Occurrence = 1;

    TWSSFormEnvironment Environment;
    // A text the editor of the first row starts with when the dialog is next
    // shown (a character typed where the dialog was opened from).
    QString PendingText;

    TMyAdvStringGrid *WSSStringGrid;
    QLineEdit *WSSVarEdit;
    QLineEdit *WSSVarMask;
    QWidget *WSSVarPanel;
    QToolButton *WSSVarBitBtn;
    QFrame *HelpPanel;
    QLabel *HelpLabel;
    QPushButton *OKBitBtn, *BitBtnMore, *CancelBitBtn;
    QCheckBox *CheckBox1;
    // Started when the dialog is prepared or shown: fires once and puts the
    // remembered keyboard layout back.
    QTimer *CharsetTimer;

    void PrepareSubfields(int control = 0);
    // Empties the value column.
    void ClearValues();
    bool Prepared() const { return prepared_; }
    const TSubfieldWorksheet &Worksheet() const { return worksheet_; }

    void OKBitBtnClick();
    void WSSVarBitBtnClick();
    // Keys of the text and mask editors and the radio buttons; true when taken.
    bool EditorKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    bool LoadSubfields();
    bool ValidateCurrentRow();
    // The focus back to the editor of the current row (after a refused move).
    void focusEditor();
    void selectRow(int row);
    void placeEditor();
    void fitEditors(const QRect &rect);
    void hideEditors();
    // The current value cell shows, but its bottom lies below the grid's
    // client area.
    bool currentCellCutOff() const;
    int currentRow() const; // the worksheet row (from 0), -1 when none
    bool rowProtected(int row) const;
    // Whether the row's text editor, or its mask edit (maskEdit), drops a
    // typed character (TypedCharacterRefused).
    bool typingRefused(int row, bool maskEdit) const;
    // The row's input mode has a tool here (the button shows and acts).
    bool rowHasTool(int row) const;
    QString cellValue(int row) const;
    void setCellValue(int row, const QString &value);
    void setTaken(int row, bool taken);
    void applyDefault(int row);
    // The provision calculation's worksheet ([Main] WssFor693), whose radio
    // rows are yes/no flags.
    bool isCalculationWorksheet() const;
    // Widens the dialog until the value column shows every radio-choice
    // row's buttons with their whole captions.
    void fitRadioRows();
    std::string recordSubfield(int row) const;
    void insertAtCaret(const QString &text);
    void setEditorValue(const QString &value);
    QString editorValue() const;

    TSubfieldWorksheet worksheet_;
    // The occurrence as PrepareSubfields found it, before an "@" default
    // appended a field of the tag: what OK builds the rows back against.
    std::string preparedOccurrence_;
    std::string loadedWorksheet_;
    std::string loadedDatabase_;
    bool prepared_ = false;
    TMyRadioGroup radio_;
    // Shows a radio-choice row's caption while its buttons are not over it.
    TRadioCellDelegate *radioCells_ = nullptr;
    TEditMask mask_{QString()};
    int editedRow_ = -1;
    // The rows whose code a radio choice took by itself.
    std::vector<bool> takenCodes_;
    TCellEditorFollow *follow_ = nullptr;
    bool placing_ = false;
    // The keyboard layout the user types in here (KeyboardLayout::group()),
    // remembered when the dialog is prepared or shown and after every key
    // released in the text editor. The tools, the closing and CharsetTimer
    // activate it again, so that a tool's window that switched the layout
    // leaves the user typing in the one they chose.
    int keyboardGroup_ = 0;
    void rememberKeyboardLayout();
    void restoreKeyboardLayout();
};

extern TWSSFormMy *WSSFormMy;

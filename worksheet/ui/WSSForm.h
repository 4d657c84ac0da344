// The record-entry library's subfield editor TWSSForm: one occurrence of one
// field of the working record, edited subfield by subfield through a subfield
// worksheet (".wss") of the database's folder. One grid row per subfield
// (name, value); the current row's value is edited in a text editor with the
// row's tool button, an edit mask, a radio choice or a picture (binary rows of
// the file input modes). OK writes the occurrence into the record; the
// subfields the worksheet does not describe are kept.
//
// The record editor opens it through the picker table (TPickerKind::
// SubfieldEditor); RegisterSubfieldEditor installs that opener.
#pragma once

#include "common/StringList.h"
#include "entry/EditMask.h"
#include "entry/SubfieldWorksheet.h"
#include "entry/ui/MyRadioGroup.h"
#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/WSForm.h"

#include <QDialog>
#include <QImage>
#include <string>
#include <vector>

class QFrame;
class QKeyEvent;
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
struct TPickerCall;

class TWSSForm : public QDialog, public TAdvInlineHost, public TEntryMenuClient {
public:
    explicit TWSSForm(QWidget *parent = nullptr);
    ~TWSSForm() override;

    // Set by the caller before each showing.
    std::string SubWorksheetName;
    std::string DatabaseName;
    TStringList *EditedRecord = nullptr;
    int FieldTag = 0;
    int Occurrence = 1;
    int OccurrenceKind = 0; // 0 no navigation, 1 previous, 2 next, 3 both
    int DefaultHelpContext = 5301;
    int NavigationRequest = 0; // set by the navigation buttons: 1 previous, 2 next
    // A plug-in function of a row replaced the whole record (and closed the editor).
    bool RecordReplaced = false;
    int PendingKey = 0; // a character to type into the first row

    std::string LoadedWorksheet, LoadedDatabase;
    TSubfieldWorksheet SubfieldLines;
    // One item per binary row: the %-encoded bytes of its value.
    TStringList BinaryValues;

    TMyAdvStringGrid *WSSStringGrid;
    QWidget *PanelWSSVarEdit;
    QLabel *WSSVarImage;
    QLineEdit *WSSVarEdit;
    QToolButton *WSSVarBitBtn;
    QLineEdit *WSSVarMask;
    QWidget *PanelWSSVarMRG;
    QFrame *HelpPanel;
    QLabel *HelpLabel;
    QPushButton *OKBitBtn, *CancelBitBtn;
    QToolButton *OKPrevSpeedButton, *OKNextSpeedButton, *CancelPrevSpeedButton,
        *CancelNextSpeedButton;
    // The inline prompt: the value-choice window's menu or dictionary page
    // lent to a panel beside the current row.
    QWidget *WSSNewAdvPanel;
    QTimer *NewAdvTimer;      // opens the prompt after a typed character
    QTimer *AutoServiceTimer; // opens it on an empty row ([Main] AutoService)

    void PrepareSubfields();
    int LoadSubWorksheet(const std::string &name);
    bool ValidateCurrentRow();
    void OKBitBtnClick();
    void WSSVarBitBtnClick();
    // The value editors' keys; true when the key was taken.
    bool WSSVarEditKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // The current row (from 1), 0 when none.
    int CurrentRow() const;
    QString RowValue(int row) const;
    // Spreads a tool's value (UTF-8) over the rows by subfield code.
    void SpreadValue(const std::string &valueUtf8);
    // The occurrence the rows give now, as OK would write it.
    std::string BuiltField() const;

    void OpenAdvPanel();
    void CloseAdvPanel() override;
    void AcceptAdvValue() override;

    // The record editor's context menu serves the value editors.
    bool MenuActive() const override;
    int MenuSituation() const override;
    QLineEdit *MenuEditControl() const override;
    bool MenuLineProtected() const override;
    bool MenuPictureLine() const override;
    bool MenuToolShown() const override;
    void MenuKeyDown(QKeyEvent *event) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    void fillRows();
    // Every row's value: a picture row's encoded bytes, any other its text.
    std::vector<std::string> rowValues() const;
    void silverNames();
    // Widens the form until the value column shows every radio-choice row's
    // buttons with their whole captions.
    void fitRadioRows();
    void selectRow(int row);
    void placeEditor();
    void fitEditor(const QRect &rect);
    void hideEditors();
    // Marks a row (from 1) whose code a radio choice took by itself.
    void setTaken(int row, bool taken);
    // The focus back to the current row's editor (after a refused move).
    void focusEditor();
    bool rowProtected(int row) const;
    bool binaryRow(int row) const;
    void setRowValue(int row, const QString &value);
    void setBinaryValue(int row, const std::string &encoded, const std::string &extension);
    void showRowPicture(int row);
    void navigate(int request, bool ok);
    bool openTool(int row, int mode, const std::string &parameter, std::string &value,
                  bool &eightBit);
    std::string storedSubfield(int row) const;
    bool promptRow(int row) const;
    void armAutoService();
    void watchPromptFocus();
    void openContextMenu(QWidget *editor, const QPoint &at);
    bool runUserMode(const std::string &parameter);
    void privateValue(int n);
    void putIntoEditor(const QString &text);

    TMyRadioGroup radio_;
    // Shows a radio-choice row's caption while its buttons are not over it.
    TRadioCellDelegate *radioCells_ = nullptr;
    TEditMask mask_{QString()};
    std::vector<QImage> pictures_;  // per BinaryValues item; null for no picture
    std::vector<bool> pictureFile_; // a value that is no picture
    // The rows whose code a radio choice took by itself.
    std::vector<bool> takenCodes_;
    TCellEditorFollow *follow_ = nullptr;
    bool placing_ = false;
    bool filled_ = false;
    std::vector<std::string> filledValues_; // rowValues() as the rows were filled
    QMetaObject::Connection focusWatch_;
};

// The library's one subfield editor, made on first use.
extern TWSSForm *WSSForm;

// Registers the subfield editor as the picker of TPickerKind::SubfieldEditor.
void RegisterSubfieldEditor();

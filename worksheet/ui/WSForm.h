// The record editor window TWSForm: the tool panel, one page grid per
// worksheet page with the free-fields page last, one cell editor of each kind
// (text, edit mask, radio choice) moved over the value cell of the current
// row, and the status bar. It shows the library's working record (WsState())
// and ends with one of the results of TWsResult.
//
// The cell editors are widgets of our own laid over the grid, not the grid's
// delegates: moving to another row or page first posts the edited value into
// the record (PostCellToRecord), and a refused value keeps the row current.
#pragma once

#include "entry/ui/MyRadioGroup.h"
#include "worksheet/WsLibrary.h"

#include <QDialog>
#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTimer;
class QToolButton;
class QWidget;
class TMyAdvStringGrid;

// Private values of the user, which Alt/Ctrl with a digit put into or take
// from the cell editor; the program hands the personal-settings window's.
class TWsPrivateValues {
public:
    virtual ~TWsPrivateValues() = default;
    // Column 2 of row n (1 to 9) of the private values.
    virtual QString Value(int n) = 0;
    // Stores the value as private value n (1 to 9).
    virtual void Store(int n, const QString &value) = 0;
    // Shows the pick list; true with the chosen value after OK.
    virtual bool Choose(QString &value) = 0;
};

class TWSForm : public QDialog, public TWsEditorWindow {
public:
    explicit TWSForm(QWidget *parent = nullptr);
    ~TWSForm() override;

    void SetPrivateValues(TWsPrivateValues *values) { privateValues_ = values; }

    // TWsEditorWindow
    void ApplySettings() override;
    void MenusChanged() override;
    void SelectWorksheetItem(const std::string &name) override;
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    int ShowEditor() override;
    QString EditMfnText() const override;
    void ClearEditMfn() override;
    void Geometry(int &height, int &width, int &panelHeight) const override;

    // Pages and rows.
    void RefreshWorksheet();
    void FillWorksheetPage(int page);
    TMyAdvStringGrid *CurrentGrid() const;
    int CurrentPage() const;
    // Cell editing.
    bool PostCellToRecord();
    void ReloadCellFromRecord();
    void InsertRepeatAfter(int row);
    void SetFocusToWS();
    void UpdateEntryState();
    // Moves to a row or page of the current page after posting; false when refused.
    bool GoToRow(int row);
    bool GoToPage(int page);

    // Tool buttons.
    void EntrySaveToolButtonClick();
    void EntrySaveNewToolButtonClick();
    void EntrySaveNextToolButtonClick();
    void EntrySavePrevToolButtonClick();
    void EntryExitToolButtonClick();
    void EntryExitNewToolButtonClick();
    void EntryExitNextToolButtonClick();
    void EntryExitPrevToolButtonClick();
    void EntryCancelToolButtonClick();
    void EntryClearToolButtonClick();
    void EntryDeleteToolButtonClick();
    void EntryUserToolButtonClick();
    void EntryUserToolButton1Click();
    void WSComboBoxChange();
    // The subfield editor ("..." of input mode 5) and the table input (F3 on it).
    void WSVarBitBtn1Click();
    void TableInputForCurrentField();

    QWidget *EntryToolPanel;
    QToolButton *EntrySaveToolButton, *EntrySaveNewToolButton, *EntrySaveNextToolButton,
        *EntrySavePrevToolButton, *EntryExitToolButton, *EntryExitNewToolButton,
        *EntryExitNextToolButton, *EntryExitPrevToolButton, *EntryCancelToolButton,
        *EntryClearToolButton, *EntryDeleteToolButton, *EntryUserToolButton, *EntryUserToolButton1;
    QLineEdit *EditMfn;
    QCheckBox *FlyUnicodeCheckBox, *KBVirtualCheckBox;
    QComboBox *WSComboBox, *FormatComboBox;
    QWidget *EntryPageControl;
    QStackedWidget *WSNotebook;
    QTabBar *WSTabSet;
    QLineEdit *WSVarEdit;
    QLineEdit *WSVarMask;
    QWidget *WSVarPanel;
    QToolButton *WSVarBitBtn1 = nullptr;
    QStatusBar *StatusBar;
    QLabel *StatusPanels[4];
    QTimer *ToyTimer, *RepeatButTimer;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolPanel();
    void buildPages();
    TMyAdvStringGrid *makeGrid(int page);
    void setTabs();
    void hideCellEditors();
    void placeCellEditor();
    void setReadOnlyState();
    bool editorReadOnly() const;
    bool lineProtected() const;
    int currentLine() const;
    int currentOccurrence() const;
    QString editorText() const;
    void setEditorText(const QString &text);
    void cellEdited();
    void radioClicked();
    // The key handler of the grids and the cell editors: true when it took the key.
    bool WSVarEditKeyDown(QKeyEvent *event);
    bool handleCtrlDigit(QKeyEvent *event);
    void toggleMark(int row, bool extend);
    void repeatButtonClicked(int row);
    void setDeleteButton(bool restore);
    bool saveRecord();
    void finish(int result);
    void exitWithQuestion(int exitResult);
    void statusHelpText(const QString &text);
    void toyTick();
    void buildSubfieldButton();
    bool subfieldLine() const;
    void placeSubfieldButton();
    bool subfieldKeyDown(QKeyEvent *event);

    std::vector<TMyAdvStringGrid *> grids_;
    TMyRadioGroup radio_;
    TWsPrivateValues *privateValues_ = nullptr;
    bool placing_ = false;
    bool finished_ = false;
    int marqueePos_ = 0;
    QString helpText_;
    int repeatRow_ = -1;
    int editorLine_ = -1;
    int pendingSubfieldKey_ = 0; // a character typed into an empty mode-5 cell
};

// The library's one window, made by the first WsInit.
extern TWSForm *WSForm;

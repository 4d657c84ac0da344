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
#include "spell/SpellMarking.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/AdvEntryForm.h"

#include "worksheet/ui/ValueTools.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFont;
class QKeyEvent;
class QLabel;
class QAction;
class QLineEdit;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTextEdit;
class TDisplayHook;
class TTntRichEditLink;
class TViewerBrowser;
class QStatusBar;
class QTabBar;
class QTimer;
class QToolButton;
class QWidget;
class TCellEditorFollow;
class TMyAdvStringGrid;

// Private values of the user, which Alt with a digit (and Ctrl+0) put into
// the cell editor; the program hands the personal-settings window's.
class TWsPrivateValues {
public:
    virtual ~TWsPrivateValues() = default;
    // Column 2 of row n (1 to 9) of the private values.
    virtual QString Value(int n) = 0;
    // Shows the pick list; true with the chosen value after OK.
    virtual bool Choose(QString &value) = 0;
};

// What the subfield editor and the table input tell the record editor's
// context menu, whose value-editor commands serve them too while their
// window is shown.
class TEntryMenuClient {
public:
    virtual ~TEntryMenuClient() = default;
    // The editor's window is shown.
    virtual bool MenuActive() const = 0;
    // Situation 2 (table input) or 3 to 5 (subfield editor) for the value
    // editor shown, and its edit control (null for a radio choice).
    virtual int MenuSituation() const = 0;
    virtual QLineEdit *MenuEditControl() const = 0;
    virtual bool MenuLineProtected() const = 0;
    virtual bool MenuPictureLine() const = 0;
    virtual bool MenuToolShown() const = 0;
    // A key handed to the editor's cell key handler.
    virtual void MenuKeyDown(QKeyEvent *event) = 0;
};

class TWSForm : public QDialog, public TWsEditorWindow, public TAdvInlineHost {
public:
    explicit TWSForm(QWidget *parent = nullptr);
    ~TWSForm() override;

    void SetPrivateValues(TWsPrivateValues *values) { privateValues_ = values; }
    TWsPrivateValues *PrivateValues() const { return privateValues_; }

    // TWsEditorWindow
    void ApplySettings() override;
    void MenusChanged() override;
    void SelectWorksheetItem(const std::string &name) override;
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    int ShowEditor() override;
    QString EditMfnText() const override;
    void ClearEditMfn() override;
    void Geometry(int &height, int &width, int &panelHeight) const override;
    void StartNavigatorAfresh(const std::string &database) override;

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
    // The tab bar's current tab changed (a click, the wheel): the page follows
    // as GoToPage goes, or the tab goes back when the change is refused.
    void WSTabSetChange(int page);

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
    // Enter in the MFN edit: result 18, after the unsaved-edits question.
    void EditMfnEnter();
    void WSComboBoxChange();
    // Input-mode tools (WSFormTools.cpp).
    void WSVarBitBtn0Click();
    void WSVarBitBtn1Click();
    void WSVarBitBtn2Click();
    void MultiRepeatInput();
    std::string EvalInputModeFormat(const std::string &parameter);
    // The inline prompt (WSFormPrompt.cpp).
    void OpenAdvPanel();
    void CloseAdvPanel() override;
    void AcceptAdvValue() override;
    void NewAdvTimerTimer();
    void AutoServiceTimerTimer();
    void WatchAdvPanelFocus();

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
    QStatusBar *StatusBar;
    QLabel *StatusPanels[4];
    QTimer *ToyTimer, *RepeatButTimer;
    QToolButton *WSVarBitBtn0, *WSVarBitBtn1, *WSVarBitBtn2;
    QWidget *WSNewAdvPanel;
    QTimer *NewAdvTimer, *AutoServiceTimer, *F2Timer;
    // The floating notice shown while a plug-in function runs.
    QLabel *PanelUserMode;
    void ShowUserModeNotice(bool shown);

    // The formatted display below the pages (WSFormDisplay.cpp).
    // Starts the display's refresh unless one is already due.
    void StartDisplayTimer();
    void RefreshRecordDisplay();
    void FormatComboBoxChange();
    void DisplayRichEditClickLink(const QString &link);
    // A navigation of the display's browser; true lets the browser load it.
    bool DisplayWebBrowserBeforeNavigate2(const QString &address);
    bool LocateWordInRecord(const QString &word);
    bool GoToFieldOccurrence(int tag, int occurrence, int length, int position);
    void DisplayFormatMenuItemClick();
    void DisplayCopyMenuItemClick();
    void HTMLTimerTimer();
    // The display's browser, made when an HTML display first needs it.
    TViewerBrowser *DisplayBrowser();
    // Opens the web navigator on an address (UTF-8); tests replace it.
    std::function<void(const std::string &address)> OpenNavigator;

    QSplitter *DisplaySplitter;
    QWidget *DisplayPanel;
    QStackedWidget *DisplayStack;
    TViewerBrowser *DisplayWebBrowser = nullptr;
    TTntRichEditLink *DisplayRichEdit;
    QTimer *DisplayTimer, *HTMLTimer;
    QMenu *DisplayPopupMenu;
    QAction *DisplayFormatMenuItem, *DisplayCopyMenuItem;
    // True after the last display went to the browser.
    bool DisplayIsHtml = false;

    // The context menu of the value editors (WSFormMenu.cpp).
    // Prepares the menu for the value editor shown (the table input's or the
    // subfield editor's when their window is shown); component is the edit
    // control the menu opens for.
    void EntryPopupMenuPopup(QWidget *component = nullptr);
    void SetMenuClients(TEntryMenuClient *tableInput, TEntryMenuClient *subfieldEditor);
    TEntryMenuClient *TableMenuClient() const { return tableMenuClient_; }
    TEntryMenuClient *SubfieldMenuClient() const { return subfieldMenuClient_; }
    void EntryToolMenuItemClick();
    void EntryMultiMenuItemClick();
    void EntryUpMnuMenuItemClick();
    void EntryRepeatMenuItemClick();
    void EntryCopyMenuItemClick();
    void EntryCutMenuItemClick();
    void EntryDeleteMenuItemClick();
    void EntryMrkMenuItemClick();
    void EntryCopyAllMenuItemClick();
    void EntryCutAllMenuItemClick();
    void EntryDeleteAllMenuItemClick();
    void EntryInsertMenuItemClick();
    void EntryCopyMarkedFieldsMenuItemClick();
    void EntryDeleteMarkedFieldsMenuItemClick();
    void EntryUnselectMarkedFieldsMenuItemClick();
    void EntryCopyRecBufMenuItemClick();
    void EntryShowRecBufMenuItemClick();
    void EntryInsertRecBufMenuItemClick();
    void EntryFreeMenuItemClick();

    QMenu *EntryPopupMenu;
    QAction *EntryHelpMenuItem, *EntryToolMenuItem, *EntryMultiMenuItem, *EntryUpMnuMenuItem,
        *EntryRepeatMenuItem, *EntryCopyMenuItem, *EntryCutMenuItem, *EntryDeleteMenuItem,
        *EntryMrkMenuItem, *EntryCopyAllMenuItem, *EntryCutAllMenuItem, *EntryDeleteAllMenuItem,
        *EntryInsertMenuItem, *EntryCopyMarkedFieldsMenuItem, *EntryDeleteMarkedFieldsMenuItem,
        *EntryUnselectMarkedFieldsMenuItem, *EntryCopyRecBufMenuItem, *EntryShowRecBufMenuItem,
        *EntryInsertRecBufMenuItem, *EntryFreeMenuItem;
    // The situation of the last preparation.
    int EntryMenuSituation = 8;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TDisplayHook;
    void buildDisplay();
    void applyDisplaySettings();
    void showDisplay();
    void hideDisplay();
    void showDisplayOutput(const QString &text, bool rtf);
    void displayDoubleClick(const QPoint &at);
    void buildEntryMenu();
    bool handleMenuShortcut(QKeyEvent *event);
    void clickIfEnabled(QAction *item);
    void sendKeyToSituation(int key, Qt::KeyboardModifiers modifiers);
    void rebuildAfterRecordChange(int row);
    void buildToolPanel();
    void buildValueTools();
    void placeToolButton();
    // F2, Alt+F2, F3 and typing that opens the inline prompt: true when taken.
    bool toolKey(QKeyEvent *event);
    void cellEntered();
    TValueToolCall toolCall(int line) const;
    void memoTool(int line, const std::string &param);
    void tableInput(int firstRow, int line, const std::string &subWorksheet);
    void refillToLastOccurrence(int tag);
    void buildPages();
    TMyAdvStringGrid *makeGrid(int page);
    // The library's font (name and size) and the row height that goes with it.
    QFont libraryFont() const;
    void applyGridFont(TMyAdvStringGrid *grid);
    void setTabs();
    // Shows the page of the tab: the tab, the notebook, the editors' state.
    void showPage(int page);
    void hideCellEditors();
    void placeCellEditor();
    // The shown cell editor and its button over a part of the value cell
    // (the window's coordinates).
    void fitCellEditors(const QRect &rect);
    void setReadOnlyState();
    // The record cannot change (its state, the rights, the free-fields page).
    bool editorReadOnly() const;
    bool lineProtected() const;
    // The current line takes no text typed or pasted into its cell editor:
    // its values come only through its tool.
    bool editorRefusesText() const;
    void lockEditorsToTool();
    int currentLine() const;
    int currentOccurrence() const;
    // The editor stands for the current cell: shown, or hidden only while its
    // cell is scrolled out of sight.
    bool editorPlaced(const QWidget *editor) const;
    QString editorText() const;
    void setEditorText(const QString &text);
    // The cell and its editor take the record's value again (Esc).
    void restoreCellFromRecord();
    // The editor's text becomes the cell's, as a tool or a key command gives it.
    void cellEdited();
    // The editor changed its text by itself (typing, a paste, a drop, undo).
    void editorEdited();
    void radioClicked();
    // The key handler of the grids and the cell editors: true when it took the key.
    bool WSVarEditKeyDown(QKeyEvent *event);
    bool handleCtrlDigit(QKeyEvent *event);
    void openEditorMenu();
    void toggleMark(int row, bool extend);
    void repeatButtonClicked(int row);
    // Draws the occurrence number of a row of the grid pressed (-1: none).
    void pressNumberButton(TMyAdvStringGrid *grid, int row);
    void setDeleteButton(bool restore);
    bool saveRecord();
    void finish(int result);
    void exitWithQuestion(int exitResult);
    void statusHelpText(const QString &text);
    void toyTick();

    std::vector<TMyAdvStringGrid *> grids_;
    // Each grid's keeper of the cell editor over the shown part of its cell.
    std::vector<TCellEditorFollow *> follows_;
    TMyRadioGroup radio_;
    TWsPrivateValues *privateValues_ = nullptr;
    bool placing_ = false;
    bool finished_ = false;
    int marqueePos_ = 0;
    QString helpText_;
    int repeatRow_ = -1;
    TMyAdvStringGrid *repeatGrid_ = nullptr;
    // The pointer stayed over an occurrence number since the press.
    bool repeatPointerOver_ = false;
    int editorLine_ = -1;
    bool recordReadOnly_ = false;
    // The cell holds text the editor took by itself rather than a tool's value.
    bool cellTextFromEditor_ = false;
    QTextEdit *displayScratch_ = nullptr;
    QMetaObject::Connection focusWatch_;
    // The spell marking of the display (HTML page, rich text).
    THTMLSpellCheckerEx HTMLSpellCheckerEx1;
    TTntSpellCheckerEx TntSpellCheckerEx1;
    TDisplayHook *displayHook_ = nullptr;
    QWidget *menuComponent_ = nullptr;
    bool menuPictureLine_ = false; // the line the menu serves takes pictures
    TEntryMenuClient *tableMenuClient_ = nullptr;
    TEntryMenuClient *subfieldMenuClient_ = nullptr;
    int pendingSubfieldKey_ = 0; // a character typed into an empty mode-5 cell
};

// The library's one window, made by the first WsInit.
extern TWSForm *WSForm;

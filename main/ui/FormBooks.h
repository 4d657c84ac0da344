// The main window: the left (search) pane, the right (transfer) pane beside
// it, the link pane below them, the service tool bar and the Service menu.
// The window owns the state the workstation shares (TBooksState); its handlers
// are thin and call the logic of main/.
//
// The window's code is split by area: FormBooks.cpp (creation, showing,
// closing, colours and sizes), FormBooksLayout.cpp (the panes' controls),
// FormBooksMenus.cpp (menu, tool bars, timers), FormBooksStartup.cpp (the
// start-up), FormBooksPanes.cpp (the panes' databases). A new area of commands
// gets a file of its own (FormBooksLink.cpp, FormBooksMarks.cpp ...).
#pragma once

#include "main/BooksState.h"
#include "main/ChosenRecords.h"
#include "main/PaneFlcContext.h"
#include "main/Subsystems.h"
#include "main/UserPlugins.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <map>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QHeaderView;
class QKeyEvent;
class QPushButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QScrollBar;
class QSplitter;
class QTimer;
class QToolButton;
class TComboDropDownList;
class THSHintTntComboBox;
class TLabelForm;
class TLinkPaneView;
class TLinkPaneWidgets;
class TLoopSpeedButtonEx;
class TProgressDisplay;
class TMyAdvStringGrid;
class TReportMainWindow;
class TSearchItemTreeBox;
class TStatusPanels;
class TCataloguerHandover;
class THandoverWindowHost;

class TForm4;
class TFormFilial;
class TKKOLinkWidgets;
class TSetPrivateForm;

class TFormBooks : public QMainWindow {
    Q_OBJECT
public:
    // The splash form is brought to the front while the window is made, closed
    // by the start-up and shown again by the About command.
    explicit TFormBooks(TLabelForm *splash = nullptr, QWidget *parent = nullptr);
    ~TFormBooks() override;

    TBooksState &State() { return state_; }
    // The implementations of later subsystems (any may be null); the commands
    // of windows not handed over stay hidden.
    void SetSubsystems(const TSubsystems &subsystems);
    const TSubsystems &Subsystems() const { return subsystems_; }

    // True once the start-up timer's work has run to its end.
    bool Started() const { return started_; }

    // Menu and service tool bar.
    QMenu *MainMemuService;
    QMenu *MainMenuHelp;
    QAction *MenuServMnu, *MenuServOut, *MenuServGlob, *MenuServLink, *MenuServSetPriv,
        *MenuServReport, *N3, *MenuServLog, *ToolButtonInRdr, *MenuServAnalog, *MenuServElectro,
        *MenuServConv, *MenuServUPL, *MenuServImp, *N1, *N2;
    QFrame *ControlBarMain;
    QFrame *ToolBarService;
    QFrame *UserModeToolBar;
    QToolButton *ToolButtonMnu, *ToolButtonOut, *ToolButtonGlob, *ToolButtonLink,
        *ToolButtonSetPrive, *ToolButtonReport, *ToolButtonGlobMy, *ToolButtonLog, *ToolButtonTab,
        *ToolButtonAnal, *ToolButtonElectro, *ToolButtonConv, *ToolButtonTree, *ToolButtonXml,
        *ToolButton1, *ToolButtonCorr, *HelpToolButton;

    // The upper half: the left and right panes.
    QSplitter *SplitterMain;
    QWidget *MainPanel;
    QSplitter *Splitter1;

    // Left (search) pane.
    QWidget *PanelLeft;
    QWidget *PanelLeftTop;
    QLabel *LabelDbn1, *LabelSch1;
    THSHintTntComboBox *ComboBoxDbName1, *ComboBoxSchType1;
    QWidget *PanelForDic1;
    TMyAdvStringGrid *StrG1, *StrgTab;
    QWidget *PanelDictionScrollBar;
    QScrollBar *DictionScrollBar, *StrgTabScrollBar;
    TLoopSpeedButtonEx *DictionPrevButton, *DictionNextButton, *TabPrevButton, *TabNextButton;
    QWidget *PanelLeftBottom;
    QLabel *FindKeyLabel;
    QLineEdit *FindKeyEdit;
    QFrame *ToolBarLeft;
    QToolButton *ToolButtonLook1, *ToolButtonCorLeft, *ToolButtonSel, *ToolButtonNoSel,
        *ToolButtonMask, *ToolButtonMaskDic, *ToolButtonFindEDL, *ToolButtonLinkLikeThis,
        *ToolButtonMove;
    TStatusPanels *StatusBarLeft;

    // Right (transfer) pane.
    QWidget *PanelRight;
    QWidget *PanelRightTop;
    QLabel *LabelDbn2, *LabelSch2;
    THSHintTntComboBox *ComboBoxDbName2, *ComboBoxSchType2;
    QWidget *PanelForDic2;
    TMyAdvStringGrid *StrG2, *StrgTab2;
    QWidget *PanelDictionScrollBar2;
    QScrollBar *DictionScrollBar2, *StrgTab2ScrollBar;
    TLoopSpeedButtonEx *DictionPrevButton2, *DictionNextButton2, *TabPrevButton2, *TabNextButton2;
    QWidget *PanelRightBottom;
    QLabel *FindKeyLabel2;
    QLineEdit *FindKeyEdit2;
    QFrame *ToolBarRight;
    QToolButton *ToolButtonLook2, *ToolButtonCorRight, *ToolButtonSel2, *ToolButtonNoSel2,
        *ToolButtonMask2, *ToolButtonDel, *ToolButtonAdd;
    TStatusPanels *StatusBarRight;

    // Link pane.
    QWidget *PanelLink;
    QWidget *PanelForTopLink;
    QLabel *LabelLinkTop;
    THSHintTntComboBox *ComboBoxLink;
    QToolButton *LoopSBdbn;
    QLabel *LabelLinkTit, *LabelLinkTitDop;
    QLineEdit *EditFiltr;
    QHeaderView *HeaderKKO;
    QWidget *PanelForStrGLink;
    TMyAdvStringGrid *StrgLink, *StrgTabLink;
    QScrollBar *BriefRecScrollBar;
    QWidget *PanelDG2ScrollBar;
    QScrollBar *LinkScrollBar;
    TLoopSpeedButtonEx *LinkTabPrevButton, *LinkTabNextButton;
    QWidget *PanelLinkBottom;
    QWidget *PanelLinkKey;
    QLabel *Label1;
    QLineEdit *FindKeyLink;
    QFrame *PanelForTotal;
    QLabel *LabelPanelForTotalDBN;
    QProgressBar *ProgressBar1;
    QFrame *ToolBarIntrupt;
    QToolButton *ToolButtonIntRupt;
    QToolButton *SpeedButtonMove;
    QFrame *PanelForTotalLeft;
    QFrame *ToolBarLink;
    QToolButton *ToolButtonLookLink, *ToolButtonCorLink, *ToolButtonSelLink, *ToolButtonNoSelLimk,
        *ToolButtonMaskLink, *ToolButtonKum, *ToolButton693, *ToolButtonFilial, *ToolButtonBuf,
        *ToolButtonDelLink, *ToolButtonMove2;
    QWidget *PanelForBottomLink;
    TStatusPanels *StatusBarLink;

    // Hidden helpers other windows use.
    TMyAdvStringGrid *WorkGrid;
    QWidget *VarPanel;
    QListWidget *VarListBox;
    QLineEdit *TntEdit1;

    // Timers.
    QTimer *Timer1, *TimerScroll, *FindKeyEditTimer, *NextButtonTimer, *FindKeyLinkTimer,
        *ComboBoxTimer, *WebBrowserTimer;

    // Handlers.
    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void ApplyGridFontSize();
    void ComboBoxDbName1Change();
    void ComboBoxDbName2Change();
    void ComboBoxLinkChange();
    void MainPanelResize();
    void PanelLeftResize();
    void PanelLinkResize();
    void N2Click();

    // The two grids of a pane take the active colour, the other four the
    // window colour, and the pane becomes the active one.
    void ActivatePaneColours(int pane);

    // --- Reports (FormBooksReport.cpp) ---
    // The report window, modal, or brought to the front when already shown;
    // the tool button first gives it the kept sizes.
    void MenuServReportClick();
    void ToolButtonReportClick();
    // What the report window asks of the main window.
    TReportMainWindow *ReportMainWindow();
    // A pane whose database another window opened: its status bar, and for
    // the left pane its search types.
    void ShowReopenedPane(int pane);
    // --- end of reports ---

    // --- link pane: selection and refill, layout and totals, interrupt, key
    // field, further catalogue databases (FormBooksLink.cpp,
    // FormBooksLinkKey.cpp, FormBooksDbPanel.cpp) ---
    QLabel *LabelPanelForTotal; // the totals panel's caption
    QFrame *CntPanel;
    TMyAdvStringGrid *MNUStringGrid;
    QPushButton *OKBitBtn, *BitBtnCancel;
    // Selections of the left grids refill the link pane while this is on.
    bool LinkSelectionAttached = true;
    void StrG1SelectCell(TMyAdvStringGrid *sender, int column, int row);
    void TimerScrollTimer();
    // The refill for the left grid's current row; the further databases of
    // the list (or none).
    void FillLinkPane(TMyAdvStringGrid *grid, const TStringList *dbList);
    void ShowLinkTotals();
    // Shows or hides the link pane's edit button as the rights and the link
    // database say, kept for the refills (a special table hides it for its
    // own refill only).
    void showLinkEditButton(bool shown);
    // The same for the link pane's deletion button.
    void showLinkDeleteButton(bool shown);
    void ToolButtonIntRuptClick();
    void FindKeyLinkChange();
    void FindKeyLinkTimerTimer();
    // F6 retypes the key in the other keyboard layout and switches the system to
    // its next layout; true when the key was taken.
    bool FindKeyLinkKeyDown(QKeyEvent *event);
    void LoopSBdbnClick();
    void MNUStringGridMouseDown(int column, int row);
    bool MNUStringGridKeyDown(QKeyEvent *event);
    void OKBitBtnClick();
    void BitBtnCancelClick();
    void VarPanelResize();
    void CntPanelResize();
    // The link pane's widgets as its logic sees them, and the progress
    // display of long operations.
    TLinkPaneView &LinkPaneView();
    TProgressDisplay &ProgressDisplay();
    void LinkTabNextButtonClick();
    void NextButtonTimerTimer();
    void LinkTabPrevButtonClick();
    int BriefRecScrollBarScroll(int code, int position);
    void BriefRecScrollBarChange();
    void LinkScrollBarScroll(int position);
    bool StrgLinkKeyDown(int key);
    bool StrgTabLinkKeyDown(int key);
    bool StrgLinkMouseDown(int column, int row);
    bool StrgTabLinkMouseDown(int column, int row);
    void LoadLinkBriefForSort(int row, int column);
    // --- end of the link pane ---

    // --- provision commands and personal settings (FormBooksProvision.cpp) ---
    void ToolButtonKumClick();
    void ToolButton693Click();
    void ToolButtonFilialClick();
    void ToolButtonSetPriveClick();
    // The commands' dialogs: the program's instances, or the window's own.
    TForm4 &LiteratureDialog();
    TFormFilial &BranchDialog();
    TSetPrivateForm &PrivateSettingsDialog();
    // --- end of the provision commands ---

    // --- Panes area: search types, paging, keys, title sorts, painting
    // (FormBooksPanes.cpp, FormBooksPaging.cpp, FormBooksKeys.cpp).
    void ComboBoxSchType1Change();
    void ComboBoxSchType2Change();
    void PanelForDic1Resize();
    void PanelForDic2Resize();
    void StrgTabTopLeftChanged();
    void StrgTab2TopLeftChanged();
    int StrgTabScrollBarScroll(int code, int position);
    int StrgTab2ScrollBarScroll(int code, int position);
    int DictionScrollBarScroll(int code, int position);
    int DictionScrollBar2Scroll(int code, int position);
    void TabNextButtonClick();
    void TabPrevButtonClick();
    void DictionNextButtonClick();
    void DictionPrevButtonClick();
    void TabNextButton2Click();
    void TabPrevButton2Click();
    void DictionNextButton2Click();
    void DictionPrevButton2Click();
    void FindKeyEditChange();
    void FindKeyEditTimerTimer();
    void FindKeyEdit2Change();
    void StrgTab2SelectCell(int row);
    // Keys of the key fields and the grids; true when the key is consumed.
    bool FindKeyEditKeyDown(QLineEdit *edit, int key);
    bool StrgTabKeyDown(int key);
    bool StrgTab2KeyDown(int key);
    bool StrG1KeyDown(int key);
    bool StrG2KeyDown(int key);
    // Title clicks of the record tables (a press on row 0).
    void StrgTabMouseDown(int column, int row);
    void StrgTab2MouseDown(int column, int row);
    // The grid that loses the focus sets the record-source kind.
    void StrgTabLinkExit();
    void StrgTabExit();
    void StrG1Exit();
    void StrgTab2Exit();
    void StrG2Exit();
    void StrgLinkExit();
    // Mouse moves over the pane grids and the filter text (FormBooksHints.cpp):
    // the hint shows a text its cell or field cannot show whole, and over a
    // link row drawn from several databases the row's database.
    void StrG1MouseMove(int x, int y);
    void StrG2MouseMove(int x, int y);
    void StrgTabMouseMove(int x, int y);
    void StrgTab2MouseMove(int x, int y);
    void EditFiltrMouseMove(int x, int y);
    void StrgLinkMouseMove(int x, int y);
    void StrgTabLinkMouseMove(int x, int y);

    // --- Marks area: mark clicks, select all, clear marks, masks, refinement
    // (FormBooksMarks.cpp).
    void MarkGridMouseDown(TMyAdvStringGrid *grid, bool leftButton, int column, int row);
    // Panel 2 of a pane's status bar: the count, or nothing for 0 unless withZero.
    void ShowMarkCount(int pane, int count, bool withZero = false);
    void BitBtnSelClick();
    void BitBtnNoSelClick();
    void ToolButtonSel2Click();
    void BitBtnNoSel2Click();
    void BitBtnSelLinkClick();
    void BitBtnNoSelLinkClick();
    void BitBtnMaskClick();
    void BitBtnMask2Click();
    void BitBtnMaskLinkClick();
    void ToolButtonMaskDicClick();
    // --- end of the marks area

    // Linking (FormBooksLinking.cpp): the move command of ToolButtonMove,
    // ToolButtonMove2 and SpeedButtonMove, told apart by the sender.
    void BitBtnMoveClick(QObject *sender);

    // --- Viewer area: the navigator button, the panes' view commands and
    // double clicks (FormBooksViewer.cpp).
    QToolButton *ToolNavigator;
    QTimer *TimerDBLCLC;
    void ToolNavigatorClick();
    void ToolButtonLook1Click();
    void BitBtnLook2Click();
    void BitBtnLookLinkClick();
    // False when there was nothing to show (the viewer stays closed).
    bool ShowLeftPaneRecords();
    bool ShowRightPaneRecords();
    void StrG1DblClick(int row);
    void StrgTabDblClick(int row);
    void TimerDBLCLCTimer();
    void StrgTab2DblClick(int row);
    void StrgLinkDblClick(int row);
    void StrgTabLinkDblClick(int row);
    // After a double click the link table and the right term list keep
    // presses from their marks until TimerDbl fires.
    QTimer *TimerDbl;
    void StrG2DblClick(int row);
    void TimerDblTimer();
    bool MarkMouseDownAttached(const TMyAdvStringGrid *grid) const;

    // --- Service area: the table view, the log viewer, similar documents and
    // the service commands (FormBooksService.cpp).
    void ToolButtonBufClick();
    void ToolButtonLogClick();
    void ToolButtonLinkLikeThisClick();
    // New contingents for the right pane's discipline records, one record at a
    // time in the record viewer's edit mode (FormBooksAddContingent.cpp).
    void ToolButtonAddClick();
    void ToolButtonFindEDLClick();
    void ControlBarMainDblClick();
    // The main window activated while the report window is shown: the
    // report window comes to the front (FormBooksReport.cpp).
    void FormActivate();
    // "Выполнить пакетное задание" over the active pane's chosen records;
    // after a run the search pane comes back to where it was.
    void ToolButtonGlobMyClick();
    void N1Click();
    // "Связать с другими записями": the records chosen in the active pane go
    // to the record-linking window, which opens only when there are some;
    // after OK the panes show the links made.
    void ToolButtonLinkClick();
    // The same command after an edit, over the records the edit saved.
    void LinkEditedRecords();
    // The link pane's "Удаление данных в записи"; the link pane is the
    // active pane afterwards.
    void ToolButtonDelLinkClick();
    // --- end of the service area
    // --- grouped search items (FormBooksSearchTree.cpp) ---
    // Shown in place of ComboBoxSchType1 while the university database is open
    // in the left pane and its search items are grouped under headings.
    TSearchItemTreeBox *ComboBoxSchTree1;
    // An item chosen in the tree: the same search type chosen in ComboBoxSchType1.
    void ComboBoxSchTree1Choose(int item);
    // --- end of the grouped search items ---
    // --- hand-overs and user modes (FormBooksHandover.cpp, FormBooksPlugins.cpp) ---
    QLabel *PanelForOut;
    QTimer *TimerPanelForOut;
    QAction *UserModeToolItem;
    void ToolButtonCorrClick();
    void MenuServCorrClick() { ToolButtonCorrClick(); }
    void TimerPanelForOutTimer();
    void ToolButtonOutClick();
    void MenuServOutClick() { ToolButtonOutClick(); }
    void ToolButtonGlobClick();
    void LoadUserModes();
    void UserModeButtonClick(int tag);
    void UserModeToolItemClick();
    // The active pane as the window shows it: its grid, item prefix and current row.
    TPaneView ActivePaneView() const;
    TCataloguerHandover &CataloguerHandover() { return *handover_; }
    const std::vector<TUserModeEntry> &UserModes() const { return userModes_; }
    // --- end of the hand-over block ---

signals:
    // The start-up has ended (started or not: see Started()).
    void startupFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The combo boxes that choose the panes' databases and search types.
    std::array<QComboBox *, 6> choiceBoxes() const;
    // FormBooksLayout.cpp
    void createPanes();
    QWidget *createLeftPane();
    QWidget *createRightPane();
    QWidget *createLinkPane();
    void createHiddenHelpers();
    // FormBooksMenus.cpp
    void createMenus();
    void createServiceToolBar();
    void createTimers();
    // FormBooksStartup.cpp
    bool runLogin();
    void applySizes();
    bool readDatabaseList();
    void prepareGrids();
    void preparePaging();
    void openStartPanes();
    void applyAccessRights();
    void endStartup(bool started);
    // FormBooksLinking.cpp
    void connectLinking();
    // FormBooksAddContingent.cpp
    void connectAddContingent();
    // FormBooksPanes.cpp
    void showPaneDatabase(TStatusPanels *statusBar, const TEntryContext &pane);
    void fillSearchTypes(THSHintTntComboBox *combo, int pane);
    // The right pane's delete and add buttons by its current transfer item
    // (both hidden without one).
    void showRightItemButtons();
    // --- Panes area (FormBooksPanes.cpp, FormBooksPaging.cpp, FormBooksKeys.cpp).
    void createPaneViews();
    bool setTableMode(int pane);
    void setDictionaryMode(int pane, int item);
    void loadLinkTableWorksheet();
    // The link table's columns and their titles, from the columns in use.
    void showLinkColumns();
    void showAnalogueCommands();
    void leftSelectionChanged();
    // Positions the search pane's table or dictionary on the key; the
    // selection is made again when the first row changed. False when the
    // dictionary cannot be positioned (neither fast nor scrollable).
    bool locateSearchPane(const std::string &key);
    // Where the search pane stands: the first cell of the grid shown (the
    // dictionary's term, the table's first column) and the current row.
    struct TSearchPanePlace {
        QString FirstCell;
        int Row = 0;
    };
    TSearchPanePlace searchPanePlace() const;
    void returnSearchPane(const TSearchPanePlace &place);
    void scheduleLinkRefill(int interval);
    void emptyKeyEdit(QLineEdit *edit);
    bool tableKeyDown(TMyAdvStringGrid *grid, QScrollBar *scrollBar, TDictionContext &view,
                      QLineEdit *keyEdit, int key);
    bool termKeyDown(TMyAdvStringGrid *grid, QScrollBar *scrollBar, TDictionContext &view,
                     QLineEdit *keyEdit, int key);
    void showView(const TDictionContext &view);
    void reportViewError(TDictionContext &view);
    void sortTable(int pane, int column);
    // --- analogue window (FormBooksAnalog.cpp) ---
public:
    // The analogue and electronic-textbook buttons and menu items (the sender's
    // name tells the modes apart).
    void ToolButtonAnalClick(QObject *sender);

private:
    void createAnalogCommands();
    // --- end of the analogue window ---
    // --- Viewer area (FormBooksViewer.cpp).
    void createViewerCommands();
    void showViewer();
    // The marked-records window over the transfer pane's chosen records.
    void showChosenRecords(int kind);

public:
    // The transfer pane's data deletion over its chosen records.
    void ToolButtonDelClick();
    // The term of the search pane's current row (8-bit); empty while the
    // pane shows its table.
    std::string LeftCurrentTerm() const;

private:
    bool dblMouseDownAttached_ = true;
    // --- Service area (FormBooksService.cpp).
    void createServiceCommands();
    // The link-records command over the records an edit saved, or (null)
    // over the hand-over list or the active pane's choice.
    void linkRecords(const TStringList *edited);
    void showProvidedCommands();
    void parkButton(QToolButton *button, bool provided);
    QWidget *parking_ = nullptr;
    QList<QAction *> serviceItems_;
    std::map<QWidget *, QList<QWidget *>> barOrders_;
    std::map<QToolButton *, QWidget *> buttonBars_;
    // --- grouped search items ---
    void createSearchTree();
    void createPaneHints();
    // The start-up's grouping of the search items, and which of the two
    // controls shows the left search type.
    void groupSearchItems();
    void showSearchTree();
    // --- end of the grouped search items ---
    // The pane views' grid adapters, delegates and event filters (a child of the window).
    class TPaneWidgets *panes_ = nullptr;

    // --- link pane ---
    void createLinkPaneLogic();
    void createDatabasePanel();
    std::unique_ptr<TLinkPaneWidgets> linkView_;
    bool resizingLink_ = false;
    void createLinkPaging();
    void showLinkTableStep(bool previous, bool next);
    void beginLinkBriefMove();
    void setBriefBarPosition(int position);
    void showLinkBriefMove(int position);
    bool linkViewsOwnPaging() const;
    // --- end of the link pane ---

    // --- record editing ---
    void createRecordEditing();
    void ToolButtonCorLeftClick() { EditPaneRecordsOf(kLeftPane); }
    void ToolButtonCorRightClick() { EditPaneRecordsOf(kRightPane); }
    void ToolButtonCorLinkClick() { EditPaneRecordsOf(kLinkPane); }
    void EditPaneRecordsOf(int pane);
    // --- end of record editing ---
    // --- marks area ---
    void createMarks();
    TStatusPanels *marksStatusBar(int pane) const;
    void activateMarkedPane(int pane);
    void activateClickedPane(int pane);
    void showMoveButtons();
    void markRightRecordsOfTerm(TGridAccess &grid, int row, const std::string &prefix,
                                const std::string &db);
    void selectAllTable(int pane);
    void ensureMarksDialogs();
    void maskTable(int pane);
    // Empties the typed values (row 1) of the mask grids of a new search: the
    // search table's, the transfer table's and the link table's.
    enum TMaskRows { kSearchMaskRow = 1, kTransferMaskRow = 2, kLinkMaskRow = 4 };
    void emptyMaskRows(int rows);
    class TMarksWidgets *marks_ = nullptr;
    // --- end of the marks area
    // --- provision commands ---
    void createProvisionCommands();
    void computeProvisionTable(bool severalDatabases, TStringList &protocol);
    // The computed table's own scroll bar in place of the brief list's: one
    // position per row, disabled when every row is in view.
    void showProvisionScrollBar();
    void keepChosenLinkRowInView();
    void releaseProvisionView();
    void restoreLinkColumns();
    // Lays the provision header out over the table's columns as they are now:
    // the computed table's description, autumn and spring, or the current
    // values' one section.
    void layoutProvisionHeader();
    void updateCurrentValuesPaging();
    TKKOLinkWidgets *kkoView_ = nullptr;
    QPointer<TForm4> ownForm4_;
    QPointer<TFormFilial> ownFormFilial_;
    QPointer<TSetPrivateForm> ownSetPrivateForm_;
    // The link table's columns and row format, kept while the current values are shown.
    bool savedLinkView_ = false;
    std::string savedLinkRowFormat_;
    std::vector<TTableColumn> savedLinkColumns_;
    // --- end of the provision commands ---

    TBooksState state_;
    // The format-logic checks of the import and the curriculum read the current pane's database.
    TScopedFlcContext flcContext_{state_};
    TSubsystems subsystems_;
    // Reports (FormBooksReport.cpp): made there, so its deleter is too.
    std::shared_ptr<TReportMainWindow> reportMainWindow_;
    QPointer<TLabelForm> splash_;
    // Destroyed before the window's controls, whose events it filters.
    std::unique_ptr<TComboDropDownList> dropDownList_;
    bool started_ = false;
    bool keepSizes_ = false;
    bool shown_ = false;
    bool loginCancelled_ = false;

    // --- hand-overs and user modes ---
    void createHandoverControls();
    std::unique_ptr<THandoverWindowHost> handoverHost_;
    std::unique_ptr<TCataloguerHandover> handover_;
    std::vector<TUserModeEntry> userModes_;
    // --- end of the hand-over block ---
};

// The one main window, created first by the program.
extern TFormBooks *FormBooks;

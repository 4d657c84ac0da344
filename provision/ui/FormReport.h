// The report window ("Формирование отчетов"): the tree of reports on the
// left, the parameter grid of the selected report in the middle with its
// help below, the heading check boxes on the right, and the buttons that run
// the report and close the window.
//
// The window's code is split by area: FormReport.cpp (creation, layout, the
// tree and the heading check boxes, showing and closing), FormReportGrid.cpp
// (the parameter grid and its value editors), FormReportRun.cpp (running the
// report).
#pragma once

#include "provision/ReportEngines.h"
#include "provision/ReportHtmlTables.h"
#include "provision/ReportParams.h"
#include "provision/ReportProvisionCalc.h"
#include "provision/ReportRun.h"
#include "provision/ReportTree.h"
#include "provision/ui/ReportProgressBar.h"

#include "entry/ui/MyRadioGroup.h"

#include "common/IntList.h"
#include "common/StringList.h"

#include <QDialog>
#include <QList>
#include <memory>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class RtfTextEdit;
class TBooksState;
class TMyAdvStringGrid;

// What the report window asks of the main window.
class TReportMainWindow {
public:
    virtual ~TReportMainWindow() = default;
    // The text of cell (column 2, row 1) of the left pane's grid on show (UTF-8).
    virtual std::string LeftPaneKeyCell() = 0;
    // The report window opened another database in a pane: the main window shows it.
    virtual void PaneDatabaseOpened(int pane) = 0;
    // After a run put the left pane back on its database: the search type is
    // applied again and the key cell's text (UTF-8) goes into the key field.
    virtual void RestoreLeftPane(const std::string &keyCell) = 0;
    // Personal value n (1 to 9) as every editor of the program takes it, and
    // Ctrl+n's keeping of a value as personal value n.
    virtual QString PrivateValue(int n) = 0;
    virtual void StorePrivateValue(int n, const QString &value) = 0;
};

class TFormReport : public QDialog {
    Q_OBJECT
public:
    explicit TFormReport(TBooksState &state, QWidget *parent = nullptr);
    ~TFormReport() override;

    void SetMainWindow(TReportMainWindow *mainWindow) { mainWindow_ = mainWindow; }
    void SetEngines(const TReportEngines &engines);
    const TReportEngines &Engines() const { return engines_; }

    // The columns.
    QSplitter *PanelClient;
    QWidget *PanelTree;
    QLabel *PanelTreeTop;
    QTreeWidget *TreeView1;
    QWidget *PanelSelect;
    QFrame *PanelSelectTop;
    QLabel *PanelSelectTop1, *PanelSelectTop2;
    TMyAdvStringGrid *WSSStringGrid;
    QPlainTextEdit *MemoHelp;
    QWidget *PanelSort;
    QLabel *PanelSortTop;
    QFrame *PanelSortKvcat, *PanelSortVuz, *PanelSortRdr;
    // Heading check boxes of the catalogue, university and readers reports.
    QCheckBox *CheckFO, *CheckVO, *CheckFak, *CheckKaf, *CheckSpec, *CheckNapr, *CheckCycl,
        *CheckType, *CheckDisc, *CheckSpecDisc, *CheckGrif;
    QCheckBox *CheckBoxFOVuz, *CheckBoxVOVuz, *CheckBoxFakVuz, *CheckBoxCyclVuz, *CheckBoxKafVuz,
        *CheckBoxSpecVuz, *CheckBoxNaprVuz;
    QCheckBox *CheckBoxFORdr, *CheckBoxSemRdr, *CheckBoxFakRdr, *CheckBoxSpecRdr, *CheckBoxGrRdr;
    // The value editors over the grid's value cell.
    QWidget *WSSVarHost;
    QLineEdit *WSSVarEdit;
    QToolButton *WSSVarBitBtn;
    QWidget *WSSVarPanel;
    // The bottom.
    QFrame *PanelBottom;
    QLabel *PanelBottomCaption;
    QPushButton *BitBtn1, *BitBtn2, *BitBtnStop;
    QProgressBar *ProgressBar1;
    RtfTextEdit *PrintRichEdit;

    // Handlers.
    void FormShow();
    void TreeView1Change();
    void FormClose();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtnStopClick();
    void WSSStringGridSelectCell(int row);
    void WSSVarEditChange();
    void WSSVarBitBtnClick();
    void WSSVarEditDblClick();
    // A click on button index of the radio choice.
    void WSSVarMRGClick(int index);
    void PanelClientResize();

    // The stop flag of the HTML tables.
    unsigned char StopFlag = 0;

    // The selected node: its absolute index (-1 when none) and its report.
    int SelectedIndex() const { return selectedIndex_; }
    const TabRec &SelectedReport() const { return selected_; }
    const TIntList &HeadingFreeList() const { return headingFree_; }
    // The tree item of an absolute index (nullptr when none).
    QTreeWidgetItem *NodeAt(int index) const;
    int AbsoluteIndex(const QTreeWidgetItem *item) const;
    // The loaded selection worksheet.
    const TSelectionWorksheet &Worksheet() const { return worksheet_; }
    // The user node has been added in this program run, and its index.
    bool UserNodeAdded() const { return userNodeAdded_; }
    int UserNodeIndex() const { return userNodeIndex_; }
    // The speciality menu the HTML tables decode codes by, kept for the window's life.
    TStringList &SpecialityMenu() { return htmlTables_->SpecialityMenu(); }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class RunHost;

    // FormReport.cpp
    void createTree();
    void createGridColumn();
    void createSortColumn();
    void createBottom();
    void buildTree();
    void addUserNode();
    void enableHeadingGroups();
    QList<QCheckBox *> checkBoxes(THeadingGroup group) const;
    int sortPanelWidth() const;
    int treeNamesWidth() const;
    int gridLeastWidth() const;
    void fitTreeToNames();
    void layOutColumns(int clientWidth);
    // FormReportGrid.cpp
    void createValueEditors();
    void loadWorksheet(const std::string &database, const std::string &worksheet);
    void placeValueEditor();
    void placeRadioChoice(int row);
    bool radioChoiceShown() const;
    void hideValueEditors();
    bool valueEditorKey(QKeyEvent *event);
    void storePrivateValue(int n);
    void insertPrivateValue(const QString &value);
    void pickValue(int mode, const std::string &parameter, int depth);
    void distribute(const std::string &value);
    std::vector<QString> gridValues() const;
    void setGridValues(const std::vector<QString> &values);
    int currentRow() const;
    bool rowReadOnly(int row) const;
    // FormReportRun.cpp
    TReportQueryInput queryInput() const;

    TBooksState &state_;
    TReportMainWindow *mainWindow_ = nullptr;
    std::unique_ptr<TReportHtmlTables> htmlTables_;
    std::unique_ptr<TReportProvisionStore> provisionStore_;
    TReportEngines engines_;
    std::vector<TReportNode> nodes_;
    // The report of each node of the fixed table (by its row, 32 the user node).
    std::vector<TabRec> recs_;
    TIntList headingFree_;
    TabRec selected_;
    int selectedIndex_ = -1;
    bool readerNodesRemoved_ = false;
    bool userNodeAdded_ = false;
    int userNodeIndex_ = -1;
    TSelectionWorksheet worksheet_;
    std::vector<TParamRowCells> rowCells_;
    bool loadingGrid_ = false;
    bool editorAttached_ = true;
    TMyRadioGroup radio_;
    // The buttons are being filled: their click handler writes nothing.
    bool fillingRadio_ = false;
    std::unique_ptr<TReportProgressBar> progress_;
};

// The one report window, made at program start.
extern TFormReport *FormReport;

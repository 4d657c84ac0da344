// The import window: reads an XML, CSV or spreadsheet file into a grid, lets
// the user label its columns with fields and loads the rows as new records of
// the current pane's database.
#pragma once

#include "import/FieldTable.h"
#include "import/ImportGrid.h"
#include "import/ImportLoad.h"
#include "import/ImportUpdate.h"

#include <QDialog>
#include <QStringList>
#include <string>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;
class TBooksState;
class TEntryForms;
class TFormExcelFst;
class TImportGridModel;

class TFormXML : public QDialog {
    Q_OBJECT
public:
    // mainWindow: the window the record viewer of the preview is placed by.
    TFormXML(TBooksState &state, QWidget *mainWindow, QWidget *parent = nullptr);
    // The key dialog of the update comes from the entry forms; without them
    // the update's button stays hidden.
    void SetEntryForms(TEntryForms *forms);

    // Set by the caller before showing: the record type of new records and
    // the display format of the preview.
    std::string ImportRecordType;
    std::string ImportViewFormat;
    QString SourceFileName;

    QGroupBox *RadioGroup1;
    QWidget *MainPanel;
    QTableView *StringGridXml;
    QTableView *StringGridCsv;
    QWidget *PanelForExcel;
    QTableView *StringGridExcel;
    QLabel *LabelXML;
    QLabel *LabelCSV;
    QLabel *LabelExcel;
    QProgressBar *ProgressBar1;
    QPushButton *BitBtnOpen;
    QPushButton *BitBtnOk;
    QPushButton *BitBtnUpdate;
    QPushButton *BitBtnExit;
    // Stops a running read or update (before the update's next row); shown
    // only while one runs.
    QPushButton *BitBtnStop;
    QToolButton *BitBtnTable;
    QToolButton *ToolButtonLook;
    QToolButton *ToolButtonNoSel;
    QToolButton *BitBtnDelRow;
    QToolButton *ToolButtonClear;
    QToolButton *ToolButtonFullBr;
    QToolButton *VarBitBtn1;
    QMenu *MnuMetList;
    QCheckBox *CheckBoxFLC;
    QCheckBox *CheckBoxUpdif;
    TFormExcelFst *FormExcelFst;

    // The grid of a kind, and the current one (the first shown).
    TImportGridModel *Model(TImportKind kind) const;
    TImportKind CurrentKind() const;
    QTableView *CurrentView() const;
    // The chosen file type, -1 when none is chosen.
    int RadioIndex() const;
    void SetRadioIndex(int index);

    void RadioGroup1Click();
    void BitBtnOpenClick();
    void BitBtnOkClick();
    void BitBtnUpdateClick();
    void BitBtnExitClick();
    void ToolButtonNoSelClick();
    void BitBtnDelRowClick();
    void ToolButtonClearClick();
    void BitBtnTableClick();
    void ToolButtonLookClick();
    // Switches the label list between the worksheet's and the brief menu's.
    void ToolButtonFullBrClick();
    bool BriefLabelList() const { return !briefList_.empty(); }
    // Builds the label list when it is empty and shows it under the label cell.
    void VarBitBtn1Click();
    // Puts the chosen item's label into the current column's label cell.
    void MnuMetListClick(const QString &item);
    // The label list's items ("label - description").
    const QStringList &LabelItems() const { return labelItems_; }
    void GridMouseDown(TImportKind kind, int column, int row);

    // The last load's protocol and result (what the protocol window showed).
    const TLoadResult &LastLoad() const { return lastLoad_; }
    // The last update's protocol, follow-up tasks and MFNs.
    const TUpdateResult &LastUpdate() const { return lastUpdate_; }

    // While a read or an update runs, Escape and closing stop it instead of
    // closing.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // An error box (caption message `caption` + "!"); a local file's path.
    static void errorBox(const QString &text, int caption = 138);
    static std::string localName(const QString &path);
    void FormShow();
    QTableView *makeGrid(TImportKind kind, QWidget *parent, const char *name);
    void showGrid(TImportKind kind, const QString &path);
    void enableGridCommands(bool on);
    // A label typed into a cell editor reaches the grid before a command
    // reads the grid or reloads it (which would drop the open editor).
    void commitLabelEditors();
    void resetGrid(TImportKind kind);
    bool askAppend(TImportKind kind);
    void readXml();
    void readCsv();
    void readExcel();
    void beginRead();
    void endRead();
    TReadProgress readProgress();
    void progress(int percent);
    void hideProgress();
    void keepTables();
    void showProtocol(const QString &caption, const QStringList &lines);
    void widenColumns(QTableView *view);

    TBooksState &state_;
    QWidget *mainWindow_;
    QButtonGroup *radioButtons_;
    TImportGridModel *models_[3];
    QString firstCaption_;
    bool hasData_ = false;
    int rowOffset_ = 0;
    QStringList headerMenu_;
    TFieldTable table_;
    QString correspondenceName_;
    TStringList labelTexts_;
    QStringList labelItems_;
    void buildLabelList();
    void buildBriefLabelList();
    TStringList searchFormats(const std::string &database, const std::string &menu,
                              const std::string &keyField);
    void setRunning(bool on);
    TLoadResult lastLoad_;
    TUpdateResult lastUpdate_;
    TEntryForms *entryForms_ = nullptr;
    // The copy of [Main] NameListFldBrief: brief label list while not empty.
    std::string briefList_;
    // The key menu, read at the first lookup, emptied when a file is read or left.
    TStringList searchMenu_;
    bool running_ = false;
    bool stopRequested_ = false;
};

// The reformat window: the correspondence worksheet's grid (lent by the
// one-page worksheet dialog) on the left, a browser of the source records on
// the right; "Выполнить" converts a range of records in place by the values
// typed into the grid, keeps the import field selection table on the server
// and the typed values in the work folder.
#pragma once

#include "common/StringList.h"
#include "import/Reformat.h"

#include <QDialog>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class QWidget;
class RtfTextEdit;
class TBooksState;
class TMyAdvStringGrid;

class TFormTabConvert : public QDialog {
    Q_OBJECT
public:
    explicit TFormTabConvert(TBooksState &state, QWidget *parent = nullptr);
    ~TFormTabConvert() override;

    // Set by the opener before showing.
    std::string ConvertWorksheetName;
    std::string ConvertDatabaseName;
    std::string ImportListTitle; // 8-bit
    // The correspondence worksheet: its lines (as the pane keeps them) and the
    // lent grid whose rows hold the typed values.
    const TStringList *WorksheetLines = nullptr;
    TMyAdvStringGrid *WorksheetGrid = nullptr;

    QWidget *PanelTop;
    QLineEdit *Edit1, *Edit2;
    QWidget *PanelClient;
    QVBoxLayout *PanelClientLayout;
    QLabel *Panel3;
    QWidget *PanelRight;
    QLabel *Panel2;
    RtfTextEdit *DisplayRichEdit;
    QWidget *Panel1;
    QLineEdit *Edit3;
    QToolButton *ToolButton1, *ToolButton2;
    QWidget *PanelBottom;
    QProgressBar *ProgressBar1;
    QPushButton *BitBtnOK, *BitBtnNo;

    void FormShow();
    void ToolButton1Click();
    void ToolButton2Click();
    void Edit3Enter();
    void BitBtnOKClick();
    void BitBtnNoClick();

    // The source tags gathered from the records looked at.
    const std::set<int> &SourceTags() const { return sourceTags_; }
    int CurrentMfn() const { return currentMfn_; }
    // The grid's values by row (8-bit), as the work folder's text file keeps them.
    TStringList GridValues() const;
    // Each worksheet line's default entry becomes the value of its first grid
    // row, so that a window shown again shows what was typed.
    void ValuesToDefaults(TStringList &worksheetLines) const;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void loadPortion(int first, bool append);
    void showRecordAt(int position);
    void collectSourceTags(int mfn);
    std::vector<TReformatRow> gridRows() const;
    void saveImportTable(const TStringList &correspondence);
    void keepValues();
    void showProtocol(const TStringList &protocol);
    int maxShowPortion() const;

    TBooksState &state_;
    TStringList portion_;
    int position_ = 0;
    int currentMfn_ = 0;
    int lastMfn_ = 0;
    std::set<int> sourceTags_;
    bool running_ = false;
    bool stopRequested_ = false;
};

extern TFormTabConvert *FormTabConvert;

// The authority-file picker of the record-entry library: headings of an
// authority database chosen from its dictionary under a term prefix (the
// dictionary page, a window of rows over portions of three pages of terms
// with a back stack for scrolling up) or from a word search (the fragment
// page). SelectedTexts (display texts) and SelectedValues (values made by the
// value format) stay in step; the check marks of both grids follow
// SelectedTexts. OK returns the values one per line or joined by the result
// format (an "L" text is always a prefix).
#pragma once

#include "common/StringList.h"
#include "controls/HintComboBox.h"
#include "pickers/ui/ChosenListForm.h"

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTimer;
class TMyAdvStringGrid;
class TAthrForm;
class TAthrFullForm;

class TAthrSelForm : public TChosenListForm {
    Q_OBJECT
public:
    explicit TAthrSelForm(TAthrForm *picker);
    QPushButton *DicBitBtn;

    void DicBitBtnClick();

protected:
    const TStringList &ChosenTexts() const override;
    void ForgetChosen(int row) override;

private:
    TAthrForm *picker_;
};

class TAthrForm : public QDialog {
    Q_OBJECT
public:
    explicit TAthrForm(QWidget *parent = nullptr);

    // Set by the caller before each showing.
    std::string InputParam, ResultFormat;
    bool AllowMultiple = false;

    std::string LastParam, DbName, TermPrefix, HeadingType;
    std::string DisplayFormat, ValueFormat, KeyFormat;
    TStringList SelectedValues; // UTF-8; after OK the result
    TStringList SelectedTexts;  // UTF-8 display texts, in step with SelectedValues

    // The dictionary portion: terms (postings as object), one posting per
    // term ("MFN#tag#occurrence#..."), the records of the postings (wire
    // lines, MFN as object) and the current term's index.
    TStringList PortionTerms, PortionPostings, RecordCache;
    int PortionIndex = -1;
    // The back stack: the former first rows (text with MFN, status with
    // occurrence) and the field tag of each.
    TStringList PrevRowTexts, PrevRowStatus;
    std::vector<int> PrevRowTags;
    // The fragment results: sort keys (entry index as object), texts (MFN)
    // and statuses (occurrence).
    TStringList FragKeys, FragTexts, FragStatus;

    QTabWidget *AthrTabbedNotebook;
    QLabel *FragLabel;
    THSHintTntComboBox *FragComboBox;
    QPushButton *FragBitBtn;
    TMyAdvStringGrid *FragStringGrid, *TRMStringGrid;
    QToolButton *PrevTRMBitBtn, *NextTRMBitBtn;
    QLineEdit *KeyEdit;
    QTimer *KeyEditTimer;
    QPushButton *CompleteBitBtn, *SelectedBitBtn, *OKBitBtn, *CancelBitBtn;
    TAthrSelForm *AthrSelForm;
    TAthrFullForm *AthrFullForm;

    void FormActivate();
    void SyncGridMarks(TMyAdvStringGrid *grid);
    int GetCachedRecord(int mfn, TStringList &record) const;
    void KeyEditTimerTimer();
    void FillTermPage(const std::string &key);
    std::string SeekTerm(const std::string &key);
    std::string NextTerm();
    std::string CurrentPosting() const;
    void NextTRMBitBtnClick();
    void PrevTRMBitBtnClick();
    void FragBitBtnClick();
    // Chooses or unchooses a grid row (a click in column 0).
    void ToggleRow(TMyAdvStringGrid *grid, int row);
    // The full view of the current row's record.
    void CompleteBitBtnClick();
    void SelectedBitBtnClick();
    void OKBitBtnClick();
    void UpdateSelectedCaption();
    // Puts a key into KeyEdit whole (what the user types is held to 28
    // characters); its change starts the key search.
    void PutKey(const QString &key);
    // Empties KeyEdit without starting the key search.
    void ClearKeyEditQuietly();
    // The data rows of the dictionary grid that fit its height.
    void LayoutTermGrid();

public slots:
    // Cancel, Escape and closing the window: modal result 2.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool puttingKey_ = false; // PutKey is setting KeyEdit's text
    struct THeadingRow {
        QString Text;
        int Mfn = 0;
        QString Status;
        int Occurrence = 1;
        int Tag = 0;
    };
    THeadingRow headingFromPosting(const std::string &term);
    // From the term on, the first term under the prefix whose heading the
    // display format gives a text, with that heading in `heading`; empty past
    // the prefix's last term. A heading without a text is not listed: a blank
    // row cannot be told apart nor chosen, and the grid's marks stop at it.
    std::string shownTerm(std::string term, THeadingRow &heading);
    THeadingRow rowAt(int row) const;
    void setRow(int row, const THeadingRow &heading);
    void clearTermRows(int from);
    void readRecord(int mfn, TStringList &record) const;
    // The dictionary key of a row: by the key format, or the row's text (its
    // term without the prefix) when the key format is empty.
    std::string rowKey(const THeadingRow &heading) const;
    bool dictionaryKey(QKeyEvent *key, bool &emptyKey);
    void setCaption();
    void fillFragGrid();
};

extern TAthrForm *AthrForm;

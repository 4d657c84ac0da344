// "Уточнение запроса": narrows the records of the term selected in the main
// window's search pane. The user picks further search types of the same
// database, double-clicks their terms into filter rows, counts the combined
// expression and applies it. The logic lives in TQueryRefinement; the window
// shows it and feeds it the user's choices. Configured through its fields,
// shown modally (always with result 2), read afterwards.
#pragma once

#include "common/StringList.h"
#include "main/DictionView.h"
#include "main/QueryRefinement.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QToolButton;
class TGridAdapter;
class TMyAdvStringGrid;

class TFormComplSch : public QDialog {
    Q_OBJECT
public:
    explicit TFormComplSch(QWidget *parent = nullptr);
    ~TFormComplSch() override;

    QGroupBox *GroupBox1, *GroupBox2, *ComplDictionBox;
    QPlainTextEdit *MemoQuery, *MemoText;
    QListWidget *ListBoxFiltr, *ListBoxFiltrText, *SearchTypeListBox;
    QWidget *PanelForCat;
    QLabel *Label1, *Label2, *LabelSave, *LabelSch1, *FindKeyLabel, *LabelNumbQuery,
        *LabelNumbQuery1;
    QCheckBox *CheckBoxYes, *CheckBoxNo, *CheckBoxZVD, *CheckBoxF;
    QComboBox *ComboBoxSave;
    QLineEdit *ComplVarEdit, *FindKeyEdit;
    QToolButton *ComplVarBitBtn;
    TMyAdvStringGrid *StrGFiltr;
    QScrollBar *DictionScrollBar;
    QToolButton *TabPrevButton, *TabNextButton;
    QPushButton *BitBtnClear, *BitBtnRun, *BitBtnDo, *BitBtnCansel;

    // Set by the caller: the database of the current pane, the search types
    // of the search pane (names, prefixes in 8-bit, menu names), the index
    // selected, [Display] FiltrRdrInKO, [MAIN] ShowMes, [Main] DictionPortion.
    std::string Database;
    QStringList SearchTypeNames;
    TStringList SearchTypePrefixes, SearchTypeMenus;
    int SearchTypeIndex = 0;
    bool LinkFilterOn = false;
    bool ShowMessages = true;
    int DictionPortion = 3;
    // Lines of the search pane's hit list that an applied count replaces.
    int HitListLines = 0;
    // Reads a menu file of the database (path code 10); the server files by default.
    std::function<bool(const std::string &, const std::string &, TStringList &)> ReadMenu;
    // Clears the search pane's marks (the main window's clear-marks command).
    std::function<void()> ClearSearchMarks;

    // The refinement itself: BaseQuery and BaseQueryText are set by the caller;
    // FiltrExpr and CountAnswer are read after the window closes.
    TQueryRefinement Refine;
    // The UTF-8 expression of this opening's last count when it found records
    // (the refined query); empty otherwise.
    TSearchQuery RefinedQuery;
    // Filled by BitBtnDo: whether to hand the count over, and the note above the link pane.
    bool Applied = false;
    QString AppliedNote;

    void SearchTypeListBoxClick(int index);
    void ComplVarBitBtnClick();
    void ComplVarEditChange();
    void StrGFiltrDblClick();
    void BitBtnRunClick();
    void ComboBoxSaveChange(int index);
    void BitBtnClearClick();
    void BitBtnDoClick();
    void BitBtnCanselClick();
    void FindKeyEditChange(const QString &text);
    void DictionScroll(int code);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape does what the Cancel button does.
    void reject() override { BitBtnCanselClick(); }
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void showState();
    void showCount();
    void fitDictionRows();
    void copyScrollBar();
    void clearFindKey();
    int listRowsHeight() const;

    std::unique_ptr<TGridAdapter> adapter_;
    TDictionContext view_;
    TStringList marked_;
    QString captionAtCreate_;
    bool quiet_ = false;
};

extern TFormComplSch *FormComplSch;

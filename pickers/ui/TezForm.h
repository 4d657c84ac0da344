// The thesaurus picker of the record-entry library: terms of the thesaurus
// "TEZ" chosen from a word search (the fragment page) or from the hierarchy
// of broader and narrower terms read branch by branch (the tree page).
// SelectedValues, the chosen terms in upper case in the order chosen, is the
// one source of every tick; OK returns them one per line or joined by the
// result format (an "L" text is always a prefix).
#pragma once

#include "common/StringList.h"
#include "controls/HintComboBox.h"
#include "pickers/ui/ChosenListForm.h"

#include <QDialog>
#include <QIcon>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TMyAdvStringGrid;
class TTezForm;
class TTezFullForm;

class TTezSelForm : public TChosenListForm {
    Q_OBJECT
public:
    explicit TTezSelForm(TTezForm *picker);
    QPushButton *TezTreeBitBtn;

    void TezTreeBitBtnClick();

protected:
    const TStringList &ChosenTexts() const override;
    void ForgetChosen(int row) override;

private:
    TTezForm *picker_;
};

class TTezForm : public QDialog {
    Q_OBJECT
public:
    explicit TTezForm(QWidget *parent = nullptr);

    // Set by the caller before each showing.
    std::string ResultFormat;
    bool AllowMultiple = true;
    TStringList SelectedValues; // UTF-8, upper case; after OK the result
    TStringList FragTerms;

    QTabWidget *TezTabbedNotebook;
    THSHintTntComboBox *FragComboBox;
    QPushButton *FragBitBtn;
    TMyAdvStringGrid *FragStringGrid;
    QTreeWidget *TezTreeView;
    QLabel *KeyLabel;
    QLineEdit *KeyEdit;
    QPushButton *CompleteBitBtn, *TezTreeBitBtn, *SelectedBitBtn, *OKBitBtn, *CancelBitBtn;
    TTezSelForm *TezSelForm;
    TTezFullForm *TezFullForm;

    void FragBitBtnClick();
    // Reads a node's narrower terms when it holds only the placeholder (the
    // top level without a node); false when a request runs.
    bool ExpandNode(QTreeWidgetItem *node);
    void ReloadTree();
    void LocateTermInTree(int mfn);
    void SyncGridMarks();
    void SyncTreeChecks();
    // Chooses or unchooses a term (a grid row's or a node's).
    void ToggleGridRow(int row);
    void ToggleNode(QTreeWidgetItem *node);
    // Chooses (chosen true) or unchooses a term; false when a second term
    // is refused because only one may be chosen.
    bool SetChosen(const std::string &term, bool chosen);
    void TezTreeBitBtnClick();
    // The full view of the current row's or node's term.
    void CompleteBitBtnClick();
    void SelectedBitBtnClick();
    void OKBitBtnClick();
    void UpdateSelectedCaption();
    void KeyEditChange();

    static int NodeMfn(const QTreeWidgetItem *node);
    QTreeWidgetItem *NodeOfTerm(const QString &term) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormActivate();
    bool choose(const std::string &term);
    void updateTreeButton();
    // After a left click on the notebook's tabs: the key edit emptied
    // quietly, and the focus to it (to the combo box on a fragment page
    // whose current row has no term).
    void notebookClicked();
    bool gridRowChoosable(int row) const;

    QIcon branchIcon_, leafIcon_;
};

extern TTezForm *TezForm;

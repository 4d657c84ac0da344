// The rubricator picker of the record-entry library: rubrics chosen from a
// tree read level by level as its nodes open, from fragment searches and from
// the see-also lists of rubrics. Every tick goes into one selection (the
// selection dialog's list); the tree, the fragment list and the see-also list
// show the ticks of what is selected. OK returns the selected rubrics'
// display texts (code, blank, name) in the order they were ticked.
#pragma once

#include "pickers/ui/RubDialogs.h"

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TMultiRubForm : public QDialog {
    Q_OBJECT
public:
    explicit TMultiRubForm(QWidget *parent = nullptr);

    // Set by the caller before each showing (default "HELP").
    std::string RubricatorDatabase = "HELP";

    QTabWidget *RubTabbedNotebook;
    QPushButton *RubRunBitBtn, *SelectedBitBtn, *RubExitBitBtn;
    // Fragment page.
    QLabel *RubFragLabel;
    QListWidget *RubFragCheckListBox;
    QPushButton *FragEnterBitBtn, *FragSeeAlsoBitBtn, *FragTreeBitBtn;
    // Tree page: every node carries its rubric's code and MFN; a node not
    // read yet has one placeholder child "@".
    QTreeWidget *RubTreeView;
    QToolButton *TreeUpDownBitBtn;
    QPushButton *TreeSeeAlsoBitBtn, *TreeInitBitBtn;
    QLabel *FindKeyLabel;
    QLineEdit *FindKeyEdit;

    TRubFragForm *RubFragForm; // the library's one key-terms dialog, not owned
    TRubSelectForm *RubSelectForm;
    TRubSeeAlsoForm *RubSeeAlsoForm;

    void TreeInitBitBtnClick();
    // Reads a node's sub-rubrics when it holds only the placeholder; false
    // when a request runs.
    bool ExpandNode(QTreeWidgetItem *node);
    void LocateRubric(const std::string &code);
    void SyncTreeChecks();
    // Ticks or unticks a tree node's rubric, as a click on its box.
    void ToggleNode(QTreeWidgetItem *node);
    // Runs a fragment search for the key terms (UTF-8), as after the key
    // terms dialog.
    void RunFragmentSearch(const QString &keys);
    void FragEnterBitBtnClick();
    void FragSeeAlsoBitBtnClick();
    void FragTreeBitBtnClick();
    void TreeSeeAlsoBitBtnClick();
    void TreeUpDownBitBtnClick();
    void RubRunBitBtnClick();
    void SelectedBitBtnClick();
    void UpdateSelectedCaption();

    QTreeWidgetItem *NodeOfCode(const std::string &code) const;
    static std::string NodeCode(const QTreeWidgetItem *node);
    static int NodeMfn(const QTreeWidgetItem *node);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormActivate();
    void addHits(QTreeWidgetItem *parent, const std::string &code);
    void syncFragmentTick(int mfn, bool ticked);
    void fragmentItemChanged(QListWidgetItem *item);

    std::string treeDatabase_;
    bool filling_ = false;
};

extern TMultiRubForm *MultiRubForm;

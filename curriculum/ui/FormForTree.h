// The curriculum editor "Учебный план": one tree per form of study (faculty →
// semester → speciality → discipline) and the department tree, the four
// reference lists with incremental search, the student counts of the selected
// node and the commands that add faculties, departments, semesters and
// specialities. The trees' loaders, the counts and the record makers are the
// logic of curriculum/; the window only shows their results.
#pragma once

#include "curriculum/CurriculumChanges.h"
#include "curriculum/CurriculumDeletion.h"
#include "curriculum/CurriculumDisciplines.h"
#include "curriculum/StudentCounts.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBooksState;
class TFormListBoxMove;
class TEntryForms;
class TRecordViewer;

class TFormForTree : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPageCount = 10;

    TFormForTree(TBooksState &state, QWidget *parent = nullptr);
    ~TFormForTree() override;

    // The parameter dialogs and the record viewer; either may be null, and
    // then the commands that need it are hidden.
    void SetEntryForms(TEntryForms *forms);
    void SetViewer(TRecordViewer *viewer);
    // Shows the batch-job window modally over the job the batch state holds
    // (prepared by PrepareBatchJob); its result. Without it no job runs.
    using BatchJobRunner = std::function<int()>;
    void SetBatchJobRunner(BatchJobRunner runner) { runBatchJob_ = std::move(runner); }
    // Shows the protocol of a change with the caption; by default in the
    // protocol window, then written to the operation log as logText.
    using ProtocolPresenter = std::function<void(const QString &caption, const QStringList &lines,
                                                 const QString &logText)>;
    // An empty log text writes the entry under message number 1.
    void SetProtocolPresenter(ProtocolPresenter presenter) {
        presentProtocol_ = std::move(presenter);
    }

    // The reference menus in memory (8-bit pairs).
    TCurriculumMenus Menus;
    // Told the file name after the editor stored one of its reference menus,
    // so that the reference-list editor reads that file again.
    std::function<void(const std::string &fileName)> OnMenuStored;
    // One form-of-study code (UTF-8, upper case) per page in use.
    TStringList FormsOfStudy;
    int FormPageCount = 0;
    // Read when the database has no faculty records.
    TStringList DictionaryFaculties;
    TCurriculumMarks Marks;
    // Cleared after the main window's own changes of curriculum records, so
    // that the next show reads every list and tree again.
    bool CurriculumTreesLoaded = false;
    bool DepartmentTreeLoaded = false;
    std::string TransferForm;
    std::string TransferFaculty;
    // The department of the disciplines staged (8-bit).
    std::string TransferDepartment;
    // On while ListBoxSpec lists specialities, off for directions.
    bool SpecialityMode = true;

    // Captions the pages from FormsOfStudy (names of FormOfStudyMenu), shows
    // as many as are in use, activates the page; the number shown.
    int SetupTreePages(int activePage);
    // Reloads the faculties of one page, or of every page in use (index < 0).
    void LoadFacultyTrees(int pageIndex);
    void LoadDepartmentTree();
    // Fills the list of the transfer button (BitBtnMoveFak ...) from its menu.
    bool FillReferenceListBox(QPushButton *button, bool codeFirst, bool specialityMode);

    // The record a tree item carries; null for a placeholder.
    const TCurriculumNode *NodeOf(const QTreeWidgetItem *item) const;
    QTreeWidget *CurrentTree() const;
    std::string CurrentForm() const;

    // Controls, by the names the tests and the screenshots use.
    QSplitter *Splitter1;
    QWidget *Panel2;
    QTabWidget *PageControlLeft;
    QWidget *TabSheetLeftFak;
    QWidget *TabSheetLeftKaf;
    QTabWidget *PageControl1;
    QTreeWidget *PageTrees[kPageCount];
    QWidget *PanelBotTree;
    QWidget *PanelBotTreeKaf;
    // The tool bar: a row of tool buttons that moves between the two left pages.
    QWidget *ToolBar1;
    QToolButton *ToolButtonNewFak;
    QToolButton *ToolButtonNewSem;
    QToolButton *ToolButtonNewSpec;
    QToolButton *ToolButtonNewKaf;
    QToolButton *ToolButtonDel;
    QToolButton *ToolButtonEntRdr;
    QToolButton *ToolButtonLook;
    QToolButton *ToolButtonLookSel;
    QToolButton *ToolButtonNoSelFak;
    QToolButton *ToolButtonNewDisc;
    QTreeWidget *TreeViewKaf;
    QTabWidget *PageControlRight;
    QWidget *TabSheet21;
    QWidget *TabSheet22;
    QWidget *PanelBotKaf;
    QPushButton *NoSelBitBtn;
    QPushButton *BitBtnLook;
    QPushButton *BitBtnMoveDiscKaf;
    QWidget *Panel21;
    QWidget *Panel24;
    QListWidget *ListBoxFak;
    QListWidget *ListBoxSpec;
    QListWidget *ListBoxDisc;
    QListWidget *ListBoxKaf;
    QLabel *PanelHeadFak;
    QLabel *PanelHeadSpec;
    QLabel *PanelHeadDisc;
    QLabel *PanelHeadKaf;
    QLineEdit *KeyFakEdit;
    QLineEdit *KeySpecEdit;
    QLineEdit *KeyDiscEdit;
    QLineEdit *KeyKafEdit;
    QPushButton *BitBtnMoveFak;
    QPushButton *BitBtnMoveSpec;
    QPushButton *BitBtnMoveDisc;
    QPushButton *BitBtnMoveKaf;
    QPushButton *SpeedButtonSpec;
    QLabel *Label1;
    QLabel *LabelNumbStud;
    QLabel *Label3;
    QPushButton *BitBtnExit;

    // Handlers.
    void PageControlLeftChange();
    void PageControlRightChange();
    void PageControl1Change();
    void TreeView11Click();
    void TreeViewKafClick();
    void KeyFakEditChange(QLineEdit *edit);
    void ToolButtonNewFakClick();
    void ToolButtonNewKafClick();
    void ToolButtonNewSemClick();
    void ToolButtonNewSpecClick();
    void ToolButtonDelClick();
    void ToolButtonEntRdrClick();
    // The numbers-of-students window (made on first use).
    class TFormEntryTab *EntryTab();
    void TreeView11DblClick();
    void ToolButtonLookClick();
    void BitBtnLookClick();
    void ToolButtonNoSelFakClick();
    void NoSelBitBtnClick();
    // Disciplines.
    void ToolButtonNewDiscClick();
    void BitBtnMoveDiscKafClick();
    void OpenBatchJobForDiscipline(int mfn);
    // The transfers from the reference lists and the staging window.
    void BitBtnMoveFakClick(QPushButton *button);
    void ToolButton2Click();
    void ListBoxDblClick(QListWidget *list);
    void ToolButtonLookSelClick();
    void PanelHeadClick(QLabel *heading);
    void SpeedButtonSpecClick();
    // The staging window (made with the editor).
    TFormListBoxMove *FormListBoxMove;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A refusal: an error box, and nothing changes.
    static void refuse(const QString &text);
    void createControls();
    QWidget *createListPanel(QListWidget *&list, QLineEdit *&edit, QPushButton *&button,
                             const QString &objectSuffix, const QString &title);
    TTreeContext treeContext() const;
    TChangeContext changeContext();
    // Shows a deletion's protocol under "УПЛ: Удаление данных" and logs it; a
    // refused request is shown in a box and logged as where the deletion stopped.
    void presentDeletion(const std::string &operation, const TDeletionProtocol &protocol);
    void addNodes(QTreeWidget *tree, QTreeWidgetItem *parent, std::vector<TCurriculumNode> nodes);
    QTreeWidgetItem *addPlaceholder(QTreeWidgetItem *parent);
    void expandItem(QTreeWidgetItem *item);
    void collapseItem(QTreeWidgetItem *item);
    void markChanged(QTreeWidgetItem *item);
    void hideStudentLabels();
    void fitToTexts();
    void updateLookSel();
    void present(const QString &heading, const TStringList &protocol);
    // The subfield dialog over field 1 of a new record, which holds the value
    // proposed (the value as it comes in) and after OK the answers; with next,
    // its "Дальше" button answers in the place of OK.
    bool editParameters(const std::string &worksheet, const QString &caption, std::string &value,
                        bool next = false);
    void showViewer(int mfn, const TSearchQuery &query);
    // The list's transfer button, and the reverse.
    QPushButton *transferButtonOf(const QListWidget *list) const;
    QListWidget *listOf(const QPushButton *button) const;
    // The transfers of one list entry and of the staged entries; protocols 8-bit.
    void transferFaculty(QListWidgetItem *entry, const std::string &form);
    // The disciplines to the department (UTF-8), once per cycle of cycles.
    bool transferDisciplines(const std::vector<TDisciplineItem> &items,
                             const std::string &department, const std::string &cycles,
                             const std::string &field6, TStringList &protocol, QString &caption);
    // The cycles and field-6 value of transferred disciplines ("MoveDisc"); false on Cancel.
    bool askDisciplineParameters(const QString &caption, std::string &cycles, std::string &field6);
    bool transferSpecialities(QListWidgetItem *entry, TStringList &protocol);
    bool transferDepartment(QListWidgetItem *entry, TStringList &protocol);
    // The staged faculties, each to its maker; false when no entry was one.
    bool stagedFaculties(TStringList &protocol);
    void stagedDepartments(TStringList &protocol);
    // The staged specialities to every marked semester; false, with nothing
    // done, when no semester is marked.
    bool stagedSpecialities(TStringList &protocol, QString &caption);
    // Collapses every node of the level (0 the roots), dropping their children.
    void collapseLevel(QTreeWidget *tree, int level);
    void refillList(QPushButton *button);
    // After a department was added to a faculty of the form: the form gets a
    // page when it has none, the faculties of its page are read again, the
    // department list is refilled and the next show reads every tree again.
    void departmentAdded(const std::string &form);
    // The list's search edit enabled while the list is longer than its height.
    void updateKeyEdit(QListWidget *list);

    int pageOfForm(const std::string &form) const;

    TBooksState &state_;
    TEntryForms *entryForms_ = nullptr;
    TRecordViewer *viewer_ = nullptr;
    ProtocolPresenter presentProtocol_;
    // Keeps the last speciality's number between clicks; its settings are
    // read again at every click.
    TStudentCounter counter_;
    // Node records stay while the window exists; tree items hold their index.
    std::vector<std::unique_ptr<TCurriculumNode>> nodes_;
    // Set while the window itself changes items, so that no mark follows.
    bool filling_ = false;
    BatchJobRunner runBatchJob_;
    // Per list (faculties, specialities, disciplines, departments): code first.
    bool codeFirst_[4] = {false, false, false, false};
    int lastPage_ = 0;
    class TFormEntryTab *entryTab_ = nullptr;
};

// The curriculum editor, created by the start-up.
extern TFormForTree *FormForTree;

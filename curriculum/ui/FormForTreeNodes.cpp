// The curriculum window's trees: loading, opening and closing nodes, marks,
// the student counts of the selected node and the record viewer.
#include "curriculum/ui/FormForTree.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"
#include "main/Subsystems.h"
#include "main/WorkstationSettings.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Item data role that holds a node's index into nodes_. Placeholder children store -1 in it, so
// NodeOf returns null for them.
constexpr int kNodeRole = Qt::UserRole;

// The pictures of the node images.
QIcon nodeIcon(const QStyle *style, int image) {
    // Any image code not listed here, including negative ones, gets the plain file icon.
    switch (image) {
    case kImageDepartment:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case kImageFaculty:
        return style->standardIcon(QStyle::SP_DirIcon);
    case kImageSemester:
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    case kImageSpeciality:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    default:
        return style->standardIcon(QStyle::SP_FileIcon);
    }
}

} // namespace

// Built anew on each call, so a change to the settings reaches the next read. Menus and Marks are
// passed as pointers to this form's own members, so the context must not be kept past the form's
// life.
TTreeContext TFormForTree::treeContext() const {
    TTreeContext ctx;
    ctx.Db = state_.Settings.Text(Key("NameVUZ"));
    ctx.Menus = &Menus;
    ctx.Marks = &Marks;
    ctx.DiscInTreePft = state_.Settings.Text(Key("DiscInTreePft"));
    return ctx;
}

// Returns null for a null item, for role data that is not an integer, for the -1 of a placeholder
// and for any index outside nodes_. Callers can therefore test the result alone before using the
// node.
const TCurriculumNode *TFormForTree::NodeOf(const QTreeWidgetItem *item) const {
    if (!item)
        return nullptr;
    bool ok = false;
    const int index = item->data(0, kNodeRole).toInt(&ok);
    if (!ok || index < 0 || index >= static_cast<int>(nodes_.size()))
        return nullptr;
    return nodes_[static_cast<std::size_t>(index)].get();
}

// A blank child whose only job is to give a closed node its expand arrow. expandItem and
// collapseItem delete it again through takeChildren.
QTreeWidgetItem *TFormForTree::addPlaceholder(QTreeWidgetItem *parent) {
    auto *placeholder = new QTreeWidgetItem(parent, QStringList{QStringLiteral(" ")});
    placeholder->setData(0, kNodeRole, -1);
    return placeholder;
}

// Each node is moved into nodes_, which owns it. Its index is the size of nodes_ before the push:
// with 3 stored nodes, the first new one gets index 3. These indices stay valid as long as nodes_
// only grows. filling_ stays true for the whole loop, so the setCheckState calls here are not
// taken by markChanged as user marks.
void TFormForTree::addNodes(QTreeWidget *tree, QTreeWidgetItem *parent,
                            std::vector<TCurriculumNode> nodes) {
    filling_ = true;
    for (TCurriculumNode &node : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(node.Label));
        item->setIcon(0, nodeIcon(style(), node.Image));
        // A negative StateImage means the node has no check box at all. markChanged and the
        // clear-marks loops skip such nodes.
        if (node.StateImage >= 0)
            item->setCheckState(0, node.StateImage == kStateMarked ? Qt::Checked : Qt::Unchecked);
        if (node.Expandable)
            addPlaceholder(item);
        item->setData(0, kNodeRole, static_cast<int>(nodes_.size()));
        nodes_.push_back(std::make_unique<TCurriculumNode>(std::move(node)));
    }
    filling_ = false;
}

// A negative pageIndex reloads every form page from 0 to FormPageCount-1, capped at kPageCount.
// For example, -1 with FormPageCount 3 clears and fills pages 0, 1 and 2. A page beyond
// FormsOfStudy gets an empty form. The wait cursor is set once and restored once, and no path in
// between returns early.
void TFormForTree::LoadFacultyTrees(int pageIndex) {
    const TTreeContext ctx = treeContext();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (FacultyRecordsExist(ctx.Db)) {
        const int first = pageIndex < 0 ? 0 : pageIndex;
        const int last = pageIndex < 0 ? FormPageCount - 1 : pageIndex;
        for (int page = first; page <= last && page < kPageCount; ++page) {
            PageTrees[page]->clear();
            const std::string form = page < FormsOfStudy.Count() ? FormsOfStudy[page] : "";
            addNodes(PageTrees[page], nullptr, LoadFacultyNodes(ctx, form));
        }
    } else {
        // The roots of the current page from the dictionary; cleared first, so
        // that a second load does not repeat them.
        const int page = pageIndex < 0 ? PageControl1->currentIndex() : pageIndex;
        // currentIndex() is -1 when the tab widget has no current page. That case falls back to
        // tree 0.
        QTreeWidget *tree = PageTrees[page < 0 ? 0 : page];
        tree->clear();
        addNodes(tree, nullptr,
                 LoadDictionaryFacultyNodes(ctx, CurrentForm(), DictionaryFaculties));
    }
    QApplication::restoreOverrideCursor();
}

// The tree is rebuilt from scratch. The clear-discipline-marks button is hidden after each reload,
// and markChanged shows it again once a discipline is marked.
void TFormForTree::LoadDepartmentTree() {
    TreeViewKaf->clear();
    addNodes(TreeViewKaf, nullptr, LoadDepartmentNodes(treeContext()));
    NoSelBitBtn->hide();
    DepartmentTreeLoaded = true;
}

// Children are read lazily at every opening: the node's kind picks the reader, and the loaded
// children replace the placeholder.
void TFormForTree::expandItem(QTreeWidgetItem *item) {
    const TCurriculumNode *node = NodeOf(item);
    if (!node)
        return;
    QTreeWidget *tree = item->treeWidget();
    // Signals are blocked so that closing the item does not reach collapseItem. The placeholder
    // therefore stays, and the next opening tries the read again.
    if (IsRequestInProgressMy()) {
        // Closed again with its placeholder, so that it can be opened (and
        // its children read) once the request is over.
        const QSignalBlocker block(tree);
        item->setExpanded(false);
        return;
    }
    const TTreeContext ctx = treeContext();
    std::vector<TCurriculumNode> children;
    const TCurriculumNode copy = *node;
    switch (copy.Kind) {
    case TNodeKind::Faculty:
        children = LoadSemesterNodes(ctx, CurrentForm(), copy.Fak);
        break;
    case TNodeKind::Semester:
        children = LoadSpecialityNodes(ctx, copy.Sem);
        break;
    case TNodeKind::Speciality:
        children = LoadDisciplineNodes(ctx, copy.Spec);
        break;
    case TNodeKind::Department:
        children = LoadDepartmentDisciplineNodes(ctx, copy.Department);
        break;
    // Other kinds have no child reader. Their children, or their placeholder, are left as they
    // are.
    default:
        return;
    }
    // The tree's signals stay blocked while the children are swapped and the item is made current.
    // Handlers connected to the tree therefore do not fire for this rebuild.
    const QSignalBlocker block(tree);
    // Removes and deletes the placeholder, or the children of an earlier opening. Their nodes_
    // entries stay, so the stored indices of other items do not shift.
    qDeleteAll(item->takeChildren());
    addNodes(tree, item, std::move(children));
    tree->setCurrentItem(item);
}

// Placeholders and unknown items are ignored. A real node loses its children and gets a fresh
// placeholder, keeping its expand arrow.
void TFormForTree::collapseItem(QTreeWidgetItem *item) {
    if (!NodeOf(item))
        return;
    // The children are read again when the node opens next time.
    const QSignalBlocker block(item->treeWidget());
    qDeleteAll(item->takeChildren());
    addPlaceholder(item);
}

// Runs when a check box changes. While filling_ is set, the change comes from code and is ignored.
void TFormForTree::markChanged(QTreeWidgetItem *item) {
    if (filling_)
        return;
    const TCurriculumNode *node = NodeOf(item);
    if (!node || node->StateImage < 0)
        return;
    QTreeWidget *tree = item->treeWidget();
    // The stored node is reached through the same index NodeOf checked, here as a mutable
    // reference so that its StateImage can be updated.
    TCurriculumNode &stored = *nodes_[static_cast<std::size_t>(item->data(0, kNodeRole).toInt())];
    const bool checked = item->checkState(0) == Qt::Checked;
    bool marked = checked;
    if (stored.Kind == TNodeKind::DepartmentDiscipline) {
        Marks.MarkDiscipline(stored.Kaf, stored.Label, checked);
        NoSelBitBtn->setVisible(!Marks.Disciplines.empty());
    } else if (stored.Kind == TNodeKind::Semester) {
        // Marks is toggled only when it disagrees with the box. The node's state then follows what
        // the toggle returns, not the box itself.
        if (Marks.IsSemesterMarked(stored.Sem) != checked)
            marked = Marks.ToggleSemester(stored.Sem);
    } else if (stored.Kind == TNodeKind::Speciality) {
        if (Marks.IsSpecialityMarked(stored.Spec) != checked)
            marked = Marks.ToggleSpeciality(stored.Spec);
    }
    stored.StateImage = marked ? kStateMarked : kStateUnmarked;
    // Only a newly set semester or speciality mark clears other marks. Any checked node of a
    // different kind anywhere in this tree is unchecked, and its stored StateImage is reset.
    // filling_ keeps these unchecks from re-entering markChanged.
    if (stored.Kind != TNodeKind::DepartmentDiscipline && marked) {
        // Semester and speciality marks exclude each other.
        filling_ = true;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const TCurriculumNode *other = NodeOf(*it);
            if (*it != item && other && other->StateImage >= 0 && other->Kind != stored.Kind &&
                (*it)->checkState(0) == Qt::Checked) {
                (*it)->setCheckState(0, Qt::Unchecked);
                nodes_[static_cast<std::size_t>((*it)->data(0, kNodeRole).toInt())]->StateImage =
                    kStateUnmarked;
            }
        }
        filling_ = false;
    }
    updateLookSel();
}

// Clears the faculty-side marks, then unchecks every checkable item of the current page's tree
// only. filling_ keeps markChanged from toggling marks that were already cleared.
void TFormForTree::ToolButtonNoSelFakClick() {
    Marks.ClearFacultyMarks();
    ToolButtonLookSel->setEnabled(false);
    filling_ = true;
    for (QTreeWidgetItemIterator it(CurrentTree()); *it; ++it)
        if (NodeOf(*it) && NodeOf(*it)->StateImage >= 0)
            (*it)->setCheckState(0, Qt::Unchecked);
    filling_ = false;
}

// Same as the faculty variant, for the department tree and its discipline marks.
void TFormForTree::NoSelBitBtnClick() {
    Marks.ClearDisciplines();
    filling_ = true;
    for (QTreeWidgetItemIterator it(TreeViewKaf); *it; ++it)
        if (NodeOf(*it) && NodeOf(*it)->StateImage >= 0)
            (*it)->setCheckState(0, Qt::Unchecked);
    filling_ = false;
    NoSelBitBtn->hide();
}

// Recounts students for the selected node of the current page. The labels are hidden first, so an
// early return leaves no stale count on screen.
void TFormForTree::TreeView11Click() {
    if (IsRequestInProgressMy())
        return;
    hideStudentLabels();
    QTreeWidgetItem *item = CurrentTree()->currentItem();
    const TCurriculumNode *node = NodeOf(item);
    if (!node)
        return;
    // A faculty node has nothing to view, so the view button is disabled for it.
    ToolButtonLook->setEnabled(node->Kind != TNodeKind::Faculty);
    if (state_.Settings.On(Key("AccessCorr"))) {
        // The numbers of a semester or speciality are typed in where the
        // readers do not count them.
        const bool level12 =
            node->Kind == TNodeKind::Semester || node->Kind == TNodeKind::Speciality;
        // For a node that is neither a semester nor a speciality, the speciality branch is read
        // but never used, because level12 is false.
        const std::string branch =
            node->Kind == TNodeKind::Semester ? node->Sem.Branch : node->Spec.Branch;
        if (level12)
            ToolButtonEntRdr->setVisible(!branch.empty() || !state_.Settings.On(Key("AccessRDR")));
        // isVisibleTo(this) checks visibility relative to the form itself, so the button can be
        // enabled while the form is still hidden.
        ToolButtonEntRdr->setEnabled(level12 && ToolButtonEntRdr->isVisibleTo(this));
    }
    // The upper-cased faculty is what ListBoxDblClick checks later to decide whether the parameter
    // dialog can be skipped.
    if (node->Kind == TNodeKind::Faculty)
        TransferFaculty = UpperCaseUtf8(node->Fak.Faculty);
    // Read at every click: the personal settings may switch the readers
    // database on or off while the window lives.
    TCountSettings settings;
    settings.VuzDb = state_.Settings.Text(Key("NameVUZ"));
    settings.RdrDb = state_.Settings.Text(Key("NameRdr"));
    settings.AccessRDR = state_.Settings.On(Key("AccessRDR"));
    settings.AccessRdrTotal = state_.Settings.On(Key("AccessRdrTotal"));
    settings.DefaultModeSpec = state_.Settings.Text(Key("DefaultModeSpec"));
    counter_.SetSettings(std::move(settings));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The count's failure text, if any, goes into the number label's tooltip instead of replacing
    // the number.
    const TStudentLabels labels = counter_.Count(*node, CurrentForm());
    QApplication::restoreOverrideCursor();
    Label3->setText(QString::fromStdString(labels.Subject));
    LabelNumbStud->setText(QString::fromStdString(labels.Number));
    LabelNumbStud->setToolTip(QString::fromStdString(labels.Failure));
    Label1->show();
    LabelNumbStud->show();
    Label3->show();
}

// The view button is enabled only for a discipline under a department. It is disabled when no node
// is selected.
void TFormForTree::TreeViewKafClick() {
    const TCurriculumNode *node = NodeOf(TreeViewKaf->currentItem());
    ToolButtonLook->setEnabled(node && node->Kind == TNodeKind::DepartmentDiscipline);
}

// Does nothing while no viewer is attached. A refused query shows its refusal and changes none of
// the viewer lists.
void TFormForTree::showViewer(int mfn, const TSearchQuery &query) {
    if (!viewer_)
        return;
    if (!query.Ok()) {
        refuse(ValueRefusalText(query.Refusal(), true));
        return;
    }
    TViewerLists &lists = state_.Viewer;
    // A record number takes precedence over the query. Mode 1 fills ViewMfns with "1" followed by
    // the number and clears any earlier query. Mode 2 stores the query and clears the filter.
    if (mfn > 0) {
        lists.ViewMode = 1;
        lists.ViewMfns.Clear();
        lists.ViewMfns.Append("1");
        lists.ViewMfns.Append(std::to_string(mfn));
        lists.Query.Clear();
    } else if (!query.IsEmpty()) {
        lists.ViewMode = 2;
        lists.Query = query;
        lists.Filter.Clear();
    } else {
        // With neither a record number nor a query, the viewer is only brought to the front, and
        // its lists keep what they had.
        viewer_->Raise();
        return;
    }
    viewer_->ShowRecords(lists.ViewMode, std::string());
}

// On the department tab, only a discipline under a department opens its record. On the faculty
// tabs, a semester opens its query, a speciality its record and a discipline a search by its IDD
// term.
void TFormForTree::ToolButtonLookClick() {
    if (IsRequestInProgressMy())
        return;
    if (PageControlLeft->currentWidget() == TabSheetLeftKaf) {
        const TCurriculumNode *node = NodeOf(TreeViewKaf->currentItem());
        if (node && node->Kind == TNodeKind::DepartmentDiscipline)
            showViewer(node->Kaf.Mfn, {});
        return;
    }
    // Cleared before the node is checked, so it is false even when nothing is shown.
    CurriculumTreesLoaded = false;
    const TCurriculumNode *node = NodeOf(CurrentTree()->currentItem());
    if (!node)
        return;
    switch (node->Kind) {
    case TNodeKind::Semester:
        showViewer(0, node->Sem.Query);
        break;
    case TNodeKind::Speciality:
        showViewer(node->Spec.Mfn, {});
        break;
    case TNodeKind::Discipline:
        showViewer(0, QueryOfTerms({{"IDD=", node->Disc.Discipline}}));
        break;
    default:
        break;
    }
}

// Acts only while the right-hand page is TabSheet22. Any selection that is not a department
// discipline gets an error message instead of the viewer.
void TFormForTree::BitBtnLookClick() {
    if (IsRequestInProgressMy())
        return;
    if (PageControlRight->currentWidget() != TabSheet22)
        return;
    const TCurriculumNode *node = NodeOf(TreeViewKaf->currentItem());
    if (!node || node->Kind != TNodeKind::DepartmentDiscipline) {
        msgbox::error(MessageCaption(140), "Отмечено - не уровень дисциплины!");
        return;
    }
    showViewer(node->Kaf.Mfn, {});
}

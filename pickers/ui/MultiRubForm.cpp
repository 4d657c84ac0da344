/*
 * A dialog for ticking several rubrics of the database named by RubricatorDatabase, on two tabs: a
 * list of rubrics found by key terms, and a tree of rubrics whose sub-rubrics are read only when a
 * node is first opened. The set of ticked rubrics lives in RubSelectForm, keyed by the rubric's
 * mfn. The tree's check marks, the list's ticks and the Selected button's caption are copies of
 * that set, refreshed by SyncTreeChecks, syncFragmentTick and UpdateSelectedCaption after each
 * change. The filling_ flag keeps the list's own tick changes from being fed back into the set.
 * Each showing made by the program clears the set and rebuilds the tree if needed, and
 * RubRunBitBtn accepts only when something is ticked.
 */
#include "pickers/ui/MultiRubForm.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "pickers/Rubricator.h"
#include "worksheet/ValueToolLogic.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/PickerCalls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TMultiRubForm *MultiRubForm = nullptr;

namespace {

// Item data roles on column 0 of tree nodes, or on list items: the rubric code (tree only), its
// mfn, and whether it has see-also links. The see-also buttons act only on items whose see-also
// flag is true.
constexpr int kNodeCodeRole = Qt::UserRole;
constexpr int kNodeMfnRole = Qt::UserRole + 1;
// Text of the dummy child given to every new tree node, so that the node shows an expand mark
// before its sub-rubrics are read. It carries no code or mfn, so NodeMfn gives 0 for it and it is
// never ticked, synced or found by code.
const QString kPlaceholder = QStringLiteral("@");
constexpr int kSeeAlsoRole = Qt::UserRole + 2;

// True only while the node's sole child is the dummy, that is, before ExpandNode has read its
// sub-rubrics. A real child titled "@" is told apart by its non-zero mfn.
bool hasPlaceholderOnly(const QTreeWidgetItem *node) {
    return node->childCount() == 1 && node->child(0)->text(0) == kPlaceholder &&
           node->child(0)->data(0, kNodeMfnRole).toInt() == 0;
}

} // namespace

TMultiRubForm::TMultiRubForm(QWidget *parent) : QDialog(parent) {
    setObjectName("MultiRubForm");
    setWindowTitle(QStringLiteral("@21"));
    resize(550, 375);
    setMinimumWidth(460);

    RubTabbedNotebook = new QTabWidget(this);
    RubTabbedNotebook->setObjectName("RubTabbedNotebook");

    auto *fragPage = new QWidget;
    RubFragLabel = new QLabel(fragPage);
    RubFragLabel->setObjectName("RubFragLabel");
    QFont bold = RubFragLabel->font();
    bold.setBold(true);
    RubFragLabel->setFont(bold);
    RubFragCheckListBox = new QListWidget(fragPage);
    RubFragCheckListBox->setObjectName("RubFragCheckListBox");
    // Made before the form watches the list: the form's watcher looks at the
    // tree, which does not exist yet.
    new TLeftButtonSelectsFilter(RubFragCheckListBox);
    // The form's own watcher makes Insert tick or untick the current list item.
    RubFragCheckListBox->installEventFilter(this);
    FragEnterBitBtn = new QPushButton(QStringLiteral("@718"), fragPage);
    FragEnterBitBtn->setObjectName("FragEnterBitBtn");
    FragEnterBitBtn->setToolTip(QStringLiteral("@24"));
    FragSeeAlsoBitBtn = new QPushButton(QStringLiteral("@719"), fragPage);
    FragSeeAlsoBitBtn->setObjectName("FragSeeAlsoBitBtn");
    FragSeeAlsoBitBtn->setToolTip(QStringLiteral("@23"));
    FragTreeBitBtn = new QPushButton(QStringLiteral("@298"), fragPage);
    FragTreeBitBtn->setObjectName("FragTreeBitBtn");
    auto *fragButtons = new QHBoxLayout;
    fragButtons->addWidget(FragEnterBitBtn);
    fragButtons->addWidget(FragSeeAlsoBitBtn);
    fragButtons->addWidget(FragTreeBitBtn);
    fragButtons->addStretch();
    auto *fragLayout = new QVBoxLayout(fragPage);
    fragLayout->addWidget(RubFragLabel);
    fragLayout->addWidget(RubFragCheckListBox, 1);
    fragLayout->addLayout(fragButtons);

    auto *treePage = new QWidget;
    RubTreeView = new QTreeWidget(treePage);
    RubTreeView->setObjectName("RubTreeView");
    RubTreeView->setHeaderHidden(true);
    RubTreeView->setIndentation(20);
    RubTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree is watched for keys and its viewport for mouse presses, which eventFilter uses to
    // turn clicks on a tick box into ToggleNode.
    RubTreeView->installEventFilter(this);
    RubTreeView->viewport()->installEventFilter(this);
    // Installed after the tick box's watcher, so that it sees the presses first.
    new TLeftButtonSelectsFilter(RubTreeView);
    TreeUpDownBitBtn = new QToolButton(treePage);
    TreeUpDownBitBtn->setObjectName("TreeUpDownBitBtn");
    TreeUpDownBitBtn->setText(QStringLiteral("±"));
    TreeUpDownBitBtn->setToolTip(QStringLiteral("Раскрытие/Закрытие тематических рубрик"));
    TreeSeeAlsoBitBtn = new QPushButton(QStringLiteral("@719"), treePage);
    TreeSeeAlsoBitBtn->setObjectName("TreeSeeAlsoBitBtn");
    TreeSeeAlsoBitBtn->setToolTip(QStringLiteral("@23"));
    FindKeyLabel = new QLabel(QStringLiteral("@15"), treePage);
    FindKeyLabel->setObjectName("FindKeyLabel");
    FindKeyEdit = new QLineEdit(treePage);
    FindKeyEdit->setObjectName("FindKeyEdit");
    FindKeyEdit->setToolTip(QStringLiteral("@16"));
    // The code field is watched so that moving keys go on to the tree and only characters that
    // RubricCodeCharAccepted allows can be typed.
    FindKeyEdit->installEventFilter(this);
    TreeInitBitBtn = new QPushButton(QStringLiteral("@721"), treePage);
    TreeInitBitBtn->setObjectName("TreeInitBitBtn");
    auto *treeButtons = new QHBoxLayout;
    treeButtons->addWidget(TreeUpDownBitBtn);
    treeButtons->addWidget(TreeSeeAlsoBitBtn);
    treeButtons->addWidget(FindKeyLabel);
    treeButtons->addWidget(FindKeyEdit, 1);
    treeButtons->addWidget(TreeInitBitBtn);
    auto *treeLayout = new QVBoxLayout(treePage);
    treeLayout->addWidget(RubTreeView, 1);
    treeLayout->addLayout(treeButtons);

    RubTabbedNotebook->addTab(fragPage, QStringLiteral("@304"));
    RubTabbedNotebook->addTab(treePage, QStringLiteral("@720"));

    RubRunBitBtn = new QPushButton(QStringLiteral("@311"), this);
    RubRunBitBtn->setObjectName("RubRunBitBtn");
    SelectedBitBtn = new QPushButton(this);
    SelectedBitBtn->setObjectName("SelectedBitBtn");
    RubExitBitBtn = new QPushButton(QStringLiteral("@92"), this);
    RubExitBitBtn->setObjectName("RubExitBitBtn");
    // No button is the default one: Enter in the fragment list clicks none
    // (so it neither closes the picker nor starts a search); a focused button
    // still takes it.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(RubRunBitBtn);
    bottom->addWidget(SelectedBitBtn);
    bottom->addStretch();
    bottom->addWidget(RubExitBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RubTabbedNotebook, 1);
    layout->addLayout(bottom);

    // The key-term dialog comes from SharedRubFragForm instead of being made here. Its KeyLabel
    // and KeyEdit are read once it has closed.
    RubFragForm = SharedRubFragForm();
    RubSelectForm = new TRubSelectForm(this);
    RubSeeAlsoForm = new TRubSeeAlsoForm(RubSelectForm, this);
    // When the selection dialog removes a rubric, the tree marks, the matching list ticks and the
    // caption follow it.
    RubSelectForm->OnDeleted = [this](int mfn) {
        SyncTreeChecks();
        syncFragmentTick(mfn, false);
        UpdateSelectedCaption();
    };
    // A tick set or cleared in the see-also dialog is copied to the list, the caption and the tree
    // in the same way.
    RubSeeAlsoForm->OnTicked = [this](int mfn, bool ticked) {
        syncFragmentTick(mfn, ticked);
        UpdateSelectedCaption();
        SyncTreeChecks();
    };

    connect(RubRunBitBtn, &QPushButton::clicked, this, &TMultiRubForm::RubRunBitBtnClick);
    connect(RubExitBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SelectedBitBtn, &QPushButton::clicked, this, &TMultiRubForm::SelectedBitBtnClick);
    connect(FragEnterBitBtn, &QPushButton::clicked, this, &TMultiRubForm::FragEnterBitBtnClick);
    connect(FragSeeAlsoBitBtn, &QPushButton::clicked, this, &TMultiRubForm::FragSeeAlsoBitBtnClick);
    connect(FragTreeBitBtn, &QPushButton::clicked, this, &TMultiRubForm::FragTreeBitBtnClick);
    connect(TreeSeeAlsoBitBtn, &QPushButton::clicked, this, &TMultiRubForm::TreeSeeAlsoBitBtnClick);
    connect(TreeUpDownBitBtn, &QToolButton::clicked, this, &TMultiRubForm::TreeUpDownBitBtnClick);
    connect(TreeInitBitBtn, &QPushButton::clicked, this, &TMultiRubForm::TreeInitBitBtnClick);
    connect(RubFragCheckListBox, &QListWidget::itemChanged, this,
            &TMultiRubForm::fragmentItemChanged);
    // If the node's sub-rubrics cannot be read now because a request is running, the node is
    // closed again. It keeps its dummy child, so a later opening tries again.
    connect(RubTreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        if (!ExpandNode(node))
            node->setExpanded(false);
    });
    // A code is looked up only when its length is 2, 5, 8 and so on: two-digit levels joined by
    // "." (for example "01" or "01.02", but not "01."). Nothing is looked up while a request is
    // running.
    connect(FindKeyEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!IsRequestInProgressMy() && text.size() % 3 == 2)
            LocateRubric(WideToAnsi(text));
    });
    // Page 1 is the tree. Opening the key terms is queued, so that the dialog runs after the tab
    // change has finished rather than inside the signal.
    connect(RubTabbedNotebook, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1) {
            FindKeyEdit->setFocus();
        } else if (RubFragCheckListBox->count() > 0) {
            RubFragCheckListBox->setFocus();
        } else if (isVisible() && !IsRequestInProgressMy()) {
            // An empty fragment page asks for key terms at once.
            QMetaObject::invokeMethod(
                this, [this] { FragEnterBitBtnClick(); }, Qt::QueuedConnection);
        }
    });
    // The font size returned by localizeLibraryForm is applied to the three text controls unless
    // it is 8.
    if (const int size = localizeLibraryForm(this); size != 8) {
        SetControlFontSize(RubFragCheckListBox, size);
        SetControlFontSize(RubTreeView, size);
        SetControlFontSize(FindKeyEdit, size);
    }
    UpdateSelectedCaption();
}

// Gives an empty string for a null node and for the dummy child, which has no code.
std::string TMultiRubForm::NodeCode(const QTreeWidgetItem *node) {
    return node ? node->data(0, kNodeCodeRole).toString().toStdString() : std::string();
}

// Gives 0 for a null node or the dummy child. Callers use 0 to mean "not a rubric".
int TMultiRubForm::NodeMfn(const QTreeWidgetItem *node) {
    return node ? node->data(0, kNodeMfnRole).toInt() : 0;
}

// Only showings that ShownByProgram accepts reset the picker. The reset is queued, so it runs
// after the show event has been handled.
void TMultiRubForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

// Each showing starts with nothing ticked and an empty list. The tab switch is made with signals
// blocked, so the tab handler does not run. The tree is reread only when it is empty or was built
// from another database, so rubrics opened earlier stay loaded between showings.
void TMultiRubForm::FormActivate() {
    RubSelectForm->Clear();
    filling_ = true;
    RubFragCheckListBox->clear();
    filling_ = false;
    UpdateSelectedCaption();
    {
        const QSignalBlocker blocker(RubTabbedNotebook);
        RubTabbedNotebook->setCurrentIndex(1);
    }
    if (RubTreeView->topLevelItemCount() == 0 || treeDatabase_ != RubricatorDatabase) {
        TScopedWaitCursor wait;
        TreeInitBitBtnClick();
    }
    SyncTreeChecks();
    FindKeyEdit->setFocus();
}

// Caption is message 710 plus the number ticked, e.g. "… (3)" with three rubrics in the selection.
void TMultiRubForm::UpdateSelectedCaption() {
    SelectedBitBtn->setText(MessageTable().Message(710) + QStringLiteral(" (") +
                            QString::number(RubSelectForm->Count()) + QStringLiteral(")"));
}

// Rebuilds the top level from scratch: an empty parent code makes addHits read the first level.
// The database is remembered so that FormActivate can tell when the tree is stale. Nothing happens
// while a request is running.
void TMultiRubForm::TreeInitBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    RubTreeView->clear();
    treeDatabase_ = RubricatorDatabase;
    addHits(nullptr, {});
    if (RubTreeView->topLevelItemCount() > 0)
        RubTreeView->setCurrentItem(RubTreeView->topLevelItem(0));
    SyncTreeChecks();
    if (isVisible())
        FindKeyEdit->setFocus();
}

// Reads the rubrics one level below code and adds each as a child of parent, or at the top when
// parent is null. When RubricCodeLevel(code) is 3 or more nothing is added, so opening such a node
// only removes its dummy and hides its mark.
void TMultiRubForm::addHits(QTreeWidgetItem *parent, const std::string &code) {
    if (RubricCodeLevel(code) >= 3)
        return;
    for (const TRubricHit &hit : SearchRubrics(RubricatorDatabase, RubricLevelExpression(code))) {
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(RubTreeView);
        node->setText(0, QString::fromStdString(hit.DisplayText()));
        node->setData(0, kNodeCodeRole, QString::fromStdString(hit.Code));
        node->setData(0, kNodeMfnRole, hit.Mfn);
        // The user-checkable flag is cleared so the view never flips the mark by itself. The mark
        // is only drawn, and ticking goes through ToggleNode.
        node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable);
        node->setCheckState(0, Qt::Unchecked);
        node->setIcon(0, style()->standardIcon(hit.SeeAlso ? QStyle::SP_FileDialogInfoView
                                                           : QStyle::SP_FileIcon));
        node->setData(0, kSeeAlsoRole, hit.SeeAlso);
        new QTreeWidgetItem(node, QStringList(kPlaceholder));
    }
}

// Returns false only when the node is still unread and a request is running. A null node or one
// already read returns true with nothing to do.
bool TMultiRubForm::ExpandNode(QTreeWidgetItem *node) {
    if (!node || !hasPlaceholderOnly(node))
        return true;
    if (IsRequestInProgressMy())
        return false;
    TScopedWaitCursor wait;
    // The dummy is deleted before reading, so hasPlaceholderOnly is false from here on and the
    // node is never read twice.
    delete node->takeChild(0);
    addHits(node, NodeCode(node));
    // A rubric without sub-rubrics shows no expand mark from now on.
    if (node->childCount() == 0)
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    // Newly read nodes get marks for rubrics already in the selection.
    SyncTreeChecks();
    return true;
}

// Searches every loaded node depth-first and returns the first real rubric with that exact code.
// Unread sub-rubrics are not searched.
QTreeWidgetItem *TMultiRubForm::NodeOfCode(const std::string &code) const {
    const QString wanted = QString::fromStdString(code);
    for (QTreeWidgetItemIterator it(RubTreeView); *it; ++it) {
        if ((*it)->data(0, kNodeCodeRole).toString() == wanted && NodeMfn(*it) != 0)
            return *it;
    }
    return nullptr;
}

// Moves the tree to the deepest loaded rubric along the code's path. If the exact code is not
// loaded, the walk starts at its first two characters and goes one level per step, opening nodes
// as needed. If even that top-level code is missing, nothing changes.
void TMultiRubForm::LocateRubric(const std::string &code) {
    QTreeWidgetItem *found = NodeOfCode(code);
    if (!found) {
        found = NodeOfCode(code.substr(0, 2));
        if (!found)
            return;
        // Prefix length is 3*step+2. For "01.02.03" at level 3, steps 1 and 2 look for "01.02" and
        // then "01.02.03". The depth is capped at three levels.
        const int levels = std::min(3, RubricCodeLevel(code));
        for (int step = 1; step < levels; ++step) {
            const std::string prefix = code.substr(0, 3 * step + 2);
            QTreeWidgetItem *next = NodeOfCode(prefix);
            if (!next) {
                // Opened as a click on its mark opens it: its sub-rubrics are
                // read and stay in view, so that a code missing among them
                // shows where it would stand.
                if (ExpandNode(found))
                    found->setExpanded(true);
                next = NodeOfCode(prefix);
            }
            // Still missing after opening, or opening refused during a request: stop at the
            // deepest rubric found so far.
            if (!next)
                break;
            found = next;
        }
    }
    // Every ancestor is opened so the found node is visible before it is made current and scrolled
    // to.
    for (QTreeWidgetItem *up = found->parent(); up; up = up->parent())
        up->setExpanded(true);
    RubTreeView->clearSelection();
    RubTreeView->setCurrentItem(found);
    RubTreeView->scrollToItem(found);
    SyncTreeChecks();
}

// Sets the mark of every loaded real node from RubSelectForm. It must run after any change to the
// set and after new nodes are loaded.
void TMultiRubForm::SyncTreeChecks() {
    for (QTreeWidgetItemIterator it(RubTreeView); *it; ++it) {
        const int mfn = NodeMfn(*it);
        if (mfn != 0)
            (*it)->setCheckState(0, RubSelectForm->Contains(mfn) ? Qt::Checked : Qt::Unchecked);
    }
}

// Ticks or unticks every list item with this mfn. filling_ makes fragmentItemChanged ignore the
// itemChanged signals fired here, so the change is not applied to the set a second time.
void TMultiRubForm::syncFragmentTick(int mfn, bool ticked) {
    filling_ = true;
    for (int i = 0; i < RubFragCheckListBox->count(); ++i) {
        QListWidgetItem *item = RubFragCheckListBox->item(i);
        if (item->data(kNodeMfnRole).toInt() == mfn)
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

// Flips membership of the node's rubric, using the node's text as the entry's title. A null node
// or the dummy is ignored, which lets Insert on an empty tree do nothing.
void TMultiRubForm::ToggleNode(QTreeWidgetItem *node) {
    const int mfn = NodeMfn(node);
    if (mfn == 0)
        return;
    const bool ticked = !RubSelectForm->Contains(mfn);
    if (ticked)
        RubSelectForm->Add(node->text(0), mfn);
    else
        RubSelectForm->RemoveMfn(mfn);
    syncFragmentTick(mfn, ticked);
    RubTreeView->setCurrentItem(node);
    SyncTreeChecks();
    UpdateSelectedCaption();
    // Typing goes on in the code field.
    if (FindKeyEdit->isVisible())
        FindKeyEdit->setFocus();
}

// Reacts only to ticks the user changes in the list. Contains guards against adding an mfn twice
// when the same rubric is already ticked elsewhere. Unticking removes it whether or not it was
// there.
void TMultiRubForm::fragmentItemChanged(QListWidgetItem *item) {
    if (filling_)
        return;
    const int mfn = item->data(kNodeMfnRole).toInt();
    if (item->checkState() == Qt::Checked) {
        if (!RubSelectForm->Contains(mfn))
            RubSelectForm->Add(item->text(), mfn);
    } else {
        RubSelectForm->RemoveMfn(mfn);
    }
    UpdateSelectedCaption();
    SyncTreeChecks();
}

// The label repeats the key dialog's label with the keys upper-cased. Each found rubric's tick
// shows whether it is already selected. If nothing is found, a warning is shown and the list stays
// empty.
void TMultiRubForm::RunFragmentSearch(const QString &keys) {
    RubFragLabel->setText(RubFragForm->KeyLabel->text() + QStringLiteral(" ") + keys.toUpper());
    filling_ = true;
    RubFragCheckListBox->clear();
    const std::vector<TRubricHit> hits =
        SearchRubrics(RubricatorDatabase,
                      RubFragmentExpression(keys.toStdString(), WsState().Settings.Morphology));
    for (const TRubricHit &hit : hits) {
        auto *item =
            new QListWidgetItem(QString::fromStdString(hit.DisplayText()), RubFragCheckListBox);
        item->setData(kNodeMfnRole, hit.Mfn);
        item->setData(kSeeAlsoRole, hit.SeeAlso);
        item->setIcon(style()->standardIcon(hit.SeeAlso ? QStyle::SP_FileDialogInfoView
                                                        : QStyle::SP_FileIcon));
        item->setCheckState(RubSelectForm->Contains(hit.Mfn) ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
    if (hits.empty()) {
        msgbox::warning(MessageTable().Message(138), MessageTable().Message(154));
        return;
    }
    RubFragCheckListBox->setCurrentRow(0);
    if (RubFragCheckListBox->isVisible())
        RubFragCheckListBox->setFocus();
}

void TMultiRubForm::FragEnterBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    // Searches only when the key dialog returns 1. Any other result leaves the list as it was.
    if (ShowModalForKeyboard(RubFragForm, this) == 1)
        RunFragmentSearch(RubFragForm->KeyEdit->text());
}

// Acts only on a list item flagged as having see-also links, and never while a request is running.
void TMultiRubForm::FragSeeAlsoBitBtnClick() {
    QListWidgetItem *item = RubFragCheckListBox->currentItem();
    if (IsRequestInProgressMy() || !item || !item->data(kSeeAlsoRole).toBool())
        return;
    RubSeeAlsoForm->Database = RubricatorDatabase;
    RubSeeAlsoForm->RubricMfn = item->data(kNodeMfnRole).toInt();
    ShowModalForKeyboard(RubSeeAlsoForm, this);
}

void TMultiRubForm::TreeSeeAlsoBitBtnClick() {
    QTreeWidgetItem *node = RubTreeView->currentItem();
    if (IsRequestInProgressMy() || !node || !node->data(0, kSeeAlsoRole).toBool())
        return;
    RubSeeAlsoForm->Database = RubricatorDatabase;
    RubSeeAlsoForm->RubricMfn = NodeMfn(node);
    ShowModalForKeyboard(RubSeeAlsoForm, this);
    RubTreeView->setFocus();
}

// Uses the text before the first space as the code. When there is no space, indexOf gives -1 and
// left(-1) keeps the whole text. The tab is switched with signals blocked, so focus goes to the
// tree rather than the code field.
void TMultiRubForm::FragTreeBitBtnClick() {
    QListWidgetItem *item = RubFragCheckListBox->currentItem();
    if (IsRequestInProgressMy() || !item)
        return;
    const QString text = item->text();
    LocateRubric(text.left(text.indexOf(QLatin1Char(' '))).toStdString());
    {
        const QSignalBlocker blocker(RubTabbedNotebook);
        RubTabbedNotebook->setCurrentIndex(1);
    }
    RubTreeView->setFocus();
}

// A node with no children (including one whose read found none) is ignored. An unread node still
// has its dummy, so opening it reads its sub-rubrics through itemExpanded.
void TMultiRubForm::TreeUpDownBitBtnClick() {
    QTreeWidgetItem *node = RubTreeView->currentItem();
    if (IsRequestInProgressMy() || !node || node->childCount() == 0)
        return;
    node->setExpanded(!node->isExpanded());
    RubTreeView->setFocus();
}

// With nothing ticked the button does nothing and the dialog stays open.
void TMultiRubForm::RubRunBitBtnClick() {
    if (RubSelectForm->Count() == 0)
        return;
    accept();
}

void TMultiRubForm::SelectedBitBtnClick() {
    if (RubSelectForm->Count() > 0)
        ShowModalForKeyboard(RubSelectForm, this);
}

// Mouse presses on a tick box, key routing between the tree and the code field, and Insert in the
// list are handled here. Everything else goes to QDialog.
bool TMultiRubForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == RubTreeView->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                               event->type() == QEvent::MouseButtonDblClick ||
                                               event->type() == QEvent::MouseButtonRelease)) {
        // The node's tick box goes through the selection.
        auto *mouse = static_cast<QMouseEvent *>(event);
        QTreeWidgetItem *node = RubTreeView->itemAt(mouse->position().toPoint());
        // The tick-box rectangle is worked out from the style for the node's visual rect, because
        // the items themselves are not checkable.
        if (node && NodeMfn(node) != 0) {
            QStyleOptionViewItem option;
            option.initFrom(RubTreeView);
            option.rect = RubTreeView->visualItemRect(node);
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QRect box = RubTreeView->style()->subElementRect(
                QStyle::SE_ItemViewItemCheckIndicator, &option, RubTreeView);
            // The box ticks by the left button only.
            if (mouse->button() == Qt::LeftButton && box.contains(mouse->position().toPoint())) {
                // Press, double-click and release on the box are all swallowed so the view neither
                // selects nor opens the node, but only the press toggles. A double click (press,
                // release, double-click, release) therefore toggles once.
                if (event->type() == QEvent::MouseButtonPress)
                    ToggleNode(node);
                return true;
            }
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == RubTreeView) {
            // While a request is running the tree ignores every key.
            if (IsRequestInProgressMy())
                return true;
            QTreeWidgetItem *node = RubTreeView->currentItem();
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (node)
                    node->setExpanded(!node->isExpanded());
                return true;
            case Qt::Key_Insert:
                ToggleNode(node);
                return true;
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_AltGr:
            case Qt::Key_Meta:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Up:
            case Qt::Key_Down:
            // The dialog's own keys: they move the focus or close it.
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Escape:
                return false;
            default: {
                // Every other key goes to the code field, which takes the focus.
                FindKeyEdit->setFocus();
                // The copy keeps the key's text, so the character reaches the code field and its
                // textChanged lookup.
                QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                QCoreApplication::sendEvent(FindKeyEdit, &copy);
                // The tree handles it too, except a typed character: its own
                // search by the first letters would move the tree away from
                // the rubric the code field has just found.
                const bool typed = !key->text().isEmpty() && key->text()[0].isPrint();
                return typed;
            }
            }
        }
        if (watched == FindKeyEdit) {
            // Without Alt, these keys are resent to the tree without their text, so the user can
            // browse and tick while typing. Enter then opens or closes the current node. With Alt
            // held they stay in the field.
            if (!(key->modifiers() & Qt::AltModifier)) {
                switch (key->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_PageUp:
                case Qt::Key_PageDown:
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_Insert: {
                    QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
                    QCoreApplication::sendEvent(RubTreeView, &copy);
                    return true;
                }
                default:
                    break;
                }
            }
            int hotkey = key->key();
            HandleEditHotkey(FindKeyEdit, hotkey, key->modifiers());
            // A hotkey that HandleEditHotkey handled comes back as 0 and is swallowed.
            if (hotkey == 0)
                return true;
            // Only codes of two-digit levels joined by "." can be typed.
            const QString text = key->text();
            // A printable input is swallowed when it is longer than one character, outside ASCII,
            // or refused by RubricCodeCharAccepted for the current text.
            if (!text.isEmpty() && text[0].isPrint() &&
                (text.size() != 1 || text[0].unicode() > 127 ||
                 !RubricCodeCharAccepted(FindKeyEdit->text().toStdString(),
                                         static_cast<char>(text[0].unicode()))))
                return true;
        }
        // Insert flips the current item's tick, and the resulting itemChanged updates the
        // selection. The key is swallowed even when there is no current item.
        if (watched == RubFragCheckListBox && key->key() == Qt::Key_Insert) {
            if (QListWidgetItem *item = RubFragCheckListBox->currentItem())
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked
                                                                      : Qt::Checked);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

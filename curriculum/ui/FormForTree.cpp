// The curriculum window: creation, layout, pages, the reference lists and
// their incremental search.
#include "curriculum/ui/FormForTree.h"
#include "curriculum/ui/FormListBoxMove.h"
#include "curriculum/ui/StudentNumbersLauncher.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/FormLog.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/EditorText.h"
#include "main/BooksState.h"
#include "main/WorkstationSettings.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

TFormForTree *FormForTree = nullptr;

namespace {

// Leaving a search edit for another control of the window, or releasing a
// mouse button on its list, empties the edit without running the search. A
// click into the edit itself keeps the text (it only moves the caret), and so
// does the window losing activation or a popup opening over it.
class SearchEditFilter : public QObject {
public:
    SearchEditFilter(QObject *parent, QLineEdit *edit, QWidget *listArea)
        : QObject(parent), edit_(edit), listArea_(listArea) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        bool empty = false;
        if (event->type() == QEvent::FocusOut && watched == edit_) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            empty = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        } else if (event->type() == QEvent::MouseButtonRelease && watched == listArea_) {
            empty = true;
        }
        if (empty) {
            const QSignalBlocker block(edit_);
            edit_->clear();
        }
        return false;
    }

private:
    QLineEdit *edit_;
    QWidget *listArea_;
};

QToolButton *toolButton(QWidget *bar, const char *name, const QString &hint,
                        QStyle::StandardPixmap icon) {
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // Tool-bar buttons are for the mouse: Tab passes them by.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(bar->style()->standardIcon(icon));
    static_cast<QBoxLayout *>(bar->layout())->insertWidget(bar->layout()->count() - 1, button);
    return button;
}

// The state boxes of a tree's nodes: a left press on a node's box makes that
// node the selected one, as a press on its text does, before the release
// toggles the box. The click that follows then counts the node just marked,
// and the commands that read the selected node act on it. Other buttons never
// reach the view (the left-button rule).
class TSelectingStateBoxes : public QStyledItemDelegate {
public:
    explicit TSelectingStateBoxes(QTreeWidget *tree) : QStyledItemDelegate(tree), tree_(tree) {
        tree->setItemDelegate(this);
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override {
        const bool onBox = QStyledItemDelegate::editorEvent(event, model, option, index);
        // Taken by the box only for a left press inside it. The tree does not
        // scroll, so that the release falls on the same box.
        if (onBox && event->type() == QEvent::MouseButtonPress) {
            const bool autoScroll = tree_->hasAutoScroll();
            tree_->setAutoScroll(false);
            tree_->setCurrentIndex(index);
            tree_->setAutoScroll(autoScroll);
        }
        return onBox;
    }

private:
    QTreeWidget *tree_;
};

// A left click on a node's expand arrow opens or closes the node, and the
// view sends no click for it. The tree's click handler runs after it all the
// same, as after a click on a node's text: it takes the node then selected
// (opening selects the node; closing selects it where the selected node was
// inside). Other buttons never reach the view (the left-button rule), and a
// node opened or closed by the keys or by the program is no click.
class TExpandArrowClick : public QObject {
public:
    // Watches the tree's viewport; the filter belongs to the tree. Made after
    // the tree's own expand and collapse handlers, so that it runs after them.
    TExpandArrowClick(QTreeWidget *tree, std::function<void()> handler)
        : QObject(tree), tree_(tree), handler_(std::move(handler)) {
        tree->viewport()->installEventFilter(this);
        connect(tree, &QTreeWidget::itemExpanded, this, &TExpandArrowClick::toggled);
        connect(tree, &QTreeWidget::itemCollapsed, this, &TExpandArrowClick::toggled);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        // Set by the left-button event that opens or closes a node on its
        // arrow (the press, or the release where the style says so) and
        // cleared by the next button event: the view may move or resize its
        // viewport while it opens the node.
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        arrowItem_ = nullptr;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            type == tree_->style()->styleHint(QStyle::SH_ListViewExpand_SelectMouseType, nullptr,
                                              tree_))
            arrowItem_ = arrowAt(mouse->position().toPoint());
        return false;
    }

private:
    // The node whose expand arrow is at the point: the arrow stands in the
    // indentation step just before the node's text.
    QTreeWidgetItem *arrowAt(QPoint at) const {
        QTreeWidgetItem *item = tree_->itemAt(at);
        if (!item || item->childCount() == 0)
            return nullptr;
        const QRect text = tree_->visualItemRect(item);
        const int step = tree_->indentation();
        QStyleOption option;
        option.initFrom(tree_);
        option.rect = QRect(tree_->isRightToLeft() ? text.right() + 1 : text.left() - step,
                            text.top(), step, text.height());
        const QRect arrow =
            tree_->style()->subElementRect(QStyle::SE_TreeViewDisclosureItem, &option, tree_);
        return arrow.contains(at) ? item : nullptr;
    }
    void toggled(QTreeWidgetItem *item) {
        if (item != arrowItem_)
            return;
        arrowItem_ = nullptr;
        handler_();
    }

    QTreeWidget *tree_;
    std::function<void()> handler_;
    QTreeWidgetItem *arrowItem_ = nullptr;
};

} // namespace

TFormForTree::TFormForTree(TBooksState &state, QWidget *parent) : QDialog(parent), state_(state) {
    setObjectName("FormForTree");
    setWindowTitle("Учебный план");
    createControls();
    // The window has no Cancel button: Esc closes nothing. The close box
    // closes it.
    KeepOpenOnEscape(this);
    // The first form-of-study tree, the department tree, the reference lists
    // and their search edits take the interface size; the other trees keep theirs.
    if (const int points = localizeForm(this); points != 8)
        for (QWidget *w : std::initializer_list<QWidget *>{
                 PageTrees[0], TreeViewKaf, ListBoxFak, ListBoxSpec, ListBoxDisc, ListBoxKaf,
                 KeyFakEdit, KeySpecEdit, KeyDiscEdit, KeyKafEdit})
            SetControlFontSize(w, points);
    FormListBoxMove = new TFormListBoxMove(this);
    FormListBoxMove->CurrentForm = [this] {
        return TransferForm.empty() ? CurrentForm() : TransferForm;
    };
    FormListBoxMove->Transfer = [this] { ToolButton2Click(); };
    presentProtocol_ = PresentCurriculumProtocol;
}

TFormForTree::~TFormForTree() {
    if (FormForTree == this)
        FormForTree = nullptr;
}

void TFormForTree::SetEntryForms(TEntryForms *forms) {
    entryForms_ = forms;
    // The commands that ask for parameters wait for the dialogs.
    for (QToolButton *button :
         {ToolButtonNewFak, ToolButtonNewSem, ToolButtonNewSpec, ToolButtonNewKaf})
        button->setVisible(forms != nullptr);
    ToolButtonNewDisc->setVisible(forms != nullptr &&
                                  PageControlLeft->currentWidget() == TabSheetLeftKaf);
    // The transfers of specialities and departments ask for their parameters.
    BitBtnMoveSpec->setVisible(forms != nullptr);
    BitBtnMoveKaf->setVisible(forms != nullptr);
}

void TFormForTree::SetViewer(TRecordViewer *viewer) {
    viewer_ = viewer;
    ToolButtonLook->setVisible(viewer != nullptr);
    BitBtnLook->setVisible(viewer != nullptr);
}

QWidget *TFormForTree::createListPanel(QListWidget *&list, QLineEdit *&edit, QPushButton *&button,
                                       const QString &suffix, const QString &title) {
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *heading = new QLabel(title, panel);
    heading->setObjectName("PanelHead" + suffix);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFrameShape(QFrame::Panel);
    heading->setCursor(Qt::PointingHandCursor);
    heading->setToolTip("Порядок: по коду или по названию");
    heading->installEventFilter(this);
    layout->addWidget(heading);
    list = new QListWidget(panel);
    list->setObjectName("ListBox" + suffix);
    layout->addWidget(list, 1);
    // Only the left button chooses the entry the transfer button takes. The
    // filter goes on first, so the viewport's later filters still see every
    // button (a release of any button empties the search edit).
    new TLeftButtonSelectsFilter(list);
    // A clipped entry shows whole as the hint.
    list->viewport()->setMouseTracking(true);
    QListWidget *hinted = list;
    new TMouseMoveFilter(list->viewport(),
                         [this, hinted](int x, int y) { ShowClippedTextHint(hinted, x, y, this); });
    list->installEventFilter(this);
    // The viewport's resize tells the height the list shows its entries in.
    list->viewport()->installEventFilter(this);
    new TLeftDoubleClick(list, [this, hinted](const QModelIndex &) { ListBoxDblClick(hinted); });
    auto *bottom = new QWidget(panel);
    bottom->setObjectName("PanelBot" + suffix);
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(3, 2, 1, 2);
    auto *label = new QLabel(MessageTable().Message(15), bottom);
    label->setObjectName("LabelKey" + suffix);
    row->addWidget(label);
    edit = new QLineEdit(bottom);
    edit->setObjectName("Key" + suffix + "Edit");
    row->addWidget(edit, 1);
    edit->installEventFilter(this);
    button = new QPushButton(bottom);
    button->setObjectName("BitBtnMove" + suffix);
    button->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    row->addWidget(button);
    QPushButton *transfer = button;
    connect(button, &QPushButton::clicked, this,
            [this, transfer] { BitBtnMoveFakClick(transfer); });
    layout->addWidget(bottom);
    QLineEdit *target = edit;
    connect(edit, &QLineEdit::textChanged, this, [this, target] { KeyFakEditChange(target); });
    auto *filter = new SearchEditFilter(this, edit, list->viewport());
    edit->installEventFilter(filter);
    list->viewport()->installEventFilter(filter);
    if (suffix == "Spec") {
        PanelHeadSpec = heading;
        // Specialities or directions, ahead of the transfer button.
        SpeedButtonSpec = new QPushButton(bottom);
        SpeedButtonSpec->setObjectName("SpeedButtonSpec");
        SpeedButtonSpec->setCheckable(true);
        SpeedButtonSpec->setChecked(true);
        // A speed button is for the mouse: a click leaves the focus where it
        // was, and neither Tab nor Space reaches it.
        SpeedButtonSpec->setFocusPolicy(Qt::NoFocus);
        SpeedButtonSpec->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        SpeedButtonSpec->setToolTip("Специальность / направление");
        row->insertWidget(row->count() - 1, SpeedButtonSpec);
    } else if (suffix == "Fak") {
        PanelHeadFak = heading;
    } else if (suffix == "Disc") {
        PanelHeadDisc = heading;
    } else {
        PanelHeadKaf = heading;
    }
    return panel;
}

void TFormForTree::createControls() {
    auto *main = new QVBoxLayout(this);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    main->addWidget(Splitter1, 1);

    // Left: the form-of-study trees and the department tree.
    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName("Panel2");
    auto *left = new QVBoxLayout(Panel2);
    left->setContentsMargins(0, 0, 0, 0);
    PageControlLeft = new QTabWidget(Panel2);
    PageControlLeft->setObjectName("PageControlLeft");
    left->addWidget(PageControlLeft);
    TabSheetLeftFak = new QWidget;
    TabSheetLeftFak->setObjectName("TabSheetLeftFak");
    auto *fakLayout = new QVBoxLayout(TabSheetLeftFak);
    PageControl1 = new QTabWidget(TabSheetLeftFak);
    PageControl1->setObjectName("PageControl1");
    fakLayout->addWidget(PageControl1, 1);
    const char *pageNames[kPageCount] = {"TabSheet11", "TabSheet12", "TabSheet13", "TabSheet14",
                                         "TabSheet15", "TabSheet16", "TabSheet17", "TabSheet18",
                                         "TabSheet19", "TabSheet110"};
    const char *treeNames[kPageCount] = {
        "TntTreeView1",  "TntTreeView12", "TntTreeView13", "TntTreeView14", "TntTreeView15",
        "TntTreeView16", "TntTreeView17", "TntTreeView18", "TntTreeView19", "TntTreeView110"};
    for (int i = 0; i < kPageCount; ++i) {
        auto *tree = new QTreeWidget;
        tree->setObjectName(treeNames[i]);
        tree->setProperty("pageName", pageNames[i]);
        ScrollToLongTexts(tree);
        PageTrees[i] = tree;
        PageControl1->addTab(tree, QString());
        connect(tree, &QTreeWidget::itemExpanded, this, &TFormForTree::expandItem);
        connect(tree, &QTreeWidget::itemCollapsed, this, &TFormForTree::collapseItem);
        connect(tree, &QTreeWidget::itemChanged, this, &TFormForTree::markChanged);
        connect(tree, &QTreeWidget::itemClicked, this, [this] { TreeView11Click(); });
        new TExpandArrowClick(tree, [this] { TreeView11Click(); });
        new TFreeAreaDoubleClick(tree, [this] { TreeView11DblClick(); });
        new TLeftButtonSelectsFilter(tree);
        new TSelectingStateBoxes(tree);
    }
    PanelBotTree = new QWidget(TabSheetLeftFak);
    PanelBotTree->setObjectName("PanelBotTree");
    auto *botTree = new QVBoxLayout(PanelBotTree);
    botTree->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new QWidget(PanelBotTree);
    ToolBar1->setObjectName("ToolBar1");
    auto *bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(1);
    bar->addStretch(1);
    botTree->addWidget(ToolBar1);
    fakLayout->addWidget(PanelBotTree);
    ToolButtonNewFak =
        toolButton(ToolBar1, "ToolButtonNewFak", "Новый факультет", QStyle::SP_FileDialogNewFolder);
    ToolButtonNewSem = toolButton(ToolBar1, "ToolButtonNewSem", "Новые семестры для факультета",
                                  QStyle::SP_FileDialogListView);
    ToolButtonNewSpec = toolButton(ToolBar1, "ToolButtonNewSpec", "Новая специальность/профиль",
                                   QStyle::SP_FileDialogDetailedView);
    ToolButtonNewKaf =
        toolButton(ToolBar1, "ToolButtonNewKaf", "Новая кафедра ", QStyle::SP_DirIcon);
    ToolButtonDel =
        toolButton(ToolBar1, "ToolButtonDel",
                   "Удалить. Без корректировки связанных в каталоге и RDR!", QStyle::SP_TrashIcon);
    ToolButtonEntRdr =
        toolButton(ToolBar1, "ToolButtonEntRdr", "Ввод количества студентов для контингента",
                   QStyle::SP_FileDialogNewFolder);
    ToolButtonLook = toolButton(ToolBar1, "ToolButtonLook", "Просмотр текущей записи",
                                QStyle::SP_FileDialogContentsView);
    ToolButtonLookSel = toolButton(ToolBar1, "ToolButtonLookSel", "Отмеченные для переноса",
                                   QStyle::SP_FileDialogInfoView);
    ToolButtonNoSelFak = toolButton(ToolBar1, "ToolButtonNoSelFak", "Снять все отметки",
                                    QStyle::SP_DialogResetButton);
    ToolButtonNewDisc =
        toolButton(ToolBar1, "ToolButtonNewDisc", "Новая дисциплина", QStyle::SP_FileIcon);
    TabSheetLeftKaf = new QWidget;
    TabSheetLeftKaf->setObjectName("TabSheetLeftKaf");
    auto *kafLayout = new QVBoxLayout(TabSheetLeftKaf);
    TreeViewKaf = new QTreeWidget(TabSheetLeftKaf);
    TreeViewKaf->setObjectName("TreeViewKaf");
    ScrollToLongTexts(TreeViewKaf);
    kafLayout->addWidget(TreeViewKaf, 1);
    PanelBotTreeKaf = new QWidget(TabSheetLeftKaf);
    PanelBotTreeKaf->setObjectName("PanelBotTreeKaf");
    auto *botKaf = new QVBoxLayout(PanelBotTreeKaf);
    botKaf->setContentsMargins(0, 0, 0, 0);
    kafLayout->addWidget(PanelBotTreeKaf);
    PageControlLeft->addTab(TabSheetLeftFak, "Факультеты-специальности");
    PageControlLeft->addTab(TabSheetLeftKaf, "Кафедры-дисциплины");
    connect(TreeViewKaf, &QTreeWidget::itemExpanded, this, &TFormForTree::expandItem);
    connect(TreeViewKaf, &QTreeWidget::itemCollapsed, this, &TFormForTree::collapseItem);
    connect(TreeViewKaf, &QTreeWidget::itemChanged, this, &TFormForTree::markChanged);
    connect(TreeViewKaf, &QTreeWidget::itemClicked, this, [this] { TreeViewKafClick(); });
    new TExpandArrowClick(TreeViewKaf, [this] { TreeViewKafClick(); });
    // A left double click reloads the tree, on a node or on its free area.
    const auto reloadDepartments = [this] {
        if (!IsRequestInProgressMy())
            LoadDepartmentTree();
    };
    new TLeftDoubleClick(TreeViewKaf,
                         [reloadDepartments](const QModelIndex &) { reloadDepartments(); });
    new TFreeAreaDoubleClick(TreeViewKaf, reloadDepartments);
    new TLeftButtonSelectsFilter(TreeViewKaf);
    new TSelectingStateBoxes(TreeViewKaf);

    // Right: the reference lists and the department tree's second place.
    PageControlRight = new QTabWidget(Splitter1);
    PageControlRight->setObjectName("PageControlRight");
    TabSheet21 = new QWidget;
    TabSheet21->setObjectName("TabSheet21");
    auto *lists = new QHBoxLayout(TabSheet21);
    Panel21 = new QWidget(TabSheet21);
    Panel21->setObjectName("Panel21");
    auto *p21 = new QHBoxLayout(Panel21);
    p21->setContentsMargins(0, 0, 0, 0);
    p21->addWidget(createListPanel(ListBoxFak, KeyFakEdit, BitBtnMoveFak, "Fak", "Факультеты"));
    p21->addWidget(createListPanel(ListBoxSpec, KeySpecEdit, BitBtnMoveSpec, "Spec", QString()));
    BitBtnMoveFak->setToolTip("Добавление факультета для формы обучения");
    BitBtnMoveSpec->setToolTip("Добавление специальности");
    Panel24 = new QWidget(TabSheet21);
    Panel24->setObjectName("Panel24");
    auto *p24 = new QHBoxLayout(Panel24);
    p24->setContentsMargins(0, 0, 0, 0);
    p24->addWidget(
        createListPanel(ListBoxDisc, KeyDiscEdit, BitBtnMoveDisc, "Disc", "Дисциплины-справочник"));
    p24->addWidget(
        createListPanel(ListBoxKaf, KeyKafEdit, BitBtnMoveKaf, "Kaf", "Кафедры-справочник"));
    BitBtnMoveDisc->setToolTip("Добавление дисциплины");
    BitBtnMoveKaf->setToolTip("Добавление кафедры");
    lists->addWidget(Panel21);
    lists->addWidget(Panel24);
    Panel24->hide();
    TabSheet22 = new QWidget;
    TabSheet22->setObjectName("TabSheet22");
    auto *page22 = new QVBoxLayout(TabSheet22);
    PanelBotKaf = new QWidget(TabSheet22);
    PanelBotKaf->setObjectName("PanelBotKaf");
    auto *botKafRight = new QHBoxLayout(PanelBotKaf);
    botKafRight->setContentsMargins(0, 0, 1, 0);
    botKafRight->addStretch(1);
    BitBtnLook = new QPushButton("Просмотр", PanelBotKaf);
    BitBtnLook->setObjectName("BitBtnLook");
    NoSelBitBtn = new QPushButton("Снять отметки дисциплин", PanelBotKaf);
    NoSelBitBtn->setObjectName("NoSelBitBtn");
    NoSelBitBtn->hide();
    BitBtnMoveDiscKaf = new QPushButton("Перенос в контингент", PanelBotKaf);
    BitBtnMoveDiscKaf->setObjectName("BitBtnMoveDiscKaf");
    BitBtnMoveDiscKaf->setToolTip("Перенос дисциплин в запись контингента");
    BitBtnMoveDiscKaf->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    botKafRight->addWidget(BitBtnLook);
    botKafRight->addWidget(NoSelBitBtn);
    botKafRight->addWidget(BitBtnMoveDiscKaf);
    // The department tree, when it moves here, fills the page above the buttons.
    page22->addWidget(PanelBotKaf, 0, Qt::AlignBottom);
    PageControlRight->addTab(TabSheet21, "Справочники");
    PageControlRight->addTab(TabSheet22, "Кафедры-дисциплины");
    Splitter1->setStretchFactor(0, 9);
    Splitter1->setStretchFactor(1, 11);

    // Bottom: the students of the selected node and the exit.
    auto *bottom = new QHBoxLayout;
    Label1 = new QLabel("Студентов:   ", this);
    Label1->setObjectName("Label1");
    LabelNumbStud = new QLabel(this);
    LabelNumbStud->setObjectName("LabelNumbStud");
    Label3 = new QLabel(this);
    // Codes and names of records are shown as they are, never as markup.
    Label3->setTextFormat(Qt::PlainText);
    Label3->setObjectName("Label3");
    bottom->addWidget(Label1);
    bottom->addSpacing(10);
    bottom->addWidget(LabelNumbStud);
    bottom->addSpacing(20);
    bottom->addWidget(Label3, 1);
    BitBtnExit = new QPushButton("Выход", this);
    BitBtnExit->setObjectName("BitBtnExit");
    // The button keeps its size at the right whether the labels show or not.
    BitBtnExit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bottom->addStretch();
    bottom->addWidget(BitBtnExit);
    main->addLayout(bottom);
    hideStudentLabels();
    // No button is the default one: Enter in a tree, a list or a search edit
    // clicks none (it would transfer the chosen entry); a focused button
    // still takes it.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    connect(BitBtnExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(PageControlLeft, &QTabWidget::currentChanged, this,
            [this] { PageControlLeftChange(); });
    connect(PageControlRight, &QTabWidget::currentChanged, this,
            [this] { PageControlRightChange(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(ToolButtonNewFak, &QToolButton::clicked, this, &TFormForTree::ToolButtonNewFakClick);
    connect(ToolButtonNewKaf, &QToolButton::clicked, this, &TFormForTree::ToolButtonNewKafClick);
    connect(ToolButtonNewSem, &QToolButton::clicked, this, &TFormForTree::ToolButtonNewSemClick);
    connect(ToolButtonNewSpec, &QToolButton::clicked, this, &TFormForTree::ToolButtonNewSpecClick);
    connect(ToolButtonEntRdr, &QToolButton::clicked, this, &TFormForTree::ToolButtonEntRdrClick);
    connect(ToolButtonDel, &QToolButton::clicked, this, &TFormForTree::ToolButtonDelClick);
    connect(ToolButtonLook, &QToolButton::clicked, this, &TFormForTree::ToolButtonLookClick);
    connect(BitBtnLook, &QPushButton::clicked, this, &TFormForTree::BitBtnLookClick);
    connect(ToolButtonNoSelFak, &QToolButton::clicked, this,
            &TFormForTree::ToolButtonNoSelFakClick);
    connect(NoSelBitBtn, &QPushButton::clicked, this, &TFormForTree::NoSelBitBtnClick);
    connect(ToolButtonNewDisc, &QToolButton::clicked, this, &TFormForTree::ToolButtonNewDiscClick);
    connect(BitBtnMoveDiscKaf, &QPushButton::clicked, this, &TFormForTree::BitBtnMoveDiscKafClick);
    connect(ToolButtonLookSel, &QToolButton::clicked, this, &TFormForTree::ToolButtonLookSelClick);
    connect(SpeedButtonSpec, &QPushButton::clicked, this, &TFormForTree::SpeedButtonSpecClick);
    connect(ListBoxDisc, &QListWidget::itemClicked, this, [this] {
        if (FormListBoxMove->isVisible())
            FormListBoxMove->raise();
    });
    SetEntryForms(nullptr);
    SetViewer(nullptr);
    resize(980, 620);
    Splitter1->setSizes({440, 540});
}

void TFormForTree::hideStudentLabels() {
    Label1->hide();
    LabelNumbStud->hide();
    Label3->hide();
}

int TFormForTree::SetupTreePages(int activePage) {
    const int shown = std::min(FormsOfStudy.Count(), static_cast<int>(kPageCount));
    // The pages not used leave the tab bar rather than hide in it: the bar's
    // scroll buttons reach only as far as its last tab.
    for (int i = kPageCount - 1; i >= shown; --i)
        if (const int at = PageControl1->indexOf(PageTrees[i]); at >= 0)
            PageControl1->removeTab(at);
    for (int i = 0; i < shown; ++i) {
        if (PageControl1->indexOf(PageTrees[i]) < 0)
            PageControl1->insertTab(i, PageTrees[i], QString());
        const std::string code = Utf8ToAnsiText(FormsOfStudy[i]);
        std::string name;
        PageControl1->setTabText(
            i, AnsiToWide(FindMenuName(Menus.FormOfStudy, code, true, name) ? name : code));
    }
    FormPageCount = shown;
    if (activePage >= 0 && activePage < shown)
        PageControl1->setCurrentIndex(activePage);
    return shown;
}

void TFormForTree::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    hideStudentLabels();
    ToolButtonEntRdr->setVisible(!state_.Settings.On(Key("AccessRDR")) &&
                                 state_.Settings.On(Key("AccessCorr")));
    PanelHeadSpec->setText(AnsiToWide(state_.Settings.Text(Key("Spec-Prof"))));
    if (CurriculumTreesLoaded)
        return;
    const bool access = state_.Settings.On(Key("AccessCorr"));
    // The lists are filled as at the first show: names first, and the
    // specialities (not the directions) with the switch down.
    for (bool &codeFirst : codeFirst_)
        codeFirst = false;
    SpecialityMode = true;
    SpeedButtonSpec->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    for (QPushButton *button : {BitBtnMoveFak, BitBtnMoveDisc, BitBtnMoveKaf, BitBtnMoveSpec})
        refillList(button);
    const std::string db = state_.Settings.Text(Key("NameVUZ"));
    if (DictionaryFaculties.IsEmpty())
        DictionaryFaculties = ReadDictionaryFaculties(db);
    for (QToolButton *button : {ToolButtonNewFak, ToolButtonNewSem, ToolButtonNewSpec,
                                ToolButtonNewKaf, ToolButtonNewDisc})
        button->setEnabled(access);
    for (QPushButton *button :
         {BitBtnMoveFak, BitBtnMoveSpec, BitBtnMoveDisc, BitBtnMoveKaf, BitBtnMoveDiscKaf})
        button->setEnabled(access);
    FormListBoxMove->AccessCorr = access;
    LoadFacultyTrees(-1);
    LoadDepartmentTree();
    CurriculumTreesLoaded = true;
    PageControlLeftChange();
    fitToTexts();
}

// The window grows (within the screen) until its tabs, the faculty trees and
// the reference lists show their texts whole; what the screen cannot hold
// the trees and lists scroll to, and the tab bars' arrows reach.
void TFormForTree::fitToTexts() {
    int left = 0;
    for (QTabWidget *pages : {PageControlLeft, PageControl1})
        left = std::max(left, pages->tabBar()->sizeHint().width() - pages->tabBar()->width());
    for (QTreeWidget *tree : PageTrees)
        if (PageControl1->indexOf(tree) >= 0)
            left = std::max(left, ViewContentWidth(tree) - CurrentTree()->width());
    left = std::max(left, ViewContentWidth(TreeViewKaf) - CurrentTree()->width());
    // The lists stand two by two and share their page evenly.
    int list = PageControlRight->tabBar()->sizeHint().width() - PageControlRight->tabBar()->width();
    for (QListWidget *entries : {ListBoxFak, ListBoxSpec, ListBoxDisc, ListBoxKaf})
        list = std::max(list, 2 * (ViewContentWidth(entries) - ListBoxFak->width()));
    left = std::max(left, 0);
    const int right = std::max(list, 0);
    const int wanted = WidthWithinScreen(this, width() + left + right);
    if (wanted <= width())
        return;
    const QList<int> sizes = Splitter1->sizes();
    const int grown = wanted - width();
    // Each side gets its share of what the screen gives.
    const int leftShare = left + right > 0 ? grown * left / (left + right) : 0;
    resize(wanted, height());
    Splitter1->setSizes({sizes[0] + leftShare, sizes[1] + grown - leftShare});
}

bool TFormForTree::FillReferenceListBox(QPushButton *button, bool codeFirst, bool specialityMode) {
    QListWidget *list = nullptr;
    QLineEdit *edit = nullptr;
    const TStringList *menu = nullptr;
    if (button == BitBtnMoveFak) {
        list = ListBoxFak, edit = KeyFakEdit, menu = &Menus.Faculty;
    } else if (button == BitBtnMoveDisc) {
        list = ListBoxDisc, edit = KeyDiscEdit, menu = &Menus.Discipline;
    } else if (button == BitBtnMoveKaf) {
        list = ListBoxKaf, edit = KeyKafEdit, menu = &Menus.Department;
    } else if (button == BitBtnMoveSpec) {
        list = ListBoxSpec, edit = KeySpecEdit;
        menu = specialityMode ? &Menus.Speciality : &Menus.Direction;
        SpeedButtonSpec->setChecked(specialityMode);
    }
    if (!list || menu->IsEmpty())
        return codeFirst;
    struct Entry {
        std::string text;
        std::string code;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < menu->Count(); i += 2) {
        const std::string &code = (*menu)[i];
        if (code == "*****")
            continue;
        if (i + 1 >= menu->Count()) {
            entries.push_back({code, codeFirst ? code : std::string()});
            break;
        }
        const std::string &name = (*menu)[i + 1];
        entries.push_back({codeFirst ? code + " (" + name + ")" : name + " (" + code + ")", code});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return CompareCurriculumLabels(AnsiToUtf8Text(a.text), AnsiToUtf8Text(b.text)) < 0;
    });
    list->clear();
    for (const Entry &entry : entries) {
        auto *item = new QListWidgetItem(AnsiToWide(entry.text), list);
        item->setData(Qt::UserRole, QByteArray::fromStdString(entry.code));
    }
    {
        const QSignalBlocker block(edit);
        edit->clear();
    }
    updateKeyEdit(list);
    return codeFirst;
}

void TFormForTree::updateKeyEdit(QListWidget *list) {
    QLineEdit *edit = list == ListBoxFak    ? KeyFakEdit
                      : list == ListBoxSpec ? KeySpecEdit
                      : list == ListBoxDisc ? KeyDiscEdit
                                            : KeyKafEdit;
    // The search serves only a list longer than its height.
    const int rowHeight = std::max(1, list->sizeHintForRow(0));
    edit->setEnabled(list->count() > list->viewport()->height() / rowHeight);
}

void TFormForTree::KeyFakEditChange(QLineEdit *edit) {
    QListWidget *list = edit == KeyFakEdit    ? ListBoxFak
                        : edit == KeySpecEdit ? ListBoxSpec
                        : edit == KeyDiscEdit ? ListBoxDisc
                                              : ListBoxKaf;
    if (list->count() == 0)
        return;
    const std::string typed = cp1251UpperCase(WideToAnsi(edit->text()));
    if (list->currentRow() < 0 || typed.empty()) {
        list->setCurrentRow(0);
        if (typed.empty()) {
            list->scrollToTop();
            return;
        }
    }
    // The list stands in the order of CompareCurriculumLabels (numbers by
    // their value, so "2" before "10"), and the walk follows that order: the
    // first entry that begins with the text, else the first whose beginning
    // is not below it, else the last.
    const auto beginning = [&](int row) {
        return cp1251UpperCase(WideToAnsi(list->item(row)->text())).substr(0, typed.size());
    };
    const std::string typedUtf8 = AnsiToUtf8Text(typed);
    int row = -1;
    for (int r = 0; r < list->count() && row < 0; ++r)
        if (beginning(r) == typed)
            row = r;
    for (int r = 0; r < list->count() && row < 0; ++r)
        if (CompareCurriculumLabels(AnsiToUtf8Text(beginning(r)), typedUtf8) >= 0)
            row = r;
    if (row < 0)
        row = list->count() - 1;
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row), QAbstractItemView::EnsureVisible);
}

void TFormForTree::PageControlLeftChange() {
    TransferFaculty.clear();
    TransferForm.clear();
    FormListBoxMove->Discard();
    hideStudentLabels();
    ToolButtonLook->setEnabled(false);
    const bool access = state_.Settings.On(Key("AccessCorr"));
    if (access)
        ToolButtonEntRdr->setEnabled(false);
    if (PageControlLeft->currentWidget() == TabSheetLeftKaf) {
        PanelBotTreeKaf->layout()->addWidget(ToolBar1);
        for (QToolButton *button :
             {ToolButtonNewFak, ToolButtonNewSem, ToolButtonNewSpec, ToolButtonDel,
              ToolButtonLookSel, ToolButtonNoSelFak, ToolButtonEntRdr})
            button->setVisible(false);
        ToolButtonNewKaf->setVisible(entryForms_ != nullptr);
        ToolButtonNewKaf->setEnabled(access);
        ToolButtonNewDisc->setVisible(entryForms_ != nullptr);
        ToolButtonNewDisc->setEnabled(access);
        if (TreeViewKaf->parentWidget() != TabSheetLeftKaf)
            static_cast<QVBoxLayout *>(TabSheetLeftKaf->layout())->insertWidget(0, TreeViewKaf, 1);
        Panel21->hide();
        Panel24->show();
        PageControlRight->setCurrentWidget(TabSheet21);
        PageControlRightChange();
    } else {
        PanelBotTree->layout()->addWidget(ToolBar1);
        for (QToolButton *button : {ToolButtonNewFak, ToolButtonNewSem, ToolButtonNewSpec}) {
            button->setVisible(entryForms_ != nullptr);
            button->setEnabled(access);
        }
        ToolButtonNewKaf->setVisible(false);
        ToolButtonNewDisc->setVisible(false);
        // A speciality's click shows it again (its students are entered).
        ToolButtonEntRdr->setVisible(false);
        ToolButtonLookSel->setVisible(true);
        ToolButtonNoSelFak->setVisible(true);
        ToolButtonDel->setVisible(true);
        ToolButtonDel->setEnabled(access);
        Panel24->hide();
        Panel21->show();
        updateLookSel();
    }
}

void TFormForTree::PageControlRightChange() {
    FormListBoxMove->Discard();
    if (PageControlRight->currentWidget() == TabSheet22) {
        static_cast<QVBoxLayout *>(TabSheet22->layout())->insertWidget(0, TreeViewKaf, 1);
        // The faculty page's handler runs also when that page is already
        // shown: "Справочники" then holds the faculty and speciality lists
        // that stage against the faculty trees.
        if (PageControlLeft->currentWidget() != TabSheetLeftFak)
            PageControlLeft->setCurrentWidget(TabSheetLeftFak);
        else
            PageControlLeftChange();
    } else if (TreeViewKaf->parentWidget() != TabSheetLeftKaf) {
        static_cast<QVBoxLayout *>(TabSheetLeftKaf->layout())->insertWidget(0, TreeViewKaf, 1);
    }
    if (!DepartmentTreeLoaded)
        LoadDepartmentTree();
}

void TFormForTree::PageControl1Change() {
    const int page = PageControl1->currentIndex();
    if (page == lastPage_)
        return;
    lastPage_ = page;
    // A tab click takes no focus from a list: the staging is dropped here, or
    // its window would offer the new form and transfer to the old one.
    FormListBoxMove->Discard();
    Marks.ClearFacultyMarks();
    filling_ = true;
    QTreeWidget *tree = CurrentTree();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodeOf(*it) && NodeOf(*it)->StateImage >= 0)
            (*it)->setCheckState(0, Qt::Unchecked);
    filling_ = false;
    TransferForm = CurrentForm();
    TransferFaculty.clear();
    hideStudentLabels();
}

void TFormForTree::updateLookSel() {
    ToolButtonLookSel->setEnabled(Marks.HasFacultyMarks());
}

QTreeWidget *TFormForTree::CurrentTree() const {
    const int page = PageControl1->currentIndex();
    return PageTrees[page < 0 ? 0 : page];
}

std::string TFormForTree::CurrentForm() const {
    const int page = PageControl1->currentIndex();
    return page >= 0 && page < FormsOfStudy.Count() ? FormsOfStudy[page] : std::string();
}

int TFormForTree::pageOfForm(const std::string &form) const {
    return FormsOfStudy.IndexOf(form);
}

void TFormForTree::present(const QString &heading, const TStringList &protocol) {
    if (protocol.IsEmpty() || !presentProtocol_)
        return;
    QStringList lines{heading};
    for (const auto &line : protocol)
        lines.append(AnsiToWide(line.text));
    presentProtocol_(heading, lines, heading);
}

QListWidget *TFormForTree::listOf(const QPushButton *button) const {
    return button == BitBtnMoveFak    ? ListBoxFak
           : button == BitBtnMoveSpec ? ListBoxSpec
           : button == BitBtnMoveDisc ? ListBoxDisc
           : button == BitBtnMoveKaf  ? ListBoxKaf
                                      : nullptr;
}

QPushButton *TFormForTree::transferButtonOf(const QListWidget *list) const {
    return list == ListBoxFak    ? BitBtnMoveFak
           : list == ListBoxSpec ? BitBtnMoveSpec
           : list == ListBoxDisc ? BitBtnMoveDisc
           : list == ListBoxKaf  ? BitBtnMoveKaf
                                 : nullptr;
}

// The flag of codeFirst_ for the list of the button.
static int listIndexOf(const TFormForTree &form, const QPushButton *button) {
    return button == form.BitBtnMoveFak    ? 0
           : button == form.BitBtnMoveSpec ? 1
           : button == form.BitBtnMoveDisc ? 2
                                           : 3;
}

void TFormForTree::refillList(QPushButton *button) {
    FillReferenceListBox(button, codeFirst_[listIndexOf(*this, button)], SpecialityMode);
}

void TFormForTree::PanelHeadClick(QLabel *heading) {
    QPushButton *button = heading == PanelHeadFak    ? BitBtnMoveFak
                          : heading == PanelHeadSpec ? BitBtnMoveSpec
                          : heading == PanelHeadDisc ? BitBtnMoveDisc
                                                     : BitBtnMoveKaf;
    bool &codeFirst = codeFirst_[listIndexOf(*this, button)];
    codeFirst = !codeFirst;
    refillList(button);
}

void TFormForTree::SpeedButtonSpecClick() {
    const bool down = SpeedButtonSpec->isChecked();
    SpeedButtonSpec->setIcon(
        style()->standardIcon(down ? QStyle::SP_FileDialogDetailedView : QStyle::SP_DirIcon));
    PanelHeadSpec->setText(down ? "Специальность" : "Направление");
    if (down == SpecialityMode)
        return;
    SpecialityMode = down;
    refillList(BitBtnMoveSpec);
}

void TFormForTree::done(int result) {
    FormListBoxMove->Discard();
    QDialog::done(result);
}

bool TFormForTree::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // A heading's click (the left button) switches its list's order.
        for (QLabel *heading : {PanelHeadFak, PanelHeadSpec, PanelHeadDisc, PanelHeadKaf})
            if (watched == heading) {
                PanelHeadClick(heading);
                return true;
            }
    } else if (event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_F6) {
        // F6 retypes the text in the other keyboard layout.
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            RetypeEditorText(edit, true);
            return true;
        }
    } else if (event->type() == QEvent::Resize) {
        // The list's own resize comes before it lays out its viewport; the
        // viewport's comes with the height the entries now have, also when a
        // parked list's page brings it back at another size.
        auto *list = qobject_cast<QListWidget *>(watched->parent());
        if (list && list->viewport() == watched)
            updateKeyEdit(list);
    } else if (event->type() == QEvent::FocusOut && qobject_cast<QListWidget *>(watched)) {
        // Leaving a list (for another control of this window) drops the staged entries.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            FormListBoxMove->Discard();
    }
    return QDialog::eventFilter(watched, event);
}

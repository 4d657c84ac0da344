/*
 * Builds the thesaurus picker dialog with two pages: on the fragment page the words typed in the
 * combo box search the thesaurus and fill a three-column grid (tick, status picture, term), and on
 * the tree page broader and narrower terms are read one level at a time under placeholder
 * children. Both pages mirror one list, SelectedValues. choose adds or removes a term, then
 * SyncGridMarks, SyncTreeChecks and UpdateSelectedCaption redraw every tick and the count from
 * that list. A shared key edit moves the current row or node to the first entry at or past the
 * typed key, and eventFilter routes keys and tick clicks between the key edit, the grid and the
 * tree. TTezSelForm lists the chosen terms and lets the user forget one or find one in the tree.
 */
#include "pickers/ui/TezForm.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/ServerValues.h"
#include "common/SortHelpers.h"
#include "controls/ComboListPick.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/TickDelegate.h"
#include "controls/WindowHelpers.h"
#include "pickers/Thesaurus.h"
#include "pickers/ui/TezFullForm.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/EditorPictures.h"
#include "worksheet/ui/PickerCalls.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

TTezForm *TezForm = nullptr;

namespace {

// Each real tree node keeps its term's MFN under this role. Placeholder nodes store none, so
// NodeMfn reads 0 for them.
constexpr int kTezMfnRole = Qt::UserRole;
// The text of the single dummy child that gives an unread node its expand arrow. ExpandNode
// recognises it by this text together with MFN 0.
const QString kTezPlaceholder = QStringLiteral("@");

// Column 1 of the fragment grid shows a term's status (its object, 0 to 6)
// as a 14 x 14 picture centred in the cell: a descriptor with a broader term
// (1), with narrower terms (2) or with both (3), a non-descriptor by the
// field that names its descriptor (4 to 6); status 0 shows none.
class TTermStatusDelegate : public QStyledItemDelegate {
public:
    explicit TTermStatusDelegate(TMyAdvStringGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // The cell's background and selection are drawn as usual but without text, and the picture
        // is painted over them.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        QStyle *style = plain.widget ? plain.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        // Indexed by status minus one, so status 1 takes the first picture and status 6 the last.
        static constexpr QStyle::StandardPixmap kPictures[] = {
            QStyle::SP_ArrowUp,    QStyle::SP_ArrowDown, QStyle::SP_FileDialogListView,
            QStyle::SP_ArrowRight, QStyle::SP_ArrowLeft, QStyle::SP_FileLinkIcon};
        const int status = grid_->Objects(index.column(), index.row());
        // A row without a term, such as the blank row left after a search with no hits, draws no
        // picture even if its object is stale.
        if (status < 1 || status > 6 || grid_->Cells(2, index.row()).isEmpty())
            return;
        // A 14 x 14 box whose corner sits 6 pixels up and left of the cell's centre.
        const QRect box(option.rect.center() - QPoint(6, 6), QSize(14, 14));
        style->standardIcon(kPictures[status - 1]).paint(painter, box);
    }

private:
    TMyAdvStringGrid *grid_;
};

} // namespace

// The base form's own button becomes this form's TezTreeBitBtn, so a click reaches
// TezTreeBitBtnClick.
TTezSelForm::TTezSelForm(TTezForm *picker)
    : TChosenListForm(picker, QStringLiteral("@298"), QStringLiteral("TezTreeBitBtn")),
      picker_(picker) {
    setObjectName("TezSelForm");
    TezTreeBitBtn = ownButton();
    connect(TezTreeBitBtn, &QPushButton::clicked, this, &TTezSelForm::TezTreeBitBtnClick);
}

// Returns the picker's SelectedValues itself, not a copy, so the list always shows the picker's
// current choice.
const TStringList &TTezSelForm::ChosenTexts() const {
    return picker_->SelectedValues;
}

// The row is used directly as an index into SelectedValues. After the removal, the grid ticks,
// tree checks and count are redrawn so every view agrees.
void TTezSelForm::ForgetChosen(int row) {
    picker_->SelectedValues.Delete(row);
    picker_->SyncGridMarks();
    picker_->SyncTreeChecks();
    picker_->UpdateSelectedCaption();
}

// Does nothing with no current item, while a request runs, or when the search finds nothing. An
// exact match of the text is preferred. Otherwise the last hit of the lenient "T=" search is
// located in the picker's tree. The picker then turns to its tree page and this list closes.
void TTezSelForm::TezTreeBitBtnClick() {
    QListWidgetItem *item = SelListBox->currentItem();
    if (!item || IsRequestInProgressMy())
        return;
    const std::string term = item->text().toStdString();
    const std::vector<TTezTerm> hits = SearchThesaurus(TSearchQuery::Lenient("T=", term));
    if (hits.empty())
        return;
    const auto found = std::find_if(hits.begin(), hits.end(),
                                    [&](const TTezTerm &hit) { return hit.Term == term; });
    picker_->LocateTermInTree(found != hits.end() ? found->Mfn : hits.back().Mfn);
    picker_->TezTabbedNotebook->setCurrentIndex(1);
    accept();
}

TTezForm::TTezForm(QWidget *parent) : QDialog(parent) {
    setObjectName("TezForm");
    setWindowTitle(QStringLiteral("@834"));
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumWidth(540);
    resize(560, 420);

    TezTabbedNotebook = new QTabWidget(this);
    TezTabbedNotebook->setObjectName("TezTabbedNotebook");
    auto *fragPage = new QWidget;
    auto *fragLabel = new QLabel(QStringLiteral("@91"), fragPage);
    FragComboBox = new THSHintTntComboBox(fragPage);
    FragComboBox->setObjectName("FragComboBox");
    FragComboBox->setEditable(true);
    // The combo box never adds texts itself; FragBitBtnClick puts each searched text into its
    // history.
    FragComboBox->setInsertPolicy(QComboBox::NoInsert);
    // Both the combo box and its line edit are filtered, so Enter is caught whichever of them has
    // the focus.
    FragComboBox->installEventFilter(this);
    FragComboBox->lineEdit()->installEventFilter(this);
    FragBitBtn = new QPushButton(QStringLiteral("@718"), fragPage);
    FragBitBtn->setObjectName("FragBitBtn");
    FragBitBtn->setAutoDefault(false);
    FragStringGrid = new TMyAdvStringGrid(fragPage);
    FragStringGrid->setObjectName("FragStringGrid");
    FragStringGrid->setToolTip(QStringLiteral("@585"));
    // Row 0 is the fixed title row. Row 1 exists even before a search, so the grid always has one
    // data row that can be blanked.
    FragStringGrid->SetColCount(3);
    FragStringGrid->SetRowCount(2);
    FragStringGrid->SetFixedRows(1);
    // A click on a title leaves the current row, the one Insert ticks.
    FragStringGrid->SetFixedCellsKeepCurrent(true);
    FragStringGrid->verticalHeader()->hide();
    FragStringGrid->horizontalHeader()->hide();
    FragStringGrid->horizontalHeader()->setStretchLastSection(true);
    FragStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FragStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FragStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FragStringGrid->setColumnWidth(0, 19);
    FragStringGrid->setColumnWidth(1, 22);
    FragStringGrid->ColSizing = true;
    // The title row heads the tick column and the status column with pictures.
    FragStringGrid->setItemDelegateForColumn(
        0, new TTitlePictureDelegate(FragStringGrid, 44, new TTickDelegate(FragStringGrid)));
    FragStringGrid->setItemDelegateForColumn(
        1, new TTitlePictureDelegate(FragStringGrid, 50, new TTermStatusDelegate(FragStringGrid)));
    FragStringGrid->installEventFilter(this);
    // A cell too narrow for its text shows it whole as the grid's hint.
    new TMouseMoveFilter(FragStringGrid->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(FragStringGrid, x, y, this); });
    auto *fragTop = new QHBoxLayout;
    fragTop->addWidget(fragLabel);
    fragTop->addWidget(FragComboBox, 1);
    fragTop->addWidget(FragBitBtn);
    auto *fragLayout = new QVBoxLayout(fragPage);
    fragLayout->addLayout(fragTop);
    fragLayout->addWidget(FragStringGrid, 1);

    auto *treePage = new QWidget;
    TezTreeView = new QTreeWidget(treePage);
    TezTreeView->setObjectName("TezTreeView");
    TezTreeView->setHeaderHidden(true);
    TezTreeView->setIndentation(20);
    TezTreeView->installEventFilter(this);
    TezTreeView->viewport()->installEventFilter(this);
    // Only the left button makes a fragment row or a node current (Insert, the
    // full view and showing in the tree act on it) or ticks a node's box (the
    // box's click is taken by this form's filter, which runs after this one).
    // Made once the tree is there: the filters' arrival reaches this form's
    // filter, which looks at the tree.
    new TLeftButtonSelectsFilter(FragStringGrid);
    new TLeftButtonSelectsFilter(TezTreeView);
    auto *treeLayout = new QVBoxLayout(treePage);
    treeLayout->addWidget(TezTreeView, 1);
    TezTabbedNotebook->addTab(fragPage, QStringLiteral("@304"));
    TezTabbedNotebook->addTab(treePage, QStringLiteral("@720"));

    KeyLabel = new QLabel(QStringLiteral("@15"), this);
    KeyLabel->setObjectName("KeyLabel");
    KeyEdit = new QLineEdit(this);
    KeyEdit->setObjectName("KeyEdit");
    KeyEdit->setMaxLength(28);
    KeyEdit->setToolTip(QStringLiteral("@382"));
    KeyEdit->installEventFilter(this);
    CompleteBitBtn = new QPushButton(QStringLiteral("@227"), this);
    CompleteBitBtn->setObjectName("CompleteBitBtn");
    // None of the buttons becomes the default button. Enter in the edits is therefore handled only
    // by eventFilter and never closes the dialog.
    CompleteBitBtn->setAutoDefault(false);
    TezTreeBitBtn = new QPushButton(this);
    TezTreeBitBtn->setObjectName("TezTreeBitBtn");
    TezTreeBitBtn->setAutoDefault(false);
    SelectedBitBtn = new QPushButton(this);
    SelectedBitBtn->setObjectName("SelectedBitBtn");
    SelectedBitBtn->setAutoDefault(false);
    OKBitBtn = new QPushButton(QStringLiteral("@311"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setAutoDefault(false);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setAutoDefault(false);
    auto *keys = new QHBoxLayout;
    keys->addWidget(KeyLabel);
    keys->addWidget(KeyEdit, 1);
    keys->addWidget(CompleteBitBtn);
    keys->addWidget(TezTreeBitBtn);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(OKBitBtn);
    bottom->addWidget(SelectedBitBtn);
    bottom->addStretch();
    bottom->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TezTabbedNotebook, 1);
    layout->addLayout(keys);
    layout->addLayout(bottom);

    // The icons are made once here; ExpandNode reuses them for every node.
    branchIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
    leafIcon_ = style()->standardIcon(QStyle::SP_FileIcon);
    TezSelForm = new TTezSelForm(this);
    TezFullForm = new TTezFullForm(this);

    connect(FragBitBtn, &QPushButton::clicked, this, &TTezForm::FragBitBtnClick);
    // A text chosen from the drop-down list searches at once; Enter in the box
    // searches through the key filter.
    new TComboListPick(FragComboBox, [this] { FragBitBtnClick(); });
    connect(TezTreeBitBtn, &QPushButton::clicked, this, &TTezForm::TezTreeBitBtnClick);
    connect(CompleteBitBtn, &QPushButton::clicked, this, &TTezForm::CompleteBitBtnClick);
    connect(SelectedBitBtn, &QPushButton::clicked, this, &TTezForm::SelectedBitBtnClick);
    connect(OKBitBtn, &QPushButton::clicked, this, &TTezForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Every change of the key, the hot keys' included, searches at once.
    connect(KeyEdit, &QLineEdit::textChanged, this, &TTezForm::KeyEditChange);
    // A click in column 0 toggles that row's tick. Any click may change the current row, so the
    // tree button's state is recomputed.
    connect(FragStringGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0)
            ToggleGridRow(row);
        updateTreeButton();
    });
    // A double click acts on the tick whatever column it hit; on the tick
    // itself its first click has toggled it already, so it ends as it was.
    new TLeftDoubleClick(FragStringGrid,
                         [this](const QModelIndex &index) { ToggleGridRow(index.row()); });
    connect(FragStringGrid, &QTableWidget::currentCellChanged, this,
            [this] { updateTreeButton(); });
    // If ExpandNode refuses because a request is running, the node is folded again so a later
    // expansion can retry the read.
    connect(TezTreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        if (!ExpandNode(node))
            node->setExpanded(false);
    });
    // The caption follows the page: on the fragment page the button shows the current row's term
    // in the tree, and on the tree page it reloads the tree.
    connect(TezTabbedNotebook, &QTabWidget::currentChanged, this, [this](int page) {
        TezTreeBitBtn->setText(MessageTable().Message(page == 0 ? 298 : 721));
        updateTreeButton();
    });
    // A left click on the notebook's tabs is watched (eventFilter).
    TezTabbedNotebook->tabBar()->installEventFilter(this);
    // The four data controls take the localised font size only when it differs from 8.
    if (const int size = localizeLibraryForm(this); size != 8) {
        SetControlFontSize(FragStringGrid, size);
        SetControlFontSize(TezTreeView, size);
        SetControlFontSize(FragComboBox, size);
        SetControlFontSize(KeyEdit, size);
    }
    TezTabbedNotebook->setCurrentIndex(1);
    TezTreeBitBtn->setText(MessageTable().Message(721));
    UpdateSelectedCaption();
}

// Returns 0 both for null and for placeholder nodes, so 0 means "no term" wherever it is tested
// below.
int TTezForm::NodeMfn(const QTreeWidgetItem *node) {
    return node ? node->data(0, kTezMfnRole).toInt() : 0;
}

// Only showings that ShownByProgram accepts run FormActivate. It is queued so that it runs after
// the show event has been fully handled.
void TTezForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

// An empty tree means this is the first activation: the tree's top level and the full form's
// format menu are loaded once. Every activation clears the previous choice and redraws the ticks
// and the count.
void TTezForm::FormActivate() {
    if (TezTreeView->topLevelItemCount() == 0) {
        ReloadTree();
        TezFullForm->LoadFormatMenu(kThesaurusDatabase);
    }
    SelectedValues.Clear();
    UpdateSelectedCaption();
    SyncGridMarks();
    SyncTreeChecks();
    KeyEdit->setFocus();
}

// The caption is message 710 followed by the count in brackets; with three terms chosen it ends in
// " (3)".
void TTezForm::UpdateSelectedCaption() {
    SelectedBitBtn->setText(MessageTable().Message(710) + QStringLiteral(" (") +
                            QString::number(SelectedValues.Count()) + QStringLiteral(")"));
}

// The text is added to the combo history even when it yields no words, and then nothing is
// searched. A search with no hits shrinks the grid to the title row plus one blank row and warns.
// Otherwise each result row stores the term's status in column 1 and its MFN in column 2. The tick
// column's object is later set by SyncGridMarks to the term's index in SelectedValues.
void TTezForm::FragBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    const QString text = FragComboBox->currentText();
    const TStringList words = TezFragmentWords(text.toStdString());
    if (FragComboBox->findText(text) < 0)
        FragComboBox->addItem(text);
    // Keeps the box showing the searched text after the history has changed.
    FragComboBox->setEditText(text);
    if (words.IsEmpty())
        return;
    // FragTerms is emptied even when the search then finds nothing.
    FragTerms.Clear();
    const std::vector<TTezTerm> hits =
        SearchThesaurus(TezFragmentExpression(words, WsState().Settings.Morphology));
    if (hits.empty()) {
        FragStringGrid->SetRowCount(2);
        for (int c = 0; c < 3; ++c) {
            FragStringGrid->SetCellText(c, 1, QString());
            FragStringGrid->SetObject(c, 1, 0);
        }
        msgbox::warning(MessageTable().Message(138), MessageTable().Message(154));
        return;
    }
    TScopedWaitCursor wait;
    // FragTerms takes each term with its index in hits, not with its grid row.
    for (int i = 0; i < static_cast<int>(hits.size()); ++i)
        FragTerms.AddObject(hits[i].Term, i);
    // Grid row r + 1 shows hits[order[r]], so the display order is TezFragmentOrder's order, not
    // the search's.
    const std::vector<int> order = TezFragmentOrder(hits);
    FragStringGrid->SetRowCount(static_cast<int>(hits.size()) + 1);
    for (int r = 0; r < static_cast<int>(order.size()); ++r) {
        const TTezTerm &hit = hits[order[r]];
        // A hit with a negative level gets no tick text. gridRowChoosable and SyncGridMarks treat
        // such a row as one that cannot be ticked.
        FragStringGrid->SetCellText(0, r + 1, hit.Level < 0 ? QString() : QStringLiteral("0"));
        FragStringGrid->SetObject(0, r + 1, -1);
        FragStringGrid->SetCellText(1, r + 1, QString());
        FragStringGrid->SetObject(1, r + 1, hit.Status);
        FragStringGrid->SetCellText(2, r + 1, QString::fromStdString(hit.Term));
        FragStringGrid->SetObject(2, r + 1, hit.Mfn);
    }
    SyncGridMarks();
    FragStringGrid->FocusCell(2, 1);
    updateTreeButton();
    KeyEdit->setFocus();
}

// On the tree page the button reloads the tree and is always enabled. On the fragment page it
// needs a current data row with a term whose status is at most 3; statuses 4 to 6 leave it
// disabled, as TezTreeBitBtnClick also requires.
void TTezForm::updateTreeButton() {
    if (TezTabbedNotebook->currentIndex() == 1) {
        TezTreeBitBtn->setEnabled(true);
        return;
    }
    const int row = FragStringGrid->Row();
    TezTreeBitBtn->setEnabled(row >= 1 && !FragStringGrid->Cells(2, row).isEmpty() &&
                              FragStringGrid->Objects(1, row) <= 3);
}

// A row can be ticked only when it is inside the grid, below the title row, has a term and has
// tick text.
bool TTezForm::gridRowChoosable(int row) const {
    return row >= 1 && row < FragStringGrid->RowCount() &&
           !FragStringGrid->Cells(2, row).isEmpty() && !FragStringGrid->Cells(0, row).isEmpty();
}

// Stops at the first row without a term and skips rows without tick text. A row shows "1" when its
// term is in SelectedValues and "0" otherwise. Column 0's object receives that index, or -1. The
// text is written only when it changes.
void TTezForm::SyncGridMarks() {
    for (int r = 1; r < FragStringGrid->RowCount(); ++r) {
        const QString term = FragStringGrid->Cells(2, r);
        if (term.isEmpty())
            break;
        if (FragStringGrid->Cells(0, r).isEmpty())
            continue;
        const int index = SelectedValues.IndexOf(term.toStdString());
        const QString mark = index >= 0 ? QStringLiteral("1") : QStringLiteral("0");
        if (FragStringGrid->Cells(0, r) != mark)
            FragStringGrid->SetCellText(0, r, mark);
        FragStringGrid->SetObject(0, r, index);
    }
}

// Walks every node already read, including those under folded branches. Each real node is checked
// exactly when its text is in SelectedValues; placeholders are skipped.
void TTezForm::SyncTreeChecks() {
    for (QTreeWidgetItemIterator it(TezTreeView); *it; ++it) {
        if (NodeMfn(*it) == 0)
            continue;
        (*it)->setCheckState(0, SelectedValues.IndexOf((*it)->text(0).toStdString()) >= 0
                                    ? Qt::Checked
                                    : Qt::Unchecked);
    }
}

// Toggles the term. A chosen term is removed. An unchosen one is appended, unless only one may be
// chosen and one already is; then a warning shows, nothing changes and false returns. For example,
// with AllowMultiple false and {"A"} chosen, "B" is refused while "A" is removed.
bool TTezForm::choose(const std::string &term) {
    const int index = SelectedValues.IndexOf(term);
    if (index >= 0) {
        SelectedValues.Delete(index);
    } else {
        if (!AllowMultiple && SelectedValues.Count() > 0) {
            msgbox::warning(MessageTable().Message(138), MessageTable().Message(147));
            return false;
        }
        SelectedValues.Append(term);
    }
    SyncGridMarks();
    SyncTreeChecks();
    UpdateSelectedCaption();
    return true;
}

// Does nothing and returns true when the term is already in the wanted state. Otherwise the toggle
// in choose moves it there; only choosing can fail.
bool TTezForm::SetChosen(const std::string &term, bool chosen) {
    if ((SelectedValues.IndexOf(term) >= 0) == chosen)
        return true;
    return choose(term);
}

void TTezForm::ToggleGridRow(int row) {
    if (!gridRowChoosable(row))
        return;
    // The row's term cell is made current first, so the ticked row is also the current one.
    FragStringGrid->FocusCell(2, row);
    choose(FragStringGrid->Cells(2, row).toStdString());
}

// Null and placeholder nodes are ignored. The focus returns to the key edit so typing keeps moving
// through the tree.
void TTezForm::ToggleNode(QTreeWidgetItem *node) {
    if (NodeMfn(node) == 0)
        return;
    choose(node->text(0).toStdString());
    TezTreeView->setCurrentItem(node);
    KeyEdit->setFocus();
}

// Refused while a request runs, leaving the old tree. Otherwise the whole tree is cleared, losing
// all expansion, and its top level is read again. The first top node becomes current, and the view
// is disabled meanwhile so it takes no input.
void TTezForm::ReloadTree() {
    if (IsRequestInProgressMy())
        return;
    TezTreeView->setEnabled(false);
    TezTreeView->clear();
    ExpandNode(nullptr);
    if (TezTreeView->topLevelItemCount() > 0)
        TezTreeView->setCurrentItem(TezTreeView->topLevelItem(0));
    SyncTreeChecks();
    TezTreeView->setEnabled(true);
}

// A node counts as unread only when its sole child is the placeholder (text "@", MFN 0). Every
// other node returns true at once without a request. The top level, with a null node, is always
// read.
bool TTezForm::ExpandNode(QTreeWidgetItem *node) {
    if (node && !(node->childCount() == 1 && node->child(0)->text(0) == kTezPlaceholder &&
                  NodeMfn(node->child(0)) == 0))
        return true;
    if (IsRequestInProgressMy())
        return false;
    TScopedWaitCursor wait;
    std::string key;
    if (node) {
        // The placeholder is removed before the read, and the node's own term becomes the "U="
        // key. At the top level the key stays empty.
        delete node->takeChild(0);
        key = node->text(0).toStdString();
    }
    // The new nodes are made apart and added at once, so that the view hears
    // of them once; their icons are made once per picker, not per node.
    QList<QTreeWidgetItem *> children;
    for (const TTezTerm &hit : SearchThesaurus(TSearchQuery::Lenient("U=", key))) {
        // A term is listed only under its own first broader term.
        if (node && hit.Broader != key)
            continue;
        auto *child = new QTreeWidgetItem(QStringList(QString::fromStdString(hit.Term)));
        child->setData(0, kTezMfnRole, hit.Mfn);
        // Users cannot tick the box through the item. Its clicks are handled in eventFilter, which
        // calls ToggleNode.
        child->setFlags(child->flags() & ~Qt::ItemIsUserCheckable);
        child->setCheckState(0,
                             SelectedValues.IndexOf(hit.Term) >= 0 ? Qt::Checked : Qt::Unchecked);
        child->setIcon(0, hit.HasNarrower ? branchIcon_ : leafIcon_);
        // Every new node gets a placeholder, even one without narrower terms. Its first expansion
        // then reads it and, finding nothing, hides its arrow.
        new QTreeWidgetItem(child, QStringList(kTezPlaceholder));
        children.append(child);
    }
    // The rest of the tree is sorted already: only the level read needs it,
    // in the alphabet's order (Ё right after Е), and it is added in that order
    // to a node that has no other children (or to the emptied tree).
    std::stable_sort(children.begin(), children.end(),
                     [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
                         return compareAlphabetically(a->text(0), b->text(0)) < 0;
                     });
    if (node) {
        node->addChildren(children);
        if (node->childCount() == 0)
            node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    } else {
        TezTreeView->addTopLevelItems(children);
    }
    // The expanded node becomes current. The result is true even when no children were found.
    if (node)
        TezTreeView->setCurrentItem(node);
    return true;
}

// Searches only nodes already read, in tree order, and returns the first real node with exactly
// this text, or null.
QTreeWidgetItem *TTezForm::NodeOfTerm(const QString &term) const {
    for (QTreeWidgetItemIterator it(TezTreeView); *it; ++it) {
        if ((*it)->text(0) == term && NodeMfn(*it) != 0)
            return *it;
    }
    return nullptr;
}

// The chain runs from the term up to its top. It is walked backwards, so the first name is looked
// for at the top level and each next one among the children of the node just found, read and
// unfolded as needed. For a chain {"C", "B", "A"}, "A" is found at the top, "B" under it and "C"
// under "B".
void TTezForm::LocateTermInTree(int mfn) {
    const TTezChain chain = ClimbThesaurus(mfn);
    if (chain.Terms.empty())
        return;
    QTreeWidgetItem *node = nullptr;
    QTreeWidgetItem *parent = nullptr;
    for (auto term = chain.Terms.rbegin(); term != chain.Terms.rend(); ++term) {
        if (parent) {
            ExpandNode(parent);
            parent->setExpanded(true);
        }
        const int count = parent ? parent->childCount() : TezTreeView->topLevelItemCount();
        node = nullptr;
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem *candidate = parent ? parent->child(i) : TezTreeView->topLevelItem(i);
            if (candidate->text(0).toStdString() == *term) {
                node = candidate;
                break;
            }
        }
        // When a level lacks the term, the search stops with node null and nothing is selected.
        if (!node)
            break;
        parent = node;
    }
    if (node) {
        TezTreeView->setCurrentItem(node);
        TezTreeView->scrollToItem(node);
    } else if (chain.StoppedByCycle) {
        // The broader terms lead round in a circle: say where the climb stopped.
        msgbox::warning(MessageTable().Message(138), QString::fromStdString(chain.Terms.back()));
    }
    // Checks are redrawn because the expansions above may have added nodes.
    SyncTreeChecks();
}

// On the tree page the button reloads the tree. On the fragment page it acts only under the
// conditions updateTreeButton shows, locates the row's MFN (column 2) in the tree and turns to the
// tree page.
void TTezForm::TezTreeBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    if (TezTabbedNotebook->currentIndex() == 1) {
        ReloadTree();
        return;
    }
    const int row = FragStringGrid->Row();
    if (row < 1 || FragStringGrid->Cells(2, row).isEmpty() || FragStringGrid->Objects(1, row) > 3)
        return;
    LocateTermInTree(FragStringGrid->Objects(2, row));
    TezTabbedNotebook->setCurrentIndex(1);
}

// The MFN comes from column 2 of the current fragment row, or from the current tree node. Zero or
// less (title row, no row, placeholder) does nothing. RecordMfn is set before the full form opens.
void TTezForm::CompleteBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    const int row = FragStringGrid->Row();
    const int mfn = TezTabbedNotebook->currentIndex() == 0
                        ? (row >= 1 ? FragStringGrid->Objects(2, row) : 0)
                        : NodeMfn(TezTreeView->currentItem());
    if (mfn <= 0)
        return;
    TezFullForm->RecordMfn = mfn;
    ShowModalForKeyboard(TezFullForm, this);
}

// The chosen list opens only when something is chosen.
void TTezForm::SelectedBitBtnClick() {
    if (SelectedValues.Count() > 0)
        ShowModalForKeyboard(TezSelForm, this);
}

// With nothing chosen, OK does nothing and the dialog stays open. With a result format,
// SelectedValues is replaced by the single joined string, which is then the whole result.
void TTezForm::OKBitBtnClick() {
    if (SelectedValues.Count() == 0)
        return;
    if (!ResultFormat.empty()) {
        std::vector<std::string> values;
        for (int i = 0; i < SelectedValues.Count(); ++i)
            values.push_back(SelectedValues[i]);
        const std::string joined = JoinByResultFormat(values, ResultFormat, false);
        SelectedValues.Clear();
        SelectedValues.Append(joined);
    }
    accept();
}

// The key is upper-cased once. On the fragment page the first row whose term, cut to the key's
// length, compares byte-wise at or above the key becomes current; failing that, the last row does.
// With terms "KA", "KOT" and key "KO", "KA" < "KO" while "KO" >= "KO", so row 2 is chosen. An
// empty key always picks row 1.
void TTezForm::KeyEditChange() {
    const std::string key = UpperCaseUtf8(KeyEdit->text().toStdString());
    if (TezTabbedNotebook->currentIndex() == 0) {
        int found = FragStringGrid->RowCount() - 1;
        for (int r = 1; r < FragStringGrid->RowCount(); ++r) {
            const std::string term = FragStringGrid->Cells(2, r).toStdString();
            if (term.substr(0, key.size()) >= key) {
                found = r;
                break;
            }
        }
        if (found >= 1)
            FragStringGrid->FocusCell(2, found);
        return;
    }
    // The tree's levels are in the alphabet's order: the key is compared in it.
    const QString treeKey = QString::fromStdString(key);
    // Only the current node's siblings are searched, or the top level when nothing is current.
    // Without a match the current node stays where it was.
    QTreeWidgetItem *current = TezTreeView->currentItem();
    QTreeWidgetItem *parent = current ? current->parent() : nullptr;
    const int count = parent ? parent->childCount() : TezTreeView->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *node = parent ? parent->child(i) : TezTreeView->topLevelItem(i);
        if (compareAlphabetically(node->text(0).toUpper().left(treeKey.size()), treeKey) >= 0) {
            TezTreeView->setCurrentItem(node);
            return;
        }
    }
}

// The key is cleared with signals blocked, so KeyEditChange does not move the current row.
void TTezForm::notebookClicked() {
    {
        const QSignalBlocker quiet(KeyEdit);
        KeyEdit->clear();
    }
    const int row = FragStringGrid->Row();
    if (TezTabbedNotebook->currentIndex() == 0 &&
        (row < 1 || FragStringGrid->Cells(2, row).isEmpty()))
        FragComboBox->setFocus();
    else
        KeyEdit->setFocus();
}

// Filters key presses for the combo box, the key edit, the grid and the tree. It also filters the
// tab bar's presses and the tree viewport's button events.
bool TTezForm::eventFilter(QObject *watched, QEvent *event) {
    // A left click on a tab (not a page the program shows, as "show in the
    // tree" does, nor another button's press) starts a new key; the press
    // changes the page first, so the key edit is handled after it.
    if (watched == TezTabbedNotebook->tabBar() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            TezTabbedNotebook->tabBar()->tabAt(mouse->position().toPoint()) >= 0)
            QTimer::singleShot(0, this, [this] { notebookClicked(); });
        // The press is passed on, so the tab bar still switches the page.
        return QDialog::eventFilter(watched, event);
    }
    if (watched == TezTreeView->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                               event->type() == QEvent::MouseButtonDblClick ||
                                               event->type() == QEvent::MouseButtonRelease)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        QTreeWidgetItem *node = TezTreeView->itemAt(mouse->position().toPoint());
        // For a real node the check box's rectangle is computed as the style would draw it.
        if (node && NodeMfn(node) != 0) {
            QStyleOptionViewItem option;
            option.initFrom(TezTreeView);
            option.rect = TezTreeView->visualItemRect(node);
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QRect box = TezTreeView->style()->subElementRect(
                QStyle::SE_ItemViewItemCheckIndicator, &option, TezTreeView);
            // The box ticks by the left button; the others act on it as on
            // the rest of the row.
            if (mouse->button() == Qt::LeftButton && box.contains(mouse->position().toPoint())) {
                if (event->type() == QEvent::MouseButtonPress)
                    ToggleNode(node);
                // A left press, release or double click on the box is eaten so the view neither
                // selects nor expands. Only the press toggles, so one click ticks once.
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if ((watched == FragComboBox || watched == FragComboBox->lineEdit()) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Enter is always eaten here. An empty box searches nothing.
        if (!FragComboBox->currentText().isEmpty())
            FragBitBtnClick();
        return true;
    }
    // Without Alt, these keys are resent to the page's grid or tree. The resent event passes
    // through this filter again, so Insert typed in the key edit ticks the current row or node.
    if (watched == KeyEdit && !(key->modifiers() & Qt::AltModifier)) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Insert: {
            QWidget *target = TezTabbedNotebook->currentIndex() == 0
                                  ? static_cast<QWidget *>(FragStringGrid)
                                  : static_cast<QWidget *>(TezTreeView);
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(target, &copy);
            return true;
        }
        default:
            break;
        }
    }
    if (watched == KeyEdit) {
        int hotkey = key->key();
        HandleEditHotkey(KeyEdit, hotkey, key->modifiers());
        // The key is eaten only when HandleEditHotkey has set it to 0; otherwise the edit handles
        // it.
        return hotkey == 0;
    }
    if (watched == FragStringGrid || watched == TezTreeView) {
        // While a request runs, every key to the grid or tree is eaten.
        if (IsRequestInProgressMy())
            return true;
        switch (key->key()) {
        case Qt::Key_Insert:
            if (watched == FragStringGrid)
                ToggleGridRow(FragStringGrid->Row());
            else
                ToggleNode(TezTreeView->currentItem());
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (watched == TezTreeView) {
                if (QTreeWidgetItem *node = TezTreeView->currentItem())
                    node->setExpanded(!node->isExpanded());
                return true;
            }
            // Enter in the grid is passed on to the grid.
            return false;
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return false;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        // The key is resent with its text, so typing while the grid or tree has the focus builds
        // the key in the key edit.
        default: {
            // Every other key goes on to the key edit.
            KeyEdit->setFocus();
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(KeyEdit, &copy);
            return true;
        }
        }
    }
    return QDialog::eventFilter(watched, event);
}

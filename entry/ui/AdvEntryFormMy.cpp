/*
 * A value-choice dialog for one entry row. It holds one stacked page per input mode (menu grid,
 * dictionary term grid, RUB, one-line memo, tree), plus a shared key field and OK/Cancel. Before
 * the dialog is shown, the caller sets InputMode, ModeParameter, Value and the optional callbacks
 * CurrentDatabase, DictionFast, DictionPortion and MakeTermPager. A show by the program clears the
 * pages and defers FormAfterShow, which picks the page for the mode and loads it. Typing in the
 * key field moves the page's current row through KeyEditChange, and OK writes the chosen code,
 * term or node value into Value before accepting. The dictionary page pages through terms with a
 * pager whose bar state drives the scroll bar and step buttons.
 */
#include "entry/ui/AdvEntryFormMy.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/MenuFiles.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextEscapes.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/PageRepeat.h"
#include "controls/ProgramShow.h"
#include "controls/TypedKeyLimit.h"
#include "controls/WindowHelpers.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

// Starts null; nothing in this file assigns it.
TAdvEntryFormMy *AdvEntryFormMy = nullptr;

namespace {

// False when there is no WaitForm. The handlers below do nothing while it is true.
bool requestRunning() {
    return WaitForm && WaitForm->RequestRunning();
}

// The memo takes no line break (Enter and line feed are refused): text
// pasted or dropped into it goes in as its first line, so that the editor
// that takes the memo's text writes one line into the record.
class TOneLineMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // Null or non-text data inserts nothing. Otherwise only FirstTextLine of the text goes to the
    // base insertion.
    void insertFromMimeData(const QMimeData *source) override {
        if (!source || !source->hasText())
            return;
        QMimeData oneLine;
        oneLine.setText(FirstTextLine(source->text()));
        QPlainTextEdit::insertFromMimeData(&oneLine);
    }
};

} // namespace

TAdvEntryFormMy::TAdvEntryFormMy(QWidget *parent) : QDialog(parent) {
    setObjectName("AdvEntryFormMy");
    resize(520, 440);

    // The five pages go into ModeNotebook in this order. Later code picks a page by its widget,
    // never by its index.
    ModeNotebook = new QStackedWidget(this);
    ModeNotebook->setObjectName("ModeNotebook");
    MNU = new QWidget;
    MNU->setObjectName("MNU");
    TRM = new QWidget;
    TRM->setObjectName("TRM");
    RUB = new QWidget;
    RUB->setObjectName("RUB");
    Memo = new QWidget;
    Memo->setObjectName("Memo");
    Tree = new QWidget;
    Tree->setObjectName("Tree");
    for (QWidget *page : {MNU, TRM, RUB, Memo, Tree})
        ModeNotebook->addWidget(page);

    // Both lists find rows by key only through the key field, and only the
    // left button makes a row current: OK takes the row the user chose.
    MNUStringGrid = new TListStringGrid(MNU);
    MNUStringGrid->setObjectName("MNUStringGrid");
    new TLeftButtonSelectsFilter(MNUStringGrid);
    MNUStringGrid->SetColCount(2);
    MNUStringGrid->SetRowCount(2);
    MNUStringGrid->SetFixedRows(1);
    // A click on a title sorts at most: the chosen row stays current.
    MNUStringGrid->SetFixedCellsKeepCurrent(true);
    MNUStringGrid->verticalHeader()->hide();
    MNUStringGrid->horizontalHeader()->hide();
    MNUStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MNUStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MNUStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    MNUStringGrid->SetCellText(0, 0, QStringLiteral("@112"));
    MNUStringGrid->SetCellText(1, 0, QStringLiteral("@177"));
    // The viewport's resizes reach eventFilter, which refits the text column to the rest of the
    // width.
    MNUStringGrid->viewport()->installEventFilter(this);
    (new QVBoxLayout(MNU))->addWidget(MNUStringGrid);

    // The dictionary page: count, term and looked-up value; the scroll bar
    // and the step buttons at the right.
    TRMStringGrid = new TListStringGrid(TRM);
    TRMStringGrid->setObjectName("TRMStringGrid");
    new TLeftButtonSelectsFilter(TRMStringGrid);
    TRMStringGrid->SetColCount(3);
    TRMStringGrid->SetRowCount(2);
    TRMStringGrid->SetFixedRows(1);
    TRMStringGrid->SetFixedCellsKeepCurrent(true);
    TRMStringGrid->verticalHeader()->hide();
    TRMStringGrid->horizontalHeader()->hide();
    TRMStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TRMStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TRMStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid's own scroll bar is off. Scrolling goes through TRMScrollBar and the step buttons,
    // which drive the pager.
    TRMStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TRMStringGrid->setColumnWidth(0, 49);
    TRMStringGrid->setColumnWidth(1, 253);
    TRMStringGrid->setColumnWidth(2, 129);
    TRMStringGrid->SetCellText(0, 0, QStringLiteral("@709"));
    TRMStringGrid->SetCellText(1, 0, QStringLiteral("@176"));
    // Key presses on the grid reach eventFilter, which turns Page Up/Down, and Up/Down at the edge
    // rows, into pager moves.
    TRMStringGrid->installEventFilter(this);
    // The term column takes the rest of the width as the grid is sized.
    TRMStringGrid->viewport()->installEventFilter(this);
    // The scroll bar's panel: the step buttons at its ends, the scroll bar
    // (hidden with [Main] DictionFast) between them.
    PanelTRMScrollBar = new QWidget(TRM);
    PanelTRMScrollBar->setObjectName("PanelTRMScrollBar");
    TRMScrollBar = new QScrollBar(Qt::Vertical, PanelTRMScrollBar);
    TRMScrollBar->setObjectName("TRMScrollBar");
    TRMPrevButton = new TLoopSpeedButtonEx(PanelTRMScrollBar);
    TRMPrevButton->setObjectName("TRMPrevButton");
    TRMPrevButton->setArrowType(Qt::UpArrow);
    TRMNextButton = new TLoopSpeedButtonEx(PanelTRMScrollBar);
    TRMNextButton->setObjectName("TRMNextButton");
    TRMNextButton->setArrowType(Qt::DownArrow);
    auto *bar = new QVBoxLayout(PanelTRMScrollBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(TRMPrevButton);
    bar->addWidget(TRMScrollBar, 1);
    bar->addStretch();
    bar->addWidget(TRMNextButton);
    auto *trm = new QHBoxLayout(TRM);
    trm->addWidget(TRMStringGrid, 1);
    trm->addWidget(PanelTRMScrollBar);

    AdvMemo = new TOneLineMemo(Memo);
    AdvMemo->setObjectName("AdvMemo");
    AdvMemo->setToolTip(QStringLiteral("Окно для ввода текущего элемента данных"));
    // Its key presses reach eventFilter, which swallows Enter and Return.
    AdvMemo->installEventFilter(this);
    (new QVBoxLayout(Memo))->addWidget(AdvMemo);

    AdvTreeView = new QTreeWidget(Tree);
    AdvTreeView->setObjectName("AdvTreeView");
    AdvTreeView->setHeaderHidden(true);
    AdvTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // As on the lists, only the left button makes a node current.
    new TLeftButtonSelectsFilter(AdvTreeView);
    (new QVBoxLayout(Tree))->addWidget(AdvTreeView);

    KeyLabel = new QLabel(QStringLiteral("@15"), this);
    KeyLabel->setObjectName("KeyLabel");
    KeyEdit = new QLineEdit(this);
    KeyEdit->setObjectName("KeyEdit");
    // Typing is held to 28 characters; the tree page's value goes in whole,
    // so that the tree opens on the node it names.
    KeyEdit->setValidator(new TTypedKeyLimit(KeyEdit, puttingKey_));
    // F6, and Up/Down on the menu page, are handled in eventFilter.
    KeyEdit->installEventFilter(this);
    KeyLabel->setBuddy(KeyEdit);

    OKBitBtn = new QPushButton(QStringLiteral("@311"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    // As the default button, it takes Enter pressed in the key field.
    OKBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");

    auto *key = new QHBoxLayout;
    key->addWidget(KeyLabel);
    key->addWidget(KeyEdit, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKBitBtn);
    buttons->addStretch();
    buttons->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ModeNotebook, 1);
    layout->addLayout(key);
    layout->addLayout(buttons);

    connect(OKBitBtn, &QPushButton::clicked, this, &TAdvEntryFormMy::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires only on user edits, not on setText or clear. Where the code sets the field
    // itself, it calls KeyEditChange by hand when a search is wanted.
    connect(KeyEdit, &QLineEdit::textEdited, this, &TAdvEntryFormMy::KeyEditChange);
    connect(TRMPrevButton, &QToolButton::clicked, this,
            [this] { dictionMove(TTermPager::LineUp); });
    connect(TRMNextButton, &QToolButton::clicked, this,
            [this] { dictionMove(TTermPager::LineDown); });
    // A click on the panel between the step buttons pages the list, and
    // holding it pages on.
    AttachPageRepeat(PanelTRMScrollBar, TRMStringGrid, true);
    // Scroll bar actions arrive as a code and a position and reach the pager through
    // dictionScroll.
    ConnectTermScrollBar(TRMScrollBar, this,
                         [this](int code, int position) { dictionScroll(code, position); });
    // A left double click on a data row chooses it, as OK does.
    for (TMyAdvStringGrid *grid : {TRMStringGrid, MNUStringGrid})
        new TLeftDoubleClick(grid, [this](const QModelIndex &index) {
            // Row 0 is the title row, so a double click there chooses nothing.
            if (index.row() >= 1)
                OKBitBtnClick();
        });
    // A click on the title row hands its column to menuHeaderClicked.
    connect(MNUStringGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (row == 0)
            menuHeaderClicked(column);
    });
    new TLeftDoubleClick(AdvTreeView, [this](const QModelIndex &index) {
        // Only a node without children is chosen by double click.
        if (const QTreeWidgetItem *item = AdvTreeView->itemFromIndex(index);
            item && item->childCount() == 0)
            OKBitBtnClick();
    });
    // UserRole on column 0 holds each node's state: 0 for a leaf, 1 for a collapsed branch, 2 for
    // an expanded one. setUpTreePage sets the starting values.
    connect(AdvTreeView, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *item) { item->setData(0, Qt::UserRole, 2); });
    connect(AdvTreeView, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem *item) { item->setData(0, Qt::UserRole, 1); });

    // Fonts are changed only when localizeForm gives a size other than 8 points.
    if (const int points = localizeForm(this); points != 8)
        for (QWidget *w :
             {static_cast<QWidget *>(MNUStringGrid), static_cast<QWidget *>(TRMStringGrid),
              static_cast<QWidget *>(KeyEdit), static_cast<QWidget *>(AdvMemo)})
            SetControlFontSize(w, points);
}

// Only shows by the program reset the pages. The rest of the set-up runs from a zero timer, after
// the show has finished.
void TAdvEntryFormMy::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    // Hidden until setUpDictionPage decides by DictionFast.
    TRMScrollBar->hide();
    // The page checked here is still the one the last use left, since FormAfterShow picks this
    // use's page later.
    if (ModeNotebook->currentWidget() == MNU && MNUStringGrid->RowCount() > 1)
        MNUStringGrid->FocusCell(0, 1);
    if (ModeNotebook->currentWidget() == TRM) {
        // Old terms are cleared so the last use's list does not show before the pager refills the
        // grid.
        for (int r = 1; r < TRMStringGrid->RowCount(); ++r)
            for (int c = 0; c < TRMStringGrid->ColCount(); ++c)
                TRMStringGrid->SetCellText(c, r, QString());
    }
    QTimer::singleShot(0, this, &TAdvEntryFormMy::FormAfterShow);
}

void TAdvEntryFormMy::FormAfterShow() {
    // Every use opens in the normal state, whatever the last one left.
    setWindowState(windowState() &
                   ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    // The wait cursor covers the server reads in the page set-ups; every case reaches the restore
    // below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Hidden by default. Only the tree and dictionary set-ups, and the menu set-up with a search
    // column, show it again.
    KeyEdit->hide();
    KeyLabel->hide();
    // Mode 2 is the dictionary, 3 RUB with no set-up, 4 the memo and 6 the tree; any other mode
    // opens the menu.
    switch (InputMode) {
    case 2:
        ModeNotebook->setCurrentWidget(TRM);
        setUpDictionPage();
        break;
    case 3:
        ModeNotebook->setCurrentWidget(RUB);
        break;
    case 4:
        ModeNotebook->setCurrentWidget(Memo);
        AdvMemo->setFocus();
        break;
    case 6:
        ModeNotebook->setCurrentWidget(Tree);
        setUpTreePage();
        break;
    default:
        ModeNotebook->setCurrentWidget(MNU);
        setUpMenuPage();
        break;
    }
    QApplication::restoreOverrideCursor();
    // Focus goes to the key field only where a set-up showed it; mode 4 leaves focus on the memo.
    if (KeyEdit->isVisible())
        KeyEdit->setFocus();
}

void TAdvEntryFormMy::setUpMenuPage() {
    searchColumn_ = 0;
    TStringList lines;
    // Without a CurrentDatabase callback the database name is empty.
    const std::string database = CurrentDatabase ? CurrentDatabase() : std::string();
    // The rows come from the file ModeParameter names. Without a parameter they come from
    // MenuItems, and if MenuItems is empty too there are none.
    if (!ModeParameter.empty() || MenuItems.Count() == 0) {
        if (!ModeParameter.empty()) {
            const TMenuParameter menu = ParseMenuParameter(database, ModeParameter);
            searchColumn_ = menu.SearchColumn;
            GetServerTextFile(menu.PathCode, menu.Database, menu.Name, lines);
        }
    } else {
        lines = MenuItems;
    }
    menuRows_ = MenuRows(lines);
    SortMenuRows(menuRows_, searchColumn_);
    // The load's order is bytewise, so key searches compare bytes until a title click.
    menuOrder_ = TMenuOrder::Bytes;
    fillMenuGrid();
    // The stored value is converted to the rows' 8-bit form. With no match it gives row 0, the
    // first data row, which is grid row 1.
    const int row = MenuValueRow(menuRows_, Utf8ToAnsiText(Value));
    MNUStringGrid->FocusCell(0, row + 1);
    // The key field is shown only when the parameter gave search column 1 or 2.
    if (searchColumn_ != 0) {
        KeyEdit->clear();
        KeyEdit->show();
        KeyLabel->show();
    }
}

void TAdvEntryFormMy::fillMenuGrid() {
    const int rows = static_cast<int>(menuRows_.size());
    // At least one data row is kept, so an empty menu shows one blank row below the title (2 grid
    // rows).
    MNUStringGrid->SetRowCount(std::max(rows, 1) + 1);
    if (rows == 0) {
        MNUStringGrid->SetCellText(0, 1, QString());
        MNUStringGrid->SetCellText(1, 1, QString());
    }
    // Each row remembers its pair (the text cell's object) through sorts.
    for (int r = 0; r < rows; ++r) {
        MNUStringGrid->SetCellText(0, r + 1, AnsiToWide(menuRows_[r].Code));
        MNUStringGrid->SetCellText(1, r + 1, AnsiToWide(menuRows_[r].Text));
        // The object r is the row's index into menuRows_, and menuHeaderClicked reads it back
        // after the grid's sort.
        MNUStringGrid->SetObject(1, r + 1, r);
    }
    MNUStringGrid->resizeColumnToContents(0);
    // Two pixels of slack are added to the contents width.
    MNUStringGrid->setColumnWidth(0, MNUStringGrid->columnWidth(0) + 2);
    // A long text scrolls sideways.
    FitTextColumnToRest(MNUStringGrid, 1);
}

// The other column's title makes it the search column and sorts the rows by
// it with the grids' sort, the chosen row going with its data. The codes sort
// ascending too (the library's edition of the sort): the key search needs
// ascending rows.
void TAdvEntryFormMy::menuHeaderClicked(int column) {
    // Grid column 0 maps to search column 1 (codes) and grid column 1 to search column 2 (texts).
    const int other = column + 1;
    // Title clicks do nothing without a key search (column 0), and a click on the column already
    // searched does nothing.
    if (searchColumn_ == 0 || other == searchColumn_)
        return;
    searchColumn_ = other;
    // Set even with no rows, so later key searches compare alphabetically.
    menuOrder_ = TMenuOrder::Alphabet;
    const int rows = static_cast<int>(menuRows_.size());
    if (rows == 0)
        return;
    MNUStringGrid->SortByColumn(column, 0, false);
    std::vector<TMenuRow> sorted;
    // Rebuilds menuRows_ in the grid's new order from each row's object, then renumbers the
    // objects to match. Objects 2, 0, 1 after a sort take rows 2, 0, 1 and become 0, 1, 2, so a
    // further sort maps to the current indexes again.
    for (int r = 1; r <= rows; ++r) {
        sorted.push_back(menuRows_[static_cast<std::size_t>(MNUStringGrid->Objects(1, r))]);
        MNUStringGrid->SetObject(1, r, r - 1);
    }
    menuRows_ = std::move(sorted);
}

void TAdvEntryFormMy::setUpTreePage() {
    AdvTreeView->clear();
    // The folder of the database the dictionary page last used, else the pane's.
    const std::string database = !dictionDatabase_.empty() ? dictionDatabase_
                                 : CurrentDatabase         ? CurrentDatabase()
                                                           : std::string();
    // The parameter is parsed even when empty. An empty name skips the server read and leaves an
    // empty tree.
    const TTreeParameter tree = ParseTreeParameter(database, ModeParameter);
    treeSeparator_ = tree.Separator;
    TStringList lines;
    if (!tree.Name.empty())
        GetServerTextFile(tree.PathCode, tree.Database, tree.Name, lines);
    std::vector<TTreeMenuNode> nodes;
    std::string error;
    // A line too deep ends the tree there; the user is told the file is broken.
    if (!ParseTreeMenu(lines, nodes, error))
        msgbox::error(MessageCaption(140, false), AnsiToWide(error));
    std::vector<QTreeWidgetItem *> items;
    // Each node's parent index must point to an earlier node, since items[node.parent] has to
    // exist already.
    for (const TTreeMenuNode &node : nodes) {
        QTreeWidgetItem *item = node.parent < 0 ? new QTreeWidgetItem(AdvTreeView)
                                                : new QTreeWidgetItem(items[node.parent]);
        item->setText(0, AnsiToWide(node.text));
        items.push_back(item);
    }
    // Set once every child exists: 1 for branches, 0 for leaves.
    for (QTreeWidgetItem *item : items)
        item->setData(0, Qt::UserRole, item->childCount() > 0 ? 1 : 0);
    if (!items.empty())
        AdvTreeView->setCurrentItem(items.front());
    // The flag is raised only around this setText, and the key limit was built with it.
    puttingKey_ = true;
    KeyEdit->setText(AnsiToWide(Utf8ToAnsiText(Value)));
    puttingKey_ = false;
    KeyEdit->show();
    KeyLabel->show();
    // The tree opens on the node the value names, as typing it would find it.
    if (!KeyEdit->text().isEmpty())
        KeyEditChange(KeyEdit->text());
}

void TAdvEntryFormMy::KeyEditChange(const QString &text) {
    // Typing does nothing on the memo and RUB pages.
    if (ModeNotebook->currentWidget() == TRM) {
        const bool fast = DictionFast ? DictionFast() : true;
        // In slow mode, locating happens only while the scroll bar is enabled. Nothing happens
        // without a pager or during a running request.
        if (pager_ && !requestRunning() && (fast || TRMScrollBar->isEnabled())) {
            pager_->Locate(wideToUtf8(text));
            const TTermPagerBar bar = pager_->Bar();
            {
                // Blocked so the new value does not come back as a scroll action to dictionScroll.
                const QSignalBlocker block(TRMScrollBar);
                TRMScrollBar->setValue(bar.Position);
            }
            TRMPrevButton->setEnabled(bar.PrevEnabled);
            TRMNextButton->setEnabled(bar.NextEnabled);
        }
    } else if (ModeNotebook->currentWidget() == MNU) {
        const int row = MenuKeyRow(menuRows_, searchColumn_, WideToAnsi(text), menuOrder_);
        // -1 only for an empty menu.
        if (row >= 0)
            MNUStringGrid->FocusCell(0, row + 1);
    } else if (ModeNotebook->currentWidget() == Tree) {
        treeKeySearch(text);
    }
}

// Walks the tree from the first root: siblings while the typed text is
// greater than the node's beginning, down into the previous sibling's first
// child when it is smaller; an equal beginning stops.
void TAdvEntryFormMy::treeKeySearch(const QString &text) {
    // For roots A, C and E, where C has children CA and CB, typed "cb" passes A, C and E. "CB" is
    // smaller than "E", so the walk goes into C's first child CA, then on to CB, where the match
    // stops it.
    const std::string typed = cp1251UpperCase(WideToAnsi(text));
    // An empty key or an empty tree leaves the current node unchanged.
    if (typed.empty() || AdvTreeView->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem *node = AdvTreeView->topLevelItem(0);
    QTreeWidgetItem *previous = nullptr;
    while (node) {
        // Each visited node becomes current, so a walk that ends without a match leaves the last
        // visited node current.
        AdvTreeView->setCurrentItem(node);
        const std::string begin =
            cp1251UpperCase(WideToAnsi(node->text(0))).substr(0, typed.size());
        if (typed == begin)
            return;
        if (typed > begin) {
            previous = node;
            QTreeWidgetItem *parent = node->parent();
            const int index =
                parent ? parent->indexOfChild(node) : AdvTreeView->indexOfTopLevelItem(node);
            const int count = parent ? parent->childCount() : AdvTreeView->topLevelItemCount();
            // Past the last sibling the walk stops on that sibling.
            if (index + 1 >= count)
                return;
            node = parent ? parent->child(index + 1) : AdvTreeView->topLevelItem(index + 1);
        } else {
            // A key smaller than the first node, or than a node after a leaf, stops the walk here.
            if (!previous || previous->childCount() == 0)
                return;
            previous->setExpanded(true);
            node = previous->child(0);
            // Reset so that going down again needs a greater sibling first.
            previous = nullptr;
        }
    }
}

void TAdvEntryFormMy::OKBitBtnClick() {
    // Ignored during a request, so the dialog stays open.
    if (requestRunning())
        return;
    QWidget *page = ModeNotebook->currentWidget();
    if (page == MNU) {
        // Grid row 1 is menu row 0. With no rows, or the title row current, Value keeps its old
        // content.
        const int row = MNUStringGrid->Row() - 1;
        if (row >= 0 && row < static_cast<int>(menuRows_.size()))
            Value = AnsiToUtf8Text(menuRows_[row].Code);
    } else if (page == TRM) {
        // dictionOk returns true on every path, so this return is never reached and the dialog is
        // accepted.
        if (!dictionOk())
            return;
    } else if (page == Tree) {
        QTreeWidgetItem *item = AdvTreeView->currentItem();
        if (!item)
            return;
        const std::string text = WideToAnsi(item->text(0));
        // With a separator, OK on a collapsed branch whose text lacks the separator opens it and
        // makes its first child current instead of choosing it. A second OK then chooses the
        // child.
        if (!treeSeparator_.empty() && text.find(treeSeparator_) == std::string::npos &&
            item->childCount() > 0 && !item->isExpanded()) {
            item->setExpanded(true);
            AdvTreeView->setCurrentItem(item->child(0));
            return;
        }
        // The value is made from the node's text and the separator by TreeMenuNodeValue.
        Value = AnsiToUtf8Text(TreeMenuNodeValue(text, treeSeparator_));
    }
    accept();
}

bool TAdvEntryFormMy::eventFilter(QObject *watched, QEvent *event) {
    // Resizes of the two grid viewports refit the stretching column, and the event still goes on
    // to the base filter.
    if (event->type() == QEvent::Resize) {
        if (watched == MNUStringGrid->viewport())
            FitTextColumnToRest(MNUStringGrid, 1);
        else if (watched == TRMStringGrid->viewport())
            fitTermColumn();
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == AdvMemo && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            return true;
        // F6 retypes the selection, or the whole text, in the other keyboard layout and puts the
        // cursor at its start. It searches again by hand, because insert and setText fire no
        // textEdited, and then switches the active layout.
        if (watched == KeyEdit && key->key() == Qt::Key_F6) {
            const int start = KeyEdit->hasSelectedText() ? KeyEdit->selectionStart() : 0;
            const QString part =
                KeyEdit->hasSelectedText() ? KeyEdit->selectedText() : KeyEdit->text();
            const QString retyped = SwitchWideTextLayout(part);
            if (KeyEdit->hasSelectedText())
                KeyEdit->insert(retyped);
            else
                KeyEdit->setText(retyped);
            KeyEdit->setCursorPosition(start);
            KeyEditChange(KeyEdit->text());
            activateNextKeyboardLayout();
            return true;
        }
        if (watched == TRMStringGrid) {
            // Up on the first data row and Down on the last scroll the terms by one line instead
            // of stopping at the grid's edge. On other rows the grid moves its own current row.
            const int row = TRMStringGrid->Row();
            const int last = TRMStringGrid->RowCount() - 1;
            switch (key->key()) {
            case Qt::Key_PageUp:
                dictionMove(TTermPager::PageUp);
                return true;
            case Qt::Key_PageDown:
                dictionMove(TTermPager::PageDown);
                return true;
            case Qt::Key_Up:
                if (row <= 1) {
                    dictionMove(TTermPager::LineUp);
                    return true;
                }
                break;
            case Qt::Key_Down:
                if (row >= last) {
                    dictionMove(TTermPager::LineDown);
                    return true;
                }
                break;
            default:
                break;
            }
        }
        // Up and Down typed in the key field are passed to the menu grid, so the user can step
        // from the found row without leaving the field.
        if (watched == KeyEdit && ModeNotebook->currentWidget() == MNU &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            QApplication::sendEvent(MNUStringGrid, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAdvEntryFormMy::setUpDictionPage() {
    const std::string current = CurrentDatabase ? CurrentDatabase() : std::string();
    // With the default TakesDefault, an ini key that is present but empty gives the parameter's
    // fallback.
    dictionParameter_ = ParseDictionParameter(current, ModeParameter, WorkstationIni());
    // Remembered for setUpTreePage, which opens tree files in this database's folder.
    dictionDatabase_ = dictionParameter_.Database;
    // Without a DictionFast callback fast mode is taken: step buttons shown and scroll bar hidden.
    const bool fast = DictionFast ? DictionFast() : true;
    TRMScrollBar->setVisible(!fast);
    TRMPrevButton->setVisible(fast);
    TRMNextButton->setVisible(fast);
    fitDictionRows();
    pager_.reset();
    // Without a MakeTermPager callback pager_ stays empty and the page shows no terms.
    // DictionPortion defaults to 3.
    if (MakeTermPager)
        pager_ = MakeTermPager(TRMStringGrid, 0, DictionPortion ? DictionPortion() : 3, fast);
    if (pager_)
        pager_->Reset(dictionParameter_.Database, AnsiToUtf8Text(dictionParameter_.Prefix));
    // The term column of the first data row.
    TRMStringGrid->FocusCell(1, 1);
    // dictionMoved empties the key field, so the value is put in after it.
    dictionMoved();
    // Only the value's first 28 characters, matching the key field's typing limit.
    KeyEdit->setText(utf8ToWide(Value).left(28));
    KeyEdit->show();
    KeyLabel->show();
    // setText fires no textEdited, so the locate is called here.
    if (!KeyEdit->text().isEmpty())
        KeyEditChange(KeyEdit->text());
}

void TAdvEntryFormMy::fitDictionRows() {
    FitGridRows(TRMStringGrid);
}

// The term column takes what the count and value columns leave of the grid.
void TAdvEntryFormMy::fitTermColumn() {
    // Never narrower than the header's minimum section size, even when the view is narrower than
    // the other two columns.
    const int rest = TRMStringGrid->viewport()->width() - TRMStringGrid->columnWidth(0) -
                     TRMStringGrid->columnWidth(2);
    TRMStringGrid->setColumnWidth(
        1, std::max(rest, TRMStringGrid->horizontalHeader()->minimumSectionSize()));
}

void TAdvEntryFormMy::dictionScroll(int code, int position) {
    // Ignored while a request or a pager read is running.
    if (!pager_ || requestRunning() || pager_->Reading())
        return;
    pager_->Scroll(code, position);
    dictionMoved();
}

void TAdvEntryFormMy::dictionMove(int code) {
    if (!pager_ || requestRunning() || pager_->Reading())
        return;
    pager_->Move(code);
    dictionMoved();
}

// The scroll bar and buttons follow the view; the key field is emptied
// without moving the list.
void TAdvEntryFormMy::dictionMoved() {
    // With no pager, a default bar is applied.
    const TTermPagerBar bar = pager_ ? pager_->Bar() : TTermPagerBar();
    {
        // Signals are blocked so range and value changes do not loop back into dictionScroll.
        const QSignalBlocker block(TRMScrollBar);
        TRMScrollBar->setRange(bar.Min, bar.Max);
        TRMScrollBar->setSliderPosition(bar.Position);
        TRMScrollBar->setValue(bar.Position);
        TRMScrollBar->setEnabled(bar.Enabled);
    }
    TRMPrevButton->setEnabled(bar.PrevEnabled);
    TRMNextButton->setEnabled(bar.NextEnabled);
    // clear() fires no textEdited, so the list keeps its place.
    KeyEdit->clear();
}

// The term of the current row, or with a format part the value the server's
// format makes of it (empty when its answer cannot be read).
bool TAdvEntryFormMy::dictionOk() {
    // The title row is never taken: row 0 is read as row 1.
    const int row = std::max(1, TRMStringGrid->Row());
    const std::string term = wideToUtf8(TRMStringGrid->Cells(1, row));
    if (dictionParameter_.Format.empty()) {
        Value = term;
        return true;
    }
    TStringList answer;
    // Emptied first, so a failed request, or any result other than 1, leaves an empty value while
    // OK still accepts.
    Value.clear();
    if (RequestTermsFormatted(dictionParameter_.Database,
                              TDictionaryTerm::Of(AnsiToUtf8Text(dictionParameter_.Prefix), term),
                              1, dictionParameter_.Format, answer) == 1)
        Value = FormattedTermValue(answer);
    return true;
}

void TAdvEntryFormMy::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Only the visible dictionary page with a pager, and no request running, is refitted.
    if (ModeNotebook->currentWidget() != TRM || !isVisible() || !pager_ || requestRunning())
        return;
    // Rows are fitted to the new height, then the pager is reset with the same database and prefix
    // as in setUpDictionPage, and the bar follows.
    fitDictionRows();
    pager_->Reset(dictionParameter_.Database, AnsiToUtf8Text(dictionParameter_.Prefix));
    dictionMoved();
}

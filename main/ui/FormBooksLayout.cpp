// The controls of the three panes: the left (search) pane and the right
// (transfer) pane side by side in the upper half, the link pane below.
#include "FormBooks.h"
#include "FormBooksControls.h"
#include "StatusPanels.h"

#include "controls/HintComboBox.h"
#include "controls/ListGrid.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <functional>

using namespace books_ui;

namespace {

TMyAdvStringGrid *makeGrid(QWidget *parent, const char *name, int columns) {
    // A pane's own keys are the paging and arrow keys; Tab takes the focus on
    // along the window, and a typed letter looks no row up, so that only those
    // keys change the current row (and, on the left, the link pane).
    auto *grid = new TListStringGrid(parent);
    // Each grid starts with a fixed title row and one data row; column 0 is 20 pixels wide. The
    // grid's own vertical bar is off, and the separate bars in the paging column move the view
    // instead.
    grid->setObjectName(name);
    grid->SetColCount(columns);
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    grid->setColumnWidth(0, 20);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return grid;
}

QScrollBar *makeScrollBar(QWidget *parent, const char *name, Qt::Orientation orientation) {
    auto *bar = new QScrollBar(orientation, parent);
    bar->setObjectName(name);
    return bar;
}

TLoopSpeedButtonEx *makePagingButton(QWidget *parent, const char *name, bool next) {
    auto *button = new TLoopSpeedButtonEx(parent);
    button->setObjectName(name);
    // The next-page button points down and the previous-page button points up, each with its own
    // tooltip.
    button->setArrowType(next ? Qt::DownArrow : Qt::UpArrow);
    button->setToolTip(next ? QStringLiteral("Следующая страница")
                            : QStringLiteral("Предыдущая страница"));
    return button;
}

// One place for buttons that stand on each other: the one brought to the
// front covers the others, as the dictionary and the table paging buttons do.
QWidget *buttonSlot(QWidget *parent, std::initializer_list<QToolButton *> buttons) {
    auto *slot = new QWidget(parent);
    // A fixed size keeps the slot from growing inside the paging column.
    slot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *stack = new QStackedLayout(slot);
    // StackAll lays every button over the others and keeps them all visible, so which one shows
    // depends on which was raised last.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    for (QToolButton *b : buttons)
        stack->addWidget(b);
    return slot;
}

// The column beside a pane's grids: the scroll bars between the paging buttons.
QWidget *pagingColumn(QWidget *parent, const char *name, QScrollBar *first, QScrollBar *second,
                      std::initializer_list<QToolButton *> previous,
                      std::initializer_list<QToolButton *> next) {
    auto *column = new QWidget(parent);
    column->setObjectName(name);
    // The slot of previous buttons sits at the top and the slot of next buttons at the bottom. The
    // two bars share the height between them, and the stretch before the next slot keeps that slot
    // at the bottom.
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buttonSlot(column, previous));
    layout->addWidget(first, 1);
    layout->addWidget(second, 1);
    layout->addStretch();
    layout->addWidget(buttonSlot(column, next));
    return column;
}

// A pane's top: the database and search-type combos under their labels.
QWidget *paneTop(QWidget *parent, const char *name, QLabel *dbLabel, QComboBox *db,
                 QLabel *typeLabel, QComboBox *type) {
    auto *top = new QWidget(parent);
    top->setObjectName(name);
    auto *grid = new QGridLayout(top);
    grid->setContentsMargins(2, 1, 1, 1);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    grid->addWidget(dbLabel, 0, 0);
    grid->addWidget(db, 0, 1);
    grid->addWidget(typeLabel, 1, 0);
    grid->addWidget(type, 1, 1);
    // Only the combo column stretches, so the labels keep their width and the combos take the
    // rest.
    grid->setColumnStretch(1, 1);
    return top;
}

// A pane's bottom: the key-search edit under its label, the pane's tool bar on the right.
QWidget *paneBottom(QWidget *parent, const char *name, QLabel *label, QLineEdit *edit,
                    QFrame *toolBar) {
    auto *bottom = new QWidget(parent);
    bottom->setObjectName(name);
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(2, 1, 1, 1);
    row->setSpacing(5);
    row->addWidget(label);
    // The key edit takes the spare width, and the pane's tool bar stays at its own size on the
    // right.
    row->addWidget(edit, 1);
    row->addSpacing(5);
    row->addWidget(toolBar);
    return bottom;
}

THSHintTntComboBox *makeCombo(QWidget *parent, const char *name) {
    auto *combo = new THSHintTntComboBox(parent);
    combo->setObjectName(name);
    // The combo's size comes from a minimum of 12 characters rather than its items, so a long
    // database name does not widen the pane.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    return combo;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLineEdit *makeEdit(QWidget *parent, const char *name) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// The upper half is MainPanel holding the horizontal splitter with the left and right panes; the
// link pane fills the lower half. Stretch factor 1 on index 1 gives spare width to the right pane
// and spare height to the link pane. No pane can be collapsed to nothing.
void TFormBooks::createPanes() {
    SplitterMain = new QSplitter(Qt::Vertical, this);
    SplitterMain->setObjectName("SplitterMain");
    SplitterMain->setChildrenCollapsible(false);

    MainPanel = new QWidget(SplitterMain);
    MainPanel->setObjectName("MainPanel");
    auto *mainLayout = new QVBoxLayout(MainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, MainPanel);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setChildrenCollapsible(false);
    mainLayout->addWidget(Splitter1);
    // The side panes and the link pane are created with the splitters as their parents, so each
    // splitter must exist before its panes are built.
    Splitter1->addWidget(createLeftPane());
    Splitter1->addWidget(createRightPane());
    Splitter1->setStretchFactor(1, 1);

    SplitterMain->addWidget(MainPanel);
    SplitterMain->addWidget(createLinkPane());
    SplitterMain->setStretchFactor(1, 1);
    // The hidden helpers are created after the panes, directly on the window.
    createHiddenHelpers();
}

namespace {

// The names of a side pane's controls: the left and the right pane have the
// same controls under their own names.
struct SidePaneNames {
    // The object names given to one side pane's widgets, in the order buildSidePane creates them.
    const char *labelDbn, *labelSch, *comboDb, *comboType, *top;
    const char *dic, *terms, *table, *dictBar, *tableBar, *column;
    const char *dictPrev, *dictNext, *tabPrev, *tabNext;
    const char *keyLabel, *keyEdit, *toolBar, *bottom, *statusBar;
    QString marked; // the design text of the status bar's marks panel
};

// The widgets of one side pane, returned so that createLeftPane or createRightPane can copy them
// into the window's members.
struct SidePane {
    QLabel *labelDbn, *labelSch;
    THSHintTntComboBox *comboDb, *comboType;
    QWidget *top, *dic;
    TMyAdvStringGrid *terms, *table;
    QScrollBar *dictBar, *tableBar;
    TLoopSpeedButtonEx *dictPrev, *dictNext, *tabPrev, *tabNext;
    QWidget *column;
    QLabel *keyLabel;
    QLineEdit *keyEdit;
    QFrame *toolBar;
    QWidget *bottom;
    TStatusPanels *statusBar;
};

// A side pane: its database and search-type combos, the term list and the
// record table with their paging column, the key edit with the pane's tool
// bar (filled by addButtons), the status bar.
SidePane buildSidePane(QWidget *pane, const SidePaneNames &n,
                       const std::function<void(QFrame *)> &addButtons) {
    SidePane p;
    p.labelDbn = makeLabel(pane, n.labelDbn, QStringLiteral("База данных:"));
    p.labelSch = makeLabel(pane, n.labelSch, QStringLiteral("Вид поиска:"));
    p.comboDb = makeCombo(pane, n.comboDb);
    p.comboType = makeCombo(pane, n.comboType);
    p.top = paneTop(pane, n.top, p.labelDbn, p.comboDb, p.labelSch, p.comboType);

    p.dic = new QWidget(pane);
    p.dic->setObjectName(n.dic);
    // The term list has 4 columns and the record table 2. The table and its bar start hidden, so
    // each pane first shows its term list.
    p.terms = makeGrid(p.dic, n.terms, 4);
    p.table = makeGrid(p.dic, n.table, 2);
    p.table->hide();
    p.dictBar = makeScrollBar(p.dic, n.dictBar, Qt::Vertical);
    p.tableBar = makeScrollBar(p.dic, n.tableBar, Qt::Vertical);
    p.tableBar->hide();
    p.dictPrev = makePagingButton(p.dic, n.dictPrev, false);
    p.dictNext = makePagingButton(p.dic, n.dictNext, true);
    p.tabPrev = makePagingButton(p.dic, n.tabPrev, false);
    p.tabNext = makePagingButton(p.dic, n.tabNext, true);
    // The previous buttons of the term list and the table share one slot, and their next buttons
    // share another.
    p.column = pagingColumn(p.dic, n.column, p.dictBar, p.tableBar, {p.dictPrev, p.tabPrev},
                            {p.dictNext, p.tabNext});
    auto *dic = new QHBoxLayout(p.dic);
    dic->setContentsMargins(0, 0, 0, 0);
    dic->setSpacing(0);
    // Both grids stretch equally, but only the visible one takes space in the row.
    dic->addWidget(p.terms, 1);
    dic->addWidget(p.table, 1);
    dic->addWidget(p.column);

    p.keyLabel = makeLabel(pane, n.keyLabel, QStringLiteral("Ключ:"));
    p.keyEdit = makeEdit(pane, n.keyEdit);
    p.toolBar = makeToolBar(pane, n.toolBar);
    // The caller's buttons are added after the tool bar exists and before paneBottom places it.
    addButtons(p.toolBar);
    p.bottom = paneBottom(pane, n.bottom, p.keyLabel, p.keyEdit, p.toolBar);

    // The status bar has three panels, showing the database, the record count and the caller's
    // marks text.
    p.statusBar = new TStatusPanels(
        {QStringLiteral("  БД: "), QStringLiteral("  Записей: "), n.marked}, {120, 120, 0}, pane);
    p.statusBar->setObjectName(n.statusBar);

    // Top to bottom, the pane holds the combos, the grids (which take all spare height), the key
    // row and the status bar.
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(p.top);
    layout->addWidget(p.dic, 1);
    layout->addWidget(p.bottom);
    layout->addWidget(p.statusBar);
    return p;
}

// The view, edit, mark-all and clear-marks buttons every pane's tool bar starts with.
std::array<QToolButton *, 4> addRecordButtons(QFrame *toolBar, const char *look, const char *edit,
                                              const char *select, const char *clear) {
    // The order is view, edit, mark all, clear marks. Each caller copies elements 0 to 3 in that
    // order.
    return {
        addToolButton(toolBar, look, QStringLiteral("Просмотр записей"),
                      QStyle::SP_FileDialogContentsView),
        addToolButton(toolBar, edit, QStringLiteral("Ввод / Корректировка"), QStyle::SP_FileIcon),
        addToolButton(toolBar, select, QStringLiteral("Отметить все"),
                      QStyle::SP_DialogApplyButton),
        addToolButton(toolBar, clear, QStringLiteral("Снять отметки"),
                      QStyle::SP_DialogResetButton)};
}

QToolButton *addMaskButton(QFrame *toolBar, const char *name) {
    QToolButton *b = addToolButton(toolBar, name, QStringLiteral("Задание маски фильтра"),
                                   QStyle::SP_FileDialogDetailedView);
    // The mask button is created hidden.
    b->hide();
    return b;
}

} // namespace

QWidget *TFormBooks::createLeftPane() {
    PanelLeft = new QWidget(Splitter1);
    PanelLeft->setObjectName("PanelLeft");
    // The lambda runs inside buildSidePane, so the left tool bar's button members are set before
    // the widget members below are.
    const SidePane p = buildSidePane(
        PanelLeft,
        {"LabelDbn1",
         "LabelSch1",
         "ComboBoxDbName1",
         "ComboBoxSchType1",
         "PanelLeftTop",
         "PanelForDic1",
         "StrG1",
         "StrgTab",
         "DictionScrollBar",
         "StrgTabScrollBar",
         "PanelDictionScrollBar",
         "DictionPrevButton",
         "DictionNextButton",
         "TabPrevButton",
         "TabNextButton",
         "FindKeyLabel",
         "FindKeyEdit",
         "ToolBarLeft",
         "PanelLeftBottom",
         "StatusBarLeft",
         QStringLiteral("  Отмечено: ")},
        [this](QFrame *bar) {
            const auto record = addRecordButtons(bar, "ToolButtonLook1", "ToolButtonCorLeft",
                                                 "ToolButtonSel", "ToolButtonNoSel");
            ToolButtonLook1 = record[0];
            ToolButtonCorLeft = record[1];
            ToolButtonSel = record[2];
            ToolButtonNoSel = record[3];
            ToolButtonMask = addMaskButton(bar, "ToolButtonMask");
            ToolButtonMaskDic = addToolButton(bar, "ToolButtonMaskDic",
                                              QStringLiteral("Задать фильтр для уточнения запроса"),
                                              QStyle::SP_FileDialogInfoView);
            ToolButtonFindEDL = addToolButton(
                bar, "ToolButtonFindEDL",
                QStringLiteral("Найти заглавие в словаре БД  правого окна"), QStyle::SP_ArrowRight);
            ToolButtonLinkLikeThis = addToolButton(bar, "ToolButtonLinkLikeThis",
                                                   QStringLiteral("Найти \"похожие\" в другой БД "),
                                                   QStyle::SP_FileDialogToParent);
            ToolButtonMove = addToolButton(bar, "ToolButtonMove", QStringLiteral("Перенос записей"),
                                           QStyle::SP_ArrowForward);
            // The title search in the right pane's dictionary and the search for similar records
            // start hidden.
            ToolButtonFindEDL->hide();
            ToolButtonLinkLikeThis->hide();
        });
    // The built widgets are copied into the window's members. Other handlers use them, for example
    // when ActivePaneView tests StrgTab and reads StrG1.
    LabelDbn1 = p.labelDbn;
    LabelSch1 = p.labelSch;
    ComboBoxDbName1 = p.comboDb;
    ComboBoxSchType1 = p.comboType;
    PanelLeftTop = p.top;
    PanelForDic1 = p.dic;
    StrG1 = p.terms;
    StrgTab = p.table;
    DictionScrollBar = p.dictBar;
    StrgTabScrollBar = p.tableBar;
    PanelDictionScrollBar = p.column;
    DictionPrevButton = p.dictPrev;
    DictionNextButton = p.dictNext;
    TabPrevButton = p.tabPrev;
    TabNextButton = p.tabNext;
    FindKeyLabel = p.keyLabel;
    FindKeyEdit = p.keyEdit;
    ToolBarLeft = p.toolBar;
    PanelLeftBottom = p.bottom;
    StatusBarLeft = p.statusBar;
    return PanelLeft;
}

QWidget *TFormBooks::createRightPane() {
    PanelRight = new QWidget(Splitter1);
    PanelRight->setObjectName("PanelRight");
    // The right pane is built like the left, under its own names, with delete and add buttons in
    // place of the left pane's search buttons.
    const SidePane p = buildSidePane(
        PanelRight,
        {"LabelDbn2",
         "LabelSch2",
         "ComboBoxDbName2",
         "ComboBoxSchType2",
         "PanelRightTop",
         "PanelForDic2",
         "StrG2",
         "StrgTab2",
         "DictionScrollBar2",
         "StrgTab2ScrollBar",
         "PanelDictionScrollBar2",
         "DictionPrevButton2",
         "DictionNextButton2",
         "TabPrevButton2",
         "TabNextButton2",
         "FindKeyLabel2",
         "FindKeyEdit2",
         "ToolBarRight",
         "PanelRightBottom",
         "StatusBarRight",
         QStringLiteral("  Отмечено:  ")},
        [this](QFrame *bar) {
            const auto record = addRecordButtons(bar, "ToolButtonLook2", "ToolButtonCorRight",
                                                 "ToolButtonSel2", "ToolButtonNoSel2");
            ToolButtonLook2 = record[0];
            ToolButtonCorRight = record[1];
            ToolButtonSel2 = record[2];
            ToolButtonNoSel2 = record[3];
            ToolButtonMask2 = addMaskButton(bar, "ToolButtonMask2");
            ToolButtonDel =
                addToolButton(bar, "ToolButtonDel", QStringLiteral("Удаление данных в записи"),
                              QStyle::SP_TrashIcon);
            ToolButtonAdd =
                addToolButton(bar, "ToolButtonAdd", QStringLiteral("Добавление нового контингента"),
                              QStyle::SP_FileDialogNewFolder);
            // The delete and add buttons start hidden.
            ToolButtonDel->hide();
            ToolButtonAdd->hide();
        });
    LabelDbn2 = p.labelDbn;
    LabelSch2 = p.labelSch;
    ComboBoxDbName2 = p.comboDb;
    ComboBoxSchType2 = p.comboType;
    PanelRightTop = p.top;
    PanelForDic2 = p.dic;
    StrG2 = p.terms;
    StrgTab2 = p.table;
    DictionScrollBar2 = p.dictBar;
    StrgTab2ScrollBar = p.tableBar;
    PanelDictionScrollBar2 = p.column;
    DictionPrevButton2 = p.dictPrev;
    DictionNextButton2 = p.dictNext;
    TabPrevButton2 = p.tabPrev;
    TabNextButton2 = p.tabNext;
    FindKeyLabel2 = p.keyLabel;
    FindKeyEdit2 = p.keyEdit;
    ToolBarRight = p.toolBar;
    PanelRightBottom = p.bottom;
    StatusBarRight = p.statusBar;
    return PanelRight;
}

// The top row holds the link label, the link combo, the hidden button for other databases, the
// titles and the read-only filter. Below it sit a hidden header, the brief list and the record
// table with their paging column, a bottom row with the key, totals and tool bar, and a six-panel
// status bar.
QWidget *TFormBooks::createLinkPane() {
    PanelLink = new QWidget(SplitterMain);
    PanelLink->setObjectName("PanelLink");

    PanelForTopLink = new QWidget(PanelLink);
    PanelForTopLink->setObjectName("PanelForTopLink");
    LabelLinkTop = makeLabel(PanelForTopLink, "LabelLinkTop", QStringLiteral("Связанные записи:"));
    ComboBoxLink = makeCombo(PanelForTopLink, "ComboBoxLink");
    LoopSBdbn = new QToolButton(PanelForTopLink);
    LoopSBdbn->setObjectName("LoopSBdbn");
    LoopSBdbn->setToolTip(QStringLiteral("Добавить к списку документы из других БД каталога"));
    LoopSBdbn->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    // With NoFocus, clicking the button leaves the keyboard focus where it was.
    LoopSBdbn->setFocusPolicy(Qt::NoFocus);
    LoopSBdbn->hide();
    LabelLinkTit = makeLabel(PanelForTopLink, "LabelLinkTit", {});
    LabelLinkTitDop = makeLabel(PanelForTopLink, "LabelLinkTitDop", {});
    LabelLinkTitDop->hide();
    EditFiltr = makeEdit(PanelForTopLink, "EditFiltr");
    EditFiltr->setFrame(false);
    // The filter edit only shows the filter. ToolButtonOutClick appends its text to the caption
    // whenever it is visible.
    EditFiltr->setReadOnly(true);
    EditFiltr->hide();
    auto *top = new QHBoxLayout(PanelForTopLink);
    top->setContentsMargins(1, 1, 3, 1);
    top->setSpacing(5);
    top->addWidget(LabelLinkTop);
    top->addWidget(ComboBoxLink, 2);
    top->addWidget(LoopSBdbn);
    top->addWidget(LabelLinkTit);
    top->addWidget(LabelLinkTitDop);
    top->addWidget(EditFiltr, 1);
    top->addStretch();

    HeaderKKO = new QHeaderView(Qt::Horizontal, PanelLink);
    HeaderKKO->setObjectName("HeaderKKO");
    // Its sections follow the table's columns, down to the one-pixel split column.
    HeaderKKO->setMinimumSectionSize(0);
    HeaderKKO->setStretchLastSection(false);
    // A model with no rows and two columns gives the header two sections.
    HeaderKKO->setModel(new QStandardItemModel(0, 2, HeaderKKO));
    HeaderKKO->hide();

    PanelForStrGLink = new QWidget(PanelLink);
    PanelForStrGLink->setObjectName("PanelForStrGLink");
    StrgLink = makeGrid(PanelForStrGLink, "StrgLink", 6);
    // Both link grids select whole rows. The brief list has 6 columns, while the record table has
    // 2 and starts hidden together with its scroll bar.
    StrgLink->setSelectionBehavior(QAbstractItemView::SelectRows);
    BriefRecScrollBar = makeScrollBar(PanelForStrGLink, "BriefRecScrollBar", Qt::Vertical);
    StrgTabLink = makeGrid(PanelForStrGLink, "StrgTabLink", 2);
    StrgTabLink->setSelectionBehavior(QAbstractItemView::SelectRows);
    StrgTabLink->hide();
    LinkScrollBar = makeScrollBar(PanelForStrGLink, "LinkScrollBar", Qt::Vertical);
    LinkScrollBar->hide();
    LinkTabPrevButton = makePagingButton(PanelForStrGLink, "LinkTabPrevButton", false);
    LinkTabNextButton = makePagingButton(PanelForStrGLink, "LinkTabNextButton", true);
    // The brief list's bar and the table's bar share one column, with only the table's paging
    // buttons in it.
    PanelDG2ScrollBar = pagingColumn(PanelForStrGLink, "PanelDG2ScrollBar", BriefRecScrollBar,
                                     LinkScrollBar, {LinkTabPrevButton}, {LinkTabNextButton});
    auto *grids = new QHBoxLayout(PanelForStrGLink);
    grids->setContentsMargins(0, 0, 0, 0);
    grids->setSpacing(0);
    grids->addWidget(StrgLink, 1);
    grids->addWidget(StrgTabLink, 1);
    grids->addWidget(PanelDG2ScrollBar);

    PanelLinkBottom = new QWidget(PanelLink);
    PanelLinkBottom->setObjectName("PanelLinkBottom");
    PanelLinkKey = new QWidget(PanelLinkBottom);
    PanelLinkKey->setObjectName("PanelLinkKey");
    Label1 = makeLabel(PanelLinkKey, "Label1", QStringLiteral("Ключ:"));
    FindKeyLink = makeEdit(PanelLinkKey, "FindKeyLink");
    FindKeyLink->setToolTip(QStringLiteral("Установить по значению ключа"));
    auto *key = new QHBoxLayout(PanelLinkKey);
    key->setContentsMargins(2, 0, 0, 0);
    key->setSpacing(5);
    key->addWidget(Label1);
    key->addWidget(FindKeyLink);
    // The key panel starts hidden; refresh in the hand-over host hides it again after a refill.
    PanelLinkKey->hide();

    // The totals frame holds the database label, the progress bar, the interrupt tool bar and the
    // link button. sortTable saves this frame's visibility before its progress read and restores
    // it afterwards.
    PanelForTotal = new QFrame(PanelLinkBottom);
    PanelForTotal->setObjectName("PanelForTotal");
    LabelPanelForTotalDBN = makeLabel(PanelForTotal, "LabelPanelForTotalDBN", {});
    ProgressBar1 = new QProgressBar(PanelForTotal);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->hide();
    ToolBarIntrupt = makeToolBar(PanelForTotal, "ToolBarIntrupt");
    ToolButtonIntRupt =
        addToolButton(ToolBarIntrupt, "ToolButtonIntRupt", QStringLiteral("Прервать выполнение"),
                      QStyle::SP_BrowserStop);
    ToolBarIntrupt->hide();
    SpeedButtonMove = new QToolButton(PanelForTotal);
    SpeedButtonMove->setObjectName("SpeedButtonMove");
    SpeedButtonMove->setText(QStringLiteral("Связать"));
    // The link button also takes no focus when clicked.
    SpeedButtonMove->setFocusPolicy(Qt::NoFocus);
    SpeedButtonMove->setToolTip(
        QStringLiteral("Перенос отмеченных контингентов в отмеченные учебники"));
    SpeedButtonMove->hide();
    auto *total = new QHBoxLayout(PanelForTotal);
    total->setContentsMargins(2, 0, 0, 0);
    total->addWidget(LabelPanelForTotalDBN, 1);
    total->addWidget(ProgressBar1, 1);
    total->addWidget(ToolBarIntrupt);
    total->addWidget(SpeedButtonMove);
    PanelForTotal->hide();

    PanelForTotalLeft = new QFrame(PanelLinkBottom);
    PanelForTotalLeft->setObjectName("PanelForTotalLeft");
    PanelForTotalLeft->hide();

    ToolBarLink = makeToolBar(PanelLinkBottom, "ToolBarLink");
    // The link pane's tool bar starts with the same four record buttons as the side panes.
    const auto record = addRecordButtons(ToolBarLink, "ToolButtonLookLink", "ToolButtonCorLink",
                                         "ToolButtonSelLink", "ToolButtonNoSelLimk");
    ToolButtonLookLink = record[0];
    ToolButtonCorLink = record[1];
    ToolButtonSelLink = record[2];
    ToolButtonNoSelLimk = record[3];
    ToolButtonMaskLink = addMaskButton(ToolBarLink, "ToolButtonMaskLink");
    ToolButtonKum = addToolButton(ToolBarLink, "ToolButtonKum", QStringLiteral("Вычислить КKО"),
                                  QStyle::SP_ComputerIcon);
    // While ToolButtonKum is both not hidden and checked, the link pane counts as showing a
    // provision table. This holds for the cataloguer hand-over, the refresh after it, the hints
    // and the painting.
    ToolButtonKum->setCheckable(true);
    ToolButton693 = addToolButton(ToolBarLink, "ToolButton693",
                                  QStringLiteral("Показать текущие значения по КО"),
                                  QStyle::SP_FileDialogListView);
    ToolButton693->setCheckable(true);
    ToolButtonFilial = addToolButton(ToolBarLink, "ToolButtonFilial",
                                     QStringLiteral("Данные для филиала"), QStyle::SP_DirHomeIcon);
    ToolButtonBuf =
        addToolButton(ToolBarLink, "ToolButtonBuf", QStringLiteral("Показать/Сохранить таблицу"),
                      QStyle::SP_DialogSaveButton);
    ToolButtonDelLink =
        addToolButton(ToolBarLink, "ToolButtonDelLink", QStringLiteral("Удаление данных в записи"),
                      QStyle::SP_TrashIcon);
    ToolButtonMove2 = addToolButton(ToolBarLink, "ToolButtonMove2",
                                    QStringLiteral("Перенос записей"), QStyle::SP_ArrowForward);
    // These six buttons start hidden.
    for (QToolButton *b : {ToolButtonKum, ToolButton693, ToolButtonFilial, ToolButtonBuf,
                           ToolButtonDelLink, ToolButtonMove2})
        b->hide();

    auto *bottom = new QHBoxLayout(PanelLinkBottom);
    bottom->setContentsMargins(0, 1, 1, 1);
    bottom->setSpacing(1);
    bottom->addWidget(PanelLinkKey);
    bottom->addWidget(PanelForTotal, 1);
    bottom->addWidget(PanelForTotalLeft);
    bottom->addStretch();
    bottom->addWidget(ToolBarLink);

    PanelForBottomLink = new QWidget(PanelLink);
    PanelForBottomLink->setObjectName("PanelForBottomLink");
    // The link status bar has six panels, widths 120, 120, 110, 0, 0 and 20.
    StatusBarLink = new TStatusPanels({QStringLiteral("  БД: "), QStringLiteral("  Записей: "),
                                       QStringLiteral("  Отмечено: "), QStringLiteral("  "),
                                       QStringLiteral("  Каталог: "), QString()},
                                      {120, 120, 110, 0, 0, 20}, PanelForBottomLink);
    StatusBarLink->setObjectName("StatusBarLink");
    auto *status = new QVBoxLayout(PanelForBottomLink);
    status->setContentsMargins(0, 0, 0, 0);
    status->addWidget(StatusBarLink);

    auto *layout = new QVBoxLayout(PanelLink);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelForTopLink);
    layout->addWidget(HeaderKKO);
    // The grids take all the pane's spare height.
    layout->addWidget(PanelForStrGLink, 1);
    layout->addWidget(PanelLinkBottom);
    layout->addWidget(PanelForBottomLink);
    return PanelLink;
}

// These widgets are parented to the window but placed in no layout, and each starts hidden.
void TFormBooks::createHiddenHelpers() {
    WorkGrid = new TMyAdvStringGrid(this);
    WorkGrid->setObjectName("WorkGrid");
    WorkGrid->hide();
    VarPanel = new QWidget(this);
    VarPanel->setObjectName("VarPanel");
    VarPanel->hide();
    VarListBox = new QListWidget(this);
    VarListBox->setObjectName("VarListBox");
    VarListBox->setFont(QFont(QStringLiteral("Arial")));
    VarListBox->hide();
    TntEdit1 = new QLineEdit(this);
    TntEdit1->setObjectName("TntEdit1");
    TntEdit1->hide();
}

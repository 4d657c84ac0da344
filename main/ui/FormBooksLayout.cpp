// The controls of the three panes: the left (search) pane and the right
// (transfer) pane side by side in the upper half, the link pane below.
#include "FormBooks.h"
#include "FormBooksControls.h"
#include "StatusPanels.h"

#include "controls/HintComboBox.h"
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

using namespace books_ui;

namespace {

TMyAdvStringGrid *makeGrid(QWidget *parent, const char *name, int columns) {
    auto *grid = new TMyAdvStringGrid(parent);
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
    button->setArrowType(next ? Qt::DownArrow : Qt::UpArrow);
    button->setToolTip(next ? QStringLiteral("Следующая страница")
                            : QStringLiteral("Предыдущая страница"));
    return button;
}

// One place for buttons that stand on each other: the one brought to the
// front covers the others, as the dictionary and the table paging buttons do.
QWidget *buttonSlot(QWidget *parent, std::initializer_list<QToolButton *> buttons) {
    auto *slot = new QWidget(parent);
    slot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *stack = new QStackedLayout(slot);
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
    row->addWidget(edit, 1);
    row->addSpacing(5);
    row->addWidget(toolBar);
    return bottom;
}

THSHintTntComboBox *makeCombo(QWidget *parent, const char *name) {
    auto *combo = new THSHintTntComboBox(parent);
    combo->setObjectName(name);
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
    Splitter1->addWidget(createLeftPane());
    Splitter1->addWidget(createRightPane());
    Splitter1->setStretchFactor(1, 1);

    SplitterMain->addWidget(MainPanel);
    SplitterMain->addWidget(createLinkPane());
    SplitterMain->setStretchFactor(1, 1);
    createHiddenHelpers();
}

QWidget *TFormBooks::createLeftPane() {
    PanelLeft = new QWidget(Splitter1);
    PanelLeft->setObjectName("PanelLeft");
    LabelDbn1 = makeLabel(PanelLeft, "LabelDbn1", QStringLiteral("База данных:"));
    LabelSch1 = makeLabel(PanelLeft, "LabelSch1", QStringLiteral("Вид поиска:"));
    ComboBoxDbName1 = makeCombo(PanelLeft, "ComboBoxDbName1");
    ComboBoxSchType1 = makeCombo(PanelLeft, "ComboBoxSchType1");
    PanelLeftTop =
        paneTop(PanelLeft, "PanelLeftTop", LabelDbn1, ComboBoxDbName1, LabelSch1, ComboBoxSchType1);

    PanelForDic1 = new QWidget(PanelLeft);
    PanelForDic1->setObjectName("PanelForDic1");
    StrG1 = makeGrid(PanelForDic1, "StrG1", 4);
    StrgTab = makeGrid(PanelForDic1, "StrgTab", 2);
    StrgTab->hide();
    DictionScrollBar = makeScrollBar(PanelForDic1, "DictionScrollBar", Qt::Vertical);
    StrgTabScrollBar = makeScrollBar(PanelForDic1, "StrgTabScrollBar", Qt::Vertical);
    StrgTabScrollBar->hide();
    DictionPrevButton = makePagingButton(PanelForDic1, "DictionPrevButton", false);
    DictionNextButton = makePagingButton(PanelForDic1, "DictionNextButton", true);
    TabPrevButton = makePagingButton(PanelForDic1, "TabPrevButton", false);
    TabNextButton = makePagingButton(PanelForDic1, "TabNextButton", true);
    PanelDictionScrollBar =
        pagingColumn(PanelForDic1, "PanelDictionScrollBar", DictionScrollBar, StrgTabScrollBar,
                     {DictionPrevButton, TabPrevButton}, {DictionNextButton, TabNextButton});
    auto *dic = new QHBoxLayout(PanelForDic1);
    dic->setContentsMargins(0, 0, 0, 0);
    dic->setSpacing(0);
    dic->addWidget(StrG1, 1);
    dic->addWidget(StrgTab, 1);
    dic->addWidget(PanelDictionScrollBar);

    FindKeyLabel = makeLabel(PanelLeft, "FindKeyLabel", QStringLiteral("Ключ:"));
    FindKeyEdit = makeEdit(PanelLeft, "FindKeyEdit");
    ToolBarLeft = makeToolBar(PanelLeft, "ToolBarLeft");
    ToolButtonLook1 =
        addToolButton(ToolBarLeft, "ToolButtonLook1", QStringLiteral("Просмотр записей"),
                      QStyle::SP_FileDialogContentsView);
    ToolButtonCorLeft = addToolButton(ToolBarLeft, "ToolButtonCorLeft",
                                      QStringLiteral("Ввод / Корректировка"), QStyle::SP_FileIcon);
    ToolButtonSel = addToolButton(ToolBarLeft, "ToolButtonSel", QStringLiteral("Отметить все"),
                                  QStyle::SP_DialogApplyButton);
    ToolButtonNoSel = addToolButton(ToolBarLeft, "ToolButtonNoSel", QStringLiteral("Снять отметки"),
                                    QStyle::SP_DialogResetButton);
    ToolButtonMask =
        addToolButton(ToolBarLeft, "ToolButtonMask", QStringLiteral("Задание маски фильтра"),
                      QStyle::SP_FileDialogDetailedView);
    ToolButtonMaskDic = addToolButton(ToolBarLeft, "ToolButtonMaskDic",
                                      QStringLiteral("Задать фильтр для уточнения запроса"),
                                      QStyle::SP_FileDialogInfoView);
    ToolButtonFindEDL = addToolButton(ToolBarLeft, "ToolButtonFindEDL",
                                      QStringLiteral("Найти заглавие в словаре БД  правого окна"),
                                      QStyle::SP_ArrowRight);
    ToolButtonLinkLikeThis = addToolButton(ToolBarLeft, "ToolButtonLinkLikeThis",
                                           QStringLiteral("Найти \"похожие\" в другой БД "),
                                           QStyle::SP_FileDialogToParent);
    ToolButtonMove = addToolButton(ToolBarLeft, "ToolButtonMove", QStringLiteral("Перенос записей"),
                                   QStyle::SP_ArrowForward);
    for (QToolButton *b : {ToolButtonMask, ToolButtonFindEDL, ToolButtonLinkLikeThis})
        b->hide();
    PanelLeftBottom =
        paneBottom(PanelLeft, "PanelLeftBottom", FindKeyLabel, FindKeyEdit, ToolBarLeft);

    StatusBarLeft = new TStatusPanels(
        {QStringLiteral("  БД: "), QStringLiteral("  Записей: "), QStringLiteral("  Отмечено: ")},
        {120, 120, 0}, PanelLeft);
    StatusBarLeft->setObjectName("StatusBarLeft");

    auto *layout = new QVBoxLayout(PanelLeft);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelLeftTop);
    layout->addWidget(PanelForDic1, 1);
    layout->addWidget(PanelLeftBottom);
    layout->addWidget(StatusBarLeft);
    return PanelLeft;
}

QWidget *TFormBooks::createRightPane() {
    PanelRight = new QWidget(Splitter1);
    PanelRight->setObjectName("PanelRight");
    LabelDbn2 = makeLabel(PanelRight, "LabelDbn2", QStringLiteral("База данных:"));
    LabelSch2 = makeLabel(PanelRight, "LabelSch2", QStringLiteral("Вид поиска:"));
    ComboBoxDbName2 = makeCombo(PanelRight, "ComboBoxDbName2");
    ComboBoxSchType2 = makeCombo(PanelRight, "ComboBoxSchType2");
    PanelRightTop = paneTop(PanelRight, "PanelRightTop", LabelDbn2, ComboBoxDbName2, LabelSch2,
                            ComboBoxSchType2);

    PanelForDic2 = new QWidget(PanelRight);
    PanelForDic2->setObjectName("PanelForDic2");
    StrG2 = makeGrid(PanelForDic2, "StrG2", 4);
    StrgTab2 = makeGrid(PanelForDic2, "StrgTab2", 2);
    StrgTab2->hide();
    DictionScrollBar2 = makeScrollBar(PanelForDic2, "DictionScrollBar2", Qt::Vertical);
    StrgTab2ScrollBar = makeScrollBar(PanelForDic2, "StrgTab2ScrollBar", Qt::Vertical);
    StrgTab2ScrollBar->hide();
    DictionPrevButton2 = makePagingButton(PanelForDic2, "DictionPrevButton2", false);
    DictionNextButton2 = makePagingButton(PanelForDic2, "DictionNextButton2", true);
    TabPrevButton2 = makePagingButton(PanelForDic2, "TabPrevButton2", false);
    TabNextButton2 = makePagingButton(PanelForDic2, "TabNextButton2", true);
    PanelDictionScrollBar2 =
        pagingColumn(PanelForDic2, "PanelDictionScrollBar2", DictionScrollBar2, StrgTab2ScrollBar,
                     {DictionPrevButton2, TabPrevButton2}, {DictionNextButton2, TabNextButton2});
    auto *dic = new QHBoxLayout(PanelForDic2);
    dic->setContentsMargins(0, 0, 0, 0);
    dic->setSpacing(0);
    dic->addWidget(StrG2, 1);
    dic->addWidget(StrgTab2, 1);
    dic->addWidget(PanelDictionScrollBar2);

    FindKeyLabel2 = makeLabel(PanelRight, "FindKeyLabel2", QStringLiteral("Ключ:"));
    FindKeyEdit2 = makeEdit(PanelRight, "FindKeyEdit2");
    ToolBarRight = makeToolBar(PanelRight, "ToolBarRight");
    ToolButtonLook2 =
        addToolButton(ToolBarRight, "ToolButtonLook2", QStringLiteral("Просмотр записей"),
                      QStyle::SP_FileDialogContentsView);
    ToolButtonCorRight = addToolButton(ToolBarRight, "ToolButtonCorRight",
                                       QStringLiteral("Ввод / Корректировка"), QStyle::SP_FileIcon);
    ToolButtonSel2 = addToolButton(ToolBarRight, "ToolButtonSel2", QStringLiteral("Отметить все"),
                                   QStyle::SP_DialogApplyButton);
    ToolButtonNoSel2 = addToolButton(ToolBarRight, "ToolButtonNoSel2",
                                     QStringLiteral("Снять отметки"), QStyle::SP_DialogResetButton);
    ToolButtonMask2 =
        addToolButton(ToolBarRight, "ToolButtonMask2", QStringLiteral("Задание маски фильтра"),
                      QStyle::SP_FileDialogDetailedView);
    ToolButtonDel = addToolButton(ToolBarRight, "ToolButtonDel",
                                  QStringLiteral("Удаление данных в записи"), QStyle::SP_TrashIcon);
    ToolButtonAdd = addToolButton(ToolBarRight, "ToolButtonAdd",
                                  QStringLiteral("Добавление нового контингента"),
                                  QStyle::SP_FileDialogNewFolder);
    for (QToolButton *b : {ToolButtonMask2, ToolButtonDel, ToolButtonAdd})
        b->hide();
    PanelRightBottom =
        paneBottom(PanelRight, "PanelRightBottom", FindKeyLabel2, FindKeyEdit2, ToolBarRight);

    StatusBarRight = new TStatusPanels(
        {QStringLiteral("  БД: "), QStringLiteral("  Записей: "), QStringLiteral("  Отмечено:  ")},
        {120, 120, 0}, PanelRight);
    StatusBarRight->setObjectName("StatusBarRight");

    auto *layout = new QVBoxLayout(PanelRight);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelRightTop);
    layout->addWidget(PanelForDic2, 1);
    layout->addWidget(PanelRightBottom);
    layout->addWidget(StatusBarRight);
    return PanelRight;
}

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
    LoopSBdbn->hide();
    LabelLinkTit = makeLabel(PanelForTopLink, "LabelLinkTit", {});
    LabelLinkTitDop = makeLabel(PanelForTopLink, "LabelLinkTitDop", {});
    LabelLinkTitDop->hide();
    EditFiltr = makeEdit(PanelForTopLink, "EditFiltr");
    EditFiltr->setFrame(false);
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
    HeaderKKO->setModel(new QStandardItemModel(0, 2, HeaderKKO));
    HeaderKKO->hide();

    PanelForStrGLink = new QWidget(PanelLink);
    PanelForStrGLink->setObjectName("PanelForStrGLink");
    StrgLink = makeGrid(PanelForStrGLink, "StrgLink", 6);
    StrgLink->setSelectionBehavior(QAbstractItemView::SelectRows);
    BriefRecScrollBar = makeScrollBar(PanelForStrGLink, "BriefRecScrollBar", Qt::Vertical);
    StrgTabLink = makeGrid(PanelForStrGLink, "StrgTabLink", 2);
    StrgTabLink->setSelectionBehavior(QAbstractItemView::SelectRows);
    StrgTabLink->hide();
    LinkScrollBar = makeScrollBar(PanelForStrGLink, "LinkScrollBar", Qt::Vertical);
    LinkScrollBar->hide();
    LinkTabPrevButton = makePagingButton(PanelForStrGLink, "LinkTabPrevButton", false);
    LinkTabNextButton = makePagingButton(PanelForStrGLink, "LinkTabNextButton", true);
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
    PanelLinkKey->hide();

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
    ToolButtonLookLink =
        addToolButton(ToolBarLink, "ToolButtonLookLink", QStringLiteral("Просмотр записей"),
                      QStyle::SP_FileDialogContentsView);
    ToolButtonCorLink = addToolButton(ToolBarLink, "ToolButtonCorLink",
                                      QStringLiteral("Ввод / Корректировка"), QStyle::SP_FileIcon);
    ToolButtonSelLink = addToolButton(ToolBarLink, "ToolButtonSelLink",
                                      QStringLiteral("Отметить все"), QStyle::SP_DialogApplyButton);
    ToolButtonNoSelLimk =
        addToolButton(ToolBarLink, "ToolButtonNoSelLimk", QStringLiteral("Снять отметки"),
                      QStyle::SP_DialogResetButton);
    ToolButtonMaskLink =
        addToolButton(ToolBarLink, "ToolButtonMaskLink", QStringLiteral("Задание маски фильтра"),
                      QStyle::SP_FileDialogDetailedView);
    ToolButtonKum = addToolButton(ToolBarLink, "ToolButtonKum", QStringLiteral("Вычислить КKО"),
                                  QStyle::SP_ComputerIcon);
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
    for (QToolButton *b : {ToolButtonMaskLink, ToolButtonKum, ToolButton693, ToolButtonFilial,
                           ToolButtonBuf, ToolButtonDelLink, ToolButtonMove2})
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
    layout->addWidget(PanelForStrGLink, 1);
    layout->addWidget(PanelLinkBottom);
    layout->addWidget(PanelForBottomLink);
    return PanelLink;
}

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

// The report window's creation and layout, its tree of reports with the
// heading check boxes each report offers, and its showing and closing.
#include "FormReport.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/RtfTextEdit.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"
#include "main/PaneDatabase.h"
#include "server/ServerFiles.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <initializer_list>

// The single report window; the destructor clears this pointer when this instance is destroyed.
TFormReport *FormReport = nullptr;

namespace {

// Every tree item keeps its row in nodes_ under this role, so its caption and record are still
// found after items are removed or added.
constexpr int kRowRole = Qt::UserRole;

// The caption strip above a column: framed, centred and with a 3-pixel margin.
QLabel *makeCaption(QWidget *parent, const char *name, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(3);
    return label;
}

// Runs a handler when a mouse button other than the left one is pressed on
// a widget; the left one a button's own pressed signal reports.
class OtherButtonPressFilter : public QObject {
public:
    OtherButtonPressFilter(QWidget *widget, std::function<void()> handler)
        : QObject(widget), handler_(std::move(handler)) {
        // The filter is a child of the widget, so it is destroyed with the widget.
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            handler_();
        // The event goes on to the widget in every case.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

// A panel of heading check boxes, each a step further right than the one above.
QFrame *makeSortPanel(QWidget *parent, const char *name) {
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(panel);
    // There is no left margin, because each box's offset from the left comes from the indent of
    // its row.
    layout->setContentsMargins(0, 2, 4, 2);
    layout->setSpacing(0);
    return panel;
}

QCheckBox *addCheck(QFrame *panel, const char *name, const QString &text, const char *code,
                    int indent) {
    auto *check = new QCheckBox(text, panel);
    check->setObjectName(name);
    // The code the box adds to the parameter string when it is ticked.
    check->setProperty("code", QString::fromLatin1(code));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(indent, 0, 0, 0);
    row->addWidget(check);
    row->addStretch();
    // The cast needs the panel to come from makeSortPanel, whose layout is a QVBoxLayout.
    static_cast<QVBoxLayout *>(panel->layout())->addLayout(row);
    return check;
}

// One panel's heading boxes, each `step` pixels further right than the one
// above, and the stretch below them.
struct THeadingCheck {
    // The place where the created box is stored.
    QCheckBox **box;
    const char *name;
    const char *text;
    const char *code;
};

// The indent grows by step for each box; with a step of 12 the boxes sit at 0, 12, 24 and so on.
void addHeadingChecks(QFrame *panel, int step, std::initializer_list<THeadingCheck> checks) {
    int indent = 0;
    for (const THeadingCheck &check : checks) {
        *check.box = addCheck(panel, check.name, QString::fromUtf8(check.text), check.code, indent);
        indent += step;
    }
    // The stretch keeps the boxes packed at the top of the panel.
    static_cast<QVBoxLayout *>(panel->layout())->addStretch();
}

} // namespace

TFormReport::TFormReport(TBooksState &state, QWidget *parent)
    : QDialog(parent), state_(state), htmlTables_(std::make_unique<TReportHtmlTables>(state)),
      provisionStore_(std::make_unique<TReportProvisionStore>(state)) {
    // The HTML tables and the provision calculation of this program;
    // SetEngines may hand others.
    htmlTables_->Fill(engines_);
    // ProvisionCalc is assigned after Fill, so it holds provisionStore_ whatever Fill wrote there.
    engines_.ProvisionCalc = provisionStore_.get();
    setObjectName("FormReport");
    setWindowTitle(QStringLiteral("Формирование отчетов"));
    PanelClient = new QSplitter(Qt::Horizontal, this);
    PanelClient->setObjectName("PanelClient");
    // No column can be dragged down to nothing.
    PanelClient->setChildrenCollapsible(false);
    // The order of these calls fixes the splitter's columns as tree, grid and headings, the order
    // layOutColumns sizes them in.
    createTree();
    createGridColumn();
    createSortColumn();
    createBottom();
    createValueEditors();
    PrintRichEdit = new RtfTextEdit(this);
    PrintRichEdit->setObjectName("PrintRichEdit");
    PrintRichEdit->hide();
    // The progress wrapper needs ProgressBar1, so createBottom must run before this line.
    progress_ = std::make_unique<TReportProgressBar>(this, ProgressBar1);
    // Выход is no Cancel button: Esc closes nothing. Выход and the close box
    // close the window.
    KeepOpenOnEscape(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(PanelClient, 1);
    layout->addWidget(PanelBottom);

    // Creation: the tree with its fixed texts (the settings are read at login),
    // the heading-free nodes, the interface font.
    nodes_ =
        MakeReportNodes(state_.Settings, "KVCAT", [](const auto &, const auto &) { return false; });
    buildTree();
    // -1 means that no user node exists yet.
    headingFree_ = HeadingFreeNodes(state_.Settings, -1);
    const int pointSize = localizeForm(this);
    // When the localized point size is not 8, these controls are given it explicitly.
    if (pointSize != 8)
        for (QWidget *control : std::initializer_list<QWidget *>{
                 TreeView1, PrintRichEdit, WSSVarPanel, WSSVarEdit, WSSStringGrid, MemoHelp,
                 PanelTreeTop, PanelSelectTop1, PanelSelectTop2, PanelSortTop})
            SetControlFontSize(control, pointSize);
    // The starting size; fitTreeToNames may widen it when the window is shown.
    resize(900, 585);
}

TFormReport::~TFormReport() {
    // The global is cleared only while it points at this window, so a pointer to another instance
    // is kept.
    if (FormReport == this)
        FormReport = nullptr;
}

void TFormReport::createTree() {
    PanelTree = new QWidget(PanelClient);
    PanelTree->setObjectName("PanelTree");
    PanelTreeTop = makeCaption(PanelTree, "PanelTreeTop", QStringLiteral("Список отчетов"));
    TreeView1 = new QTreeWidget(PanelTree);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setColumnCount(1);
    // Long report names are scrolled to, not cut.
    ScrollToLongTexts(TreeView1);
    auto *layout = new QVBoxLayout(PanelTree);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelTreeTop);
    layout->addWidget(TreeView1, 1);
    // The lambda drops both item arguments, because TreeView1Change reads currentItem itself.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1Change(); });
    // Only a left click chooses a report: another button would reload the
    // grid (losing the values typed) and reopen the pane's database.
    new TLeftButtonSelectsFilter(TreeView1);
    // A report name the tree cuts shows whole as the hint.
    new TMouseMoveFilter(TreeView1->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(TreeView1, x, y, this); });
}

void TFormReport::createGridColumn() {
    PanelSelect = new QWidget(PanelClient);
    PanelSelect->setObjectName("PanelSelect");
    PanelSelectTop = new QFrame(PanelSelect);
    PanelSelectTop->setObjectName("PanelSelectTop");
    PanelSelectTop->setFrameShape(QFrame::StyledPanel);
    PanelSelectTop->setProperty("caption", QStringLiteral("Отобрать по ..."));
    PanelSelectTop1 = new QLabel(QStringLiteral("Отобрать по..."), PanelSelectTop);
    PanelSelectTop1->setObjectName("PanelSelectTop1");
    PanelSelectTop1->setAlignment(Qt::AlignCenter);
    PanelSelectTop2 = new QLabel(QStringLiteral("Задать параметры выполнения"), PanelSelectTop);
    PanelSelectTop2->setObjectName("PanelSelectTop2");
    PanelSelectTop2->setAlignment(Qt::AlignCenter);
    auto *top = new QVBoxLayout(PanelSelectTop);
    top->setContentsMargins(2, 2, 2, 2);
    top->setSpacing(0);
    top->addWidget(PanelSelectTop1);
    top->addWidget(PanelSelectTop2);

    WSSStringGrid = new TMyAdvStringGrid(PanelSelect);
    WSSStringGrid->setObjectName("WSSStringGrid");
    WSSStringGrid->SetColCount(4);
    // A fixed heading row and one value row, with the first column fixed as well.
    WSSStringGrid->SetRowCount(2);
    WSSStringGrid->SetFixedRows(1);
    WSSStringGrid->SetFixedCols(1);
    WSSStringGrid->SetCellText(0, 0, ParameterHeading());
    WSSStringGrid->SetCellText(1, 0, QStringLiteral("Значение для отбора"));
    WSSStringGrid->setColumnWidth(0, 120);
    // Columns 2 and 3 exist but are never shown.
    WSSStringGrid->setColumnHidden(2, true);
    WSSStringGrid->setColumnHidden(3, true);
    WSSStringGrid->horizontalHeader()->hide();
    WSSStringGrid->verticalHeader()->hide();
    WSSStringGrid->horizontalHeader()->setStretchLastSection(false);
    // The value column takes the rest of the grid's width.
    WSSStringGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // No cell is edited in place; values go through the separate value editors.
    WSSStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WSSStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette gridPalette = WSSStringGrid->palette();
    // The grid's background takes the tooltip colour of its palette.
    gridPalette.setColor(QPalette::Base, gridPalette.color(QPalette::ToolTipBase));
    WSSStringGrid->setPalette(gridPalette);

    MemoHelp = new QPlainTextEdit(PanelSelect);
    MemoHelp->setObjectName("MemoHelp");
    MemoHelp->setReadOnly(true);
    MemoHelp->setMaximumHeight(80);

    auto *layout = new QVBoxLayout(PanelSelect);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelSelectTop);
    layout->addWidget(WSSStringGrid, 1);
    layout->addWidget(MemoHelp);
    connect(WSSStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { WSSStringGridSelectCell(row); });
    WSSStringGrid->installEventFilter(this);
    // Only a left click chooses a parameter row: another button would move
    // the value editor and the help text, and on a radio-choice row whose
    // value is none of its codes write the first code into the cell.
    new TLeftButtonSelectsFilter(WSSStringGrid);
    // A parameter or value that its cell cuts, and a help text longer than
    // the memo's width, show whole as the hint.
    new TMouseMoveFilter(WSSStringGrid->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(WSSStringGrid, x, y, this); });
    new TMouseMoveFilter(MemoHelp->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(MemoHelp, x, y, this); });
}

void TFormReport::createSortColumn() {
    PanelSort = new QWidget(PanelClient);
    PanelSort->setObjectName("PanelSort");
    PanelSortTop =
        makeCaption(PanelSort, "PanelSortTop", QStringLiteral("Сформировать заголовки ..."));
    // One panel for each heading group (catalogue, university, readers); enableHeadingGroups
    // enables only the boxes of the selected report's group.
    PanelSortKvcat = makeSortPanel(PanelSort, "PanelSortKvcat");
    PanelSortVuz = makeSortPanel(PanelSort, "PanelSortVuz");
    PanelSortRdr = makeSortPanel(PanelSort, "PanelSortRdr");

    // The catalogue's headings, each 12 pixels further right.
    addHeadingChecks(PanelSortKvcat, 12,
                     {{&CheckFO, "CheckFO", "Форма обучения", "K"},
                      {&CheckVO, "CheckVO", "Вид обучения", "4"},
                      {&CheckFak, "CheckFak", "Факультет", "M"},
                      {&CheckKaf, "CheckKaf", "Кафедра", "2"},
                      {&CheckNapr, "CheckNapr", "Направление", "1"},
                      {&CheckSpec, "CheckSpec", "Специальность/Профиль", "P"},
                      {&CheckCycl, "CheckCycl", "Цикл", "R"},
                      {&CheckDisc, "CheckDisc", "Дисциплина", "3"},
                      {&CheckSpecDisc, "CheckSpecDisc", "Специальность - дисциплина", "+"},
                      {&CheckGrif, "CheckGrif", "Гриф", "W"},
                      {&CheckType, "CheckType", "Вид литературы", "U"}});
    // The university headings step 15 pixels, and the reader headings below step 2.
    addHeadingChecks(PanelSortVuz, 15,
                     {{&CheckBoxFOVuz, "CheckBoxFOVuz", "Форма обучения", "K"},
                      {&CheckBoxVOVuz, "CheckBoxVOVuz", "Вид обучения", "4"},
                      {&CheckBoxFakVuz, "CheckBoxFakVuz", "Факультет", "M"},
                      {&CheckBoxKafVuz, "CheckBoxKafVuz", "Кафедра", "2"},
                      {&CheckBoxCyclVuz, "CheckBoxCyclVuz", "Цикл", "P"},
                      {&CheckBoxNaprVuz, "CheckBoxNaprVuz", "Направление", "1"},
                      {&CheckBoxSpecVuz, "CheckBoxSpecVuz", "Специальность/Профиль", "R"}});
    addHeadingChecks(PanelSortRdr, 2,
                     {{&CheckBoxFORdr, "CheckBoxFORdr", "Форма обучения", "K"},
                      {&CheckBoxSemRdr, "CheckBoxSemRdr", "Семестр", "L"},
                      {&CheckBoxFakRdr, "CheckBoxFakRdr", "Факультет", "M"},
                      {&CheckBoxGrRdr, "CheckBoxGrRdr", "Группа", "N"},
                      {&CheckBoxSpecRdr, "CheckBoxSpecRdr", "Специальность/Профиль", "R"}});

    auto *layout = new QVBoxLayout(PanelSort);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(PanelSortTop);
    // The stretches of 3, 2 and 2 give the catalogue panel, with its eleven boxes, the most
    // height.
    layout->addWidget(PanelSortKvcat, 3);
    layout->addWidget(PanelSortVuz, 2);
    layout->addWidget(PanelSortRdr, 2);
}

void TFormReport::createBottom() {
    PanelBottom = new QFrame(this);
    PanelBottom->setObjectName("PanelBottom");
    PanelBottom->setFrameShape(QFrame::StyledPanel);
    BitBtn1 = new QPushButton(QStringLiteral("Выполнить"), PanelBottom);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("Выход"), PanelBottom);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setAutoDefault(false);
    BitBtnStop = new QPushButton(QStringLiteral("Прервать"), PanelBottom);
    BitBtnStop->setObjectName("BitBtnStop");
    BitBtnStop->setAutoDefault(false);
    // The stop button starts hidden, and FormShow and TreeView1Change hide it again.
    BitBtnStop->hide();
    ProgressBar1 = new QProgressBar(PanelBottom);
    ProgressBar1->setObjectName("ProgressBar1");
    // The bar counts in percent, from 0 to 100.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    PanelBottomCaption = new QLabel(PanelBottom);
    PanelBottomCaption->setObjectName("PanelBottomCaption");
    auto *layout = new QHBoxLayout(PanelBottom);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(BitBtn1);
    layout->addWidget(PanelBottomCaption, 1);
    layout->addWidget(ProgressBar1, 2);
    layout->addWidget(BitBtnStop);
    layout->addWidget(BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormReport::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormReport::BitBtn2Click);
    // A press of any mouse button stops the table, as does Space.
    connect(BitBtnStop, &QPushButton::pressed, this, &TFormReport::BitBtnStopClick);
    new OtherButtonPressFilter(BitBtnStop, [this] { BitBtnStopClick(); });
}

void TFormReport::buildTree() {
    TreeView1->clear();
    QTreeWidgetItem *top = nullptr;
    // Nodes are added in order: a level-0 node starts a new top item, and any other node becomes a
    // child of the last top item. nodes_ must hold at least kReportNodeCount entries.
    for (int row = 0; row < kReportNodeCount; ++row) {
        const TReportNode &node = nodes_[static_cast<std::size_t>(row)];
        auto *item = node.Level == 0 ? new QTreeWidgetItem(TreeView1) : new QTreeWidgetItem(top);
        item->setText(0, node.Caption);
        // The row is stored so that nodes_ and recs_ can be looked up from the item later.
        item->setData(0, kRowRole, row);
        if (node.Level == 0)
            top = item;
    }
}

void TFormReport::addUserNode() {
    auto *item = new QTreeWidgetItem(TreeView1);
    // The user node is always a top-level item, appended after all the others.
    item->setText(0, nodes_[kUserNode].Caption);
    item->setData(0, kRowRole, kUserNode);
    userNodeAdded_ = true;
    // Its position among all the tree's items, which HeadingFreeNodes is given.
    userNodeIndex_ = AbsoluteIndex(item);
}

int TFormReport::AbsoluteIndex(const QTreeWidgetItem *item) const {
    // A pre-order position that counts every item, expanded or not, and -1 when the item is not in
    // the tree; for top A with children B and C, then top D, the positions are 0, 1, 2 and 3.
    int index = 0;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it, ++index)
        if (*it == item)
            return index;
    return -1;
}

QTreeWidgetItem *TFormReport::NodeAt(int index) const {
    // The inverse of AbsoluteIndex; it returns null for an index past the last item.
    int at = 0;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it, ++at)
        if (at == index)
            return *it;
    return nullptr;
}

QList<QCheckBox *> TFormReport::checkBoxes(THeadingGroup group) const {
    switch (group) {
    case THeadingGroup::Catalogue:
        return {CheckFO,   CheckVO,   CheckFak,  CheckKaf,      CheckSpec, CheckNapr,
                CheckCycl, CheckType, CheckDisc, CheckSpecDisc, CheckGrif};
    case THeadingGroup::University:
        return {CheckBoxFOVuz,   CheckBoxVOVuz,   CheckBoxFakVuz, CheckBoxKafVuz,
                CheckBoxCyclVuz, CheckBoxNaprVuz, CheckBoxSpecVuz};
    case THeadingGroup::Readers:
        return {CheckBoxFORdr, CheckBoxSemRdr, CheckBoxFakRdr, CheckBoxSpecRdr, CheckBoxGrRdr};
    }
    // Reached only for a value outside the three groups.
    return {};
}

void TFormReport::enableHeadingGroups() {
    // none means that the selected report takes no headings at all.
    const bool none = IsHeadingFree(headingFree_, selectedIndex_);
    const THeadingGroup active = HeadingGroupOf(selectedIndex_);
    // DisabledChecks names boxes by object name, separated by spaces; "CheckFak CheckKaf" disables
    // those two.
    const QStringList disabled =
        AnsiToWide(selected_.DisabledChecks).split(u' ', Qt::SkipEmptyParts);
    for (THeadingGroup group :
         {THeadingGroup::Catalogue, THeadingGroup::University, THeadingGroup::Readers})
        for (QCheckBox *check : checkBoxes(group))
            check->setEnabled(!none && group == active && !disabled.contains(check->objectName()));
}

void TFormReport::FormShow() {
    const TWorkstationSettings &s = state_.Settings;
    TreeView1->expandAll();
    hideValueEditors();
    BitBtnStop->hide();
    state_.AdditionalDatabases = state_.Link.DatabaseList;

    // The nodes' captions and reports from the settings as they are now.
    nodes_ = MakeReportNodes(s, state_.PrivateDatabase.empty() ? "KVCAT" : state_.PrivateDatabase,
                             ServerTextFileExists);
    recs_.clear();
    for (const TReportNode &node : nodes_)
        recs_.push_back(node.Rec);
    // Each caption is looked up through the row its item keeps, so removed reader items and the
    // user node do no harm; an item whose row is past nodes_ keeps its old text.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        const int row = (*it)->data(0, kRowRole).toInt();
        if (row < static_cast<int>(nodes_.size()))
            (*it)->setText(0, nodes_[static_cast<std::size_t>(row)].Caption);
    }
    const QString specProf = AnsiToWide(s.Text(Key("Spec-Prof")));
    for (QCheckBox *check : {CheckSpec, CheckBoxSpecVuz, CheckBoxSpecRdr})
        check->setText(specProf);

    // Reader reports are removed only when AccessRDR is off, and only once, because
    // readerNodesRemoved_ prevents a second pass. Only top-level items with rows in the reader
    // range go.
    if (!s.On(Key("AccessRDR")) && !readerNodesRemoved_) {
        QList<QTreeWidgetItem *> readers;
        for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
            const int row = TreeView1->topLevelItem(i)->data(0, kRowRole).toInt();
            if (row >= kFirstReaderNode && row <= kLastReaderNode)
                readers.append(TreeView1->topLevelItem(i));
        }
        // Deleting an item also removes it and its children from the tree.
        qDeleteAll(readers);
        readerNodesRemoved_ = true;
    }
    // The user node is added once, when GRUserTab is set and nodes_ has an entry for it.
    if (!s.Text(Key("GRUserTab")).empty() && !userNodeAdded_ &&
        static_cast<int>(nodes_.size()) > kUserNode)
        addUserNode();
    // Recomputed after the tree has changed, with the user node's index when that node exists.
    headingFree_ = HeadingFreeNodes(s, userNodeAdded_ ? userNodeIndex_ : -1);
    PanelClientResize();
    fitTreeToNames();

    {
        // Signals are blocked, so selecting the first item does not run TreeView1Change here; it
        // is called below, after the grid is hidden.
        const QSignalBlocker blocker(TreeView1);
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    }
    WSSStringGrid->hide();
    hideValueEditors();
    TreeView1Change();
    state_.CurrentPane = state_.ActivePane;

    // The list is searched with the name in cp1251 upper case.
    const std::string database = cp1251UpperCase(state_.CurrentPaneRecord().DbName);
    const int at = state_.DatabaseList.IndexOf(database);
    // A database whose object is -1 raises a warning and disables the parameter controls, but the
    // window stays open.
    if (at >= 0 && state_.DatabaseList.Objects(at) == -1) {
        msgbox::warning(MessageCaption(138, false), MessageTable().Message(1021));
        WSSStringGrid->setEnabled(false);
        WSSVarEdit->setEnabled(false);
        WSSVarPanel->setEnabled(false);
        hideValueEditors();
        return;
    }
    WSSStringGrid->setEnabled(true);
    WSSVarPanel->setEnabled(true);
    WSSVarEdit->setEnabled(true);
    // The first value cell gets the focus only when the grid has a parameter row.
    if (WSSStringGrid->RowCount() > 1)
        WSSStringGrid->FocusCell(1, 1);
    placeValueEditor();
    PanelClientResize();
}

void TFormReport::TreeView1Change() {
    QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item)
        return;
    // The value edit is cleared while editorAttached_ is false, and the flag is turned back on
    // right after.
    editorAttached_ = false;
    WSSVarEdit->clear();
    editorAttached_ = true;
    BitBtnStop->hide();

    // The position in the whole tree (see AbsoluteIndex), which decides the heading-free state and
    // the heading group.
    selectedIndex_ = AbsoluteIndex(item);
    const int row = item->data(0, kRowRole).toInt();
    // A row outside recs_, such as one before FormShow has filled it, gets an empty TabRec.
    selected_ = row >= 0 && row < static_cast<int>(recs_.size())
                    ? recs_[static_cast<std::size_t>(row)]
                    : TabRec();
    enableHeadingGroups();

    WSSStringGrid->show();
    WSSStringGrid->setEnabled(true);
    const std::string &database = selected_.Database;
    // The names are compared in cp1251 upper case, and the pane's database is opened only when the
    // report names a different one.
    if (!database.empty() &&
        cp1251UpperCase(database) != cp1251UpperCase(state_.CurrentPaneRecord().DbName)) {
        OpenPaneDatabase(state_, database);
        // When mainWindow_ is null, the main window is not told about the new database.
        if (mainWindow_)
            mainWindow_->PaneDatabaseOpened(state_.CurrentPane);
    }

    std::string worksheet = selected_.Worksheet;
    // Without a worksheet name, one is derived from the first line of the table's .hdr file on the
    // server.
    if (worksheet.empty() && !selected_.Table.empty()) {
        TStringList header;
        GetServerTextFile("10", database, selected_.Table + ".hdr", header);
        worksheet = WorksheetFromHeader(selected_.Table, header[0]);
    }
    loadWorksheet(database, worksheet);
    if (WSSStringGrid->RowCount() > 1)
        WSSStringGrid->FocusCell(1, 1);
    // Row 1 is selected even when the grid has no parameter row.
    WSSStringGridSelectCell(1);
    // A cycle totals table gets its own caption, which is stored both in the frame's "caption"
    // property and in the label.
    const QString caption = IsCycleTotalsTable(state_.Settings, selected_.Table)
                                ? QStringLiteral("Данные для формирования: ")
                                : QStringLiteral("Отобрать по ...");
    PanelSelectTop->setProperty("caption", caption);
    PanelSelectTop1->setText(caption);
}

void TFormReport::FormClose() {
    // The sizes the user left are written back at exit and given to the
    // window when it is opened again.
    state_.Settings.SetInt(Key("SaveFormReportHeight"), height());
    // A width of 10 or less is not saved, and sortPanelWidth ignores such a stored value as well.
    if (PanelSort->width() > 10)
        state_.Settings.SetInt(Key("SavePanelSortWidth"), PanelSort->width());
    recs_.clear();
    // The record list and the extra databases are dropped at every close.
    state_.AdditionalDatabases.Clear();
}

void TFormReport::BitBtn2Click() {
    close();
}

void TFormReport::BitBtnStopClick() {
    // Only raises StopFlag; nothing else is stopped here.
    StopFlag = 1;
}

void TFormReport::PanelClientResize() {
    layOutColumns(PanelClient->width());
}

int TFormReport::sortPanelWidth() const {
    const int saved = state_.Settings.Int(Key("SavePanelSortWidth"));
    // A saved width over 10 is used, otherwise 200, and never less than the panel's minimum hint;
    // with nothing saved and a minimum of 150 the result is 200, and with 120 saved it is 150.
    return std::max(saved > 10 ? saved : 200, PanelSort->minimumSizeHint().width());
}

// The tree's width that shows its longest report name whole.
int TFormReport::treeNamesWidth() const {
    return ViewContentWidth(TreeView1);
}

// The grid column keeps room for its name column and its value heading.
int TFormReport::gridLeastWidth() const {
    return WSSStringGrid->columnWidth(0) +
           WSSStringGrid->fontMetrics().horizontalAdvance(WSSStringGrid->Cells(1, 0)) + 40;
}

// The window grows (within the screen) until the tree shows its longest
// report name whole beside the grid and the headings; on a smaller screen
// the tree scrolls to the rest.
void TFormReport::fitTreeToNames() {
    // The width the window spends outside the splitter's columns, counting two handles.
    const int outside = width() - PanelClient->width() + 2 * PanelClient->handleWidth();
    const int wanted =
        WidthWithinScreen(this, outside + sortPanelWidth() + treeNamesWidth() + gridLeastWidth());
    if (wanted > width()) {
        resize(wanted, height());
        PanelClientResize();
    }
}

// The tree takes half of what the headings leave, or more for its longest
// name as long as the grid keeps its room.
void TFormReport::layOutColumns(int clientWidth) {
    const int sortWidth = sortPanelWidth();
    const int rest = std::max(clientWidth - sortWidth, 0);
    // With a client of 900 and headings of 200, rest is 700; names of 420 and a grid minimum of
    // 260 give max(350, min(420, 440)) = 420, while names of 200 give 350.
    const int tree = std::max(rest / 2, std::min(treeNamesWidth(), rest - gridLeastWidth()));
    // The sizes follow the splitter's order: tree, grid, headings.
    PanelClient->setSizes({tree, std::max(rest - tree, 0), sortWidth});
}

void TFormReport::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // FormShow runs only for the showings that ShownByProgram reports.
    if (ShownByProgram(event))
        FormShow();
}

void TFormReport::done(int result) {
    // A QDialog finishes through done on accept, on reject and on close, so the sizes are saved on
    // every way out.
    FormClose();
    QDialog::done(result);
}

/*
 * A dialog that refines a search query: the left side shows the query being refined with its
 * filter rows, the right side chooses a search type and pages through that type's term dictionary,
 * and the bottom runs a count and closes. The query state lives in Refine, and showState copies it
 * into the memos, lists, check boxes and count labels after every change. The dictionary's paging
 * state lives in view_ and is shown through the grid adapter; copyScrollBar mirrors it into the
 * scroll bar and paging buttons, with quiet_ stopping the bar's own signals from echoing back.
 * Each opening runs FormShow, which resets the per-opening results and starts from the current
 * search type. A term double click adds to Refine, Run counts it into RefinedQuery, and Do or
 * Cancel end with done(2).
 */
#include "FormComplSch.h"

#include "GridAdapter.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/TermPager.h"
#include "server/ServerFiles.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

// Global pointer to the dialog; the destructor resets it when this instance goes.
TFormComplSch *FormComplSch = nullptr;

namespace {

// Least width in pixels of the grid's count column (column 0); the column's title can widen it.
constexpr int kComplMarkColumn = 40;

QLabel *complLabel(QWidget *parent, const char *name, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QCheckBox *complCheck(QWidget *parent, const char *name, const QString &text) {
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QPushButton *complButton(QWidget *parent, const char *name, const QString &text) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Without auto-default a focused button never becomes the default, so Enter does not press it.
    button->setAutoDefault(false);
    return button;
}

QPlainTextEdit *complMemo(QWidget *parent, const char *name) {
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    return memo;
}

// The list's rows as a list box shows them.
void complShowRows(QListWidget *box, const QStringList &rows) {
    box->clear();
    box->addItems(rows);
}

// Only a return of exactly 1 from the server file read counts as the menu being read.
bool complReadMenu(const std::string &database, const std::string &name, TStringList &lines) {
    return GetServerTextFile("10", database, name, lines) == 1;
}

} // namespace

TFormComplSch::TFormComplSch(QWidget *parent) : QDialog(parent) {
    setObjectName("FormComplSch");
    setWindowTitle(QStringLiteral("Уточнение запроса"));
    // ReadMenu can be replaced; SearchTypeListBoxClick checks that it is set before calling it.
    ReadMenu = complReadMenu;

    GroupBox1 = new QGroupBox(QStringLiteral("Уточняемый запрос"), this);
    GroupBox1->setObjectName("GroupBox1");
    MemoQuery = complMemo(GroupBox1, "MemoQuery");
    MemoText = complMemo(GroupBox1, "MemoText");
    auto *queryLayout = new QVBoxLayout(GroupBox1);
    queryLayout->addWidget(MemoQuery);
    queryLayout->addWidget(MemoText);

    GroupBox2 = new QGroupBox(QStringLiteral("Фильтр для уточнения"), this);
    GroupBox2->setObjectName("GroupBox2");
    ListBoxFiltr = new QListWidget(GroupBox2);
    ListBoxFiltr->setObjectName("ListBoxFiltr");
    ListBoxFiltrText = new QListWidget(GroupBox2);
    ListBoxFiltrText->setObjectName("ListBoxFiltrText");
    // Only the left button selects a filter row.
    new TLeftButtonSelectsFilter(ListBoxFiltr);
    new TLeftButtonSelectsFilter(ListBoxFiltrText);
    PanelForCat = new QWidget(GroupBox2);
    PanelForCat->setObjectName("PanelForCat");
    Label1 = complLabel(PanelForCat, "Label1", QStringLiteral("     Усечение:        "));
    CheckBoxYes = complCheck(PanelForCat, "CheckBoxYes", QStringLiteral("да"));
    CheckBoxNo = complCheck(PanelForCat, "CheckBoxNo", QStringLiteral("нет"));
    Label2 = complLabel(PanelForCat, "Label2", QStringLiteral(" Логика И:      "));
    CheckBoxZVD = complCheck(PanelForCat, "CheckBoxZVD", QStringLiteral("   *   "));
    CheckBoxF = complCheck(PanelForCat, "CheckBoxF", QStringLiteral("  (F)  "));
    LabelSave = complLabel(PanelForCat, "LabelSave", QStringLiteral("@63"));
    ComboBoxSave = new QComboBox(PanelForCat);
    ComboBoxSave->setObjectName("ComboBoxSave");
    ComboBoxSave->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxSave->setMinimumContentsLength(16);
    auto *options = new QGridLayout(PanelForCat);
    options->setContentsMargins(0, 0, 0, 0);
    options->addWidget(Label1, 0, 0);
    options->addWidget(CheckBoxYes, 0, 1);
    options->addWidget(CheckBoxNo, 0, 2);
    options->addWidget(Label2, 1, 0);
    options->addWidget(CheckBoxZVD, 1, 1);
    options->addWidget(CheckBoxF, 1, 2);
    options->addWidget(LabelSave, 2, 0);
    options->addWidget(ComboBoxSave, 2, 1, 1, 3);
    options->setColumnStretch(3, 1);
    auto *filterLayout = new QVBoxLayout(GroupBox2);
    filterLayout->addWidget(ListBoxFiltr, 1);
    filterLayout->addWidget(ListBoxFiltrText, 1);
    filterLayout->addWidget(PanelForCat);

    auto *right = new QWidget(this);
    right->setObjectName("PanelRight");
    LabelSch1 = complLabel(right, "LabelSch1", QStringLiteral("@1035"));
    ComplVarEdit = new QLineEdit(right);
    ComplVarEdit->setObjectName("ComplVarEdit");
    ComplVarBitBtn = new QToolButton(right);
    ComplVarBitBtn->setObjectName("ComplVarBitBtn");
    ComplVarBitBtn->setArrowType(Qt::DownArrow);
    // The type list is a child of the dialog itself, not of the right panel. It stays hidden until
    // ComplVarBitBtnClick places it under the edit as a drop-down, and the event filter hides it
    // and handles Enter.
    SearchTypeListBox = new QListWidget(this);
    SearchTypeListBox->setObjectName("SearchTypeListBox");
    SearchTypeListBox->hide();
    SearchTypeListBox->installEventFilter(this);
    // Only the left button chooses the search type Enter takes.
    new TLeftButtonSelectsFilter(SearchTypeListBox);
    ComplDictionBox = new QGroupBox(QStringLiteral("@9"), right);
    ComplDictionBox->setObjectName("ComplDictionBox");
    StrGFiltr = new TListStringGrid(ComplDictionBox);
    StrGFiltr->setObjectName("StrGFiltr");
    // Row 0 is the title row, so terms start at row 1, the row every focus and key check uses.
    StrGFiltr->SetFixedRows(1);
    StrGFiltr->SetFixedCols(0);
    StrGFiltr->horizontalHeader()->hide();
    StrGFiltr->verticalHeader()->hide();
    StrGFiltr->setSelectionBehavior(QAbstractItemView::SelectRows);
    StrGFiltr->setSelectionMode(QAbstractItemView::SingleSelection);
    StrGFiltr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid never scrolls itself: it holds only the rows that fit (fitDictionRows), and paging
    // goes through DictionScrollBar and the two buttons.
    StrGFiltr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StrGFiltr->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter turns PageUp/PageDown, and Up/Down at the grid's edges, into dictionary paging.
    StrGFiltr->installEventFilter(this);
    // Only the left button selects a term, the row the arrow keys go on from.
    new TLeftButtonSelectsFilter(StrGFiltr);
    DictionScrollBar = new QScrollBar(Qt::Vertical, ComplDictionBox);
    DictionScrollBar->setObjectName("DictionScrollBar");
    // The paging buttons page on while held.
    TabPrevButton = new TLoopSpeedButtonEx(ComplDictionBox);
    TabPrevButton->setObjectName("TabPrevButton");
    TabPrevButton->setArrowType(Qt::UpArrow);
    TabNextButton = new TLoopSpeedButtonEx(ComplDictionBox);
    TabNextButton->setObjectName("TabNextButton");
    TabNextButton->setArrowType(Qt::DownArrow);
    auto *dictionLayout = new QGridLayout(ComplDictionBox);
    dictionLayout->addWidget(StrGFiltr, 0, 0, 3, 1);
    dictionLayout->addWidget(TabPrevButton, 0, 1);
    dictionLayout->addWidget(DictionScrollBar, 1, 1);
    dictionLayout->addWidget(TabNextButton, 2, 1);
    dictionLayout->setRowStretch(1, 1);
    FindKeyLabel = complLabel(right, "FindKeyLabel", QStringLiteral("@15"));
    FindKeyEdit = new QLineEdit(right);
    FindKeyEdit->setObjectName("FindKeyEdit");
    auto *rightLayout = new QGridLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(LabelSch1, 0, 0, 1, 2);
    rightLayout->addWidget(ComplVarEdit, 1, 0);
    rightLayout->addWidget(ComplVarBitBtn, 1, 1);
    rightLayout->addWidget(ComplDictionBox, 2, 0, 1, 2);
    rightLayout->addWidget(FindKeyLabel, 3, 0, 1, 2);
    rightLayout->addWidget(FindKeyEdit, 4, 0, 1, 2);
    rightLayout->setRowStretch(2, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName("PanelBottom");
    BitBtnClear = complButton(bottom, "BitBtnClear", QStringLiteral("@271"));
    BitBtnRun = complButton(bottom, "BitBtnRun", QStringLiteral("@47"));
    LabelNumbQuery = complLabel(bottom, "LabelNumbQuery", QStringLiteral("Записей по запросу:   "));
    LabelNumbQuery1 = complLabel(bottom, "LabelNumbQuery1", QString());
    // The count label keeps room for seven digits so the layout does not jump as counts change.
    LabelNumbQuery1->setMinimumWidth(QFontMetrics(font()).horizontalAdvance("0000000"));
    BitBtnDo = complButton(bottom, "BitBtnDo", QStringLiteral("@344"));
    BitBtnCansel = complButton(bottom, "BitBtnCansel", QStringLiteral("@90"));
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(BitBtnClear);
    bottomLayout->addWidget(BitBtnRun);
    bottomLayout->addWidget(LabelNumbQuery);
    bottomLayout->addWidget(LabelNumbQuery1);
    bottomLayout->addStretch();
    bottomLayout->addWidget(BitBtnDo);
    bottomLayout->addWidget(BitBtnCansel);

    auto *left = new QVBoxLayout;
    left->addWidget(GroupBox1, 2);
    left->addWidget(GroupBox2, 3);
    auto *layout = new QGridLayout(this);
    layout->addLayout(left, 0, 0);
    layout->addWidget(right, 0, 1);
    layout->addWidget(bottom, 1, 0, 1, 2);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);

    // The option pairs act as radio buttons: switching one switches its partner.
    auto pair = [this](QCheckBox *a, QCheckBox *b) {
        connect(a, &QCheckBox::toggled, this, [this, b](bool on) {
            const QSignalBlocker block(b);
            b->setChecked(!on);
            Refine.SetTruncate(CheckBoxYes->isChecked());
            Refine.SetJoinF(CheckBoxF->isChecked());
        });
    };
    pair(CheckBoxYes, CheckBoxNo);
    pair(CheckBoxNo, CheckBoxYes);
    pair(CheckBoxZVD, CheckBoxF);
    pair(CheckBoxF, CheckBoxZVD);
    // Checking these fires the pair handlers, so the partners are unchecked and Refine starts with
    // no truncation and the * join.
    CheckBoxNo->setChecked(true);
    CheckBoxZVD->setChecked(true);

    connect(ComplVarBitBtn, &QToolButton::clicked, this, &TFormComplSch::ComplVarBitBtnClick);
    connect(SearchTypeListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        SearchTypeListBoxClick(SearchTypeListBox->row(item));
    });
    connect(ComplVarEdit, &QLineEdit::textChanged, this, &TFormComplSch::ComplVarEditChange);
    new TLeftDoubleClick(StrGFiltr, [this](const QModelIndex &) { StrGFiltrDblClick(); });
    connect(BitBtnRun, &QPushButton::clicked, this, &TFormComplSch::BitBtnRunClick);
    connect(ComboBoxSave, &QComboBox::activated, this, &TFormComplSch::ComboBoxSaveChange);
    connect(BitBtnClear, &QPushButton::clicked, this, &TFormComplSch::BitBtnClearClick);
    connect(BitBtnDo, &QPushButton::clicked, this, &TFormComplSch::BitBtnDoClick);
    connect(BitBtnCansel, &QPushButton::clicked, this, &TFormComplSch::BitBtnCanselClick);
    connect(FindKeyEdit, &QLineEdit::textChanged, this, &TFormComplSch::FindKeyEditChange);
    connect(TabPrevButton, &QToolButton::clicked, this, [this] { DictionScroll(kPageUp); });
    connect(TabNextButton, &QToolButton::clicked, this, [this] { DictionScroll(kPageDown); });
    // Every move of the bar reaches the view, its menu's ones too; the
    // pager's scroll codes are the view's.
    ConnectTermScrollBar(DictionScrollBar, this, [this](int code, int position) {
        if (code != TTermPager::GoTo) {
            DictionScroll(code);
            return;
        }
        if (quiet_)
            return;
        ScrollDictionViewMy(view_, kGoTo, position);
        copyScrollBar();
    });

    // The adapter wraps the grid for the dictionary view; view_.Grid points at it, and a null Grid
    // means no type has been chosen yet.
    adapter_ = std::make_unique<TGridAdapter>(StrGFiltr);
    FormCreate();
    resize(820, 520);
}

TFormComplSch::~TFormComplSch() {
    // The main window owns the window; the global must not outlive it.
    if (FormComplSch == this)
        FormComplSch = nullptr;
}

void TFormComplSch::FormCreate() {
    localizeForm(this);
    // The title at creation is kept so that each FormShow appends the base query to it once,
    // rather than to the title of the last opening.
    captionAtCreate_ = windowTitle();
}

void TFormComplSch::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // FormShow runs only for shows that ShownByProgram accepts.
    if (ShownByProgram(event))
        FormShow();
}

void TFormComplSch::closeEvent(QCloseEvent *event) {
    // Closing the window gives the same result, 2, as Do and Cancel; callers tell the outcomes
    // apart by Applied, not by the result.
    setResult(2);
    QDialog::closeEvent(event);
}

void TFormComplSch::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Rows are refitted only while visible; choosing a search type refits them anyway.
    if (isVisible())
        fitDictionRows();
}

void TFormComplSch::FormShow() {
    // These are cleared on every opening so that an answer from an earlier opening is never handed
    // over by BitBtnDoClick.
    Applied = false;
    RefinedQuery.Clear();
    AppliedNote.clear();
    Refine.Show();
    clearFindKey();
    SearchTypeListBox->clear();
    SearchTypeListBox->addItems(SearchTypeNames);
    {
        // Blocked so that filling the edit does not reach ComplVarEditChange and
        // Refine.SearchTypeEdited.
        const QSignalBlocker block(ComplVarEdit);
        ComplVarEdit->setText(SearchTypeNames.value(SearchTypeIndex));
    }
    // Rebuilds the dictionary and Refine's search type; an out-of-range SearchTypeIndex changes
    // nothing.
    SearchTypeListBoxClick(SearchTypeIndex);
    // The first choice in an opening does not open the refinement: a type must
    // be chosen anew, a saved query chosen, the rows cleared or the name typed.
    Refine.RefineOpen = 0;
    ComboBoxSave->clear();
    // The combo's first entry is always the base query, the entry BitBtnClearClick goes back to.
    ComboBoxSave->addItem(AnsiToWide(Refine.BaseQuery.Text()));
    ComboBoxSave->setCurrentIndex(0);
    setWindowTitle(captionAtCreate_ + QLatin1Char(' ') + AnsiToWide(Refine.BaseQuery.Text()));
    showState();
}

void TFormComplSch::showState() {
    MemoQuery->setPlainText(AnsiToWide(Refine.Query.Text()));
    MemoText->setPlainText(Refine.QueryText);
    // The cursor is put at the start so the text shows from its top.
    MemoText->moveCursor(QTextCursor::Start);
    QStringList rows;
    for (const auto &row : Refine.FilterRows)
        rows << AnsiToWide(row.Text());
    complShowRows(ListBoxFiltr, rows);
    complShowRows(ListBoxFiltrText, Refine.FilterTexts);
    {
        // Blocked so that showing Refine's join does not run the pair handlers, which would write
        // it back into Refine.
        const QSignalBlocker blockF(CheckBoxF), blockZ(CheckBoxZVD);
        CheckBoxF->setChecked(Refine.JoinF);
        CheckBoxZVD->setChecked(!Refine.JoinF);
    }
    CheckBoxF->setEnabled(Refine.JoinFEnabled);
    showCount();
}

void TFormComplSch::showCount() {
    // A negative ShownCount hides both count labels.
    const bool shown = Refine.ShownCount >= 0;
    LabelNumbQuery->setVisible(shown);
    LabelNumbQuery1->setVisible(shown);
    LabelNumbQuery1->setText(QString::number(std::max(0, Refine.ShownCount)));
}

void TFormComplSch::ComplVarBitBtnClick() {
    // The list opens below the edit, as wide as the edit plus its button plus 2 pixels and at most
    // half the dialog high. If it would pass the dialog's bottom it opens above the edit instead,
    // e.g. with the edit's bottom at 400, a height of 200 and a dialog 520 high, 600 > 520 puts
    // its top 200 above the edit's top.
    const QPoint below = ComplVarEdit->mapTo(this, QPoint(0, ComplVarEdit->height()));
    const int width = ComplVarEdit->width() + ComplVarBitBtn->width() + 2;
    const int height = std::min(listRowsHeight(), this->height() / 2);
    int top = below.y();
    if (top + height > this->height())
        top = ComplVarEdit->mapTo(this, QPoint(0, 0)).y() - height;
    SearchTypeListBox->setGeometry(below.x(), top, width, height);
    SearchTypeListBox->show();
    SearchTypeListBox->raise();
    SearchTypeListBox->setFocus();
}

int TFormComplSch::listRowsHeight() const {
    // At least one row is counted, plus 4 pixels of frame.
    return SearchTypeListBox->sizeHintForRow(0) * std::max(1, SearchTypeListBox->count()) + 4;
}

void TFormComplSch::SearchTypeListBoxClick(int index) {
    // Out-of-range indexes are ignored, e.g. currentRow() of -1 when Enter is pressed with no row
    // current.
    if (index < 0 || index >= SearchTypeNames.size())
        return;
    SearchTypeIndex = index;
    SearchTypeListBox->hide();
    ComplVarEdit->setText(SearchTypeNames.value(index));
    const std::string prefix = SearchTypePrefixes[index];
    TStringList menu;
    std::string menuName = SearchTypeMenus[index];
    if (!menuName.empty()) {
        // ".mnu" is appended unless the name already holds ".mnu" or ".MNU"; the check matches
        // only these two spellings.
        if (menuName.find(".mnu") == std::string::npos &&
            menuName.find(".MNU") == std::string::npos)
            menuName += ".mnu";
        // With no reader, or a failed read, the menu is left empty, so the grid has two columns
        // and lookup is off.
        if (!ReadMenu || !ReadMenu(Database, menuName, menu))
            menu.Clear();
    }
    // A third column is shown only when the type has menu lines; column 1 then gets 80 pixels and
    // the last column stretches.
    StrGFiltr->SetColCount(menu.Count() > 0 ? 3 : 2);
    StrGFiltr->SetCellText(0, 0, MessageTable().Message(709));
    StrGFiltr->SetCellText(1, 0, MessageTable().Message(176));
    // The count column is 40 pixels unless its title needs more.
    const QFontMetrics metrics(StrGFiltr->font());
    StrGFiltr->setColumnWidth(
        0, std::max(kComplMarkColumn, metrics.horizontalAdvance(StrGFiltr->Cells(0, 0)) + 12));
    if (menu.Count() > 0)
        StrGFiltr->setColumnWidth(1, 80);
    StrGFiltr->horizontalHeader()->setStretchLastSection(true);

    // The view is rebuilt for each type. MarkedTerms points at marked_, which this rebuild does
    // not reset.
    view_ = TDictionContext();
    view_.Grid = adapter_.get();
    view_.Database = Database;
    view_.Prefix = AnsiToUtf8Text(prefix);
    view_.CountColumn = 0;
    view_.LookupOn = menu.Count() > 0 ? 1 : 0;
    view_.LookupList = menu;
    view_.MarkedTerms = &marked_;
    view_.PagesPerPortion = DictionPortion;
    fitDictionRows();
    InitDictionViewMy(view_);
    copyScrollBar();
    StrGFiltr->FocusCell(1, 1);

    // Refine takes the new prefix only after the dictionary is built, and showState then shows its
    // state.
    Refine.ChooseSearchType(prefix);
    showState();
}

void TFormComplSch::fitDictionRows() {
    // As many rows as the viewport holds, but at least 2 (title plus one term), e.g. a 300-pixel
    // viewport with 30-pixel rows gives 10.
    const int rowHeight = StrGFiltr->verticalHeader()->defaultSectionSize();
    const int rows = StrGFiltr->viewport()->height() / std::max(1, rowHeight);
    const int wanted = std::max(2, rows);
    if (wanted == StrGFiltr->RowCount())
        return;
    StrGFiltr->SetRowCount(wanted);
    // Nothing is read again before a type has set up the view or while its portion is empty.
    if (!view_.Grid || view_.Portion.IsEmpty())
        return;
    // The view is read again from the first term shown, as the key field reads it.
    QString term = StrGFiltr->Cells(1, 1);
    while (!term.isEmpty() && term.back().isSpace())
        term.chop(1);
    if (FindKeyEdit->text() == term)
        FindKeyEditChange(term);
    else
        FindKeyEdit->setText(term);
}

void TFormComplSch::copyScrollBar() {
    // quiet_ stays set while the bar is updated, so its signals neither page nor move the view.
    quiet_ = true;
    DictionScrollBar->setRange(view_.ScrollBar.Min, view_.ScrollBar.Max);
    DictionScrollBar->setValue(view_.ScrollBar.Position);
    DictionScrollBar->setEnabled(view_.ScrollBar.Enabled);
    TabPrevButton->setEnabled(view_.PrevEnabled);
    TabNextButton->setEnabled(view_.NextEnabled);
    quiet_ = false;
}

void TFormComplSch::clearFindKey() {
    if (FindKeyEdit->text().isEmpty())
        return;
    // Blocked so that emptying the key does not run FindKeyEditChange and locate an empty term.
    const QSignalBlocker block(FindKeyEdit);
    FindKeyEdit->clear();
}

void TFormComplSch::DictionScroll(int code) {
    if (quiet_ || !view_.Grid)
        return;
    ScrollDictionViewMy(view_, code, DictionScrollBar->value());
    copyScrollBar();
    // After paging the key text no longer names the rows shown, so it is cleared.
    clearFindKey();
}

void TFormComplSch::FindKeyEditChange(const QString &text) {
    if (!view_.Grid)
        return;
    // Locates the typed text in the dictionary and makes the first term row current.
    LocateDictionTermMy(view_, wideToUtf8(text));
    copyScrollBar();
    StrGFiltr->FocusCell(1, 1);
}

void TFormComplSch::ComplVarEditChange() {
    Refine.SearchTypeEdited();
}

void TFormComplSch::StrGFiltrDblClick() {
    const int row = StrGFiltr->Row();
    const QString term = StrGFiltr->Cells(1, row);
    // Closed (after a count), the refinement takes no term and keeps the
    // count it shows.
    if (row < 1 || term.isEmpty() || Refine.RefineOpen != 1)
        return;
    // A refused term with a refusal reason warns and stops. A false return whose Refused is Ok
    // falls through to showState with nothing said.
    if (!Refine.AddTerm(WideToAnsi(term), ComplVarEdit->text(), LinkFilterOn) &&
        !Refine.Refused.Ok()) {
        msgbox::warning(MessageCaption(138, false), ValueRefusalText(Refine.Refused, false));
        return;
    }
    showState();
    // The filter has changed, so the last count no longer holds and is hidden.
    LabelNumbQuery->hide();
    LabelNumbQuery1->hide();
}

void TFormComplSch::BitBtnRunClick() {
    TSearchQuery refined;
    // A count runs only while the refinement is open and its query is not empty; otherwise the
    // button only brings the dialog to the front.
    if (Refine.RefineOpen == 1 && !Refine.Query.IsEmpty()) {
        // The answer of a count that found nothing replaces the one before
        // it, so nothing is left to hand over.
        RefinedQuery.Clear();
        // A successful count stores its answer, and the counted query joins the combo once
        // (findText) and becomes its current entry.
        if (Refine.Count(Database, &refined)) {
            RefinedQuery = refined;
            const QString shown = AnsiToWide(Refine.Query.Text());
            if (ComboBoxSave->findText(shown) < 0)
                ComboBoxSave->addItem(shown);
            ComboBoxSave->setCurrentText(shown);
        }
        showState();
    }
    raise();
    activateWindow();
}

void TFormComplSch::ComboBoxSaveChange(int index) {
    Refine.ChooseSaved(index);
    showState();
}

void TFormComplSch::BitBtnClearClick() {
    Refine.Clear();
    // ClearSearchMarks is optional and is called only when set.
    if (ClearSearchMarks)
        ClearSearchMarks();
    ComboBoxSave->setCurrentIndex(0);
    showState();
}

void TFormComplSch::BitBtnDoClick() {
    // Only the answer of a count of this opening that found records is
    // handed over: an answer kept from an earlier opening, a count that found
    // nothing or an answer that is no sound count leaves the list as it is,
    // and nothing is said. A handed-over count that replaces a list of another length says so.
    if (!RefinedQuery.IsEmpty() && !Refine.ApplyNeedsWarning()) {
        Applied = true;
        // A count differing from the list window's line count is reported only when ShowMessages
        // is set.
        if (ShowMessages && Refine.CountAnswer.Count() != HitListLines)
            msgbox::warning(MessageTable().Message(138) + QLatin1Char('!'),
                            QStringLiteral("Изменилось количество записей в окне списка!"));
    }
    // The note is built from the combo's current text whether or not the answer was applied.
    AppliedNote = Refine.ApplyNote(WideToAnsi(ComboBoxSave->currentText()));
    done(2);
}

void TFormComplSch::BitBtnCanselClick() {
    // Refine's own Cancel runs; Applied stays false from FormShow unless a Do set it.
    Refine.Cancel();
    done(2);
}

bool TFormComplSch::eventFilter(QObject *watched, QEvent *event) {
    // Losing focus hides the drop-down, so clicking elsewhere closes it without choosing.
    if (watched == SearchTypeListBox && event->type() == QEvent::FocusOut) {
        SearchTypeListBox->hide();
    } else if (watched == SearchTypeListBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter chooses the current row and is consumed, so it does not also reach the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SearchTypeListBoxClick(SearchTypeListBox->currentRow());
            return true;
        }
    } else if (watched == StrGFiltr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int row = StrGFiltr->Row();
        int code = -1;
        // PageUp/PageDown always page. Up on the first term row or Down on the last row steps the
        // dictionary one line instead of leaving the grid, e.g. with RowCount 10, Down on row 9
        // gives kLineDown.
        if (key == Qt::Key_PageUp)
            code = kPageUp;
        else if (key == Qt::Key_PageDown)
            code = kPageDown;
        else if (key == Qt::Key_Up && row <= 1)
            code = kLineUp;
        else if (key == Qt::Key_Down && row >= StrGFiltr->RowCount() - 1)
            code = kLineDown;
        if (code >= 0) {
            DictionScroll(code);
            return true;
        }
        // An arrow that only moves within the grid leaves the row current but no longer the key's,
        // so the key field is cleared.
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            clearFindKey();
    }
    return QDialog::eventFilter(watched, event);
}

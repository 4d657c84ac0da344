/*
 * Edits reference lists (справочники) held as menu files. A radio button per configured list loads
 * its rows into a two-column grid, and one line edit laid over the current cell edits it. Row
 * insert, delete, copy and paste work through a row buffer, a header click sorts, and a key field
 * searches when the rows overflow the view. Saving goes through TFormGenMnuSave to the chosen
 * targets. filling_ mutes the cell-change and editor handlers while the code fills the grid
 * itself. modified_ makes leaving ask, and unsaved_ makes switching lists ask. ShowEditor reads
 * the list copies before the dialog runs, and FormShow resets everything each time the program
 * shows it.
 */
#include "import/ui/FormGenMnu.h"

#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextEscapes.h"
#include "controls/HintHelpers.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"
#include "main/WorkstationSettings.h"
#include "server/ServerFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TFormGenMnu *FormGenMnu = nullptr;

namespace {

// The header colours of the sorted column (blue-green-red values 0xBFEFFF and
// 0xB2DFEE of the original palette).
const QColor kAscendingColour(0xFF, 0xEF, 0xBF);
const QColor kDescendingColour(0xEE, 0xDF, 0xB2);

// The tool tip drops the trailing spaces some captions end with.
QToolButton *toolButton(QWidget *bar, QBoxLayout *row, const char *name, const QString &text) {
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(text.trimmed());
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    // Tool-bar buttons are for the mouse: Tab passes them by.
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button);
    return button;
}

// A cell holds one line of the menu file: the clipboard's text (for a middle
// click the selection's) goes in at the caret up to its first line break.
void pasteFirstLine(QLineEdit *edit, QClipboard::Mode mode) {
    edit->insert(FirstTextLine(QApplication::clipboard()->text(mode)));
}

} // namespace

// Holds one check box per database target plus DEPOSIT; LabelDbn, beside the catalogue box, is
// filled by the editor with the private database's name. Execute accepts and Cancel rejects.
TFormGenMnuSave::TFormGenMnuSave(QWidget *parent) : QDialog(parent) {
    setObjectName("FormGenMnuSave");
    setWindowTitle(QStringLiteral("Сохранить значения для баз данных"));
    auto *layout = new QVBoxLayout(this);
    CheckBoxVUZ = new QCheckBox(QStringLiteral("База данных VUZ"), this);
    CheckBoxVUZ->setObjectName("CheckBoxVUZ");
    CheckBoxRDR = new QCheckBox(QStringLiteral("База данных студентов"), this);
    CheckBoxRDR->setObjectName("CheckBoxRDR");
    CheckBoxCat = new QCheckBox(QStringLiteral("База данных каталога"), this);
    CheckBoxCat->setObjectName("CheckBoxCat");
    LabelDbn = new QLabel(this);
    LabelDbn->setObjectName("LabelDbn");
    CheckBoxDeposit = new QCheckBox(QStringLiteral("Общая папка - DEPOSIT"), this);
    CheckBoxDeposit->setObjectName("CheckBoxDeposit");
    layout->addWidget(CheckBoxVUZ);
    layout->addWidget(CheckBoxRDR);
    auto *catRow = new QHBoxLayout;
    catRow->addWidget(CheckBoxCat);
    catRow->addWidget(LabelDbn);
    catRow->addStretch();
    layout->addLayout(catRow);
    layout->addWidget(CheckBoxDeposit);
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Выполнить"), this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton(QStringLiteral("Отказ"), this);
    Button2->setObjectName("Button2");
    // Neither is the default button: Enter on a database's box saves nothing
    // (Enter on a focused button still clicks it).
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // clicked fires only on the user's toggle, not on the setChecked calls in SetTargets, so
    // reapplying the targets cannot loop back here.
    connect(CheckBoxDeposit, &QCheckBox::clicked, this, [this] { CheckBoxDepositClick(); });
    localizeForm(this);
}

// accessRdr_ is kept for CheckBoxDepositClick, which needs the same flag when it reapplies the
// rules.
void TFormGenMnuSave::SetTargets(const TSaveTargets &t, bool accessRdr) {
    accessRdr_ = accessRdr;
    CheckBoxVUZ->setChecked(t.Vuz);
    CheckBoxVUZ->setEnabled(t.VuzEnabled);
    CheckBoxRDR->setChecked(t.Rdr);
    CheckBoxRDR->setEnabled(t.RdrEnabled);
    CheckBoxCat->setChecked(t.Cat);
    CheckBoxCat->setEnabled(t.CatEnabled);
    CheckBoxDeposit->setChecked(t.Deposit);
    CheckBoxDeposit->setEnabled(t.DepositEnabled);
}

// Reads back the enabled states too, so a round trip through SetDepositChecked and SetTargets
// keeps every box as it was unless the rules change it.
TSaveTargets TFormGenMnuSave::Targets() const {
    TSaveTargets t;
    t.Vuz = CheckBoxVUZ->isChecked();
    t.VuzEnabled = CheckBoxVUZ->isEnabled();
    t.Rdr = CheckBoxRDR->isChecked();
    t.RdrEnabled = CheckBoxRDR->isEnabled();
    t.Cat = CheckBoxCat->isChecked();
    t.CatEnabled = CheckBoxCat->isEnabled();
    t.Deposit = CheckBoxDeposit->isChecked();
    t.DepositEnabled = CheckBoxDeposit->isEnabled();
    return t;
}

// The whole target set is rebuilt from the boxes, adjusted for the new DEPOSIT state, and written
// back, so any other box that SetDepositChecked changes shows at once.
void TFormGenMnuSave::CheckBoxDepositClick() {
    TSaveTargets t = Targets();
    SetDepositChecked(t, CheckBoxDeposit->isChecked(), accessRdr_);
    SetTargets(t, accessRdr_);
}

TFormGenMnu::TFormGenMnu(TBooksState &state, QWidget *parent) : QDialog(parent), state_(state) {
    setObjectName("FormGenMnu");
    setWindowTitle(QStringLiteral("Формирование справочников"));
    auto *layout = new QVBoxLayout(this);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName("PanelTop");
    auto *top = new QVBoxLayout(PanelTop);
    top->setContentsMargins(0, 0, 0, 0);
    // The buttons' texts are long: they stand in two rows, so that every one
    // shows whole at the editor's usual width.
    ToolBar1 = new QWidget(PanelTop);
    ToolBar1->setObjectName("ToolBar1");
    auto *bar = new QVBoxLayout(ToolBar1);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    auto *rows = new QHBoxLayout;
    auto *bufferRow = new QHBoxLayout;
    bar->addLayout(rows);
    bar->addLayout(bufferRow);
    ButtonSaveWS = toolButton(ToolBar1, rows, "ButtonSaveWS", QStringLiteral("Сохранить"));
    ButtonStrIns =
        toolButton(ToolBar1, rows, "ButtonStrIns", QStringLiteral("Вставить новую строку после "));
    ButtonStrInsB =
        toolButton(ToolBar1, rows, "ButtonStrInsB", QStringLiteral("Вставить новую строку перед "));
    ButtonStrDel = toolButton(ToolBar1, rows, "ButtonStrDel", QStringLiteral("Удалить строку "));
    rows->addStretch();
    ButtonStrCopy = toolButton(ToolBar1, bufferRow, "ButtonStrCopy",
                               QStringLiteral("Копировать строку в буфер"));
    ButtonStrPast = toolButton(ToolBar1, bufferRow, "ButtonStrPast",
                               QStringLiteral("Вставить строки из буфера"));
    ButtonStrClear =
        toolButton(ToolBar1, bufferRow, "ButtonStrClear", QStringLiteral("Очистить буфер строк"));
    bufferRow->addStretch();
    Label1 = new QLabel(PanelTop);
    Label1->setObjectName("Label1");
    top->addWidget(ToolBar1);
    top->addWidget(Label1);
    layout->addWidget(PanelTop);

    auto *middle = new QHBoxLayout;
    PanelSelect = new QWidget(this);
    PanelSelect->setObjectName("PanelSelect");
    auto *select = new QVBoxLayout(PanelSelect);
    select->setContentsMargins(0, 0, 0, 0);
    RadioGroup1 = new QGroupBox(QStringLiteral("Справочник"), PanelSelect);
    RadioGroup1->setObjectName("RadioGroup1");
    // The group box gets an empty column layout here; FormShow fills it with one radio button per
    // configured list.
    new QVBoxLayout(RadioGroup1);
    select->addWidget(RadioGroup1);
    select->addStretch();
    middle->addWidget(PanelSelect);

    PanelForMnu = new QWidget(this);
    PanelForMnu->setObjectName("PanelForMnu");
    auto *forMnu = new QVBoxLayout(PanelForMnu);
    forMnu->setContentsMargins(0, 0, 0, 0);
    StringGridMnu = new TMyAdvStringGrid(PanelForMnu);
    StringGridMnu->setObjectName("StringGridMnu");
    // Row 0 is the fixed header ("value to enter", "explanation") and each further row is one data
    // row; at start there is one empty data row.
    StringGridMnu->SetColCount(2);
    StringGridMnu->SetRowCount(2);
    StringGridMnu->SetFixedRows(1);
    StringGridMnu->SetFixedCols(0);
    // No horizontal scrolling: layoutGrid stretches column 1 over whatever width column 0 leaves.
    StringGridMnu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    forMnu->addWidget(StringGridMnu, 1);
    Panel1 = new QWidget(PanelForMnu);
    Panel1->setObjectName("Panel1");
    auto *keyRow = new QHBoxLayout(Panel1);
    keyRow->setContentsMargins(0, 0, 0, 0);
    LabelKey = new QLabel(QStringLiteral("Ключ: "), Panel1);
    LabelKey->setObjectName("LabelKey");
    EditKey = new QLineEdit(Panel1);
    EditKey->setObjectName("EditKey");
    // The filter catches F6 here to retype the key in the other keyboard layout.
    EditKey->installEventFilter(this);
    keyRow->addWidget(LabelKey);
    keyRow->addWidget(EditKey, 1);
    forMnu->addWidget(Panel1);
    middle->addWidget(PanelForMnu, 1);
    layout->addLayout(middle, 1);

    // The editor lives in the grid's viewport, and SetCellControl moves it over the current cell.
    VarEdit2 = new QLineEdit(StringGridMnu->viewport());
    VarEdit2->setObjectName("VarEdit2");
    VarEdit2->setFrame(false);
    // The editor lies over the current cell and shows it as selected.
    VarEdit2->setStyleSheet(QStringLiteral(
        "QLineEdit { background: palette(highlight); color: palette(highlighted-text); }"));
    VarEdit2->hide();
    VarEdit2->installEventFilter(this);
    DropsKeepFirstLine(VarEdit2);

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName("PanelBottom");
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    BitBtnCancel = new QPushButton(QStringLiteral("Выход"), PanelBottom);
    BitBtnCancel->setObjectName("BitBtnCancel");
    // Enter moves through the grid and never leaves the editor.
    BitBtnCancel->setAutoDefault(false);
    bottom->addStretch();
    bottom->addWidget(BitBtnCancel);
    layout->addWidget(PanelBottom);

    // Each key search restarts this timer; 100 ms later the key field takes the focus back, but
    // only if it is still enabled.
    TimerForKey = new QTimer(this);
    TimerForKey->setObjectName("TimerForKey");
    TimerForKey->setInterval(100);
    TimerForKey->setSingleShot(true);
    // Created once and reused by every save; SetTargets refills it each time.
    FormGenMnuSave = new TFormGenMnuSave(this);

    connect(ButtonSaveWS, &QToolButton::clicked, this, [this] { ButtonSaveWSClick(); });
    connect(ButtonStrIns, &QToolButton::clicked, this, [this] { ButtonStrInsClick(); });
    connect(ButtonStrInsB, &QToolButton::clicked, this, [this] { ButtonStrInsBClick(); });
    connect(ButtonStrDel, &QToolButton::clicked, this, [this] { ButtonStrDelClick(); });
    connect(ButtonStrCopy, &QToolButton::clicked, this, [this] { ButtonStrCopyClick(); });
    connect(ButtonStrPast, &QToolButton::clicked, this, [this] { ButtonStrPastClick(); });
    connect(ButtonStrClear, &QToolButton::clicked, this, [this] { ButtonStrClearClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
    connect(EditKey, &QLineEdit::textChanged, this, [this] { EditKeyChange(); });
    connect(TimerForKey, &QTimer::timeout, this, [this] {
        if (EditKey->isEnabled())
            EditKey->setFocus();
    });
    // Writes each edit straight into the current cell. filling_ skips the text that placeVarEdit
    // loads, so moving to a cell is not taken as a change.
    connect(VarEdit2, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (filling_)
            return;
        StringGridMnu->SetCellText(StringGridMnu->Col(), StringGridMnu->Row(), text);
        modified_ = true;
    });
    // During setRows the handler is muted; setRows places the editor itself once the final cell is
    // focused.
    connect(StringGridMnu, &QTableWidget::currentCellChanged, this, [this] {
        if (!filling_)
            placeVarEdit();
    });
    // Any press counts as work for the list-switch question. A press on the header row sorts by
    // that column.
    connect(StringGridMnu, &QTableWidget::cellPressed, this, [this](int row, int column) {
        unsaved_ = true;
        if (row == 0) {
            HeaderClick(column);
        } else {
            // The key is emptied without a search, which would leave the cell.
            const QSignalBlocker quiet(EditKey);
            EditKey->clear();
        }
    });
    // Rows added or removed make the vertical scroll bar come or go, which changes the width
    // column 1 can take and whether key search is needed.
    connect(StringGridMnu->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { layoutGrid(); });
    StringGridMnu->viewport()->installEventFilter(this);
    // Moving the mouse over a cell whose text is cut off shows the whole text as a hint.
    new TMouseMoveFilter(StringGridMnu->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(StringGridMnu, x, y, this); });
    localizeForm(this);
    resize(860, 520);
}

// Looks the button up by the list's configured Number, not by its index in lists_. It returns null
// when no such button exists.
QRadioButton *TFormGenMnu::RadioItem(int number) const {
    return RadioGroup1->findChild<QRadioButton *>(QStringLiteral("RadioGroup1Item%1").arg(number));
}

// The copies are read before exec() so that FormShow, run from the show event, and later list
// choices find them in Copies.
int TFormGenMnu::ShowEditor() {
    ReadEmptyReferenceCopies(state_, Copies);
    return exec();
}

void TFormGenMnu::MenuFileStored(const std::string &fileName) {
    DropReferenceCopies(state_.Settings, Copies, fileName);
}

void TFormGenMnu::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only a show the program itself caused resets the editor; any other show event leaves the
    // current list and edits in place.
    if (ShownByProgram(event))
        FormShow();
}

// choice_ of -1 means no list is chosen. The row buttons stay disabled until RadioGroup1Click
// enables them; ButtonStrClear is not in that set, so the buffer can be emptied at any time.
void TFormGenMnu::FormShow() {
    modified_ = unsaved_ = false;
    sortState_ = sortColumn_ = 0;
    choice_ = -1;
    list_ = {};
    Label1->clear();
    EditKey->clear();
    // The radio items, rebuilt from the configured lists with none chosen.
    qDeleteAll(RadioGroup1->findChildren<QRadioButton *>());
    lists_ = ConfiguredReferenceLists(state_.Settings);
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        auto *radio = new QRadioButton(lists_[i].Caption, RadioGroup1);
        radio->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(lists_[i].Number));
        RadioGroup1->layout()->addWidget(radio);
        // The lambda keeps i, an index into lists_; this holds because lists_ and the buttons are
        // only rebuilt together, here.
        connect(radio, &QRadioButton::clicked, this,
                [this, i] { RadioGroup1Click(static_cast<int>(i)); });
    }
    // The server copy is fetched only when a configured list carries kCatalogueDbList; otherwise
    // catalogueDbCopy_ stays empty.
    catalogueDbCopy_.Clear();
    for (const TReferenceList &list : lists_)
        if (list.Number == kCatalogueDbList)
            GetServerTextFile("10", state_.Settings.Text(Key("NameVUZ")), list.FileName,
                              catalogueDbCopy_);
    // filling_ keeps the cell-change handler from placing the editor while the grid is reset to
    // its header and one empty row.
    filling_ = true;
    StringGridMnu->SetRowCount(2);
    StringGridMnu->SetCellText(0, 0, QStringLiteral("Значение для ввода"));
    StringGridMnu->SetCellText(1, 0, QStringLiteral("Пояснение"));
    StringGridMnu->SetCellText(0, 1, QString());
    StringGridMnu->SetCellText(1, 1, QString());
    filling_ = false;
    paintSortHeader();
    StringGridMnu->RemoveCellControl(VarEdit2);
    const int width = StringGridMnu->viewport()->width();
    // Column 0 takes a third of the viewport less 3 pixels, never under 40. For example, a
    // 600-pixel viewport gives 197.
    StringGridMnu->setColumnWidth(0, std::max(40, width / 3 - 3));
    for (QToolButton *button :
         {ButtonSaveWS, ButtonStrIns, ButtonStrInsB, ButtonStrDel, ButtonStrCopy, ButtonStrPast})
        button->setEnabled(false);
    layoutGrid();
}

// With a list already chosen, its button is checked again, which unchecks the clicked one. With
// none chosen, the clicked button must be unchecked alone, and Qt refuses to uncheck an
// auto-exclusive checked button, so exclusivity is lifted around the call.
void TFormGenMnu::restoreChoice(int clicked) {
    if (choice_ >= 0)
        RadioItem(lists_[choice_].Number)->setChecked(true);
    else if (QRadioButton *radio = RadioItem(lists_[clicked].Number)) {
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
}

// Clicking the list already shown does nothing. The checks run in order: a busy server first, then
// the unsaved-work question, and only then does choice_ change. A refusal at either step puts the
// radio buttons back via restoreChoice.
void TFormGenMnu::RadioGroup1Click(int index) {
    if (index < 0 || index >= static_cast<int>(lists_.size()) || index == choice_)
        return;
    // Another window's request holds the server: the list's folder could not
    // be looked up now, so the choice stays as it was.
    if (IsRequestInProgressMy()) {
        restoreChoice(index);
        return;
    }
    if (unsaved_ &&
        msgbox::question(MessageCaption(138),
                         QStringLiteral("Вы не сохранили данные. Изменения будут потеряны?")) !=
            msgbox::Yes) {
        restoreChoice(index);
        return;
    }
    choice_ = index;
    list_ = lists_[index];
    RadioItem(list_.Number)->setChecked(true);
    // The current pane's database name, used both in the label and in the error for a missing
    // list.
    const std::string &paneDb = state_.CurrentPaneRecord().DbName;
    // fileInUniversity_ chooses the label's wording here and the initial save targets in
    // ButtonSaveWSClick.
    fileInUniversity_ = ServerFolderHasFile(state_.Settings.Text(Key("NameVUZ")), list_.FileName);
    Label1->setText(QStringLiteral("   Файл ") + AnsiToWide(list_.FileName) +
                    (fileInUniversity_ ? QStringLiteral(" в БД ") + AnsiToWide(paneDb)
                                       : QStringLiteral(" в DEPOSIT")));
    // A new list starts unsorted and unchanged.
    sortState_ = sortColumn_ = 0;
    modified_ = false;
    EditKey->clear();
    paintSortHeader();
    TStringList *copy = ReferenceListCopy(state_, Copies, list_.Number);
    // When Copies has no copy for this list, the rows come from the catalogue copy fetched in
    // FormShow.
    const TReferenceRows rows = MenuRowsFromCopy(copy ? *copy : catalogueDbCopy_, list_.Number);
    for (QToolButton *button :
         {ButtonSaveWS, ButtonStrIns, ButtonStrInsB, ButtonStrDel, ButtonStrCopy, ButtonStrPast})
        button->setEnabled(true);
    if (rows.empty()) {
        // An empty or missing list still gets one blank data row, so there is a cell to edit and
        // to save from.
        setRows({TReferenceRow{}}, 0, 1);
        msgbox::error(MessageCaption(140), MessageTable().Message(139) + QStringLiteral(" ") +
                                               AnsiToWide(list_.FileName) +
                                               QStringLiteral(" (или пустой) в БД ") +
                                               AnsiToWide(paneDb));
    } else {
        setRows(rows, 0, 1);
    }
    // Cleared last, because loading the list is not work of the user's.
    unsaved_ = false;
}

// Skips header row 0; each grid row from 1 gives one row, with Code from column 0 and Text from
// column 1.
TReferenceRows TFormGenMnu::Rows() const {
    TReferenceRows rows;
    for (int r = 1; r < StringGridMnu->RowCount(); ++r)
        rows.push_back({StringGridMnu->Cells(0, r), StringGridMnu->Cells(1, r)});
    return rows;
}

// Maps the grid's current row to an index into Rows(). The header row and "no current row" (-1)
// both give 0; grid row 3 gives 2.
int TFormGenMnu::currentDataRow() const {
    return std::max(StringGridMnu->Row(), 1) - 1;
}

// current is a data-row index, so it is shifted by one past the header when focused. filling_
// mutes the cell-change handler during FocusCell so the editor is placed once, with the final
// cell's text.
void TFormGenMnu::setRows(const TReferenceRows &rows, int current, int column) {
    filling_ = true;
    StringGridMnu->SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        StringGridMnu->SetCellText(0, i + 1, rows[i].Code);
        StringGridMnu->SetCellText(1, i + 1, rows[i].Text);
    }
    StringGridMnu->FocusCell(column, current + 1);
    filling_ = false;
    placeVarEdit();
    layoutGrid();
}

// Every row operation marks both flags, so leaving and switching lists both ask.
void TFormGenMnu::rowsChanged(const TReferenceRows &rows, int current, int column) {
    setRows(rows, current, column);
    modified_ = unsaved_ = true;
}

// On the header row or with no current cell, the editor is taken off the grid.
void TFormGenMnu::placeVarEdit() {
    const int row = StringGridMnu->Row();
    const int column = StringGridMnu->Col();
    if (row < 1 || column < 0) {
        StringGridMnu->RemoveCellControl(VarEdit2);
        return;
    }
    // While a key is typed into EditKey the search moves the row; the key
    // field keeps the keyboard. The editor hands the focus to the grid before
    // it moves, so that hiding it passes the focus nowhere else.
    const bool keyTyping = EditKey->hasFocus();
    if (VarEdit2->hasFocus())
        StringGridMnu->setFocus();
    // filling_ stops the editor's textChanged handler from writing the loaded text back and
    // marking the list modified.
    filling_ = true;
    VarEdit2->setText(StringGridMnu->Cells(column, row));
    filling_ = false;
    StringGridMnu->SetCellControl(column, row, VarEdit2);
    if (!keyTyping)
        VarEdit2->setFocus();
}

// Column 1 takes the width column 0 leaves, less 4 pixels, never under 40. For example, 600 − 197
// − 4 = 399. Key search is enabled only when the scroll bar has a range, that is, when not all
// rows fit.
void TFormGenMnu::layoutGrid() {
    const int width = StringGridMnu->viewport()->width();
    StringGridMnu->setColumnWidth(1, std::max(40, width - StringGridMnu->columnWidth(0) - 4));
    const bool notAllFit = StringGridMnu->verticalScrollBar()->maximum() > 0;
    EditKey->setEnabled(notAllFit);
    LabelKey->setEnabled(notAllFit);
}

void TFormGenMnu::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    layoutGrid();
}

// sortState_ 0 paints both header cells in the button colour. Otherwise the sorted column is
// coloured, with 1 meaning ascending and any other value descending. A missing header item is
// skipped.
void TFormGenMnu::paintSortHeader() {
    for (int column = 0; column < 2; ++column)
        if (QTableWidgetItem *item = StringGridMnu->CellItem(column, 0))
            item->setBackground(sortState_ != 0 && column == sortColumn_
                                    ? QBrush(sortState_ == 1 ? kAscendingColour : kDescendingColour)
                                    : palette().button());
}

// Unlike the other row operations, inserting after puts the caret in column 0 of the new row
// rather than keeping the current column.
void TFormGenMnu::ButtonStrInsClick() {
    TReferenceRows rows = Rows();
    const int at = InsertRowAfter(rows, currentDataRow());
    rowsChanged(rows, at, 0);
}

void TFormGenMnu::ButtonStrInsBClick() {
    TReferenceRows rows = Rows();
    const int at = InsertRowBefore(rows, currentDataRow());
    rowsChanged(rows, at, std::max(StringGridMnu->Col(), 0));
}

void TFormGenMnu::ButtonStrDelClick() {
    TReferenceRows rows = Rows();
    const int at = DeleteRow(rows, currentDataRow());
    rowsChanged(rows, at, std::max(StringGridMnu->Col(), 0));
}

// Appends to buffer_, which FormShow does not clear, so copied rows can be pasted into another
// list.
void TFormGenMnu::ButtonStrCopyClick() {
    const TReferenceRows rows = Rows();
    const int current = currentDataRow();
    if (current < static_cast<int>(rows.size()))
        buffer_.push_back(rows[current]);
    // Every row operation counts as a change of the list: leaving asks.
    modified_ = true;
}

// An empty buffer changes nothing and only shows the error.
void TFormGenMnu::ButtonStrPastClick() {
    if (buffer_.empty()) {
        msgbox::error(QStringLiteral("Ошибка"), QStringLiteral("Буфер строк пуст!"));
        return;
    }
    TReferenceRows rows = Rows();
    const int at = PasteRows(rows, currentDataRow(), buffer_);
    rowsChanged(rows, at, std::max(StringGridMnu->Col(), 0));
}

void TFormGenMnu::ButtonStrClearClick() {
    buffer_.clear();
    modified_ = true;
}

// Without a chosen list, or when every row is empty, the header click does nothing. Otherwise
// sortColumn_ becomes the clicked column with the next sort state, and the caret goes to the first
// data row of that column.
void TFormGenMnu::HeaderClick(int column) {
    TReferenceRows rows = Rows();
    if (choice_ < 0 || !HasNonEmptyRow(rows))
        return;
    sortState_ = NextSortState(sortState_);
    sortColumn_ = column;
    SortMenuRows(rows, column, sortState_);
    rowsChanged(rows, 0, column);
    paintSortHeader();
    if (EditKey->isEnabled()) {
        EditKey->clear();
        EditKey->setFocus();
    }
}

// Col() can be -1, hence the clamp to column 0 or 1. The search is given sortState_, and its
// data-row result is shifted past the header before focusing. The timer then hands the focus back
// to the key field.
void TFormGenMnu::EditKeyChange() {
    if (choice_ < 0)
        return;
    const int column = std::clamp(StringGridMnu->Col(), 0, 1);
    const int row = KeySearchRow(Rows(), column, EditKey->text(), sortState_);
    StringGridMnu->FocusCell(column, row + 1);
    StringGridMnu->scrollToItem(StringGridMnu->CellItem(column, row + 1));
    TimerForKey->start();
}

// The steps run in order: busy-server check, a warning about characters outside code page 1251,
// the target dialog, the save, then the local copy is refreshed from the saved lines. When nothing
// was saved, only the error shows and unsaved_ is left as it was.
void TFormGenMnu::ButtonSaveWSClick() {
    // While another window's request runs nothing can be stored: no dialog.
    if (choice_ < 0 || IsRequestInProgressMy())
        return;
    const TReferenceRows rows = Rows();
    const QString lost = CharactersLostInMenu(rows);
    if (!lost.isEmpty() &&
        msgbox::show({MessageCaption(138),
                      QStringLiteral("Этих символов нет в кодировке 1251, в файле они будут "
                                     "заменены: %1\nСохранить?")
                          .arg(lost),
                      msgbox::Warning, msgbox::Yes | msgbox::No, msgbox::No}) != msgbox::Yes)
        return;
    const bool accessRdr = state_.Settings.On(Key("AccessRDR"));
    // The initial targets depend on where the list was found and on the AccessRDR setting;
    // LabelDbn names the private database.
    FormGenMnuSave->SetTargets(InitialSaveTargets(fileInUniversity_, accessRdr), accessRdr);
    FormGenMnuSave->LabelDbn->setText(AnsiToWide(state_.PrivateDatabase));
    if (FormGenMnuSave->exec() != QDialog::Accepted)
        return;
    const std::vector<TSaveTarget> targets =
        ChosenSaveTargets(FormGenMnuSave->Targets(), state_.Settings, state_.PrivateDatabase);
    if (targets.empty())
        return;
    const TSaveOutcome outcome =
        SaveReferenceList(list_.FileName, MenuLinesFromRows(rows), targets, StoreMenuOnServer);
    // A refused target keeps the edits marked as changed, so leaving still asks.
    modified_ = !outcome.Failures.isEmpty();
    const QString failures = outcome.Failures.join(QStringLiteral("\n"));
    if (!outcome.Saved()) {
        msgbox::error(MessageCaption(140), failures);
        return;
    }
    // The refreshed copy goes where RadioGroup1Click reads it from: the per-list copy when there
    // is one, else the catalogue copy.
    if (TStringList *copy = ReferenceListCopy(state_, Copies, list_.Number))
        *copy = CopyFromSavedLines(outcome.SavedLines, list_.Number);
    else
        catalogueDbCopy_ = outcome.SavedLines;
    if (OnListSaved)
        OnListSaved();
    unsaved_ = !outcome.Failures.isEmpty();
    msgbox::warning(MessageCaption(138, false),
                    QStringLiteral("Справочник ") + AnsiToWide(list_.FileName) +
                        QStringLiteral(": ") + outcome.Report +
                        (failures.isEmpty() ? QString() : QStringLiteral("\n") + failures));
}

// Only modified_ makes leaving ask. Answering anything but "Yes" saves instead of leaving, and the
// editor stays open after the save.
void TFormGenMnu::BitBtnCancelClick() {
    if (modified_) {
        // "No" would save, which cannot run while another window's request
        // runs: the editor stays open with its edits and asks nothing.
        if (IsRequestInProgressMy())
            return;
        if (msgbox::question(MessageCaption(138), QStringLiteral("Выйти без сохранения данных?")) !=
            msgbox::Yes) {
            ButtonSaveWSClick();
            return;
        }
    }
    QDialog::reject();
}

// Escape and closing the window come here too, so they ask the same question as the Exit button.
void TFormGenMnu::reject() {
    BitBtnCancelClick();
}

// With a selection, only the selected text is retyped in place; otherwise the whole text is. The
// caret goes back to its old position, then the next keyboard layout is activated.
void TFormGenMnu::retypeInOtherLayout(QLineEdit *edit) {
    const int caret = edit->cursorPosition();
    if (edit->hasSelectedText())
        edit->insert(SwitchWideTextLayout(edit->selectedText()));
    else
        edit->setText(SwitchWideTextLayout(edit->text()));
    edit->setCursorPosition(caret);
    activateNextKeyboardLayout();
}

// Returns true when the key was handled, and the filter then swallows the event. Enter and Down
// stop at the last row. Up stops at row 1, so the header never gets the editor; on row 1, Up does
// nothing but is still consumed. Alt+Left and Alt+Right stay within columns 0 and 1.
bool TFormGenMnu::varEditKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool alt = modifiers & Qt::AltModifier;
    const int row = StringGridMnu->Row();
    const int column = StringGridMnu->Col();
    switch (key) {
    case Qt::Key_F6:
        retypeInOtherLayout(VarEdit2);
        return true;
    case Qt::Key_F4:
        if (!alt)
            return false;
        BitBtnCancelClick();
        return true;
    case Qt::Key_Home:
        if (!alt)
            return false;
        StringGridMnu->FocusCell(0, row);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!alt)
            return false;
        StringGridMnu->FocusCell(std::clamp(column + (key == Qt::Key_Left ? -1 : 1), 0, 1), row);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        if (row + 1 < StringGridMnu->RowCount())
            StringGridMnu->FocusCell(column, row + 1);
        return true;
    case Qt::Key_Up:
        if (row > 1)
            StringGridMnu->FocusCell(column, row - 1);
        return true;
    default:
        return false;
    }
}

bool TFormGenMnu::eventFilter(QObject *watched, QEvent *event) {
    // The grid's scroll bars come and go with its rows: its columns follow
    // the width the rows leave.
    if (event->type() == QEvent::Resize && watched == StringGridMnu->viewport())
        layoutGrid();
    // Only the left button sorts by a header cell, takes a data cell or
    // empties the key; a press of another button is kept from the grid and
    // only counts as work in it.
    if (watched == StringGridMnu->viewport() &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) {
        // A press or double click counts as work; a release does not, but all three are swallowed.
        if (event->type() != QEvent::MouseButtonRelease)
            unsaved_ = true;
        return true;
    }
    if (watched == VarEdit2) {
        // The editor's own menu pastes as its paste keys do.
        if (event->type() == QEvent::ContextMenu) {
            PopupLineEditMenu(VarEdit2, static_cast<QContextMenuEvent *>(event)->globalPos(),
                              [this] { pasteFirstLine(VarEdit2, QClipboard::Clipboard); });
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton &&
            QApplication::clipboard()->supportsSelection()) {
            // The selection is cleared first so that the middle-click paste inserts at the caret
            // instead of replacing the selected text.
            VarEdit2->deselect();
            pasteFirstLine(VarEdit2, QClipboard::Selection);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == VarEdit2) {
            // Every key in the editor counts as work, navigation keys included.
            unsaved_ = true;
            // Ctrl+V and Shift+Insert paste the clipboard's first line.
            if (key->matches(QKeySequence::Paste)) {
                pasteFirstLine(VarEdit2, QClipboard::Clipboard);
                return true;
            }
            if (varEditKey(key->key(), key->modifiers()))
                return true;
        } else if (watched == EditKey && key->key() == Qt::Key_F6) {
            retypeInOtherLayout(EditKey);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

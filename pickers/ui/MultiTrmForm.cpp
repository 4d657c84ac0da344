/*
 * Dictionary-term multi-choice picker: a grid shows one page of a database dictionary's terms
 * (tick, count, term), paged and searched through the shared dictionary view state view_. Each
 * tick appends the term to ChosenTerms and a value (the term, or its formatted answer) to
 * SelectedValues, with that term's index in ChosenTerms as the value's object. The show event
 * queues FormActivate, which parses InputParam, fits the rows and reads the first page. Scrolling,
 * resizing, typing in the key edit and the select dialog then reread the page or redraw the ticks
 * through RefreshMarks. TMultiTRMSelectForm lists SelectedValues and deletes from both lists
 * together; OK returns SelectedValues, joined into one when ResultFormat is set.
 */
#include "pickers/ui/MultiTrmForm.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageTable.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/Localize.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/PageRepeat.h"
#include "controls/ProgramShow.h"
#include "controls/TickDelegate.h"
#include "controls/TypedKeyLimit.h"
#include "controls/WindowHelpers.h"
#include "entry/ValueChoice.h"
#include "pickers/PickerLists.h"
#include "server/Commands.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/EditorPictures.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/ValueTools.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

TMultiTrmForm *MultiTrmForm = nullptr;

// The select dialog is a child of the picker and reads and edits the picker's SelectedValues and
// ChosenTerms directly through picker_.
TMultiTRMSelectForm::TMultiTRMSelectForm(TMultiTrmForm *picker) : QDialog(picker), picker_(picker) {
    setObjectName("MultiTRMSelectForm");
    setWindowTitle(QStringLiteral("@717"));
    setMinimumWidth(200);
    resize(399, 265);
    TRMSelectListBox = new QListWidget(this);
    TRMSelectListBox->setObjectName("TRMSelectListBox");
    TRMSelectListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the left button changes the selection: the values Delete removes
    // stay the ones the user selected.
    new TLeftButtonSelectsFilter(TRMSelectListBox);
    OKBitBtn = new QPushButton(QStringLiteral("@90"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    DeleteBitBtn = new QPushButton(QStringLiteral("@273"), this);
    DeleteBitBtn->setObjectName("DeleteBitBtn");
    // Neither is the default button: Enter in the list clicks nothing.
    for (QPushButton *button : {OKBitBtn, DeleteBitBtn})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKBitBtn);
    buttons->addStretch();
    buttons->addWidget(DeleteBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TRMSelectListBox, 1);
    layout->addLayout(buttons);
    connect(OKBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(DeleteBitBtn, &QPushButton::clicked, this, &TMultiTRMSelectForm::DeleteBitBtnClick);
    // The list has no Cancel button: Esc closes nothing. OK and the close
    // box close it.
    KeepOpenOnEscape(this);
    // An item too long for the list shows whole as the list's hint.
    new TMouseMoveFilter(TRMSelectListBox->viewport(), [this](int x, int y) {
        ShowClippedTextHint(TRMSelectListBox, x, y, this);
    });
    if (const int size = localizeLibraryForm(this); size != 8)
        SetControlFontSize(TRMSelectListBox, size);
}

void TMultiTRMSelectForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (ShownByProgram(event))
        FormShow();
}

// Rebuilds the list from SelectedValues in their order, so list row i is value i, which
// DeleteBitBtnClick relies on; the first row becomes current when there is one.
void TMultiTRMSelectForm::FormShow() {
    TRMSelectListBox->clear();
    for (int i = 0; i < picker_->SelectedValues.Count(); ++i)
        TRMSelectListBox->addItem(QString::fromStdString(picker_->SelectedValues[i]));
    if (TRMSelectListBox->count() > 0)
        TRMSelectListBox->setCurrentRow(0);
}

// Removes every selected value, and with it its chosen term unless another value still refers to
// the same term index. A value counts as still referring while it is unselected or not reached
// yet: with two selected values on index 2, the first sees the second unmarked and keeps the term,
// and the second sees the first marked and deletes it.
void TMultiTRMSelectForm::DeleteBitBtnClick() {
    TStringList &values = picker_->SelectedValues;
    TStringList &terms = picker_->ChosenTerms;
    std::vector<bool> marked(values.Count(), false);
    // The bound on values.Count() keeps a list that is out of step with SelectedValues from
    // indexing past marked.
    for (int i = 0; i < TRMSelectListBox->count() && i < values.Count(); ++i) {
        if (!TRMSelectListBox->item(i)->isSelected())
            continue;
        marked[i] = true;
        const int position = values.Objects(i);
        bool shared = false;
        for (int j = 0; j < values.Count(); ++j)
            shared = shared || (j != i && !marked[j] && values.Objects(j) == position);
        // A position outside ChosenTerms deletes no term; the value itself is still removed in the
        // loop below.
        if (shared || position < 0 || position >= terms.Count())
            continue;
        terms.Delete(position);
        // Each term deleted is followed by DecrementIndexesAbove on the values with that position,
        // before the next selected value is looked at.
        DecrementIndexesAbove(values, position);
    }
    // Values are deleted from the back, so the indexes still to be visited do not move.
    for (int i = values.Count() - 1; i >= 0; --i) {
        if (marked[i])
            values.Delete(i);
    }
    // The grid's ticks, the button's count and this list are all redrawn from the changed lists.
    picker_->RefreshMarks();
    picker_->UpdateSelectedCaption();
    FormShow();
}

TMultiTrmForm::TMultiTrmForm(QWidget *parent) : QDialog(parent) {
    setObjectName("MultiTrmForm");
    setMinimumWidth(485);
    resize(485, 380);
    TRMStringGrid = new TMyAdvStringGrid(this);
    TRMStringGrid->setObjectName("TRMStringGrid");
    // Column 0 holds the tick text, column 1 the count and column 2 the term; row 0 is the fixed
    // title row and the rows below it show the page.
    TRMStringGrid->SetColCount(3);
    TRMStringGrid->SetRowCount(2);
    TRMStringGrid->SetFixedRows(1);
    // A click on a title leaves the current row, the one Insert ticks.
    TRMStringGrid->SetFixedCellsKeepCurrent(true);
    TRMStringGrid->verticalHeader()->hide();
    TRMStringGrid->horizontalHeader()->hide();
    TRMStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TRMStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TRMStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // There is no vertical scroll bar: the grid shows one page, and the arrow panel, the keys and
    // the wheel page it by rereading the dictionary view.
    TRMStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TRMStringGrid->setItemDelegateForColumn(
        0, new TTitlePictureDelegate(TRMStringGrid, 44, new TTickDelegate(TRMStringGrid)));
    TRMStringGrid->setColumnWidth(0, 19);
    TRMStringGrid->SetCellText(1, 0, QStringLiteral("@709"));
    TRMStringGrid->SetCellText(2, 0, QStringLiteral("@176"));
    TRMStringGrid->installEventFilter(this);
    TRMStringGrid->viewport()->installEventFilter(this);
    // A cell too narrow for its text shows it whole as the grid's hint.
    new TMouseMoveFilter(TRMStringGrid->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(TRMStringGrid, x, y, this); });

    // This panel stands in for a scroll bar; its arrow buttons scroll one line through Scroll.
    PanelTRMScrollBar = new QWidget(this);
    PanelTRMScrollBar->setObjectName("PanelTRMScrollBar");
    PanelTRMScrollBar->setFixedWidth(16);
    TRMPrevButton = new TLoopSpeedButtonEx(PanelTRMScrollBar);
    TRMPrevButton->setObjectName("TRMPrevButton");
    TRMPrevButton->setArrowType(Qt::UpArrow);
    TRMNextButton = new TLoopSpeedButtonEx(PanelTRMScrollBar);
    TRMNextButton->setObjectName("TRMNextButton");
    TRMNextButton->setArrowType(Qt::DownArrow);
    auto *bar = new QVBoxLayout(PanelTRMScrollBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(TRMPrevButton);
    bar->addStretch();
    bar->addWidget(TRMNextButton);

    KeyLabel = new QLabel(QStringLiteral("@15"), this);
    KeyLabel->setObjectName("KeyLabel");
    KeyEdit = new QLineEdit(this);
    KeyEdit->setObjectName("KeyEdit");
    // Typing is held to 28 characters; a completing term goes in whole, so
    // that its rest can be selected and typed over.
    KeyEdit->setValidator(new TTypedKeyLimit(KeyEdit, completing_));
    KeyEdit->setToolTip(QStringLiteral("@382"));
    KeyEdit->installEventFilter(this);
    // The search runs 300 ms after the last change of the key, because each change restarts the
    // timer.
    KeyEditTimer = new QTimer(this);
    KeyEditTimer->setObjectName("KeyEditTimer");
    KeyEditTimer->setInterval(300);
    OKBitBtn = new QPushButton(QStringLiteral("@311"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setDefault(true);
    SelectedBitBtn = new QPushButton(this);
    SelectedBitBtn->setObjectName("SelectedBitBtn");
    SelectedBitBtn->setAutoDefault(false);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(TRMStringGrid, 1);
    top->addWidget(PanelTRMScrollBar);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(OKBitBtn);
    bottom->addWidget(SelectedBitBtn);
    bottom->addWidget(KeyLabel);
    bottom->addWidget(KeyEdit, 1);
    bottom->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    SelectForm = new TMultiTRMSelectForm(this);

    // view_ reads the dictionary into the grid through this adapter, which the picker keeps as a
    // member. CountColumn 1 is the grid's count column, the one termOfRow tests to find filled
    // rows.
    gridAccess_ = std::make_unique<TGridAdapter>(TRMStringGrid);
    view_.Grid = gridAccess_.get();
    view_.CountColumn = 1;
    view_.FreeKey = 1;
    view_.PagesPerPortion = 3;
    // A DictionPortion below 1 in the ini is raised to 1; with no ini the default of 3 stays.
    if (TIniFile *ini = WsState().Ini)
        view_.PagesPerPortion = std::max(1, ini->ReadInteger("Main", "DictionPortion", 3));

    connect(OKBitBtn, &QPushButton::clicked, this, &TMultiTrmForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SelectedBitBtn, &QPushButton::clicked, this, &TMultiTrmForm::SelectedBitBtnClick);
    connect(TRMPrevButton, &QToolButton::clicked, this, [this] { Scroll(kLineUp); });
    connect(TRMNextButton, &QToolButton::clicked, this, [this] { Scroll(kLineDown); });
    // A press on the panel between the two buttons pages the terms while it is held.
    AttachPageRepeat(PanelTRMScrollBar, TRMStringGrid);
    connect(KeyEditTimer, &QTimer::timeout, this, &TMultiTrmForm::KeyEditTimerTimer);
    // A scanned barcode is searched at once.
    RegisterKeyEdit(KeyEdit, {{}, [this] { KeyEditTimerTimer(); }});
    // completing_ marks the edit's own changes (completion, clearing), which must not start a
    // search.
    connect(KeyEdit, &QLineEdit::textChanged, this, [this] {
        if (!completing_)
            KeyEditTimer->start();
    });
    connect(TRMStringGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0)
            ToggleRow(row);
    });
    // A double click toggles the row; on the tick cell its first click has
    // toggled it already, so the tick ends as it was.
    new TLeftDoubleClick(TRMStringGrid,
                         [this](const QModelIndex &index) { ToggleRow(index.row()); });
    // Only the left button makes a row current or ticks it: Insert acts on
    // the current row.
    new TLeftButtonSelectsFilter(TRMStringGrid);
    if (const int size = localizeLibraryForm(this); size != 8) {
        SetControlFontSize(TRMStringGrid, size);
        SetControlFontSize(KeyEdit, size);
        // Rows become twice the font size high, e.g. 20 pixels for size 10, and fitRows divides
        // the viewport by that height.
        TRMStringGrid->verticalHeader()->setDefaultSectionSize(2 * size);
        // The default column width resizes every column the grid has: the
        // tick column keeps its width, the count column is sized below.
        const int tickWidth = TRMStringGrid->columnWidth(0);
        TRMStringGrid->horizontalHeader()->setDefaultSectionSize(2 * size);
        TRMStringGrid->setColumnWidth(0, tickWidth);
    }
    // The count column gets 6 pixels per font point, with the size held to 8..12: size 10 gives 60
    // pixels, size 14 gives 72.
    TRMStringGrid->setColumnWidth(1, 6 * std::clamp(WsState().Settings.FontSize, 8, 12));
    UpdateSelectedCaption();
}

void TMultiTrmForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    // FormActivate is queued so that it runs from the event loop after the show has been handled,
    // with the grid at the size fitRows measures.
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TMultiTrmForm::hideEvent(QHideEvent *event) {
    // Clearing activated_ keeps resizeEvent from rereading the dictionary while the picker is
    // hidden. The timer is stopped so a pending search does not fire, and the key is cleared under
    // completing_ so none is queued.
    activated_ = false;
    KeyEditTimer->stop();
    completing_ = true;
    KeyEdit->clear();
    completing_ = false;
    QDialog::hideEvent(event);
}

void TMultiTrmForm::FormActivate() {
    // The picker lives as long as the program: each showing starts from the
    // normal window state, whatever the last one ended in.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    // The last showing's page is cleared first, so none of its texts is taken as a term before the
    // new page is read.
    for (int r = 1; r < TRMStringGrid->RowCount(); ++r)
        gridAccess_->ClearRowTexts(r);
    static const TIniFile noIni;
    // With no ini loaded an empty one is used, so the parameter is still parsed.
    const TIniFile &ini = WsState().Ini ? *WsState().Ini : noIni;
    const TDictionParameter parameter = ParseDictionParameter(
        WsState().CurrentDatabase, InputParam, ini, TEmptyIniKey::TakesCurrentDatabase);
    database_ = parameter.Database;
    format_ = parameter.Format;
    view_.Database = database_;
    // The prefix may be made by a format; the dictionary's terms are UTF-8.
    view_.Prefix = AnsiToUtf8Text(
        ResolveFormatParam(parameter.Prefix, WsState().Record, WsState().CurrentDatabase));
    // The rows are fitted before the view reads, so the first page fills every row the grid shows.
    fitRows();
    InitDictionViewAdv(view_);
    updatePagingButtons();
    // activated_ is set only after the first page is read, so a resize before that only refits the
    // rows.
    activated_ = true;
    RefreshMarks();
    UpdateSelectedCaption();
    KeyEdit->setFocus();
}

// Sets the row count, title row included, to the number of whole default-height rows that fit the
// viewport, and gives the term column the width left by the tick and count columns. E.g. a
// 300-pixel viewport with 22-pixel rows gets 13 rows; each row takes 1 of the 14 spare pixels and
// row 0 one more: 24 + 12 × 23 = 300. With room for one row or none, the row count stays as it
// was.
void TMultiTrmForm::fitRows() {
    const int height = TRMStringGrid->viewport()->height();
    const int rowHeight = std::max(1, TRMStringGrid->verticalHeader()->defaultSectionSize());
    const int rows = height / rowHeight;
    if (rows > 1) {
        TRMStringGrid->SetRowCount(rows);
        // The rows fill the grid exactly: the pixels left over go one each to
        // the rows from the top.
        const int spare = height - rows * rowHeight;
        for (int r = 0; r < rows; ++r)
            TRMStringGrid->setRowHeight(r, rowHeight + spare / rows + (r < spare % rows ? 1 : 0));
    }
    const int rest = TRMStringGrid->viewport()->width() - TRMStringGrid->columnWidth(0) -
                     TRMStringGrid->columnWidth(1);
    // The term column keeps at least 40 pixels, even in a narrow window.
    TRMStringGrid->setColumnWidth(2, std::max(rest, 40));
}

void TMultiTrmForm::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Before activation, while the view reads or while a request runs, only the rows are refitted
    // and the page is not reread.
    if (!activated_ || view_.Reading || IsRequestInProgressMy()) {
        fitRows();
        return;
    }
    const int before = TRMStringGrid->RowCount();
    // The first and current terms are taken before fitRows, which can drop the rows that show
    // them.
    const std::string first = termOfRow(1);
    const std::string current = termOfRow(TRMStringGrid->Row());
    fitRows();
    // With the same row count, the page shown stays as it is.
    if (TRMStringGrid->RowCount() == before)
        return;
    // The page is read again from the term shown first, the current term
    // kept: a page too short to show it starts with it instead.
    LocateDictionTermAdv(view_, first);
    if (!current.empty() && !selectTerm(current)) {
        LocateDictionTermAdv(view_, current);
        // A term gone from the dictionary meanwhile: the one that follows it.
        if (!selectTerm(current) && !termOfRow(1).empty())
            TRMStringGrid->FocusCell(2, 1);
    }
    updatePagingButtons();
    RefreshMarks();
}

void TMultiTrmForm::updatePagingButtons() {
    TRMPrevButton->setEnabled(view_.PrevEnabled);
    TRMNextButton->setEnabled(view_.NextEnabled);
}

// Makes the row showing exactly this term current, on its term cell, and says whether the page
// holds it; the match is case-sensitive.
bool TMultiTrmForm::selectTerm(const std::string &term) {
    for (int r = 1; r < TRMStringGrid->RowCount(); ++r) {
        if (termOfRow(r) == term) {
            TRMStringGrid->FocusCell(2, r);
            return true;
        }
    }
    return false;
}

// Gives the term shown in a row, as UTF-8. It is empty for the title row, for a row out of range
// and for a row whose count cell is empty, which are the rows past the dictionary's end.
std::string TMultiTrmForm::termOfRow(int row) const {
    if (row < 1 || row >= TRMStringGrid->RowCount() || TRMStringGrid->Cells(1, row).isEmpty())
        return {};
    return TRMStringGrid->Cells(2, row).toStdString();
}

bool TMultiTrmForm::isChosen(const std::string &term) const {
    // The comparison is done in upper case, so a term chosen as "Cat" ticks a row showing "CAT".
    const std::string upper = UpperCaseUtf8(term);
    for (int i = 0; i < ChosenTerms.Count(); ++i) {
        if (UpperCaseUtf8(ChosenTerms[i]) == upper)
            return true;
    }
    return false;
}

// Writes "1" or "0" into each term row's tick cell. From the first row without a term downward the
// tick cells are emptied, so the rows past the dictionary's end carry no tick.
void TMultiTrmForm::RefreshMarks() {
    for (int r = 1; r < TRMStringGrid->RowCount(); ++r) {
        const std::string term = termOfRow(r);
        if (term.empty()) {
            for (int rest = r; rest < TRMStringGrid->RowCount(); ++rest)
                TRMStringGrid->SetCellText(0, rest, QString());
            break;
        }
        TRMStringGrid->SetCellText(0, r,
                                   isChosen(term) ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void TMultiTrmForm::UpdateSelectedCaption() {
    // The caption is message 710 followed by the number of values in brackets, e.g. "(3)" after
    // three ticks.
    SelectedBitBtn->setText(MessageTable().Message(710) + QStringLiteral(" (") +
                            QString::number(SelectedValues.Count()) + QStringLiteral(")"));
}

// A chosen term is unticked: it is deleted from ChosenTerms and its value is removed through
// RemoveValueAtPosition. Any other term is ticked. With a format, the value is the server's
// formatted answer for the prefixed term, or the term itself when that answer yields nothing.
void TMultiTrmForm::ToggleRow(int row) {
    const std::string term = termOfRow(row);
    if (term.empty())
        return;
    TRMStringGrid->FocusCell(2, row);
    const int position = ChosenTerms.IndexOf(term);
    if (position >= 0) {
        ChosenTerms.Delete(position);
        RemoveValueAtPosition(SelectedValues, position);
    } else {
        ChosenTerms.Append(term);
        std::string value = term;
        if (!format_.empty()) {
            TStringList answer;
            RequestTermsFormatted(database_, TDictionaryTerm::Of(view_.Prefix, term), 1, format_,
                                  answer);
            const std::string formatted = FormattedTermValue(answer);
            if (!formatted.empty())
                value = formatted;
        }
        // The value's object is the index of the term just appended; the select dialog uses it to
        // find the term again when the value is deleted.
        SelectedValues.AddObject(value, ChosenTerms.Count() - 1);
    }
    RefreshMarks();
    UpdateSelectedCaption();
}

// Scrolling is ignored while the view reads or a request runs. After it, the paging buttons and
// the ticks follow the new page.
void TMultiTrmForm::Scroll(int code) {
    if (IsRequestInProgressMy() || view_.Reading)
        return;
    ScrollDictionViewAdv(view_, code, 0);
    updatePagingButtons();
    RefreshMarks();
}

// Finds the first term on the page that is not below the key in upper case. E.g. on a page from
// APPLE to CAT, key B lands on the first term from B on, while key A (before APPLE) or key Z
// (after CAT) rereads the view from the key.
void TMultiTrmForm::KeyEditTimerTimer() {
    if (IsRequestInProgressMy())
        return; // tried again on the next tick
    KeyEditTimer->stop();
    const std::string key = UpperCaseUtf8(KeyEdit->text().toStdString());
    int found = -1;
    // An empty key finds no row, so it always rereads the view from the empty key.
    for (int r = 1; r < TRMStringGrid->RowCount() && !key.empty(); ++r) {
        const std::string term = termOfRow(r);
        if (term.empty())
            break;
        if (UpperCaseUtf8(term) >= key) {
            found = r;
            break;
        }
    }
    // On the page when the key lies between its first and last term.
    int last = 1;
    while (last + 1 < TRMStringGrid->RowCount() && !termOfRow(last + 1).empty())
        ++last;
    const std::string first = UpperCaseUtf8(termOfRow(1));
    if (found > 0 && first <= key && key <= UpperCaseUtf8(termOfRow(last))) {
        TRMStringGrid->FocusCell(2, found);
    } else {
        LocateDictionTermAdv(view_, key);
        updatePagingButtons();
        RefreshMarks();
    }
    // Completion: the current term completes what was typed, its rest selected.
    const QString typed = KeyEdit->text();
    const int caret = KeyEdit->cursorPosition();
    const QString term = QString::fromStdString(termOfRow(TRMStringGrid->Row()));
    // E.g. typed "cat" with the caret at 3 and current term CATALOG: the edit shows CATALOG with
    // ALOG selected and the caret back at 3, so further typing replaces the rest.
    if (!typed.isEmpty() && typed.left(caret).toUpper() == term.left(caret).toUpper() &&
        term.size() > caret) {
        completing_ = true;
        KeyEdit->setText(term);
        KeyEdit->setSelection(term.size(), caret - term.size());
        completing_ = false;
    }
}

// With no ticks, OK does nothing and the picker stays open; with a result format, the values are
// replaced by one value joined in ticking order.
void TMultiTrmForm::OKBitBtnClick() {
    if (SelectedValues.Count() == 0)
        return;
    if (!ResultFormat.empty()) {
        std::vector<std::string> values;
        for (int i = 0; i < SelectedValues.Count(); ++i)
            values.push_back(SelectedValues[i]);
        const std::string joined = JoinByResultFormat(values, ResultFormat);
        SelectedValues.Clear();
        SelectedValues.Append(joined);
    }
    accept();
}

void TMultiTrmForm::SelectedBitBtnClick() {
    // The select dialog opens only when there is a value to show.
    if (SelectedValues.Count() == 0)
        return;
    ShowModalForKeyboard(SelectForm, this);
}

// Handles a key meant for the grid, pressed there or copied from the key edit; true consumes it.
// While the view reads or a request runs every key is swallowed, Tab included.
bool TMultiTrmForm::gridKey(QKeyEvent *key) {
    if (IsRequestInProgressMy() || view_.Reading)
        return true;
    const int row = TRMStringGrid->Row();
    const int lastRow = TRMStringGrid->RowCount() - 1;
    switch (key->key()) {
    case Qt::Key_PageUp:
        Scroll(kPageUp);
        break;
    case Qt::Key_PageDown:
        Scroll(kPageDown);
        break;
    case Qt::Key_Up:
        // Up on the first term row and Down on the last grid row scroll one line instead of moving
        // the current row.
        if (row <= 1)
            Scroll(kLineUp);
        else
            TRMStringGrid->FocusCell(2, row - 1);
        break;
    case Qt::Key_Down:
        if (row >= lastRow)
            Scroll(kLineDown);
        else if (!termOfRow(row + 1).empty()) // only rows with a term can be selected
            TRMStringGrid->FocusCell(2, row + 1);
        break;
    case Qt::Key_Insert:
        ToggleRow(row);
        break;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
        break;
    // Tab and Backtab go on to Qt, so the focus can leave the grid.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default: {
        // Every other key goes on to the search edit.
        KeyEdit->setFocus();
        // The copy carries the key's text, so a letter typed in the grid lands in the edit and
        // starts a search there.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(KeyEdit, &copy);
        return true;
    }
    }
    // After the grid's own keys the ticks are drawn again and the key is
    // emptied without a search.
    RefreshMarks();
    if (!KeyEdit->text().isEmpty()) {
        completing_ = true;
        KeyEdit->clear();
        completing_ = false;
    }
    return true;
}

bool TMultiTrmForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == TRMStringGrid && event->type() == QEvent::KeyPress)
        return gridKey(static_cast<QKeyEvent *>(event));
    // Only rows with a term can become the current row.
    if (watched == TRMStringGrid->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                                 event->type() == QEvent::MouseButtonDblClick)) {
        const int row =
            TRMStringGrid->rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y());
        // A press on a row past the dictionary's end is swallowed. The title row and the space
        // below the rows are let through.
        if (row >= 1 && termOfRow(row).empty())
            return true;
    }
    // The wheel is Up or Down in the grid.
    if (watched == TRMStringGrid->viewport() && event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta != 0) {
            // Each wheel event makes one step, whatever its size; the key goes back through this
            // filter to gridKey.
            QKeyEvent move(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(TRMStringGrid, &move);
        }
        return true;
    }
    if (watched == KeyEdit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // With Alt held these keys are not taken over and go on to the hotkey handling below.
        if (!(key->modifiers() & Qt::AltModifier)) {
            switch (key->key()) {
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Insert: {
                // Paging, Up, Down and Insert act on the grid while the focus stays in the edit.
                QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
                gridKey(&copy);
                return true;
            }
            case Qt::Key_Backspace:
                // A selected completion goes first, then one character as usual.
                if (KeyEdit->hasSelectedText()) {
                    completing_ = true;
                    KeyEdit->del();
                    completing_ = false;
                }
                // Returning false lets the edit delete one more character itself; that is an
                // ordinary change and restarts the search timer.
                return false;
            default:
                break;
            }
        }
        int hotkey = key->key();
        // A key that HandleEditHotkey leaves as 0 is consumed here.
        HandleEditHotkey(KeyEdit, hotkey, key->modifiers());
        if (hotkey == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

/*
 * Runs the filter-mask dialog. One of four grids made by makeGrid is visible at a time, with
 * titles in row 0, values in row 1 and menu names in the hidden row 2. PlaceEditor lays a single
 * line editor, VarEdit, over the current cell of row 1 whenever the current cell moves. Typing
 * writes straight through to the cell via VarEditChange, and the menu button, F4 and F6 change the
 * editor and then call VarEditChange too. LayoutColumns sizes the columns to their titles and
 * fills the grid's width.
 */
#include "MaskForm.h"

#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/StringList.h"
#include "common/TextEscapes.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "main/ui/ValuePickers.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TMaskForm *MaskForm = nullptr;

namespace {

constexpr int kMaskMinColumn = 40;
constexpr int kMaskMaxColumn = 200;

} // namespace

TMaskForm::~TMaskForm() {
    // The main window owns the window; the global must not outlive it.
    if (MaskForm == this)
        MaskForm = nullptr;
}

TMaskForm::TMaskForm(QWidget *parent) : QDialog(parent) {
    setObjectName("MaskForm");
    setWindowTitle(QStringLiteral("@1044"));

    PanelCleint = new QWidget(this);
    PanelCleint->setObjectName("PanelCleint");
    StrgMask = makeGrid("StrgMask");
    StrgMask2 = makeGrid("StrgMask2");
    StrgMaskLink = makeGrid("StrgMaskLink");
    StrgBooks = makeGrid("StrgBooks");
    auto *client = new QVBoxLayout(PanelCleint);
    client->setContentsMargins(0, 0, 0, 0);
    for (TMyAdvStringGrid *grid : {StrgMask, StrgMask2, StrgMaskLink, StrgBooks})
        client->addWidget(grid);
    StrgBooks->hide();

    VarEdit = new QLineEdit(this);
    VarEdit->setObjectName("VarEdit");
    VarEdit->setMaxLength(kMaxValueLength);
    VarEdit->setStyleSheet(QStringLiteral("QLineEdit { background: purple; color: white; }"));
    VarEdit->installEventFilter(this);
    VarEdit->hide();
    // As a child of the editor, the menu button rides inside it at its right end, wherever the
    // editor is placed.
    VarBitBtn1 = new QToolButton(VarEdit);
    VarBitBtn1->setObjectName("VarBitBtn1");
    VarBitBtn1->setText(QStringLiteral("…"));
    VarBitBtn1->setCursor(Qt::ArrowCursor);
    VarBitBtn1->hide();

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName("PanelBottom");
    BitBtnSet = new QPushButton(QStringLiteral("@344"), PanelBottom);
    BitBtnSet->setObjectName("BitBtnSet");
    BitBtnClear = new QPushButton(QStringLiteral("@271"), PanelBottom);
    BitBtnClear->setObjectName("BitBtnClear");
    BitBtnClear->setAutoDefault(false);
    BitBtnCancel = new QPushButton(QStringLiteral("@92"), PanelBottom);
    BitBtnCancel->setObjectName("BitBtnCancel");
    BitBtnCancel->setAutoDefault(false);
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(1, 2, 1, 2);
    bottom->setSpacing(1);
    bottom->addWidget(BitBtnSet);
    bottom->addWidget(BitBtnClear);
    bottom->addWidget(BitBtnCancel);
    bottom->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(PanelCleint);
    layout->addWidget(PanelBottom);
    layout->addStretch();

    // textEdited fires only for typing, not for setText, which is why each method that sets the
    // editor's text calls VarEditChange itself.
    connect(VarEdit, &QLineEdit::textEdited, this, &TMaskForm::VarEditChange);
    connect(VarBitBtn1, &QToolButton::clicked, this, &TMaskForm::VarBitBtn1Click);
    connect(BitBtnSet, &QPushButton::clicked, this, &TMaskForm::BitBtnSetClick);
    connect(BitBtnClear, &QPushButton::clicked, this, &TMaskForm::BitBtnClearClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &TMaskForm::BitBtnCancelClick);
    FormCreate();
    resize(560, sizeHint().height());
}

TMyAdvStringGrid *TMaskForm::makeGrid(const char *name) {
    auto *grid = new TMyAdvStringGrid(PanelCleint);
    grid->setObjectName(name);
    grid->SetColCount(1);
    grid->SetRowCount(3);
    grid->SetFixedRows(1);
    grid->SetFixedCols(0);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setRowHidden(2, true);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the left button moves the editor to another column.
    new TLeftButtonSelectsFilter(grid);
    // Moves of the current cell in a hidden grid leave the editor alone.
    connect(grid, &QTableWidget::currentCellChanged, this, [this, grid] {
        if (grid == CurrentGrid())
            PlaceEditor();
    });
    return grid;
}

void TMaskForm::FormCreate() {
    const int pointSize = localizeForm(this);
    if (pointSize != 8)
        for (QWidget *w : std::initializer_list<QWidget *>{StrgMask, StrgMask2, StrgMaskLink,
                                                           StrgBooks, VarEdit})
            SetControlFontSize(w, pointSize);
    // Each row is at least as tall as the editor, so the editor fits over a value cell. Each grid
    // is fixed to two visible rows plus its frames.
    const int rowHeight = std::max(VarEdit->sizeHint().height(), QFontMetrics(font()).height() + 6);
    for (TMyAdvStringGrid *grid : {StrgMask, StrgMask2, StrgMaskLink, StrgBooks}) {
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
        grid->setFixedHeight(2 * rowHeight + 2 * grid->frameWidth() + 2);
    }
}

void TMaskForm::PrepareGrid(TMyAdvStringGrid *grid, const QStringList &titles,
                            const QStringList &menus) {
    // The editor is detached from every other grid so that it can be attached to the cells of the
    // grid now shown.
    for (TMyAdvStringGrid *g : {StrgMask, StrgMask2, StrgMaskLink, StrgBooks}) {
        if (g != grid)
            g->RemoveCellControl(VarEdit);
        g->setVisible(g == grid);
    }
    // A grid keeps at least one column even with no titles. value() gives empty text past a list's
    // end, so a missing menu name means no menu.
    grid->SetColCount(std::max<int>(1, static_cast<int>(titles.size())));
    for (int c = 0; c < grid->ColCount(); ++c) {
        grid->SetCellText(c, 0, titles.value(c));
        grid->SetCellText(c, 2, menus.value(c));
    }
}

TMyAdvStringGrid *TMaskForm::CurrentGrid() const {
    // isHidden reports an explicit hide, so this works before the dialog itself is shown.
    for (TMyAdvStringGrid *grid : {StrgMask, StrgMask2, StrgMaskLink})
        if (!grid->isHidden())
            return grid;
    return StrgBooks;
}

std::vector<std::string> TMaskForm::Values(const TMyAdvStringGrid *grid) const {
    std::vector<std::string> values;
    for (int c = 0; c < grid->ColCount(); ++c)
        values.push_back(WideToAnsi(grid->Cells(c, 1)));
    return values;
}

// Columns past the end of values are emptied; values past the last column are ignored.
void TMaskForm::SetValues(TMyAdvStringGrid *grid, const std::vector<std::string> &values) {
    for (int c = 0; c < grid->ColCount(); ++c)
        grid->SetCellText(c, 1,
                          static_cast<std::size_t>(c) < values.size()
                              ? AnsiToWide(values[static_cast<std::size_t>(c)])
                              : QString());
}

bool TMaskForm::IsProtectedColumn(int column) const {
    const int line = 10 * column + 4;
    return MaskWorksheet && line < MaskWorksheet->Count() && MaskWorksheet->Objects(line) == 1;
}

void TMaskForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (ShownByProgram(event))
        FormShow();
}

void TMaskForm::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    if (isVisible())
        LayoutColumns();
}

void TMaskForm::FormShow() {
    TMyAdvStringGrid *grid = CurrentGrid();
    // Hides the menu row again and fixes the height for the grid now shown, then starts editing at
    // the first column.
    grid->setRowHidden(2, true);
    setFixedHeight(sizeHint().height());
    LayoutColumns();
    grid->FocusCell(0, 1);
    PlaceEditor();
}

void TMaskForm::LayoutColumns() {
    TMyAdvStringGrid *grid = CurrentGrid();
    const int count = grid->ColCount();
    const int room = grid->viewport()->width();
    const QFontMetrics metrics(grid->font());
    // Each width is the title's advance plus 12 px, at least 40 px, and at most 200 px in the
    // limited pass.
    auto widths = [&](bool limited) {
        std::vector<int> w;
        for (int c = 0; c < count; ++c) {
            int width = std::max(kMaskMinColumn, metrics.horizontalAdvance(grid->Cells(c, 0)) + 12);
            w.push_back(limited ? std::min(width, kMaskMaxColumn) : width);
        }
        return w;
    };
    std::vector<int> w = widths(true);
    int sum = 0;
    for (int width : w)
        sum += width;
    // Example with a 500 px viewport and limited widths 60, 100 and 80: the sum is 240 and extra
    // is 260 / 3 = 86. The first two columns become 146 and 186 (used 332), and the last gets 500
    // - 332 = 168, so the columns fill exactly 500.
    if (sum < room) {
        // Narrow titles share the rest of the grid; the last column takes what is left.
        const int extra = (room - sum) / count;
        int used = 0;
        for (int c = 0; c + 1 < count; ++c) {
            w[static_cast<std::size_t>(c)] += extra;
            used += w[static_cast<std::size_t>(c)];
        }
        w.back() = std::max(kMaskMinColumn, room - used);
    } else {
        // When the limited widths already fill the viewport, the unlimited widths are used
        // instead, so every title shows whole and the grid may be wider than its view.
        w = widths(false);
    }
    for (int c = 0; c < count; ++c)
        grid->setColumnWidth(c, w[static_cast<std::size_t>(c)]);
    PlaceEditor();
}

void TMaskForm::PlaceEditor() {
    TMyAdvStringGrid *grid = CurrentGrid();
    const int column = grid->Col();
    // placing_ blocks re-entry, because FocusCell below fires currentCellChanged, which calls this
    // again. A column below 0 means there is no current cell.
    if (column < 0 || placing_)
        return;
    placing_ = true;
    if (grid->Row() != 1)
        grid->FocusCell(column, 1);
    VarEdit->setText(grid->Cells(column, 1));
    grid->SetCellControl(column, 1, VarEdit);
    VarEdit->raise();
    VarEdit->setFocus();
    const bool menu = !grid->Cells(column, 2).isEmpty() && ValuePickers;
    if (menu) {
        // The button is a square 2 px smaller than the editor's height, inset 1 px from the
        // editor's right and top edges.
        const int side = VarEdit->height() - 2;
        VarBitBtn1->setGeometry(VarEdit->width() - side - 1, 1, side, side);
    }
    VarBitBtn1->setVisible(menu);
    placing_ = false;
}

void TMaskForm::VarEditChange(const QString &text) {
    TMyAdvStringGrid *grid = CurrentGrid();
    const int column = grid->Col();
    if (column < 0)
        return;
    // A protected column takes no typing: the editor is emptied and the cell keeps its value.
    if (IsProtectedColumn(column)) {
        VarEdit->clear();
        return;
    }
    grid->SetCellText(column, 1, text);
}

void TMaskForm::VarBitBtn1Click() {
    TMyAdvStringGrid *grid = CurrentGrid();
    const int column = grid->Col();
    if (column < 0 || !ValuePickers || grid->Cells(column, 2).isEmpty())
        return;
    // The picker works on UTF-8 text. The editor's value goes in converted, and the chosen value
    // comes back converted to 8-bit and cut to kMaxValueLength. A cancelled choice changes
    // nothing.
    std::string value = AnsiToUtf8Text(WideToAnsi(VarEdit->text()));
    if (!ValuePickers->ChooseValue(grid->Cells(column, 0), 1, WideToAnsi(grid->Cells(column, 2)),
                                   value))
        return;
    VarEdit->setText(AnsiToWide(Utf8ToAnsiText(value)).left(kMaxValueLength));
    VarEditChange(VarEdit->text());
}

void TMaskForm::switchEditorLayout() {
    // setText moves the caret to the end, so its position is saved and restored. A selection is
    // retyped in place and the text around it is kept.
    const int caret = VarEdit->cursorPosition();
    const QString text = VarEdit->text();
    if (VarEdit->hasSelectedText()) {
        const int start = VarEdit->selectionStart();
        const QString selected = VarEdit->selectedText();
        VarEdit->setText(text.left(start) + SwitchWideTextLayout(selected) +
                         text.mid(start + selected.size()));
    } else {
        VarEdit->setText(SwitchWideTextLayout(text));
    }
    VarEdit->setCursorPosition(caret);
    VarEditChange(VarEdit->text());
    activateNextKeyboardLayout();
}

bool TMaskForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == VarEdit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F6) {
            switchEditorLayout();
            return true;
        }
        // Alt+F4 is not taken here and passes on to the dialog.
        if (key->key() == Qt::Key_F4 && !(key->modifiers() & Qt::AltModifier)) {
            insertFromUpMenu();
            return true;
        }
        // Left and right at the editor's ends move to the neighbouring column.
        TMyAdvStringGrid *grid = CurrentGrid();
        const int column = grid->Col();
        // Tab and Backtab are always consumed, so focus never leaves the editor through them; at
        // the first or last column nothing moves. Moving the current cell re-places the editor
        // through currentCellChanged.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const int next = column + (key->key() == Qt::Key_Tab ? 1 : -1);
            if (next >= 0 && next < grid->ColCount())
                grid->FocusCell(next, 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// F4: the value chosen through the menu of menus goes on the clipboard and
// is pasted at the caret.
void TMaskForm::insertFromUpMenu() {
    std::string value;
    if (!ValuePickers || !ValuePickers->HasUpMenuItems() || !ValuePickers->ChooseFromUpMenu(value))
        return;
    const QString text = AnsiToWide(Utf8ToAnsiText(value));
    QApplication::clipboard()->setText(text);
    // insert replaces any selection at the caret. The result is then cut to kMaxValueLength and
    // written to the cell.
    VarEdit->insert(text);
    VarEdit->setText(VarEdit->text().left(kMaxValueLength));
    VarEditChange(VarEdit->text());
}

void TMaskForm::BitBtnSetClick() {
    accept();
}

void TMaskForm::BitBtnClearClick() {
    TMyAdvStringGrid *grid = CurrentGrid();
    // CurrentGrid falls back to the hidden StrgBooks when no other grid is visible, and then
    // nothing is cleared.
    if (grid->isHidden())
        return;
    VarEdit->clear();
    // Empties every value of row 1, including the values StrgMask and StrgMask2 keep for their
    // next use.
    for (int c = 0; c < grid->ColCount(); ++c)
        grid->SetCellText(c, 1, QString());
}

void TMaskForm::BitBtnCancelClick() {
    reject();
}

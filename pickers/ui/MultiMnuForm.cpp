/*
 * Builds the multiple-choice menu picker and the list of its chosen values. TMultiMnuForm fills a
 * grid of tick, code and text from the menu that LoadMultiMenu returns for InputMode and
 * InputParam. It keeps the ticked codes in SelectedValues in the order ticked and, on OK, joins
 * them by ResultFormat when one is set. TMultiMNUSelectForm lists SelectedValues; Delete clears
 * the matching grid ticks, drops the values and refreshes the picker's caption. Typing in KeyEdit
 * moves to the first row whose key cell is not before the typed text, and clicking the other
 * column's title re-sorts the rows by that column.
 */
#include "pickers/ui/MultiMnuForm.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/SortHelpers.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/TickDelegate.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/EditorPictures.h"
#include "worksheet/ui/PickerCalls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

TMultiMnuForm *MultiMnuForm = nullptr;

TMultiMNUSelectForm::TMultiMNUSelectForm(TMultiMnuForm *picker) : QDialog(picker), picker_(picker) {
    setObjectName("MultiMNUSelectForm");
    setWindowTitle(QStringLiteral("@717"));
    resize(399, 265);
    setMinimumWidth(200);
    MNUSelectListBox = new QListWidget(this);
    MNUSelectListBox->setObjectName("MNUSelectListBox");
    // Several values can be selected, and Delete removes every selected one.
    MNUSelectListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the left button changes the selection: the values Delete removes
    // stay the ones the user selected.
    new TLeftButtonSelectsFilter(MNUSelectListBox);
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
    layout->addWidget(MNUSelectListBox, 1);
    layout->addLayout(buttons);
    connect(OKBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(DeleteBitBtn, &QPushButton::clicked, this, &TMultiMNUSelectForm::DeleteBitBtnClick);
    // The list has no Cancel button: Esc closes nothing. OK and the close
    // box close it.
    KeepOpenOnEscape(this);
    // An item too long for the list shows whole as the list's hint.
    new TMouseMoveFilter(MNUSelectListBox->viewport(), [this](int x, int y) {
        ShowClippedTextHint(MNUSelectListBox, x, y, this);
    });
    if (const int size = localizeLibraryForm(this); size != 8)
        SetControlFontSize(MNUSelectListBox, size);
}

void TMultiMNUSelectForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (ShownByProgram(event))
        FormShow();
}

void TMultiMNUSelectForm::FormShow() {
    MNUSelectListBox->clear();
    for (int i = 0; i < picker_->SelectedValues.Count(); ++i)
        MNUSelectListBox->addItem(AnsiToWide(picker_->SelectedValues[i]));
}

void TMultiMNUSelectForm::DeleteBitBtnClick() {
    TMyAdvStringGrid *grid = picker_->MNUStringGrid;
    // For each selected value, the first grid row whose code matches it ignoring cp1251 letter
    // case (title row 0 skipped) is unticked. The first caseless-equal entry then leaves
    // SelectedValues.
    for (int i = 0; i < MNUSelectListBox->count(); ++i) {
        if (!MNUSelectListBox->item(i)->isSelected())
            continue;
        const std::string code = WideToAnsi(MNUSelectListBox->item(i)->text());
        const std::string upper = cp1251UpperCase(code);
        for (int r = 1; r < grid->RowCount(); ++r) {
            if (cp1251UpperCase(WideToAnsi(grid->Cells(1, r))) == upper) {
                grid->SetCellText(0, r, QStringLiteral("0"));
                break;
            }
        }
        RemoveFirstEqualNoCase(picker_->SelectedValues, code);
    }
    // The list is refilled only after the loop, so the indexes read while looping stay valid.
    picker_->UpdateSelectedCaption();
    FormShow();
}

TMultiMnuForm::TMultiMnuForm(QWidget *parent) : QDialog(parent) {
    setObjectName("MultiMnuForm");
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(530, 330);
    setMinimumWidth(530);
    // A typed letter looks no row up in the grid (it goes to the search edit
    // when that is shown), and only the left button makes a row current:
    // what Insert ticks is the row the user chose.
    MNUStringGrid = new TListStringGrid(this);
    MNUStringGrid->setObjectName("MNUStringGrid");
    new TLeftButtonSelectsFilter(MNUStringGrid);
    MNUStringGrid->SetColCount(3);
    // Row 0 holds the titles and column 0 the ticks, both fixed; two rows leave one empty data row
    // until a menu is loaded.
    MNUStringGrid->SetRowCount(2);
    MNUStringGrid->SetFixedRows(1);
    MNUStringGrid->SetFixedCols(1);
    // A click on a title or a tick leaves the current row where it is (the
    // click is still told: a title sorts, a tick toggles its own row).
    MNUStringGrid->SetFixedCellsKeepCurrent(true);
    MNUStringGrid->verticalHeader()->hide();
    MNUStringGrid->horizontalHeader()->hide();
    MNUStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MNUStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MNUStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    MNUStringGrid->setToolTip(QStringLiteral("Список возможных значений текущего элемента данных"));
    // The tick column is 19 pixels wide; fillColumnWidths later sizes the other two.
    MNUStringGrid->setColumnWidth(0, 19);
    MNUStringGrid->ColSizing = true;
    // The tick column's title is picture 44.
    MNUStringGrid->setItemDelegateForColumn(
        0, new TTitlePictureDelegate(MNUStringGrid, 44, new TTickDelegate(MNUStringGrid)));
    MNUStringGrid->SetCellText(1, 0, QStringLiteral("@112"));
    MNUStringGrid->SetCellText(2, 0, QStringLiteral("@177"));
    MNUStringGrid->installEventFilter(this);
    // A cell too narrow for its text shows it whole as the grid's hint.
    new TMouseMoveFilter(MNUStringGrid->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(MNUStringGrid, x, y, this); });

    CntPanel = new QWidget(this);
    CntPanel->setObjectName("CntPanel");
    OKBitBtn = new QPushButton(QStringLiteral("@311"), CntPanel);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setToolTip(QStringLiteral("@381"));
    OKBitBtn->setDefault(true);
    SelectedBitBtn = new QPushButton(CntPanel);
    SelectedBitBtn->setObjectName("SelectedBitBtn");
    SelectedBitBtn->setAutoDefault(false);
    KeyLabel = new QLabel(QStringLiteral("@15"), CntPanel);
    KeyLabel->setObjectName("KeyLabel");
    QFont bold = KeyLabel->font();
    bold.setBold(true);
    KeyLabel->setFont(bold);
    KeyEdit = new QLineEdit(CntPanel);
    KeyEdit->setObjectName("KeyEdit");
    KeyEdit->setMaxLength(28);
    KeyEdit->setToolTip(QStringLiteral("@382"));
    KeyEdit->installEventFilter(this);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), CntPanel);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setToolTip(QStringLiteral("@380"));
    CancelBitBtn->setAutoDefault(false);
    auto *panel = new QHBoxLayout(CntPanel);
    panel->addWidget(OKBitBtn);
    panel->addWidget(SelectedBitBtn);
    panel->addWidget(KeyLabel);
    panel->addWidget(KeyEdit, 1);
    panel->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MNUStringGrid, 1);
    layout->addWidget(CntPanel);

    SelectForm = new TMultiMNUSelectForm(this);

    connect(OKBitBtn, &QPushButton::clicked, this, &TMultiMnuForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SelectedBitBtn, &QPushButton::clicked, this, &TMultiMnuForm::SelectedBitBtnClick);
    connect(KeyEdit, &QLineEdit::textChanged, this, &TMultiMnuForm::KeyEditChange);
    connect(MNUStringGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // A title click sorts only when the menu has a key column (keyColumn_ not 0), and only by
        // the code or text column that is not already the key. For example, with keyColumn_ 1, a
        // click on title 2 sorts by text and a click on title 1 does nothing. A click in a data
        // row's tick column toggles that row.
        if (row == 0 && keyColumn_ != 0 && (column == 1 || column == 2) && column != keyColumn_)
            SortByColumn(column);
        else if (row >= 1 && column == 0)
            ToggleRow(row);
    });
    // A double click counts as a click on the row's tick; on the tick itself
    // its first click has toggled it already, so it ends as it was.
    new TLeftDoubleClick(MNUStringGrid, [this](const QModelIndex &index) {
        if (index.row() >= 1)
            ToggleRow(index.row());
    });
    if (const int size = localizeLibraryForm(this); size != 8) {
        SetControlFontSize(MNUStringGrid, size);
        SetControlFontSize(KeyEdit, size);
        // Rows are made twice the localized font size high.
        MNUStringGrid->verticalHeader()->setDefaultSectionSize(2 * size);
    }
    UpdateSelectedCaption();
}

void TMultiMnuForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    // The activation step runs once per showing.
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TMultiMnuForm::FormActivate() {
    // LoadMultiMenu fills menuLines_ and keyColumn_; fewer than two lines is handled as an empty
    // menu, with a warning.
    LoadMultiMenu(InputMode, InputParam, menuLines_, keyColumn_);
    if (menuLines_.Count() < 2) {
        // The form is reused: no row of an earlier menu may stay to be
        // ticked, so one empty row is left and OK finds nothing ticked.
        keyColumn_ = 0;
        MNUStringGrid->SetRowCount(2);
        for (int c = 0; c < MNUStringGrid->ColCount(); ++c)
            MNUStringGrid->SetCellText(c, 1, QString());
        markKeyColumn();
        KeyLabel->hide();
        KeyEdit->hide();
        UpdateSelectedCaption();
        msgbox::warning(MessageTable().Message(140), QStringLiteral("Пустой справочник"));
        return;
    }
    // Each menu row fills one grid row below the titles, unticked ("0"), in the order
    // MultiMenuRows gives.
    const std::vector<TMultiMenuRow> rows = MultiMenuRows(menuLines_, keyColumn_);
    MNUStringGrid->SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        MNUStringGrid->SetCellText(0, r + 1, QStringLiteral("0"));
        MNUStringGrid->SetCellText(1, r + 1, AnsiToWide(rows[r].Code));
        MNUStringGrid->SetCellText(2, r + 1, AnsiToWide(rows[r].Text));
    }
    fillColumnWidths();
    markKeyColumn();
    // The first data row becomes current.
    MNUStringGrid->FocusCell(1, 1);
    // Blocked so that clearing the edit does not run KeyEditChange and move the current row.
    KeyEdit->blockSignals(true);
    KeyEdit->clear();
    KeyEdit->blockSignals(false);
    // The search edit shows only when the menu has a key column; it then takes the focus, and
    // otherwise the grid does.
    KeyLabel->setVisible(keyColumn_ != 0);
    KeyEdit->setVisible(keyColumn_ != 0);
    UpdateSelectedCaption();
    if (keyColumn_ != 0)
        KeyEdit->setFocus();
    else
        MNUStringGrid->setFocus();
}

void TMultiMnuForm::fillColumnWidths() {
    const QFontMetrics metrics(MNUStringGrid->font());
    int widest = 0;
    for (int r = 0; r < MNUStringGrid->RowCount(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(MNUStringGrid->Cells(1, r)));
    // The code column is as wide as its widest cell, title included, plus 10 pixels: a widest code
    // of 60 pixels gives 70. Column 2 takes the width the viewport has left, but no less than 40.
    MNUStringGrid->setColumnWidth(1, widest + 2 + 8);
    const int rest = MNUStringGrid->viewport()->width() - MNUStringGrid->columnWidth(0) -
                     MNUStringGrid->columnWidth(1);
    MNUStringGrid->setColumnWidth(2, std::max(rest, 40));
}

void TMultiMnuForm::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // After every resize, column 2 again fills whatever the first two columns leave, with a
    // minimum of 40 pixels.
    const int rest = MNUStringGrid->viewport()->width() - MNUStringGrid->columnWidth(0) -
                     MNUStringGrid->columnWidth(1);
    MNUStringGrid->setColumnWidth(2, std::max(rest, 40));
}

void TMultiMnuForm::SortByColumn(int column) {
    // The current row's code is kept, so that the same row can be made current again after the
    // sort.
    const int current = MNUStringGrid->Row();
    const QString code = current >= 1 ? MNUStringGrid->Cells(1, current) : QString();
    std::vector<std::array<QString, 3>> rows;
    for (int r = 1; r < MNUStringGrid->RowCount(); ++r)
        rows.push_back(
            {MNUStringGrid->Cells(0, r), MNUStringGrid->Cells(1, r), MNUStringGrid->Cells(2, r)});
    // A stable sort keeps rows with equal keys in their old order, and whole rows move, so ticks
    // stay with their codes.
    std::stable_sort(rows.begin(), rows.end(), [column](const auto &a, const auto &b) {
        return compareAlphabetically(a[column], b[column]) < 0;
    });
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < 3; ++c)
            MNUStringGrid->SetCellText(c, r + 1, rows[r][c]);
        // If a code occurs twice, the last matching row ends up current.
        if (!code.isEmpty() && rows[r][1] == code)
            MNUStringGrid->FocusCell(1, r + 1);
    }
    // The sorted column becomes the key column that KeyEditChange searches.
    keyColumn_ = column;
    markKeyColumn();
}

// The key column's title is red, so that the user sees what typing searches.
void TMultiMnuForm::markKeyColumn() {
    // Only the code and text titles (columns 1 and 2) are coloured; the tick column's title is a
    // picture.
    for (int c = 1; c <= 2; ++c)
        MNUStringGrid->CellItem(c, 0)->setForeground(
            c == keyColumn_ ? QBrush(Qt::red) : MNUStringGrid->palette().windowText());
}

void TMultiMnuForm::ToggleRow(int row) {
    // Rows outside the data range, and the blank row left after an empty menu, are ignored.
    if (row < 1 || row >= MNUStringGrid->RowCount() || MNUStringGrid->Cells(0, row).isEmpty())
        return;
    MNUStringGrid->FocusCell(0, row);
    const std::string code = WideToAnsi(MNUStringGrid->Cells(1, row));
    // "1" means ticked. Unticking removes the first caseless-equal code from SelectedValues;
    // ticking appends the code, so SelectedValues keeps the order in which codes were ticked.
    if (MNUStringGrid->Cells(0, row) == QLatin1String("1")) {
        MNUStringGrid->SetCellText(0, row, QStringLiteral("0"));
        RemoveFirstEqualNoCase(SelectedValues, code);
    } else {
        MNUStringGrid->SetCellText(0, row, QStringLiteral("1"));
        SelectedValues.Append(code);
    }
    UpdateSelectedCaption();
}

void TMultiMnuForm::UpdateSelectedCaption() {
    // Caption: message 710 followed by the count in brackets, for example three values give "(3)".
    SelectedBitBtn->setText(MessageTable().Message(710) + QStringLiteral(" (") +
                            QString::number(SelectedValues.Count()) + QStringLiteral(")"));
}

void TMultiMnuForm::KeyEditChange() {
    // No search without a key column or without data rows.
    if (keyColumn_ == 0 || MNUStringGrid->RowCount() < 2)
        return;
    // The typed text as the 8-bit menu can hold it, compared in the rows' order.
    const QString typed = AnsiToWide(WideToAnsi(KeyEdit->text()));
    // If every key sorts before the typed text, the last row becomes current.
    int found = MNUStringGrid->RowCount() - 1;
    for (int r = 1; r < MNUStringGrid->RowCount(); ++r) {
        // Each key is cut to the typed length, so prefixes match: typing "ab" stops at the first
        // row whose first two characters do not sort below "ab". Empty text matches the first row.
        const QString text = MNUStringGrid->Cells(keyColumn_, r).left(typed.size());
        if (compareAlphabetically(text, typed) >= 0) {
            found = r;
            break;
        }
    }
    MNUStringGrid->FocusCell(1, found);
}

void TMultiMnuForm::SelectedBitBtnClick() {
    // With nothing chosen, both the list button and OK do nothing.
    if (SelectedValues.Count() == 0)
        return;
    ShowModalForKeyboard(SelectForm, this);
}

void TMultiMnuForm::OKBitBtnClick() {
    if (SelectedValues.Count() == 0)
        return;
    // With a ResultFormat, the chosen codes are replaced by the single value JoinByResultFormat
    // builds; three codes become one entry. Without one, SelectedValues goes back as ticked.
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

bool TMultiMnuForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == MNUStringGrid) {
        // Insert on the grid toggles the current row, as a click on its tick does.
        if (key->key() == Qt::Key_Insert) {
            ToggleRow(MNUStringGrid->Row());
            return true;
        }
        // A character typed in the grid goes on to the search edit.
        if (KeyEdit->isVisible() && !key->text().isEmpty() && key->text()[0].isPrint()) {
            KeyEdit->setFocus();
            KeyEdit->insert(key->text());
            return true;
        }
    } else if (watched == KeyEdit && !(key->modifiers() & Qt::AltModifier)) {
        switch (key->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Insert: {
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(MNUStringGrid, &copy);
            return true;
        }
        default:
            break;
        }
    }
    if (watched == KeyEdit) {
        // When HandleEditHotkey sets hotkey to 0, the key is consumed here; otherwise it goes on
        // to the edit.
        int hotkey = key->key();
        HandleEditHotkey(KeyEdit, hotkey, key->modifiers());
        if (hotkey == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

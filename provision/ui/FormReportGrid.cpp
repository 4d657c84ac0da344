// The report window's parameter grid: the rows of the selected report's
// worksheet, the value editor over the current row's value cell with its
// picker button, the keys of the editor (rows, personal values, date, the
// character map, barcodes) and the distribution of a picked value over rows.
#include "FormReport.h"

#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextEscapes.h"
#include "controls/BarFormMy.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/UnicodeForm.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/MyRadioGroup.h"
#include "main/BooksState.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {

// The value column of the grid. Column 0 holds the row's name and columns 2 and 3 hold its prefix
// and slot. Row 0 is the header, so worksheet row r sits in grid row r.
constexpr int kValueColumn = 1;

// The picker modes of the value-choice window.
bool isChoiceMode(int mode) {
    // With an empty multiple entry, rows in these modes are picked through ChooseValue. Modes 1
    // and 2 with a non-empty multiple entry fall through to the menu and terms pickers in
    // pickValue.
    return mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 15;
}

} // namespace

// Builds two overlays inside the grid's viewport. One is a host holding the line edit and the
// "..." picker button; the other is a panel of radio buttons. Both start hidden, and
// placeValueEditor or placeRadioChoice attaches one of them to the value cell.
void TFormReport::createValueEditors() {
    WSSVarHost = new QWidget(WSSStringGrid->viewport());
    WSSVarHost->setObjectName("WSSVarHost");
    WSSVarEdit = new QLineEdit(WSSVarHost);
    WSSVarEdit->setObjectName("WSSVarEdit");
    QPalette palette = WSSVarEdit->palette();
    palette.setColor(QPalette::Base, QColor(0x80, 0x00, 0x80));
    palette.setColor(QPalette::Text, Qt::white);
    WSSVarEdit->setPalette(palette);
    QFont bold = WSSVarEdit->font();
    bold.setBold(true);
    WSSVarEdit->setFont(bold);
    WSSVarEdit->setFrame(false);
    // The editor covers the whole cell.
    WSSVarEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    WSSVarBitBtn = new QToolButton(WSSVarHost);
    WSSVarBitBtn->setObjectName("WSSVarBitBtn");
    WSSVarBitBtn->setText(QStringLiteral("..."));
    WSSVarBitBtn->setToolTip(QStringLiteral("@262"));
    auto *layout = new QHBoxLayout(WSSVarHost);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(WSSVarEdit, 1);
    layout->addWidget(WSSVarBitBtn);
    WSSVarHost->hide();

    WSSVarPanel = new QWidget(WSSStringGrid->viewport());
    WSSVarPanel->setObjectName("WSSVarPanel");
    WSSVarPanel->setAutoFillBackground(true);
    WSSVarPanel->hide();
    // The click callback passes the button's "Tag" property as the index. A button must carry its
    // index there, or WSSVarMRGClick rejects the click.
    InitRadioChoiceMy(radio_, WSSVarPanel, nullptr, [this](QRadioButton *button) {
        WSSVarMRGClick(button->property("Tag").toInt());
    });
    // The window's key handler sees the buttons' keys first and may swallow them.
    for (QRadioButton *button : radio_.buttons)
        button->installEventFilter(this);

    // editorAttached_ is cleared around programmatic setText and clear calls. Without that, those
    // writes would echo back into the grid cell through WSSVarEditChange and could blank or
    // overwrite the value.
    connect(WSSVarEdit, &QLineEdit::textChanged, this, [this] {
        if (editorAttached_)
            WSSVarEditChange();
    });
    connect(WSSVarBitBtn, &QToolButton::clicked, this, &TFormReport::WSSVarBitBtnClick);
    // The editor's key presses and double clicks go through eventFilter to valueEditorKey.
    WSSVarEdit->installEventFilter(this);
}

void TFormReport::SetEngines(const TReportEngines &engines) {
    engines_ = engines;
    // The picker button follows the pickers at once.
    if (isVisible())
        placeValueEditor();
}

int TFormReport::currentRow() const {
    return WSSStringGrid->Row();
}

bool TFormReport::rowReadOnly(int row) const {
    // valueEditorKey calls this again on every key press, so a change in read-only status takes
    // effect without placing the editor again.
    return IsRowReadOnly(state_.Settings, worksheet_, row);
}

void TFormReport::hideValueEditors() {
    // A focused editor that is hidden inside the grid hands the focus on like
    // Tab, which moves the grid's current cell: the grid takes it first.
    const QWidget *focus = QApplication::focusWidget();
    if (focus && (WSSVarHost->isAncestorOf(focus) || WSSVarPanel->isAncestorOf(focus)))
        WSSStringGrid->setFocus(Qt::OtherFocusReason);
    // Both overlays are detached from their cells before hiding, so a cell never keeps a hidden
    // control. Every placement starts here, which keeps at most one overlay attached.
    WSSStringGrid->RemoveCellControl(WSSVarHost);
    WSSStringGrid->RemoveCellControl(WSSVarPanel);
    WSSVarHost->hide();
    WSSVarPanel->hide();
}

// loadingGrid_ stays set for the whole load, so selection changes while the rows are rebuilt do
// not place the editor. Every exit path clears it. The file read is the worksheet name plus
// ".wss", e.g. "abc" loads "abc.wss".
void TFormReport::loadWorksheet(const std::string &database, const std::string &worksheet) {
    loadingGrid_ = true;
    hideValueEditors();
    // The old values are blanked first, so no path out of this method shows the previous report's
    // values.
    for (int row = 1; row < WSSStringGrid->RowCount(); ++row)
        WSSStringGrid->SetCellText(kValueColumn, row, {});
    // On an empty name or a failed load, the grid shrinks to the header plus one blank row. The
    // worksheet and the row cells are reset to match.
    const auto cutGrid = [this] {
        worksheet_ = {};
        rowCells_.clear();
        WSSStringGrid->SetRowCount(2);
        for (int column = 0; column < WSSStringGrid->ColCount(); ++column)
            WSSStringGrid->SetCellText(column, 1, {});
    };
    if (worksheet.empty()) {
        cutGrid();
        loadingGrid_ = false;
        return;
    }
    TParamLoadContext context;
    context.DiagnosticsOn = state_.Settings.On(Key("ShoeDebug"));
    context.AdditionalMenu = state_.Settings.Text(Key("AddDbnListName"));
    context.ScratchRecord = &state_.ScratchRecord;
    // A non-zero result counts as failure. The grid is cut before the warning, so the old report's
    // rows never show behind the message.
    if (LoadSelectionWorksheet(database, worksheet + ".wss", context, worksheet_, rowCells_) != 0) {
        cutGrid();
        loadingGrid_ = false;
        msgbox::warning(MessageCaption(138, false), QStringLiteral("В БД ") + AnsiToWide(database) +
                                                        QStringLiteral(" не найден РЛ ") +
                                                        AnsiToWide(worksheet));
        return;
    }
    // One grid row per worksheet row, plus the header. For example, RowCount 5 gives 6 grid rows,
    // with rows 1 to 5 filled from rowCells_[0] to rowCells_[4].
    WSSStringGrid->SetRowCount(worksheet_.RowCount + 1);
    for (int row = 1; row <= worksheet_.RowCount; ++row) {
        const TParamRowCells &cells = rowCells_[static_cast<std::size_t>(row - 1)];
        WSSStringGrid->SetCellText(0, row, AnsiToWide(worksheet_.Entry(row, kEntryName)));
        WSSStringGrid->SetCellText(kValueColumn, row, cells.Value);
        WSSStringGrid->SetCellText(2, row, AnsiToWide(cells.Prefix));
        WSSStringGrid->SetCellText(3, row, AnsiToWide(cells.Slot));
        WSSStringGrid->SetObject(kValueColumn, row, 0);
    }
    loadingGrid_ = false;
}

// The help memo shows the help entry only for worksheet rows; the header or any row out of range
// clears it.
void TFormReport::WSSStringGridSelectCell(int row) {
    MemoHelp->setPlainText(row >= 1 && row <= worksheet_.RowCount
                               ? AnsiToWide(worksheet_.Entry(row, kEntryHelp))
                               : QString());
    if (!loadingGrid_)
        placeValueEditor();
}

// Puts nothing on the cell for rows outside 1 to RowCount or while the grid is disabled. Mode 7
// rows get the radio panel and every other row gets the edit host.
void TFormReport::placeValueEditor() {
    hideValueEditors();
    const int row = currentRow();
    if (row < 1 || row > worksheet_.RowCount || !WSSStringGrid->isEnabled())
        return;
    if (worksheet_.Mode(row) == 7) {
        placeRadioChoice(row);
        return;
    }
    // Loading the cell's text into the editor must not write back into the cell, hence the detach.
    editorAttached_ = false;
    WSSVarEdit->setText(WSSStringGrid->Cells(kValueColumn, row));
    editorAttached_ = true;
    WSSVarEdit->setReadOnly(rowReadOnly(row));
    // The picker button shows for rows with an input mode, once pickers exist.
    WSSVarBitBtn->setVisible(worksheet_.Mode(row) != 0 && engines_.Pickers != nullptr);
    WSSStringGrid->SetCellControl(kValueColumn, row, WSSVarHost);
    WSSVarHost->show();
    // Focus moves into the editor, so typing goes straight into the value.
    WSSVarEdit->setFocus();
}

// Input mode 7: the buttons of the row's menu over the value cell, the one of
// the cell's value checked; a value not among the codes becomes the first code.
void TFormReport::placeRadioChoice(int row) {
    // The edit is cleared while detached, so the clear does not blank the current cell through
    // textChanged.
    editorAttached_ = false;
    WSSVarEdit->clear();
    editorAttached_ = true;
    fillingRadio_ = true;
    const bool found =
        FillRadioChoiceMy(radio_, WideToAnsi(WSSStringGrid->Cells(kValueColumn, row)),
                          worksheet_.Entry(row, kEntryModeParam));
    fillingRadio_ = false;
    if (!found)
        WSSStringGrid->SetCellText(kValueColumn, row, AnsiToWide(radio_.state.value));
    WSSStringGrid->SetCellControl(kValueColumn, row, WSSVarPanel);
    LayoutRadioChoiceMy(radio_);
    // checkedIndex is -1 when no button is checked, and then no button takes the focus.
    if (radio_.state.checkedIndex >= 0)
        radio_.buttons[static_cast<std::size_t>(radio_.state.checkedIndex)]->setFocus();
}

// The panel's visibility is the test that separates radio mode from edit mode, both for the keys
// and for personal values.
bool TFormReport::radioChoiceShown() const {
    return WSSVarPanel->isVisible();
}

// Ignores clicks while filling, indexes outside 0 to count-1, and rows outside the worksheet.
// Otherwise the clicked code becomes both the state's value and the cell's text.
void TFormReport::WSSVarMRGClick(int index) {
    const int row = currentRow();
    if (fillingRadio_ || index < 0 || index >= radio_.state.count || row < 1 ||
        row > worksheet_.RowCount)
        return;
    radio_.state.checkedIndex = index;
    radio_.state.value = RadioChoiceCode(radio_.state, index);
    WSSStringGrid->SetCellText(kValueColumn, row, AnsiToWide(radio_.state.value));
}

// Copies the editor text into the current row's value cell. It is reached only while
// editorAttached_ is set.
void TFormReport::WSSVarEditChange() {
    const int row = currentRow();
    if (row >= 1 && row <= worksheet_.RowCount)
        WSSStringGrid->SetCellText(kValueColumn, row, WSSVarEdit->text());
}

// F2 and the double click act like the picker button, but only while that button shows, that is,
// when the row has a mode and pickers exist.
void TFormReport::WSSVarEditDblClick() {
    if (WSSVarBitBtn->isVisible())
        WSSVarBitBtn->click();
}

// Index 0 holds row 1. setGridValues writes the values back in the same order and also refreshes
// the editor's text for the current row, detached so nothing echoes back.
std::vector<QString> TFormReport::gridValues() const {
    std::vector<QString> values;
    for (int row = 1; row <= worksheet_.RowCount; ++row)
        values.push_back(WSSStringGrid->Cells(kValueColumn, row));
    return values;
}

void TFormReport::setGridValues(const std::vector<QString> &values) {
    for (int row = 1; row <= static_cast<int>(values.size()); ++row)
        WSSStringGrid->SetCellText(kValueColumn, row, values[static_cast<std::size_t>(row - 1)]);
    const int row = currentRow();
    if (row >= 1 && row <= static_cast<int>(values.size())) {
        editorAttached_ = false;
        WSSVarEdit->setText(values[static_cast<std::size_t>(row - 1)]);
        editorAttached_ = true;
    }
}

// DistributePickedValue gets every row's value and the current row, and may change any of them.
// All values are therefore taken out and written back together.
void TFormReport::distribute(const std::string &value) {
    std::vector<QString> values = gridValues();
    DistributePickedValue(worksheet_, currentRow(), value, values);
    setGridValues(values);
}

void TFormReport::WSSVarBitBtnClick() {
    // The pickers read menus and dictionaries: while another window's request
    // holds the server none opens (F2 and the double click come here too).
    const int row = currentRow();
    if (row < 1 || row > worksheet_.RowCount || IsRequestInProgressMy())
        return;
    pickValue(worksheet_.Mode(row), worksheet_.Entry(row, kEntryModeParam), 0);
    // Focus returns to the editor after the picker closes, but only when the edit host, not the
    // radio panel, is showing.
    if (WSSVarEdit->isVisible())
        WSSVarEdit->setFocus();
}

// Mode 3 with an empty multiple entry goes to ChooseValue. Mode 1 with a non-empty multiple entry
// goes to ChooseFromMenu, and its result is converted from ANSI to UTF-8 before distribution;
// ChooseTerms' result is passed as it is. Mode 4 edits a memo, and the textChanged hook copies the
// result to the cell. Mode 17 resolves a mode from the grid values and recurses once; depth stops
// a second resolution. Any other mode does nothing.
void TFormReport::pickValue(int mode, const std::string &parameter, int depth) {
    TReportValuePickers *pickers = engines_.Pickers;
    const int row = currentRow();
    if (!pickers || row < 1 || row > worksheet_.RowCount)
        return;
    const QString caption = PickerCaption(worksheet_.Entry(row, kEntryName));
    const std::string &multiple = worksheet_.Entry(row, kEntryMultiple);
    if (isChoiceMode(mode) && multiple.empty()) {
        std::string value = wideToUtf8(WSSVarEdit->text());
        if (pickers->ChooseValue(caption, mode, parameter, value))
            distribute(value);
    } else if (mode == 1 || mode == 2) {
        std::string first;
        const bool chosen = mode == 1 ? pickers->ChooseFromMenu(caption, parameter, multiple, first)
                                      : pickers->ChooseTerms(caption, parameter, multiple, first);
        if (chosen)
            distribute(mode == 1 ? AnsiToUtf8Text(first) : first);
    } else if (mode == 4) {
        QString text = WSSVarEdit->text();
        if (pickers->EditMemo(caption, text))
            WSSVarEdit->setText(text);
    } else if (mode == 17 && depth == 0) {
        const TFormatInputMode given = ResolveFormatInputMode(
            worksheet_, gridValues(), state_.ScratchRecord, selected_.Database, parameter);
        if (given.kind == TFormatInputMode::Mode)
            pickValue(given.mode, given.parameter, depth + 1);
        else
            msgbox::warning(MessageCaption(140, false), given.message);
    }
}

// Stores the checked button's code while the radio panel shows, otherwise the editor's text.
// Nothing happens without a main window.
void TFormReport::storePrivateValue(int n) {
    if (!mainWindow_)
        return;
    mainWindow_->StorePrivateValue(
        n, radioChoiceShown() ? AnsiToWide(RadioChoiceCode(radio_.state, radio_.state.checkedIndex))
                              : WSSVarEdit->text());
}

// A personal value goes into the radio choice (the button of that code is
// chosen) or at the editor's caret.
void TFormReport::insertPrivateValue(const QString &value) {
    if (!radioChoiceShown()) {
        WSSVarEdit->insert(value);
        return;
    }
    const int index = RadioChoiceIndexOf(radio_.state, WideToAnsi(value));
    // A value that matches none of the codes is dropped, and the choice stays as it was.
    if (index < 0)
        return;
    SelectRadioChoiceMy(radio_, WideToAnsi(value));
    WSSVarMRGClick(index);
}

// The editor's keys; true when the key is swallowed.
bool TFormReport::valueEditorKey(QKeyEvent *event) {
    const int row = currentRow();
    if (row < 1 || row > worksheet_.RowCount)
        return false;
    const bool readOnly = rowReadOnly(row);
    // The editor's read-only flag is refreshed before any key is judged.
    WSSVarEdit->setReadOnly(readOnly);
    const Qt::KeyboardModifiers mods = event->modifiers();
    // An Alt+letter counts by the key's place, whatever the layout.
    const int key = AltLetterKey(event->key(), mods);
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    // On a read-only row, Delete, Insert, Backspace, Ctrl+V and Ctrl+X are swallowed, so the value
    // cannot change.
    if (readOnly && (key == Qt::Key_Delete || key == Qt::Key_Insert || key == Qt::Key_Backspace ||
                     (ctrl && (key == Qt::Key_V || key == Qt::Key_X))))
        return true;

    // Ctrl+1 to Ctrl+9 store personal value n, even on read-only rows. Alt+n inserts it; for
    // example, Alt+3 inserts PrivateValue(3). Ctrl+0 or Alt+0 opens the personal-value chooser. On
    // a read-only row every insertion passes the key on.
    if ((ctrl || alt) && key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int digit = key - Qt::Key_0;
        if (ctrl && digit >= 1) {
            storePrivateValue(digit);
            return true;
        }
        if (readOnly)
            return false;
        if (digit >= 1) {
            if (mainWindow_)
                insertPrivateValue(mainWindow_->PrivateValue(digit));
            return true;
        }
        QString value;
        if (engines_.Pickers && engines_.Pickers->ChoosePrivateValue(value)) {
            insertPrivateValue(value);
            return true;
        }
        // The key passes on when there are no pickers or the chooser is cancelled.
        return false;
    }

    const int last = worksheet_.RowCount;
    const bool radio = radioChoiceShown();
    switch (key) {
    // Moves to the next row's value cell. On the last row the key is swallowed without moving.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row < last)
            WSSStringGrid->FocusCell(kValueColumn, row + 1);
        return true;
    case Qt::Key_Down:
        // Without the radio choice the one-line edit keeps the key, which
        // moves nothing (the grid behind it would otherwise take the row down).
        if (!radio)
            return true;
        if (row < last)
            WSSStringGrid->FocusCell(kValueColumn, row + 1);
        return true;
    // Up, PageUp and PageDown stay within rows 1 to last and are swallowed even at the edge.
    case Qt::Key_Up:
        if (row > 1)
            WSSStringGrid->FocusCell(kValueColumn, row - 1);
        return true;
    case Qt::Key_PageUp:
        WSSStringGrid->FocusCell(kValueColumn, 1);
        return true;
    case Qt::Key_PageDown:
        WSSStringGrid->FocusCell(kValueColumn, last);
        return true;
    case Qt::Key_L:
        // Alt+L inserts today's date as eight digits, year then month then day, on writable rows
        // outside the radio choice.
        if (alt && !readOnly && !radio) {
            WSSVarEdit->insert(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
            return true;
        }
        return false;
    // In radio mode F2 passes on, because there is no editor to pick into.
    case Qt::Key_F2:
        if (radio)
            return false;
        WSSVarEditDblClick();
        return true;
    case Qt::Key_F4:
        // F4 opens the up-menu chooser only when it has items; otherwise the key passes on. When
        // the chooser runs, the key is swallowed even if nothing is chosen.
        if (!alt && !readOnly && !radio && engines_.Pickers && engines_.Pickers->HasUpMenuItems()) {
            std::string value;
            if (engines_.Pickers->ChooseFromUpMenu(value))
                WSSVarEdit->insert(utf8ToWide(value));
            return true;
        }
        return false;
    case Qt::Key_F5:
        // F5 opens the character map aimed at the editor. The key is swallowed even when nothing
        // opens.
        if (UnicodeForm && !radio) {
            UnicodeForm->Target = WSSVarEdit;
            UnicodeForm->exec();
        }
        return true;
    case Qt::Key_F6:
        // Here F6 only switches the system to its next keyboard layout.
        if (!readOnly && !radio)
            activateNextKeyboardLayout();
        return true;
    case Qt::Key_F12:
        if (radio)
            return false;
        // F12 reads a barcode into the editor and steps to the next row. On a read-only row it
        // returns false, so the key passes on.
        if (!readOnly && BarFormMy && BarFormMy->exec() == QDialog::Accepted) {
            WSSVarEdit->insert(BarFormMy->BarEdit->text());
            if (row < last)
                WSSStringGrid->FocusCell(kValueColumn, row + 1);
        }
        return !readOnly;
    default:
        return false;
    }
}

// Key presses from any widget in the radio panel (its buttons carry this filter) go to
// valueEditorKey first. The edit's key presses and left double clicks are handled next, and
// everything else goes on to QDialog.
bool TFormReport::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress &&
        WSSVarPanel->isAncestorOf(qobject_cast<QWidget *>(watched)) &&
        valueEditorKey(static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == WSSVarEdit) {
        if (event->type() == QEvent::KeyPress && valueEditorKey(static_cast<QKeyEvent *>(event)))
            return true;
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            WSSVarEditDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

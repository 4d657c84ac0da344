// The record editor window's cell editing: placing the cell editor over the
// current value cell, posting the value into the working record, the
// occurrence buttons and marks, and the key handler of grids and editors.
#include "worksheet/ui/WSForm.h"

#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "controls/BarForm.h"
#include "controls/HintHelpers.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "entry/EditMask.h"
#include "entry/ui/CellEditorFollow.h"
#include "entry/ui/EntryGridLook.h"
#include "entry/ui/MaskCell.h"
#include "worksheet/CellPosting.h"
#include "worksheet/EntryMenu.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/SubfieldHighlightLib.h"
#include "worksheet/ui/SubfieldTools.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

namespace {

bool activeRecordState(int state) {
    return state == kRecordExisting || state == kRecordNewDefaults || state == kRecordNewContent;
}

} // namespace

int TWSForm::currentLine() const {
    const TMyAdvStringGrid *grid = CurrentGrid();
    if (!grid || grid->Row() < 1)
        return -1;
    bool ok = false;
    const int line = grid->Cells(4, grid->Row()).toInt(&ok);
    return ok ? line : -1;
}

int TWSForm::currentOccurrence() const {
    const TMyAdvStringGrid *grid = CurrentGrid();
    const QString number = grid ? grid->Cells(2, grid->Row()) : QString();
    return number.isEmpty() ? 1 : number.toInt();
}

bool TWSForm::lineProtected() const {
    const int line = currentLine();
    return WsState().Settings.AdvEntry || (line >= 0 && WsState().Worksheet.Protected(line));
}

bool TWSForm::editorRefusesText() const {
    const int line = currentLine();
    return lineProtected() &&
           TypedCharacterRefused(line >= 0 && WsState().Worksheet.Protected(line),
                                 editorPlaced(WSVarMask));
}

// A protected line's editors take text only from its tool: the value edit is
// read-only there, the mask edit too unless only [Main] AdvEntry protects its
// line (it then takes typed digits but no drop or selection paste).
void TWSForm::lockEditorsToTool() {
    const int line = currentLine();
    const bool byWorksheet = line >= 0 && WsState().Worksheet.Protected(line);
    const bool prot = lineProtected();
    LockCellEditorToTool(
        WSVarEdit, recordReadOnly_ || (prot && TypedCharacterRefused(byWorksheet, false)), prot);
    LockCellEditorToTool(
        WSVarMask, recordReadOnly_ || (prot && TypedCharacterRefused(byWorksheet, true)), prot);
}

void TWSForm::hideCellEditors() {
    // The prompt serves the editor shown: it closes before the editor goes
    // or shows another cell's text, which it would otherwise follow.
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    for (TCellEditorFollow *follow : follows_)
        follow->Stop();
    for (QWidget *button : {WSVarBitBtn0, WSVarBitBtn1, WSVarBitBtn2})
        button->hide();
    WSVarEdit->hide();
    WSVarMask->hide();
    WSVarPanel->hide();
}

bool TWSForm::editorPlaced(const QWidget *editor) const {
    const int page = CurrentPage();
    return editor->isVisible() || (page >= 0 && page < static_cast<int>(follows_.size()) &&
                                   follows_[static_cast<std::size_t>(page)]->Placed(editor));
}

QString TWSForm::editorText() const {
    if (editorPlaced(WSVarMask))
        return MaskValue(WSVarMask,
                         TEditMask(AnsiToWide(WsState().Worksheet.Entry(editorLine_, 5))));
    return WSVarEdit->text();
}

void TWSForm::setEditorText(const QString &text) {
    if (editorPlaced(WSVarPanel)) {
        SelectRadioChoiceMy(radio_, WideToAnsi(text));
    } else if (editorPlaced(WSVarMask)) {
        WSVarMask->setText(text);
    } else {
        WSVarEdit->setText(text);
    }
}

void TWSForm::placeCellEditor() {
    hideCellEditors();
    TMyAdvStringGrid *grid = CurrentGrid();
    const int line = currentLine();
    if (!grid || line < 0 || !isVisible())
        return;
    const int row = grid->Row();
    TWsState &s = WsState();
    const TWorksheet &ws = s.Worksheet;
    editorLine_ = line;
    cellTextFromEditor_ = false;
    lockEditorsToTool();
    const QString value = grid->Cells(3, row);
    QWidget *editor = nullptr;
    switch (ws.InputMode(line)) {
    case kModeRadioChoice: {
        radio_.onClick = nullptr;
        // An empty cell (a new occurrence) takes the code its checked button
        // shows; a value that is none of the codes shows no button checked
        // and stays until a button is chosen. A record that cannot change
        // shows what it holds.
        const bool writable = s.RecordState != kRecordDeleted && !editorReadOnly();
        if (ShowRadioValueMy(radio_, WideToAnsi(value), ws.Entry(line, 5), writable)) {
            grid->SetCellText(3, row, AnsiToWide(radio_.state.value));
            s.CellChanged = true;
            UpdateEntryState();
        }
        WSVarPanel->show();
        radio_.onClick = [this](QRadioButton *) { radioClicked(); };
        editor = s.RecordState != kRecordDeleted ? RadioChoiceFocusMy(radio_) : WSVarPanel;
        break;
    }
    case kModeEditMask: {
        PlaceMaskValue(WSVarMask, TEditMask(AnsiToWide(ws.Entry(line, 5))), value);
        WSVarMask->show();
        editor = WSVarMask;
        break;
    }
    default:
        WSVarEdit->setText(value);
        // The same text as before sends no change: the last colours go here.
        ClearSubfieldMarksLib(WSVarEdit);
        WSVarEdit->show();
        editor = WSVarEdit;
        break;
    }
    placeToolButton();
    editor->setFocus();
    // The editor covers only what shows of the cell: a row scrolled under the
    // titles (or out of the viewport) gets none, one partly under them a part.
    follows_[static_cast<std::size_t>(CurrentPage())]->Follow(3, row);
    cellEntered();
    if (activeRecordState(s.RecordState))
        statusHelpText(AnsiToWide(ws.Entry(line, 7)));
}

void TWSForm::fitCellEditors(const QRect &rect) {
    WSVarPanel->setGeometry(rect);
    WSVarMask->setGeometry(rect);
    const QRect before = WSVarEdit->geometry();
    QRect edit = rect;
    for (QToolButton *button : {WSVarBitBtn0, WSVarBitBtn1, WSVarBitBtn2})
        if (!button->isHidden()) {
            const int side = std::min(rect.height(), rect.width() / 2);
            edit.setWidth(rect.width() - side);
            button->setGeometry(edit.right() + 1, rect.top(), side, rect.height());
        }
    WSVarEdit->setGeometry(edit);
    // The prompt hangs under the value edit at the place and width it had
    // when it opened: an edit moved or sized by a scroll of the grid or a
    // resize of the window closes it, as the focus leaving the edit does.
    if (edit != before && AdvPromptDockedIn(this))
        CloseAdvPanel();
    if (!WSVarPanel->isHidden())
        LayoutRadioChoiceMy(radio_, WsState().Settings.FontSize);
    // The editors are the window's own, so they stand over the page shown.
    for (QWidget *w : std::initializer_list<QWidget *>{WSVarEdit, WSVarMask, WSVarPanel,
                                                       WSVarBitBtn0, WSVarBitBtn1, WSVarBitBtn2})
        if (!w->isHidden())
            w->raise();
}

void TWSForm::cellEdited() {
    TMyAdvStringGrid *grid = CurrentGrid();
    if (!grid || currentLine() < 0)
        return;
    grid->SetCellText(3, grid->Row(), editorText());
    cellTextFromEditor_ = false;
    WsState().CellChanged = true;
    UpdateEntryState();
}

void TWSForm::editorEdited() {
    cellEdited();
    cellTextFromEditor_ = true;
}

void TWSForm::radioClicked() {
    TWsState &s = WsState();
    TMyAdvStringGrid *grid = CurrentGrid();
    if (!grid || s.RecordState == kRecordDeleted || radio_.state.checkedIndex < 0)
        return;
    radio_.state.value = RadioChoiceCode(radio_.state, radio_.state.checkedIndex);
    grid->SetCellText(3, grid->Row(), AnsiToWide(radio_.state.value));
    s.CellChanged = true;
    UpdateEntryState();
}

bool TWSForm::PostCellToRecord() {
    TWsState &s = WsState();
    if (!s.CellChanged)
        return true;
    TMyAdvStringGrid *grid = CurrentGrid();
    const int line = currentLine();
    if (!grid || line < 0)
        return true;
    // Text that reached a protected line's editor other than through its
    // tool is not the line's value: the record's value comes back instead.
    if (cellTextFromEditor_ && editorRefusesText()) {
        restoreCellFromRecord();
        return true;
    }
    // A mask entry is checked also while its cell is scrolled out of sight;
    // refused, it comes back into view to be corrected.
    if (editorPlaced(WSVarMask)) {
        const TEditMask mask(AnsiToWide(s.Worksheet.Entry(line, 5)));
        if (!CheckMaskValue(WSVarMask, mask)) {
            SetFocusToWS();
            return false;
        }
        grid->SetCellText(3, grid->Row(), MaskValue(WSVarMask, mask));
    }
    int tag = 0;
    if (!tryStrToInt(s.Worksheet.Entry(line, 0), tag))
        return true;
    // A linked-data row shows a placeholder, never the field: nothing of it
    // is written back.
    if (s.Worksheet.LinkedData(line)) {
        s.CellChanged = false;
        UpdateEntryState();
        return true;
    }
    const int k = currentOccurrence();
    const std::string &control = s.Worksheet.Entry(line, 6);
    const int old = FindFieldOccurrence(s.Record, tag, k);
    const std::string oldValue = old > 0 ? s.Record[old + 3] : std::string();
    const QString text = grid->Cells(3, grid->Row());
    WriteOccurrence(s.Record, tag, k, text.toStdString());
    if (ValidateFieldValue(control, text, s.Record, s.CurrentDatabase)) {
        s.CellChanged = false;
        s.PagesStale = true;
        s.RecordChanged = true;
        UpdateEntryState();
        StartDisplayTimer();
        return true;
    }
    WriteOccurrence(s.Record, tag, k, oldValue);
    return false;
}

void TWSForm::ReloadCellFromRecord() {
    TWsState &s = WsState();
    TMyAdvStringGrid *grid = CurrentGrid();
    const int line = currentLine();
    if (!s.CellChanged || !grid || line < 0)
        return;
    const int field = FindFieldOccurrence(s.Record, s.Worksheet.Tag(line), currentOccurrence());
    grid->SetCellText(3, grid->Row(),
                      field > 0 ? QString::fromStdString(s.Record[field + 3]) : QString());
    StartDisplayTimer();
}

void TWSForm::restoreCellFromRecord() {
    TMyAdvStringGrid *grid = CurrentGrid();
    if (!grid)
        return;
    ReloadCellFromRecord();
    const QString value = grid->Cells(3, grid->Row());
    // The radio choice shows the record's code checked again, or none for a
    // code its menu lacks.
    if (WSVarPanel->isVisible())
        RestoreRadioValueMy(radio_, WideToAnsi(value));
    else
        setEditorText(value);
    cellTextFromEditor_ = false;
    WsState().CellChanged = false;
    UpdateEntryState();
}

void TWSForm::InsertRepeatAfter(int row) {
    TMyAdvStringGrid *grid = CurrentGrid();
    // A read-only record gets no new occurrence, whichever key or button asks.
    if (!grid || row < 1 || row >= grid->RowCount() || editorReadOnly())
        return;
    TWsState &s = WsState();
    const QString lineText = grid->Cells(4, row);
    const int number = grid->Cells(2, row).toInt() + 1;
    placing_ = true;
    grid->InsertRows(row + 1, 1);
    for (int c = 0; c < 4; ++c)
        grid->SetCellText(c, row + 1, QString());
    grid->SetCellText(2, row + 1, QString::number(number));
    grid->SetCellText(4, row + 1, lineText);
    const int tag = s.Worksheet.Tag(lineText.toInt());
    InsertEmptyOccurrence(s.Record, tag, number);
    // The rows below moved down with their "+"; their keys follow them.
    ShiftMarksAfterInsertion(s.MarkedFields, tag, number);
    for (int r = row + 2; r < grid->RowCount() && grid->Cells(4, r) == lineText; ++r)
        grid->SetCellText(2, r, QString::number(grid->Cells(2, r).toInt() + 1));
    grid->setCurrentCell(row + 1, 3);
    placing_ = false;
    s.RecordChanged = true;
    s.PagesStale = true;
    UpdateEntryState();
    placeCellEditor();
    StartDisplayTimer();
}

void TWSForm::SetFocusToWS() {
    // An editor whose cell is scrolled out of sight comes back with it.
    const int page = CurrentPage();
    if (page >= 0 && page < static_cast<int>(follows_.size()))
        follows_[static_cast<std::size_t>(page)]->Reveal();
    if (WSVarEdit->isVisible())
        WSVarEdit->setFocus();
    else if (WSVarMask->isVisible())
        WSVarMask->setFocus();
    else if (WSVarPanel->isVisible())
        RadioChoiceFocusMy(radio_)->setFocus();
    else if (TMyAdvStringGrid *grid = CurrentGrid())
        grid->setFocus();
}

bool TWSForm::GoToRow(int row) {
    TMyAdvStringGrid *grid = CurrentGrid();
    if (!grid || row < 1 || row >= grid->RowCount() || row == grid->Row())
        return false;
    if (IsRequestInProgressMy())
        return false;
    if (!PostCellToRecord()) {
        SetFocusToWS();
        return false;
    }
    placing_ = true;
    grid->setCurrentCell(row, 3);
    placing_ = false;
    placeCellEditor();
    return true;
}

void TWSForm::toggleMark(int row, bool extend) {
    TMyAdvStringGrid *grid = CurrentGrid();
    if (!grid || row < 1 || grid->Cells(4, row).isEmpty())
        return;
    TWsState &s = WsState();
    const auto key = [&](int r) {
        return RowMarkKey(s.Worksheet, grid->Cells(4, r).toInt(), grid->Cells(2, r));
    };
    const auto mark = [&](int r) {
        if (grid->Cells(4, r).isEmpty())
            return;
        if (s.MarkedFields.IndexOf(key(r)) < 0)
            s.MarkedFields.Append(key(r));
        grid->SetCellText(0, r, QStringLiteral("+"));
    };
    if (grid->Cells(0, row) == QStringLiteral("+")) {
        const int at = s.MarkedFields.IndexOf(key(row));
        if (at >= 0)
            s.MarkedFields.Delete(at);
        grid->SetCellText(0, row, QString());
    } else if (extend) {
        int from = row;
        int above = row - 1;
        while (above >= 1 && grid->Cells(0, above) != QStringLiteral("+"))
            --above;
        if (above >= 1) {
            from = above + 1;
        } else {
            int below = row + 1;
            while (below < grid->RowCount() && grid->Cells(0, below) != QStringLiteral("+"))
                ++below;
            if (below < grid->RowCount())
                from = below - 1;
        }
        for (int r = std::min(from, row); r <= std::max(from, row); ++r)
            mark(r);
    } else {
        mark(row);
    }
    s.PagesStale = true;
}

void TWSForm::repeatButtonClicked(int row) {
    TMyAdvStringGrid *grid = CurrentGrid();
    if (!grid || !PostCellToRecord())
        return;
    const bool nextEmptySame = row + 1 < grid->RowCount() &&
                               grid->Cells(4, row + 1) == grid->Cells(4, row) &&
                               grid->Cells(3, row + 1).isEmpty();
    if (grid->Cells(3, row).isEmpty() || nextEmptySame)
        return;
    repeatRow_ = row;
    repeatGrid_ = grid;
    repeatPointerOver_ = true;
    pressNumberButton(grid, row);
    RepeatButTimer->start();
}

void TWSForm::pressNumberButton(TMyAdvStringGrid *grid, int row) {
    if (!grid)
        return;
    if (auto *buttons = dynamic_cast<TOccurrenceButtonDelegate *>(grid->itemDelegateForColumn(2))) {
        buttons->PressedRow = row;
        grid->viewport()->update();
    }
}

// Alt+1 to Alt+9 take private value n, Ctrl+0 and Alt+0 the pick list's;
// Ctrl+1 to Ctrl+9 do nothing here. The key is taken in every case.
bool TWSForm::handleCtrlDigit(QKeyEvent *event) {
    if (editorReadOnly() || lineProtected() || !privateValues_)
        return true;
    const int n = event->key() - Qt::Key_0;
    const bool alt = event->modifiers() & Qt::AltModifier;
    QString value;
    if (n == 0) {
        if (!privateValues_->Choose(value))
            return true;
    } else if (alt) {
        value = privateValues_->Value(n);
    } else {
        return true;
    }
    setEditorText(value);
    if (WSVarPanel->isVisible())
        radioClicked();
    else
        cellEdited();
    return true;
}

bool TWSForm::WSVarEditKeyDown(QKeyEvent *event) {
    if (IsRequestInProgressMy())
        return true;
    TMyAdvStringGrid *grid = CurrentGrid();
    if (!grid)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // An Alt+letter counts by the key's place, whatever the layout.
    const int key = AltLetterKey(event->key(), mods);
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool editable = !editorReadOnly();
    const bool prot = lineProtected();
    // While the prompt is open its list takes the moving keys, Enter and Esc;
    // Enter then goes on as it does without the prompt (Ctrl+Enter inserts
    // an occurrence, Enter moves to the next row).
    if (PromptListKey(this, key, alt) == TPromptKey::Consumed)
        return true;
    // A protected line drops the writing keys before any menu shortcut can
    // write for them (pasting, inserting the record buffer).
    if (prot && (key == Qt::Key_Delete || key == Qt::Key_Insert || key == Qt::Key_Backspace ||
                 (ctrl && (key == Qt::Key_V || key == Qt::Key_X)) || IsPasteKey(key, mods)))
        return true;
    if (handleMenuShortcut(event))
        return true;
    if ((ctrl || alt) && key >= Qt::Key_0 && key <= Qt::Key_9)
        return handleCtrlDigit(event);
    if (toolKey(event))
        return true;
    const int row = grid->Row();
    const int last = grid->RowCount() - 1;
    const auto ctrlEnter = [&] {
        const bool nextEmptySame = row + 1 < grid->RowCount() &&
                                   grid->Cells(4, row + 1) == grid->Cells(4, row) &&
                                   grid->Cells(3, row + 1).isEmpty();
        if (!grid->Cells(2, row).isEmpty() && !grid->Cells(3, row).isEmpty() && !nextEmptySame &&
            PostCellToRecord())
            InsertRepeatAfter(row);
    };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!ctrl)
            GoToRow(std::min(row + 1, last));
        else if (editable)
            ctrlEnter();
        return true;
    case Qt::Key_Escape:
        // The mask edit undoes what was typed since the cell was entered; a
        // cell back at the record's value has nothing left to post.
        if (WSVarMask->isVisible()) {
            if (RestoreMaskValue(WSVarMask)) {
                cellEdited();
                TWsState &s = WsState();
                const int field = FindFieldOccurrence(s.Record, s.Worksheet.Tag(currentLine()),
                                                      currentOccurrence());
                if (grid->Cells(3, grid->Row()) ==
                    (field > 0 ? QString::fromStdString(s.Record[field + 3]) : QString())) {
                    s.CellChanged = false;
                    UpdateEntryState();
                }
            }
            return true;
        }
        if (WsState().CellChanged || WsState().RecordChanged)
            restoreCellFromRecord();
        return true;
    case Qt::Key_PageUp:
        if (alt)
            return false;
        if (ctrl)
            GoToPage(CurrentPage() - 1);
        else
            GoToRow(1);
        return true;
    case Qt::Key_PageDown:
        if (alt)
            return false;
        if (ctrl)
            GoToPage(CurrentPage() + 1);
        else
            GoToRow(last);
        return true;
    // On the first (last) page Ctrl+Home (Ctrl+End) goes on to the editor,
    // as Ctrl+Left does on the first page.
    case Qt::Key_Home:
        if (!ctrl || alt || CurrentPage() == 0)
            return false;
        GoToPage(0);
        return true;
    case Qt::Key_End:
        if (!ctrl || alt || CurrentPage() == WSTabSet->count() - 1)
            return false;
        GoToPage(WSTabSet->count() - 1);
        return true;
    case Qt::Key_Left:
        if (!ctrl || alt || CurrentPage() == 0)
            return false;
        GoToPage(CurrentPage() - 1);
        return true;
    case Qt::Key_Right:
        if (!ctrl || alt)
            return false;
        GoToPage(CurrentPage() + 1);
        return true;
    case Qt::Key_Up:
        if (alt)
            return false;
        GoToRow(std::max(row - 1, 1));
        return true;
    case Qt::Key_Down:
        if (alt)
            return false;
        if (!ctrl)
            GoToRow(std::min(row + 1, last));
        else if (editable)
            ctrlEnter();
        return true;
    case Qt::Key_Insert:
        if (ctrl && !shift) {
            toggleMark(row, false);
            return true;
        }
        if (ctrl && shift) {
            toggleMark(row, true);
            return true;
        }
        return false;
    case Qt::Key_L:
        if (alt && editable && !prot && WSVarEdit->isVisible()) {
            WSVarEdit->insert(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
            cellEdited();
            return true;
        }
        return false;
    case Qt::Key_F4:
        if (alt || !editable || prot)
            return false;
        // The menu of menus; the value chosen through it goes in at the caret.
        if (!WSVarPanel->isVisible() && HasPicker(TPickerKind::UpMenu)) {
            TPickerCall call;
            if (OpenPicker(TPickerKind::UpMenu, call, this) == 1 && WSVarEdit->isVisible() &&
                !call.CurrentValue.empty()) {
                WSVarEdit->insert(utf8ToWide(call.CurrentValue));
                cellEdited();
            }
        }
        return true;
    case Qt::Key_F8:
        openEditorMenu();
        return true;
    case Qt::Key_F12: {
        if (!editable || prot || !WSVarEdit->isVisible())
            return false;
        // A barcode scanned into the barcode dialog goes in at the caret.
        TBarForm bar(this);
        if (ShowModalForKeyboard(&bar, this) == 1) {
            WSVarEdit->insert(FirstTextLine(bar.BarEdit->text()));
            cellEdited();
            GoToRow(std::min(row + 1, last));
        }
        return true;
    }
    case Qt::Key_F6:
    case Qt::Key_F7: {
        if (!editable || prot || WSVarPanel->isVisible())
            return false;
        QLineEdit *edit = WSVarMask->isVisible() ? WSVarMask : WSVarEdit;
        const auto convert = [key](const QString &t) {
            return key == Qt::Key_F6 ? SwitchKeyboardLayout(t) : InvertLetterCase(t);
        };
        const int caret = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            const int start = edit->selectionStart();
            const QString selected = convert(edit->selectedText());
            edit->insert(selected);
            edit->setSelection(start, static_cast<int>(selected.size()));
        } else {
            edit->setText(convert(edit->text()));
            edit->setCursorPosition(caret);
        }
        cellEdited();
        // The user goes on typing in the layout the text was retyped into.
        if (key == Qt::Key_F6)
            activateNextKeyboardLayout();
        return true;
    }
    default:
        break;
    }
    // A character typed on a protected line opens the line's tool instead:
    // its values come only from there (a mask line that only [Main] AdvEntry
    // protects takes it, see TypedCharacterRefused). The rule is the value
    // edit's: a radio button keeps its own Space, as it keeps its clicks.
    const bool onRadioButton = std::find(radio_.buttons.begin(), radio_.buttons.end(),
                                         QApplication::focusWidget()) != radio_.buttons.end();
    if (prot && !onRadioButton && IsTypedCharacter(event->text()) && !ctrl) {
        const int line = currentLine();
        if (!TypedCharacterRefused(line >= 0 && WsState().Worksheet.Protected(line),
                                   WSVarMask->isVisible()))
            return false;
        if (editable && WSVarEdit->isVisible()) {
            if (WSVarBitBtn1->isVisible())
                WSVarBitBtn1Click();
            else if (WSVarBitBtn0->isVisible() && !AdvPromptDockedIn(this))
                WSVarBitBtn0Click();
        }
        return true;
    }
    return false;
}

// The context menu of the cell editor shown (the value edit before the
// radio choice before the mask edit), under it.
void TWSForm::openEditorMenu() {
    QWidget *editor = WSVarEdit->isVisible()    ? static_cast<QWidget *>(WSVarEdit)
                      : WSVarPanel->isVisible() ? WSVarPanel
                                                : static_cast<QWidget *>(WSVarMask);
    if (editor->isVisible())
        emit editor->customContextMenuRequested(QPoint(0, editor->height()));
}

bool TWSForm::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // A press on the page tabs closes the inline prompt before the tab acts,
    // whether or not the page then turns.
    if (watched == WSTabSet) {
        if (type == QEvent::MouseButtonPress && AdvPromptDockedIn(this))
            CloseAdvPanel();
        return QDialog::eventFilter(watched, event);
    }
    // The prompt is placed by the edit and the window's height when it opens:
    // any resize of the page shown (the window made wider, narrower, lower or
    // higher) closes it for the cell, as a resize of the sheet hides the cell
    // editors.
    if (type == QEvent::Resize && AdvPromptDockedIn(this) && watched == CurrentGrid()) {
        CloseAdvPanel();
        return QDialog::eventFilter(watched, event);
    }
    if (watched == WSVarEdit && type == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        ShowClippedTextHint(WSVarEdit, at.x(), at.y(), this);
    }
    // The wheel over the value edit moves to the next or the previous row.
    if (watched == WSVarEdit && type == QEvent::Wheel) {
        if (TMyAdvStringGrid *grid = CurrentGrid(); grid && !IsRequestInProgressMy()) {
            const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
            if (delta < 0)
                GoToRow(std::min(grid->Row() + 1, grid->RowCount() - 1));
            else if (delta > 0)
                GoToRow(std::max(grid->Row() - 1, 1));
        }
        return true;
    }
    if (watched == EditMfn) {
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EditMfnEnter();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (type == QEvent::KeyPress) {
        const bool onRadioButton = std::find(radio_.buttons.begin(), radio_.buttons.end(),
                                             watched) != radio_.buttons.end();
        const bool ours = watched == WSVarEdit || watched == WSVarMask ||
                          std::find(grids_.begin(), grids_.end(), watched) != grids_.end() ||
                          onRadioButton;
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (ours && WSVarEditKeyDown(keyEvent))
            return true;
        // On a radio button Ctrl+Left and Ctrl+Right end here even when they
        // turned no page (Ctrl+Left on the first page): the button would
        // check its neighbour.
        if (onRadioButton && RadioCtrlArrowMy(*keyEvent))
            return true;
        // A Ctrl+Home or Ctrl+End that turned no page moves the caret of the
        // value's edit to the start or the end of the text (Shift selecting
        // up to there), as in a text edit; a line edit leaves them alone.
        if ((watched == WSVarEdit || watched == WSVarMask) &&
            (keyEvent->key() == Qt::Key_Home || keyEvent->key() == Qt::Key_End) &&
            (keyEvent->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) ==
                Qt::ControlModifier) {
            auto *edit = static_cast<QLineEdit *>(watched);
            const bool select = keyEvent->modifiers() & Qt::ShiftModifier;
            if (keyEvent->key() == Qt::Key_Home)
                edit->home(select);
            else
                edit->end(select);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    TMyAdvStringGrid *grid = CurrentGrid();
    if (grid && watched == grid->viewport() && type == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (RepeatButTimer->isActive() && grid == repeatGrid_) {
            const QModelIndex over = grid->indexAt(at);
            repeatPointerOver_ = over.isValid() && over.column() == 2 && over.row() >= 1;
        }
        ShowClippedTextHint(grid, at.x(), at.y(), this);
        // The presses are handled here and never reach the grid, so a move
        // with a button held selects nothing: the current cell changes only
        // by the ways that post the value first.
        if (static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)
            return true;
        return QDialog::eventFilter(watched, event);
    }
    if (grid && watched == grid->viewport() &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (IsRequestInProgressMy())
            return true;
        const QModelIndex index = grid->indexAt(mouse->position().toPoint());
        const int row = index.isValid() ? index.row() : -1;
        const int column = index.isValid() ? index.column() : -1;
        if (row < 1)
            return true;
        if (type == QEvent::MouseButtonDblClick) {
            // The multiple input of the whole field, from the name column of
            // a repeatable line's row by the left button, never on a
            // read-only record.
            if (mouse->button() != Qt::LeftButton || editorReadOnly())
                return true;
            if (!PostCellToRecord()) {
                SetFocusToWS();
                return true;
            }
            if (column == 1 && !grid->Cells(2, row).isEmpty() &&
                (row == grid->Row() || GoToRow(row)))
                MultiRepeatInput();
            return true;
        }
        if (mouse->button() == Qt::LeftButton && column == 0) {
            toggleMark(row, mouse->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (mouse->button() == Qt::LeftButton && column == 2 && !grid->Cells(2, row).isEmpty()) {
            if (row == grid->Row() || GoToRow(row))
                repeatButtonClicked(row);
            return true;
        }
        // The right button makes the row current and opens its editor's menu;
        // the left one makes it current; the others do nothing.
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            return true;
        if ((row == grid->Row() || GoToRow(row)) && mouse->button() == Qt::RightButton)
            openEditorMenu();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TWSForm::keyPressEvent(QKeyEvent *event) {
    // Esc belongs to the cell editor (it takes the record's value back).
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void TWSForm::closeEvent(QCloseEvent *event) {
    if (finished_) {
        event->accept();
        return;
    }
    event->ignore();
    // Without write access there is nothing to save, so nothing to ask.
    if (!WsState().HasChanges() || !WsState().Settings.DbAccess) {
        finish(kWsClosed);
        return;
    }
    const int answer = msgbox::show({MessageCaption(138, false), MessageTable().Message(277),
                                     msgbox::Question, msgbox::Yes | msgbox::No, msgbox::Yes});
    if (answer == msgbox::Yes) {
        // A refused save keeps the window open with the edits.
        EntrySaveToolButtonClick();
    } else {
        finish(kWsExit);
    }
}

// The record editor's way into the subfield editor and the table input: the
// "..." button of an input-mode-5 field (and F2 on it) opens the subfield
// editor on the row's occurrence, F3 on such a field the table input of all
// its occurrences. Both write the working record themselves; the editor then
// shows the field again and checks it with its format control.
#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "worksheet/CellPosting.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/WSForm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kModeSubfields = 5;

// Reads the entry as a number, and a zero result falls back to help context 5301: "120" gives 120,
// "0" gives 5301.
int helpContextOf(const std::string &entry) {
    const int context = StrToIntOrZero(entry);
    return context != 0 ? context : 5301;
}

} // namespace

// The button takes no focus, so a click leaves the focus in the value edit; it stays hidden until
// placeSubfieldButton shows it.
void TWSForm::buildSubfieldButton() {
    WSVarBitBtn1 = new QToolButton(this);
    WSVarBitBtn1->setObjectName(QStringLiteral("WSVarBitBtn1"));
    WSVarBitBtn1->setText(QStringLiteral("..."));
    WSVarBitBtn1->setFocusPolicy(Qt::NoFocus);
    WSVarBitBtn1->hide();
    connect(WSVarBitBtn1, &QToolButton::clicked, this, &TWSForm::WSVarBitBtn1Click);
}

// Gives false when there is no current line (-1) as well as for any mode other than 5.
bool TWSForm::subfieldLine() const {
    const int line = currentLine();
    return line >= 0 && WsState().Worksheet.InputMode(line) == kModeSubfields;
}

// The "..." button takes the right end of the value edit of a mode-5 line.
void TWSForm::placeSubfieldButton() {
    // Hiding first means any line that fails a test below ends up with no button.
    WSVarBitBtn1->hide();
    if (!subfieldLine() || !WSVarEdit->isVisible() || !HasPicker(TPickerKind::SubfieldEditor))
        return;
    QRect rect = WSVarEdit->geometry();
    // The button is the edit's height plus 2, but at most half the edit's width: a 300×20 edit
    // gives 22, and a 30×20 edit gives 15.
    const int width = std::min(rect.height() + 2, rect.width() / 2);
    WSVarEdit->setGeometry(rect.adjusted(0, 0, -width, 0));
    // With the edit at left 0 and 300 wide, right() is 299, so the button covers 278..299 and the
    // edit shrinks to 278.
    WSVarBitBtn1->setGeometry(rect.right() - width + 1, rect.top(), width, rect.height());
    WSVarBitBtn1->show();
    WSVarBitBtn1->raise();
}

// Returns true when it has consumed the key, and only ever acts on a mode-5 line.
bool TWSForm::subfieldKeyDown(QKeyEvent *event) {
    if (!subfieldLine())
        return false;
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Plain means neither Ctrl nor Alt; F2 still accepts Shift, and F3 refuses it.
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier));
    if (key == Qt::Key_F2 && plain && WSVarBitBtn1->isVisible()) {
        WSVarBitBtn1Click();
        return true;
    }
    if (key == Qt::Key_F3 && plain && !(mods & Qt::ShiftModifier) &&
        HasPicker(TPickerKind::TableInput)) {
        TableInputForCurrentField();
        return true;
    }
    // A character typed into the empty value edit opens the subfield editor,
    // which types it into its first row.
    const QString text = event->text();
    // Codes below 32 are control characters and pass through to the edit.
    if (!(mods & Qt::AltModifier) && text.size() == 1 && text[0].unicode() >= 32 &&
        WSVarBitBtn1->isVisible() && WSVarEdit->isVisible() && WSVarEdit->text().isEmpty() &&
        !editorReadOnly() && !lineProtected()) {
        // The key is set only for the length of the click, so that call.PendingKey carries it;
        // clearing it afterwards keeps later clicks from typing it again.
        pendingSubfieldKey_ = text[0].unicode();
        WSVarBitBtn1Click();
        pendingSubfieldKey_ = 0;
        return true;
    }
    return false;
}

void TWSForm::WSVarBitBtn1Click() {
    // Nothing opens while a request runs, on a read-only editor, off a mode-5 line, or when
    // posting the cell fails.
    if (IsRequestInProgressMy() || editorReadOnly() || !subfieldLine() || !PostCellToRecord())
        return;
    TMyAdvStringGrid *grid = CurrentGrid();
    TWsState &s = WsState();
    const int line = currentLine();
    const int row = grid->Row();
    const QString number = grid->Cells(2, row);
    // An empty occurrence number counts as 1 and gives kind 0; "1" gives kind 2, and any other
    // number gives kind 3.
    const int occurrence = number.isEmpty() ? 1 : number.toInt();
    TPickerCall call;
    call.Caption = MessageTable().Message(299) + QStringLiteral(": \"") +
                   AnsiToWide(s.Worksheet.Entry(line, 1)) + QStringLiteral("\" (повторение-") +
                   QString::number(occurrence) + QStringLiteral(")");
    call.SubWorksheet = s.Worksheet.Entry(line, 5);
    call.FieldTag = s.Worksheet.Tag(line);
    call.Occurrence = occurrence;
    call.OccurrenceKind = number.isEmpty() ? 0 : (occurrence == 1 ? 2 : 3);
    call.Database = s.CurrentDatabase;
    call.HelpContext = helpContextOf(s.Worksheet.Entry(line, 3));
    call.PendingKey = pendingSubfieldKey_;
    // Only a return of 1 reloads and checks the field. A refused value reopens the editor with
    // navigation and the pending key cleared, so it neither moves nor retypes.
    while (OpenPicker(TPickerKind::SubfieldEditor, call, this) == 1) {
        ReloadCellFromRecord();
        // The cell now matches the record, so it is no longer marked as edited.
        s.CellChanged = false;
        s.RecordChanged = true;
        WSVarEdit->setText(grid->Cells(3, row));
        UpdateEntryState();
        if (ValidateFieldValue(s.Worksheet.Entry(line, 6), grid->Cells(3, row), s.Record,
                               s.CurrentDatabase))
            break;
        call.NavigationRequest = 0;
        call.PendingKey = 0;
    }
    WSVarEdit->setFocus();
    // The next or previous occurrence's editor opens on its row.
    if (call.NavigationRequest == 1 || call.NavigationRequest == 2) {
        bool moved = false;
        if (call.NavigationRequest == 1) {
            // A previous occurrence is taken only below the grid's first row.
            moved = row > 1 && GoToRow(row - 1);
        } else if (row + 1 < grid->RowCount() && grid->Cells(4, row + 1) == grid->Cells(4, row) &&
                   grid->Cells(2, row + 1).toInt() > occurrence) {
            moved = GoToRow(row + 1);
        } else {
            InsertRepeatAfter(row);
            moved = grid->Row() != row;
        }
        if (moved)
            QTimer::singleShot(100, this, [this] {
                if (isVisible() && subfieldLine())
                    WSVarBitBtn1Click();
            });
    }
}

void TWSForm::TableInputForCurrentField() {
    if (IsRequestInProgressMy() || editorReadOnly() || !subfieldLine())
        return;
    TMyAdvStringGrid *grid = CurrentGrid();
    TWsState &s = WsState();
    const int line = currentLine();
    // The field's first occurrence becomes current and is written first.
    int first = grid->Row();
    // The walk goes upward while column 4 matches: with rows 4 to 6 on one line and row 6 current,
    // first becomes 4.
    while (first > 1 && grid->Cells(4, first - 1) == grid->Cells(4, grid->Row()))
        --first;
    if ((first != grid->Row() && !GoToRow(first)) || !PostCellToRecord())
        return;
    TPickerCall call;
    call.Caption = MessageTable().Message(299) + QStringLiteral(":  \"") +
                   AnsiToWide(s.Worksheet.Entry(line, 1)) + QStringLiteral("\"");
    call.InputParam = s.Worksheet.Entry(line, 5);
    call.FieldTag = s.Worksheet.Tag(line);
    call.Database = s.CurrentDatabase;
    call.HelpContext = helpContextOf(s.Worksheet.Entry(line, 3));
    // After a refused value, a return other than 1 does not end the loop; the page is refilled and
    // the field is checked again.
    bool refused = false;
    for (;;) {
        if (OpenPicker(TPickerKind::TableInput, call, this) != 1 && !refused)
            break;
        // The table has written the record itself, so the page is rebuilt from the record.
        FillWorksheetPage(CurrentPage());
        if (first != grid->Row())
            GoToRow(first);
        s.CellChanged = false;
        s.RecordChanged = true;
        WSVarEdit->setText(grid->Cells(3, first));
        UpdateEntryState();
        refused = !ValidateFieldValue(s.Worksheet.Entry(line, 6), grid->Cells(3, first), s.Record,
                                      s.CurrentDatabase);
        if (!refused)
            break;
    }
    // The field's last occurrence becomes current.
    int last = first;
    // The walk goes down from the first occurrence over rows with the same line in column 4.
    while (last + 1 < grid->RowCount() && grid->Cells(4, last + 1) == grid->Cells(4, first))
        ++last;
    if (last != grid->Row())
        GoToRow(last);
}

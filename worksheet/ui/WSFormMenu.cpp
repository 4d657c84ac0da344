// The record editor window's context menu: its preparation for the value
// editor shown (the record editor's own, or the subfield editor's or the
// table input's while their window is shown), the commands that hand a key to
// an editor, the clipboard commands on the edit control, the marks of the
// "mark" command, and the commands on marked fields and the field buffer.
#include "worksheet/ui/WSForm.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "worksheet/EntryMenu.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/RecBufForm.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>

namespace {

// A message reference of the menu's captions, replaced when the table has the line.
QString menuCaption(int n) {
    // Returns the "@n" text when n is outside 1..Count()-1, so an unread or shorter message table
    // leaves a reference such as "@897" in place, which applyDisplaySettings later turns into the
    // message once the table has that line.
    return n > 0 && n < MessageTable().Count() ? MessageTable().Message(n)
                                               : QStringLiteral("@%1").arg(n);
}

// Looks each name up among the form's child widgets; a name with no matching child counts as not
// shown, and one visible match is enough for true.
bool anyShown(const QWidget *form, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (const auto *w = form->findChild<QWidget *>(QString::fromLatin1(name));
            w && w->isVisible())
            return true;
    return false;
}

} // namespace

// The order of the item calls is the order of the menu, and each action is stored in its member
// pointer so that EntryPopupMenuPopup can enable it and handleMenuShortcut can trigger it.
void TWSForm::buildEntryMenu() {
    EntryPopupMenu = new QMenu(this);
    EntryPopupMenu->setObjectName(QStringLiteral("EntryPopupMenu"));
    // Adds one action under its object name; a null handler leaves the action unconnected, and an
    // empty key sequence leaves no shortcut beside the caption.
    const auto item = [this](QAction *&target, const char *name, const QString &caption,
                             void (TWSForm::*handler)(), const QKeySequence &keys = {}) {
        target = EntryPopupMenu->addAction(caption);
        target->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty()) {
            // Shown beside the caption; the key itself goes to the key handler.
            target->setShortcut(keys);
            // With a widget shortcut the keys work only while the menu itself has focus, so F1 to
            // F4 typed in a value editor are not taken by the menu.
            target->setShortcutContext(Qt::WidgetShortcut);
        }
        if (handler)
            connect(target, &QAction::triggered, this, handler);
    };
    item(EntryHelpMenuItem, "EntryHelpMenuItem", menuCaption(58), nullptr, Qt::Key_F1);
    // The program has no help file to open.
    EntryHelpMenuItem->setVisible(false);
    item(EntryToolMenuItem, "EntryToolMenuItem", menuCaption(897), &TWSForm::EntryToolMenuItemClick,
         Qt::Key_F2);
    item(EntryMultiMenuItem, "EntryMultiMenuItem", menuCaption(898),
         &TWSForm::EntryMultiMenuItemClick, Qt::Key_F3);
    item(EntryUpMnuMenuItem, "EntryUpMnuMenuItem", menuCaption(939),
         &TWSForm::EntryUpMnuMenuItemClick, Qt::Key_F4);
    item(EntryRepeatMenuItem, "EntryRepeatMenuItem", menuCaption(900),
         &TWSForm::EntryRepeatMenuItemClick);
    EntryPopupMenu->addSeparator();
    item(EntryCopyMenuItem, "EntryCopyMenuItem", menuCaption(397),
         &TWSForm::EntryCopyMenuItemClick);
    item(EntryCutMenuItem, "EntryCutMenuItem", menuCaption(901), &TWSForm::EntryCutMenuItemClick);
    item(EntryDeleteMenuItem, "EntryDeleteMenuItem", menuCaption(273),
         &TWSForm::EntryDeleteMenuItemClick);
    item(EntryMrkMenuItem, "EntryMrkMenuItem", QStringLiteral("Выделить..."),
         &TWSForm::EntryMrkMenuItemClick);
    item(EntryCopyAllMenuItem, "EntryCopyAllMenuItem", menuCaption(902),
         &TWSForm::EntryCopyAllMenuItemClick);
    item(EntryCutAllMenuItem, "EntryCutAllMenuItem", menuCaption(903),
         &TWSForm::EntryCutAllMenuItemClick);
    item(EntryDeleteAllMenuItem, "EntryDeleteAllMenuItem", menuCaption(904),
         &TWSForm::EntryDeleteAllMenuItemClick);
    item(EntryInsertMenuItem, "EntryInsertMenuItem", menuCaption(594),
         &TWSForm::EntryInsertMenuItemClick);
    EntryPopupMenu->addSeparator();
    item(EntryCopyMarkedFieldsMenuItem, "EntryCopyMarkedFieldsMenuItem", menuCaption(1271),
         &TWSForm::EntryCopyMarkedFieldsMenuItemClick);
    item(EntryDeleteMarkedFieldsMenuItem, "EntryDeleteMarkedFieldsMenuItem", menuCaption(1272),
         &TWSForm::EntryDeleteMarkedFieldsMenuItemClick);
    item(EntryUnselectMarkedFieldsMenuItem, "EntryUnselectMarkedFieldsMenuItem", menuCaption(957),
         &TWSForm::EntryUnselectMarkedFieldsMenuItemClick);
    EntryPopupMenu->addSeparator();
    item(EntryCopyRecBufMenuItem, "EntryCopyRecBufMenuItem", menuCaption(1007),
         &TWSForm::EntryCopyRecBufMenuItemClick);
    item(EntryShowRecBufMenuItem, "EntryShowRecBufMenuItem", menuCaption(1008),
         &TWSForm::EntryShowRecBufMenuItemClick);
    item(EntryInsertRecBufMenuItem, "EntryInsertRecBufMenuItem", menuCaption(1009),
         &TWSForm::EntryInsertRecBufMenuItemClick);
    EntryPopupMenu->addSeparator();
    EntryPopupMenu->addSeparator();
    item(EntryFreeMenuItem, "EntryFreeMenuItem", menuCaption(831),
         &TWSForm::EntryFreeMenuItemClick);

    // The text edit, the mask edit and the radio panel all open the same menu; the lambda keeps
    // which of them asked, so both the preparation and the popup position use that widget.
    for (QWidget *editor :
         {static_cast<QWidget *>(WSVarEdit), static_cast<QWidget *>(WSVarMask), WSVarPanel}) {
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QWidget::customContextMenuRequested, this,
                [this, editor](const QPoint &at) {
                    // While a server request is running, no menu opens at all.
                    if (IsRequestInProgressMy())
                        return;
                    // Enabling is worked out again on every opening, from the state at the moment
                    // of the click.
                    EntryPopupMenuPopup(editor);
                    EntryPopupMenu->popup(editor->mapToGlobal(at));
                });
    }
}

// Both pointers are kept exactly as given and either may be null; EntryPopupMenuPopup then passes
// over a null one.
void TWSForm::SetMenuClients(TEntryMenuClient *tableInput, TEntryMenuClient *subfieldEditor) {
    tableMenuClient_ = tableInput;
    subfieldMenuClient_ = subfieldEditor;
}

void TWSForm::EntryPopupMenuPopup(QWidget *component) {
    const TWsState &s = WsState();
    // The table input wins over the subfield editor when both report an active menu; when neither
    // does, the menu serves the record editor's own controls.
    TEntryMenuClient *client = tableMenuClient_ && tableMenuClient_->MenuActive() ? tableMenuClient_
                               : subfieldMenuClient_ && subfieldMenuClient_->MenuActive()
                                   ? subfieldMenuClient_
                                   : nullptr;
    TEntryMenuInput in;
    QLineEdit *edit = nullptr;
    const int line = currentLine();
    if (client) {
        in.situation = client->MenuSituation();
        edit = client->MenuEditControl();
        // The AdvEntry setting makes the line protected for the menu whatever the client itself
        // reports.
        in.protectedLine = s.Settings.AdvEntry || client->MenuLineProtected();
        in.toolShown = client->MenuToolShown();
    } else {
        // The situation follows the visible control: the mask first, then the radio panel, else
        // the text edit. A radio panel has no line edit, so edit stays null.
        in.situation = WSVarMask->isVisible()    ? kMenuRecordMask
                       : WSVarPanel->isVisible() ? kMenuRecordRadio
                                                 : kMenuRecordText;
        edit = in.situation == kMenuRecordMask   ? WSVarMask
               : in.situation == kMenuRecordText ? WSVarEdit
                                                 : nullptr;
        in.protectedLine = lineProtected();
        in.readOnly = editorReadOnly();
        in.toolShown = anyShown(this, {"WSVarBitBtn0", "WSVarBitBtn1", "WSVarBitBtn2"});
        in.multiShown = anyShown(this, {"WSVarBitBtn0", "WSVarBitBtn1"});
        if (const TMyAdvStringGrid *grid = CurrentGrid(); grid && grid->Row() >= 1) {
            const int row = grid->Row();
            in.hasOccurrence = !grid->Cells(2, row).isEmpty();
            in.repeatRule =
                in.hasOccurrence && !grid->Cells(3, row).isEmpty() &&
                (row == grid->RowCount() - 1 || grid->Cells(4, row + 1) != grid->Cells(4, row) ||
                 !grid->Cells(3, row + 1).isEmpty());
        }
        in.recordState = s.RecordState;
        in.bufferNotEmpty = RecordBufferHasFields();
        // Editing needs database access, access level 0, and a record that exists or is new with
        // defaults or content.
        in.editingAllowed =
            s.Settings.DbAccess && s.Settings.AccessLevel == 0 &&
            (s.RecordState == kRecordExisting || s.RecordState == kRecordNewDefaults ||
             s.RecordState == kRecordNewContent);
        in.marksNotEmpty = !s.MarkedFields.IsEmpty();
    }
    // A line edit the menu was opened from overrides the edit chosen by the situation; the radio
    // panel is not a QLineEdit, so the situation's choice stands for it.
    if (auto *given = qobject_cast<QLineEdit *>(component))
        edit = given;
    // menuComponent_ and EntryMenuSituation keep the target after the menu closes: the clipboard
    // commands act on the first, and the key commands route by the second.
    menuComponent_ = edit;
    EntryMenuSituation = in.situation;
    in.selection = edit && edit->hasSelectedText();
    in.text = edit && !edit->text().isEmpty();
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    in.clipboardText = clip && clip->hasText();
    bool pictureLine = false;
    // For the record's own line, a picture line has input mode 12 and a fifth entry whose text
    // before the first comma is exactly "3". "3,x" and a bare "3" qualify, while "31,x" does not.
    if (client)
        pictureLine = client->MenuPictureLine();
    else if (line >= 0)
        pictureLine =
            s.Worksheet.InputMode(line) == 12 &&
            s.Worksheet.Entry(line, 5).substr(0, s.Worksheet.Entry(line, 5).find(',')) == "3";
    // Pasting a picture needs an image on the clipboard and a picture line. menuPictureLine_ keeps
    // the line kind even when no image is present, for EntryInsertMenuItemClick.
    in.picture = clip && clip->hasImage() && pictureLine;
    menuPictureLine_ = pictureLine;

    // EntryMenuEnabling turns the collected input into one flag per item; the table pairs the 19
    // actions with their flags. The help item is not among them.
    const TEntryMenuEnabled e = EntryMenuEnabling(in);
    const std::pair<QAction *, bool> items[] = {
        {EntryToolMenuItem, e.tool},
        {EntryMultiMenuItem, e.multi},
        {EntryUpMnuMenuItem, e.upMenu},
        {EntryRepeatMenuItem, e.repeat},
        {EntryCopyMenuItem, e.copy},
        {EntryCutMenuItem, e.cut},
        {EntryDeleteMenuItem, e.del},
        {EntryMrkMenuItem, e.mark},
        {EntryCopyAllMenuItem, e.copyAll},
        {EntryCutAllMenuItem, e.cutAll},
        {EntryDeleteAllMenuItem, e.deleteAll},
        {EntryInsertMenuItem, e.insert},
        {EntryFreeMenuItem, e.free},
        {EntryCopyMarkedFieldsMenuItem, e.copyMarked},
        {EntryDeleteMarkedFieldsMenuItem, e.deleteMarked},
        {EntryUnselectMarkedFieldsMenuItem, e.unselectMarked},
        {EntryCopyRecBufMenuItem, e.copyRecBuf},
        {EntryShowRecBufMenuItem, e.showRecBuf},
        {EntryInsertRecBufMenuItem, e.insertRecBuf},
    };
    for (const auto &[action, enabled] : items)
        action->setEnabled(enabled);
    // The marks come from the value-choice window.
    EntryMrkMenuItem->setVisible(HasPicker(TPickerKind::ValueChoice));
}

// Both checks are needed because the mark item can be enabled yet hidden when no value-choice
// window exists; a hidden or disabled item does nothing.
void TWSForm::clickIfEnabled(QAction *item) {
    if (item->isEnabled() && item->isVisible())
        item->trigger();
}

// Returns true whenever the key maps to an item, even a disabled one, so the key is consumed. The
// menu is prepared for the mask or text edit first, so the enabling and menuComponent_ are current
// before the item fires.
bool TWSForm::handleMenuShortcut(QKeyEvent *event) {
    const int key = event->key();
    // Only Ctrl, Shift and Alt are compared; Meta or the keypad flag do not stop a match.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    QAction *item = nullptr;
    // Shift+Insert pastes into the value edit with Ctrl held too; only
    // outside it does Ctrl+Shift+Insert mark a range of rows.
    if (key == Qt::Key_Insert && mods == (Qt::ControlModifier | Qt::ShiftModifier) &&
        WSVarEdit->isVisible()) {
        item = EntryInsertMenuItem;
    } else if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        // The buffer goes into an editable record only (the key handler has
        // already dropped the key on a protected line).
        item = key == Qt::Key_C                        ? EntryCopyRecBufMenuItem
               : key == Qt::Key_S                      ? EntryShowRecBufMenuItem
               : key == Qt::Key_V && !editorReadOnly() ? EntryInsertRecBufMenuItem
                                                       : nullptr;
    } else if ((mods == Qt::ShiftModifier && key == Qt::Key_Insert) ||
               (mods == Qt::ControlModifier && key == Qt::Key_V) ||
               IsPasteKey(key, event->modifiers())) {
        item = EntryInsertMenuItem;
    }
    if (!item)
        return false;
    QWidget *component = WSVarMask->isVisible() ? static_cast<QWidget *>(WSVarMask) : WSVarEdit;
    EntryPopupMenuPopup(component);
    clickIfEnabled(item);
    return true;
}

// Builds a synthetic key press and routes it by the remembered situation: record situations
// (kMenuRecordMask and above) go to the record editor's key handler, and subfield situations go to
// the subfield client if there is one. Any lower situation gets nothing. Only Alt+0 carries a
// text, "0".
void TWSForm::sendKeyToSituation(int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers,
                    key == Qt::Key_0 ? QStringLiteral("0") : QString());
    if (EntryMenuSituation >= kMenuRecordMask)
        WSVarEditKeyDown(&event);
    else if (EntryMenuSituation >= kMenuSubfieldMask && subfieldMenuClient_)
        subfieldMenuClient_->MenuKeyDown(&event);
}

// F2, F3, F4 and Ctrl+Down are sent only in text situations, where the editor's key handler gives
// them their meaning.
void TWSForm::EntryToolMenuItemClick() {
    if (EntryMenuSituation == kMenuSubfieldText || EntryMenuSituation == kMenuRecordText)
        sendKeyToSituation(Qt::Key_F2, Qt::NoModifier);
}

void TWSForm::EntryMultiMenuItemClick() {
    if (EntryMenuSituation == kMenuRecordText)
        sendKeyToSituation(Qt::Key_F3, Qt::NoModifier);
}

void TWSForm::EntryUpMnuMenuItemClick() {
    if (EntryMenuSituation == kMenuSubfieldText || EntryMenuSituation == kMenuRecordText)
        sendKeyToSituation(Qt::Key_F4, Qt::NoModifier);
}

void TWSForm::EntryRepeatMenuItemClick() {
    if (EntryMenuSituation == kMenuRecordText)
        sendKeyToSituation(Qt::Key_Down, Qt::ControlModifier);
}

void TWSForm::EntryFreeMenuItemClick() {
    sendKeyToSituation(Qt::Key_0, Qt::AltModifier);
}

void TWSForm::EntryCopyMenuItemClick() {
    if (auto *edit = qobject_cast<QLineEdit *>(menuComponent_))
        edit->copy();
}

void TWSForm::EntryCutMenuItemClick() {
    if (auto *edit = qobject_cast<QLineEdit *>(menuComponent_))
        edit->cut();
}

// Delete is sent as a real key press, so the widget removes the selection, or the character after
// the caret, just as a typed Delete would.
void TWSForm::EntryDeleteMenuItemClick() {
    if (!menuComponent_)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(menuComponent_, &press);
}

void TWSForm::EntryCopyAllMenuItemClick() {
    auto *edit = qobject_cast<QLineEdit *>(menuComponent_);
    if (!edit)
        return;
    // selectAll moves the caret to the end, so the caret is saved first and put back after the
    // selection is dropped.
    const int caret = edit->cursorPosition();
    edit->selectAll();
    edit->copy();
    edit->deselect();
    edit->setCursorPosition(caret);
}

void TWSForm::EntryCutAllMenuItemClick() {
    if (auto *edit = qobject_cast<QLineEdit *>(menuComponent_)) {
        edit->selectAll();
        edit->cut();
    }
}

void TWSForm::EntryDeleteAllMenuItemClick() {
    if (auto *edit = qobject_cast<QLineEdit *>(menuComponent_)) {
        edit->selectAll();
        edit->del();
    }
}

void TWSForm::EntryInsertMenuItemClick() {
    auto *edit = qobject_cast<QLineEdit *>(menuComponent_);
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    if (!edit || !clip)
        return;
    // A picture goes into a picture line (of the editor the menu was prepared
    // for); any other line takes the text.
    if (clip->hasImage() && (menuPictureLine_ || !clip->hasText())) {
        const QImage picture = qvariant_cast<QImage>(clip->imageData());
        const QString fileName = PastedPictureFileName();
        // The folder is made first, since saving into a missing directory fails. The image is
        // written as BMP, read back, and its bytes are URL-encoded to replace the whole value; any
        // failure on the way leaves the line unchanged.
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        QFile file(fileName);
        if (picture.isNull() || !picture.save(fileName, "BMP") || !file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        edit->selectAll();
        edit->insert(
            QString::fromLatin1(UrlEncodeText(std::string_view(bytes.constData(), bytes.size()))));
        // The picture is a value the line takes, as its tool's value is: a
        // protected picture line keeps it when the cell is posted.
        if (edit == WSVarEdit)
            cellEdited();
        return;
    }
    // Only the first line of the clipboard text is inserted, in place of the selection;
    // "abc\r\ndef" inserts "abc".
    QString text = clip->text();
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (end >= 0)
        text.truncate(end);
    edit->insert(text);
}

// The code chosen in the value-choice window gives an opening mark and a closing mark that wrap
// the selected text; with no selection the pair is inserted at the caret.
void TWSForm::EntryMrkMenuItemClick() {
    auto *edit = qobject_cast<QLineEdit *>(menuComponent_);
    if (!edit)
        return;
    TPickerCall call;
    call.Caption = QStringLiteral("Команды контекстного выделения");
    call.InputMode = 1;
    call.InputParam = WorkstationIni().ReadString("MAIN", "KvornMrkMnu", "KvornMrk.mnu");
    // The value-choice window answers the chosen code in CurrentValue.
    if (OpenPicker(TPickerKind::ValueChoice, call, this) != 1)
        return;
    QString opening, closing;
    if (!MarksOfMenuValue(utf8ToWide(call.CurrentValue), opening, closing))
        return;
    edit->insert(opening + edit->selectedText() + closing);
}

// Builds a new record from the marks in their order, each added as a new field with its tag. A
// mark whose occurrence is no longer in the record adds an empty value; the result is then loaded
// into the buffer window.
void TWSForm::EntryCopyMarkedFieldsMenuItemClick() {
    const TWsState &s = WsState();
    TStringList scratch;
    InitNewRecord(scratch);
    for (const auto &mark : s.MarkedFields) {
        // These are the values used when ParseMarkKey leaves the variables unchanged.
        int tag = 0, occurrence = 1;
        ParseMarkKey(mark.text, tag, occurrence);
        const int n = FindFieldOccurrence(s.Record, tag, occurrence);
        AddField(scratch, tag, -1, n > 0 ? GetFieldValue(s.Record, n, "") : std::string());
    }
    RecBufForm()->LoadFromRecord(scratch);
}

// Rebuilds the worksheet after the record changed underneath it, then puts the caret back on the
// same row's value column if that row still exists. placing_ is set only around that move.
void TWSForm::rebuildAfterRecordChange(int row) {
    TWsState &s = WsState();
    RefreshWorksheet();
    s.RecordChanged = true;
    UpdateEntryState();
    if (TMyAdvStringGrid *grid = CurrentGrid(); grid && row >= 1 && row < grid->RowCount()) {
        placing_ = true;
        grid->setCurrentCell(row, 3);
        placing_ = false;
    }
    // After the editor is placed, the cell is marked changed and posted, and a display refresh is
    // scheduled through the 300 ms timer.
    placeCellEditor();
    s.CellChanged = true;
    PostCellToRecord();
    StartDisplayTimer();
}

// The current cell is posted first so an edit in progress goes into the record; if posting fails,
// focus returns to the worksheet and nothing is deleted.
void TWSForm::EntryDeleteMarkedFieldsMenuItemClick() {
    if (!PostCellToRecord()) {
        SetFocusToWS();
        return;
    }
    TWsState &s = WsState();
    for (const auto &mark : s.MarkedFields) {
        int tag = 0, occurrence = 1;
        ParseMarkKey(mark.text, tag, occurrence);
        const int n = FindFieldOccurrence(s.Record, tag, occurrence);
        // Fields are emptied rather than removed inside the loop, so field numbers found for later
        // marks still point at the same fields; CleanRecordFields then runs over the emptied
        // record.
        if (n > 0)
            ReplaceFieldValue(s.Record, n, std::string());
    }
    CleanRecordFields(s.Record);
    s.MarkedFields.Clear();
    const TMyAdvStringGrid *grid = CurrentGrid();
    rebuildAfterRecordChange(grid ? grid->Row() : -1);
}

// Only the current page is redrawn now; PagesStale records that the other pages still show the old
// marks.
void TWSForm::EntryUnselectMarkedFieldsMenuItemClick() {
    TWsState &s = WsState();
    s.MarkedFields.Clear();
    FillWorksheetPage(CurrentPage());
    s.PagesStale = true;
}

void TWSForm::EntryCopyRecBufMenuItemClick() {
    RecBufForm()->LoadFromRecord(WsState().Record);
}

void TWSForm::EntryShowRecBufMenuItemClick() {
    // The current cell is posted first, so the buffer is shown only once the record holds the
    // latest edit.
    if (!PostCellToRecord()) {
        SetFocusToWS();
        return;
    }
    TRecBufForm *buffer = RecBufForm();
    buffer->show();
    buffer->raise();
}

void TWSForm::EntryInsertRecBufMenuItemClick() {
    if (!PostCellToRecord()) {
        SetFocusToWS();
        return;
    }
    const QString caption = MessageTable().Message(138);
    const QString subject = menuCaption(1009) + QStringLiteral(" - ");
    // The question defaults to No, so only an explicit Yes inserts the buffer's fields into the
    // record, rebuilds the worksheet on the current row, and reports completion.
    if (msgbox::question(caption, subject + menuCaption(440), msgbox::No) != msgbox::Yes)
        return;
    RecBufForm()->InsertIntoRecord(WsState().Record);
    const TMyAdvStringGrid *grid = CurrentGrid();
    rebuildAfterRecordChange(grid ? grid->Row() : -1);
    msgbox::information(caption, subject + menuCaption(811));
}

/*
 * Opens a subfield row's value tool by input mode and returns the chosen text in UTF-8, and holds
 * the inline-prompt helpers that the subfield editor and the table input share. RunSubfieldTool
 * and RunMultiRowTool first resolve mode 17 through FollowInputModeFormat and stop at mode 14,
 * handing its parameter back. They then fill a TPickerCall and open a picker or a file chooser,
 * where a result of 1 means OK. The multi-choice menu and tree pickers and the file choosers
 * answer in 8-bit text, which AnsiToUtf8Text converts. The prompt functions lend the
 * AdvEntryForm's mode page to a panel and keep that form's InlineDocked, InlineHost and
 * InlineClosed in step.
 */
#include "worksheet/ui/SubfieldTools.h"

#include "common/Codecs.h"
#include "entry/ValueChoice.h"
#include "worksheet/SubfieldEditing.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/ValueTools.h"
#include "worksheet/ui/WSForm.h"

#include "controls/MyAdvStringGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Any non-empty result format (entry 9) allows several values; an empty one means a single value.
bool multipleChoice(const std::string &resultFormat) {
    return !resultFormat.empty();
}

// Mode 17: the tool the row's format names, as the record editor follows it.
// The table input asks the record editor's format, which allows 1-6, 8 and
// 10-16 (5 and 16 then open nothing there) and opens nothing for an answer
// without a ","; the subfield editor allows 1-16 without 5, 7 and 9 and takes
// such an answer as the mode alone. False when nothing opens.
bool resolveModeFormat(const TSubfieldToolRequest &request, bool table, int &mode,
                       std::string &parameter) {
    // The field value goes in as Mode17Value, and Mode17ByRecordEditor selects the record editor's
    // rules for the table input; the mode and parameter it sets are what the caller then switches
    // on.
    TValueToolCall call;
    call.Record = &request.Record;
    call.Database = request.Database;
    call.Mode17Value = request.FieldValue;
    call.Mode17ByRecordEditor = table;
    return FollowInputModeFormat(call, mode, parameter);
}

// This is the common part of every picker call; each mode adds its own fields to it.
TPickerCall baseCall(const TSubfieldToolRequest &request, int mode, const std::string &parameter) {
    TPickerCall call;
    call.Caption = request.Caption;
    call.InputMode = mode;
    call.InputParam = parameter;
    return call;
}

} // namespace

bool SubfieldRowHasTool(int mode, const std::string &resultFormat, bool table) {
    // Mode 14 calls the plug-in function; the table input has no server file list.
    if (mode == 14)
        return true;
    if (mode == 16 && table)
        return false;
    // Every other mode depends on HasValueTool for this mode and result format.
    return HasValueTool(mode, resultFormat);
}

bool RunSubfieldTool(const TSubfieldToolRequest &request, QWidget *owner, bool table,
                     std::string &value, std::optional<std::string> *pluginParameter) {
    // These are copies, because mode 17 replaces both with the tool its format names.
    int mode = request.Mode;
    std::string parameter = request.Parameter;
    if (mode == 17 && !resolveModeFormat(request, table, mode, parameter))
        return false;
    // Mode 14 opens nothing here. Its parameter, possibly taken from a mode-17 format, goes back
    // for the caller's plug-in call, and returning false leaves value unchanged.
    if (mode == 14) {
        if (pluginParameter)
            *pluginParameter = parameter;
        return false;
    }
    const std::string &resultFormat = request.ResultFormat;
    const bool multiple = multipleChoice(resultFormat);
    TPickerCall call = baseCall(request, mode, parameter);
    // Takes the first selected item as the value, converting it to UTF-8 when eightBit is set. It
    // returns false when nothing was selected, even after OK.
    const auto itemZero = [&call](bool eightBit, std::string &out) {
        if (call.SelectedValues.empty())
            return false;
        out = eightBit ? AnsiToUtf8Text(call.SelectedValues[0]) : call.SelectedValues[0];
        return true;
    };
    switch (mode) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 15:
        // Nothing opens when SeveralValuesHaveNoTool reports no library tool for this mode and
        // result format.
        if (SeveralValuesHaveNoTool(mode, resultFormat, TToolEditor::Library))
            return false;
        if (multiple) {
            // Mode 2 opens the multi-term picker, mode 6 the multi-tree picker, and modes 1, 3 and
            // 15 the multi-menu; only mode 2's answer is already UTF-8.
            const TPickerKind kind = mode == 2   ? TPickerKind::MultiTerm
                                     : mode == 6 ? TPickerKind::MultiTree
                                                 : TPickerKind::MultiMenu;
            call.ResultFormat = resultFormat;
            return OpenPicker(kind, call, owner) == 1 && itemZero(mode != 2, value);
        }
        // A single value goes through the value-choice window, seeded with the editor's text and
        // read back from the same field.
        call.CurrentValue = request.CurrentValue;
        if (OpenPicker(TPickerKind::ValueChoice, call, owner) != 1)
            return false;
        value = call.CurrentValue;
        return true;
    case 4:
        // Mode 4 passes its text in, and reads it back, through AdvMemo instead of CurrentValue.
        call.InputMode = 4;
        call.AdvMemo = request.CurrentValue;
        call.ResultFormat = resultFormat;
        call.AllowMultiple = multiple;
        if (OpenPicker(TPickerKind::ValueChoice, call, owner) != 1)
            return false;
        value = call.AdvMemo;
        return true;
    case 8:
        call.ResultFormat = resultFormat;
        call.AllowMultiple = multiple;
        call.CurrentValue = request.CurrentValue;
        if (OpenPicker(TPickerKind::ExternalInput, call, owner) != 1)
            return false;
        value = call.CurrentValue;
        return true;
    case 10:
    case 11:
        call.ResultFormat = resultFormat;
        call.AllowMultiple = multiple;
        return OpenPicker(mode == 10 ? TPickerKind::Authority : TPickerKind::Thesaurus, call,
                          owner) == 1 &&
               itemZero(false, value);
    case 12: {
        // The whole answer is one value here, while RunMultiRowTool passes true and splits the
        // answer into lines. An empty answer counts as cancel.
        const std::string output = ChooseFilesInput(parameter, false, owner);
        if (output.empty())
            return false;
        value = AnsiToUtf8Text(output);
        return true;
    }
    case 16: {
        // The table input has no server file tool, which matches SubfieldRowHasTool.
        if (table)
            return false;
        const std::string output = ChooseServerFileInput(parameter, false, request.Database, owner);
        if (output.empty())
            return false;
        value = AnsiToUtf8Text(output);
        return true;
    }
    case 13:
        // The navigator's caption is the row's name rather than request.Caption, and it starts at
        // a URL built from the parameter, the record and the database.
        call.Caption = AnsiToWide(request.Name);
        call.NavigatorMode = 0;
        call.StartUrl = NavigatorStartUrl(parameter, request.Record, request.Database);
        call.KeepLastUrl = true;
        call.ResultFormat = resultFormat;
        call.AllowMultiple = multiple;
        return OpenPicker(TPickerKind::Navigator, call, owner) == 1 && itemZero(false, value);
    default:
        return false;
    }
}

bool RunMultiRowTool(const TSubfieldToolRequest &request, QWidget *owner,
                     std::vector<std::string> &values, bool &spread,
                     std::optional<std::string> *pluginParameter) {
    int mode = request.Mode;
    std::string parameter = request.Parameter;
    if (mode == 17 && !resolveModeFormat(request, true, mode, parameter))
        return false;
    if (mode == 14) {
        if (pluginParameter)
            *pluginParameter = parameter;
        return false;
    }
    // values is cleared and spread reset only after modes 17 and 14 are settled, so an early false
    // leaves the caller's values as they were.
    values.clear();
    spread = true;
    TPickerCall call = baseCall(request, mode, parameter);
    // Splits a text answer into lines and keeps each non-empty one; for example, "a\n\nb" gives
    // two values.
    const auto lines = [&values](const std::string &text, bool eightBit) {
        TStringList list;
        list.SetText(text);
        for (const auto &line : list) {
            if (!line.text.empty())
                values.push_back(eightBit ? AnsiToUtf8Text(line.text) : line.text);
        }
    };
    switch (mode) {
    case 1:
    case 15:
    case 2:
    case 6: {
        const TPickerKind kind = mode == 2   ? TPickerKind::MultiTerm
                                 : mode == 6 ? TPickerKind::MultiTree
                                             : TPickerKind::MultiMenu;
        if (OpenPicker(kind, call, owner) != 1)
            return false;
        for (const std::string &item : call.SelectedValues)
            values.push_back(mode == 2 ? item : AnsiToUtf8Text(item));
        // Only the multi-term picker's values are spread over their rows; menu and tree values go
        // into the current column.
        spread = mode == 2;
        break;
    }
    case 4:
        call.InputMode = 4;
        call.AllowMultiple = true;
        if (OpenPicker(TPickerKind::ValueChoice, call, owner) != 1)
            return false;
        lines(call.AdvMemo, false);
        break;
    case 8:
        call.AllowMultiple = true;
        if (OpenPicker(TPickerKind::ExternalInput, call, owner) != 1)
            return false;
        lines(call.CurrentValue, false);
        // External-input values also go into the current column instead of being spread.
        spread = false;
        break;
    case 10:
    case 11:
    case 13:
        call.AllowMultiple = true;
        if (mode == 13) {
            call.Caption = AnsiToWide(request.Name);
            call.StartUrl = NavigatorStartUrl(parameter, request.Record, request.Database);
            call.KeepLastUrl = true;
        }
        if (OpenPicker(mode == 10   ? TPickerKind::Authority
                       : mode == 11 ? TPickerKind::Thesaurus
                                    : TPickerKind::Navigator,
                       call, owner) != 1)
            return false;
        // Authority, thesaurus and navigator answers are taken as they are, with no 8-bit
        // conversion and no filtering.
        values = call.SelectedValues;
        break;
    case 12:
        lines(ChooseFilesInput(parameter, true, owner), true);
        break;
    default:
        return false;
    }
    // OK with nothing chosen still returns false.
    return !values.empty();
}

QWidget *MakePromptPanel(QWidget *parent, const char *name) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    // The panel paints its own background so that it covers the cells beneath it, and it stays
    // hidden until OpenPromptPanel shows it.
    panel->setAutoFillBackground(true);
    auto *box = new QVBoxLayout(panel);
    box->setContentsMargins(1, 1, 1, 1);
    panel->hide();
    return panel;
}

QTimer *MakePromptTimer(QObject *parent, const char *name, int interval) {
    auto *timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    // Because the timer is single-shot, each start schedules exactly one firing after the
    // interval.
    timer->setSingleShot(true);
    return timer;
}

void ClosePromptOnFocusLoss(TAdvInlineHost *host, QWidget *window, QWidget *edit, QWidget *panel) {
    if (!AdvPromptDockedIn(host))
        return;
    // The prompt stays open when no widget has focus, when focus is in the text editor or inside
    // the panel, or when focus is in another window; any other control of this window closes it.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == edit || panel->isAncestorOf(focus) || focus->window() != window)
        return;
    host->CloseAdvPanel();
}

bool PromptAllowedFor(int mode, const std::string &resultFormat) {
    // Only menu and dictionary modes (1, 2, 15) without a result format qualify, and only while no
    // prompt is docked anywhere.
    return WsState().Settings.PrNewAdv && !AdvPromptDocked() &&
           (mode == 1 || mode == 2 || mode == 15) && resultFormat.empty();
}

bool OpenPromptPanel(TAdvInlineHost *host, QWidget *panel, const QRect &geometry, int mode,
                     const std::string &parameter, const std::string &currentValue) {
    TAdvEntryForm *form = AdvEntryForm();
    // The window shown as a dialog keeps its page.
    if (form->InlineClosed || form->InlineDocked || form->isVisible())
        return false;
    // The mode, parameter and value are set before SelectModePage is asked for a page.
    form->InputMode = mode;
    form->InputParam = parameter;
    form->CurrentValue = currentValue;
    form->InlineDocked = true;
    form->InlineHost = host;
    panel->setGeometry(geometry);
    form->ClearListRows();
    // With no page for the mode, the docked state is undone, so that InlineDocked does not refuse
    // a later OpenPromptPanel.
    if (!form->SelectModePage()) {
        form->InlineDocked = false;
        form->InlineHost = nullptr;
        return false;
    }
    // The page stays in the panel's layout until ClosePromptPanel calls TakePageBack.
    form->LendPage(static_cast<QVBoxLayout *>(panel->layout()));
    panel->show();
    panel->raise();
    return true;
}

void ClosePromptPanel(TAdvInlineHost *host, QWidget *panel) {
    panel->hide();
    // There is nothing to give back if the entry form was never made.
    if (!AdvEntryFormMade())
        return;
    TAdvEntryForm *form = AdvEntryForm();
    // The page is taken back only when this host holds it, but the flags are reset in every case.
    // InlineClosed then keeps OpenPromptPanel refusing until it is cleared.
    if (form->InlineHost == host)
        form->TakePageBack();
    form->InlineDocked = false;
    form->InlineHost = nullptr;
    form->InlineClosed = true;
}

void FollowPromptText(const TAdvInlineHost *host, QLineEdit *edit, std::function<bool()> placing) {
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [host, placing = std::move(placing)](const QString &text) {
                         // An empty placing function counts as answering false, so every change is
                         // copied.
                         if (AdvPromptDockedIn(host) && !(placing && placing()))
                             AdvEntryForm()->KeyEdit->setText(text);
                     });
}

TPromptKey PromptListKey(const TAdvInlineHost *host, int key, bool alt) {
    if (!AdvPromptDockedIn(host))
        return TPromptKey::NotTaken;
    // Alt with an arrow or page key is left to the editor.
    const bool move = !alt && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                               key == Qt::Key_PageDown);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!move && !enter && key != Qt::Key_Escape)
        return TPromptKey::NotTaken;
    TAdvEntryForm *form = AdvEntryForm();
    QWidget *list = form->ModeNotebook->currentIndex() == 1
                        ? static_cast<QWidget *>(form->TRMStringGrid)
                        : static_cast<QWidget *>(form->MNUStringGrid);
    // The list becomes active (pink) with the first movement key.
    const QColor active(255, 204, 255);
    // The list's active state is read from its colour: the pink base colour set below is the only
    // marker.
    const bool isActive = list->palette().color(QPalette::Base) == active;
    const auto send = [list](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
    };
    if (move) {
        // The first movement key only turns the list pink; later ones are forwarded to it as key
        // presses.
        if (isActive) {
            send(key);
        } else {
            QPalette pink = list->palette();
            pink.setColor(QPalette::Base, active);
            list->setPalette(pink);
        }
        return TPromptKey::Consumed;
    }
    if (key == Qt::Key_Escape) {
        send(Qt::Key_Escape);
        return TPromptKey::Consumed;
    }
    // Enter sends Return to an active list to accept its value, otherwise Escape; ThenEnter tells
    // the caller to go on with its own Enter.
    send(isActive ? Qt::Key_Return : Qt::Key_Escape);
    return TPromptKey::ThenEnter;
}

bool InsertThroughEntryMenu(QLineEdit *edit) {
    if (!WSForm)
        return false;
    // The popup handler runs first, so that the insert item's enabled state fits this edit. The
    // function returns true whenever a record editor exists, whether or not the item was
    // triggered.
    WSForm->EntryPopupMenuPopup(edit);
    if (WSForm->EntryInsertMenuItem->isEnabled())
        WSForm->EntryInsertMenuItem->trigger();
    return true;
}

bool ChooseFromMenuOfMenus(QWidget *owner, QString &value) {
    if (!HasPicker(TPickerKind::UpMenu))
        return false;
    TPickerCall call;
    // OK with an empty value counts as no choice.
    if (OpenPicker(TPickerKind::UpMenu, call, owner) != 1 || call.CurrentValue.empty())
        return false;
    value = QString::fromStdString(call.CurrentValue);
    return true;
}

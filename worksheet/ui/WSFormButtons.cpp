// The record editor window's tool buttons: saving, leaving, clearing,
// deleting and restoring, the worksheet list, and the buttons' state.
#include "worksheet/ui/WSForm.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "worksheet/CellPosting.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace {

int askWs(int message, int buttons, int defaultButton) {
    return msgbox::show({MessageCaption(138, false), MessageTable().Message(message),
                         msgbox::Question, buttons, defaultButton});
}

bool wsSetting(const char *key) {
    return WsState().Ini->ReadBool("WS", key, true);
}

// Without write access ([Main] DBACCESS off) the record is only shown: no
// button saves, deletes or clears it.
bool writeAccess() {
    return WsState().Settings.DbAccess;
}

} // namespace

void TWSForm::finish(int result) {
    finished_ = true;
    hideCellEditors();
    done(result);
}

bool TWSForm::saveRecord() {
    TWsState &s = WsState();
    if (!writeAccess() || !PostCellToRecord())
        return false;
    return s.RecordState == kRecordDeleted ||
           RunRecordCheck(s.Settings.DbnFLC, s.Record, s.CurrentDatabase);
}

void TWSForm::EntrySaveToolButtonClick() {
    if (!IsRequestInProgressMy() && saveRecord())
        finish(kWsSave);
}
void TWSForm::EntrySaveNewToolButtonClick() {
    if (!IsRequestInProgressMy() && saveRecord())
        finish(kWsSaveNew);
}
void TWSForm::EntrySaveNextToolButtonClick() {
    if (!IsRequestInProgressMy() && saveRecord())
        finish(kWsSaveNext);
}
void TWSForm::EntrySavePrevToolButtonClick() {
    if (!IsRequestInProgressMy() && saveRecord())
        finish(kWsSavePrev);
}

// Leaving: without the question when SAVEASK is off, nothing changed or
// nothing can be saved; Yes saves first (and gives saveResult), No leaves,
// Cancel stays. Going to an MFN and the new record from the current one
// leave the record too: their Yes saves as the save button does and keeps
// their own result, so that the caller writes the record and then goes on.
void TWSForm::exitWithQuestion(int exitResult) {
    if (IsRequestInProgressMy())
        return;
    int saveResult = kWsSave;
    switch (exitResult) {
    case kWsUser:
    case kWsGoToMfn:
        saveResult = exitResult;
        break;
    case kWsExit:
        saveResult = kWsSavedAfterQuestion;
        break;
    case kWsExitNew:
        saveResult = kWsSaveNew;
        break;
    case kWsExitNext:
        saveResult = kWsSaveNext;
        break;
    case kWsExitPrev:
        saveResult = kWsSavePrev;
        break;
    default:
        break;
    }
    if (!wsSetting("SAVEASK") || !WsState().HasChanges() || !writeAccess()) {
        finish(exitResult);
        return;
    }
    const int answer = askWs(277, msgbox::Yes | msgbox::No | msgbox::Cancel, msgbox::Yes);
    if (answer == msgbox::No) {
        finish(exitResult);
    } else if (answer == msgbox::Yes && saveRecord()) {
        WsState().SavedBeforeCommand = saveResult == kWsUser || saveResult == kWsGoToMfn;
        finish(saveResult);
    }
}

void TWSForm::EntryExitToolButtonClick() {
    exitWithQuestion(kWsExit);
}
void TWSForm::EntryExitNewToolButtonClick() {
    exitWithQuestion(kWsExitNew);
}
void TWSForm::EntryExitNextToolButtonClick() {
    exitWithQuestion(kWsExitNext);
}
void TWSForm::EntryExitPrevToolButtonClick() {
    exitWithQuestion(kWsExitPrev);
}
void TWSForm::EntryUserToolButton1Click() {
    exitWithQuestion(kWsUser1);
}

void TWSForm::EntryUserToolButtonClick() {
    exitWithQuestion(kWsUser);
}

void TWSForm::EditMfnEnter() {
    exitWithQuestion(kWsGoToMfn);
}

void TWSForm::EntryCancelToolButtonClick() {
    if (!IsRequestInProgressMy())
        finish(kWsReload);
}

void TWSForm::EntryClearToolButtonClick() {
    if (IsRequestInProgressMy() || !writeAccess())
        return;
    TWsState &s = WsState();
    if (askWs(272, msgbox::Yes | msgbox::No, msgbox::No) != msgbox::Yes ||
        s.RecordState == kRecordDeleted)
        return;
    PostCellToRecord();
    ClearRecordFields(s.Record);
    // The marked occurrences are gone with the fields.
    s.MarkedFields.Clear();
    ApplyDefaultValues(s.Worksheet, s.Record, s.CurrentDatabase);
    {
        const QSignalBlocker block(WSTabSet);
        WSTabSet->setCurrentIndex(0);
        WSNotebook->setCurrentIndex(0);
    }
    RefreshWorksheet();
    s.CellChanged = false;
    s.PagesStale = false;
    s.RecordChanged = true;
    UpdateEntryState();
    placeCellEditor();
}

void TWSForm::setDeleteButton(bool restore) {
    EntryDeleteToolButton->setIcon(QApplication::style()->standardIcon(
        restore ? QStyle::SP_DialogApplyButton : QStyle::SP_TrashIcon));
    EntryDeleteToolButton->setToolTip(restore ? QStringLiteral("Восстановить запись")
                                              : QStringLiteral("Удалить запись"));
}

void TWSForm::EntryDeleteToolButtonClick() {
    if (IsRequestInProgressMy() || !writeAccess())
        return;
    TWsState &s = WsState();
    if (s.RecordState == kRecordDeleted) {
        if (askWs(292, msgbox::Yes | msgbox::No, msgbox::No) != msgbox::Yes)
            return;
        UndeleteRecord(s.Record);
        setDeleteButton(false);
        s.RecordState = kRecordExisting;
        s.RecordChanged = true;
        UpdateEntryState();
        finish(kWsRestore);
        return;
    }
    if (askWs(274, msgbox::Yes | msgbox::No, msgbox::No) != msgbox::Yes ||
        !RunRecordCheck(s.Settings.DelFLC, s.Record, s.CurrentDatabase))
        return;
    MarkRecordDeleted(s.Record);
    setDeleteButton(true);
    s.RecordState = kRecordDeleted;
    s.RecordChanged = true;
    UpdateEntryState();
    finish(kWsSave);
}

void TWSForm::UpdateEntryState() {
    const TWsState &s = WsState();
    const bool changes = s.HasChanges();
    const bool savable = changes && writeAccess();
    EntrySaveToolButton->setEnabled(savable);
    EntryCancelToolButton->setEnabled(changes);
    EntrySaveNewToolButton->setEnabled(savable && wsSetting("EntryNewEnabled"));
    EntrySaveNextToolButton->setEnabled(savable && wsSetting("EntryNextEnabled"));
    EntrySavePrevToolButton->setEnabled(savable && wsSetting("EntryPrevEnabled"));
    // What cannot act is not offered: without write access nothing is
    // deleted or cleared, and a deleted record is not cleared (its delete
    // button restores it).
    EntryDeleteToolButton->setEnabled(writeAccess());
    EntryClearToolButton->setEnabled(writeAccess() && s.RecordState != kRecordDeleted);
    QString note = changes ? MessageTable().Message(945) : QString();
    switch (s.RecordState) {
    case kRecordDeleted:
        note += QLatin1Char('(') + MessageTable().Message(947) + QLatin1Char(')');
        break;
    case kRecordNewDefaults:
        note += QLatin1Char('(') + MessageTable().Message(394) + QLatin1Char(')');
        break;
    case kRecordNewContent:
        note += QLatin1Char('(') + MessageTable().Message(737) + QLatin1Char(')');
        break;
    default:
        break;
    }
    StatusPanels[2]->setText(note);
}

void TWSForm::WSComboBoxChange() {
    if (IsRequestInProgressMy())
        return;
    TWsState &s = WsState();
    const std::string chosen =
        WideToAnsi(WSComboBox->currentText().section(QLatin1Char(' '), 0, 0));
    if (chosen.empty())
        return;
    // The value being edited goes into the record first, so that the new
    // worksheet's pages show it; a refused value keeps the worksheet.
    if (!PostCellToRecord()) {
        SelectWorksheetItem(s.CurrentWorksheet);
        SetFocusToWS();
        return;
    }
    const std::string previous = s.CurrentWorksheet;
    const TWorksheet kept = s.Worksheet;
    s.CurrentWorksheet = chosen;
    if (!LoadWorksheet()) {
        msgbox::show({MessageCaption(138, false),
                      QStringLiteral("Рабочий лист ") + AnsiToWide(chosen) +
                          QStringLiteral(" не загружен: ") + s.WorksheetError,
                      msgbox::Critical, msgbox::Ok, msgbox::Ok});
        s.CurrentWorksheet = previous;
        s.Worksheet = kept;
        SelectWorksheetItem(previous);
        return;
    }
    if (s.RecordState == kRecordNewDefaults) {
        InitNewRecord(s.Record);
        s.MarkedFields.Clear();
        ApplyDefaultValues(s.Worksheet, s.Record, s.CurrentDatabase);
    }
    hideCellEditors();
    setTabs();
    {
        const QSignalBlocker block(WSTabSet);
        WSTabSet->setCurrentIndex(0);
        WSNotebook->setCurrentIndex(0);
    }
    RefreshWorksheet();
    if (isVisible()) {
        placeCellEditor();
        SetFocusToWS();
    }
}

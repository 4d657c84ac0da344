/*
 * Connects the shared entry dialogs to the workstation state, then runs them modally. The
 * constructor gives each existing form callbacks that read `state_` when they are called, so they
 * see the current pane and settings at that moment. Each method checks that its form exists, fills
 * the form's fields and runs `exec()`. It writes its result back to the caller only when the form
 * is accepted. The forms are single shared instances, so a method that points a form's
 * `RecordList` at a local list sets it back to null afterwards. The lambdas capture `this`, so the
 * adapter must outlive every use of these callbacks.
 */
#include "main/ui/EntryFormsAdapter.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "entry/SubfieldWorksheet.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/MultiMnuFormMy.h"
#include "entry/ui/MultiTrmFormMy.h"
#include "entry/ui/TBIFormMy.h"
#include "entry/ui/UpMnuFormMy.h"
#include "entry/ui/WSSFormMy.h"
#include "entry/ui/WsFormMy.h"
#include "main/BooksState.h"
#include "main/PaneDatabase.h"
#include "main/ui/SetPrivateForm.h"
#include "main/ui/TermPagerAdapter.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

EntryFormsAdapter::EntryFormsAdapter(TBooksState &state) : state_(state) {
    if (AdvEntryFormMy) {
        AdvEntryFormMy->CurrentDatabase = [this] { return state_.CurrentPaneRecord().DbName; };
        AdvEntryFormMy->MakeTermPager = MakeDictionTermPager();
        AdvEntryFormMy->DictionFast = [this] { return state_.Settings.On(Key("DictionFast")); };
        AdvEntryFormMy->DictionPortion = [this] {
            // The portion is never below 1: a setting of 0 or -5 gives 1.
            return std::max(1, state_.Settings.Int(Key("DictionPortion")));
        };
    }
    if (MultiMnuFormMy)
        MultiMnuFormMy->CurrentDatabase = [this] { return state_.CurrentPaneRecord().DbName; };
    if (MultiTrmFormMy) {
        MultiTrmFormMy->CurrentDatabase = [this] { return state_.CurrentPaneRecord().DbName; };
        MultiTrmFormMy->KnownDatabase = [this](const std::string &name) {
            // The name is upper-cased in cp1251 before the lookup; the database counts as known
            // when `IndexOf` returns 0 or more.
            return state_.DatabaseList.IndexOf(cp1251UpperCase(name)) >= 0;
        };
        MultiTrmFormMy->MakeTermPager = MakeDictionTermPager();
        MultiTrmFormMy->DictionFast = [this] { return state_.Settings.On(Key("DictionFast")); };
        MultiTrmFormMy->DictionPortion = [this] {
            return std::max(1, state_.Settings.Int(Key("DictionPortion")));
        };
    }
    // Without the parameter form nothing below is set, and that includes the environment of the
    // one-page form and the table form, which both take `env`.
    if (!WSSFormMy)
        return;
    TWSSFormEnvironment &env = WSSFormMy->Environment;
    // The personal settings' private values, as every editor takes them.
    env.StorePrivateValue = [this](int n, const std::string &value) {
        // Values are converted between 8-bit and wide text in both directions, so the settings
        // store wide text and the editors see 8-bit text.
        StorePrivateValueOfSettings(state_, n, AnsiToWide(value));
    };
    env.PrivateValue = [](int n) { return WideToAnsi(PrivateValueOfSettings(n)); };
    env.PickPrivateValue = [](std::string &value) {
        QString chosen;
        // On cancel `value` is left untouched and the callback returns false.
        if (!ChoosePrivateValueOfSettings(chosen))
            return false;
        value = WideToAnsi(chosen);
        return true;
    };
    env.AskCalculationParameters = [this] { return state_.Settings.On(Key("PrModeCalcKKO")); };
    env.SetAskCalculationParameters = [this](bool on) {
        state_.Settings.SetOn(Key("PrModeCalcKKO"), on);
    };
    env.CalculationWorksheet = [this] { return state_.Settings.Text(Key("WssFor693")); };
    env.AdvancedEntry = [this] { return state_.Settings.On(Key("AdvEntry")); };
    // The one-page dialog and the table input take the same private values.
    if (WsFormMy) {
        // Assigned only after every `env` callback above is set, so both forms receive the full
        // set.
        WsFormMy->Environment = env;
        WsFormMy->MarkChanged = [this] {
            // Sets the current pane record's editor-changed flag, whichever pane is current when
            // the form reports a change.
            state_.CurrentPaneRecord().Flags[TEntryContext::kEditorChangedFlag] = 1;
        };
    }
    if (TBIFormMy)
        TBIFormMy->Environment = env;
}

bool EntryFormsAdapter::EditRecordOnePage(const std::string &worksheet, const QString &caption,
                                          TStringList &record) {
    if (!WsFormMy || !LoadWorksheetMy(state_, worksheet))
        return false;
    TEntryContext &pane = state_.CurrentPaneRecord();
    // The form edits a copy, so a cancelled dialog leaves the caller's record exactly as it was.
    TStringList scratch = record;
    WsFormMy->WorksheetLines = &pane.WorksheetLines;
    WsFormMy->RecordList = &scratch;
    WsFormMy->PaneRecordList = &pane.RecordList;
    WsFormMy->DatabaseName = pane.DbName;
    WsFormMy->setWindowTitle(caption);
    const bool ok = WsFormMy->exec() == QDialog::Accepted;
    // Only `RecordList` is reset, because it points at the local copy; the other pointers refer to
    // the pane record, which outlives this call.
    WsFormMy->RecordList = nullptr;
    if (ok)
        record = std::move(scratch);
    return ok;
}

void EntryFormsAdapter::HideCalculationQuestion() {
    if (WSSFormMy)
        WSSFormMy->CheckBox1->hide();
}

bool EntryFormsAdapter::EditWorksheetParameter(const std::string &worksheet,
                                               const std::string &database, const QString &caption,
                                               std::string &value) {
    if (!WSSFormMy)
        return false;
    TStringList record;
    InitNewRecord(record);
    // A prepared value is what the dialog opens with.
    if (!value.empty())
        AddField(record, 1, 0, value);
    WSSFormMy->setWindowTitle(caption);
    WSSFormMy->WorksheetName = worksheet;
    WSSFormMy->DatabaseName = database;
    WSSFormMy->RecordList = &record;
    // The result is read back from field 1, occurrence 1, so these two values must stay in step
    // with the `SubfieldOccurrenceText` call below.
    WSSFormMy->FieldTag = 1;
    WSSFormMy->Occurrence = 1;
    // Unlike `EditKKOParameters`, this method clears the form's values before the subfields are
    // prepared.
    WSSFormMy->ClearValues();
    WSSFormMy->PrepareSubfields();
    const bool ok = WSSFormMy->exec() == QDialog::Accepted;
    WSSFormMy->RecordList = nullptr;
    if (ok)
        value = SubfieldOccurrenceText(record, 1, 1);
    return ok;
}

bool EntryFormsAdapter::EditWorksheetParameterNext(const std::string &worksheet,
                                                   const std::string &database,
                                                   const QString &caption, std::string &value) {
    if (!WSSFormMy)
        return false;
    // The dialog never switches these two buttons itself; the caller puts
    // them back as they were.
    const bool okShown = !WSSFormMy->OKBitBtn->isHidden();
    const bool moreShown = !WSSFormMy->BitBtnMore->isHidden();
    // For this call OK is hidden and More is shown; both buttons get their earlier visibility back
    // whatever the dialog returns.
    WSSFormMy->OKBitBtn->setVisible(false);
    WSSFormMy->BitBtnMore->setVisible(true);
    const bool ok = EditWorksheetParameter(worksheet, database, caption, value);
    WSSFormMy->OKBitBtn->setVisible(okShown);
    WSSFormMy->BitBtnMore->setVisible(moreShown);
    return ok;
}

bool EntryFormsAdapter::ChooseMenuValue(const std::string &menu, const QString &caption,
                                        std::string &value) {
    // Works on a copy in mode 1 with the menu as parameter, so a rejected choice leaves `value`
    // unchanged.
    std::string chosen = value;
    if (!ChooseValue(caption, 1, menu, chosen))
        return false;
    value = chosen;
    return true;
}

bool EntryFormsAdapter::EditKKOParameters(TStringList &record, const std::string &worksheet,
                                          const std::string &database, bool &offerAgain) {
    if (!WSSFormMy)
        return false;
    // `offerAgain` is stored in the setting before the dialog opens and read back afterwards. It
    // is updated even when the dialog is cancelled, since the form can change the setting through
    // `SetAskCalculationParameters`.
    state_.Settings.SetOn(Key("PrModeCalcKKO"), offerAgain);
    WSSFormMy->setWindowTitle(QStringLiteral("При подсчете студентов использовать... "));
    WSSFormMy->WorksheetName = worksheet;
    WSSFormMy->DatabaseName = database;
    // The caller's record is handed to the form directly, not as a copy as in `EditRecordOnePage`.
    WSSFormMy->RecordList = &record;
    WSSFormMy->FieldTag = 1;
    WSSFormMy->Occurrence = 1;
    WSSFormMy->PrepareSubfields();
    const bool ok = WSSFormMy->exec() == QDialog::Accepted;
    WSSFormMy->RecordList = nullptr;
    offerAgain = state_.Settings.On(Key("PrModeCalcKKO"));
    return ok;
}

bool EntryFormsAdapter::ChooseValue(const QString &caption, int mode,
                                    const std::string &modeParameter, std::string &value) {
    if (!AdvEntryFormMy)
        return false;
    AdvEntryFormMy->setWindowTitle(caption);
    AdvEntryFormMy->InputMode = mode;
    AdvEntryFormMy->ModeParameter = modeParameter;
    // The form opens with the caller's value; its `Value` is copied back only on acceptance.
    AdvEntryFormMy->Value = value;
    if (AdvEntryFormMy->exec() != QDialog::Accepted)
        return false;
    value = AdvEntryFormMy->Value;
    return true;
}

bool EntryFormsAdapter::EditMemo(const QString &caption, QString &text) {
    if (!AdvEntryFormMy)
        return false;
    AdvEntryFormMy->setWindowTitle(caption);
    // Mode 4 with an empty parameter edits free text; the text goes through `AdvMemo` rather than
    // `Value`.
    AdvEntryFormMy->InputMode = 4;
    AdvEntryFormMy->ModeParameter.clear();
    AdvEntryFormMy->AdvMemo->setPlainText(text);
    if (AdvEntryFormMy->exec() != QDialog::Accepted)
        return false;
    text = AdvEntryFormMy->AdvMemo->toPlainText();
    return true;
}

bool EntryFormsAdapter::ChooseFromMenu(const QString &caption, const std::string &menu,
                                       const std::string &resultFormat, std::string &firstLine) {
    if (!MultiMnuFormMy)
        return false;
    // The old selection is cleared first, so only this run's choice counts. An accepted dialog
    // with nothing selected returns false, and only the first selected line is returned.
    MultiMnuFormMy->SelectedValues.Clear();
    MultiMnuFormMy->setWindowTitle(caption);
    MultiMnuFormMy->InputParam = menu;
    MultiMnuFormMy->ResultFormat = resultFormat;
    if (MultiMnuFormMy->exec() != QDialog::Accepted || MultiMnuFormMy->SelectedValues.Count() == 0)
        return false;
    firstLine = MultiMnuFormMy->SelectedValues[0];
    return true;
}

bool EntryFormsAdapter::ChooseTerms(const QString &caption, const std::string &dictionary,
                                    const std::string &resultFormat, std::string &firstLine) {
    if (!MultiTrmFormMy)
        return false;
    // The chosen terms are cleared as well as the selected lines, so nothing from an earlier run
    // is carried into this one.
    MultiTrmFormMy->ChosenTerms.Clear();
    MultiTrmFormMy->SelectedValues.Clear();
    MultiTrmFormMy->setWindowTitle(caption);
    MultiTrmFormMy->InputParam = dictionary;
    MultiTrmFormMy->ResultFormat = resultFormat;
    if (MultiTrmFormMy->exec() != QDialog::Accepted || MultiTrmFormMy->SelectedValues.Count() == 0)
        return false;
    firstLine = MultiTrmFormMy->SelectedValues[0];
    return true;
}

bool EntryFormsAdapter::HasUpMenuItems() {
    return UpMnuFormMy && UpMnuFormMy->HasMenus();
}

bool EntryFormsAdapter::ChooseFromUpMenu(std::string &value) {
    // The up menu is shown only when it has menus. The result is taken from
    // `AdvEntryFormMy->Value`, so the call returns false without that form even after the menu was
    // accepted.
    if (!HasUpMenuItems() || UpMnuFormMy->exec() != QDialog::Accepted || !AdvEntryFormMy)
        return false;
    value = AdvEntryFormMy->Value;
    return true;
}

bool EntryFormsAdapter::ChoosePrivateValue(QString &value) {
    // Uses the same chooser as the `PickPrivateValue` callback, but returns its `QString` without
    // the 8-bit conversion.
    return ChoosePrivateValueOfSettings(value);
}

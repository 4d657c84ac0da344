#include "pickers/ui/ValuePickers.h"

#include "pickers/ui/AthrForm.h"
#include "pickers/ui/MultiMnuForm.h"
#include "pickers/ui/MultiRubForm.h"
#include "pickers/ui/MultiTreForm.h"
#include "pickers/ui/MultiTrmForm.h"
#include "pickers/ui/RubDialogs.h"
#include "pickers/ui/TezForm.h"
#include "pickers/ui/UpMnuForm.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/PickerCalls.h"

#include <QApplication>
#include <QLineEdit>

namespace {

// The windows live until the application ends.
template <typename Form> Form *pickerForm(Form *&instance) {
    if (!instance) {
        instance = new Form;
        QObject::connect(instance, &QObject::destroyed, [&instance] { instance = nullptr; });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, instance, &QObject::deleteLater);
    }
    return instance;
}

// Shows a picker whose answer is its SelectedValues list; the call keeps
// them only after OK.
template <typename Form> int showForValues(Form *form, TPickerCall &call, QWidget *owner) {
    call.SelectedValues.clear();
    const int result = ShowModalForKeyboard(form, owner);
    if (result == 1)
        for (int i = 0; i < form->SelectedValues.Count(); ++i)
            call.SelectedValues.push_back(form->SelectedValues[i]);
    return result;
}

int openMultiMenu(TPickerCall &call, QWidget *owner) {
    TMultiMnuForm *form = pickerForm(MultiMnuForm);
    form->setWindowTitle(call.Caption);
    form->SelectedValues.Clear();
    form->InputParam = call.InputParam;
    form->ResultFormat = call.ResultFormat;
    form->InputMode = call.InputMode == 15 ? 15 : 1;
    return showForValues(form, call, owner);
}

int openMultiTree(TPickerCall &call, QWidget *owner) {
    TMultiTreForm *form = pickerForm(MultiTreForm);
    form->setWindowTitle(call.Caption);
    form->SelectedValues.Clear();
    form->InputParam = call.InputParam;
    form->ResultFormat = call.ResultFormat;
    return showForValues(form, call, owner);
}

int openMultiTerm(TPickerCall &call, QWidget *owner) {
    TMultiTrmForm *form = pickerForm(MultiTrmForm);
    form->setWindowTitle(call.Caption);
    form->SelectedValues.Clear();
    form->ChosenTerms.Clear();
    form->InputParam = call.InputParam;
    form->ResultFormat = call.ResultFormat;
    return showForValues(form, call, owner);
}

// The rubricator picker returns one item per chosen rubric, its display text
// (code, blank, name; UTF-8): the editor takes the code before the blank. It
// keeps its own caption, as the thesaurus does.
int openRubricator(TPickerCall &call, QWidget *owner) {
    TMultiRubForm *form = pickerForm(MultiRubForm);
    form->RubricatorDatabase = call.RubricatorDatabase.empty() ? "HELP" : call.RubricatorDatabase;
    call.SelectedValues.clear();
    const int result = ShowModalForKeyboard(form, owner);
    if (result == 1) {
        for (int i = 0; i < form->RubSelectForm->Count(); ++i)
            call.SelectedValues.push_back(form->RubSelectForm->Text(i).toStdString());
    }
    return result;
}

// The thesaurus keeps its own caption, whatever the editor calls its other tools.
int openThesaurus(TPickerCall &call, QWidget *owner) {
    TTezForm *form = pickerForm(TezForm);
    form->ResultFormat = call.ResultFormat;
    form->AllowMultiple = call.AllowMultiple;
    return showForValues(form, call, owner);
}

int openAuthority(TPickerCall &call, QWidget *owner) {
    TAthrForm *form = pickerForm(AthrForm);
    form->InputParam = call.InputParam;
    form->ResultFormat = call.ResultFormat;
    form->AllowMultiple = call.AllowMultiple;
    return showForValues(form, call, owner);
}

int openUpMenu(TPickerCall &call, QWidget *owner) {
    TUpMnuForm *form = pickerForm(UpMnuForm);
    // Read again after every initialisation of the library, as its settings may name another.
    if (form->UpMenuLines.Count() == 0 || form->LoadedAtInit != WsState().InitCalls)
        form->LoadUpMenu();
    call.CurrentValue.clear();
    if (form->UpMenuLines.Count() == 0)
        return 2;
    form->CurrentValue.clear();
    const int result = ShowModalForKeyboard(form, owner);
    if (result == 1)
        call.CurrentValue = form->CurrentValue;
    return result;
}

} // namespace

void RegisterValuePickers() {
    RegisterPicker(TPickerKind::Authority, openAuthority);
    RegisterPicker(TPickerKind::MultiMenu, openMultiMenu);
    RegisterPicker(TPickerKind::MultiTree, openMultiTree);
    RegisterPicker(TPickerKind::MultiTerm, openMultiTerm);
    RegisterPicker(TPickerKind::Rubricator, openRubricator);
    RegisterPicker(TPickerKind::Thesaurus, openThesaurus);
    RegisterPicker(TPickerKind::UpMenu, openUpMenu);
    // The value-choice window's rubricator page asks its key terms with the
    // rubricator picker's dialog, which keeps the last terms typed.
    SetRubricatorFragmentDialog([](QWidget *owner, QString &keyTerms) {
        TRubFragForm *dialog = SharedRubFragForm();
        if (ShowModalForKeyboard(dialog, owner) != QDialog::Accepted)
            return false;
        keyTerms = dialog->KeyEdit->text();
        return true;
    });
}

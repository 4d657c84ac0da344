/*
 * Registers the value-choice and external-input windows' Open functions as pickers, and destroys
 * both windows on release.
 */
#include "worksheet/ui/WorksheetTools.h"

#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/ExtInputForm.h"
#include "worksheet/ui/PickerCalls.h"

void RegisterWorksheetTools() {
    RegisterPicker(TPickerKind::ValueChoice, &TAdvEntryForm::Open);
    RegisterPicker(TPickerKind::ExternalInput, &TExtInputForm::Open);
}

void ReleaseWorksheetTools() {
    DestroyAdvEntryForm();
    DestroyExtInputForm();
}

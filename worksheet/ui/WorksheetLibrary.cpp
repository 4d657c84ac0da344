/*
 * Implements the main window's record-entry interface by passing each call to the library's free
 * functions or its shared WsState. The constructor only installs a factory that builds the record
 * editor window later; the destructor releases that window and the tools' windows.
 */
#include "worksheet/ui/WorksheetLibrary.h"

#include "worksheet/WsLibrary.h"
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/WorksheetTools.h"

TWorksheetLibraryImpl::TWorksheetLibraryImpl(TWsPrivateValues *privateValues) {
    SetWsWindowFactory([privateValues]() -> std::unique_ptr<TWsEditorWindow> {
        auto form = std::make_unique<TWSForm>();
        form->SetPrivateValues(privateValues);
        // WSForm keeps a plain pointer to the window while ownership goes to the caller through
        // the returned unique_ptr.
        WSForm = form.get();
        return form;
    });
}

TWorksheetLibraryImpl::~TWorksheetLibraryImpl() {
    ReleaseWsWindow();
    ReleaseWorksheetTools();
}

int TWorksheetLibraryImpl::WsInit(TIniFile &ini) {
    return ::WsInit(ini);
}

int TWorksheetLibraryImpl::WsEditRecords(const std::string &database, const std::string &worksheet,
                                         const std::string &format, TStringList &record,
                                         const QString &caption) {
    return ::WsEditRecords(database, worksheet, format, record, caption);
}

void TWorksheetLibraryImpl::SetInitiallyChanged(int value) {
    WsState().InitiallyChanged = value;
}

bool TWorksheetLibraryImpl::SavedBeforeCommand() const {
    return WsState().SavedBeforeCommand;
}

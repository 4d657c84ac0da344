#include "viewer/ui/RecordViewerEntry.h"

#include "viewer/ui/FormForEntryMemo.h"

TFormForEntryMemo *CreateFormForEntryMemo(QWidget *mainWindow) {
    if (!FormForEntryMemo)
        FormForEntryMemo = new TFormForEntryMemo(mainWindow);
    return FormForEntryMemo;
}

TFormForEntryMemo *ShowRecordViewer(QWidget *mainWindow, const TViewerInput &input) {
    TFormForEntryMemo *viewer = CreateFormForEntryMemo(mainWindow);
    CloseRecordViewer();
    viewer->MainWindow = mainWindow;
    viewer->SetInput(input);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

int ShowRecordViewerForEdit(QWidget *mainWindow, const TViewerInput &input) {
    TFormForEntryMemo *viewer = CreateFormForEntryMemo(mainWindow);
    CloseRecordViewer();
    viewer->MainWindow = mainWindow;
    viewer->SetInput(input);
    viewer->ShowEditPanel(true);
    const int result = viewer->exec();
    viewer->ShowEditPanel(false);
    return result;
}

void ShowRecordViewerModal(QWidget *mainWindow, const TViewerInput &input) {
    TFormForEntryMemo *viewer = CreateFormForEntryMemo(mainWindow);
    CloseRecordViewer();
    viewer->MainWindow = mainWindow;
    viewer->SetInput(input);
    viewer->exec();
    TViewerInput kept = input;
    kept.MarkedMfns = nullptr;
    viewer->SetInput(kept);
}

void CloseRecordViewer() {
    if (FormForEntryMemo && FormForEntryMemo->isVisible())
        FormForEntryMemo->close();
}

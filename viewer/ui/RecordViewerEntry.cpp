#include "viewer/ui/RecordViewerEntry.h"

#include "viewer/ui/FormForEntryMemo.h"

#include <QApplication>
#include <QWindow>

namespace {

// The window the viewer stands over. A modal window blocks input to every
// window that does not stand over it, and Qt takes that from the transient
// parent, which must be set before the viewer shows.
void standOver(TFormForEntryMemo *viewer, QWidget *owner) {
    viewer->winId();
    viewer->windowHandle()->setTransientParent(owner ? owner->window()->windowHandle() : nullptr);
}

// Shown without waiting while a modal window runs (the curriculum editor, the
// import, the log viewer), the viewer stands over that window, so that it can
// be used while the window shows; otherwise over the main window. Shown
// modally, it takes input over any window and stands over the main window.
QWidget *modelessOwner(TFormForEntryMemo *viewer, QWidget *mainWindow) {
    QWidget *modal = QApplication::activeModalWidget();
    // Never over a window of its own (a dialog it opened).
    for (QWidget *w = modal; w; w = w->parentWidget())
        if (w == viewer)
            return mainWindow;
    return modal ? modal : mainWindow;
}

} // namespace

TFormForEntryMemo *CreateFormForEntryMemo(QWidget *mainWindow) {
    if (!FormForEntryMemo)
        FormForEntryMemo = new TFormForEntryMemo(mainWindow);
    return FormForEntryMemo;
}

TFormForEntryMemo *ShowRecordViewer(QWidget *mainWindow, const TViewerInput &input) {
    TFormForEntryMemo *viewer = CreateFormForEntryMemo(mainWindow);
    CloseRecordViewer();
    standOver(viewer, modelessOwner(viewer, mainWindow));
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
    standOver(viewer, mainWindow);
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
    standOver(viewer, mainWindow);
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

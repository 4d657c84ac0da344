// The analogue window's launcher: the analogue button and the electronic
// textbook button of the service tool bar (and their menu items) run one
// handler, which finds the base textbook and the candidates in the panes and
// shows the analogue window with them.
#include "FormBooks.h"

#include "main/AnalogLauncher.h"
#include "provision/ui/FormAnalog.h"
#include "server/WaitForm.h"

#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"

#include <QAction>
#include <QToolButton>

void TFormBooks::createAnalogCommands() {
    connect(ToolButtonAnal, &QToolButton::clicked, this,
            [this] { ToolButtonAnalClick(ToolButtonAnal); });
    connect(ToolButtonElectro, &QToolButton::clicked, this,
            [this] { ToolButtonAnalClick(ToolButtonElectro); });
    connect(MenuServAnalog, &QAction::triggered, this,
            [this] { ToolButtonAnalClick(ToolButtonAnal); });
    connect(MenuServElectro, &QAction::triggered, this,
            [this] { ToolButtonAnalClick(ToolButtonElectro); });
}

void TFormBooks::ToolButtonAnalClick(QObject *sender) {
    // The analogue window reads the records it links as it opens.
    if (IsRequestInProgressMy())
        return;
    const bool electronic = sender->objectName() != ToolButtonAnal->objectName();
    TAnalogPaneViews views;
    views.LeftTermsShown = StrG1->isVisibleTo(PanelLeft);
    views.LinkBriefShown = StrgLink->isVisibleTo(PanelLink);
    views.RightTermsShown = StrG2->isVisibleTo(PanelRight);
    TAnalogStart start;
    if (!PrepareAnalogStart(state_, electronic, views, start))
        return;
    if (!FormAnalog)
        FormAnalog = new TFormAnalog(state_, this);
    FormAnalog->SetRecordViewer(subsystems_.Viewer);
    FormAnalog->Launch(start);
}

// The record editing area of the main window: the "Ввод / Корректировка"
// buttons of the three panes open the pane's records in the worksheet editor
// (main/RecordEditing.h holds the collection, the edit loop and the saving).
#include "FormBooks.h"
#include "GridAdapter.h"
#include "PaneWidgets.h"

#include "common/ClientConfig.h"
#include "controls/FormLog.h"
#include "controls/MyAdvStringGrid.h"
#include "main/PaneDatabase.h"
#include "main/RecordEditing.h"

#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// The main window's side of the edit loop.
class TFormBooksEditHost : public TRecordEditHost {
public:
    TFormBooksEditHost(TFormBooks &form, TRecordViewer *viewer) : form_(form), viewer_(viewer) {}
    void CloseViewer() override {
        if (viewer_)
            viewer_->Close();
    }
    void ShowProtocol(const QString &caption, const QString &line) override {
        if (!FormLog)
            return;
        FormLog->setWindowTitle(caption);
        FormLog->LogMemo->setPlainText(line);
        FormLog->exec();
    }
    void RunLinkCommand() override { form_.LinkEditedRecords(); }

private:
    TFormBooks &form_;
    TRecordViewer *viewer_;
};

} // namespace

void TFormBooks::createRecordEditing() {
    connect(ToolButtonCorLeft, &QToolButton::clicked, this, &TFormBooks::ToolButtonCorLeftClick);
    connect(ToolButtonCorRight, &QToolButton::clicked, this, &TFormBooks::ToolButtonCorRightClick);
    connect(ToolButtonCorLink, &QToolButton::clicked, this, &TFormBooks::ToolButtonCorLinkClick);
}

void TFormBooks::EditPaneRecordsOf(int pane) {
    if (!subsystems_.Worksheets || RequestRunning())
        return;
    activateMarkedPane(pane);
    TEditPaneGrids grids;
    switch (pane) {
    case kLeftPane:
        grids.FirstGridShown = StrG1->isVisibleTo(PanelLeft);
        grids.FirstGrid = &panes_->LeftTerms;
        grids.ShownGrid = &panes_->LeftTable;
        break;
    case kRightPane:
        grids.FirstGridShown = StrG2->isVisibleTo(this) && !StrgTab2->isVisibleTo(this);
        grids.FirstGrid = &panes_->RightTerms;
        grids.ShownGrid = &panes_->RightTable;
        break;
    default:
        grids.FirstGridShown = StrgLink->isVisibleTo(PanelLink);
        grids.FirstGrid = &panes_->LinkBrief;
        grids.ShownGrid = &panes_->LinkTable;
        break;
    }
    const TSearchPanePlace place = searchPanePlace();
    // The grid the user worked in: term list or table of the side panes,
    // brief list or table of the link pane.
    state_.GridCode = pane == kLeftPane    ? (grids.FirstGridShown ? 2 : 1)
                      : pane == kRightPane ? (grids.FirstGridShown ? 4 : 3)
                                           : (grids.FirstGridShown ? 5 : 0);
    TFormBooksEditHost host(*this, subsystems_.Viewer);
    const int result =
        EditPaneRecords(state_, WorkstationIni(), *subsystems_.Worksheets, host, pane, grids);
    if (result > 0 && pane == kLinkPane)
        scheduleLinkRefill(0);
    if (pane != kLeftPane)
        return;
    if (result > 0) {
        // The changed records are read again, and the user is back on the
        // term or record the edit started from.
        ComboBoxSchType1Change();
        state_.CurrentPane = kLeftPane;
        OpenPaneDatabase(state_, state_.Pane(kLeftPane).DbName);
        returnSearchPane(place);
        update();
    }
    ActivatePaneColours(kLeftPane);
}

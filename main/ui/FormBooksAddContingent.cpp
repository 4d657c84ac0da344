// The right pane's add-contingent command: the discipline records it takes
// from the right pane (main/AddContingent.h), each shown in turn in the record
// viewer's edit mode while the user applies.
#include "main/AddContingent.h"
#include "main/PaneViewer.h"
#include "main/Subsystems.h"
#include "main/ui/FormBooks.h"
#include "main/ui/GridAdapter.h"

#include "common/Codecs.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "server/WaitForm.h"

#include <QToolButton>

void TFormBooks::connectAddContingent() {
    connect(ToolButtonAdd, &QToolButton::clicked, this, &TFormBooks::ToolButtonAddClick);
}

void TFormBooks::ToolButtonAddClick() {
    // The records are read for the viewer one by one.
    if (!subsystems_.Viewer || IsRequestInProgressMy())
        return;
    state_.CurrentPane = kRightPane;
    TPaneView view;
    view.Pane = kRightPane;
    view.ListShown = StrgTab2->isHidden();
    view.ItemPrefix = state_.Views.RightPrefix;
    if (view.ListShown && StrG2->Row() > 0)
        view.CurrentTerm = wideToUtf8(StrG2->Cells(2, StrG2->Row()));
    const TGridAdapter table(StrgTab2);
    const std::vector<int> mfns = AddContingentRecords(state_, view, CurrentRowMfn(table));
    AddContingents(state_, *subsystems_.Viewer, mfns);
    ActivatePaneColours(kRightPane);
}

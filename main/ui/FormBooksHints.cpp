// Hints of the panes: a grid cell or the filter text that cannot show its
// text whole shows it as the hint; the rows of a link list drawn from several
// databases name their database.
#include "FormBooks.h"

#include "common/Codecs.h"
#include "controls/HintHelpers.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"

#include <QLineEdit>
#include <QToolButton>

void TFormBooks::createPaneHints() {
    const auto watch = [this](QWidget *widget, void (TFormBooks::*handler)(int, int)) {
        new TMouseMoveFilter(widget, [this, handler](int x, int y) { (this->*handler)(x, y); });
    };
    watch(StrG1->viewport(), &TFormBooks::StrG1MouseMove);
    watch(StrG2->viewport(), &TFormBooks::StrG2MouseMove);
    watch(StrgTab->viewport(), &TFormBooks::StrgTabMouseMove);
    watch(StrgTab2->viewport(), &TFormBooks::StrgTab2MouseMove);
    watch(EditFiltr, &TFormBooks::EditFiltrMouseMove);
    watch(StrgLink->viewport(), &TFormBooks::StrgLinkMouseMove);
    watch(StrgTabLink->viewport(), &TFormBooks::StrgTabLinkMouseMove);
}

void TFormBooks::StrG1MouseMove(int x, int y) {
    ShowClippedTextHint(StrG1, x, y, this);
}

void TFormBooks::StrG2MouseMove(int x, int y) {
    ShowClippedTextHint(StrG2, x, y, this);
}

void TFormBooks::StrgTabMouseMove(int x, int y) {
    ShowClippedTextHint(StrgTab, x, y, this);
}

void TFormBooks::StrgTab2MouseMove(int x, int y) {
    ShowClippedTextHint(StrgTab2, x, y, this);
}

void TFormBooks::EditFiltrMouseMove(int x, int y) {
    ShowClippedTextHint(EditFiltr, x, y, this);
}

void TFormBooks::StrgLinkMouseMove(int x, int y) {
    int column = -1, row = -1;
    StrgLink->MouseToCell(x, y, column, row);
    if (row < 0 || row >= StrgLink->RowCount())
        return;
    // A search over several databases names each row's database (column 5).
    if (!state_.Link.DatabaseList.IsEmpty())
        ShowDbNameHintBrief(StrgLink, x, y);
    else
        ShowClippedTextHint(StrgLink, x, y, this);
}

void TFormBooks::StrgTabLinkMouseMove(int x, int y) {
    int column = -1, row = -1;
    StrgTabLink->MouseToCell(x, y, column, row);
    // Over the first column of a provision table the hint names the row's database.
    if (!ToolButtonKum->isHidden() && ToolButtonKum->isChecked() && column == 0 && row > 0) {
        TLinkDbNames names;
        names.linkDbName = AnsiToWide(state_.Link.Database);
        for (const auto &database : state_.Provision.TableDatabases)
            names.dbNames.append(AnsiToWide(database.text));
        ShowDbNameHint(StrgTabLink, x, y, names);
        return;
    }
    ShowClippedTextHint(StrgTabLink, x, y, this);
}

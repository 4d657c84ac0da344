// Keys, title clicks and painting of the pane grids: the page and arrow keys
// at the ends of the pages, the title click that sorts a record table, F6 in
// the key fields, the record-source kind set by the grid that loses the focus,
// and the grids' item delegates.
#include "FormBooks.h"
#include "PaneWidgets.h"
#include "StatusPanels.h"

#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/TextEscapes.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "main/GridFill.h"
#include "main/Interrupt.h"
#include "main/PaneDatabase.h"
#include "main/RecordMarks.h"
#include "server/WaitForm.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

TPaneWidgets::TPaneWidgets(TFormBooks *form)
    : QObject(form), LeftTerms(form->StrG1), LeftTable(form->StrgTab), RightTerms(form->StrG2),
      RightTable(form->StrgTab2), LinkBrief(form->StrgLink), LinkTable(form->StrgTabLink),
      form_(form) {
    RightKeyTimer = new QTimer(this);
    RightKeyTimer->setObjectName("RightKeyTimer");
    RightKeyTimer->setSingleShot(true);
    RightKeyTimer->setInterval(50);

    const std::array<std::pair<TMyAdvStringGrid *, TPaneGrid>, 6> grids{{
        {form->StrG1, TPaneGrid::LeftTerms},
        {form->StrgTab, TPaneGrid::LeftTable},
        {form->StrG2, TPaneGrid::RightTerms},
        {form->StrgTab2, TPaneGrid::RightTable},
        {form->StrgLink, TPaneGrid::LinkBrief},
        {form->StrgTabLink, TPaneGrid::LinkTable},
    }};
    for (std::size_t i = 0; i < grids.size(); ++i) {
        const auto [grid, kind] = grids[i];
        Delegates[i] = new TPaneGridDelegate(kind, grid, [form, kind] {
            const TBooksState &state = form->State();
            const TWorkstationSettings &s = state.Settings;
            const TPaneViewsState &v = state.Views;
            TGridPaintState paint;
            switch (kind) {
            case TPaneGrid::LeftTable:
                paint.SortColumn = v.LeftSortColumn;
                break;
            case TPaneGrid::RightTable:
                paint.SortColumn = v.RightSortColumn;
                break;
            case TPaneGrid::LinkTable:
                paint.SortColumn = v.LinkSortColumn;
                break;
            case TPaneGrid::LinkBrief:
                paint.SortColumn = v.LinkBriefSortColumn;
                break;
            default:
                break;
            }
            paint.ProvisionView =
                form->ToolButtonKum->isVisible() && form->ToolButtonKum->isChecked();
            const TLinkPaneState &link = state.Link;
            paint.ProvisionColouring = link.ProvisionTable || !link.DatabaseList.IsEmpty();
            paint.SeveralDatabases = paint.ProvisionView
                                         ? state.Provision.TableDatabases.Count() > 1
                                         : !link.DatabaseList.IsEmpty();
            // The link grids' shades follow the link pane's database, so that a
            // click in another pane leaves them as they are.
            const bool linkGrid = kind == TPaneGrid::LinkTable || kind == TPaneGrid::LinkBrief;
            const TDatabaseKind current =
                DatabaseKind(s, state.Panes[linkGrid ? kLinkPane : state.CurrentPane].DbName);
            paint.CurrentPaneUniversityOrReaders = current != TDatabaseKind::Catalogue;
            paint.ColorNoSem = s.Int(Key("ColorNoSem"));
            paint.ColorAnalog = s.Int(Key("ColorAnalog"));
            paint.StrgColor1 = s.Int(Key("StrgColor1"));
            paint.StrgColor2 = s.Int(Key("StrgColor2"));
            paint.StrgColor4 = s.Int(Key("StrgColor4"));
            paint.ShowAnalog = s.On(Key("ShowAnalog"));
            paint.ShowElectro = s.On(Key("ShowElectro"));
            paint.AccessAddDbnList = s.On(Key("AccessAddDbnList"));
            return paint;
        });
        grid->setItemDelegate(Delegates[i]);
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
    }
    form->FindKeyEdit->installEventFilter(this);
    form->FindKeyEdit2->installEventFilter(this);
}

bool TPaneWidgets::eventFilter(QObject *watched, QEvent *event) {
    TFormBooks *f = form_;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == f->FindKeyEdit || watched == f->FindKeyEdit2)
            return f->FindKeyEditKeyDown(static_cast<QLineEdit *>(watched), key);
        if (watched == f->StrgTab)
            return f->StrgTabKeyDown(key);
        if (watched == f->StrgTab2)
            return f->StrgTab2KeyDown(key);
        if (watched == f->StrG1)
            return f->StrG1KeyDown(key);
        if (watched == f->StrG2)
            return f->StrG2KeyDown(key);
        if (watched == f->StrgLink)
            return f->StrgLinkKeyDown(key);
        if (watched == f->StrgTabLink)
            return f->StrgTabLinkKeyDown(key);
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            break;
        if (watched == f->StrgTabLink)
            f->StrgTabLinkExit();
        else if (watched == f->StrgTab)
            f->StrgTabExit();
        else if (watched == f->StrG1)
            f->StrG1Exit();
        else if (watched == f->StrgTab2)
            f->StrgTab2Exit();
        else if (watched == f->StrG2)
            f->StrG2Exit();
        else if (watched == f->StrgLink)
            f->StrgLinkExit();
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        int column = -1;
        int row = -1;
        const QPoint pos = mouse->position().toPoint();
        if (watched == f->StrgTab->viewport()) {
            f->StrgTab->MouseToCell(pos.x(), pos.y(), column, row);
            if (row == 0) {
                f->StrgTabMouseDown(column, row);
                return true;
            }
        } else if (watched == f->StrgTab2->viewport()) {
            f->StrgTab2->MouseToCell(pos.x(), pos.y(), column, row);
            if (row == 0) {
                f->StrgTab2MouseDown(column, row);
                return true;
            }
        } else if (watched == f->StrgLink->viewport()) {
            f->StrgLink->MouseToCell(pos.x(), pos.y(), column, row);
            if (row == 0 && f->StrgLinkMouseDown(column, row))
                return true;
        } else if (watched == f->StrgTabLink->viewport()) {
            f->StrgTabLink->MouseToCell(pos.x(), pos.y(), column, row);
            if (row == 0 && f->StrgTabLinkMouseDown(column, row))
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// F6 retypes the key (or its selected part) as typed in the other keyboard
// layout; every key makes the field's pane the active one.
bool TFormBooks::FindKeyEditKeyDown(QLineEdit *edit, int key) {
    bool consumed = false;
    if (key == Qt::Key_F6) {
        consumed = true;
        const int caret = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            const int start = edit->selectionStart();
            const QString text = edit->text();
            const QString selected = edit->selectedText();
            edit->setText(text.left(start) + SwitchWideTextLayout(selected) +
                          text.mid(start + selected.size()));
        } else {
            edit->setText(SwitchWideTextLayout(edit->text()));
        }
        edit->setCursorPosition(caret);
        activateNextKeyboardLayout();
    }
    ActivatePaneColours(edit == FindKeyEdit ? kLeftPane : kRightPane);
    return consumed;
}

namespace {

enum class TGridKey { PageUp, PageDown, Up, Down, Other };

TGridKey gridKey(int key) {
    switch (key) {
    case Qt::Key_PageUp:
        return TGridKey::PageUp;
    case Qt::Key_PageDown:
        return TGridKey::PageDown;
    case Qt::Key_Up:
        return TGridKey::Up;
    case Qt::Key_Down:
        return TGridKey::Down;
    default:
        return TGridKey::Other;
    }
}

// The scroll code of a key at the page's edges; -1 when the key moves the
// grid's own selection only, -2 when it is handled without a move.
int tableKeyCode(TGridKey key, int row, int lastRow) {
    switch (key) {
    case TGridKey::PageUp:
        return kPageUp;
    case TGridKey::PageDown:
        return kPageDown;
    case TGridKey::Up:
        return row <= 1 ? kLineUp : -2;
    case TGridKey::Down:
        return row >= lastRow ? kLineDown : -1;
    default:
        return -1;
    }
}

} // namespace

// The page and edge keys of a record table: the view scrolls, the selection
// ends where the grid's own page keys take it, and the key field empties.
bool TFormBooks::tableKeyDown(TMyAdvStringGrid *grid, QScrollBar *scrollBar, TDictionContext &view,
                              QLineEdit *keyEdit, int key) {
    if (RequestRunning())
        return true;
    const int code = tableKeyCode(gridKey(key), grid->Row(), grid->RowCount() - 1);
    if (code == -1)
        return false;
    if (code >= 0) {
        const QSignalBlocker block(scrollBar);
        scrollBar->setValue(ScrollDictionTable(view, code, scrollBar->value()));
        showView(view);
    }
    if (code == kPageUp || code == kLineUp)
        grid->FocusCell(std::max(1, grid->Col()), 1);
    else if (code == kPageDown)
        grid->FocusCell(std::max(1, grid->Col()), grid->RowCount() - 1);
    emptyKeyEdit(keyEdit);
    // The left table's row drives the link pane.
    if (grid == StrgTab)
        leftSelectionChanged();
    grid->setFocus();
    grid->viewport()->update();
    return code != -2;
}

bool TFormBooks::StrgTabKeyDown(int key) {
    return tableKeyDown(StrgTab, StrgTabScrollBar, state_.Views.LeftTable, FindKeyEdit, key);
}

bool TFormBooks::StrgTab2KeyDown(int key) {
    return tableKeyDown(StrgTab2, StrgTab2ScrollBar, state_.Views.RightTable, FindKeyEdit2, key);
}

namespace {

// Keys of the term lists: the page keys move the view a page, Up on row 1 a
// line back and Down on the last row a line forward.
int termKeyCode(TGridKey key, int row, int lastRow) {
    switch (key) {
    case TGridKey::PageUp:
        return kPageUp;
    case TGridKey::PageDown:
        return kPageDown;
    case TGridKey::Up:
        return row <= 1 ? kLineUp : -1;
    case TGridKey::Down:
        return row >= lastRow ? kLineDown : -1;
    default:
        return -1;
    }
}

} // namespace

// The page and edge keys of a term list: the view moves a page or a line and
// the key field empties.
bool TFormBooks::termKeyDown(TMyAdvStringGrid *grid, QScrollBar *scrollBar, TDictionContext &view,
                             QLineEdit *keyEdit, int key) {
    if (RequestRunning())
        return true;
    const int code = termKeyCode(gridKey(key), grid->Row(), grid->RowCount() - 1);
    if (code < 0)
        return false;
    const int position = ScrollDictionViewMy(view, code, scrollBar->value());
    if (code == kPageUp || code == kPageDown) {
        const QSignalBlocker block(scrollBar);
        scrollBar->setValue(position);
    }
    showView(view);
    if (code == kPageDown)
        grid->FocusCell(std::max(1, grid->Col()), grid->RowCount() - 1);
    else if (code == kPageUp)
        grid->FocusCell(std::max(1, grid->Col()), 1);
    emptyKeyEdit(keyEdit);
    return true;
}

bool TFormBooks::StrG1KeyDown(int key) {
    return termKeyDown(StrG1, DictionScrollBar, state_.Views.LeftTerms, FindKeyEdit, key);
}

bool TFormBooks::StrG2KeyDown(int key) {
    return termKeyDown(StrG2, DictionScrollBar2, state_.Views.RightTerms, FindKeyEdit2, key);
}

void TFormBooks::StrgTabLinkExit() {
    state_.Views.RecordSourceKind = 0;
}

void TFormBooks::StrgTabExit() {
    state_.Views.RecordSourceKind = 1;
}

void TFormBooks::StrG1Exit() {
    state_.Views.RecordSourceKind = 2;
}

void TFormBooks::StrgTab2Exit() {
    state_.Views.RecordSourceKind = 3;
}

void TFormBooks::StrG2Exit() {
    state_.Views.RecordSourceKind = 4;
}

void TFormBooks::StrgLinkExit() {
    state_.Views.RecordSourceKind = 5;
}

// A title click sorts the table by the column: every row of the pane's search
// is read first; clicking the sorted column again changes nothing.
void TFormBooks::StrgTabMouseDown(int column, int row) {
    if (row != 0 || column < 1 || RequestRunning())
        return;
    const TScopedWaitCursor hourglass;
    sortTable(kLeftPane, column);
}

void TFormBooks::StrgTab2MouseDown(int column, int row) {
    if (row != 0 || column < 1 || RequestRunning())
        return;
    sortTable(kRightPane, column);
}

void TFormBooks::sortTable(int pane, int column) {
    TPaneViewsState &v = state_.Views;
    const bool left = pane == kLeftPane;
    TDictionContext &view = left ? v.LeftTable : v.RightTable;
    int &sortColumn = left ? v.LeftSortColumn : v.RightSortColumn;
    TMyAdvStringGrid *grid = left ? StrgTab : StrgTab2;
    // A click while the rows are being read (events run between requests)
    // does nothing.
    if (view.Reading)
        return;
    if (view.EndOfList != 1) {
        // Every row is read first, with the progress bar and the interrupt
        // button; a stopped read leaves the table as it was, unsorted.
        const bool totalsShown = !PanelForTotal->isHidden();
        {
            TProgressScope progress(state_, &ProgressDisplay());
            ReadWholeDictionTable(view, (left ? v.LeftHitCount : v.RightHitCount) + 1,
                                  [&progress](long long done, long long total) {
                                      return progress.Step(done, total);
                                  });
        }
        PanelForTotal->setVisible(totalsShown);
    }
    reportViewError(view);
    if (view.EndOfList != 1 || column == sortColumn)
        return;
    sortColumn = column;
    SortTableRowsByColumn(view.RecordPortion, column);
    view.Sorted = 1;
    view.SortColumn = column;
    // The marks of the pane are cleared.
    ClearPaneMarks(state_.Marks[pane], nullptr);
    view.AllMarked = 0;
    (left ? StatusBarLeft : StatusBarRight)->ShowDesignText(2);
    // The sorted lines are shown from the first, in their new order.
    view.FirstShownRow = 0;
    const int keep = view.KeepRow;
    view.KeepRow = 2;
    LocateDictionTableTerm(view, {});
    view.KeepRow = keep;
    showView(view);
    grid->viewport()->update();
    grid->FocusCell(std::max(1, grid->Col()), 1);
    QScrollBar *bar = left ? StrgTabScrollBar : StrgTab2ScrollBar;
    if (bar->isEnabled()) {
        const QSignalBlocker block(bar);
        bar->setValue(1);
    }
    QLineEdit *key = left ? FindKeyEdit : FindKeyEdit2;
    key->setEnabled(column == 1);
    if (left) {
        leftSelectionChanged();
        emptyKeyEdit(key);
    }
}

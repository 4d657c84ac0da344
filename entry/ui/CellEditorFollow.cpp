/*
 * Keeps a cell editor's widgets over the visible part of one grid cell. Follow records the cell
 * and calls cellsMoved at once; after that, cellsMoved runs on each CellsMoved signal of the grid
 * and, queued, after a viewport paint that finds the cell's visible part no longer equal to
 * fitted_. cellsMoved either fits the widgets through the caller's fit function, or hides them and
 * records them in hidden_ along with whether they had the focus. The flags following_, covered_
 * and hadFocus_ carry that state between calls, and Stop clears it.
 */
#include "entry/ui/CellEditorFollow.h"

#include "controls/MyAdvStringGrid.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

TCellEditorFollow::TCellEditorFollow(TMyAdvStringGrid *grid, std::vector<QWidget *> widgets,
                                     std::function<void(const QRect &)> fit,
                                     std::function<void()> focus)
    : QObject(grid), grid_(grid), widgets_(std::move(widgets)), fit_(std::move(fit)),
      focus_(std::move(focus)) {
    // cellsMoved returns at once while no cell is followed, so the signal costs nothing between
    // Follow and Stop.
    connect(grid_, &TMyAdvStringGrid::CellsMoved, this, [this] { cellsMoved(); });
    // A title or number pressed took the focus; the current cell keeps its editor.
    connect(grid_, &TMyAdvStringGrid::FixedCellPressed, this, [this] {
        // While the widgets are hidden the focus stays on the grid, so that nothing is typed into
        // a cell that cannot be seen.
        if (following_ && !covered_)
            focus_();
    });
    // The viewport's paint events reach eventFilter, which catches column widths that change only
    // when the grid is drawn.
    grid_->viewport()->installEventFilter(this);
}

void TCellEditorFollow::Follow(int column, int row) {
    following_ = true;
    column_ = column;
    row_ = row;
    covered_ = false;
    // The state of an earlier cell is dropped, and cellsMoved then fits or hides the widgets for
    // the new cell straight away.
    hidden_.clear();
    hadFocus_ = false;
    cellsMoved();
}

void TCellEditorFollow::Stop() {
    following_ = false;
    covered_ = false;
    hidden_.clear();
    hadFocus_ = false;
    // Emptying fitted_ means the next Follow compares against nothing rather than against the old
    // cell's rectangle.
    fitted_ = QRect();
}

bool TCellEditorFollow::Placed(const QWidget *widget) const {
    if (widget->isVisible())
        return true;
    // A hidden widget counts only if this class hid it while the cell was covered; a widget the
    // editor keeps hidden itself is never found in hidden_.
    for (const QPointer<QWidget> &w : hidden_)
        if (w == widget)
            return covered_;
    return false;
}

void TCellEditorFollow::Reveal() {
    if (following_ && covered_)
        grid_->scrollTo(grid_->model()->index(row_, column_));
}

QRect TCellEditorFollow::ShownPart(int column, int row) const {
    // Intersecting with ScrolledArea leaves out the part under the fixed rows and columns: a cell
    // at y 10 to 29 with the scrolled area starting at y 20 gives y 20 to 29.
    return grid_->CellRect(column, row).intersected(grid_->ScrolledArea());
}

bool TCellEditorFollow::hasFocus() const {
    const QWidget *focus = QApplication::focusWidget();
    // A focus inside a child of one of the widgets also counts as the editor's.
    for (const QWidget *w : widgets_)
        if (focus && (w == focus || w->isAncestorOf(focus)))
            return true;
    return false;
}

void TCellEditorFollow::cellsMoved() {
    if (!following_)
        return;
    const QRect shown = ShownPart(column_, row_);
    if (shown.isEmpty()) {
        // Returning here keeps the hadFocus_ recorded on the first hide, which would otherwise be
        // overwritten with false now that the grid holds the focus.
        if (covered_)
            return;
        covered_ = true;
        fitted_ = QRect();
        // The grid takes the focus before the editor goes, so that it does
        // not wander to another control of the window.
        hadFocus_ = hasFocus();
        if (hadFocus_)
            grid_->setFocus();
        for (QWidget *w : widgets_)
            if (!w->isHidden()) {
                // QPointer turns null if the widget is deleted meanwhile, and the loop below then
                // skips it.
                hidden_.emplace_back(w);
                w->hide();
            }
        return;
    }
    const bool back = covered_;
    if (back) {
        covered_ = false;
        for (const QPointer<QWidget> &w : hidden_)
            if (w)
                w->show();
        hidden_.clear();
    }
    // This is the rectangle that eventFilter compares against on each paint.
    fitted_ = shown;
    fit_(shown);
    // The focus comes back unless the user put it elsewhere meanwhile.
    if (back && hadFocus_) {
        const QWidget *focus = QApplication::focusWidget();
        // The grid holds the focus since the hide; any other widget with the focus means the user
        // moved it, and it is left there.
        if (!focus || focus == grid_)
            focus_();
    }
    // hadFocus_ is reset only when the cell comes back, so it holds through the whole time the
    // cell is covered.
    if (back)
        hadFocus_ = false;
}

// The refit is queued so the widgets move after the paint rather than during it; the next paint
// finds fitted_ equal and queues nothing more.
bool TCellEditorFollow::eventFilter(QObject *watched, QEvent *event) {
    // A stretched column takes its new width only by the time the grid is
    // drawn: an editor whose cell moved since it was fitted is fitted again.
    if (following_ && event->type() == QEvent::Paint && watched == grid_->viewport() &&
        ShownPart(column_, row_) != fitted_)
        QMetaObject::invokeMethod(this, &TCellEditorFollow::cellsMoved, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void FitCellEditorWidgets(const QRect &rect, QWidget *panel, QWidget *mask, QWidget *edit,
                          QWidget *tool) {
    panel->setGeometry(rect);
    if (mask)
        mask->setGeometry(rect);
    QRect editRect = rect;
    if (!tool->isHidden()) {
        // The tool button is the row height plus 4, but never more than half the cell: a 200 by 20
        // rectangle gives a 24-pixel button and a 176-pixel edit.
        const int width = std::min(rect.height() + 4, rect.width() / 2);
        editRect.setWidth(rect.width() - width);
        tool->setGeometry(editRect.right() + 1, rect.top(), width, rect.height());
    }
    edit->setGeometry(editRect);
}

bool CellCutOffAtBottom(const TMyAdvStringGrid *grid, int column, int row) {
    const QRect cell = grid->CellRect(column, row);
    const int bottom = grid->viewport()->height();
    // QRect's bottom is top plus height minus 1: with a viewport 100 high, a cell from 90 to 109
    // gives true, and a cell starting at 100 gives false because none of it shows.
    return cell.top() < bottom && cell.bottom() >= bottom;
}

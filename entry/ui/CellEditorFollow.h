// Keeps the cell editor of a grid over its cell while the grid scrolls or
// sizes its rows, its columns or itself: the editor's widgets (children of the
// grid's viewport) cover the part of the cell that the grid shows, below its
// fixed rows and right of its fixed columns, never a title or a row number.
// While no part of the cell shows, the widgets are hidden and the focus they
// had goes to the grid, so that nothing is typed into a cell the user cannot
// see; once the cell shows again they come back, with the focus. The editor is
// only moved: it keeps its text, caret and selection.
//
// Every editor over a grid places its editor, then calls Follow; hiding its
// editor for a cell change, Stop. Before it gives its editor the focus (a
// refused value), Reveal shows the cell. A press on a title or row number of a
// grid whose fixed cells keep the current cell gives the editor the focus back.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <vector>

class QWidget;
class TMyAdvStringGrid;

class TCellEditorFollow : public QObject {
public:
    // `widgets` are all the editor's widgets, shown or not; `fit` sets the
    // shown ones over a part of the cell (viewport coordinates), `focus`
    // gives the editor the focus.
    TCellEditorFollow(TMyAdvStringGrid *grid, std::vector<QWidget *> widgets,
                      std::function<void(const QRect &)> fit, std::function<void()> focus);

    // The editor's shown widgets now stand for the cell (grid column and
    // row): they are fitted over what shows of it, or hidden.
    void Follow(int column, int row);
    // The editor was taken out of its cell.
    void Stop();
    // The widget stands over the cell for the editor: shown, or hidden only
    // while none of the cell shows. An editor checks such a widget's value
    // before its cell is left.
    bool Placed(const QWidget *widget) const;
    // Scrolls the cell into view, which brings the hidden widgets back.
    void Reveal();
    // The part of the cell that the grid shows, empty when none does.
    QRect ShownPart(int column, int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cellsMoved();
    bool hasFocus() const;

    TMyAdvStringGrid *grid_;
    std::vector<QWidget *> widgets_;
    std::function<void(const QRect &)> fit_;
    std::function<void()> focus_;
    bool following_ = false;
    int column_ = -1, row_ = -1;
    // No part of the cell shows: the widgets that were shown are hidden, and
    // whether the focus was in them then.
    bool covered_ = false;
    std::vector<QPointer<QWidget>> hidden_;
    bool hadFocus_ = false;
    // What showed of the cell when the editor was last fitted (empty while hidden).
    QRect fitted_;
};

// Sets a cell editor's widgets over the part of its cell that shows: the
// radio panel and the mask edit (when the editor has one) over all of it, the
// text edit over what the tool button, when it is shown, leaves at its right
// end.
void FitCellEditorWidgets(const QRect &rect, QWidget *panel, QWidget *mask, QWidget *edit,
                          QWidget *tool);

// The grid shows the top of the cell and cuts off its bottom. Scrolled so, an
// editor over the grid's rows makes the row above current, whose editor then
// shows whole.
bool CellCutOffAtBottom(const TMyAdvStringGrid *grid, int column, int row);

// What the main window's pane views need beside its controls: the grids seen
// through the grid interface of the views, the grids' item delegates, and the
// filter that hands the grids' and key fields' events to the window's handlers.
#pragma once

#include "GridAdapter.h"
#include "PaneGridDelegate.h"

#include <QObject>
#include <array>

class TFormBooks;
class QTimer;

class TPaneWidgets : public QObject {
    Q_OBJECT
public:
    explicit TPaneWidgets(TFormBooks *form);

    TGridAdapter LeftTerms, LeftTable, RightTerms, RightTable, LinkBrief, LinkTable;
    std::array<TPaneGridDelegate *, 6> Delegates{};
    // Searches the right key when no request runs (at once, or after the request).
    QTimer *RightKeyTimer = nullptr;
    // Set while a key field is emptied by the program, so that no search starts.
    bool Silent = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFormBooks *form_;
};

// A request is running: the pane handlers do nothing meanwhile.
bool RequestRunning();

// Copies a view's scroll bar to its widget without emitting its signals.
class QScrollBar;
struct TDictionScrollBar;
void ShowScrollBar(QScrollBar *bar, const TDictionScrollBar &state);

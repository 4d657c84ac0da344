// Lets only the left mouse button select an item of a tree, list or grid. A
// press, double click or release of another button is kept from the view, so
// it neither makes another item current (and so starts what a change of the
// current item starts) nor expands or collapses a node. A grid whose right
// button also selects a cell (to open that cell's menu) lets it through too.
#pragma once

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>

class TLeftButtonSelectsFilter : public QObject {
public:
    // Watches the view's viewport; the filter belongs to the view.
    explicit TLeftButtonSelectsFilter(QAbstractItemView *view,
                                      Qt::MouseButtons alsoSelect = Qt::NoButton)
        : QObject(view), selecting_(alsoSelect | Qt::LeftButton) {
        view->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return !(selecting_ & static_cast<QMouseEvent *>(event)->button());
        default:
            return false;
        }
    }

private:
    Qt::MouseButtons selecting_;
};

// Runs a handler on a double click of the left mouse button on an item of a
// view (a grid's cell). The view's own doubleClicked signal answers every
// button, but a double click that ticks a row or chooses an item belongs to
// the left button, as the single click does.
#pragma once

#include <QAbstractItemView>
#include <QEvent>
#include <QModelIndex>
#include <QMouseEvent>
#include <QObject>
#include <functional>

class TLeftDoubleClick : public QObject {
public:
    // Watches the view's viewport; the filter belongs to it.
    TLeftDoubleClick(QAbstractItemView *view, std::function<void(const QModelIndex &)> handler)
        : QObject(view->viewport()), handler_(std::move(handler)) {
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            const bool left = button_ == Qt::LeftButton;
            button_ = Qt::NoButton;
            if (left)
                handler_(index);
        });
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The view reports the double click while it handles this event.
        if (event->type() == QEvent::MouseButtonDblClick)
            button_ = static_cast<QMouseEvent *>(event)->button();
        else if (event->type() == QEvent::MouseButtonPress ||
                 event->type() == QEvent::MouseButtonRelease)
            button_ = Qt::NoButton;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(const QModelIndex &)> handler_;
    Qt::MouseButton button_ = Qt::NoButton;
};

// Runs a handler on a double click of the left mouse button on a view's free
// area, where no item lies (below a tree's last node or a grid's last row):
// the view's doubleClicked signal comes only over an item.
class TFreeAreaDoubleClick : public QObject {
public:
    // Watches the view's viewport; the filter belongs to it.
    TFreeAreaDoubleClick(QAbstractItemView *view, std::function<void()> handler)
        : QObject(view->viewport()), view_(view), handler_(std::move(handler)) {
        view->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton &&
                !view_->indexAt(mouse->position().toPoint()).isValid())
                handler_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *view_;
    std::function<void()> handler_;
};

// Runs a handler on every mouse move over a widget (a grid's viewport), with
// or without a button held, in the widget's own coordinates.
#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <functional>

class TMouseMoveFilter : public QObject {
public:
    // Watches the widget; the filter belongs to it.
    TMouseMoveFilter(QWidget *widget, std::function<void(int x, int y)> handler)
        : QObject(widget), handler_(std::move(handler)) {
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
            handler_(pos.x(), pos.y());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int, int)> handler_;
};

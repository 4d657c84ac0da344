// Runs a handler on a double click of the left button in a widget that has
// no double-click signal of its own (a panel, a tool bar's free area).
#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <functional>

class TDblClickFilter : public QObject {
public:
    TDblClickFilter(QObject *parent, std::function<void()> handler)
        : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            handler_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

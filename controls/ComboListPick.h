// Runs a handler when an item of a combo box's drop-down list is chosen: a
// click on it, or Enter while the list is open. The box's activated signal
// says more than that: an editable box sends it too when its line edit
// finishes on a text of the list that is not the current item (Enter, or the
// focus leaving the box), and when the arrow keys change the item of the
// closed box; none of those is a choice from the list.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class TComboListPick : public QObject {
public:
    // Watches the box's list; the watcher belongs to the box.
    TComboListPick(QComboBox *combo, std::function<void()> handler)
        : QObject(combo), list_(combo->view()), handler_(std::move(handler)) {
        list_->installEventFilter(this);
        list_->viewport()->installEventFilter(this);
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this] {
            if (!armed_)
                return;
            armed_ = false;
            handler_();
        });
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The open list takes Enter before it becomes a key press, as the
        // shortcut check that precedes it.
        bool pick = event->type() == QEvent::MouseButtonRelease;
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            pick = key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        // The list reports its choice while it handles this event (this filter
        // runs before the list's own); a release or key it refuses arms nothing
        // past this turn of the event loop.
        if (pick && list_ && list_->isVisible()) {
            armed_ = true;
            QTimer::singleShot(0, this, [this] { armed_ = false; });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QAbstractItemView> list_;
    std::function<void()> handler_;
    bool armed_ = false;
};

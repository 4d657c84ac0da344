/*
 * Turns a mouse hold on a panel into repeated Page Up or Page Down key presses sent to a list. The
 * filter object is parented to the panel, so it lives as long as the panel. A press picks the key,
 * focuses the list and starts a 100 ms timer; each timeout sends one key, and a release or hide
 * stops it.
 */
#include "controls/PageRepeat.h"

#include "controls/WindowHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class TPageRepeat : public QObject {
public:
    TPageRepeat(QWidget *panel, QWidget *list, bool pageAtPress)
        : QObject(panel), panel_(panel), list_(list), pageAtPress_(pageAtPress) {
        timer_.setInterval(100);
        connect(&timer_, &QTimer::timeout, this, &TPageRepeat::sendPage);
        panel->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != panel_)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // A press at or above the middle gives Page Up. With a height of 40, y = 20 pages up
            // and y = 21 pages down.
            key_ = mouse->position().y() > panel_->height() / 2 ? Qt::Key_PageDown : Qt::Key_PageUp;
            if (list_)
                list_->setFocus();
            timer_.start();
            if (pageAtPress_)
                sendPage();
            // Consuming the press keeps the panel from handling it.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Hide)
            timer_.stop();
        return false;
    }

private:
    void sendPage() {
        if (!list_ || IsRequestInProgressMy())
            return;
        QKeyEvent page(QEvent::KeyPress, key_, Qt::NoModifier);
        QApplication::sendEvent(list_, &page);
    }

    QWidget *panel_;
    // A deleted list becomes null here, so sendPage stops sending.
    QPointer<QWidget> list_;
    bool pageAtPress_;
    QTimer timer_;
    int key_ = Qt::Key_PageDown;
};

} // namespace

void AttachPageRepeat(QWidget *panel, QWidget *list, bool pageAtPress) {
    new TPageRepeat(panel, list, pageAtPress);
}

#include "LoopSpeedButton.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QTimer>

namespace {
constexpr int kFirstDelayMs = 250;
constexpr int kRepeatMs = 32;
} // namespace

TLoopSpeedButtonEx::TLoopSpeedButtonEx(QWidget *parent)
    : QToolButton(parent), timer_(new QTimer(this)) {
    // A speed button: the mouse alone works it, so Tab passes it by and Space
    // cannot page.
    setFocusPolicy(Qt::NoFocus);
    timer_->setObjectName("LoopTimer");
    timer_->setInterval(kFirstDelayMs);
    connect(timer_, &QTimer::timeout, this, &TLoopSpeedButtonEx::TimerTimer);
}

void TLoopSpeedButtonEx::mousePressEvent(QMouseEvent *event) {
    QToolButton::mousePressEvent(event);
    downByMouse_ = isDown();
    pressButton_ = event->button();
    if (isEnabled()) {
        timer_->setInterval(kFirstDelayMs);
        timer_->start();
    }
    // The press is the button's whatever the mouse button: the tool button
    // leaves any but the left one to its parent, and the paging panel around
    // a step button would page the list for it as well.
    event->accept();
}

bool TLoopSpeedButtonEx::pressHeld() const {
    return timer_->isActive() && (QGuiApplication::mouseButtons() & pressButton_);
}

void TLoopSpeedButtonEx::TimerTimer() {
    // Buttons of a group toggle rather than page, so they never repeat. Only
    // the button's own disabling ends the repeat: the window around it is
    // disabled while a click's server request runs, and the press goes on.
    // A release that came meanwhile never reached the button, so the mouse
    // itself tells whether the press still holds.
    if (testAttribute(Qt::WA_ForceDisabled) || group() || autoExclusive() || !pressHeld()) {
        timer_->stop();
        return;
    }
    if (timer_->interval() != kRepeatMs)
        timer_->setInterval(kRepeatMs);
    // A tick during the request clicks nothing, as a command would do nothing.
    if (!isEnabled())
        return;
    // The signal itself: click() would end the press the user still holds.
    emit clicked(isChecked());
}

void TLoopSpeedButtonEx::changeEvent(QEvent *event) {
    QToolButton::changeEvent(event);
    // The window is enabled again under the held press: the button is down
    // again where the mouse left it, so that the release clicks as usual.
    if (event->type() == QEvent::EnabledChange && isEnabled() && downByMouse_ && !isDown() &&
        pressHeld())
        setDown(true);
}

void TLoopSpeedButtonEx::mouseMoveEvent(QMouseEvent *event) {
    QToolButton::mouseMoveEvent(event);
    if (timer_->isActive())
        downByMouse_ = isDown();
}

void TLoopSpeedButtonEx::mouseReleaseEvent(QMouseEvent *event) {
    QToolButton::mouseReleaseEvent(event);
    timer_->stop();
    downByMouse_ = false;
}

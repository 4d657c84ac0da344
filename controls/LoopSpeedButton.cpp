#include "LoopSpeedButton.h"

#include <QButtonGroup>
#include <QTimer>

namespace {
constexpr int kFirstDelayMs = 250;
constexpr int kRepeatMs = 32;
} // namespace

TLoopSpeedButtonEx::TLoopSpeedButtonEx(QWidget *parent)
    : QToolButton(parent), timer_(new QTimer(this)) {
    timer_->setObjectName("LoopTimer");
    timer_->setInterval(kFirstDelayMs);
    connect(timer_, &QTimer::timeout, this, &TLoopSpeedButtonEx::TimerTimer);
}

void TLoopSpeedButtonEx::mousePressEvent(QMouseEvent *event) {
    QToolButton::mousePressEvent(event);
    if (isEnabled()) {
        timer_->setInterval(kFirstDelayMs);
        timer_->start();
    }
}

void TLoopSpeedButtonEx::TimerTimer() {
    // Buttons of a group toggle rather than page, so they never repeat.
    if (!isEnabled() || group() || autoExclusive()) {
        timer_->stop();
        return;
    }
    if (timer_->interval() != kRepeatMs)
        timer_->setInterval(kRepeatMs);
    // The signal itself: click() would end the press the user still holds.
    emit clicked(isChecked());
}

void TLoopSpeedButtonEx::mouseReleaseEvent(QMouseEvent *event) {
    QToolButton::mouseReleaseEvent(event);
    timer_->stop();
}

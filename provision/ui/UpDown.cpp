/*
 * Builds two stacked, auto-repeating arrow buttons. Each click steps the position by one, clamped
 * into the range, and then emits clicked with the direction, even when the clamp left the position
 * unchanged.
 */
#include "UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TUpDown::TUpDown(QWidget *parent) : QWidget(parent) {
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setAutoRepeat(true);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    down_->setAutoRepeat(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { step(true); });
    connect(down_, &QToolButton::clicked, this, [this] { step(false); });
}

void TUpDown::SetPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
}

void TUpDown::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    // Re-clamps the current position into the new range; std::clamp needs minimum not above
    // maximum.
    SetPosition(position_);
}

void TUpDown::step(bool up) {
    SetPosition(position_ + (up ? 1 : -1));
    emit clicked(up);
}

// An up-down control: two arrow buttons that step a position within a range,
// beside the read-only edit that shows its value.
#pragma once

#include <QWidget>

class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget *parent = nullptr);

    int Position() const { return position_; }
    void SetPosition(int position);
    void SetRange(int minimum, int maximum);

    QToolButton *UpButton() const { return up_; }
    QToolButton *DownButton() const { return down_; }

signals:
    // The position has moved one step (up towards the maximum).
    void clicked(bool up);

private:
    void step(bool up);

    QToolButton *up_;
    QToolButton *down_;
    int position_ = 0;
    int minimum_ = 0;
    int maximum_ = 100;
};

// The paging button that repeats while held: one click 250 ms after the press,
// then one every 32 ms until the release, which clicks as usual.
#pragma once

#include <QToolButton>

class QTimer;

class TLoopSpeedButtonEx : public QToolButton {
    Q_OBJECT
public:
    explicit TLoopSpeedButtonEx(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void TimerTimer();

    QTimer *timer_;
};

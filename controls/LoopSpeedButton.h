// The paging button that repeats while held: one click 250 ms after the press,
// then one every 32 ms until the release, which clicks as usual. A press of
// any mouse button stays with the button and never reaches its parent. It
// never takes the keyboard focus.
#pragma once

#include <QToolButton>

class QTimer;

class TLoopSpeedButtonEx : public QToolButton {
    Q_OBJECT
public:
    explicit TLoopSpeedButtonEx(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void TimerTimer();
    bool pressHeld() const;

    QTimer *timer_;
    // The held press is on the button, as the mouse left it: disabling the
    // window clears the button's down state, not this.
    bool downByMouse_ = false;
    // The mouse button whose press started the repeat (any button repeats).
    Qt::MouseButton pressButton_ = Qt::LeftButton;
};

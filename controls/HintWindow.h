// A small tip window of the controls' own (the info-background colour), which
// they show at a point or over a rectangle and hide again; tests find it by
// its object name and read its text.
#pragma once

#include <QLabel>

class THintWindow : public QLabel {
    Q_OBJECT
public:
    // The owner keeps it (parent ownership) although it is a top-level tip.
    explicit THintWindow(QWidget *owner);

    // Shows the text with its top left corner at a screen point, no wider than
    // the screen.
    void ActivateHintAt(const QPoint &screenPos, const QString &text);
    // Shows the text over a screen rectangle, grown to the text's size.
    void ActivateHint(const QRect &screenRect, const QString &text);
    void ReleaseHint() { hide(); }
    // The screen rectangle that the text needs in the tip's font, at a point.
    QRect CalcHintRect(const QString &text) const;
};

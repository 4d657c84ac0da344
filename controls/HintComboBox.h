// Combo boxes whose drop-down items show their whole text as a tip when the
// list is too narrow for them. THSHintTntComboBox is the Unicode twin of the
// 8-bit THSHintComboBox; with Qt both hold wide text and behave the same.
#pragma once

#include <QComboBox>

class THintWindow;

class THSHintComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit THSHintComboBox(QWidget *parent = nullptr);

    bool ShowToolTips = true;
    // -1: none; otherwise the list scrolls sideways over wide items.
    int HorizontalExtent() const { return horizontalExtent_; }
    void SetHorizontalExtent(int extent);

    // The tip shown over the list (hidden when none).
    THintWindow *HintWindow() const { return hint_; }

    void hidePopup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listMouseMove(const QPoint &pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys);

    int horizontalExtent_ = -1;
    THintWindow *hint_;
};

class THSHintTntComboBox : public THSHintComboBox {
    Q_OBJECT
public:
    using THSHintComboBox::THSHintComboBox;
};

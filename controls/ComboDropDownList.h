// The drop-down of some combo boxes shown as a list box of the window instead
// of the combo's own list: wide enough to scroll sideways over long items, and
// with the clipped-text hints of other lists. The window owns the list box, its
// panel and a 1 ms timer; this object runs them.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QComboBox;
class QFocusEvent;
class QListWidget;
class QTimer;
class QWidget;

class TComboDropDownList : public QObject {
    Q_OBJECT
public:
    TComboDropDownList(QListWidget *varListBox, QWidget *varPanel, QTimer *comboBoxTimer,
                       QObject *parent = nullptr);

    // The combo's own drop-down (left press or double click, F4, Alt+Up or
    // Alt+Down, Space) becomes this list.
    void Attach(QComboBox *combo);
    // Called when an attached combo drops down, before the list is shown.
    std::function<void(QComboBox *)> OnDropDown;

    // The combo whose drop-down is being replaced.
    QComboBox *CurrentCombo() const { return current_; }

    void ComboDropDown(QComboBox *combo);
    void ComboBoxTimerTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose();
    void hideList();
    // A left click or double click on the combo whose list is up takes the
    // focus from the list and opens the list again at once: the list stays
    // up meanwhile and is filled anew, without flashing away for a moment.
    bool focusToCurrentComboByLeftClick(const QFocusEvent *event) const;

    QListWidget *list_;
    QWidget *panel_;
    QTimer *timer_;
    QPointer<QComboBox> current_;
};

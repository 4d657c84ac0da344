#include "ComboDropDownList.h"

#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

namespace {
constexpr int kHorizontalExtent = 500;

// A click in the list chooses at its press and hides the list, so the second
// click of a double click lands on whatever lay under the list and reaches it
// as a double click with no press of its own. Installed on the application
// after such a choice, this drops that double click; the next press or double
// click that reaches a widget ends it.
class DoubleClickAfterChoiceFilter : public QObject {
public:
    explicit DoubleClickAfterChoiceFilter(QObject *parent) : QObject(parent) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
        // The window gets each mouse event before its widget does.
        if (!(press || doubleClick) || !watched->isWidgetType())
            return false;
        qApp->removeEventFilter(this);
        deleteLater();
        return doubleClick;
    }
};
} // namespace

TComboDropDownList::TComboDropDownList(QListWidget *varListBox, QWidget *varPanel,
                                       QTimer *comboBoxTimer, QObject *parent)
    : QObject(parent), list_(varListBox), panel_(varPanel), timer_(comboBoxTimer) {
    timer_->setInterval(1);
    timer_->stop();
    connect(timer_, &QTimer::timeout, this, &TComboDropDownList::ComboBoxTimerTimer);
    list_->hide();
    list_->setMouseTracking(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    // Only a left press chooses: other buttons' presses on the items move
    // nothing, so Enter gives the item that was current. The scroll bars are
    // not the viewport and keep their own right-click menu.
    new TLeftButtonSelectsFilter(list_);
}

void TComboDropDownList::Attach(QComboBox *combo) {
    combo->installEventFilter(this);
}

void TComboDropDownList::ComboDropDown(QComboBox *combo) {
    current_ = combo;
    if (OnDropDown)
        OnDropDown(combo);
    timer_->start();
}

void TComboDropDownList::ComboBoxTimerTimer() {
    timer_->stop();
    QComboBox *combo = current_;
    if (!combo)
        return;
    combo->hidePopup();

    list_->clear();
    list_->setFont(combo->font());
    const int itemHeight = std::max(1, combo->view()->sizeHintForRow(0) > 0
                                           ? combo->view()->sizeHintForRow(0)
                                           : QFontMetrics(combo->font()).height() + 2);
    for (int i = 0; i < combo->count(); ++i) {
        auto *item = new QListWidgetItem(combo->itemText(i), list_);
        item->setSizeHint(QSize(kHorizontalExtent, itemHeight));
    }
    const int n = std::max(1, std::min(combo->maxVisibleItems(), combo->count()));
    const int frame = 2 * list_->frameWidth();
    const int scrollBar = list_->horizontalScrollBar()->sizeHint().height();
    const int height =
        n * itemHeight + frame + (combo->width() < kHorizontalExtent ? scrollBar : 0);

    QWidget *parent = list_->parentWidget();
    const QPoint below = combo->mapToGlobal(QPoint(0, combo->height()));
    QPoint topLeft = parent ? parent->mapFromGlobal(below) : below;
    const int parentBottom = parent ? parent->height() : INT_MAX;
    if (topLeft.y() + height > parentBottom)
        topLeft.ry() -= combo->height() + height;
    list_->setGeometry(QRect(topLeft, QSize(combo->width(), height)));

    const int chosen = combo->findText(combo->currentText(), Qt::MatchExactly);
    list_->setCurrentRow(chosen >= 0 ? chosen : 0);
    if (panel_)
        panel_->show();
    list_->show();
    list_->raise();
    list_->setFocus();
}

void TComboDropDownList::hideList() {
    list_->hide();
    if (panel_)
        panel_->hide();
}

void TComboDropDownList::choose() {
    hideList();
    QComboBox *combo = current_;
    if (!combo || list_->currentRow() < 0)
        return;
    combo->setCurrentIndex(list_->currentRow());
    // The combo's change handler runs on the user's choice, as after its own list.
    emit combo->activated(combo->currentIndex());
}

bool TComboDropDownList::focusToCurrentComboByLeftClick(const QFocusEvent *event) const {
    return event->reason() == Qt::MouseFocusReason && current_ &&
           QApplication::focusWidget() == current_ && !current_->isEditable() &&
           (QGuiApplication::mouseButtons() & Qt::LeftButton);
}

bool TComboDropDownList::eventFilter(QObject *watched, QEvent *event) {
    if (auto *combo = qobject_cast<QComboBox *>(watched)) {
        bool dropDown = false;
        // A left press, and the second click of a left double click, which
        // the combo would take as a press of its own.
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            dropDown = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        else if (event->type() == QEvent::KeyPress) {
            // Every key with which the combo opens its own list: F4, Alt+Up
            // or Alt+Down, and Space or Select on a combo without an editor.
            const auto *e = static_cast<QKeyEvent *>(event);
            const int key = e->key();
            dropDown = key == Qt::Key_F4 ||
                       ((key == Qt::Key_Down || key == Qt::Key_Up) &&
                        (e->modifiers() & Qt::AltModifier)) ||
                       ((key == Qt::Key_Space || key == Qt::Key_Select) && !combo->isEditable());
        }
        if (dropDown && combo->isEnabled()) {
            ComboDropDown(combo);
            return true;
        }
        return false;
    }
    if (watched == list_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                choose();
                return true;
            }
            if (key == Qt::Key_Escape) {
                hideList();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && list_->isVisible()) {
            const auto *e = static_cast<QFocusEvent *>(event);
            // A pop-up menu opened over the list (its scroll bars' own menu)
            // does not leave it: its commands act on the list, and the focus
            // comes back to the list when the menu closes.
            if (e->reason() != Qt::PopupFocusReason && !focusToCurrentComboByLeftClick(e))
                hideList();
        }
    } else if (watched == list_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton) {
                if (QListWidgetItem *item = list_->itemAt(e->position().toPoint()))
                    list_->setCurrentItem(item);
                // Set before the combo's change handler runs: a dialog it
                // opens may take the second click.
                new DoubleClickAfterChoiceFilter(this);
                choose();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            const auto *e = static_cast<QMouseEvent *>(event);
            ShowClippedTextHint(list_, int(e->position().x()), int(e->position().y()), nullptr);
        }
    }
    return QObject::eventFilter(watched, event);
}

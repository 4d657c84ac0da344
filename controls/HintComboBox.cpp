/*
 * Shows a drop-down item's whole text in the combo's own tip window when the item is wider than
 * the list. The combo filters the list's mouse moves and lays the tip over the item under the
 * mouse, grown to fit the text. A hide or leave of the list, any move that does not qualify, or
 * closing the drop-down hides the tip again.
 */
#include "HintComboBox.h"

#include "controls/HintWindow.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QScrollBar>

THSHintComboBox::THSHintComboBox(QWidget *parent)
    : QComboBox(parent), hint_(new THintWindow(this)) {
    // Tracking makes the list send moves while no button is held, which is the only case that
    // listMouseMove shows a tip for.
    view()->setMouseTracking(true);
    view()->viewport()->installEventFilter(this);
    // The view is filtered as well as its viewport, so that the view's own Hide or Leave also
    // hides the tip.
    view()->installEventFilter(this);
}

void THSHintComboBox::SetHorizontalExtent(int extent) {
    horizontalExtent_ = extent;
    const bool on = extent != -1;
    // Only -1 is special: it elides long items and turns sideways scrolling off. Any other value
    // shows items whole with a scroll bar when needed; the value itself is only stored.
    view()->setTextElideMode(on ? Qt::ElideNone : Qt::ElideRight);
    view()->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void THSHintComboBox::hidePopup() {
    hint_->ReleaseHint();
    QComboBox::hidePopup();
}

bool THSHintComboBox::eventFilter(QObject *watched, QEvent *event) {
    if (watched == view()->viewport() && event->type() == QEvent::MouseMove) {
        const auto *e = static_cast<QMouseEvent *>(event);
        listMouseMove(e->position().toPoint(), e->buttons(), e->modifiers());
    } else if (event->type() == QEvent::Hide || event->type() == QEvent::Leave) {
        hint_->ReleaseHint();
    }
    // The base result is returned, so the list still gets every event it is sent.
    return QComboBox::eventFilter(watched, event);
}

void THSHintComboBox::listMouseMove(const QPoint &pos, Qt::MouseButtons buttons,
                                    Qt::KeyboardModifiers keys) {
    QWidget *list = view()->viewport();
    const QModelIndex index = view()->indexAt(pos);
    if (ShowToolTips && list->rect().contains(pos) && buttons == Qt::NoButton &&
        keys == Qt::NoModifier && index.isValid()) {
        const QString text = index.data().toString();
        if (fontMetrics().horizontalAdvance(text) > list->width()) {
            // The same text is already shown, so the tip is not placed again on each move over the
            // same item.
            if (hint_->isVisible() && hint_->text() == text)
                return;
            const QRect item = view()->visualRect(index);
            QRect rect(list->mapToGlobal(item.topLeft()), item.size());
            // The item's rectangle starts 3 px further left and ends 6 px further right. For
            // example, an item at x 100 and 80 wide gives a tip from x 97 that is 89 wide.
            rect.adjust(-3, 0, 6, 0);
            const QRect need = hint_->CalcHintRect(text).adjusted(0, 0, 6, 2);
            rect.setWidth(std::max(rect.width(), need.width()));
            rect.setHeight(std::max(rect.height(), need.height()));
            hint_->ActivateHint(rect, text);
            return;
        }
    }
    // Tips off, a held button or modifier, no item, or a text that fits all end here and hide the
    // tip.
    hint_->ReleaseHint();
}

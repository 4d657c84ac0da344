/*
 * A frameless tool-tip label that the controls size themselves. CalcHintRect measures the text in
 * the label's font plus margin and frame; ActivateHintAt places that size at a screen point kept
 * on the screen, while ActivateHint lays it over a given rectangle, never shrinking it. Both then
 * set the text, show the label and raise it.
 */
#include "HintWindow.h"

#include <QGuiApplication>
#include <QScreen>

THintWindow::THintWindow(QWidget *owner) : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName("HintWindow");
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(2);
    setWordWrap(false);
    // It stays hidden until one of the Activate calls shows it.
    hide();
}

QRect THintWindow::CalcHintRect(const QString &text) const {
    const QFontMetrics fm(font());
    // Flags 0 measure every line of the text. For example, a margin of 2 and a frame of 1 add 10
    // px to the width (6 each side plus 4) and 6 px to the height.
    const QSize size =
        fm.size(0, text) + QSize(2 * (margin() + frameWidth()) + 4, 2 * (margin() + frameWidth()));
    return QRect(QPoint(0, 0), size);
}

void THintWindow::ActivateHintAt(const QPoint &screenPos, const QString &text) {
    QRect rect = CalcHintRect(text).translated(screenPos);
    // screenAt gives null for a point on no screen; the rectangle is then used as measured.
    if (const QScreen *screen = QGuiApplication::screenAt(screenPos)) {
        const QRect area = screen->availableGeometry();
        // The width is capped first, so that moving the right edge in afterwards cannot push the
        // left edge off the screen. For example, with an area of 0..1919, a tip at x 1800 that is
        // 300 wide is moved to 1620..1919.
        if (rect.width() > area.width())
            rect.setWidth(area.width());
        if (rect.right() > area.right())
            rect.moveRight(area.right());
    }
    setText(text);
    setGeometry(rect);
    show();
    raise();
}

void THintWindow::ActivateHint(const QRect &screenRect, const QString &text) {
    const QRect need = CalcHintRect(text);
    QRect rect = screenRect;
    // Each side only grows, so a rectangle larger than the text keeps its size.
    rect.setWidth(std::max(rect.width(), need.width()));
    rect.setHeight(std::max(rect.height(), need.height()));
    setText(text);
    setGeometry(rect);
    show();
    raise();
}

#include "WaitWindow.h"

#include "controls/Localize.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr int kWidth = 270;
constexpr int kHeight = 149;
} // namespace

TWaitWindow::TWaitWindow(TWaitForm &form, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      form_(form) {
    setObjectName(QStringLiteral("WaitForm"));
    setWindowTitle(QStringLiteral("Ожидание ответа от сервера"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    ProgressBarWait = new QProgressBar(Panel1);
    ProgressBarWait->setObjectName(QStringLiteral("ProgressBarWait"));
    ProgressBarWait->setRange(0, 100);
    ProgressBarWait->setTextVisible(false);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(ProgressBarWait);

    BitBtnWait = new QPushButton(QStringLiteral("Прервать"), this);
    BitBtnWait->setObjectName(QStringLiteral("BitBtnWait"));
    // Only a click interrupts: keys typed during the wait never press it.
    BitBtnWait->setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    connect(BitBtnWait, &QPushButton::clicked, this, [this] { form_.TerminatorButtonClick(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(BitBtnWait, 0, Qt::AlignHCenter);
    setFixedSize(kWidth, kHeight);
    localizeForm(this);

    form_.setView(this);
    // Qt has no active window while another program has the focus, yet a
    // request started then (a keep-alive, a long run the user left) must still
    // hold the form the user comes back to; so the last one is kept.
    if (QWidget *active = QApplication::activeWindow(); active != this)
        lastActiveWindow_ = active;
    qApp->installEventFilter(this);
}

TWaitWindow::~TWaitWindow() {
    qApp->removeEventFilter(this);
    form_.setView(nullptr);
}

bool TWaitWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::WindowActivate && watched != this && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow())
            lastActiveWindow_ = widget;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *TWaitWindow::formToHold() const {
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (lastActiveWindow_ && lastActiveWindow_->isVisible())
        return lastActiveWindow_;
    return QApplication::activeModalWidget();
}

void TWaitWindow::beginWait() {
    hide();
    activeFormAtStart_ = formToHold();
    focusAtStart_ = nullptr;
    disabledForm_ = false;
    if (activeFormAtStart_ && activeFormAtStart_ != this && activeFormAtStart_->isEnabled()) {
        focusAtStart_ = activeFormAtStart_->focusWidget();
        activeFormAtStart_->setEnabled(false);
        disabledForm_ = true;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
}

void TWaitWindow::showWaitWindow() {
    // A request made from a modal window would leave the button blocked with
    // every other window; the wait window stands above that window instead.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != this) {
        winId();
        windowHandle()->setTransientParent(modal->window()->windowHandle());
    }
    show();
    // Centred by the frames, which are known once the window is shown.
    if (activeFormAtStart_) {
        const QRect form = activeFormAtStart_->frameGeometry();
        const QSize own = frameGeometry().size();
        move(form.left() + form.width() / 2 - own.width() / 2,
             form.top() + form.height() / 2 - own.height() / 2);
    }
    raise();
}

void TWaitWindow::setProgress(int position) {
    ProgressBarWait->setValue(position);
}

void TWaitWindow::endWait() {
    hide();
    if (windowHandle())
        windowHandle()->setTransientParent(nullptr);
    ProgressBarWait->setValue(0);
    if (disabledForm_ && activeFormAtStart_) {
        activeFormAtStart_->setEnabled(true);
        if (activeFormAtStart_->isActiveWindow()) {
            if (focusAtStart_)
                focusAtStart_->setFocus();
            else
                activeFormAtStart_->setFocus();
        }
    }
    disabledForm_ = false;
    if (cursorSet_) {
        QGuiApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

void TWaitWindow::closeEvent(QCloseEvent *event) {
    // The window goes away with the wait, not before.
    event->ignore();
}

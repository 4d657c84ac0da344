#include "WindowHelpers.h"

#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextEscapes.h"
#include "server/WaitForm.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <limits>

QPointer<QWidget> CallingForm;

bool IsRequestInProgressMy() {
    return WaitForm && WaitForm->RequestRunning();
}

QString FirstTextLine(const QString &text) {
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return text.left(end);
}

QString PastedPictureFileName() {
    return WorkFolder() + "@KVORN_12_.BMP";
}

namespace {

// The clipboard's picture as the %-encoded bytes of its BMP file in the work
// folder; empty when the clipboard holds no picture. `pictureShown` tells
// whether it held one (a picture that cannot be saved pastes nothing).
QString clipboardPictureText(bool &pictureShown) {
    const QMimeData *data = QApplication::clipboard()->mimeData();
    pictureShown = data && data->hasImage();
    if (!pictureShown)
        return {};
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    const QString fileName = PastedPictureFileName();
    QDir().mkpath(WorkFolder());
    if (picture.isNull() || !picture.save(fileName, "BMP"))
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return QString::fromLatin1(UrlEncodeText(std::string_view(bytes.constData(), bytes.size())));
}

// The clipboard's text as a one-line edit takes it. A cell value holds no
// line break, which the wire would split into two lines.
QString clipboardFirstLine() {
    return FirstTextLine(QApplication::clipboard()->text());
}

// Hands a drop of several lines back to its edit with the first line alone;
// the edit places it, and the drag's source learns what the edit did.
class TFirstLineDrops : public QObject {
public:
    explicit TFirstLineDrops(QLineEdit *edit) : QObject(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Drop)
            return false;
        auto *drop = static_cast<QDropEvent *>(event);
        const QMimeData *data = drop->mimeData();
        if (!data || !data->hasText())
            return false;
        const QString text = data->text();
        const QString first = FirstTextLine(text);
        if (first.size() == text.size())
            return false;
        QMimeData oneLine;
        oneLine.setText(first);
        QDropEvent again(drop->position(), drop->possibleActions(), &oneLine, drop->buttons(),
                         drop->modifiers());
        again.setDropAction(drop->dropAction());
        again.setAccepted(false);
        QCoreApplication::sendEvent(watched, &again);
        drop->setDropAction(again.dropAction());
        drop->setAccepted(again.isAccepted());
        return true;
    }
};

// The paste keys, the edit's own menu and the middle click of a one-line
// editor insert the clipboard's (or the selection's) first line; drops go
// through TFirstLineDrops.
class TFirstLinePastes : public QObject {
public:
    explicit TFirstLinePastes(QLineEdit *edit) : QObject(edit), edit_(edit) {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != edit_)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
                return false;
            paste(QClipboard::Clipboard);
            return true;
        case QEvent::ContextMenu:
            // A window that shows a menu of its own keeps it.
            if (edit_->contextMenuPolicy() != Qt::DefaultContextMenu)
                return false;
            PopupLineEditMenu(edit_, static_cast<QContextMenuEvent *>(event)->globalPos(),
                              [this] { paste(QClipboard::Clipboard); });
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton ||
                !QApplication::clipboard()->supportsSelection())
                return false;
            // As the edit's own middle click, the selection goes in at the caret.
            if (!edit_->isReadOnly()) {
                edit_->deselect();
                paste(QClipboard::Selection);
            }
            return true;
        default:
            return false;
        }
    }

private:
    void paste(QClipboard::Mode mode) {
        if (!edit_->isReadOnly())
            edit_->insert(FirstTextLine(QApplication::clipboard()->text(mode)));
    }

    QLineEdit *edit_;
};

} // namespace

void PasteClipboardToRichEdit(QTextEdit *edit) {
    if (!edit)
        return;
    bool picture = false;
    const QString encoded = clipboardPictureText(picture);
    if (!picture) {
        // Through a one-line edit: the clipboard's plain text, its first line.
        QLineEdit scratch;
        scratch.insert(clipboardFirstLine());
        edit->insertPlainText(scratch.text());
        return;
    }
    if (!encoded.isEmpty())
        edit->setPlainText(encoded);
}

bool IsTypedCharacter(const QString &text) {
    // The first code point, so that a character beyond the basic plane (two
    // UTF-16 units) counts too.
    const QList<uint> codes = text.toUcs4();
    return !codes.isEmpty() && QChar::isPrint(static_cast<char32_t>(codes.front()));
}

bool IsPasteKey(int key, Qt::KeyboardModifiers modifiers) {
    return QKeyEvent(QEvent::KeyPress, key, modifiers).matches(QKeySequence::Paste);
}

void PasteClipboardToLineEdit(QLineEdit *edit) {
    if (!edit || edit->isReadOnly())
        return;
    bool picture = false;
    const QString encoded = clipboardPictureText(picture);
    if (!picture)
        edit->insert(clipboardFirstLine());
    else if (!encoded.isEmpty())
        edit->setText(encoded);
}

void PopupLineEditMenu(QLineEdit *edit, const QPoint &at, std::function<void()> paste) {
    QMenu *menu = edit->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The item is known by the caption the edit gives it (its own translation).
    const QString caption = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
        if (action->objectName() != QStringLiteral("edit-paste") &&
            action->text().section(u'\t', 0, 0) != caption)
            continue;
        if (!paste) {
            menu->removeAction(action);
            continue;
        }
        // The edit's own paste would insert every line of the clipboard.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, edit, [paste] { paste(); });
    }
    menu->popup(at);
}

void DropsKeepFirstLine(QLineEdit *edit) {
    new TFirstLineDrops(edit);
}

void TakesFirstLineOnly(QLineEdit *edit) {
    new TFirstLineDrops(edit);
    new TFirstLinePastes(edit);
}

void LiftLineEditLimit(QLineEdit *edit) {
    edit->setMaxLength(std::numeric_limits<int>::max());
}

void CommitCellEditor(QAbstractItemView *view) {
    const QModelIndex index = view->currentIndex();
    QWidget *editor = index.isValid() ? view->indexWidget(index) : nullptr;
    QAbstractItemDelegate *delegate = editor ? view->itemDelegateForIndex(index) : nullptr;
    if (!delegate)
        return;
    emit delegate->commitData(editor);
    // An editor that stays open on its cell stays open.
    if (!view->isPersistentEditorOpen(index))
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

int ShowFormModal(QDialog *form, QWidget *callingForm) {
    CallingForm = callingForm;
    return form->exec();
}

TDeferredBrowserReset::TDeferredBrowserReset(QTimer *webBrowserTimer, QObject *parent)
    : QObject(parent), timer_(webBrowserTimer) {
    timer_->setInterval(10);
    timer_->stop();
    connect(timer_, &QTimer::timeout, this, &TDeferredBrowserReset::WebBrowserTimerTimer);
}

void TDeferredBrowserReset::Start(const Browser &browser) {
    browser_ = browser;
    timer_->start();
}

void TDeferredBrowserReset::WebBrowserTimerTimer() {
    timer_->stop();
    const Browser browser = browser_;
    if (!browser.control)
        return; // the browser has gone with its window
    if (browser.busy && browser.busy())
        msgbox::warning(MessageCaption(138, false),
                        browser.control->objectName() + QStringLiteral(" - занят"));
    if (browser.control && browser.showPage)
        browser.showPage(QStringLiteral("about:blank#"));
}

void LayoutPanelLinkBottom(QWidget *panelForTotal, QWidget *findKeyLink, QWidget *toolBarLink) {
    const int left = findKeyLink->x() + findKeyLink->width() + 1;
    panelForTotal->setGeometry(left, panelForTotal->y(), std::max(0, toolBarLink->x() - 1 - left),
                               panelForTotal->height());
}

void LayoutStatusBarLink(QWidget *statusBar, const QList<QWidget *> &panels) {
    if (panels.size() < 6)
        return;
    const int rest = statusBar->width() - panels[0]->width() - panels[1]->width() -
                     panels[2]->width() - panels[5]->width();
    const int half = std::max(0, rest / 2);
    panels[3]->setFixedWidth(half);
    panels[4]->setFixedWidth(half);
}

void LayoutPanelLinkKey(QWidget *label1, QWidget *findKeyLink) {
    label1->move(2, 4);
    findKeyLink->move(label1->x() + label1->width() + 5, 3);
}

TScopedWaitCursor::TScopedWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TScopedWaitCursor::~TScopedWaitCursor() {
    QApplication::restoreOverrideCursor();
}

int ViewContentWidth(const QAbstractItemView *view) {
    return view->sizeHintForColumn(0) + 2 * view->frameWidth() +
           view->verticalScrollBar()->sizeHint().width();
}

int WidthWithinScreen(const QWidget *window, int wanted) {
    if (const QScreen *shown = window->screen())
        return std::min(wanted, shown->availableGeometry().width() -
                                    (window->frameGeometry().width() - window->width()));
    return wanted;
}

void ScrollToLongTexts(QTreeView *tree) {
    tree->setHeaderHidden(true);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(false);
}

void FitTextColumnToRest(QTableWidget *grid, int column) {
    const QFontMetrics metrics(grid->font());
    const int margins =
        2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    int widest = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (const QTableWidgetItem *item = grid->item(r, column))
            widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    int others = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (c != column && !grid->isColumnHidden(c))
            others += grid->columnWidth(c);
    grid->setColumnWidth(column,
                         std::max(widest + margins + 2, grid->viewport()->width() - others));
}

namespace {

class TWheelLineSteps : public QObject {
public:
    explicit TWheelLineSteps(QScrollBar *bar) : QObject(bar), bar_(bar) {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != bar_ || event->type() != QEvent::Wheel)
            return false;
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // The direction as the toolkit's sliders read it; a fine wheel
        // gathers its small turns into whole notches.
        const int delta = wheel->inverted() ? -wheel->angleDelta().y() : wheel->angleDelta().y();
        turned_ += delta;
        while (std::abs(turned_) >= kNotch) {
            const bool back = turned_ > 0;
            turned_ += back ? -kNotch : kNotch;
            if (bar_->isEnabled())
                bar_->triggerAction(back ? QAbstractSlider::SliderSingleStepSub
                                         : QAbstractSlider::SliderSingleStepAdd);
        }
        return true;
    }

private:
    static constexpr int kNotch = 120;
    QScrollBar *bar_;
    int turned_ = 0;
};

} // namespace

void WheelStepsLines(QScrollBar *bar) {
    new TWheelLineSteps(bar);
}

#include "TntRichEditLink.h"

#include "common/LinkSpans.h"
#include "controls/HintWindow.h"
#include "rtf/RtfReader.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

TTntRichEditLink::TTntRichEditLink(QWidget *parent) : RtfTextEdit(parent) {
    linkFont_ = font();
    linkFont_.setUnderline(true);
    hint_ = new THintWindow(this);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(normalCursor_);
    connect(this, &QTextEdit::textChanged, this, &TTntRichEditLink::textChangedHandler);
}

QString TTntRichEditLink::DocumentText() const {
    // Positions of a QTextDocument: its characters with one separator per block.
    QString text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            text += QChar::ParagraphSeparator;
        text += block.text();
    }
    return text;
}

int TTntRichEditLink::CharIndexAt(const QPoint &pos) const {
    const QTextCursor cursor = cursorForPosition(pos);
    int index = cursor.position();
    // The cursor falls between characters: the one under the point lies to the
    // left of it when the point is left of the cursor.
    if (pos.x() < cursorRect(cursor).x() && index > cursor.block().position())
        --index;
    return index;
}

void TTntRichEditLink::setRtfOrPlainText(const QString &text) {
    ::setRtfOrPlainText(this, text, RtfReadOptions{true});
}

QString TTntRichEditLink::linkAt(const QString &text, int index) const {
    int begin = -1, end = -1;
    if (!LinkSpanAt(text, index, linkBegin_, linkEnd_, begin, end))
        return {};
    QTextCursor cursor(document());
    cursor.setPosition(begin + 1); // the format of the character before: the mark's
    return cursor.charFormat().property(kRtfLinkDataProperty).toString() +
           text.mid(begin + 1, end - begin - 1);
}

QString TTntRichEditLink::LinkAtPoint(const QPoint &pos) const {
    return linkAt(DocumentText(), CharIndexAt(pos));
}

void TTntRichEditLink::mouseMoveEvent(QMouseEvent *event) {
    if (showLinks_) {
        const QPoint pos = event->position().toPoint();
        const QString text = DocumentText();
        const int index = CharIndexAt(pos);
        currentLink_ = linkAt(text, index);
        const bool inside = IsInsideLinkSpan(text, index, linkBegin_, linkEnd_);
        viewport()->setCursor(inside ? QCursor(Qt::PointingHandCursor) : normalCursor_);
        if (inside) {
            if (OnMouseMoveLink)
                OnMouseMoveLink(this, pos.x(), pos.y(), currentLink_);
            if (ShowHintLink && OnHintLink) {
                const QPoint screen = viewport()->mapToGlobal(pos) + QPoint(20, 20);
                int x = screen.x(), y = screen.y();
                QString hintText;
                OnHintLink(this, x, y, hintText);
                if (!hintText.isEmpty())
                    hint_->ActivateHintAt(QPoint(x, y), hintText);
            }
        } else if (ShowHintLink) {
            hint_->ReleaseHint();
        }
    }
    RtfTextEdit::mouseMoveEvent(event);
}

void TTntRichEditLink::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton)
        rightClickFollowed_ = false;
    RtfTextEdit::mousePressEvent(event);
}

void TTntRichEditLink::mouseReleaseEvent(QMouseEvent *event) {
    if (showLinks_) {
        currentLink_ = LinkAtPoint(event->position().toPoint());
        const bool right = event->button() == Qt::RightButton;
        if (right && rightClickFollowed_) {
            rightClickFollowed_ = false; // its context menu ran the link
        } else if (!currentLink_.isEmpty() && OnClickLink) {
            rightClickFollowed_ = right;
            const QPointer<TTntRichEditLink> self(this);
            OnClickLink(this, currentLink_);
            if (!self)
                return;
        }
    }
    RtfTextEdit::mouseReleaseEvent(event);
}

// Qt brings a right click's context menu at the press on some platforms (X11)
// and after the release on others; a menu opened at the press takes the
// release. So the context menu of a right click over a link runs the link,
// unless the release already has. The control's own edit menu (Copy, Select
// All) then gives way to the link; a pop-up menu of the form still opens,
// after the link.
bool TTntRichEditLink::contextMenuOverLink(QContextMenuEvent *event) {
    if (!showLinks_ || event->reason() != QContextMenuEvent::Mouse || !OnClickLink)
        return false;
    const QString link = LinkAtPoint(event->pos());
    if (link.isEmpty())
        return false;
    const bool followed = rightClickFollowed_;
    rightClickFollowed_ = !followed;
    if (!followed) {
        currentLink_ = link;
        const QPointer<TTntRichEditLink> self(this);
        OnClickLink(this, link);
        if (!self)
            return true;
    }
    if (contextMenuPolicy() != Qt::DefaultContextMenu)
        return false;
    event->accept();
    return true;
}

bool TTntRichEditLink::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::Leave)
        mouseLeft();
    else if (event->type() == QEvent::ContextMenu &&
             contextMenuOverLink(static_cast<QContextMenuEvent *>(event)))
        return true;
    return RtfTextEdit::viewportEvent(event);
}

void TTntRichEditLink::mouseLeft() {
    if (!currentLink_.isEmpty())
        hint_->ReleaseHint();
    if (OnMouseLeave)
        OnMouseLeave();
}

void TTntRichEditLink::textChangedHandler() {
    if (busy_)
        return;
    if (!isReadOnly())
        setReadOnly(true);
    if (showLinks_)
        paintLinks(true);
}

void TTntRichEditLink::paintLinks(bool on) {
    busy_ = true;
    QTextCharFormat format;
    if (on) {
        format.setFont(linkFont_);
        format.setForeground(linkColor_);
    } else {
        format.setFont(font());
        format.setForeground(palette().text());
    }
    // The marks themselves have no glyph: while links are shown they shrink
    // out of sight instead of showing as boxes.
    QTextCharFormat mark = format;
    if (on) {
        mark.setProperty(QTextFormat::FontPixelSize, 1);
        mark.setForeground(Qt::transparent);
    }
    QTextCursor cursor(document());
    for (const auto &[begin, end] : LinkSpans(DocumentText(), linkBegin_, linkEnd_)) {
        cursor.setPosition(begin);
        cursor.setPosition(end + 1, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
        for (const int at : {begin, end}) {
            cursor.setPosition(at);
            cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(mark);
        }
    }
    busy_ = false;
}

void TTntRichEditLink::SetLinkFont(const QFont &font, const QColor &color) {
    linkFont_ = font;
    linkColor_ = color;
    if (showLinks_)
        paintLinks(true);
}

void TTntRichEditLink::SetShowLinks(bool on) {
    if (on == showLinks_)
        return;
    showLinks_ = on;
    paintLinks(on);
}

void TTntRichEditLink::setLinkChar(QChar &which, QChar ch) {
    if (ch == linkBegin_ || ch == linkEnd_)
        return;
    paintLinks(false);
    which = ch;
    if (showLinks_)
        paintLinks(true);
}

void TTntRichEditLink::SetLinkBegin(QChar ch) {
    setLinkChar(linkBegin_, ch);
}

void TTntRichEditLink::SetLinkEnd(QChar ch) {
    setLinkChar(linkEnd_, ch);
}

void TTntRichEditLink::SetCursor(const QCursor &cursor) {
    if (cursor.shape() != Qt::PointingHandCursor)
        normalCursor_ = cursor;
    viewport()->setCursor(cursor);
}

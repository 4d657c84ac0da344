// The record display whose marked spans act as links: the text from a
// LinkBegin character to the next LinkEnd character is drawn in the link font,
// shows the hand cursor and a hint, and a click on it reports the text between
// the two characters. Content is RTF or plain text, as in every rich display.
#pragma once

#include "controls/RtfTextEdit.h"

#include <QColor>
#include <QFont>
#include <functional>

class QContextMenuEvent;
class THintWindow;

using TEventClickLink = std::function<void(QObject *sender, const QString &link)>;
using TEventMoveLink = std::function<void(QObject *sender, int x, int y, const QString &link)>;
using TEventHintLink = std::function<void(QObject *sender, int &x, int &y, QString &hintText)>;
using TEventMouseLeave = std::function<void()>;

class TTntRichEditLink : public RtfTextEdit {
    Q_OBJECT
public:
    explicit TTntRichEditLink(QWidget *parent = nullptr);

    TEventClickLink OnClickLink;
    TEventMoveLink OnMouseMoveLink; // x, y in viewport coordinates
    TEventHintLink OnHintLink;      // x, y: the hint's screen point, to be changed
    TEventMouseLeave OnMouseLeave;

    const QFont &LinkFont() const { return linkFont_; }
    const QColor &LinkColor() const { return linkColor_; }
    void SetLinkFont(const QFont &font, const QColor &color);
    bool ShowLinks() const { return showLinks_; }
    void SetShowLinks(bool on);
    QChar LinkBegin() const { return linkBegin_; }
    void SetLinkBegin(QChar ch);
    QChar LinkEnd() const { return linkEnd_; }
    void SetLinkEnd(QChar ch);
    bool ShowHintLink = true;
    // The cursor outside links; the hand cursor is used over them.
    void SetCursor(const QCursor &cursor);
    // Read-only for the user from the first change of the text on.
    bool ReadOnly() const { return isReadOnly(); }

    // Shows RTF (a text that begins with "{") or plain text, keeping the link
    // spans of the RTF and their hidden targets.
    void setRtfOrPlainText(const QString &text) override;

    // The link under a viewport point (empty when none) and the one seen last.
    // A link's text is its hidden target, if any, followed by what it shows.
    QString LinkAtPoint(const QPoint &pos) const;
    const QString &CurrentLink() const { return currentLink_; }
    // The wide text with one character per document position.
    QString DocumentText() const;
    // The position in DocumentText of the character under a viewport point
    // (not the caret position nearest to it).
    int CharIndexAt(const QPoint &pos) const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    QString linkAt(const QString &text, int index) const;
    bool contextMenuOverLink(QContextMenuEvent *event);
    void textChangedHandler();
    void paintLinks(bool on);
    void setLinkChar(QChar &which, QChar ch);
    void mouseLeft();

    QFont linkFont_;
    QColor linkColor_ = Qt::blue;
    bool showLinks_ = true;
    QChar linkBegin_ = QChar(26);
    QChar linkEnd_ = QChar(27);
    QCursor normalCursor_ = Qt::IBeamCursor;
    QString currentLink_;
    THintWindow *hint_ = nullptr;
    bool busy_ = false;
    // The link of the current right click has run (at its context menu or its
    // release, whichever came first); the other one does not run it again.
    bool rightClickFollowed_ = false;
};

#include "worksheet/ui/SubfieldHighlightLib.h"

#include "worksheet/ValueToolLogic.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>

namespace {

QTextCharFormat limeFormat() {
    QTextCharFormat lime;
    lime.setForeground(QColor(0x00, 0xFF, 0x00));
    return lime;
}

} // namespace

void HighlightSubfieldMarksLib(QTextEdit *edit) {
    const QSignalBlocker quiet(edit);
    edit->setUpdatesEnabled(false);
    const QTextCursor selection = edit->textCursor();
    QTextCursor cursor(edit->document());
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
    for (const int at : SubfieldMarksBackward(edit->toPlainText().toStdU16String())) {
        cursor.setPosition(at);
        cursor.setPosition(at + 2, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(limeFormat());
    }
    edit->setTextCursor(selection);
    edit->setUpdatesEnabled(true);
}

namespace {

// A one-line edit colours parts of its text through input-method formats,
// given relative to the caret; they replace the edit's formats until the next
// such event, whatever text it shows meanwhile. A read-only edit ignores
// input-method events, so it is made writable for this one.
void setLineFormats(QLineEdit *edit, const QList<QInputMethodEvent::Attribute> &formats) {
    const QSignalBlocker quiet(edit);
    const bool readOnly = edit->isReadOnly();
    edit->setReadOnly(false);
    QInputMethodEvent event(QString(), formats);
    QCoreApplication::sendEvent(edit, &event);
    edit->setReadOnly(readOnly);
}

} // namespace

void HighlightSubfieldMarksLib(QLineEdit *edit) {
    QList<QInputMethodEvent::Attribute> formats;
    for (const int at : SubfieldMarksBackward(edit->text().toStdU16String()))
        formats << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                at - edit->cursorPosition(), 2, limeFormat());
    setLineFormats(edit, formats);
}

void ClearSubfieldMarksLib(QLineEdit *edit) {
    setLineFormats(edit, {});
}

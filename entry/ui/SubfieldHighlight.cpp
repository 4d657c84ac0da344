#include "entry/ui/SubfieldHighlight.h"

#include "entry/SubfieldMarks.h"

#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>

void HighlightSubfieldMarks(QTextEdit *edit) {
    const QSignalBlocker quiet(edit);
    edit->setUpdatesEnabled(false);
    const QTextCursor selection = edit->textCursor();

    QTextCursor cursor(edit->document());
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
    QTextCharFormat lime;
    lime.setForeground(QColor(0x00, 0xFF, 0x00));
    for (const int at : SubfieldMarkPositions(edit->toPlainText())) {
        cursor.setPosition(at);
        cursor.setPosition(at + 2, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(lime);
    }

    edit->setTextCursor(selection);
    edit->setUpdatesEnabled(true);
}

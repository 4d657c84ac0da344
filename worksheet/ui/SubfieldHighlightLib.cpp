#include "worksheet/ui/SubfieldHighlightLib.h"

#include "controls/LineEditFormats.h"
#include "worksheet/ValueToolLogic.h"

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

void HighlightSubfieldMarksLib(QLineEdit *edit) {
    std::vector<std::pair<int, int>> marks;
    for (const int at : SubfieldMarksBackward(edit->text().toStdU16String()))
        marks.emplace_back(at, 2);
    SetLineEditFormats(edit, marks, limeFormat());
}

void ClearSubfieldMarksLib(QLineEdit *edit) {
    SetLineEditFormats(edit, {}, QTextCharFormat());
}

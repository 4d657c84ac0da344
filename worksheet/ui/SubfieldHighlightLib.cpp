/*
 * Colours subfield marks in a multi-line or one-line edit. Each position that
 * SubfieldMarksBackward returns starts a two-character span that gets SubfieldMarkFormat. The
 * QTextEdit edition formats the document itself; the QLineEdit edition hands its spans to
 * SetLineEditFormats.
 */
#include "worksheet/ui/SubfieldHighlightLib.h"

#include "controls/LineEditFormats.h"
#include "entry/ui/SubfieldHighlight.h"
#include "worksheet/ValueToolLogic.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>

void HighlightSubfieldMarksLib(QTextEdit *edit) {
    const QSignalBlocker quiet(edit);
    edit->setUpdatesEnabled(false);
    // The user's cursor and selection are saved here and put back after the formatting pass, so
    // they come through it unchanged.
    const QTextCursor selection = edit->textCursor();
    QTextCursor cursor(edit->document());
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
    for (const int at : SubfieldMarksBackward(edit->toPlainText().toStdU16String())) {
        cursor.setPosition(at);
        // A mark spans two UTF-16 units from its position; for example, a mark at 5 covers
        // positions 5 and 6.
        cursor.setPosition(at + 2, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(SubfieldMarkFormat());
    }
    edit->setTextCursor(selection);
    edit->setUpdatesEnabled(true);
}

void HighlightSubfieldMarksLib(QLineEdit *edit) {
    std::vector<std::pair<int, int>> marks;
    for (const int at : SubfieldMarksBackward(edit->text().toStdU16String()))
        marks.emplace_back(at, 2);
    SetLineEditFormats(edit, marks, SubfieldMarkFormat());
}

void ClearSubfieldMarksLib(QLineEdit *edit) {
    SetLineEditFormats(edit, {}, QTextCharFormat());
}

/*
 * Colours subfield marks lime in a rich edit or a one-line edit. SubfieldMarkPositions gives each
 * mark's start, and two characters from there, the "^" and its code, are coloured. The rich edit
 * is recoloured in place; the line edit is handed its ranges through SetLineEditFormats.
 */
#include "entry/ui/SubfieldHighlight.h"

#include "controls/LineEditFormats.h"
#include "entry/SubfieldMarks.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>

QTextCharFormat SubfieldMarkFormat() {
    QTextCharFormat lime;
    lime.setForeground(QColor(0x00, 0xFF, 0x00));
    return lime;
}

void HighlightSubfieldMarks(QTextEdit *edit) {
    // Signals are blocked and updates turned off while every character's format is reset and the
    // marks merged in, so the edit neither repaints nor reports changes halfway through.
    const QSignalBlocker quiet(edit);
    edit->setUpdatesEnabled(false);
    // The cursor is saved and restored, since selecting the whole document would otherwise leave
    // the caret and selection moved.
    const QTextCursor selection = edit->textCursor();

    QTextCursor cursor(edit->document());
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
    const QTextCharFormat lime = SubfieldMarkFormat();
    // With marks at 0 and 3, characters 0–1 and 3–4 turn lime and the rest keeps the default
    // format.
    for (const int at : SubfieldMarkPositions(edit->toPlainText())) {
        cursor.setPosition(at);
        cursor.setPosition(at + 2, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(lime);
    }

    edit->setTextCursor(selection);
    edit->setUpdatesEnabled(true);
}

void HighlightSubfieldMarks(QLineEdit *edit) {
    std::vector<std::pair<int, int>> marks;
    for (const int at : SubfieldMarkPositions(edit->text()))
        marks.emplace_back(at, 2);
    SetLineEditFormats(edit, marks, SubfieldMarkFormat());
}

void ClearSubfieldMarks(QLineEdit *edit) {
    SetLineEditFormats(edit, {}, QTextCharFormat());
}

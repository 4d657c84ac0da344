/*
 * Checks that subfield marks, a caret plus the character after it, are found and coloured lime. A
 * caret that ends the text is no mark, and a caret right after another is that mark's code, so
 * "^^a" yields only 0. Colouring must keep the selection and emit no textChanged.
 */
#include "entry/SubfieldMarks.h"
#include "entry/ui/SubfieldHighlight.h"

#include <QSignalSpy>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

TEST(SubfieldMarks, EveryMarkIsColouredAlsoAnEmptySubfield) {
    EXPECT_EQ(SubfieldMarkPositions(QStringLiteral("^a^b")), (std::vector<int>{0, 2}));
    EXPECT_EQ(SubfieldMarkPositions(QStringLiteral("x^aText^bМосква^")), (std::vector<int>{1, 7}));
    EXPECT_EQ(SubfieldMarkPositions(QStringLiteral("^^a")), (std::vector<int>{0}));

    QTextEdit edit;
    edit.setPlainText(QStringLiteral("^a^bМосква"));
    QTextCursor selection(edit.document());
    selection.setPosition(4);
    selection.setPosition(6, QTextCursor::KeepAnchor);
    edit.setTextCursor(selection);
    QSignalSpy changes(&edit, &QTextEdit::textChanged);

    HighlightSubfieldMarks(&edit);
    const QColor lime(0, 255, 0);
    // A cursor's charFormat belongs to the character before its position, so positions 1 to 4
    // check the mark characters 0 to 3, and position 6 checks a letter of the text.
    for (int position : {1, 2, 3, 4}) {
        QTextCursor at(edit.document());
        at.setPosition(position);
        EXPECT_EQ(at.charFormat().foreground().color(), lime) << position;
    }
    QTextCursor text(edit.document());
    text.setPosition(6);
    EXPECT_NE(text.charFormat().foreground().color(), lime);
    EXPECT_EQ(edit.textCursor().selectionStart(), 4);
    EXPECT_EQ(edit.textCursor().selectionEnd(), 6);
    EXPECT_EQ(changes.count(), 0);
}

// The subfield marks of a field text shown in lime in its text editor.
#pragma once

class QLineEdit;
class QTextCharFormat;
class QTextEdit;

// The look of a subfield mark: lime text.
QTextCharFormat SubfieldMarkFormat();

// Gives the whole text the edit's default attributes and colours every
// subfield mark ("^" and its code) lime, keeping the selection; the edit's
// change signals stay quiet meanwhile.
void HighlightSubfieldMarks(QTextEdit *edit);
// The same in a one-line edit, whose colours stay with their positions: a new
// text is coloured anew, or has the colours taken off (ClearSubfieldMarks).
void HighlightSubfieldMarks(QLineEdit *edit);
void ClearSubfieldMarks(QLineEdit *edit);

// The subfield marks of a field text shown in lime in its text editor.
#pragma once

class QTextEdit;

// Gives the whole text the edit's default attributes and colours every
// subfield mark ("^" and its code) lime, keeping the selection; the edit's
// change signals stay quiet meanwhile.
void HighlightSubfieldMarks(QTextEdit *edit);

// The record-entry library's colouring of subfield marks: every mark found by
// the library's backward walk (SubfieldMarksBackward) lime, the rest of the
// text in the edit's default colour, its change signals quiet meanwhile. The
// main program's entry forms have their own edition (entry/ui/SubfieldHighlight.h).
#pragma once

class QLineEdit;
class QTextEdit;

void HighlightSubfieldMarksLib(QTextEdit *edit);
void HighlightSubfieldMarksLib(QLineEdit *edit);
// Takes the colouring off a one-line edit's text: its colours stay with the
// positions they were given, not with the text, so a new value needs this.
void ClearSubfieldMarksLib(QLineEdit *edit);

// The record-entry library's colouring of subfield marks: every mark found by
// the library's backward walk (SubfieldMarksBackward) lime, the rest of the
// text in the edit's default colour, its change signals quiet meanwhile. The
// main program's entry forms have their own edition (entry/ui/SubfieldHighlight.h).
#pragma once

class QLineEdit;
class QTextEdit;

void HighlightSubfieldMarksLib(QTextEdit *edit);
void HighlightSubfieldMarksLib(QLineEdit *edit);

// The text keys of the entry forms' line editors.
#pragma once

class QLineEdit;

// F6 retypes the selection, or the whole text, in the other keyboard layout
// and switches the system to its next layout; F7 inverts its letter case. The
// caret stays where it was.
void RetypeEditorText(QLineEdit *edit, bool switchLayout);

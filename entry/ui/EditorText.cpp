/*
 * Converts the selection or the whole text of a line edit to 8-bit, so that the layout swap and
 * the case inversion work on 8-bit characters, and writes the result back.
 */
#include "entry/ui/EditorText.h"

#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/TextEscapes.h"

#include <QLineEdit>

void RetypeEditorText(QLineEdit *edit, bool switchLayout) {
    const int caret = edit->cursorPosition();
    const bool part = edit->hasSelectedText();
    const std::string text = WideToAnsi(part ? edit->selectedText() : edit->text());
    const QString changed =
        AnsiToWide(switchLayout ? SwitchTextLayout(text) : InvertTextCase(text));
    if (part)
        edit->insert(changed);
    else
        edit->setText(changed);
    // Inserting or setting text moves the caret, so the position saved at the start is put back.
    edit->setCursorPosition(caret);
    if (switchLayout)
        activateNextKeyboardLayout();
}

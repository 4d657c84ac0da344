// The edit-mask cell editor (input mode 9) as every editor uses it: the
// record editor, both subfield editors, both table inputs and the one-page
// dialog place a value in it, read it, check it before its cell is left and
// give it its value back on Esc through these routines.
#pragma once

#include <string>

class QLineEdit;
class QString;
class TEditMask;

// Puts the mask and the cell's value into the edit with the caret before the
// first slot, so that what is typed fills the mask from its start (a caret
// left after the last slot drops every character). What the edit shows now
// is the value Esc gives back.
void PlaceMaskValue(QLineEdit *edit, const TEditMask &mask, const QString &value);
// The value the edit's text gives the cell (blanks out, literals as the mask
// keeps them). A text as it was placed gives the value placed, whole: the
// mask shows only as much of a value as it has slots.
QString MaskValue(const QLineEdit *edit, const TEditMask &mask);
// Esc: a text changed since it was placed goes back to what it was, the
// caret before the first slot again, and the result is true (the key is
// taken); MaskValue then gives the value placed. An unchanged text gives
// false: Esc then does what the editor does on a cell as it found it.
bool RestoreMaskValue(QLineEdit *edit);
// Before the cell is left and at OK: a text as it was placed passes, so that
// a cell merely passed through keeps its value (also one the mask cannot show
// or accept); a text with nothing typed is cleared (the cell stores nothing);
// a text the mask does not accept shows "Invalid data. Press Escape" (caption
// message 140) and is refused.
bool CheckMaskValue(QLineEdit *edit, const TEditMask &mask);

// The check of the main program's subfield editor and table input before a
// row or cell is left and at OK: the mask edit's text when the mask edit is
// shown (`maskEdit` not null, CheckMaskValue), then the built-in check
// "!" + name of the line's format control on the value (the mask edit's,
// when it is shown, otherwise `value`), whose answer other than "0" is shown
// from its second character (caption message 314) and refuses when it begins
// with "1". Other format controls are not run.
bool ValidateCellMy(QLineEdit *maskEdit, const TEditMask &mask, const std::string &control,
                    const QString &value);
// The answer of a built-in check: one that does not begin with "0" is shown
// from its second character (caption message 314); false when it begins
// with "1", which keeps the row or cell.
bool TakeBuiltinCheckAnswer(const std::string &answer);

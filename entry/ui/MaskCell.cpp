/*
 * Keeps two dynamic properties on the mask edit, the value placed and the text shown at that
 * moment. The other routines compare the current display text with that saved text to tell a cell
 * passed through from one that was typed in. PlaceMaskValue must run first for each cell, so that
 * the properties belong to the current cell.
 */
#include "entry/ui/MaskCell.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "entry/EditMask.h"
#include "services/FileChoice.h"

#include <QLineEdit>
#include <QVariant>

namespace {

// The value placed into the edit, and the text it showed then.
constexpr const char *kValueOnEntry = "maskValueOnEntry";
constexpr const char *kShownOnEntry = "maskShownOnEntry";

} // namespace

void PlaceMaskValue(QLineEdit *edit, const TEditMask &mask, const QString &value) {
    // The mask is set before the text, so that setText formats the value to the mask.
    edit->setInputMask(mask.InputMask());
    edit->setText(value);
    edit->setCursorPosition(0);
    edit->setProperty(kValueOnEntry, value);
    // displayText includes the blanks and literals, which is the same form that later checks
    // compare.
    edit->setProperty(kShownOnEntry, edit->displayText());
}

QString MaskValue(const QLineEdit *edit, const TEditMask &mask) {
    if (edit->displayText() == edit->property(kShownOnEntry).toString())
        return edit->property(kValueOnEntry).toString();
    return mask.Value(edit->displayText());
}

bool RestoreMaskValue(QLineEdit *edit) {
    if (edit->displayText() == edit->property(kShownOnEntry).toString())
        return false;
    edit->setText(edit->property(kValueOnEntry).toString());
    edit->setCursorPosition(0);
    return true;
}

bool CheckMaskValue(QLineEdit *edit, const TEditMask &mask) {
    // A cell merely passed through keeps its value, also one the mask cannot
    // show or accept (stored before the mask was set).
    if (edit->displayText() == edit->property(kShownOnEntry).toString())
        return true;
    // An all-blank text is cleared here before any validity check, so Valid never sees it.
    if (mask.Value(edit->displayText()).isEmpty()) {
        edit->clear();
        return true;
    }
    if (mask.Valid(edit->displayText()))
        return true;
    msgbox::error(MessageCaption(140, false), QStringLiteral("Invalid data. Press Escape"));
    return false;
}

bool ValidateCellMy(QLineEdit *maskEdit, const TEditMask &mask, const std::string &control,
                    const QString &value) {
    if (maskEdit && !CheckMaskValue(maskEdit, mask))
        return false;
    // A format control that does not begin with "!" leaves nothing to run after the mask check.
    if (control.empty() || control[0] != '!')
        return true;
    std::string answer;
    RunBuiltinCheckMy(WideToAnsi(maskEdit ? MaskValue(maskEdit, mask) : value), control.substr(1),
                      answer);
    return TakeBuiltinCheckAnswer(answer);
}

bool TakeBuiltinCheckAnswer(const std::string &answer) {
    // An empty answer passes just as one beginning with "0" does.
    if (answer.empty() || answer[0] == '0')
        return true;
    msgbox::warning(MessageCaption(314, false), AnsiToWide(answer.substr(1)));
    // An answer beginning with any character other than "0" or "1" shows its message but still
    // passes.
    return answer[0] != '1';
}

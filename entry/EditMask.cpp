/*
 * Parses a worksheet edit mask into one slot per character the line edit shows and, in the same
 * pass, into the line edit's own input mask. Valid and Value then read the shown text by slot
 * index. For that reason the case markers and "!" add no slot, just as they add no shown
 * character.
 */
#include "entry/EditMask.h"

#include <QStringList>

namespace {
// Characters that the line edit's input mask treats as mask characters.
const QString kQtMaskChars = QStringLiteral("AaNnXx9D0dHhBb#><!\\[]{}");
} // namespace

TEditMask::TEditMask(const QString &mask) {
    // The fields after the mask: literals kept, blank character.
    QString body = mask;
    // Finds the first ";" not escaped by a backslash: in "00\;00;0;*" it is the one after the
    // second pair of zeros.
    const int semi = [&] {
        for (int i = 0; i < mask.size(); ++i) {
            if (mask[i] == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (mask[i] == QLatin1Char(';'))
                return i;
        }
        return -1;
    }();
    if (semi >= 0) {
        body = mask.left(semi);
        const QStringList fields = mask.mid(semi + 1).split(QLatin1Char(';'));
        // Only "0" drops the literals; any other first field keeps them.
        if (!fields.isEmpty() && fields[0] == QStringLiteral("0"))
            saveLiterals_ = false;
        if (fields.size() > 1 && !fields[1].isEmpty())
            blank_ = fields[1][0];
    }
    QString qt;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        Slot slot;
        char code = 0;
        switch (c.unicode()) {
        case '!':
            continue;
        case '>':
        case '<':
            // "<>" becomes the line edit's "!" (no case change); a lone "<" or ">" means the same
            // there.
            if (c == QLatin1Char('<') && i + 1 < body.size() && body[i + 1] == QLatin1Char('>')) {
                qt += QLatin1Char('!');
                ++i;
            } else {
                qt += c;
            }
            continue;
        case '\\':
            // A trailing lone backslash adds nothing.
            if (i + 1 < body.size()) {
                slot.literal = body[++i];
                slots_.push_back(slot);
                qt += QLatin1Char('\\') + slot.literal;
            }
            continue;
        case 'L':
            slot = {Letter, true, {}};
            code = 'X';
            break;
        case 'l':
            slot = {Letter, false, {}};
            code = 'x';
            break;
        case 'A':
            slot = {AlphaNum, true, {}};
            code = 'X';
            break;
        case 'a':
            slot = {AlphaNum, false, {}};
            code = 'x';
            break;
        case 'C':
            slot = {Any, true, {}};
            code = 'X';
            break;
        case 'c':
            slot = {Any, false, {}};
            code = 'x';
            break;
        // The digit codes swap: the line edit's "9" requires a digit, while its "0" only allows
        // one.
        case '0':
            slot = {Digit, true, {}};
            code = '9';
            break;
        case '9':
            slot = {Digit, false, {}};
            code = '0';
            break;
        case '#':
            slot = {DigitSign, false, {}};
            code = '#';
            break;
        default:
            slot.literal = c;
            slots_.push_back(slot);
            // For example, a literal "D" goes in as "\D", since "D" is a digit code for the line
            // edit.
            if (kQtMaskChars.contains(c) || c == QLatin1Char(';'))
                qt += QLatin1Char('\\');
            qt += c;
            continue;
        }
        slots_.push_back(slot);
        qt += QLatin1Char(code);
    }
    // A mask with no slots gives no input mask at all; "00.00;0" gives "99.99;_".
    inputMask_ = slots_.empty() ? QString() : qt + QLatin1Char(';') + blank_;
}

bool TEditMask::Valid(const QString &shown) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Slot &slot = slots_[i];
        if (slot.kind == Literal)
            continue;
        const int at = static_cast<int>(i);
        // Where the text is shorter than the slots, the missing places count as blanks; a space
        // also counts as empty.
        const QChar c = at < shown.size() ? shown[at] : blank_;
        if (c == blank_ || c == QLatin1Char(' ')) {
            if (slot.required)
                return false;
            continue;
        }
        bool ok = true;
        // Slots of kind Any take every non-blank character.
        switch (slot.kind) {
        case Letter:
            ok = c.isLetter();
            break;
        case AlphaNum:
            ok = c.isLetterOrNumber();
            break;
        case Digit:
            ok = c.isDigit();
            break;
        case DigitSign:
            ok = c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
            break;
        default:
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

QString TEditMask::Value(const QString &shown) const {
    QString value;
    bool typed = false;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const int at = static_cast<int>(i);
        const QChar c = at < shown.size() ? shown[at] : blank_;
        if (slots_[i].kind == Literal) {
            if (saveLiterals_)
                value += slots_[i].literal;
        } else if (c != blank_) {
            value += c;
            typed = true;
        }
    }
    // Literals alone make no value: with the mask "00.00;0", "12.3_" gives "123" and "__.__" gives
    // "".
    return typed ? value : QString();
}

bool TypedCharacterRefused(bool protectedByWorksheet, bool maskEdit, bool advancedEntry) {
    // A worksheet-protected edit always refuses; otherwise only AdvEntry on a non-mask edit
    // refuses.
    return protectedByWorksheet || (advancedEntry && !maskEdit);
}

// Holds what the user types into a key field to 28 characters while a key
// the program puts there is taken whole. A QLineEdit's maxLength would also
// cut the program's text, and a search with the cut key stops at the first
// entry sharing its beginning instead of the one the key names.
//
// An insertion keeps only what fits, and a longer key the program put there
// can be shortened but not lengthened. The owner sets the flag it passes in
// while it puts a key (a chosen heading, a value to look up).
#pragma once

#include <QLineEdit>
#include <QString>
#include <QValidator>
#include <algorithm>

class TTypedKeyLimit : public QValidator {
public:
    TTypedKeyLimit(QLineEdit *edit, const bool &programPuts)
        : QValidator(edit), programPuts_(programPuts) {}
    State validate(QString &input, int &pos) const override {
        constexpr qsizetype kTypedLength = 28;
        const qsizetype room = std::max(kTypedLength, shown_.size());
        if (!programPuts_ && input.size() > room) {
            // The inserted text ends at the cursor: drop its end that does not fit.
            const qsizetype excess = std::min<qsizetype>(input.size() - room, pos);
            input.remove(pos - excess, excess);
            pos -= excess;
            if (input.size() > room || input == shown_)
                return Invalid; // nothing of it fits: the edit stays as it was
        }
        shown_ = input;
        return Acceptable;
    }

private:
    const bool &programPuts_;
    mutable QString shown_; // the edit's text as last accepted
};

// The edit masks of input mode 9, written in the worksheet with the mask
// characters of the original system, made into an input mask for a line edit
// and a check of our own. Mask characters: L letter, l optional letter, A
// letter or digit, a optional, C any character, c optional, 0 digit, 9
// optional digit, # optional digit or sign, > upper case and < lower case from
// there on, <> no case change, \ the next character is literal, a leading !
// (blanks trimmed at the left, ignored here); every other character is a
// literal. ";" then "0" or "1" says whether the literals stay in the value,
// a second ";" gives the blank character (default "_").
#pragma once

#include <QString>
#include <vector>

class TEditMask {
public:
    explicit TEditMask(const QString &mask);

    // The mask in the line edit's own input-mask syntax. Letter slots accept
    // any character there (the line edit knows only Latin letters); Valid tells
    // letters of every alphabet apart.
    QString InputMask() const { return inputMask_; }
    QChar Blank() const { return blank_; }
    bool Empty() const { return slots_.empty(); }

    // True when the text, as the line edit shows it (literals in place, blanks
    // where nothing was typed), fills every required slot with a character of
    // its kind and every filled optional slot too.
    bool Valid(const QString &shown) const;
    // The value kept in the record: blanks removed, literals kept or left out.
    QString Value(const QString &shown) const;

private:
    enum Kind { Literal, Letter, AlphaNum, Any, Digit, DigitSign };
    struct Slot {
        Kind kind = Literal;
        bool required = false;
        QChar literal;
    };
    std::vector<Slot> slots_;
    QString inputMask_;
    QChar blank_ = QLatin1Char('_');
    bool saveLiterals_ = true;
};

// Whether an entry form drops a character typed on a line, a subfield row or
// a table column, which then changes only through its tool: one its worksheet
// protects ("!"), and with [Main] AdvEntry every one. A mask edit has no tool,
// so unless its worksheet protects it, it still takes what is typed; the
// writing keys (Backspace, Delete, pasting) stay refused all the same.
bool TypedCharacterRefused(bool protectedByWorksheet, bool maskEdit, bool advancedEntry);

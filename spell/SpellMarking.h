// Marking the misspelt Russian words of the record editor's display: in an
// HTML page by wrapping each word in font markup, in a rich text by giving
// each word the misspell font. The check runs over the whole display text,
// one line at a time, with a speller per language made on first use; only
// words that start with a Cyrillic letter А..я are marked, so Latin words,
// tag and attribute names are never marked. Nothing is corrected.
#pragma once

#include "common/IntList.h"
#include "spell/Speller.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTextDocument;

struct TMisspellFont {
    QString MspName = QStringLiteral("Arial");
    QColor MspColor = QColor(255, 0, 0);
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

// The working text of a display text: one byte of code page 1251 for each
// UTF-16 unit, kUnmappableByte where the code page has no byte, so offsets
// in the working text are offsets in the display text.
std::string MakeWorkingText(const QString &text);

// Whether position i (counted from 1) of a page text lies inside a tag: the
// scan from it meets ">" before "<".
bool IsInsideHtmlTag(const QString &text, int i);

using TSpellerFactory = std::function<std::unique_ptr<TAbstractSpeller>(
    int language, TSpellOptions options, const void *owner, const QString &customDict)>;

// What both marking components share: the settings, their spellers and the
// check that finds the errors to mark.
class TSpellCheckerBase {
public:
    TSpellCheckerBase();
    virtual ~TSpellCheckerBase();

    int Language = kLanguageRussian;
    TSpellerType SpellerType = sptMSOffice;
    TSpellOptions Options = kDefaultSpellOptions;
    TMisspellFont MisspellFont;
    QString CustomDict;
    // Makes the spellers (Hunspell by default; tests give their own).
    TSpellerFactory SpellerFactory;

    // The errors of a working text to mark, as pairs position, length; an
    // ESpellError of a speller leaves at once.
    TIntList FindErrors(const std::string &working);
    // The speller of the language and kind, made on first use.
    TAbstractSpeller *GetSpeller();

private:
    std::vector<std::unique_ptr<TAbstractSpeller>> spellers_;
};

class THTMLSpellCheckerEx : public TSpellCheckerBase {
public:
    THTMLSpellCheckerEx();
    // Fills the opening and closing markup from MisspellFont.
    void BuildMisspellMarkup();
    const QString &OpeningMarkup() const { return opening_; }
    const QString &ClosingMarkup() const { return closing_; }
    // The page text with its misspelt words outside tags wrapped in the
    // markup; the page is built once, in time linear in its length. It is
    // written into the display after this, marked or not.
    QString CheckSpelling(const QString &pageText);

private:
    QString opening_, closing_;
};

class TTntSpellCheckerEx : public TSpellCheckerBase {
public:
    // Gives the misspelt words of the rich text the misspell font (name,
    // colour and style; the size stays), in one edit block.
    void CheckSpelling(QTextDocument &document);
};

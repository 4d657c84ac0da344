/*
 * Turns a display text into a code-page-1251 working text of the same length, then runs a speller
 * over it range by range to collect error pairs of position and length. THTMLSpellCheckerEx wraps
 * the errors that lie outside tags in font markup built from MisspellFont. TTntSpellCheckerEx
 * merges a character format into a QTextDocument instead. For a document, the working text joins
 * the paragraphs with CR LF, so each error offset is mapped back to a document position through
 * the recorded paragraph starts. The base class keeps its spellers and reuses them across checks.
 */
#include "spell/SpellMarking.h"

#include "common/Codecs.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace {

// LF, VT and CR. VT is what MakeWorkingText writes for a line separator inside a paragraph, so all
// three are skipped between ranges.
bool isBreakByte(unsigned char byte) {
    return byte == 10 || byte == 11 || byte == 13;
}

// Two upper-case hex digits for one colour channel: 255 gives "FF" and 5 gives "05".
QString hexByte(int value) {
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// The display text of a rich text with every paragraph break as CR LF, and
// where each paragraph starts in that text and in the document.
struct TRichText {
    QString text;
    std::vector<std::pair<int, int>> blockStarts; // offset in text, document position
};

// The CR LF pair goes before every block but the first, and each start is recorded after it.
// Blocks "ab" and "cd" give the text "ab\r\ncd" and the starts (0,0) and (4,3): the document
// counts one position per block break, the text counts two.
TRichText richText(const QTextDocument &document) {
    TRichText out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            out.text += QStringLiteral("\r\n");
        out.blockStarts.emplace_back(static_cast<int>(out.text.size()), block.position());
        out.text += block.text();
    }
    return out;
}

// Finds the last block that starts at or before the offset and adds the distance into that block.
// In the example above, offset 5 maps to 3 + 1 = 4.
int documentPosition(const TRichText &rich, int offset) {
    auto it = std::upper_bound(rich.blockStarts.begin(), rich.blockStarts.end(), offset,
                               [](int value, const std::pair<int, int> &start) {
                                   return value < start.first;
                               });
    // Reached only when no block was recorded; the offset is then used as it is.
    if (it == rich.blockStarts.begin())
        return offset;
    --it;
    return it->second + (offset - it->first);
}

} // namespace

std::string MakeWorkingText(const QString &text) {
    std::string working;
    working.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        // A line break inside a paragraph separates words as a line end does.
        if (ch.unicode() == 0x2028 || ch.unicode() == 0x2029) {
            working.push_back('\v');
            continue;
        }
        // Exactly one byte is pushed per UTF-16 unit, a negative result becoming kUnmappableByte,
        // so working offsets stay equal to QString indexes.
        const int byte = unicodeToCp1251(ch.unicode());
        working.push_back(static_cast<char>(byte < 0 ? kUnmappableByte : byte));
    }
    return working;
}

// Because i counts from 1, the scan starts at index i-1. When no "<" or ">" follows the position,
// it counts as outside a tag.
bool IsInsideHtmlTag(const QString &text, int i) {
    if (i < 1 || i > text.size())
        return false;
    for (qsizetype k = i - 1; k < text.size(); ++k) {
        if (text[k] == QLatin1Char('<'))
            return false;
        if (text[k] == QLatin1Char('>'))
            return true;
    }
    return false;
}

// The default factory makes a THunspellSpeller on each call, with this checker as owner.
TSpellCheckerBase::TSpellCheckerBase()
    : SpellerFactory([](int language, TSpellOptions options, const void *owner,
                        const QString &customDict) -> std::unique_ptr<TAbstractSpeller> {
          return std::make_unique<THunspellSpeller>(language, options, owner, customDict);
      }) {}

TSpellCheckerBase::~TSpellCheckerBase() = default;

// Spellers are matched by language and kind only. Options and CustomDict are read just when a
// speller is made, so a speller already made for the language keeps the ones it was made with.
// Switching Language back reuses the old speller and its answer cache.
TAbstractSpeller *TSpellCheckerBase::GetSpeller() {
    for (const auto &speller : spellers_)
        if (speller->Language() == Language && speller->Kind() == SpellerType)
            return speller.get();
    spellers_.push_back(SpellerFactory(Language, Options, this, CustomDict));
    return spellers_.back().get();
}

// Each range runs from the first byte after any line breaks to the next CR. After an error the
// scan resumes right behind it in the same range. With "abc\rxyz", the ranges are 0..3 and then
// 4..7, once the CR at 3 is skipped.
TIntList TSpellCheckerBase::FindErrors(const std::string &working) {
    TIntList errors;
    const int length = static_cast<int>(working.size());
    const auto *bytes = reinterpret_cast<const unsigned char *>(working.data());
    int position = 0, errorLength = 0;
    // The end of the last range: a range that starts inside it after an error
    // ends there too, so a line is scanned for its end once, not once per error.
    int lineStart = -1, lineEnd = -1;
    for (;;) {
        // The next range: line breaks skipped (the skipping stops at the last
        // byte), then up to the next carriage return or the end.
        int start = position + errorLength;
        while (start < length - 1 && isBreakByte(bytes[start]))
            ++start;
        if (start >= length)
            break;
        int end = start + 1;
        if (start > lineStart && start < lineEnd) {
            end = lineEnd;
        } else {
            while (end < length && bytes[end] != 13)
                ++end;
        }
        if (end <= start)
            break;
        lineStart = start;
        lineEnd = end;
        const bool sentenceStart = start == 0 || bytes[start - 1] == 13;
        TAbstractSpeller *speller = GetSpeller();
        int offset = 0, reported = 0;
        const int status =
            sentenceStart
                ? speller->CheckAtSentenceStart(working.data() + start, end - start, offset,
                                                reported)
                : speller->CheckContinued(working.data() + start, end - start, offset, reported);
        if (status == srNoErrors) {
            position = end;
            errorLength = 0;
            continue;
        }
        // The speller's offset is relative to the range, so start is added to it. The next range
        // begins at position + errorLength, just after the error. For srExtraSpaces the length
        // used is one less than reported.
        position = start + offset;
        errorLength = status == srExtraSpaces ? reported - 1 : reported;
        const std::string word = speller->GetMisspeltWord();
        // Only words whose first byte is 192 or above are recorded. The other reported words are
        // just stepped over.
        if (!word.empty() && static_cast<unsigned char>(word[0]) >= 192) {
            errors.Add(position);
            errors.Add(errorLength);
        }
        // A speller that reports an empty error would hold the check in place.
        if (errorLength <= 0) {
            position = end;
            errorLength = 0;
        }
    }
    return errors;
}

// Builds the markup at once, so OpeningMarkup and ClosingMarkup are filled before any check.
THTMLSpellCheckerEx::THTMLSpellCheckerEx() {
    BuildMisspellMarkup();
}

// Closing tags come in reverse order so the tags nest. With Bold and Underline set and the default
// colour, the markup is "<strong><u><font color="#FF0000">" and "</font></u></strong>".
void THTMLSpellCheckerEx::BuildMisspellMarkup() {
    const TMisspellFont &font = MisspellFont;
    QStringList tags;
    if (font.Bold)
        tags << QStringLiteral("strong");
    if (font.Italic)
        tags << QStringLiteral("em");
    if (font.Underline)
        tags << QStringLiteral("u");
    if (font.StrikeOut)
        tags << QStringLiteral("s");
    QString openStyle, closeStyle;
    for (const QString &tag : tags)
        openStyle += QLatin1Char('<') + tag + QLatin1Char('>');
    for (auto it = tags.crbegin(); it != tags.crend(); ++it)
        closeStyle += QStringLiteral("</") + *it + QLatin1Char('>');
    const QColor colour = font.MspColor.toRgb();
    opening_ = openStyle + QStringLiteral("<font color=\"#") + hexByte(colour.red()) +
               hexByte(colour.green()) + hexByte(colour.blue()) + QStringLiteral("\">");
    closing_ = QStringLiteral("</font>") + closeStyle;
}

QString THTMLSpellCheckerEx::CheckSpelling(const QString &pageText) {
    const std::string working = MakeWorkingText(pageText);
    if (working.empty())
        return pageText;
    // Rebuilt on each call, so a change to MisspellFont since the last check takes effect.
    BuildMisspellMarkup();
    const TIntList errors = FindErrors(working);
    // Which errors lie inside a tag, decided from the last back with the
    // nearest "<" or ">" at or after each one carried along, so the page is
    // scanned once however many errors it has.
    const int pairs = errors.Count() / 2;
    std::vector<bool> marked(static_cast<std::size_t>(pairs));
    {
        // scanned walks back from the page end to each error position, leaving in nearest the
        // first "<" or ">" at or after it. An error is marked when that mark is "<" or there is
        // none. This relies on errors in ascending order, which FindErrors yields. Positions
        // outside the page stay unmarked.
        qsizetype scanned = pageText.size();
        QChar nearest;
        for (int k = pairs - 1; k >= 0; --k) {
            const qsizetype position = errors.Get(2 * k);
            if (position < 0 || position >= pageText.size())
                continue;
            while (scanned > position) {
                --scanned;
                const QChar ch = pageText[scanned];
                if (ch == QLatin1Char('<') || ch == QLatin1Char('>'))
                    nearest = ch;
            }
            marked[static_cast<std::size_t>(k)] = nearest != QLatin1Char('>');
        }
    }
    // The page built once: the text between the marks copied, each mark
    // wrapped in the markup.
    QString page;
    qsizetype copied = 0;
    bool any = false;
    for (int k = 0; k < pairs; ++k) {
        if (!marked[static_cast<std::size_t>(k)])
            continue;
        const qsizetype position = errors.Get(2 * k), end = position + errors.Get(2 * k + 1);
        // An error that overlaps text already copied, or runs past the page end, is skipped, so
        // the page is always built in order.
        if (position < copied || end > pageText.size())
            continue;
        // Reserved on the first marked error, with room for the markup of it and every later
        // error.
        if (!any)
            page.reserve(pageText.size() + (pairs - k) * (opening_.size() + closing_.size()));
        any = true;
        page.append(QStringView(pageText).mid(copied, position - copied));
        page.append(opening_);
        page.append(QStringView(pageText).mid(position, end - position));
        page.append(closing_);
        copied = end;
    }
    if (!any)
        return pageText;
    page.append(QStringView(pageText).mid(copied));
    return page;
}

// Start and end of each error are mapped separately, so an error stays on the right document
// positions even though the working text has two bytes per paragraph break. mergeCharFormat leaves
// the other attributes, such as the size, as they were.
void TTntSpellCheckerEx::CheckSpelling(QTextDocument &document) {
    const TRichText rich = richText(document);
    const std::string working = MakeWorkingText(rich.text);
    if (working.empty())
        return;
    const TIntList errors = FindErrors(working);
    if (errors.Count() == 0)
        return;
    QTextCharFormat format;
    format.setFontFamilies({MisspellFont.MspName});
    format.setForeground(MisspellFont.MspColor);
    format.setFontWeight(MisspellFont.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(MisspellFont.Italic);
    format.setFontUnderline(MisspellFont.Underline);
    format.setFontStrikeOut(MisspellFont.StrikeOut);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (int k = 0; k + 1 < errors.Count(); k += 2) {
        const int from = documentPosition(rich, errors.Get(k));
        const int to = documentPosition(rich, errors.Get(k) + errors.Get(k + 1));
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
    cursor.endEditBlock();
}

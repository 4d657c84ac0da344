/*
 * Makes Hunspell spellers that check code-page-1251 buffers word by word. The constructor loads
 * the .aff/.dic pair named by a process-wide setting, accepts only a UTF-8 or 1251 dictionary, and
 * adds the user's words. A missing pair or another encoding leaves the speller disabled. check
 * cuts words, drops those the options say to ignore, and asks Hunspell through a bounded cache of
 * answers, stopping at the first unknown word.
 */
#include "spell/Speller.h"

#include "common/Codecs.h"

#include <QChar>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <hunspell/hunspell.hxx>

#include <unordered_map>

namespace {

// A function-local static, made on first use, so the default setting exists before any speller
// reads it.
TSpellDictionary &dictionarySetting() {
    static TSpellDictionary dictionary;
    return dictionary;
}

// ASCII letters are tested directly. Upper-half bytes are converted to Unicode and asked of Qt, so
// Cyrillic letters count and other upper-half bytes do not.
bool isLetterByte(unsigned char byte) {
    if (byte < 0x80)
        return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
    return QChar(cp1251ToUnicode(byte)).isLetter();
}

bool isDigitByte(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

// A byte that belongs to a word: a letter, a digit, or the mark of a
// character the code page cannot hold (such words are skipped whole).
bool isWordByte(unsigned char byte) {
    return isLetterByte(byte) || isDigitByte(byte) || byte == kUnmappableByte;
}

// Any run of the seven numeral letters counts, so "MIX" or "DIV" is skipped when the option is
// set.
bool isRomanNumeral(const std::string &word) {
    for (const char c : word)
        if (std::string_view("IVXLCDM").find(c) == std::string_view::npos)
            return false;
    return !word.empty();
}

// Non-letter bytes are ignored, but at least one letter is needed: "ABC1" is all caps and "123" is
// not.
bool isAllCaps(const std::string &word) {
    bool letters = false;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (!isLetterByte(byte))
            continue;
        letters = true;
        if (cp1251Upper(byte) != byte)
            return false;
    }
    return letters;
}

// The words a speller keeps answers for; a display repeats most of its words
// at every refresh, so their answers are kept up to this many.
constexpr std::size_t kAnswerCacheSize = 50000;

} // namespace

// Only the low 16 bits of the code appear in the message: 0x10005 gives "Spelling error No 5".
void RaiseSpellError(unsigned code) {
    if (code == 0)
        return;
    throw ESpellError(QStringLiteral("Spelling error No %1").arg(code & 0xFFFFu).toStdString());
}

void SetSpellDictionary(const TSpellDictionary &dictionary) {
    dictionarySetting() = dictionary;
}

TSpellDictionary SpellDictionary() {
    return dictionarySetting();
}

THunspellSpeller::THunspellSpeller(int language, TSpellOptions options, const void *owner,
                                   const QString &customDict)
    : TAbstractSpeller(language, options, owner) {
    // The setting is read once here, so a later SetSpellDictionary reaches only spellers made
    // after it.
    const TSpellDictionary where = SpellDictionary();
    const QDir folder(where.Folder);
    const QString aff = folder.filePath(where.Name + QStringLiteral(".aff"));
    const QString dic = folder.filePath(where.Name + QStringLiteral(".dic"));
    if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile())
        return;
    hunspell_ = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                           QFile::encodeName(dic).constData());
    const std::string encoding = hunspell_->get_dict_encoding();
    const QString upper = QString::fromStdString(encoding).toUpper();
    // utf8_ decides whether each word is converted from code page 1251 before Hunspell sees it,
    // both for the user's words and for every check.
    if (upper == QStringLiteral("UTF-8"))
        utf8_ = true;
    else if (upper.contains(QStringLiteral("1251")))
        utf8_ = false;
    else {
        // A dictionary in an encoding we cannot convert to: no checking.
        hunspell_.reset();
        return;
    }
    userDictionary_ = customDict.isEmpty() ? folder.filePath(QStringLiteral("CUSTOM.DIC"))
                                           : customDict;
    QFile user(userDictionary_);
    // A user dictionary that cannot be opened is passed over; the speller is still enabled.
    if (user.open(QIODevice::ReadOnly)) {
        for (QByteArray line : user.readAll().split('\n')) {
            // Trimming also drops the CR of a CR LF line end.
            line = line.trimmed();
            if (line.isEmpty())
                continue;
            const std::string word(line.constData(), static_cast<std::size_t>(line.size()));
            hunspell_->add(utf8_ ? AnsiToUtf8Text(word) : word);
        }
    }
    disabled_ = false;
}

THunspellSpeller::~THunspellSpeller() = default;

// Both entry points check the same way; the position in a sentence makes no difference here.
int THunspellSpeller::CheckAtSentenceStart(const char *text, int length, int &offset,
                                           int &errorLength) {
    return check(text, length, offset, errorLength);
}

int THunspellSpeller::CheckContinued(const char *text, int length, int &offset,
                                     int &errorLength) {
    return check(text, length, offset, errorLength);
}

// The cache is keyed by the 1251 word. When it reaches kAnswerCacheSize it is emptied whole before
// the new answer goes in, so it never holds more than that many.
bool THunspellSpeller::wordIsCorrect(const std::string &word) {
    const auto found = answers_.find(word);
    if (found != answers_.end())
        return found->second;
    const bool correct = hunspell_->spell(utf8_ ? AnsiToUtf8Text(word) : word);
    if (answers_.size() >= kAnswerCacheSize)
        answers_.clear();
    answers_.emplace(word, correct);
    return correct;
}

// The first word that is not skipped and that Hunspell rejects ends the scan. If "xyzq" is
// rejected in "мир xyzq", the result is offset 4 and length 4, counted in bytes of the buffer.
int THunspellSpeller::check(const char *text, int length, int &offset, int &errorLength) {
    offset = 0;
    errorLength = 0;
    if (disabled_ || text == nullptr || length <= 0)
        return srNoErrors;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    int i = 0;
    while (i < length) {
        if (!isWordByte(bytes[i])) {
            ++i;
            continue;
        }
        // A word: letters and digits, joined by single inner hyphens and
        // apostrophes ("кто-то").
        const int start = i;
        while (i < length) {
            if (isWordByte(bytes[i])) {
                ++i;
                continue;
            }
            // A hyphen or apostrophe joins only with a letter on both sides, so "кто-то" is one
            // word, while "2-й" and a trailing "-" end the word.
            if ((bytes[i] == '-' || bytes[i] == '\'') && i + 1 < length && i > start &&
                isLetterByte(bytes[i - 1]) && isLetterByte(bytes[i + 1])) {
                ++i;
                continue;
            }
            break;
        }
        const std::string word(text + start, static_cast<std::size_t>(i - start));
        bool hasLetter = false, hasDigit = false, unreadable = false;
        for (const char c : word) {
            const auto byte = static_cast<unsigned char>(c);
            hasLetter = hasLetter || isLetterByte(byte);
            hasDigit = hasDigit || isDigitByte(byte);
            unreadable = unreadable || byte == kUnmappableByte;
        }
        // Pure numbers have no letter and are passed over.
        if (!hasLetter || unreadable)
            continue;
        const TSpellOptions options = Options();
        if (hasDigit && (options & spoIgnoreMixedDigits))
            continue;
        if ((options & spoIgnoreRomanNumerals) && isRomanNumeral(word))
            continue;
        if ((options & spoIgnoreAllCaps) && isAllCaps(word))
            continue;
        if (wordIsCorrect(word))
            continue;
        offset = start;
        errorLength = i - start;
        misspelt_ = word;
        return srUnknownInputWord;
    }
    return srNoErrors;
}

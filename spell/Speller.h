// Spellers: checking a buffer of 8-bit text (code page 1251) word by word.
// TAbstractSpeller is what the spell-marking components use; THunspellSpeller
// checks with Hunspell and an installed dictionary, plus the user's own
// dictionary of added words. A speller whose dictionary is missing is
// disabled: every check then reports no error and nothing is marked.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

class Hunspell;

// The checking options, bit i of the set for the i-th value.
enum TSpellOption : std::uint16_t {
    spoSuggestFromUserDict = 1u << 0,
    spoIgnoreAllCaps = 1u << 1,
    spoIgnoreMixedDigits = 1u << 2,
    spoIgnoreRomanNumerals = 1u << 3,
    spoFindUncappedSentences = 1u << 4,
    spoFindMissingSpaces = 1u << 5,
    spoFindRepeatWord = 1u << 6,
    spoFindExtraSpaces = 1u << 7,
    spoFindSpacesBeforePunc = 1u << 8,
    spoFindSpacesAfterPunc = 1u << 9,
    spoRateSuggestions = 1u << 10,
    spoFindInitialNumerals = 1u << 11,
};
using TSpellOptions = std::uint16_t;

// The options the workstation's components check with.
constexpr TSpellOptions kDefaultSpellOptions =
    spoSuggestFromUserDict | spoIgnoreAllCaps | spoIgnoreMixedDigits | spoIgnoreRomanNumerals;

// The status of a check.
enum TSpellReturnCode : int {
    srNoErrors = 0,
    srUnknownInputWord = 1,
    srReturningChangeAlways = 2,
    srReturningChangeOnce = 3,
    srInvalidHyphenation = 4,
    srErrorCapitalization = 5,
    srWordConsideredAbbreviation = 6,
    srHyphChangesSpelling = 7,
    srNoMoreSuggestions = 8,
    srMoreInfoThanBufferCouldHold = 9,
    srNoSentenceStartCap = 10,
    srRepeatWord = 11,
    srExtraSpaces = 12,
    srMissingSpace = 13,
    srInitialNumeral = 14,
};

enum TSpellerType : int { sptMSOffice = 0 };

// The Windows language identifier of Russian texts.
constexpr int kLanguageRussian = 1049;

// The byte a character without a code-page-1251 byte becomes in a working
// text. 0x98 is the one byte that code page leaves unassigned, so it never
// stands for a real character: a word that holds it is not checked.
constexpr unsigned char kUnmappableByte = 0x98;

class ESpellError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nothing for 0; otherwise ESpellError "Spelling error No %d" with the code.
void RaiseSpellError(unsigned code);

class TAbstractSpeller {
public:
    TAbstractSpeller(int language, TSpellOptions options, const void *owner)
        : language_(language), options_(options), owner_(owner) {}
    virtual ~TAbstractSpeller() = default;
    TAbstractSpeller(const TAbstractSpeller &) = delete;
    TAbstractSpeller &operator=(const TAbstractSpeller &) = delete;

    int Language() const { return language_; }
    int Kind() const { return sptMSOffice; }
    TSpellOptions Options() const { return options_; }
    const void *Owner() const { return owner_; }
    bool Disabled() const { return disabled_; }

    // Check a buffer of 8-bit text that starts a sentence, or one that goes
    // on; a status other than srNoErrors gives the error's offset and length
    // in the buffer and keeps the misspelt word.
    virtual int CheckAtSentenceStart(const char *text, int length, int &offset,
                                     int &errorLength) = 0;
    virtual int CheckContinued(const char *text, int length, int &offset, int &errorLength) = 0;
    // The replacement the speller returns with srReturningChangeAlways.
    virtual std::string GetReturnedWord() const = 0;
    // The misspelt word of the last check that reported an error.
    virtual std::string GetMisspeltWord() const = 0;

protected:
    bool disabled_ = true;

private:
    int language_;
    TSpellOptions options_;
    const void *owner_;
};

// Where a Hunspell speller finds its dictionary: the folder and the base
// name of the ".aff"/".dic" pair. The program's default is the system's
// Russian dictionary; tests point it elsewhere.
struct TSpellDictionary {
    QString Folder = QStringLiteral("/usr/share/hunspell");
    QString Name = QStringLiteral("ru_RU");
};
void SetSpellDictionary(const TSpellDictionary &dictionary);
TSpellDictionary SpellDictionary();

class THunspellSpeller : public TAbstractSpeller {
public:
    // customDict: the user's dictionary of added words (one word per line,
    // code page 1251); empty means "CUSTOM.DIC" beside the main dictionary.
    // A missing main dictionary leaves the speller disabled, quietly.
    THunspellSpeller(int language, TSpellOptions options, const void *owner,
                     const QString &customDict);
    ~THunspellSpeller() override;

    int CheckAtSentenceStart(const char *text, int length, int &offset,
                             int &errorLength) override;
    int CheckContinued(const char *text, int length, int &offset, int &errorLength) override;
    std::string GetReturnedWord() const override { return {}; }
    std::string GetMisspeltWord() const override { return disabled_ ? std::string() : misspelt_; }

    // The user's dictionary actually read (tests).
    const QString &UserDictionaryPath() const { return userDictionary_; }

private:
    int check(const char *text, int length, int &offset, int &errorLength);
    bool wordIsCorrect(const std::string &word);

    std::unique_ptr<Hunspell> hunspell_;
    bool utf8_ = true;
    QString userDictionary_;
    std::string misspelt_;
    // Answers by word: a display repeats most of its words at every refresh.
    std::unordered_map<std::string, bool> answers_;
};

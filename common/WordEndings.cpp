/*
 * Measures how many trailing letters of a code page 1251 word are an inflection ending, and splits
 * a text into numbered words that may lose those endings. GetRussianEndingLength upper-cases the
 * word, takes off a reflexive tail, then tries the four-, three-, two- and one-letter ending
 * groups in that order. The exception word and tail tables, halving-searched by findInTable, make
 * some groups keep more of the word. The splitter gathers runs of letters, maps or upper-cases
 * each one, may cut it through a round trip to code page 1251, and drops stop words.
 */
#include "common/WordEndings.h"

#include "common/Codecs.h"
#include "common/TextUtils.h"

#include <exception>
#include <string>

namespace {

#include "common/data/EndingExceptions.inc"

// Ending groups: every ending follows a "~", so a search for "~" + the word's
// last letters matches whole endings only. Held in code page 1251.
struct EndingGroups {
    std::string fourLetter = Utf8ToAnsiText("~ЬЕГО~ЬЯМИ~ЬЕМУ~ЬИМИ");
    std::string threeA = Utf8ToAnsiText("~ЫМИ~УМЯ~ЬМЯ~ЬЕЙ~ЬЯХ~ЬЯМ~ЬИМ");
    std::string threeB = Utf8ToAnsiText("~ОГО~АМИ~ЕГО~ЯМИ~ИМИ~ОМУ~ЕМЯ~ЕМУ~ЕМИ");
    std::string threeC = Utf8ToAnsiText("~ЬЕВ~ЬЕМ~ЬИХ");
    std::string twoA = Utf8ToAnsiText("~ЬЮ~ЬЕ~ЬЯ~ЬИ~ЮЮ");
    std::string twoB = Utf8ToAnsiText("~ИЕ~ОЙ~ЫЕ~ИЙ~АЯ~ЕЙ~ОЕ~ЫЙ~ЕЕ~УЮ~ЯЯ~ОЮ~ЕЮ");
    std::string twoBWithTails = Utf8ToAnsiText("~ИЕ~ИЙ~ЕЕ");
    std::string twoC = Utf8ToAnsiText("~ЫХ~ОВ~ОМ~ИХ~ЕМ~АХ~ЫМ~ЯХ~ИМ~АМ~ЯМ~УХ~ЕВ~ЕХ~УМ");
    std::string oneLetter = Utf8ToAnsiText("~И~Я~Е~А~Й~О~Ы~Ь~Ю~У");
    std::string reflexive = Utf8ToAnsiText("СЯ");
    std::string softYemu = Utf8ToAnsiText("ЬЕМУ");
    std::string yemu = Utf8ToAnsiText("ЕМУ");
    std::string yev = Utf8ToAnsiText("ЕВ");
    std::string shortI = Utf8ToAnsiText("Й");
};

// Built on first use and shared by every later call, so the text conversions run only once.
const EndingGroups &groups() {
    static const EndingGroups g;
    return g;
}

// GetRussianEndingLength judges at most this many leading bytes of a word.
constexpr std::size_t kMaxWord = 255;

// Each group holds endings of one length, and each call passes an ending of that length, so a
// three-letter needle can never match the start of a four-letter entry.
bool inGroup(std::string_view group, std::string_view ending) {
    const std::string needle = "~" + std::string(ending);
    return group.find(needle) != std::string_view::npos;
}

// Halving search over a sorted table, comparing by byte values.
bool findInTable(std::span<const std::string_view> table, std::string_view key) {
    // The bounds are 1-based, so high can drop to 0 without going negative; middle - 1 turns them
    // back into an index. An empty table returns false at once.
    int low = 1;
    int high = static_cast<int>(table.size());
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = key.compare(table[static_cast<std::size_t>(middle - 1)]);
        if (c < 0)
            high = middle - 1;
        else if (c > 0)
            low = middle + 1;
        else
            return true;
    }
    return false;
}

// Applied to the upper-cased word: bytes 0xC0 to 0xDF and the hyphen. Any other byte, such as a
// Latin letter or a digit, leaves the word uncut.
bool isStemLetter(unsigned char c) {
    return (c >= 0xC0 && c <= 0xDF) || c == '-';
}

TByteSet defaultLetters() {
    TByteSet set;
    for (int c = 'A'; c <= 'Z'; ++c)
        set.set(static_cast<std::size_t>(c));
    for (int c = 'a'; c <= 'z'; ++c)
        set.set(static_cast<std::size_t>(c));
    for (int c = 128; c < 256; ++c)
        set.set(static_cast<std::size_t>(c));
    return set;
}

// Cuts the ending of a UTF-8 word, judged on its code page 1251 form.
std::string cutUtf8Word(const std::string &word) {
    std::string ansi = Utf8ToAnsiText(word);
    const int n = GetRussianEndingLength(ansi);
    ansi.resize(ansi.size() - static_cast<std::size_t>(n));
    return AnsiToUtf8Text(ansi);
}

enum class Edition { Library, MainProgram };

int splitWords(std::string_view text, std::string_view translation, const TStringList &stopList,
               bool cut, const TByteSet *letters, TStringList &output, Edition edition) {
    output.Clear();
    try {
        // Built once, on the first call that comes without a letter set.
        static const TByteSet fallback = defaultLetters();
        const TByteSet &isLetter = letters ? *letters : fallback;
        std::string padded(text);
        // The added space ends the last word, unless the caller's letter set counts the space as a
        // letter.
        padded += ' ';
        int number = 0;
        std::string word;
        for (const char ch : padded) {
            const auto byte = static_cast<unsigned char>(ch);
            if (isLetter.test(byte)) {
                if (word.empty())
                    ++number;
                word += ch;
                continue;
            }
            if (word.empty())
                continue;
            if (edition == Edition::Library) {
                for (char &b : word) {
                    const auto v = static_cast<unsigned char>(b);
                    // Byte 0 and bytes past the table's end stay as they are; with a 3-character
                    // table, only bytes 1 to 3 are mapped.
                    if (v >= 1 && v <= translation.size())
                        b = translation[v - 1];
                }
            } else {
                UpperCaseUtf8Buf(word);
            }
            // The length is counted in UTF-8 bytes after mapping, so a two-letter Cyrillic word,
            // which takes 4 bytes, is never cut.
            if (word.size() > 4 && cut)
                word = cutUtf8Word(word);
            // The stop list is matched against the mapped and cut form, so it must hold words in
            // that form.
            if (stopList.IndexOf(word) < 0)
                output.AddObject(word, number);
            word.clear();
        }
    } catch (const std::exception &) {
        // The words gathered so far stay; the split reports nothing.
    }
    return 0;
}

} // namespace

std::span<const std::string_view> EndingExceptionWords() {
    return kEndingExceptionWords;
}
std::span<const std::string_view> EndingExceptionTails() {
    return kEndingExceptionTails;
}

bool IsExceptionWord(std::string_view word) {
    return findInTable(kEndingExceptionWords, word);
}

bool HasExceptionTail(std::string_view word) {
    for (std::size_t k = 10; k >= 3; --k)
        if (k <= word.size() && findInTable(kEndingExceptionTails, word.substr(word.size() - k)))
            return true;
    return false;
}

int GetRussianEndingLength(std::string_view original) {
    std::string word = cp1251UpperCase(original.substr(0, kMaxWord));
    std::size_t n = word.size();
    // A word of fewer than four bytes keeps all of its letters.
    if (n < 4)
        return 0;
    for (const char c : word)
        if (!isStemLetter(static_cast<unsigned char>(c)))
            return 0;

    const EndingGroups &g = groups();
    int result = 0;
    // The reflexive tail always counts 2, and what remains is judged on its own. A 4-letter word
    // ending in it has only 2 letters left, too few for any group, so it returns 2.
    if (std::string_view(word).ends_with(g.reflexive)) {
        result = 2;
        n -= 2;
        word.resize(n);
    }
    const std::string_view w = word;
    // Each use is guarded by n being greater than k, so the substring never starts before the
    // word.
    const auto last = [&](std::size_t k) { return w.substr(n - k); };

    // Longer groups are tried first, so a word ending in the soft four-letter ending is judged
    // here and never by its three-letter tail.
    if (n > 4 && inGroup(g.fourLetter, last(4)))
        return result + (last(4) == g.softYemu && IsExceptionWord(w) ? 1 : 4);
    if (n > 3) {
        const std::string_view e = last(3);
        if (inGroup(g.threeA, e))
            return result + 3;
        // Example: a 6-letter word ending in ОГО that is not an exception word returns 3, which
        // leaves a 3-letter stem.
        if (inGroup(g.threeB, e)) {
            if (IsExceptionWord(w))
                return result + 1;
            if (e != g.yemu)
                return result + 3;
            // Only the ЕМУ ending consults the tail table.
            return result + (HasExceptionTail(w) ? 1 : 3);
        }
        if (inGroup(g.threeC, e))
            return result + (IsExceptionWord(w) ? 0 : 3);
    }
    if (n > 2) {
        const std::string_view e = last(2);
        if (inGroup(g.twoA, e))
            return result + 2;
        if (inGroup(g.twoB, e)) {
            if (IsExceptionWord(w))
                return result + 1;
            if (inGroup(g.twoBWithTails, e) && HasExceptionTail(w))
                return result + 1;
            return result + 2;
        }
        if (inGroup(g.twoC, e)) {
            if (!IsExceptionWord(w))
                return result + 2;
            // An exception word keeps every ending of this group except ЕВ, which it still loses
            // unless a tail matches.
            if (e != g.yev)
                return result;
            return result + (HasExceptionTail(w) ? 0 : 2);
        }
        const std::string_view l = last(1);
        // Only the Й of an exception word stays; every other single letter of the group is cut.
        if (inGroup(g.oneLetter, l) && !(l == g.shortI && IsExceptionWord(w)))
            return result + 1;
    }
    // When no ending matched, only the reflexive tail, if there is one, is cut.
    return result;
}

int SplitIntoWords(std::string_view text, std::string_view translation, const TStringList &stopList,
                   bool cut, const TByteSet *letters, TStringList &output) {
    return splitWords(text, translation, stopList, cut, letters, output, Edition::Library);
}

int SplitIntoWordsMy(std::string_view text, const TStringList &stopList, bool cut,
                     const TByteSet *letters, TStringList &output) {
    // This edition upper-cases each word, so the empty translation table is never read.
    return splitWords(text, {}, stopList, cut, letters, output, Edition::MainProgram);
}

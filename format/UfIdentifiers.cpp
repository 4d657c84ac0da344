/*
 * Builds and checks the text values returned by a set of format functions, each taking its
 * argument as UTF-8 text and returning a string: ISBN/ISSN checks, Julian-to-Gregorian dates,
 * Roman numerals, incremented numbers, the next free value of a numbered series read from a
 * database dictionary, signs and code prefixes looked up in database text files, interleaved keys,
 * initials, packed forms, a running counter and transliteration. Several functions convert to the
 * ANSI code page to work on single bytes and convert their result back. Date errors raise
 * TFormatConversionError; other failures show as an empty string, "-1", "1" or the unchanged
 * input. The counter is the one mutable state and keeps its value across calls until a "0" step or
 * ResetUfCounter clears it.
 */
#include "format/UfIdentifiers.h"

#include "common/Codecs.h"
#include "common/WordEndings.h"
#include "format/Formatter.h"
#include "format/UniversalFunctions.h"
#include "server/Commands.h"

#include <QDate>
#include <QString>
#include <array>
#include <cctype>
#include <vector>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (!isDigit(c))
            return false;
    return true;
}

struct RomanSymbol {
    std::string_view symbol;
    int value;
};
// Ordered from the largest value down, with the subtractive pairs in place; the greedy loop in
// RomanNumeral and the non-increasing scan in UfRomanValue both depend on this order.
constexpr std::array<RomanSymbol, 13> kRoman = {{{"M", 1000},
                                                 {"CM", 900},
                                                 {"D", 500},
                                                 {"CD", 400},
                                                 {"C", 100},
                                                 {"XC", 90},
                                                 {"L", 50},
                                                 {"XL", 40},
                                                 {"X", 10},
                                                 {"IX", 9},
                                                 {"V", 5},
                                                 {"IV", 4},
                                                 {"I", 1}}};

// A part of a date that must be a number; raises when it is not.
int datePart(std::string_view text) {
    int value = 0;
    if (!tryStrToInt(text, value))
        throw TFormatConversionError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

// The number after a run of leading characters, plus one, in decimal.
bool incremented(std::string_view digits, std::string &out) {
    long long n = 0;
    if (!allDigits(digits) || !tryStrToInt64(digits, n))
        return false;
    out = std::to_string(n + 1);
    return true;
}

// The bytes that make up words for "B": digits, Latin letters and 128 to 255.
const TByteSet &keyLetters() {
    static const TByteSet letters = [] {
        TByteSet set;
        for (int c = 0; c < 256; ++c)
            if (std::isdigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128)
                set.set(static_cast<std::size_t>(c));
        return set;
    }();
    return letters;
}

// Keeps three characters out of every four, dropping each fourth: "ABCDEFGH" gives "ABCEFG".
QString packed(const QString &text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); i += 4)
        out += text.mid(i, 3);
    return out;
}

// Running total for UfCounter; it lives for the whole program, so one call's steps carry over into
// the next.
long long counter = 0;

// Indexed by the ANSI byte minus 0xC0, modulo 32, so a capital and its small form share one entry.
constexpr std::array<const char *, 32> kTranslitSmall = {
    "a", "b", "v", "g", "d", "e",  "zh", "z",  "i",  "i",    "k",  "l", "m", "n", "o",  "p",
    "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "''", "y", "'", "e", "iu", "ia"};

} // namespace

// Years below 1 are refused in addition to QDate's own validity check, so every impossible date
// raises the same error.
QDate checkedDate(int year, int month, int day) {
    const QDate date(year, month, day);
    if (year < 1 || !date.isValid())
        throw TFormatConversionError("invalid date");
    return date;
}

// Eight digits without separators: 13 March 1900 becomes "19000313".
std::string dateText(const QDate &date) {
    return date.toString(QStringLiteral("yyyyMMdd")).toStdString();
}

std::string UfCheckIsbnIssn(std::string_view argument) {
    // The rules count the code "C" in the argument's length.
    const std::size_t length = argument.size() + 1;
    // Thirteen or more characters starting with "97" are read as an ISBN-13: hyphens are dropped,
    // exactly 13 digits must remain, and weights alternate 1 and 3.
    if (argument.substr(0, 2) == "97" && length >= 14) {
        std::string digits;
        for (const char c : argument)
            if (c != '-')
                digits += c;
        if (digits.size() != 13)
            return "1";
        int sum = 0;
        for (int i = 0; i < 13; ++i)
            if (!isDigit(digits[static_cast<std::size_t>(i)]))
                return "1";
        for (int i = 0; i < 12; ++i)
            sum += (digits[static_cast<std::size_t>(i)] - '0') * (i % 2 == 1 ? 3 : 1);
        // The check digit brings the weighted sum to a multiple of ten; a sum of 93 needs 7. "0"
        // means a match, "1" a mismatch.
        return digits[12] - '0' == (10 - sum % 10) % 10 ? "0" : "1";
    }
    // Other input uses descending weights, from 10 for ten or more characters and from 8 for
    // shorter ones. 'X' counts as 10 at any position, and characters after the weight reaches zero
    // are not read.
    int weight = length >= 11 ? 10 : 8;
    int sum = 0;
    for (const char c : argument) {
        if (c == '-')
            continue;
        int value;
        if (isDigit(c))
            value = c - '0';
        else if (c == 'X')
            value = 10;
        else
            return "1";
        sum += value * weight;
        if (--weight == 0)
            break;
    }
    // Too few digits to use up every weight fails.
    if (weight > 0)
        return "1";
    // Example "0317-8471": 0·8+3·7+1·6+7·5+8·4+4·3+7·2+1·1 = 121 = 11·11, so "0". A zero sum is
    // rejected.
    return sum != 0 && sum % 11 == 0 ? "0" : "1";
}

std::string UfJulianToGregorian(std::string_view argument) {
    const int year = datePart(argument.substr(0, 4));
    int month = datePart(argument.substr(4, 2));
    int day = datePart(argument.substr(6, 2));
    // The gap grows by one day in each century year not divisible by 400: for 1900 it is 19 − 4 −
    // 2 = 13 days.
    int difference = year / 100 - year / 400 - 2;
    // Before March of such a year the Julian leap day that widens the gap has not passed, so
    // January and February 1900 use 12.
    if (year % 100 == 0 && year % 400 != 0 && (month == 1 || month == 2))
        --difference;
    // 29 February of a Julian leap year the Gregorian calendar lacks.
    if (day == 29 && month == 2 && year % 400 != 0) {
        // Moving to 28 February and adding the day back gives, for Julian 29 February 1900, 28
        // February + 13 = 13 March 1900.
        day = 28;
        ++difference;
    }
    return dateText(checkedDate(year, month, day).addDays(difference));
}

// Greedy: always takes the largest symbol that still fits, so 1994 becomes M, CM, XC, IV. Input
// below 1 gives an empty string.
std::string RomanNumeral(long long n) {
    std::string out;
    for (const RomanSymbol &s : kRoman) {
        while (n >= s.value) {
            out += s.symbol;
            n -= s.value;
        }
    }
    return out;
}

std::string UfRomanNumeral(std::string_view argument) {
    if (argument.empty())
        return {};
    const int n = StrToIntOrZero(argument);
    return n < 1 ? std::string() : RomanNumeral(n);
}

std::string UfRomanValue(std::string_view argument) {
    if (argument.empty())
        return {};
    const std::string text = asciiUpperCase(argument);
    std::size_t allowed = 0;
    long long sum = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t k = allowed;
        while (k < kRoman.size() &&
               text.compare(pos, kRoman[k].symbol.size(), kRoman[k].symbol) != 0)
            ++k;
        if (k == kRoman.size())
            return "-1";
        sum += kRoman[k].value;
        pos += kRoman[k].symbol.size();
        allowed = k;
    }
    // The round trip rejects forms the scan accepts but that are not canonical: "IIII" sums to 4,
    // which is written "IV", so the result is "-1".
    return RomanNumeral(sum) == text ? std::to_string(sum) : "-1";
}

std::string UfIncrementNumber(std::string_view argument) {
    const std::string text(argument);
    long long whole = 0;
    if (tryStrToInt64(text, whole))
        return std::to_string(whole + 1);
    std::string number;
    // With a separator, only the part after the first one is incremented and it must be all
    // digits: "12/7" gives "12/8", "12/7a" comes back unchanged.
    const std::size_t separator = text.find_first_of("/\\|-");
    if (separator != std::string::npos) {
        if (!incremented(std::string_view(text).substr(separator + 1), number))
            return text;
        return text.substr(0, separator + 1) + number;
    }
    const std::size_t firstDigit = text.find_first_of("0123456789");
    if (firstDigit == std::string::npos)
        return text;
    // s counts every non-digit from the first digit on, not only trailing ones.
    const std::size_t p = firstDigit;
    std::size_t s = 0;
    for (std::size_t i = firstDigit; i < text.size(); ++i)
        if (!isDigit(text[i]))
            ++s;
    // Letters then digits: "AB007" gives "AB8", as leading zeros are not kept.
    if (p > 0 && incremented(std::string_view(text).substr(p), number))
        return text.substr(0, p) + number;
    // Digits then letters: "12AB" gives "13AB"; mixed forms such as "1A2B" fail the all-digits
    // test and come back unchanged.
    if (p == 0 && s > 0 && incremented(std::string_view(text).substr(0, text.size() - s), number))
        return number + text.substr(text.size() - s);
    return text;
}

namespace {

bool isWordLetter(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0x80;
}

// The shape of a sequence value: i characters before its number, j after it.
struct ValueShape {
    std::size_t i = 0;
    std::size_t j = 0;
    // Set only when the value fits; i and j may hold partial counts when it does not.
    bool holds = false;
};

ValueShape maskShape(std::string_view v, std::string_view mask) {
    ValueShape shape;
    bool afterStar = false;
    std::size_t pos = 0;
    for (const char m : mask) {
        const std::size_t start = pos;
        if (m == '9' || m == '*') {
            while (pos < v.size() && isDigit(v[pos]))
                ++pos;
        } else if (m == 'A') {
            while (pos < v.size() && isWordLetter(v[pos]))
                ++pos;
        } else if (pos < v.size() && v[pos] == m) {
            ++pos;
        }
        if (pos == start)
            return shape;
        if (m == '*')
            afterStar = true;
        else
            (afterStar ? shape.j : shape.i) += pos - start;
    }
    shape.holds = true;
    return shape;
}

// An all-digit value is its own number; otherwise the number follows the last separator; otherwise
// it is a leading digit run before trailing non-digits ("15a": i = 0, j = 1) or a trailing run
// after a prefix ("KB15": i = 2, j = 0).
ValueShape plainShape(std::string_view v) {
    ValueShape shape;
    long long whole = 0;
    if (allDigits(v) && tryStrToInt64(v, whole)) {
        shape.holds = true;
        return shape;
    }
    const std::size_t separator = v.find_last_of("/\\|-");
    if (separator != std::string_view::npos) {
        shape.i = separator + 1;
        shape.holds = allDigits(v.substr(shape.i));
        return shape;
    }
    const std::size_t firstDigit = v.find_first_of("0123456789");
    shape.i = firstDigit == std::string_view::npos ? v.size() : firstDigit;
    for (std::size_t k = shape.i; k < v.size(); ++k)
        if (!isDigit(v[k]))
            ++shape.j;
    if (shape.j > 0 && allDigits(v.substr(0, v.size() - shape.j))) {
        shape.i = 0;
        shape.holds = true;
    } else if (shape.i > 0 && allDigits(v.substr(shape.i))) {
        shape.j = 0;
        shape.holds = true;
    }
    return shape;
}

// The number between the first i and the last j characters; false when none.
bool shapeNumber(std::string_view v, const ValueShape &shape, long long &n) {
    // Rejects an entry shorter than the prefix and suffix together.
    if (shape.i + shape.j > v.size())
        return false;
    const std::string_view digits = v.substr(shape.i, v.size() - shape.i - shape.j);
    return allDigits(digits) && tryStrToInt64(digits, n);
}

bool sameUpper(std::string_view a, std::string_view b) {
    return UpperCaseUtf8(a) == UpperCaseUtf8(b);
}

// e is an existing value, v the new one. e belongs to the same series when prefix and suffix match
// in upper case and a digit stands where v's number starts; with neither, both must be all digits.
bool comparable(std::string_view e, std::string_view v, const ValueShape &shape) {
    if (shape.i > 0) {
        if (e.size() <= shape.i + shape.j || !isDigit(e[shape.i]) ||
            !sameUpper(e.substr(0, shape.i), v.substr(0, shape.i)))
            return false;
        return shape.j == 0 ||
               sameUpper(e.substr(e.size() - shape.j), v.substr(v.size() - shape.j));
    }
    if (shape.j > 0)
        return e.size() > shape.j && isDigit(e[e.size() - shape.j - 1]) &&
               sameUpper(e.substr(e.size() - shape.j), v.substr(v.size() - shape.j));
    return allDigits(e) && allDigits(v);
}

// v with its number replaced by n; a suffix stays where the shape has one.
std::string withNumber(std::string_view v, const ValueShape &shape, long long n) {
    // Leading zeros are lost: "KB007" with n = 8 gives "KB8".
    return std::string(v.substr(0, shape.i)) + std::to_string(n) +
           std::string(v.substr(v.size() - shape.j));
}

} // namespace

std::string NextSequenceValue(const TStringList &used, std::string_view v, std::string_view mask) {
    ValueShape shape;
    // The mask shape is tried first; plainShape is the fallback when there is no mask or it does
    // not fit.
    if (!mask.empty())
        shape = maskShape(v, mask);
    if (!shape.holds)
        shape = plainShape(v);
    long long number = 0;
    const bool readable = shapeNumber(v, shape, number);
    // Only the first entry of the same series decides: a higher number there gives an empty
    // result; otherwise the result is that entry, '@' and v incremented, e.g. "KB3@KB6" for entry
    // "KB3" and v "KB5".
    if (shape.holds && readable) {
        for (const auto &item : used) {
            const std::string &e = item.text;
            if (!comparable(e, v, shape))
                continue;
            long long existing = 0;
            if (shapeNumber(e, shape, existing) && number < existing)
                return {};
            return e + "@" + withNumber(v, shape, number + 1);
        }
    }
    // Reached when no entry shares the series or v has no readable number; a value already in use
    // then gives an empty result.
    for (const auto &item : used)
        if (sameUpper(item.text, v))
            return {};
    if (!readable)
        return std::string(v);
    // A zero number is dropped, not incremented: "KB0" becomes "KB".
    if (number == 0)
        return std::string(v.substr(0, shape.i)) + std::string(v.substr(v.size() - shape.j));
    return withNumber(v, shape, number + 1);
}

std::string UfNextDictionaryNumber(const std::string &database, std::string_view argument) {
    const std::size_t hash = argument.find('#');
    // The argument reads prefix#value#mask; an empty argument or empty prefix gives an empty
    // result, and without '#' the whole argument is the prefix with empty value and mask.
    if (hash == 0 || argument.empty())
        return {};
    const std::string prefix = UpperCaseUtf8(argument.substr(0, hash));
    std::string_view value;
    std::string_view mask;
    if (hash != std::string_view::npos) {
        value = argument.substr(hash + 1);
        const std::size_t second = value.find('#');
        if (second != std::string_view::npos) {
            mask = value.substr(second + 1);
            value = value.substr(0, second);
        }
    }
    TStringList terms;
    TStringList used;
    // Terms are read from index 1 of the reply and reading stops at the first term not starting
    // with the prefix. A term is kept, minus the prefix, only when its postings request returns 1
    // with a number above zero at index 1.
    if (RequestTerms(database, TDictionaryTerm::Of(prefix, {}), 0, terms) == 1) {
        for (int k = 1; k < terms.Count(); ++k) {
            const std::string &term = terms[k];
            if (!sameUpper(std::string_view(term).substr(0, prefix.size()), prefix))
                break;
            TStringList postings;
            if (RequestPostings(database, TDictionaryTerm::FromServer(term), 1, 0, postings) == 1 &&
                StrToIntOrZero(postings[1]) > 0)
                used.Append(term.substr(prefix.size()));
        }
    }
    return NextSequenceValue(used, value, mask);
}

std::string UfAuthorSign(const std::string &database, std::string_view argument) {
    std::size_t separator = argument.find('|');
    if (separator == std::string_view::npos)
        separator = argument.find('\\');
    if (separator == std::string_view::npos)
        return {};
    // The key follows the first '|', or the first '\' when there is no '|'; the part before names
    // the menu file.
    std::string key = cp1251UpperCase(Utf8ToAnsiText(argument.substr(separator + 1)));
    if (key.empty())
        return {};
    const TStringList menu =
        ReadDatabaseTextFile(database, std::string(argument.substr(0, separator)));
    if (menu.Count() < 2)
        return {};
    // A key starting with yery returns that letter alone; a leading shortI is compared as i and
    // each apostrophe as hardSign.
    const char yery = '\xDB', shortI = '\xC9', i = '\xC8', hardSign = '\xDA';
    if (key[0] == yery)
        return AnsiToUtf8Text(std::string(1, yery));
    if (key[0] == shortI)
        key[0] = i;
    for (char &c : key)
        if (c == '\'')
            c = hardSign;
    // Lines alternate sign and key. The result is the sign of the pair before the first key line
    // that sorts above the key, bytes compared as unsigned: lines "A1", "AB", "A2", "AN" with key
    // "AC" give "A1". A key below the first pair or above every pair gives an empty result.
    for (int pair = 0; pair * 2 < menu.Count(); ++pair) {
        if (cp1251UpperCase(menu[pair * 2 + 1]) > key) {
            if (pair == 0)
                return {};
            return AnsiToUtf8Text(menu[(pair - 1) * 2]);
        }
    }
    return {};
}

std::string UfCodePrefixes(const std::string &database, std::string_view argument) {
    const std::size_t separator = argument.find('|');
    if (separator == std::string_view::npos)
        return {};
    const std::string code = Utf8ToAnsiText(argument.substr(separator + 1));
    const TStringList menu =
        ReadDatabaseTextFile(database, std::string(argument.substr(0, separator)));
    // An empty menu gives just "^A".
    if (menu.IsEmpty())
        return "^A";
    std::vector<std::string> found; // longest first
    // Each prefix of two or more characters found in the menu, except on its final line, is
    // collected from longest to shortest.
    for (std::size_t length = code.size(); length >= 2; --length) {
        const std::string prefix = code.substr(0, length);
        const int at = menu.IndexOf(prefix);
        if (at >= 0 && at < menu.Count() - 1)
            found.push_back(prefix);
    }
    if (found.empty())
        return "^A" + AnsiToUtf8Text(code);
    static constexpr char kLetters[] = {'A', 'B', 'C', 'D', 'F', 'G'};
    // Written shortest first; with seven or more prefixes the five shortest are kept and the
    // longest closes the list, so at most six subfields appear and E is skipped. Code "6231" with
    // all prefixes listed gives "^A62^B623^C6231".
    std::vector<std::string> written(found.rbegin(), found.rend());
    if (written.size() >= 7) {
        written.resize(5);
        written.push_back(found.front());
    }
    std::string out;
    for (std::size_t k = 0; k < written.size(); ++k)
        out += std::string("^") + kLetters[k] + written[k];
    return AnsiToUtf8Text(out);
}

std::string UfInterleavedKey(std::string_view argument) {
    TStringList words;
    SplitIntoWordsMy(argument, TStringList(), false, &keyLetters(), words);
    std::vector<std::string> ansi;
    for (const auto &w : words)
        ansi.push_back(Utf8ToAnsiText(w.text));
    std::string key;
    // Round r adds byte r of every word, last word first, until a round adds nothing or 64 bytes
    // are reached: words "AB" and "CDE" give "CADBE".
    for (std::size_t r = 0; key.size() < 64; ++r) {
        const std::size_t before = key.size();
        for (auto w = ansi.rbegin(); w != ansi.rend(); ++w)
            if (r < w->size())
                key += (*w)[r];
        if (key.size() == before)
            break;
    }
    // One round can pass 64 bytes, so the key is cut back.
    if (key.size() > 64)
        key.resize(64);
    return AnsiToUtf8Text(key);
}

std::string UfInitials(std::string_view argument) {
    const std::string text = Utf8ToAnsiText(argument);
    const bool *word = Formatter().wordChars;
    std::string out;
    bool inWord = false;
    for (const char c : text) {
        const bool letter = word[static_cast<unsigned char>(c)];
        // Keeps the first byte of each run of word characters, judged by the Formatter's wordChars
        // table, at most 64 of them.
        if (letter && !inWord && out.size() < 64)
            out += c;
        inWord = letter;
    }
    return AnsiToUtf8Text(out);
}

std::string UfPackBrackets(std::string_view argument) {
    const QString text = utf8ToWide(argument);
    QString out;
    qsizetype from = 0;
    for (;;) {
        // Each '<' with a later '>' and something between adds '<', its packed content and '>',
        // and text outside brackets is dropped: "x<ABCDEFG>y" gives "<ABCEFG>". Searching resumes
        // just after the current '<', so a '<' inside brackets starts another group.
        const qsizetype open = text.indexOf(u'<', from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0 || close == open + 1)
            break;
        out += u'<' + packed(text.mid(open + 1, close - open - 1)) + u'>';
        from = open + 1;
    }
    return wideToUtf8(out);
}

std::string UfPackWithCount(std::string_view argument) {
    if (argument.empty())
        return {};
    const QString form = packed(utf8ToWide(argument));
    // '0' for up to two packed characters, otherwise character code 48 plus the number of
    // three-character groups: "ABCDEFGH" packs to "ABCEFG" and gives "2ABCEFG".
    const QChar count = form.size() <= 2 ? QChar(u'0') : QChar(char16_t(48 + form.size() / 3));
    return wideToUtf8(count + form);
}

std::string UfCounter(std::string_view argument) {
    std::string text(argument);
    UpperCaseUtf8Buf(text);
    // The leading digit run is one step and each later character a step of its own; input not
    // starting with a digit gives an empty result.
    std::size_t digits = 0;
    while (digits < text.size() && isDigit(text[digits]))
        ++digits;
    if (digits == 0)
        return {};
    static constexpr std::array<const char *, 15> kNumerals = {"I",  "II",  "III",  "IV",  "V",
                                                               "VI", "VII", "VIII", "IX",  "X",
                                                               "XI", "XII", "XIII", "XIV", "XV"};
    std::string output;
    // "0" clears the counter, "A" writes it, "X" writes it as a Roman numeral from 1 to 15 and
    // empty otherwise, and anything else is added as a number; only the last write shows. From
    // zero, "3A" gives "3", then a later "2X" gives "V".
    const auto step = [&](std::string_view s) {
        if (s == "0")
            counter = 0;
        else if (s == "A")
            output = std::to_string(counter);
        else if (s == "X")
            output = counter >= 1 && counter <= 15 ? kNumerals[counter - 1] : "";
        else
            counter += StrToIntOrZero(s);
    };
    step(std::string_view(text).substr(0, digits));
    for (std::size_t i = digits; i < text.size(); ++i)
        step(std::string_view(text).substr(i, 1));
    return output;
}

// Lets a caller start UfCounter from zero without a "0" step.
void ResetUfCounter() {
    counter = 0;
}

std::string UfTransliterate(std::string_view argument) {
    // The argument here starts after "T": its first character is the one the
    // code passes over.
    const std::string text = Utf8ToAnsiText(argument);
    std::string out;
    for (std::size_t k = 1; k < text.size(); ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (c == '"')
            continue;
        // Bytes from 0xC0 up become the table entry, capitalized on its first letter for 0xC0 to
        // 0xDF, so "zh" turns into "Zh"; quotes are removed and other bytes copied.
        if (c >= 0xC0) {
            std::string latin = kTranslitSmall[(c - 0xC0) % 32];
            if (c < 0xE0)
                latin[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(latin[0])));
            out += latin;
        } else {
            out += static_cast<char>(c);
        }
    }
    return AnsiToUtf8Text(out);
}

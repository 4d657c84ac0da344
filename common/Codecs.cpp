/*
 * Converts text between code page 1251 bytes, UTF-16, UTF-8 and code page 866, case-maps 1251
 * bytes, and parses integers in decimal or hexadecimal. The kHigh table is the one source for
 * 1251: the reverse lookup and the UTF-8 encoder are both derived from it. The reverse and case
 * tables are static and built once, on first use. A character the target cannot hold becomes '?',
 * so each output has one byte per input character.
 */
#include "Codecs.h"

#include <QByteArrayView>
#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

// Bytes 0x80 to 0xFF of code page 1251. 0x98 is unassigned in the code page;
// it maps to U+0098 so that every byte survives a round trip.
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411,
    0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432,
    0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D,
    0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448,
    0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Entries of -1 mean no 1251 byte; ASCII maps to itself and every kHigh entry below U+0500 is
// placed, so all Cyrillic letters avoid the linear scan. Example: U+0410 is kHigh[64], so
// low[0x410] is 0xC0. The unassigned byte 0x98 maps through U+0098 back to 0x98.
struct ReverseTable {
    // Index by code point for the block U+0000..U+04FF, plus a short list for the rest.
    std::array<short, 0x500> low{};
    ReverseTable() {
        low.fill(-1);
        for (int i = 0; i < 0x80; ++i)
            low[i] = static_cast<short>(i);
        for (int i = 0; i < 128; ++i)
            if (kHigh[i] < 0x500)
                low[kHigh[i]] = static_cast<short>(0x80 + i);
    }
};

const ReverseTable &reverse() {
    static const ReverseTable table;
    return table;
}

// Both tables start as the identity, so digits, punctuation and the unassigned byte 0x98 map to
// themselves. The ASCII letters and 0xE0..0xFF shift by 32, so 0xE0 upper-cases to 0xC0. Each
// pairs entry lists the lower-case byte first.
struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    CaseTables() {
        for (int i = 0; i < 256; ++i)
            upper[i] = lower[i] = static_cast<unsigned char>(i);
        for (int c = 'a'; c <= 'z'; ++c) {
            upper[c] = static_cast<unsigned char>(c - 32);
            lower[c - 32] = static_cast<unsigned char>(c);
        }
        for (int c = 0xE0; c <= 0xFF; ++c) { // а..я
            upper[c] = static_cast<unsigned char>(c - 32);
            lower[c - 32] = static_cast<unsigned char>(c);
        }
        // Letters outside the main block: ё/Ё, ђ/Ђ, ѓ/Ѓ, ў/Ў, і/І, ґ/Ґ, є/Є, ї/Ї, ј/Ј, ѕ/Ѕ,
        // љ/Љ, њ/Њ, ќ/Ќ, ћ/Ћ, џ/Џ.
        const unsigned char pairs[][2] = {{0xB8, 0xA8}, {0x90, 0x80}, {0x83, 0x81}, {0xA2, 0xA1},
                                          {0xB3, 0xB2}, {0xB4, 0xA5}, {0xBA, 0xAA}, {0xBF, 0xAF},
                                          {0xBC, 0xA3}, {0xBE, 0xBD}, {0x9A, 0x8A}, {0x9C, 0x8C},
                                          {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F}};
        for (const auto &p : pairs) {
            upper[p[0]] = p[1];
            lower[p[1]] = p[0];
        }
    }
};

const CaseTables &caseTables() {
    static const CaseTables tables;
    return tables;
}

// Accepts leading spaces only, one optional sign, then "$", "x"/"X" or "0x" for hexadecimal; at
// least one digit must follow. Any other character, including a trailing space, makes the result
// false. Example: "  -$10" reads as base 16, value 16, negative, giving -16.
bool parseInt64(std::string_view s, long long &out) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        return false;
    unsigned long long value = 0;
    for (; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Rejects the digit before value * base + digit could pass the unsigned 64-bit maximum, so
        // too long a number returns false instead of wrapping.
        if (value > (std::numeric_limits<unsigned long long>::max() - digit) / base)
            return false;
        value = value * base + digit;
    }
    // Decimal allows a magnitude of 2^63 only when negative: "-9223372036854775808" is accepted
    // and "9223372036854775808" fails. Hexadecimal needs no range check: "$FFFFFFFFFFFFFFFF" gives
    // -1.
    if (base == 10) {
        const unsigned long long limit =
            negative ? 1ULL + static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                     : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
        if (value > limit)
            return false;
        // Negation is done on the unsigned value, so 2^63 becomes the smallest long long without
        // negating a signed number.
        out = negative ? static_cast<long long>(0ULL - value) : static_cast<long long>(value);
    } else {
        // Hexadecimal texts denote the bit pattern, as the 32/64-bit conversions read them.
        out = static_cast<long long>(negative ? 0ULL - value : value);
    }
    return true;
}

} // namespace

bool tryStrToInt64(std::string_view text, long long &value) { return parseInt64(text, value); }

bool tryStrToInt(std::string_view text, int &value) {
    long long v = 0;
    if (!parseInt64(text, v))
        return false;
    // A hexadecimal text of up to 8 digits wraps into 32 bits like the original conversion.
    if (v > std::numeric_limits<int>::max() && v <= 0xFFFFFFFFLL) {
        // Only a hexadecimal text may wrap: "$FFFFFFFF" is 4294967295 and becomes -1. A decimal
        // "4294967295" returns false here, and "$1FFFFFFFF" fails the range check below.
        const auto pos = text.find_first_of("$xX");
        if (pos == std::string_view::npos)
            return false;
        v = static_cast<int>(static_cast<unsigned int>(v));
    }
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

// Any failure gives 0, so "0" and "abc" cannot be told apart.
int StrToIntOrZero(std::string_view text) {
    int v = 0;
    return tryStrToInt(text, v) ? v : 0;
}

// kHigh holds no zero, so the result is 0 only for byte 0; CodePageCharToWide relies on that test.
char16_t cp1251ToUnicode(unsigned char byte) {
    return byte < 0x80 ? static_cast<char16_t>(byte) : kHigh[byte - 0x80];
}

// Returns -1 when the character has no byte. Below U+0500 it is one table lookup; other characters
// scan the 128 upper entries, e.g. U+20AC is found at index 8 and gives 0x88.
int unicodeToCp1251(char16_t ch) {
    if (ch < 0x500)
        return reverse().low[ch];
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == ch)
            return 0x80 + i;
    return -1;
}

// One QChar per byte, so the length is kept; every byte has a mapping, so nothing is lost.
QString AnsiToWide(std::string_view text) {
    QString out;
    out.resize(static_cast<qsizetype>(text.size()));
    QChar *d = out.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        d[i] = QChar(cp1251ToUnicode(static_cast<unsigned char>(text[i])));
    return out;
}

// A surrogate pair is one character outside the code page and yields a single '?'. A lone
// surrogate has no byte either and also becomes '?'.
std::string WideToAnsi(const QString &text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i; // one character outside the code page
            out.push_back('?');
            continue;
        }
        const int b = unicodeToCp1251(ch);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

QString utf8ToWide(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string wideToUtf8(const QString &text) { return text.toUtf8().toStdString(); }

// Every kHigh value is below U+10000, so each byte needs at most three UTF-8 bytes. Example: 0xC0
// is U+0410; 0x410 >> 6 is 0x10, giving D0, and 0x410 & 0x3F is 0x10, giving 90. The 1.5x reserve
// is an estimate only; Cyrillic text needs twice the input length.
std::string AnsiToUtf8Text(std::string_view text) {
    // Plain ASCII passes through unchanged: the common case, without a detour through UTF-16.
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
            continue;
        }
        const char16_t u = kHigh[b - 0x80];
        if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// Pure ASCII is returned as is. Any other text goes through UTF-16, and characters without a 1251
// byte become '?'.
std::string Utf8ToAnsiText(std::string_view text) {
    bool ascii = true;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return std::string(text);
    return WideToAnsi(utf8ToWide(text));
}

bool Utf8IsAnsiText(std::string_view text) {
    // The stateless decoder reports malformed UTF-8 through hasError, which gives false. Empty
    // text gives true, because all_of holds on an empty range.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString wide =
        decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (decoder.hasError())
        return false;
    return std::all_of(wide.begin(), wide.end(),
                       [](QChar c) { return unicodeToCp1251(c.unicode()) >= 0; });
}

std::string UpperCaseUtf8(std::string_view text) {
    // Character by character, as the system's upper-casing does: no letter
    // expands into several (German sharp s stays as it is).
    QList<uint> codePoints = utf8ToWide(text).toUcs4();
    for (uint &c : codePoints)
        c = QChar::toUpper(static_cast<char32_t>(c));
    return wideToUtf8(QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()),
                                        codePoints.size()));
}

bool AnswerEndsWith(const char *buffer, std::size_t length, std::string_view text) {
    // The answer must be strictly longer than the text, so a buffer holding only "OK" does not end
    // with "OK" here; a null buffer also gives false.
    if (buffer == nullptr || length <= text.size())
        return false;
    return std::memcmp(buffer + length - text.size(), text.data(), text.size()) == 0;
}

unsigned char cp1251Upper(unsigned char byte) { return caseTables().upper[byte]; }
unsigned char cp1251Lower(unsigned char byte) { return caseTables().lower[byte]; }

// Byte for byte through the case table, so the length never changes and non-letters pass
// unchanged.
std::string cp1251UpperCase(std::string_view text) {
    std::string out(text);
    const auto &t = caseTables().upper;
    for (auto &c : out)
        c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

std::string cp1251LowerCase(std::string_view text) {
    std::string out(text);
    const auto &t = caseTables().lower;
    for (auto &c : out)
        c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

// Only 'a'..'z' change; bytes from 0x80 up, including Cyrillic in any encoding, stay as they are.
std::string asciiUpperCase(std::string_view text) {
    std::string out(text);
    for (auto &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

namespace {

// The upper half of code page 866: Cyrillic letters and box drawing.
constexpr char16_t kOemHigh[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// ASCII maps to itself and other characters scan the 866 upper half; -1 when the character is
// absent.
int unicodeToOem(char16_t ch) {
    if (ch < 0x80)
        return ch;
    for (int i = 0; i < 128; ++i)
        if (kOemHigh[i] == ch)
            return 0x80 + i;
    return -1;
}

} // namespace

// Goes through Unicode: 0xC0 (U+0410) becomes 0x80. 1251 characters that 866 lacks, such as
// U+20AC, become '?'.
std::string AnsiToOemText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const int b = unicodeToOem(cp1251ToUnicode(static_cast<unsigned char>(c)));
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

// Box-drawing characters have no 1251 byte: 0xB0 (U+2591) becomes '?', while the letters and ASCII
// map across.
std::string OemToAnsiText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        const int a = unicodeToCp1251(b < 0x80 ? char16_t(b) : kOemHigh[b - 0x80]);
        out += a < 0 ? '?' : static_cast<char>(a);
    }
    return out;
}


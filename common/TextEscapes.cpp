/*
 * Converts 8-bit text between forms: URL encoding, HTML entities, hex, doubled backslashes, RTF
 * escapes and underscored path separators. It also retypes text in the other keyboard layout and
 * inverts letter case. Those two work on code page 1251 bytes through one LayoutTables that
 * tables() builds on first use: retyping picks a direction per character from the table's kind and
 * maps through toCyrillic or toLatin, while inversion maps through invertCase, and both leave the
 * runs that skippedRun names untouched. The QString entry points convert to code page 1251 with
 * WideToAnsi, map the bytes and convert back with AnsiToWide. Retyping, inversion and URL decoding
 * each come in a library edition and a main-program edition.
 */
#include "common/TextEscapes.h"

#include "common/Codecs.h"
#include "common/KeyboardLayout.h"

#include <array>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Only upper-case hex digits count, the case UrlEncodeText writes; hexDigitValue adds a to f.
int upperHexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string urlDecode(std::string_view text, bool plusIsBlank) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must exist, so "%4" at the end, and lower-case forms such as "%2f", pass
            // through unchanged.
            const int hi = i + 2 < text.size() ? upperHexValue(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? upperHexValue(text[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                // "%2F" gives 2 * 16 + 15 = 47, the byte of "/".
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
            } else {
                // Kept as written, with the (at most two) characters after it.
                const std::size_t n = std::min<std::size_t>(2, text.size() - i - 1);
                out.append(text.substr(i, n + 1));
                i += n;
            }
        } else if (c == '&') {
            // Every "&" becomes a CR LF line break, in both editions.
            out += "\r\n";
        } else if (c == '+') {
            // Without plusIsBlank a "+" is dropped rather than kept.
            if (plusIsBlank)
                out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Keyboard-layout tables over code page 1251 bytes.
struct LayoutTables {
    enum Kind : unsigned char { Latin, Cyrillic, Ambiguous };
    std::array<Kind, 256> kind{};
    std::array<unsigned char, 256> toCyrillic{};
    std::array<unsigned char, 256> toLatin{};
    std::array<unsigned char, 256> invertCase{};

    LayoutTables() {
        for (int b = 0; b < 256; ++b) {
            const auto v = static_cast<unsigned char>(b);
            // By default, bytes from 0xC0 count as Cyrillic and all others as Latin. Every table
            // maps a byte to itself, except control bytes, which become "?".
            kind[v] = b >= 0xC0 ? Cyrillic : Latin;
            toCyrillic[v] = toLatin[v] = invertCase[v] = b < 32 ? '?' : v;
        }
        // The 26 Cyrillic capitals are listed in the order of the Latin keys A to Z. Their lower
        // cases lie 0x20 above them in code page 1251.
        const std::string letters = Utf8ToAnsiText("ФИСВУАПРШОЛДЬТЩЗЙКЫЕГМЦЧНЯ");
        for (int i = 0; i < 26; ++i) {
            const auto upper = static_cast<unsigned char>(letters[static_cast<std::size_t>(i)]);
            const auto lower = static_cast<unsigned char>(upper + 0x20);
            // pair sets both directions, so retyping one way and back gives the letter again.
            pair('A' + i, upper);
            pair('a' + i, lower);
        }
        const char *punctuation[][2] = {{"<", "Б"}, {">", "Ю"}, {"{", "Х"}, {"}", "Ъ"},
                                        {"[", "х"}, {"]", "ъ"}, {"'", "э"}};
        for (const auto &p : punctuation)
            pair(static_cast<unsigned char>(p[0][0]), cp(p[1]));
        // Keys of the Latin layout whose Cyrillic counterpart is ambiguous or not a letter.
        const char *latinOnly[][2] = {{"#", "№"}, {"$", ";"}, {"&", "?"}, {"@", "\""},
                                      {"^", ":"}, {"`", "ё"}, {"|", "/"}, {"~", "Ё"}};
        // These entries set only toCyrillic; the Cyrillic side keeps its own mapping.
        for (const auto &p : latinOnly)
            toCyrillic[static_cast<unsigned char>(p[0][0])] = cp(p[1]);
        // Cyrillic letters on keys whose Latin character is ambiguous.
        const char *cyrillicOnly[][2] = {
            {"Ж", ":"}, {"ж", ";"}, {"Э", "\""}, {"б", ","}, {"ю", "."}};
        // Only toLatin is set here.
        for (const auto &p : cyrillicOnly)
            toLatin[cp(p[0])] = static_cast<unsigned char>(p[1][0]);
        // Characters of both layouts: towards Cyrillic / towards Latin.
        const char *ambiguous[][3] = {{"\"", "Э", "@"}, {",", "б", "?"}, {".", "ю", "/"},
                                      {"/", ".", "|"},  {":", "Ж", "^"}, {";", "ж", "$"},
                                      {"?", ",", "&"},  {"№", "№", "#"}};
        // Ambiguous bytes get a target in each direction and, in switchLayout, leave the direction
        // as it was.
        for (const auto &a : ambiguous) {
            const unsigned char c = cp(a[0]);
            kind[c] = Ambiguous;
            toCyrillic[c] = cp(a[1]);
            toLatin[c] = cp(a[2]);
        }

        // Case swaps cover ASCII A to Z with a to z and code page 1251 0xC0 to 0xDF with 0xE0 to
        // 0xFF, then the listed letters outside those ranges.
        for (int b = 'A'; b <= 'Z'; ++b)
            swapCase(static_cast<unsigned char>(b), static_cast<unsigned char>(b + 0x20));
        for (int b = 0xC0; b <= 0xDF; ++b)
            swapCase(static_cast<unsigned char>(b), static_cast<unsigned char>(b + 0x20));
        const char *casePairs[][2] = {{"Ё", "ё"}, {"Ґ", "ґ"}, {"Є", "є"}, {"І", "і"},
                                      {"Ї", "ї"}, {"Ў", "ў"}, {"Ј", "ј"}, {"Ѕ", "ѕ"}};
        for (const auto &p : casePairs)
            swapCase(cp(p[0]), cp(p[1]));
    }

    static unsigned char cp(const char *utf8) {
        return static_cast<unsigned char>(Utf8ToAnsiText(utf8).at(0));
    }
    void pair(unsigned char latin, unsigned char cyrillic) {
        toCyrillic[latin] = cyrillic;
        toLatin[cyrillic] = latin;
    }
    void swapCase(unsigned char a, unsigned char b) {
        invertCase[a] = b;
        invertCase[b] = a;
    }
};

const LayoutTables &tables() {
    // A function-local static, built once on the first call; C++ makes its initialisation happen
    // once even across threads.
    static const LayoutTables t;
    return t;
}

// Length of the run at i that retyping and case inversion pass over unchanged:
// "^" and a subfield code; in the main program's edition also "&&" and two more.
std::size_t skippedRun(std::string_view text, std::size_t i, bool skipAmpersands) {
    // Runs are clipped at the end of the text: a "^" as the last character is a run of 1, and
    // "&&x" at the end is a run of 3.
    if (text[i] == '^')
        return std::min<std::size_t>(2, text.size() - i);
    if (skipAmpersands && text.substr(i, 2) == "&&")
        return std::min<std::size_t>(4, text.size() - i);
    return 0;
}

// The text with every character outside the skipped runs mapped, in order.
template <typename Map>
std::string mapOutsideSkippedRuns(std::string_view text, bool skipAmpersands, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Skipped runs are copied as they are and never reach map, so in switchLayout they do not
        // change the direction either.
        if (const std::size_t skip = skippedRun(text, i, skipAmpersands)) {
            out.append(text.substr(i, skip));
            i += skip;
            continue;
        }
        out += static_cast<char>(map(static_cast<unsigned char>(text[i++])));
    }
    return out;
}

// The two editions of retyping. The main program's passes "&&" with the two
// characters after it over and turns every byte below 32 into "?"; the
// library's keeps those bytes, so the lines of a multi-line text stay apart.
enum class RetypingEdition { Library, MainProgram };

std::string switchLayout(std::string_view text, RetypingEdition edition) {
    const LayoutTables &t = tables();
    const bool mainProgram = edition == RetypingEdition::MainProgram;
    // The starting direction is towards Cyrillic when the keyboard layout is US English and
    // towards Latin otherwise; after that it follows the text.
    bool towardsCyrillic = currentKeyboardLayout().languageId() == KeyboardLayout::usEnglish;
    return mapOutsideSkippedRuns(text, mainProgram, [&](unsigned char c) {
        // Each Latin character turns the direction towards Cyrillic and each Cyrillic character
        // towards Latin, so the ambiguous "," becomes "б" after a Latin letter and "?" after a
        // Cyrillic one.
        switch (t.kind[c]) {
        case LayoutTables::Latin:
            towardsCyrillic = true;
            break;
        case LayoutTables::Cyrillic:
            towardsCyrillic = false;
            break;
        case LayoutTables::Ambiguous:
            break;
        }
        // A control byte is a Latin-layout key like any sign: it sets the
        // direction, and only the main program's edition maps it.
        if (c < 32 && !mainProgram)
            return c;
        return towardsCyrillic ? t.toCyrillic[c] : t.toLatin[c];
    });
}

// Case inversion in the two editions: the main program's passes "&&" and
// two more over and turns every byte below 32 into "?"; the library's keeps
// those bytes, as its retyping does, so a multi-line text keeps its lines.
std::string invertCase(std::string_view text, bool mainProgram) {
    const LayoutTables &t = tables();
    return mapOutsideSkippedRuns(text, mainProgram, [&](unsigned char c) {
        // Control bytes pass unchanged in the library edition; in the main program's edition the
        // table turns them into "?".
        return c < 32 && !mainProgram ? c : t.invertCase[c];
    });
}

void replaceEach(std::string &text, std::string_view from, std::string_view to) {
    // A replacement can only make a new match at its own place: every pattern's
    // "&" stands first. So the search goes on from there, not from the start.
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos)
        text.replace(pos, from.size(), to);
}

} // namespace

int hexDigitValue(char c) {
    // Also accepts lower-case digits, for HexToText.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return upperHexValue(c);
}

std::string UrlEncodeText(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Only ASCII letters and digits pass unchanged. A space becomes "%20", and every other
        // byte, 0x80 and above included, becomes two upper-case hex digits: "/" gives "%2F".
        if (isAsciiAlnum(b)) {
            out += c;
        } else if (c == ' ') {
            out += "%20";
        } else {
            out += '%';
            out += kHexDigits[b >> 4];
            out += kHexDigits[b & 15];
        }
    }
    return out;
}

std::string UrlDecodeText(std::string_view text) {
    return urlDecode(text, true);
}
std::string UrlDecodeTextMy(std::string_view text) {
    return urlDecode(text, false);
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Apostrophes pass unchanged.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string HtmlUnescape(std::string_view text) {
    std::string out(text);
    // "&amp;" is replaced first, then the others, each pass running over the whole text.
    replaceEach(out, "&amp;", "&");
    replaceEach(out, "&quot;", "\"");
    replaceEach(out, "&lt;", "<");
    replaceEach(out, "&gt;", ">");
    return out;
}

std::string TextToHex(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Two digits per byte, high half first: the byte 0x0A gives "0A".
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
    }
    return out;
}

std::string HexToText(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 2);
    // A last unpaired character is ignored, and a pair that is not hex gives "?".
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hexDigitValue(text[i]);
        const int lo = hexDigitValue(text[i + 1]);
        out += hi >= 0 && lo >= 0 ? static_cast<char>(hi * 16 + lo) : '?';
    }
    return out;
}

std::string DoubleBackslashes(std::string_view text, int mode) {
    bool single = false;
    // single is set when any backslash is not half of a pair, scanning pairs left to right. Two
    // backslashes in a row form a pair; three leave the last one single.
    for (std::size_t i = text.find('\\'); i != std::string_view::npos; i = text.find('\\', i)) {
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            i += 2;
            continue;
        }
        single = true;
        break;
    }
    std::string out;
    // Mode 0 doubles every backslash, including those already paired, but only when a single one
    // exists.
    if (mode == 0 && single) {
        for (const char c : text) {
            out += c;
            if (c == '\\')
                out += c;
        }
        return out;
    }
    // Mode 1 turns each pair into one backslash, but only when none is single. Any other case, or
    // any other mode value, returns the text unchanged.
    if (mode == 1 && !single) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            out += text[i];
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\')
                ++i;
        }
        return out;
    }
    return std::string(text);
}

std::string EscapeRtfText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A backslash or brace gets a backslash in front; nothing else changes.
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    return out;
}

std::string SlashesToUnderscores(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c == '\\' || c == '/')
            c = '_';
    return out;
}

QString SwitchKeyboardLayout(const QString &text) {
    // Library edition: control bytes are kept and "&&" runs are mapped like other text.
    return AnsiToWide(switchLayout(WideToAnsi(text), RetypingEdition::Library));
}

std::string SwitchTextLayout(std::string_view text) {
    return switchLayout(text, RetypingEdition::MainProgram);
}

QString SwitchWideTextLayout(const QString &text) {
    return AnsiToWide(switchLayout(WideToAnsi(text), RetypingEdition::MainProgram));
}

int AltLetterKey(int key, Qt::KeyboardModifiers modifiers) {
    // Qt gives a letter key as its capital's code point.
    if (!(modifiers & Qt::AltModifier) || key < 0x0400 || key > 0x04FF)
        return key;
    const std::string ansi = WideToAnsi(QString(QChar(key)));
    // The key must convert to exactly one code page 1251 byte.
    if (ansi.size() != 1)
        return key;
    const auto c = static_cast<unsigned char>(ansi[0]);
    if (tables().kind[c] != LayoutTables::Cyrillic)
        return key;
    // Takes the Latin character on the same key. Only a letter becomes a key code, since Qt::Key_A
    // to Qt::Key_Z are consecutive.
    const unsigned char latin = tables().toLatin[c];
    if (latin >= 'a' && latin <= 'z')
        return Qt::Key_A + (latin - 'a');
    if (latin >= 'A' && latin <= 'Z')
        return Qt::Key_A + (latin - 'A');
    return key;
}

QString InvertLetterCase(const QString &text) {
    // Library edition: control bytes are kept, so the lines of a multi-line text stay apart.
    return AnsiToWide(invertCase(WideToAnsi(text), false));
}

std::string InvertTextCase(std::string_view text) {
    // Main-program edition on 8-bit text.
    return invertCase(text, true);
}

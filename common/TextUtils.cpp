/*
 * Implements the text utilities declared in TextUtils.h: subfield lookup and removal on strings
 * and on zero-terminated buffers, "#"-part reading, 1-based position searches, small text
 * transforms, UTF-8 upper-casing, comma-list range expansion, mask matching and record-list
 * helpers. Every subfield routine goes through findSubfield, which runs findMarker with an
 * upper-case fold and then a lower-case one, and cuts the value with subfieldValueAt. The fold
 * functions passed in decide whether Cyrillic codes fold (code page 1251) or only a to z do
 * (asciiUpper/asciiLower). LastPos is built on PosFrom, UpperCaseUtf8Buf on decodeUtf8/encodeUtf8,
 * and ExpandNumberItems on expandItem. CleanRecordFields and RecordFromValueLists work on record
 * lists through the record-list calls.
 */
#include "TextUtils.h"

#include "Codecs.h"
#include "RecordList.h"

#include <QChar>
#include <QStringList>
#include <algorithm>
#include <cstring>

namespace {

// Folds ASCII letters only and leaves every byte above 127 alone, so a Cyrillic code passed with
// these folds matches only in the case it was given.
unsigned char asciiUpper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}
unsigned char asciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Position of the first "^" followed by the code with every byte passed
// through fold; an empty code matches the first "^". npos when absent.
template <class Fold>
std::size_t findMarker(std::string_view field, std::string_view code, Fold fold) {
    for (std::size_t pos = field.find('^'); pos != std::string_view::npos;
         pos = field.find('^', pos + 1)) {
        // When fewer bytes follow this "^" than the code has, no later "^" can hold the code
        // either, so the search ends here. For field "ab^c" and code "cd", one byte follows the
        // "^" at position 2, which is less than 2.
        if (field.size() - pos - 1 < code.size())
            return std::string_view::npos;
        bool equal = true;
        for (std::size_t k = 0; k < code.size() && equal; ++k)
            equal =
                field[pos + 1 + k] == static_cast<char>(fold(static_cast<unsigned char>(code[k])));
        if (equal)
            return pos;
    }
    return std::string_view::npos;
}

// Upper case first, lower case only when the upper case is absent.
template <class Upper, class Lower>
std::size_t findSubfield(std::string_view field, std::string_view code, Upper upper, Lower lower) {
    // The upper-case pass covers the whole field before the lower-case pass starts, so an
    // upper-case match later in the field wins over a lower-case one earlier.
    const std::size_t pos = findMarker(field, code, upper);
    return pos != std::string_view::npos ? pos : findMarker(field, code, lower);
}

std::string_view subfieldValueAt(std::string_view field, std::size_t marker,
                                 std::size_t codeLength) {
    // An empty code still skips the code character of the subfield it finds.
    const std::size_t start =
        std::min(field.size(), marker + 1 + std::max<std::size_t>(codeLength, 1));
    const std::size_t end = field.find('^', start);
    // With no following "^" the length stays npos, so substr runs to the end of the field.
    return field.substr(start, end == std::string_view::npos ? end : end - start);
}

std::string_view codeOf(const char &code) {
    // A zero char gives the empty code, which findMarker matches at the first "^". Otherwise the
    // view points at the referenced char and is valid only while that char lives.
    return code ? std::string_view(&code, 1) : std::string_view();
}

std::string_view hashPart(std::string_view line, int n) {
    // Skips past n "#" signs. When fewer exist the loop stops early and the rest, which is the
    // last part, is returned: for "1#22#3", n 1 gives "22" and n 5 gives "3". An n of 0 or below
    // gives part 0.
    for (int i = 0; i < n; ++i) {
        const std::size_t hash = line.find('#');
        if (hash == std::string_view::npos)
            break;
        line.remove_prefix(hash + 1);
    }
    return line.substr(0, line.find('#'));
}

bool allDigits(std::string_view s) {
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void splitPrefix(std::string_view side, std::string_view &prefix, std::string_view &number) {
    std::size_t i = 0;
    // The prefix is the leading run of non-digits. The number part is everything after it and may
    // still hold non-digits ("A1B" splits into "A" and "1B"), which the later allDigits check
    // catches.
    while (i < side.size() && (side[i] < '0' || side[i] > '9'))
        ++i;
    prefix = side.substr(0, i);
    number = side.substr(i);
}

// One item of ExpandNumberItems, appended to out with its "," separators.
void expandItem(std::string_view item, std::string &out) {
    auto keep = [&](std::string_view text) {
        if (!out.empty())
            out += ',';
        out += text;
    };
    const std::size_t dash = item.find('-');
    // Only an item with exactly one "-" and text on both sides can be a range. Anything else is
    // kept as written.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == item.size() ||
        item.find('-', dash + 1) != std::string_view::npos)
        return keep(item);
    std::string_view leftPrefix, leftNumber, rightPrefix, rightNumber;
    splitPrefix(item.substr(0, dash), leftPrefix, leftNumber);
    splitPrefix(item.substr(dash + 1), rightPrefix, rightNumber);
    if (leftPrefix != rightPrefix)
        return keep(item);
    // With equal prefixes and no numbers, as in "A-A", only the left side is kept.
    if (leftNumber.empty() && rightNumber.empty())
        return keep(item.substr(0, dash));
    if (leftNumber.empty() || rightNumber.empty() || !allDigits(leftNumber) ||
        !allDigits(rightNumber))
        return keep(item);
    int from = 0;
    int to = 0;
    // A number that does not fit in an int makes tryStrToInt fail, and then the item is kept
    // unchanged.
    if (!tryStrToInt(leftNumber, from) || !tryStrToInt(rightNumber, to) || from > to)
        return keep(item);
    // Equal numbers keep the left side as written, leading zeros included: "A01-A1" gives "A01".
    if (from == to)
        return keep(item.substr(0, dash));
    // The count is computed in long long so that to - from + 1 cannot overflow an int.
    if (static_cast<long long>(to) - from + 1 > kExpandNumberItemsCap)
        return keep(item);
    // Each number is rebuilt by to_string, so leading zeros are dropped, and the left prefix is
    // put in front.
    for (long long v = from; v <= to; ++v)
        keep(std::string(leftPrefix) + std::to_string(v));
}

// Strict UTF-8 decoding of one character at text[i]; the byte length, or 0
// when the bytes there are not a valid character.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t &cp) {
    // The caller guarantees i is inside the text. Reads beyond it are guarded by the length check
    // further down.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    // Lead bytes C0, C1 and F5 to FF are rejected, along with stray continuation bytes 80 to BF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (text.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // Overlong forms, values past 0x10FFFF and surrogates are refused. E0 80 80 decodes to 0,
    // which is below 0x800, so it gives 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

void encodeUtf8(char32_t cp, std::string &out) {
    // Picks the shortest form for the value. It expects a value of at most 0x10FFFF, which
    // decodeUtf8 and the upper-casing keep.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The four parts of a dotted name, read after a "." is added to its end.
bool dottedParts(const QString &text, QStringList &parts) {
    // The appended "." means "a.b.c.d" splits into five parts ("a" to "d" and an empty one), while
    // "a.b.c" gives four and fails. Parts after the fourth are not compared.
    parts = (text + u'.').split(u'.');
    return parts.size() > 4; // four "."-ended parts and what follows the last "."
}

} // namespace

std::string GetSubfield(std::string_view field, std::string_view code) {
    // Uses the code page 1251 folds, so a Cyrillic code folds here, unlike in DeleteSubfield and
    // the Buf forms.
    const std::size_t pos = findSubfield(field, code, cp1251Upper, cp1251Lower);
    if (pos == std::string_view::npos)
        return {};
    return std::string(subfieldValueAt(field, pos, code.size()));
}

std::string DeleteSubfield(std::string_view field, std::string_view code) {
    const std::size_t pos = findSubfield(field, code, asciiUpper, asciiLower);
    if (pos == std::string_view::npos)
        return std::string(field);
    // The removal runs up to the next "^" and keeps it. Any text before the first "^" stays.
    const std::size_t next = field.find('^', pos + 1);
    std::string out(field.substr(0, pos));
    if (next != std::string_view::npos)
        out += field.substr(next);
    return out;
}

char *GetSubfieldBuf(const char *field, char code, char *dest, std::size_t capacity) {
    // With no room, nothing is written, not even the terminating zero.
    if (dest == nullptr || capacity == 0)
        return dest;
    // The destination is cleared first, so every early return below leaves it empty.
    dest[0] = '\0';
    if (field == nullptr)
        return dest;
    const std::string_view text(field);
    const std::string_view c = codeOf(code);
    const std::size_t pos = findSubfield(text, c, asciiUpper, asciiLower);
    if (pos == std::string_view::npos)
        return dest;
    const std::string_view value = subfieldValueAt(text, pos, c.size());
    // Keeps one byte free for the terminating zero.
    const std::size_t n = std::min(value.size(), capacity - 1);
    std::memcpy(dest, value.data(), n);
    dest[n] = '\0';
    return dest;
}

char *DeleteSubfieldBuf(char *field, char code) {
    if (field == nullptr)
        return field;
    const std::string_view text(field);
    const std::size_t pos = findSubfield(text, codeOf(code), asciiUpper, asciiLower);
    if (pos == std::string_view::npos)
        return field;
    const std::size_t next = text.find('^', pos + 1);
    if (next == std::string_view::npos)
        field[pos] = '\0';
    else
        std::memmove(field + pos, field + next, text.size() - next + 1);
    return field;
}

long long GetHashPartInt(std::string_view line, int n) {
    long long value = 0;
    return tryStrToInt64(hashPart(line, n), value) ? value : 0;
}

int GetHashPartIntMy(std::string_view line, int n) {
    return StrToIntOrZero(hashPart(line, n));
}

int PosFrom(std::string_view sub, std::string_view text, int start) {
    // Start is 1-based, so start equal to the text length still searches the last byte.
    if (sub.empty() || start < 1 || static_cast<std::size_t>(start) > text.size())
        return 0;
    const std::size_t pos = text.find(sub, static_cast<std::size_t>(start) - 1);
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

int LastPos(std::string_view sub, std::string_view text) {
    if (sub.empty())
        return 0;
    const auto step = static_cast<long long>(sub.size());
    int last = 0;
    long long start = 1;
    while (start <= static_cast<long long>(text.size())) {
        const int found = PosFrom(sub, text, static_cast<int>(start));
        if (found == 0)
            break;
        last = found;
        // Searches from starts up to the found position would find it again.
        start += ((found - start) / step + 1) * step;
    }
    return last;
}

int PosOutsideQuotes(std::string_view sub, std::string_view text) {
    if (sub.empty())
        return 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // An opening quote skips to the next identical character. Because this check comes before
        // the match, a sub that begins with ', " or | is never found.
        if (c == '\'' || c == '"' || c == '|') {
            const std::size_t close = text.find(c, i + 1);
            if (close == std::string_view::npos)
                return 0;
            i = close + 1;
            continue;
        }
        if (text.substr(i, sub.size()) == sub)
            return static_cast<int>(i) + 1;
        ++i;
    }
    return 0;
}

std::string TrimRightBlanks(std::string_view text) {
    // An empty or all-blank text gives an empty string.
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view()
                                                     : text.substr(0, end + 1));
}

std::string RepeatChar(char c, int count) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

int DigitsToInt(std::string_view buffer, int n) {
    if (n <= 0)
        return 0;
    return StrToIntOrZero(buffer.substr(0, static_cast<std::size_t>(n)));
}

std::string ZeroPadNumber(long long value, int width) {
    if (width <= 0)
        return {};
    // A number longer than the width keeps its last digits: 12345 at width 3 gives "345".
    std::string digits = std::to_string(value);
    const auto w = static_cast<std::size_t>(width);
    if (digits.size() < w)
        return std::string(w - digits.size(), '0') + digits;
    return digits.substr(digits.size() - w);
}

std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // An empty from never matches, so the text is copied unchanged.
        if (!from.empty() && text.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string ReplaceControlChars(std::string_view text, char replacement) {
    std::string out(text);
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 32)
            c = replacement;
    return out;
}

std::string &UpperCaseUtf8Buf(std::string &text) {
    if (text.empty())
        return text;
    // Works in a new string and moves it in at the end, because the upper case can change byte
    // lengths.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = decodeUtf8(text, i, cp);
        // An invalid byte is copied as it is, and decoding resumes at the next byte.
        if (length == 0) {
            out += text[i++];
            continue;
        }
        encodeUtf8(QChar::toUpper(cp), out);
        i += length;
    }
    text = std::move(out);
    return text;
}

std::string NormalizeServerAddress(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        const std::size_t dot = text.find('.', start);
        std::string_view part =
            text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        int value = 0;
        // Only parts that read as a number of 0 or more lose their zeros, and at least one digit
        // stays: "00" gives "0". Other parts, such as "0a", stay unchanged.
        if (tryStrToInt(part, value) && value >= 0)
            while (part.size() > 1 && part.front() == '0')
                part.remove_prefix(1);
        if (!first)
            out += '.';
        out += part;
        first = false;
        // A final "." makes start reach the end, so the loop stops without adding an empty last
        // part.
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return out;
}

std::string ExpandNumberItems(std::string_view list) {
    std::string compact;
    compact.reserve(list.size());
    for (const char c : list)
        if (c != ' ')
            compact += c;
    std::string out;
    std::size_t start = 0;
    // The <= reads the item after the last comma. A trailing comma yields an empty item, which is
    // dropped.
    while (start <= compact.size()) {
        std::size_t comma = compact.find(',', start);
        if (comma == std::string::npos)
            comma = compact.size();
        const std::string_view item = std::string_view(compact).substr(start, comma - start);
        if (!item.empty())
            expandItem(item, out);
        start = comma + 1;
    }
    return out;
}

bool MatchPrefixMask(std::string_view mask, std::string_view text) {
    // Only the mask's length up to "*" is checked, so a longer text still matches, and an empty
    // mask or one starting with "*" matches any text.
    for (std::size_t i = 0; i < mask.size() && mask[i] != '*'; ++i) {
        if (i >= text.size())
            return false;
        if (mask[i] != '?' && mask[i] != text[i])
            return false;
    }
    return true;
}

bool MatchDottedMask(const QString &mask, const QString &name) {
    QStringList maskParts;
    QStringList nameParts;
    if (!dottedParts(mask, maskParts) || !dottedParts(name, nameParts))
        return false;
    // Compares exactly, with case, only the first four parts.
    for (int i = 0; i < 4; ++i)
        if (maskParts[i] != u"*" && maskParts[i] != nameParts[i])
            return false;
    return true;
}

int TextToRecord(TStringList &record, std::string_view wireLine) {
    WireTextToRecord(wireLine, record);
    return 0;
}

int CleanRecordFields(TStringList &record) {
    int deleted = 0;
    // Field n sits at list index n + 3. Walking from the last field down means a deletion shifts
    // only fields already visited.
    for (int n = GetFieldCount(record); n >= 1; --n) {
        const std::string &text = record[n + 3];
        if (text.empty()) {
            record.Delete(n + 3);
            ++deleted;
            continue;
        }
        std::string cleaned = ReplaceControlChars(text, kCleanFieldReplacement);
        for (std::size_t pos = cleaned.find("&&&&&"); pos != std::string::npos;
             pos = cleaned.find("&&&&&", pos))
            cleaned.erase(pos, 5);
        // The field is rewritten only when the cleaning changed it.
        if (cleaned != text)
            SetFieldValue(record, n, std::move(cleaned));
    }
    return deleted;
}

int RecordFromValueLists(const std::vector<TValueList> &pairs, TStringList &record) {
    InitNewRecord(record);
    TStringList scratch;
    for (const auto &pair : pairs) {
        int tag = 0;
        if (!tryStrToInt(pair.tag, tag))
            return -1;
        for (const auto &line : pair.lines) {
            // One scratch list is reused for every wire line. Only its field 1 is read.
            TextToRecord(scratch, line.text);
            const std::string value = GetFieldValue(scratch, 1, "");
            const std::size_t bar = value.find('|');
            // A value without "|" is taken whole.
            std::string text = bar == std::string::npos ? value : value.substr(bar + 1);
            if (!text.empty())
                AddField(record, tag, 0, std::move(text));
        }
    }
    return 0;
}

bool sameName(std::string_view a, std::string_view b) {
    return compareTextCp1251(a, b) == 0;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && sameName(text.substr(0, prefix.size()), prefix);
}

bool containsNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size())
        return false;
    // Tries every start position and compares one window of the part's length at each.
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (sameName(text.substr(at, part.size()), part))
            return true;
    return false;
}

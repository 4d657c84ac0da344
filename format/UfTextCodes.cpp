/*
 * Implements the universal-function codes for dates, substrings, encodings and text and file
 * operations. UfDateCode, UfSubstring, UfEncodingCode and UfTextFileCode each switch on a code
 * character and pass the rest of the argument to a helper in the anonymous namespace or to a
 * routine of UfIdentifiers. Texts arrive as UTF-8 and are decoded to QString wherever characters
 * must be counted or found, then encoded back. UfDateCode reads the time through UfClock, which is
 * program-wide and replaceable; the word helpers read the formatter's word-character table, and
 * the "+9" codes read the record, database and repeat index from TUfTextContext.
 */
#include "format/UfTextCodes.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "format/Formatter.h"
#include "server/ServerFiles.h"
#include "services/FileChoice.h"

#include <QRegularExpression>
#include <array>
#include <cmath>

namespace {

constexpr std::array<const char *, 12> kMonthsNominative = {
    "январь", "февраль", "март",     "апрель",  "май",    "июнь",
    "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
constexpr std::array<const char *, 12> kMonthsGenitive = {
    "января", "февраля", "марта",    "апреля",  "мая",    "июня",
    "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
constexpr std::array<const char *, 12> kMonthsEnglish = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

// The argument is read as a month number and indexes the table from 1, so "3" picks the third
// name; any value outside 1 to 12 gives "unknown month".
std::string monthName(const std::array<const char *, 12> &names, std::string_view argument) {
    const int n = StrToIntOrZero(argument);
    return n >= 1 && n <= 12 ? names[static_cast<std::size_t>(n - 1)] : "unknown month";
}

// A part that tryStrToInt rejects counts as 1, so a month or day that is not a number falls back
// to the first month or the first day.
int partOrOne(std::string_view text) {
    int value = 0;
    return tryStrToInt(text, value) ? value : 1;
}

QDate dateOf(std::string_view text) {
    const int year = partOrOne(text.substr(0, 4));
    // The std::min clamps keep substr from throwing std::out_of_range when the text is shorter
    // than 4 or 6 characters.
    const int month = partOrOne(text.substr(std::min<std::size_t>(4, text.size()), 2));
    const int day = partOrOne(text.substr(std::min<std::size_t>(6, text.size()), 2));
    // checkedDate throws TFormatConversionError for an impossible date such as "20230231", which
    // ends the run.
    return checkedDate(year, month, day);
}

// Days since 30 December 1899 with the time of day as the fraction; the
// number is read with "." whatever the locale.
std::string serialDateTime(std::string_view argument) {
    // An optional minus sign, whole days, then an optional fraction after a dot; any other text
    // gives "Date Format Error".
    static const QRegularExpression number(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d*))?$"));
    const auto match = number.match(QString::fromUtf8(argument.data(), argument.size()));
    // Allowing at most nine digits of days keeps toLongLong and addDays within range.
    if (!match.hasMatch() || match.captured(2).size() > 9)
        return "Date Format Error";
    const long long days = match.captured(2).toLongLong();
    const QString fraction = match.captured(3).left(9);
    const double part = fraction.isEmpty() ? 0.0 : ("0." + fraction).toDouble();
    // Worked example: "45000.5" is 45000 days after 30 December 1899 and half of 86400000 ms,
    // giving "20230315 120000". A minus sign counts the days backwards, but the fraction still
    // moves the time forwards.
    long long ms = std::llround(part * 86400000.0);
    const QDate date = QDate(1899, 12, 30).addDays(match.captured(1).isEmpty() ? days : -days);
    // The fraction ".999999999" rounds to 86400000 ms; the clamp holds it at 23:59:59.999, which
    // prints as "235959", rather than letting the time wrap round to midnight.
    const QTime time = QTime(0, 0).addMSecs(static_cast<int>(std::min(ms, 86399999LL)));
    return (date.toString(QStringLiteral("yyyyMMdd")) + u' ' +
            time.toString(QStringLiteral("HHmmss")))
        .toStdString();
}

// A number of "+3T": only "-", "." and digits; anything else counts as 0.
long double divisionOperand(std::string_view text) {
    if (text.empty() || text.find_first_not_of("-.0123456789") != std::string_view::npos)
        return 0;
    bool ok = false;
    const double value =
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).toDouble(&ok);
    return ok ? value : 0;
}

// Whether a character belongs to a word by the formatter's word-character
// table: ASCII and the characters of code page 1251 by their byte's flag;
// characters the code page lacks when they are letters.
bool isWordCharacter(char32_t c, const bool *table) {
    if (c < 0x80)
        return table[c];
    // Only characters of the Basic Multilingual Plane are looked up in the code page. A character
    // the code page lacks, or one above U+FFFF, falls to QChar::isLetter.
    if (c <= 0xFFFF) {
        const int byte = unicodeToCp1251(static_cast<char16_t>(c));
        if (byte >= 0)
            return table[byte];
    }
    return QChar::isLetter(c);
}

// Splits the text into its runs of word characters and ends each run with CRLF. With letters
// flagged in the table, "ab, cd" gives "ab\r\ncd\r\n"; a text with no word characters gives an
// empty output.
std::string words(std::string_view argument) {
    const bool *table = Formatter().wordChars;
    std::string out;
    QList<uint> current;
    const auto endWord = [&] {
        if (current.isEmpty())
            return;
        out += wideToUtf8(QString::fromUcs4(reinterpret_cast<const char32_t *>(current.constData()),
                                            current.size())) +
               "\r\n";
        current.clear();
    };
    for (const uint c : utf8ToWide(argument).toUcs4()) {
        if (isWordCharacter(c, table))
            current.append(c);
        else
            endWord();
    }
    // Flushes a word that runs to the end of the text and so has no separator after it.
    endWord();
    return out;
}

// The first character of a text (a surrogate pair counts as one).
QString firstCharacter(const QString &text) {
    if (text.isEmpty())
        return {};
    return text.left(text.size() > 1 && text[0].isHighSurrogate() ? 2 : 1);
}

// Upper case by code page 1251's rules, character by character; characters
// the code page lacks stay as they are.
QString codePageUpper(const QString &text) {
    QString out = text;
    for (QChar &c : out) {
        const int byte = unicodeToCp1251(c.unicode());
        if (byte >= 0)
            c = QChar(cp1251ToUnicode(cp1251Upper(static_cast<unsigned char>(byte))));
    }
    return out;
}

// The argument is a mode character, then a shape "*offset.length", "#", and the text. Mode '0'
// counts from the left; every other mode counts from the right. For "abcdefgh" with shape "*2.3",
// mode '0' gives "cde", and any other mode skips two characters from the end and gives "def".
std::string partOfText(std::string_view argument) {
    if (argument.empty())
        return {};
    const char x = argument[0];
    const std::string_view rest = argument.substr(1);
    const std::size_t hash = rest.find('#');
    // Without a "#" there is no shape, so the text after the mode character comes back unchanged.
    if (hash == std::string_view::npos)
        return std::string(rest);
    const std::string_view shape = rest.substr(0, hash);
    const QString text = utf8ToWide(rest.substr(hash + 1));
    long long offset = 0;
    long long length = -1;
    const std::size_t star = shape.find('*');
    const std::size_t dot = shape.find('.');
    if (star != std::string_view::npos) {
        // The offset's digits end at the dot only when the dot follows the star; otherwise they
        // run to the end of the shape.
        const std::size_t end = dot != std::string_view::npos && dot > star ? dot : shape.size();
        offset = std::max(0, StrToIntOrZero(shape.substr(star + 1, end - star - 1)));
    }
    if (dot != std::string_view::npos) {
        int value = 0;
        // A length that is missing, not a number or negative stays -1, which QString::mid takes as
        // "to the end".
        if (tryStrToInt(shape.substr(dot + 1), value) && value >= 0)
            length = value;
    }
    const long long size = text.size();
    // Clamping the offset to the size keeps the end of the right-counted range from going
    // negative.
    offset = std::min(offset, size);
    if (x == '0')
        return wideToUtf8(text.mid(offset, length));
    const long long end = size - offset;
    const long long start = length < 0 ? 0 : std::max(0LL, end - length);
    return wideToUtf8(text.mid(start, end - start));
}

// c1 find c1 c2 replacement c2 text, delimiters being characters; texts that
// the code page lacks stay whole.
std::string replaceAll(std::string_view argument) {
    const QString all = utf8ToWide(argument);
    const QString c1 = firstCharacter(all);
    if (c1.isEmpty())
        return {};
    // The search text ends at the next c1, found after c1 itself. Without a closing c1, the text
    // after c1 comes back.
    const qsizetype findEnd = all.indexOf(c1, c1.size());
    if (findEnd < 0)
        return wideToUtf8(all.mid(c1.size()));
    const QString find = all.mid(c1.size(), findEnd - c1.size());
    const QString rest = all.mid(findEnd + c1.size());
    // An empty search text, or nothing after it, returns the rest unchanged, so nothing is
    // replaced.
    if (find.isEmpty() || rest.isEmpty())
        return wideToUtf8(rest);
    const QString c2 = firstCharacter(rest);
    const qsizetype replacementEnd = rest.indexOf(c2, c2.size());
    if (replacementEnd < 0)
        return wideToUtf8(rest.mid(c2.size()));
    const QString replacement = rest.mid(c2.size(), replacementEnd - c2.size());
    QString text = rest.mid(replacementEnd + c2.size());
    const QString upperFind = codePageUpper(find);
    // Each pass searches again from the start of the text as it now stands, so a replacement that
    // contains the search text can match again; the cap of 101 replacements ends such a chain.
    // Example: "/a/|X|banana" gives "bXnXnX", and it would give the same for "BANANA".
    for (int count = 0; count < 101; ++count) {
        // The matching ignores case. Index positions found in the upper-cased copy are valid in
        // the text itself because codePageUpper changes characters one QChar for one QChar.
        const qsizetype at = codePageUpper(text).indexOf(upperFind);
        if (at < 0)
            break;
        text.replace(at, find.size(), replacement);
    }
    return wideToUtf8(text);
}

// Expands "a/b" into each number from a to b, padded to the width of the text before the slash and
// separated by CR: "01/03" gives "01\r02\r03". A part that is not a number counts as 0, and a
// range with a above b gives an empty output.
std::string numberSequence(std::string_view argument) {
    const std::size_t slash = argument.find('/');
    if (slash == std::string_view::npos)
        return std::string(argument);
    const std::string_view first = argument.substr(0, slash);
    long long a = 0;
    long long b = 0;
    if (!tryStrToInt64(first, a))
        a = 0;
    if (!tryStrToInt64(argument.substr(slash + 1), b))
        b = 0;
    std::string out;
    for (long long n = a; n <= b; ++n) {
        if (!out.empty())
            out += '\r';
        out += ZeroPadNumber(n, static_cast<int>(first.size()));
        // A range that would fill the memory stops where a run's output must.
        if (out.size() > TFormatRun::kOutputLimit || n == b)
            break;
    }
    return out;
}

// The argument is "code,database,name"; without two commas the output is empty, and an empty
// database name means the run's database. GetServerTextFile must return 1 for a result; inside a
// repeat, only the line at the repeat index (counting from 1) is returned, otherwise the whole
// text is returned.
std::string serverTextFile(std::string_view argument, const TUfTextContext &context) {
    const std::size_t first = argument.find(',');
    const std::size_t second =
        first == std::string_view::npos ? std::string_view::npos : argument.find(',', first + 1);
    if (second == std::string_view::npos)
        return {};
    int code = 0;
    if (!tryStrToInt(argument.substr(0, first), code))
        code = 0;
    std::string database(argument.substr(first + 1, second - first - 1));
    if (database.empty())
        database = context.database;
    TStringList lines;
    if (GetServerTextFile(std::to_string(code), database, std::string(argument.substr(second + 1)),
                          lines) != 1)
        return {};
    if (context.repeatIndex > 0)
        return AnsiToUtf8Text(lines[context.repeatIndex - 1]);
    return AnsiToUtf8Text(lines.Text());
}

// Takes the text after the last '/' or '\', or after a drive prefix such as "C:". "C:\a\b.txt"
// gives "b.txt", "C:b.txt" gives "b.txt", and a path with neither gives itself.
QString fileName(const QString &path) {
    const qsizetype at = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype drive = path.size() >= 2 && path[1] == u':' ? 1 : -1;
    return path.mid(std::max(at, drive) + 1);
}

} // namespace

// The function object is a single static instance, so assigning to the returned reference changes
// the clock for every later date code in the program.
std::function<QDateTime()> &UfClock() {
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

std::string UfDateCode(std::string_view argument) {
    // The time is read once, so the date and the time parts of one call agree.
    const QDateTime now = UfClock()();
    const QDate today = now.date();
    if (argument.empty())
        return dateText(today);
    const std::string_view rest = argument.substr(1);
    switch (argument[0]) {
    case '0':
        return today.toString(QStringLiteral("yyyy")).toStdString();
    case '1':
        return today.toString(QStringLiteral("MM")).toStdString();
    case '2':
        return today.toString(QStringLiteral("dd")).toStdString();
    case '3':
        return today.toString(QStringLiteral("yy")).toStdString();
    case '4':
        return std::to_string(today.month());
    case '5':
        return std::to_string(today.day());
    case '6':
        return monthName(kMonthsNominative, rest);
    case '7':
        return monthName(kMonthsGenitive, rest);
    case '8':
        return monthName(kMonthsEnglish, rest);
    case '9':
        return now.time().toString(QStringLiteral("HH:mm:ss")).toStdString();
    case 'B': {
        // The date is the first eight characters; the day count starts at index 9, after one
        // separator character. "20240228,2" gives "20240301".
        const int days = rest.size() > 9 ? StrToIntOrZero(rest.substr(9)) : 0;
        return dateText(dateOf(rest).addDays(days));
    }
    case 'C': {
        // This is the number of days from the second date (from index 9) to the first date:
        // "20240301,20240228" gives "2".
        const QDate second = dateOf(rest.size() > 9 ? rest.substr(9) : std::string_view());
        return std::to_string(second.daysTo(dateOf(rest)));
    }
    case 'J':
        return UfJulianToGregorian(rest);
    case 'M':
        return serialDateTime(rest);
    default:
        return {};
    }
}

std::string UfSubstring(std::string_view argument) {
    if (argument.size() < 2)
        return {};
    const char mode = argument[0];
    // A non-ASCII delimiter starts with a UTF-8 lead byte, which never equals '#' or '$', so only
    // ASCII '#' and '$' select the digit or letter search.
    const QChar c = QLatin1Char(argument[1]);
    // A delimiter beyond ASCII is a character of its own in UTF-8.
    const QString all = utf8ToWide(argument.substr(1));
    if (all.isEmpty())
        return {};
    const QChar delimiter = all[0];
    const QString text = all.mid(1);
    qsizetype p = -1;
    if (c == u'#' || c == u'$') {
        for (qsizetype i = 0; i < text.size() && p < 0; ++i)
            if (c == u'#' ? text[i].isDigit() : text[i].isLetter())
                p = i;
    } else {
        p = text.indexOf(delimiter);
    }
    // The last position always uses the delimiter character itself, even when '#' or '$' chose p
    // by digit or letter.
    const qsizetype last = text.lastIndexOf(delimiter);
    QString out;
    // Example: delimiter ',' and text "ab,cd,ef" (p 2, last 5). Modes 0 to 5 give "ab", ",cd,ef",
    // "cd,ef", "ef", "ab,cd," and "ab,cd". When p is not found, the digit modes 0 to 4 return the
    // whole text, while the letter modes and mode 5 return empty.
    switch (mode) {
    case '0':
    case 'A':
        out = p >= 0 ? text.left(p) : (mode == '0' ? text : QString());
        break;
    case '1':
    case 'B':
        out = p >= 0 ? text.mid(p) : (mode == '1' ? text : QString());
        break;
    case '2':
    case 'C':
        out = p >= 0 ? text.mid(p + 1) : (mode == '2' ? text : QString());
        break;
    case '3':
    case 'D':
        if (p < 0)
            out = mode == '3' ? text : QString();
        else
            out = last >= 0 ? text.mid(last + 1) : text;
        break;
    case '4':
    case 'E':
        if (p < 0)
            out = mode == '4' ? text : QString();
        else if (last >= 0)
            out = text.left(last + 1);
        break;
    case '5':
        if (p >= 0 && last >= 0)
            out = text.left(last);
        break;
    default:
        return {};
    }
    return wideToUtf8(out);
}

std::string UfEncodingCode(char code, std::string_view argument) {
    switch (code) {
    case '+': {
        std::string out;
        for (const char c : argument)
            out += c == '+' ? std::string("%2B") : std::string(1, c);
        return out;
    }
    case 'D':
        return UrlDecodeTextMy(argument);
    case 'E':
        return UrlEncodeTextMy(argument);
    case 'H':
        return HtmlEscape(argument);
    // Integer division, truncated toward zero: "7,2" gives "3" and "-7,2" gives "-3". A missing
    // comma gives "0".
    case 'T': {
        const std::size_t comma = argument.find(',');
        if (comma == std::string_view::npos)
            return "0";
        const long double a = divisionOperand(argument.substr(0, comma));
        const long double b = divisionOperand(argument.substr(comma + 1));
        if (b == 0)
            throw TFormatConversionError("division by zero");
        const long double quotient = std::trunc(a / b);
        // The bound lies just below the range of long long, so the cast is defined. A NaN also
        // fails the test and throws.
        if (!(std::fabs(quotient) < 9.2e18L))
            throw TFormatConversionError("division result out of range");
        return std::to_string(static_cast<long long>(quotient));
    }
    default:
        return {};
    }
}

std::string UfTextFileCode(char code, std::string_view argument, const TUfTextContext &context) {
    switch (code) {
    case ' ': {
        std::size_t from = 0;
        std::size_t to = argument.size();
        // Each byte at or below the space, control characters included, is trimmed from both ends;
        // bytes of UTF-8 multibyte characters are above it and stay.
        while (from < to && static_cast<unsigned char>(argument[from]) <= ' ')
            ++from;
        while (to > from && static_cast<unsigned char>(argument[to - 1]) <= ' ')
            --to;
        return std::string(argument.substr(from, to - from));
    }
    case '0':
        return std::to_string(context.repeatIndex);
    case '1':
        return wideToUtf8(fileName(utf8ToWide(argument)));
    case '2': {
        const QString path = utf8ToWide(argument);
        // The directory part keeps its trailing separator, for example "C:\a\" from "C:\a\b.txt".
        return wideToUtf8(path.left(path.size() - fileName(path).size()));
    }
    case '3': {
        const QString name = fileName(utf8ToWide(argument));
        const qsizetype dot = name.lastIndexOf(u'.');
        // This is the last extension with its dot: "x.tar.gz" gives ".gz", and a name without a
        // dot gives empty.
        return dot < 0 ? std::string() : wideToUtf8(name.mid(dot));
    }
    case '4': {
        const QString path = utf8ToWide(argument);
        return path.size() >= 2 && path[1] == u':' ? wideToUtf8(path.left(2)) : std::string();
    }
    case '5':
        // The count is in UTF-16 units, so a character above U+FFFF counts as 2.
        return std::to_string(utf8ToWide(argument).size());
    case '6':
        return partOfText(argument);
    case '7':
        return UpperCaseUtf8(argument);
    case '8': {
        const QString all = utf8ToWide(argument);
        if (all.size() < 2)
            return {};
        QString text = all.mid(2);
        // The first character is replaced by the second throughout the rest: "-_a-b-c" gives
        // "a_b_c".
        text.replace(all[0], all[1]);
        return wideToUtf8(text);
    }
    case 'C':
        return serverTextFile(argument, context);
    case 'F': {
        // A value that is missing, not a number, or outside 0 to 255 falls back to 63; 0 gives an
        // empty output, and any other value is one code page byte converted to UTF-8.
        int n = 63;
        if (!argument.empty() && !tryStrToInt(argument, n))
            n = 63;
        if (n < 0 || n > 255)
            n = 63;
        return n == 0 ? std::string() : AnsiToUtf8Text(std::string(1, static_cast<char>(n)));
    }
    case 'G':
        return words(argument);
    case 'H': {
        const QString all = utf8ToWide(argument);
        if (all.isEmpty())
            return {};
        const QString text = all.mid(1);
        const qsizetype at = text.indexOf(all[0]);
        // The first character is the mark, and its first occurrence in the text is removed:
        // "|ab|cd" gives "abcd". A mark that is missing, or found only as the last character,
        // gives empty.
        if (at < 0 || at == text.size() - 1)
            return {};
        return wideToUtf8(text.left(at) + text.mid(at + 1));
    }
    case 'I':
        return replaceAll(argument);
    case 'K':
        // A Windows path means the same place under the home folder.
        DeleteFilesByMask(utf8ToWide(argument));
        return {};
    case 'R':
        return UfRomanValue(argument);
    case 'S': {
        // Upper case letter by letter, so that positions stay those of the text.
        const QString all = utf8ToWide(UpperCaseUtf8(argument));
        const QString c = firstCharacter(all);
        if (c.isEmpty())
            return "0";
        const qsizetype end = all.indexOf(c, c.size());
        if (end < 0)
            return "0";
        const QString needle = all.mid(c.size(), end - c.size());
        const QString text = all.mid(end + c.size());
        const qsizetype at = needle.isEmpty() ? -1 : text.indexOf(needle);
        // The position counts code points from 1, and 0 means not found: "/B/abc" gives "2"
        // because the whole argument was upper-cased first.
        return std::to_string(at < 0 ? 0 : text.left(at).toUcs4().size() + 1);
    }
    case 'T':
        return numberSequence(argument);
    case 'V':
        return "64";
    case 'X':
        return UfRomanNumeral(argument);
    case 'Z': {
        int n = 1;
        if (!tryStrToInt(argument, n))
            n = 1;
        // The field number defaults to 1 when the argument is not a number; without a record in
        // the context, the output is empty.
        return context.record ? GetFieldValue(*context.record, n, {}) : std::string();
    }
    default:
        return {};
    }
}

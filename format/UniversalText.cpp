// Universal functions on texts, menus, settings, number ranges and the
// record's status and head lines.
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MenuFiles.h"
#include "common/RecordList.h"
#include "common/SortHelpers.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "format/Base64Md5.h"
#include "format/FormatRunner.h"
#include "format/Formatter.h"
#include "format/NumberRanges.h"
#include "format/UniversalFunctions.h"

#include <QRandomGenerator>
#include <algorithm>
#include <numeric>

namespace {

bool isDigitChar(char c) {
    return c >= '0' && c <= '9';
}

// The "<" and ">" of the text's first <...> part; false when it has none.
bool firstAnglePart(const std::string &text, std::size_t &open, std::size_t &close) {
    // The ">" is searched for only after the "<": in "a>b<c>" the part is "<c>" (open 3, close 5).
    // A "<" with no later ">" gives false, so it stays in the text.
    open = text.find('<');
    close = open == std::string::npos ? std::string::npos : text.find('>', open + 1);
    return close != std::string::npos;
}

// "$": the MD5 digest of the argument's bytes.
void handleMd5(TUniversalCall &call) {
    TMD5Digest digest;
    // The digest covers the UTF-8 bytes as written, with the code excluded.
    MD5OfString(call.rest(), digest);
    SetUniversalOutput(MD5DigestToHex(digest));
}

// "9": the text without double quotes.
void handleNoQuotes(TUniversalCall &call) {
    std::string text(call.rest());
    // Every '"' byte goes; UTF-8 multi-byte sequences never contain that byte, so other characters
    // are untouched.
    std::erase(text, '"');
    SetUniversalOutput(text);
}

// "=": c mask c text; "1" when the text begins with the mask.
void handleMaskMatch(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    if (rest.empty())
        return;
    // The first character after the code is the delimiter, and its next occurrence closes the
    // mask: "/ab/abc" gives mask "ab" and text "abc". With no closing delimiter the output stays
    // empty, not "0".
    const std::size_t close = rest.find(rest[0], 1);
    if (close == std::string_view::npos)
        return;
    // Both parts are converted to the code page before MatchPrefixMask compares them.
    const std::string mask = Utf8ToAnsiText(rest.substr(1, close - 1));
    const std::string text = Utf8ToAnsiText(rest.substr(close + 1));
    SetUniversalOutput(MatchPrefixMask(mask, text) ? "1" : "0");
}

// ":": mask#name of four dotted parts.
void handleDottedMask(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    const std::size_t hash = rest.find('#');
    // Without "#" the output is empty rather than "0"; both sides are compared as wide text.
    if (hash == std::string_view::npos)
        return;
    SetUniversalOutput(
        MatchDottedMask(utf8ToWide(rest.substr(0, hash)), utf8ToWide(rest.substr(hash + 1))) ? "1"
                                                                                             : "0");
}

// Position of the d-th blank of the text, npos when it has fewer.
std::size_t nthBlank(std::string_view text, int d) {
    // npos here means "start from 0" for the first search; for "a b c" and d = 2 the blanks are
    // found at 1, then 3. With d of 0 or less the loop does not run and npos comes back.
    std::size_t at = std::string_view::npos;
    for (int i = 0; i < d; ++i) {
        at = text.find(' ', at == std::string_view::npos ? 0 : at + 1);
        if (at == std::string_view::npos)
            return at;
    }
    return at;
}

int digitAfterCode(std::string_view rest) {
    // The character after the code minus '0'; an empty rest gives -48 so every "d > 0" test fails,
    // and a non-digit such as "A" gives 17.
    return rest.empty() ? -48 : static_cast<unsigned char>(rest[0]) - 48;
}

// "E": the text up to its d-th blank.
void handleBeforeBlank(TUniversalCall &call) {
    const int d = digitAfterCode(call.rest());
    // The text starts after the digit. "E2a b c" gives "a b"; with d of 0 or less, or fewer than d
    // blanks, npos keeps the whole text.
    const std::string_view text = call.rest().substr(std::min<std::size_t>(1, call.rest().size()));
    const std::size_t at = d > 0 ? nthBlank(text, d) : std::string_view::npos;
    SetUniversalOutput(text.substr(0, at));
}

// "F": the text after its d-th blank.
void handleAfterBlank(TUniversalCall &call) {
    const int d = digitAfterCode(call.rest());
    const std::string_view text = call.rest().substr(std::min<std::size_t>(1, call.rest().size()));
    // Unlike "E", a d of 0 or less or too few blanks gives an empty output; "F1a b c" gives "b c".
    if (d <= 0)
        return;
    const std::size_t at = nthBlank(text, d);
    if (at != std::string_view::npos)
        SetUniversalOutput(text.substr(at + 1));
}

// "I": section,key,default from the workstation settings.
void handleSetting(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    const std::size_t comma = rest.find(',');
    // "main,key,def" gives section "main", key "key" and default "def". With only one comma both
    // key and default stay empty.
    const std::string_view section = rest.substr(0, comma);
    std::string_view key;
    std::string_view fallback;
    if (comma != std::string_view::npos) {
        const std::string_view tail = rest.substr(comma + 1);
        const std::size_t second = tail.find(',');
        if (second != std::string_view::npos) {
            key = tail.substr(0, second);
            fallback = tail.substr(second + 1);
        }
    }
    // With no settings object, or no such key, the default is the output.
    const TIniFile *ini = Formatter().ini;
    const std::string sectionName = Utf8ToAnsiText(section);
    const std::string keyName = Utf8ToAnsiText(key);
    // The default is the format's own (UTF-8) text and is given as it is.
    if (ini == nullptr || !ini->ValueExists(sectionName, keyName)) {
        SetUniversalOutput(fallback);
        return;
    }
    const std::string value = ini->ReadString(sectionName, keyName, {});
    // A value that begins with "!" is given as read, without conversion from the code page to
    // UTF-8; every other value is converted.
    SetUniversalOutput(!value.empty() && value[0] == '!' ? value : AnsiToUtf8Text(value));
}

void handleMenuOne(TUniversalCall &call) {
    // "K" stops at the first match; "+O" (handleMenuAll) joins every match.
    SetUniversalOutput(LookupMenuEntries(call.database(), call.rest(), false));
}

void handleMenuAll(TUniversalCall &call) {
    SetUniversalOutput(LookupMenuEntries(call.database(), call.rest(), true));
}

// "Q": lower case.
void handleLowerCase(TUniversalCall &call) {
    // Lower-casing is done on the wide text, so it is not limited to ASCII.
    SetUniversalOutput(wideToUtf8(utf8ToWide(call.rest()).toLower()));
}

// "R": a random number of n digits.
void handleRandom(TUniversalCall &call) {
    int n = 6;
    // A rest that is not a number falls back to six digits; a width outside 1 to 9 throws through
    // FailUniversalFunction.
    if (!tryStrToInt(call.rest(), n))
        n = 6;
    if (n < 1 || n > 9)
        FailUniversalFunction("no random bound for this width");
    int bound = 1;
    // Ten to the power n; n = 9 gives 1000000000, which still fits an int.
    for (int i = 0; i < n; ++i)
        bound *= 10;
    SetUniversalOutput(
        ZeroPadNumber(QRandomGenerator::global()->bounded(static_cast<quint32>(bound - 1)), n));
}

// "U" and "V": number ranges, with month names of the record's language.
void numberRanges(TUniversalCall &call, int mode) {
    // The first occurrence of field 101 gives the language. "U" (mode 1) gives nothing when the
    // record has none; "V" still runs, without month names.
    const int language = FindFieldOccurrence(call.record(), 101, 1);
    if (language < 1 && mode == 1)
        return;
    TStringList months;
    bool haveMonths = false;
    if (language >= 1) {
        const std::string &database = call.database();
        const TStringList menu = ReadDatabaseTextFile(database, "jzmnth.mnu");
        // Lets MonthNamesForLanguage read further server files; a file counts as read only when it
        // has lines.
        const TServerTextReader reader = [&](const std::string &name, TStringList &lines) {
            lines = ReadDatabaseTextFile(database, name);
            return lines.Count() > 0;
        };
        haveMonths =
            MonthNamesForLanguage(GetFieldValue(call.record(), language, {}), menu, reader, months);
    }
    SetUniversalOutput(
        NormalizeNumberRanges(haveMonths ? &months : nullptr, call.rest(), {}, mode));
}

void handleMergeRanges(TUniversalCall &call) {
    numberRanges(call, 1);
}

void handleExpandRanges(TUniversalCall &call) {
    numberRanges(call, 0);
}

// "W": item,list (upper-cased); "1" when the item is in the list.
void handleInList(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        SetUniversalOutput("0");
        return;
    }
    // Commas around both item and list make the match whole-item: item "2" gives ",2,", which is
    // not in ",12,".
    const std::string item = "," + std::string(rest.substr(0, comma)) + ",";
    const std::string list = "," + ExpandNumberItems(rest.substr(comma + 1)) + ",";
    SetUniversalOutput(list.find(item) != std::string::npos ? "1" : "0");
}

// "X": the text without its <...> parts.
void handleNoAngles(TUniversalCall &call) {
    std::string text(call.rest());
    std::size_t open = 0;
    std::size_t close = 0;
    // Nested parts are not matched as pairs: "<a<b>c>" loses "<a<b>" on the first pass and ends as
    // "c>".
    while (firstAnglePart(text, open, close))
        text.erase(open, close - open + 1);
    SetUniversalOutput(text);
}

// "+0": the record as the server's answer gives it.
void handleRecordLines(TUniversalCall &call) {
    const TStringList &record = call.record();
    if (record.Count() < 1)
        return;
    std::string text = record[0] + "\r\n";
    if (record.Count() > 1)
        text += std::to_string(record.Objects(1)) + "#" + record[1] + "\r\n";
    if (record.Count() > 2)
        text += std::to_string(record.Objects(2)) + "#" + record[2] + "\r\n";
    for (int i = 4; i < record.Count(); ++i)
        text += std::to_string(record.Objects(i)) + "#" + record[i] + "\r\n";
    SetUniversalOutput(text);
}

// "++0": the fields but 953, subfield marks as blanks.
void handlePlainFields(TUniversalCall &call) {
    const TStringList &record = call.record();
    std::string text;
    for (int i = 4; i < record.Count(); ++i) {
        if (record.Objects(i) == 953)
            continue;
        const std::string &field = record[i];
        for (std::size_t k = 0; k < field.size(); ++k) {
            // A "^" and the character after it become one blank: "^aTitle^bSub" gives " Title
            // Sub".
            if (field[k] == '^') {
                text += ' ';
                ++k;
            } else {
                text += field[k];
            }
        }
        text += "\r\n";
    }
    SetUniversalOutput(text);
}

bool isLetterCp1251(int c) {
    // Letters are ASCII letters, every code-page byte from 0xC0 on, and the two bytes 0xA8 and
    // 0xB8.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 || c == 0xA8 || c == 0xB8;
}

bool isUpperCp1251(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF) || c == 0xA8;
}

// "++A": the text from the first capital that starts four letters of one script.
void handleLetterRun(TUniversalCall &call) {
    const QString text = utf8ToWide(call.rest());
    std::vector<int> codes(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i)
        codes[static_cast<std::size_t>(i)] = unicodeToCp1251(text[i].unicode());
    const std::size_t n = codes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!isUpperCp1251(codes[i]))
            continue;
        // "high" keeps the count to one script: a letter at or above 128 only counts after a
        // capital at or above 128, and likewise below.
        const bool high = codes[i] >= 128;
        int letters = 1;
        for (std::size_t j = i + 1; j < n && letters < 4; ++j) {
            const int c = codes[j];
            if (isLetterCp1251(c) && (c >= 128) == high)
                ++letters;
            else if (!(c == ' ' && codes[j - 1] != ' '))
                break;
        }
        if (letters == 4) {
            // The output runs from that capital to the end of the text; with no such run it stays
            // empty.
            SetUniversalOutput(wideToUtf8(text.mid(static_cast<qsizetype>(i))));
            return;
        }
    }
}

// "+4": k s, the field at the repeat index's position.
void handleFieldAt(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    const TStringList &record = call.record();
    if (rest.size() < 2)
        return;
    // Outside a repeat group (repeat 0) the first field is used; a repeat past the field count
    // gives nothing.
    const int r = std::max(call.repeat, 1);
    const int fields = GetFieldCount(record);
    if (r > fields)
        return;
    std::vector<int> order(static_cast<std::size_t>(fields));
    std::iota(order.begin(), order.end(), 1);
    // With "1" the field numbers are ordered by tag; the sort is stable, so fields with one tag
    // keep their record order.
    if (rest[1] == '1')
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return GetFieldTag(record, a) < GetFieldTag(record, b);
        });
    const int field = order[static_cast<std::size_t>(r - 1)];
    // "T" gives the tag, "F" the value and "N" the field's number in record order; any other
    // letter gives nothing.
    switch (rest[0]) {
    case 'T':
    case 't':
        SetUniversalOutput(std::to_string(GetFieldTag(record, field)));
        break;
    case 'F':
    case 'f':
        SetUniversalOutput(GetFieldValue(record, field, {}));
        break;
    case 'N':
    case 'n':
        SetUniversalOutput(std::to_string(field));
        break;
    default:
        break;
    }
}

// "+5": k menu, entry r of a server text file (the argument is upper-cased).
void handleFileEntry(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    // The argument is upper-cased (ASCII) before this runs, so only capital "T" and "F" occur, and
    // ".MNU" also matches a name written in lower case.
    if (rest.empty() || (rest[0] != 'T' && rest[0] != 'F'))
        return;
    const std::string name(rest.substr(1));
    const TStringList lines = ReadDatabaseTextFile(call.database(), name);
    const int r = std::max(call.repeat, 1);
    const bool pairs = name.find(".MNU") != std::string::npos;
    if (pairs) {
        const int at = 2 * (r - 1) + (rest[0] == 'F' ? 1 : 0);
        if (at < lines.Count())
            SetUniversalOutput(AnsiToUtf8Text(lines[at]));
    } else if (r - 1 < lines.Count()) {
        SetUniversalOutput(AnsiToUtf8Text(lines[r - 1]));
    }
}

// "+6": d, a status test.
void handleStatusTest(TUniversalCall &call) {
    const TStringList &record = call.record();
    int d = 0;
    // A rest that is not a number counts as 0; a number other than 0 to 3 gives an empty output.
    if (!tryStrToInt(call.rest(), d))
        d = 0;
    switch (d) {
    case 0:
        // Each test answers "0" when the condition holds and "1" otherwise: for 0, "1" means the
        // record is not deleted.
        SetUniversalOutput(IsRecordDeleted(record) ? "0" : "1");
        break;
    case 1:
        SetUniversalOutput(record.Count() > 1 ? "0" : "1");
        break;
    case 2:
        SetUniversalOutput(IsRecordLocked(record) != 0 ? "0" : "1");
        break;
    case 3:
        SetUniversalOutput(IsRecordActualized(record) ? "0" : "1");
        break;
    default:
        break;
    }
}

// "+B": the sum of the text's byte values.
void handleByteSum(TUniversalCall &call) {
    long long sum = 0;
    // Bytes are summed as unsigned values into a long long.
    for (const char c : call.rest())
        sum += static_cast<unsigned char>(c);
    SetUniversalOutput(std::to_string(sum));
}

void handleDatabase(TUniversalCall &call) {
    SetUniversalOutput(call.database());
}

// "+I": c data c text, a link in hidden-text form.
void handleLink(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    if (rest.size() < 3)
        return;
    // The first character is the delimiter; data keeps both delimiters and the text after the
    // closing one is shown.
    const std::size_t close = rest.find(rest[0], 1);
    if (close == std::string_view::npos)
        return;
    std::string data(rest.substr(0, close + 1));
    // When the character after the delimiter is "0" or "3", the data's backslashes go through
    // DoubleBackslashes with mode 0 before being put in the hidden group.
    if (data.size() > 2 && (data[1] == '0' || data[1] == '3'))
        data = DoubleBackslashes(data, 0);
    SetUniversalOutput("{\\v \x1A" + data + "}" + std::string(rest.substr(close + 1)) +
                       "{\\v \x1B}");
}

// "+R": the text before its last ".".
void handleBeforeLastDot(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    const std::size_t dot = rest.rfind('.');
    // With no dot the output stays empty.
    if (dot != std::string_view::npos)
        SetUniversalOutput(rest.substr(0, dot));
}

// "+S": d text, <...> parts resolved.
void handleAngles(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    if (rest.empty())
        return;
    const char d = rest[0];
    std::string text(rest.substr(1));
    // Every pass removes one ">", so the loop ends.
    std::size_t open = 0;
    std::size_t close = 0;
    while (firstAnglePart(text, open, close)) {
        const std::string content = text.substr(open + 1, close - open - 1);
        const std::size_t equals = content.find('=');
        std::string replacement = content;
        // Mode "0" keeps what follows "=" (nothing without one); mode "1" keeps what precedes "=",
        // or without one the content between two code-page marker characters; any other mode keeps
        // the content and drops only the brackets. "0" with "<a=b>c" gives "bc".
        if (d == '0')
            replacement = equals == std::string::npos ? std::string() : content.substr(equals + 1);
        else if (d == '1')
            replacement = equals != std::string::npos
                              ? content.substr(0, equals)
                              : AnsiToUtf8Text("\x88") + content + AnsiToUtf8Text("\x89");
        text.replace(open, close - open + 1, replacement);
    }
    SetUniversalOutput(text);
}

// "+Z": d text between the Windows and the OEM character sets.
void handleOem(TUniversalCall &call) {
    // The argument includes the two-character code, so this asks for a mode and at least one
    // character of text; a mode other than "0" or "1" gives nothing.
    if (call.argument.size() < 4)
        return;
    const std::string_view text = call.rest().substr(1);
    if (call.rest()[0] == '0')
        SetUniversalOutput(AnsiToOemText(text));
    else if (call.rest()[0] == '1')
        SetUniversalOutput(OemToAnsiText(text));
}

// "+\": d text, backslashes doubled or undoubled.
void handleBackslashes(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    if (rest.size() < 2)
        return;
    // A non-digit mode counts as 0; the text after the mode must be non-empty.
    const int mode = isDigitChar(rest[0]) ? rest[0] - '0' : 0;
    SetUniversalOutput(DoubleBackslashes(rest.substr(1), mode));
}

} // namespace

TStringList ReadDatabaseTextFile(const std::string &database, const std::string &name) {
    FormatFileSource *files = Formatter().files;
    // Without a file source every read gives an empty list, which callers treat as an unreadable
    // file.
    return files != nullptr ? files->readFormatFile(database, name) : TStringList();
}

std::string LookupMenuEntries(const std::string &database, std::string_view argument,
                              bool allMatches) {
    // The separators are tried in order, not by position: a "|" anywhere wins over an earlier "\".
    std::size_t separator = argument.find('|');
    if (separator == std::string_view::npos)
        separator = argument.find('\\');
    if (separator == std::string_view::npos)
        separator = argument.find('!');
    if (separator == std::string_view::npos)
        return {};
    const bool anyCase = argument[separator] == '!';
    const TStringList menu =
        MenuPairs(ReadDatabaseTextFile(database, std::string(argument.substr(0, separator))),
                  TMenuEnd::CodeLineMarker);
    // The key is converted to the code page so it compares with the menu's codes, which are
    // code-page text.
    std::string key = Utf8ToAnsiText(argument.substr(separator + 1));
    if (anyCase)
        key = cp1251UpperCase(key);
    std::string found;
    bool any = false;
    // The menu holds code and text lines alternately, so codes sit at even indexes.
    for (int i = 0; i < menu.Count(); i += 2) {
        const std::string code = anyCase ? cp1251UpperCase(menu[i]) : menu[i];
        if (code != key)
            continue;
        // CR goes only between matches, never after the last one.
        if (any)
            found += '\r';
        found += menu[i + 1];
        any = true;
        if (!allMatches)
            break;
    }
    // The joined texts are code page until here and are converted to UTF-8 once.
    return AnsiToUtf8Text(found);
}

std::string MidChars(std::string_view utf8, long long skip, long long length) {
    const QString text = utf8ToWide(utf8);
    // Counts are in QString units, so characters outside the Basic Multilingual Plane count as
    // two. Skip is clamped to the text; a length of 0 or less takes the rest, so "abcd" with skip
    // 1 and length 0 gives "bcd".
    const qsizetype from = static_cast<qsizetype>(std::clamp<long long>(skip, 0, text.size()));
    return wideToUtf8(length > 0 ? text.mid(from, static_cast<qsizetype>(
                                                      std::min<long long>(length, text.size())))
                                 : text.mid(from));
}

void RegisterTextUniversalCodes() {
    RegisterUniversalCode("$", handleMd5);
    RegisterUniversalCode("9", handleNoQuotes);
    RegisterUniversalCode("=", handleMaskMatch);
    RegisterUniversalCode(":", handleDottedMask);
    RegisterUniversalCode("E", handleBeforeBlank);
    RegisterUniversalCode("F", handleAfterBlank);
    RegisterUniversalCode("I", handleSetting);
    RegisterUniversalCode("K", handleMenuOne);
    RegisterUniversalCode("Q", handleLowerCase);
    RegisterUniversalCode("R", handleRandom);
    RegisterUniversalCode("U", handleMergeRanges);
    RegisterUniversalCode("V", handleExpandRanges);
    // "W" upper-cases the whole argument (invalid bytes kept) and "+5" only ASCII letters; every
    // other code here sees its argument as written.
    RegisterUniversalCode("W", handleInList, TUniversalCase::Utf8Buf);
    RegisterUniversalCode("X", handleNoAngles);
    RegisterUniversalCode("+0", handleRecordLines);
    RegisterUniversalCode("++0", handlePlainFields);
    RegisterUniversalCode("++A", handleLetterRun);
    RegisterUniversalCode("+4", handleFieldAt);
    RegisterUniversalCode("+5", handleFileEntry, TUniversalCase::Ascii);
    RegisterUniversalCode("+6", handleStatusTest);
    RegisterUniversalCode("+B", handleByteSum);
    RegisterUniversalCode("+D", handleDatabase);
    RegisterUniversalCode("+I", handleLink);
    RegisterUniversalCode("+O", handleMenuAll);
    RegisterUniversalCode("+R", handleBeforeLastDot);
    RegisterUniversalCode("+S", handleAngles);
    RegisterUniversalCode("+Z", handleOem);
    RegisterUniversalCode("+\\", handleBackslashes);
}

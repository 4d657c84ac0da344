// Universal functions on the formatter's global variables: reading and
// combining them as lists of lines ("+1..."), changing one in place ("+7..."),
// appending to several ("+99") and removing repeated timed lines ("++B").
#include "common/Codecs.h"
#include "common/SortHelpers.h"
#include "common/TextEscapes.h"
#include "format/Formatter.h"
#include "format/UniversalFunctions.h"

#include <QDateTime>
#include <algorithm>

namespace {

// Variable numbers a format may write: a higher one would make the list
// allocate without bound.
constexpr int kMaxVariable = 100000;

TStringList &variables() {
    return Formatter().globalVariables;
}

std::string variableText(int n) {
    return n >= 0 && n < variables().Count() ? variables()[n] : std::string();
}

// Writes variable n, growing the list, and mirrors it into the record.
void writeVariable(int n, const std::string &text) {
    if (n < 0 || n > kMaxVariable)
        return;
    while (variables().Count() <= n)
        variables().Append({});
    variables().Put(n, text);
    if (n > 0)
        SetGlobalVariable(n, text);
}

std::vector<std::string> splitLines(std::string_view text) {
    TStringList list;
    list.SetText(text);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(list.Count()));
    for (const auto &item : list)
        lines.push_back(item.text);
    return lines;
}

std::string joinLines(const std::vector<std::string> &lines, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += separator;
        text += lines[i];
    }
    return text;
}

std::string linesWithBreaks(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

// Lines compare without regard to case (Cyrillic letters included).
bool sameLine(const std::string &a, const std::string &b) {
    return a == b || utf8ToWide(a).compare(utf8ToWide(b), Qt::CaseInsensitive) == 0;
}

// For each line of a, whether it matches a line of b not matched before.
std::vector<bool> matchLines(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    std::vector<bool> usedB(b.size(), false);
    std::vector<bool> matched(a.size(), false);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            if (!usedB[j] && sameLine(a[i], b[j])) {
                usedB[j] = true;
                matched[i] = true;
                break;
            }
    return matched;
}

enum class SetOperation { Union, Intersection, Difference };

std::string combine(const std::string &textA, const std::string &textB, SetOperation op) {
    const std::vector<std::string> a = splitLines(textA);
    const std::vector<std::string> b = splitLines(textB);
    const std::vector<bool> matched = matchLines(a, b);
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (matched[i] == (op == SetOperation::Intersection))
            kept.push_back(a[i]);
    if (op != SetOperation::Union)
        return joinLines(kept, "\r");
    // B's text stays as it was; A's lines follow it, each after a CR.
    if (textB.empty())
        return joinLines(kept, "\r");
    return kept.empty() ? textB : textB + "\r" + joinLines(kept, "\r");
}

void sortLines(std::vector<std::string> &lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const std::string &a, const std::string &b) {
        return utf8ToWide(a).compare(utf8ToWide(b), Qt::CaseInsensitive) < 0;
    });
}

// Distinct lines in the order the mode's first character asks for.
std::vector<std::string> distinctLines(std::string_view text, std::string_view mode) {
    TStringList kept;
    for (const std::string &line : splitLines(text)) {
        int found = -1;
        for (int i = 0; i < kept.Count() && found < 0; ++i)
            if (sameLine(kept[i], line))
                found = i;
        if (found >= 0)
            kept.PutObject(found, kept.Objects(found) + 1);
        else
            kept.AddObject(line, 1);
    }
    const char order = mode.empty() ? ' ' : mode[0];
    if (order == '2' || order == '3')
        SortListByObjects(kept);
    std::vector<std::string> lines;
    for (const auto &item : kept)
        lines.push_back(item.text);
    if (order == '0' || order == '1')
        sortLines(lines);
    if (order == '1' || order == '3')
        std::reverse(lines.begin(), lines.end());
    return lines;
}

// A variable number: a number, "*" (the repeat index), "*+d" or "*-d". Any
// other text after "*" also means the repeat index.
bool readVariableNumber(std::string_view text, int repeat, int &n) {
    if (!text.empty() && text[0] == '*') {
        int d = 0;
        if (text.size() > 1 && (text[1] == '+' || text[1] == '-')) {
            if (!tryStrToInt(text.substr(2), d))
                d = 0;
            n = text[1] == '+' ? repeat + d : repeat - d;
        } else {
            n = repeat;
        }
        return true;
    }
    return tryStrToInt(text, n);
}

// The texts of the variables of a selection n[,k], joined by CR.
std::string selectedText(std::string_view selection, int repeat) {
    const std::size_t comma = selection.find(',');
    int n = -1;
    if (!readVariableNumber(selection.substr(0, comma), repeat, n) || n < 0 ||
        n >= variables().Count())
        return {};
    int k = 1;
    if (comma == std::string_view::npos || !tryStrToInt(selection.substr(comma + 1), k))
        k = 1;
    std::string text;
    for (int i = n; i < variables().Count() && i < static_cast<long long>(n) + k; ++i) {
        if (i > n)
            text += '\r';
        text += variables()[i];
    }
    return text;
}

// Splits at the first "#"; false when there is none.
bool splitAtHash(std::string_view text, std::string_view &left, std::string_view &right) {
    const std::size_t hash = text.find('#');
    if (hash == std::string_view::npos)
        return false;
    left = text.substr(0, hash);
    right = text.substr(hash + 1);
    return true;
}

void splitAtLastHash(std::string_view text, std::string_view &left, std::string_view &mode) {
    const std::size_t hash = text.rfind('#');
    left = text.substr(0, hash);
    mode = hash == std::string_view::npos ? std::string_view() : text.substr(hash + 1);
}

// --- "+1" codes ---

void handleClearVariables(TUniversalCall &) {
    variables().Clear();
    RebuildGlobalVariables();
}

void handleReadVariables(TUniversalCall &call) {
    SetUniversalOutput(selectedText(call.rest(), call.repeat));
}

void setOperation(TUniversalCall &call, SetOperation op) {
    std::string_view a, b;
    if (!splitAtHash(call.rest(), a, b))
        return;
    SetUniversalOutput(combine(selectedText(a, call.repeat), selectedText(b, call.repeat), op));
}

void handleUnion(TUniversalCall &call) {
    setOperation(call, SetOperation::Union);
}
void handleIntersection(TUniversalCall &call) {
    setOperation(call, SetOperation::Intersection);
}
void handleDifference(TUniversalCall &call) {
    setOperation(call, SetOperation::Difference);
}

void handleDistinctOfVariables(TUniversalCall &call) {
    std::string_view selection, mode;
    splitAtLastHash(call.rest(), selection, mode);
    SetUniversalOutput(linesWithBreaks(distinctLines(selectedText(selection, call.repeat), mode)));
}

void handleDistinctOfText(TUniversalCall &call) {
    std::string_view text, mode;
    splitAtLastHash(call.rest(), text, mode);
    SetUniversalOutput(linesWithBreaks(distinctLines(text, mode)));
}

void handleSortVariables(TUniversalCall &call) {
    std::vector<std::string> lines = splitLines(selectedText(call.rest(), call.repeat));
    sortLines(lines);
    SetUniversalOutput(linesWithBreaks(lines));
}

void handleSortText(TUniversalCall &call) {
    std::vector<std::string> lines = splitLines(call.rest());
    sortLines(lines);
    SetUniversalOutput(linesWithBreaks(lines));
}

// menu|lines: each line translated by the menu's exact codes.
void translate(TUniversalCall &call, bool fromVariables) {
    const std::string_view rest = call.rest();
    std::size_t separator = rest.find('|');
    if (separator == std::string_view::npos)
        separator = rest.find('\\');
    if (separator == std::string_view::npos)
        return;
    const std::string menu(rest.substr(0, separator));
    const std::string_view source = rest.substr(separator + 1);
    const std::string text =
        fromVariables ? selectedText(source, call.repeat) : std::string(source);
    std::vector<std::string> results;
    for (const std::string &line : splitLines(text))
        results.push_back(LookupMenuEntries(call.database(), menu + "|" + line, true));
    SetUniversalOutput(joinLines(results, "\r"));
}

void handleTranslateVariables(TUniversalCall &call) {
    translate(call, true);
}
void handleTranslateText(TUniversalCall &call) {
    translate(call, false);
}

// "+1W" n[,k]#text.
void handleWriteVariables(TUniversalCall &call) {
    std::string_view target, text;
    if (!splitAtHash(call.rest(), target, text))
        return;
    const std::size_t comma = target.find(',');
    int n = -1;
    if (!readVariableNumber(target.substr(0, comma), call.repeat, n) || n < 0)
        return;
    const std::string value = text == "*" ? std::to_string(call.repeat) : std::string(text);
    if (comma == std::string_view::npos) {
        writeVariable(n, value);
        return;
    }
    int k = 0;
    if (!tryStrToInt(target.substr(comma + 1), k))
        k = 0;
    const std::vector<std::string> lines = splitLines(value);
    for (std::size_t i = 0; i < lines.size() && n + i <= static_cast<std::size_t>(kMaxVariable);
         ++i)
        writeVariable(n + static_cast<int>(i), lines[i]);
    writeVariable(k, std::to_string(lines.size()));
    RebuildGlobalVariables();
}

// --- "+7" codes ---

// A variable number that names an existing variable.
bool existingVariable(std::string_view text, int &n) {
    return tryStrToInt(text, n) && n >= 0 && n < variables().Count();
}

void handleResetVariables(TUniversalCall &) {
    variables().Clear();
    RebuildGlobalVariables();
}

void changeBySet(TUniversalCall &call, SetOperation op) {
    std::string_view a, b;
    int n = -1, m = -1;
    if (!splitAtHash(call.rest(), a, b) || !existingVariable(a, n) || !existingVariable(b, m))
        return;
    writeVariable(n, combine(variableText(n), variableText(m), op));
}

void handleChangeUnion(TUniversalCall &call) {
    changeBySet(call, SetOperation::Union);
}
void handleChangeIntersection(TUniversalCall &call) {
    changeBySet(call, SetOperation::Intersection);
}
void handleChangeDifference(TUniversalCall &call) {
    changeBySet(call, SetOperation::Difference);
}

void handleChangeDistinct(TUniversalCall &call) {
    std::string_view target, mode;
    splitAtLastHash(call.rest(), target, mode);
    int n = -1;
    if (!existingVariable(target, n))
        return;
    writeVariable(n, linesWithBreaks(distinctLines(variableText(n), mode)));
}

void handleChangeSort(TUniversalCall &call) {
    std::string_view target = call.rest(), flagText;
    const bool hasFlag = splitAtHash(call.rest(), target, flagText);
    int n = -1;
    int flag = 0;
    if (!existingVariable(target, n) || (hasFlag && (!tryStrToInt(flagText, flag) || flag < 0)))
        return;
    std::vector<std::string> lines = splitLines(variableText(n));
    sortLines(lines);
    if (flag != 0)
        std::reverse(lines.begin(), lines.end());
    writeVariable(n, linesWithBreaks(lines));
}

// "+7U" n[,k]#text: the text inserted as line k.
void handleInsertLine(TUniversalCall &call) {
    std::string_view target, text;
    if (!splitAtHash(call.rest(), target, text))
        return;
    const std::size_t comma = target.find(',');
    int n = -1;
    if (!tryStrToInt(target.substr(0, comma), n) || n < 0)
        return;
    int k = 0;
    if (comma == std::string_view::npos || !tryStrToInt(target.substr(comma + 1), k))
        k = 0;
    const std::string old = variableText(n);
    if (old.empty()) {
        writeVariable(n, std::string(text));
        return;
    }
    std::vector<std::string> lines = splitLines(old);
    const std::size_t at = k >= 1 && static_cast<std::size_t>(k) <= lines.size()
                               ? static_cast<std::size_t>(k - 1)
                               : lines.size();
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::string(text));
    writeVariable(n, linesWithBreaks(lines));
}

// "+7W" n#text.
void handleWriteVariable(TUniversalCall &call) {
    std::string_view target = call.rest(), text;
    splitAtHash(call.rest(), target, text);
    int n = -1;
    if (tryStrToInt(target, n) && n >= 0)
        writeVariable(n, std::string(text));
}

// "+7I" n#text: the number of the first equal line.
void handleFindLine(TUniversalCall &call) {
    std::string_view target, text;
    int n = -1;
    if (!splitAtHash(call.rest(), target, text) || text.empty() || !existingVariable(target, n))
        return;
    const std::string wanted = UpperCaseUtf8(text);
    const std::vector<std::string> lines = splitLines(variableText(n));
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (UpperCaseUtf8(lines[i]) == wanted) {
            AppendUniversalOutput(std::to_string(i + 1));
            return;
        }
}

// "+7R" n[,k]: line k of the variable.
void handleReadLine(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    const std::size_t comma = rest.find(',');
    int n = -1;
    if (!existingVariable(rest.substr(0, comma), n) || variableText(n).empty())
        return;
    const std::string_view kText =
        comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    int k = call.repeat;
    if (!kText.empty() && !tryStrToInt(kText, k))
        k = -1;
    if (k == 0) {
        AppendUniversalOutput(variableText(n));
        return;
    }
    const std::vector<std::string> lines = splitLines(variableText(n));
    if (k == -1 && !lines.empty())
        AppendUniversalOutput(lines.back());
    else if (k >= 1 && static_cast<std::size_t>(k) <= lines.size())
        AppendUniversalOutput(lines[static_cast<std::size_t>(k - 1)]);
}

// "+99": lines n#text, each appended to its variable.
void handleAppendVariables(TUniversalCall &call) {
    for (const std::string &line : splitLines(UrlDecodeTextMy(call.rest()))) {
        std::string_view target, text;
        int n = 0;
        if (!splitAtHash(line, target, text) || !tryStrToInt(target, n) || n <= 0 ||
            n > kMaxVariable)
            continue;
        while (variables().Count() <= n)
            variables().Append({});
        variables().Put(n, variables()[n] + std::string(text));
    }
    RebuildGlobalVariables();
}

// The time stamp of a timed line: yyyymmdd, a separator, hhnnss.
bool lineTime(const std::string &line, QDateTime &time) {
    if (line.size() < 15)
        return false;
    time = QDateTime::fromString(QString::fromLatin1(line.substr(0, 8) + line.substr(9, 6)),
                                 QStringLiteral("yyyyMMddHHmmss"));
    return time.isValid();
}

std::string timedText(const std::string &line) {
    return line.size() > 15 ? line.substr(15) : std::string();
}

// "++B" n#minutes: repeated timed lines within the window removed.
void handleRemoveRepeatedTimes(TUniversalCall &call) {
    std::string_view target = call.rest(), minutesText;
    splitAtHash(call.rest(), target, minutesText);
    int n = -1;
    int minutes = 30;
    if (!tryStrToInt(minutesText, minutes))
        minutes = 30;
    if (!existingVariable(target, n) || minutes < 0 || minutes / 60 >= 24)
        return;
    const qint64 window = static_cast<qint64>(minutes) * 60;
    std::vector<std::string> lines = splitLines(variableText(n));
    std::stable_sort(lines.begin(), lines.end(), [](const std::string &a, const std::string &b) {
        return compareTextCp1251(Utf8ToAnsiText(a), Utf8ToAnsiText(b)) < 0;
    });
    for (std::size_t p = 0; p < lines.size(); ++p) {
        QDateTime first;
        if (!lineTime(lines[p], first))
            continue;
        for (std::size_t r = p + 1; r < lines.size();) {
            QDateTime later;
            if (timedText(lines[r]) != timedText(lines[p]) || !lineTime(lines[r], later)) {
                ++r;
                continue;
            }
            if (first.secsTo(later) > window)
                break;
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r));
        }
    }
    for (std::string &line : lines)
        line = line.substr(0, 8) + timedText(line);
    writeVariable(n, linesWithBreaks(lines));
}

} // namespace

void RegisterGlobalVariableCodes() {
    RegisterUniversalCode("+1", handleClearVariables);
    RegisterUniversalCode("+1R", handleReadVariables);
    RegisterUniversalCode("+1A", handleUnion);
    RegisterUniversalCode("+1M", handleIntersection);
    RegisterUniversalCode("+1S", handleDifference);
    RegisterUniversalCode("+1G", handleDistinctOfVariables);
    RegisterUniversalCode("+1I", handleDistinctOfText);
    RegisterUniversalCode("+1T", handleSortVariables);
    RegisterUniversalCode("+1V", handleSortText);
    RegisterUniversalCode("+1K", handleTranslateVariables);
    RegisterUniversalCode("+1O", handleTranslateText);
    RegisterUniversalCode("+1W", handleWriteVariables);
    RegisterUniversalCode("+7", handleResetVariables);
    RegisterUniversalCode("+7A", handleChangeUnion);
    RegisterUniversalCode("+7M", handleChangeIntersection);
    RegisterUniversalCode("+7S", handleChangeDifference);
    RegisterUniversalCode("+7G", handleChangeDistinct);
    RegisterUniversalCode("+7T", handleChangeSort);
    RegisterUniversalCode("+7U", handleInsertLine);
    RegisterUniversalCode("+7W", handleWriteVariable);
    RegisterUniversalCode("+7I", handleFindLine);
    RegisterUniversalCode("+7R", handleReadLine);
    RegisterUniversalCode("+99", handleAppendVariables);
    RegisterUniversalCode("++B", handleRemoveRepeatedTimes);
}

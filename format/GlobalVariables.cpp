// Universal functions on the formatter's global variables: reading and
// combining them as lists of lines ("+1..."), changing one in place ("+7..."),
// appending to several ("+99") and removing repeated timed lines ("++B").
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/SortHelpers.h"
#include "common/TextEscapes.h"
#include "format/Formatter.h"
#include "format/UniversalFunctions.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace {

// Variable numbers a format may write: a higher one would make the list
// allocate without bound.
constexpr int kMaxVariable = 100000;

TStringList &variables() {
    return Formatter().globalVariables;
}

// The text of variable n; empty when there is none.
const std::string &variableText(int n) {
    static const std::string none;
    return n >= 0 && n < variables().Count() ? variables()[n] : none;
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
    else
        ++Formatter().globalVariablesChanges;
}

// Walks the lines of a text from a line's first byte on: lines end at CR, LF
// or CR LF, and a final line end makes no empty line (as TStringList::SetText
// splits). The next CR and LF are found with memchr and remembered until
// passed, so a walk is linear in the bytes passed.
class LineWalk {
public:
    LineWalk(std::string_view text, std::size_t offset) : text_(text), at_(offset) {}
    bool atEnd() const { return at_ >= text_.size(); }
    std::size_t offset() const { return at_; }
    // The current line; the walk moves on to the next.
    std::string_view next() {
        const std::size_t end = std::min(find(cr_, '\r'), find(lf_, '\n'));
        const std::string_view line = text_.substr(at_, end - at_);
        if (end >= text_.size())
            at_ = text_.size();
        else
            at_ = end +
                  (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n' ? 2 : 1);
        return line;
    }

private:
    std::size_t find(std::size_t &cached, char c) const {
        if (cached == std::string_view::npos || cached < at_) {
            const void *found = std::memchr(text_.data() + at_, c, text_.size() - at_);
            cached = found
                         ? static_cast<std::size_t>(static_cast<const char *>(found) - text_.data())
                         : text_.size();
        }
        return cached;
    }
    std::string_view text_;
    std::size_t at_;
    std::size_t cr_ = std::string_view::npos;
    std::size_t lf_ = std::string_view::npos;
};

// The remembered position in variable n, started anew when the variables
// changed since it was taken.
TFormatterState::TVariableMark &variableMark(int n) {
    TFormatterState &s = Formatter();
    TFormatterState::TVariableMark *mark = nullptr;
    for (auto &m : s.variableMarks)
        if (m.variable == n)
            mark = &m;
    if (mark == nullptr) {
        mark = &s.variableMarks[s.nextVariableMark];
        s.nextVariableMark = (s.nextVariableMark + 1) % s.variableMarks.size();
        mark->variable = -1;
    }
    if (mark->variable != n || mark->changes != s.globalVariablesChanges)
        *mark = TFormatterState::TVariableMark{n, s.globalVariablesChanges};
    return *mark;
}

// The offset of line k (from 1) of variable n; the text's size when it has
// fewer lines. Goes on from the line found last when k is not before it.
std::size_t lineOffset(int n, int k) {
    const std::string &text = variableText(n);
    TFormatterState::TVariableMark &mark = variableMark(n);
    if (mark.line > k) {
        mark.line = 1;
        mark.offset = 0;
    }
    LineWalk walk(text, mark.offset);
    int line = mark.line;
    while (line < k && !walk.atEnd()) {
        walk.next();
        ++line;
    }
    mark.line = line;
    mark.offset = walk.offset();
    return line == k ? walk.offset() : text.size();
}

// Whether every line of variable n is followed by CR LF and the text holds no
// other CR or LF; lines gets their number.
bool plainLines(int n, int &lines) {
    TFormatterState::TVariableMark &mark = variableMark(n);
    if (mark.plainLines < 0) {
        const std::string &text = variableText(n);
        int count = 0;
        bool plain = text.size() >= 2;
        for (std::size_t i = 0; i < text.size() && plain; ++i) {
            if (text[i] == '\r')
                plain = i + 1 < text.size() && text[i + 1] == '\n';
            else if (text[i] == '\n')
                plain = i > 0 && text[i - 1] == '\r' && ++count > 0;
        }
        plain = plain && text.back() == '\n';
        mark.plainLines = plain ? 1 : 0;
        mark.lineCount = count;
    }
    lines = mark.lineCount;
    return mark.plainLines == 1;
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

template <typename Line>
std::string joinLines(const std::vector<Line> &lines, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += separator;
        text += lines[i];
    }
    return text;
}

std::string linesWithBreaks(const std::vector<std::string> &lines) {
    std::size_t size = 0;
    for (const std::string &line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string &line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Lines compare without regard to case (Cyrillic letters included): equal
// lines have equal keys, case-folded texts.
void foldLine(std::string_view line, std::string &key) {
    if (std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; })) {
        key.assign(line);
        for (char &c : key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        return;
    }
    key = wideToUtf8(utf8ToWide(line).toCaseFolded());
}

std::string lineKey(std::string_view line) {
    std::string key;
    foldLine(line, key);
    return key;
}

// The keys of a text's lines with the number of times each occurs, held in
// one buffer: a text of many short lines costs no allocation per line.
class LineCounts {
public:
    explicit LineCounts(std::string_view text) {
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        std::string key;
        for (LineWalk walk(text, 0); !walk.atEnd();) {
            foldLine(walk.next(), key);
            spans.emplace_back(keys_.size(), key.size());
            keys_ += key;
        }
        counts_.reserve(spans.size());
        for (const auto &[at, size] : spans)
            ++counts_[std::string_view(keys_).substr(at, size)];
    }
    // Takes one occurrence of the key; false when none is left.
    bool take(std::string_view key) {
        const auto it = counts_.find(key);
        if (it == counts_.end() || it->second == 0)
            return false;
        --it->second;
        return true;
    }

private:
    std::string keys_;
    std::unordered_map<std::string_view, int> counts_;
};

enum class SetOperation { Union, Intersection, Difference };

// A's lines matched against B's (each line of B matches once): the union is
// B's text followed by A's unmatched lines, the intersection A's matched and
// the difference A's unmatched lines, lines joined by CR.
// The lines of a text joined with CR: every line end (CR LF, CR or LF)
// becomes one CR, and a final one is dropped. Copied a stretch at a time, as
// a repeat group may join a long variable on every pass.
std::string joinedWithCr(std::string_view text) {
    std::string joined(text.size(), '\0');
    char *to = joined.data();
    const char *from = text.data();
    const char *const end = from + text.size();
    for (; from != end; ++from) {
        const char c = *from;
        // LF after CR belongs to the CR's line end; a lone LF becomes CR.
        if (c != '\n')
            *to++ = c;
        else if (from == text.data() || from[-1] != '\r')
            *to++ = '\r';
    }
    std::size_t size = static_cast<std::size_t>(to - joined.data());
    if (size > 0 && joined[size - 1] == '\r')
        --size;
    joined.resize(size);
    return joined;
}

std::string combine(const std::string &textA, const std::string &textB, SetOperation op) {
    const bool keepMatched = op == SetOperation::Intersection;
    std::string kept;
    bool any = false;
    const auto keep = [&](std::string_view line) {
        if (any)
            kept += '\r';
        kept += line;
        any = true;
    };
    if (textB.empty()) {
        if (!keepMatched)
            return joinedWithCr(textA);
    } else {
        LineCounts unmatched(textB);
        std::string key;
        for (LineWalk walk(textA, 0); !walk.atEnd();) {
            const std::string_view line = walk.next();
            foldLine(line, key);
            if (unmatched.take(key) == keepMatched)
                keep(line);
        }
    }
    if (op != SetOperation::Union || textB.empty() || !any)
        return op == SetOperation::Union && !textB.empty() ? textB : kept;
    return textB + "\r" + kept;
}

// Sorted without regard to case, equal lines in their order; each line is
// converted once, not at every comparison.
void sortLines(std::vector<std::string> &lines) {
    std::vector<QString> wide;
    wide.reserve(lines.size());
    for (const std::string &line : lines)
        wide.push_back(utf8ToWide(line));
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return wide[a].compare(wide[b], Qt::CaseInsensitive) < 0;
    });
    std::vector<std::string> sorted;
    sorted.reserve(lines.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(lines[i]));
    lines = std::move(sorted);
}

// Distinct lines in the order the mode's first character asks for.
std::vector<std::string> distinctLines(std::string_view text, std::string_view mode) {
    TStringList kept;
    std::unordered_map<std::string, int> index;
    for (const std::string &line : splitLines(text)) {
        const auto [it, added] = index.try_emplace(lineKey(line), kept.Count());
        if (added)
            kept.AddObject(line, 1);
        else
            kept.PutObject(it->second, kept.Objects(it->second) + 1);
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

// Takes an inserted line of variable n (whose text already holds it) into the
// record's fields of the variable, field line (from 0) of lineCount, without
// rebuilding the others; false when the fields do not lie together or do not
// match the lines, and the whole variable must be mirrored anew. The fields
// are not shifted here: they are replaced by the variable's lines when the
// record is next read or changed (GlobalVariablesRecord), so a repeat group
// inserting line after line costs one pass over the record, not one a line.
bool insertMirroredLine(int n, int line, int lineCount) {
    TFormatterState &s = Formatter();
    if (s.mirrorPending == n)
        return true;
    TStringList &rec = GlobalVariablesRecord();
    TFormatterState::TVariableMark &mark = variableMark(n);
    if (mark.mirrorFirst < 0) {
        int first = -1;
        int count = 0;
        for (int i = 4; i < rec.Count(); ++i) {
            if (rec.Objects(i) != n)
                continue;
            if (first < 0)
                first = i;
            else if (i != first + count)
                return false;
            ++count;
        }
        mark.mirrorFirst = first;
        mark.mirrorCount = count;
    }
    if (mark.mirrorFirst < 0 || mark.mirrorCount != lineCount || line < 0 || line > lineCount)
        return false;
    s.mirrorPending = n;
    s.mirrorPendingFirst = mark.mirrorFirst;
    s.mirrorPendingCount = mark.mirrorCount;
    return true;
}

// "+7U" n[,k]#text: the text inserted as line k. A variable whose lines each
// end with CR LF takes the line in place, and its record fields take one field:
// a repeat group inserting line after line does not split the whole variable
// on every pass.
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
    const std::string &old = variableText(n);
    if (old.empty()) {
        writeVariable(n, std::string(text));
        return;
    }
    int lines = 0;
    if (text.find_first_of("\r\n") == std::string_view::npos && plainLines(n, lines)) {
        const bool inside = k >= 1 && k <= lines;
        const std::size_t offset = inside ? lineOffset(n, k) : old.size();
        const int line = inside ? k - 1 : lines;
        std::string changed = variables().TakeString(n);
        changed.insert(offset, std::string(text) + "\r\n");
        variables().Put(n, std::move(changed));
        int mirrorFirst = -1;
        if (n > 0) {
            if (insertMirroredLine(n, line, lines))
                mirrorFirst = variableMark(n).mirrorFirst;
            else
                SetGlobalVariable(n, variables()[n]);
        }
        ++Formatter().globalVariablesChanges;
        TFormatterState::TVariableMark &mark = variableMark(n);
        mark.line = line + 1;
        mark.offset = offset;
        mark.plainLines = 1;
        mark.lineCount = lines + 1;
        mark.mirrorFirst = mirrorFirst;
        mark.mirrorCount = mirrorFirst < 0 ? 0 : lines + 1;
        return;
    }
    std::vector<std::string> all = splitLines(old);
    const std::size_t at = k >= 1 && static_cast<std::size_t>(k) <= all.size()
                               ? static_cast<std::size_t>(k - 1)
                               : all.size();
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), std::string(text));
    writeVariable(n, linesWithBreaks(all));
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

// "+7R" n[,k]: line k of the variable, found from the line read last when k
// is not before it.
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
    const std::string &text = variableText(n);
    if (k == 0) {
        AppendUniversalOutput(text);
        return;
    }
    if (k == -1) {
        // The last line: the text after the last line end but the final one.
        std::string_view whole(text);
        if (whole.ends_with("\r\n"))
            whole.remove_suffix(2);
        else if (whole.ends_with('\r') || whole.ends_with('\n'))
            whole.remove_suffix(1);
        const std::size_t end = whole.find_last_of("\r\n");
        AppendUniversalOutput(end == std::string_view::npos ? whole : whole.substr(end + 1));
        return;
    }
    if (k < 1)
        return;
    const std::size_t offset = lineOffset(n, k);
    if (offset < text.size())
        AppendUniversalOutput(LineWalk(text, offset).next());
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
    {
        // Each line converted once, not at every comparison.
        std::vector<std::string> keys;
        keys.reserve(lines.size());
        for (const std::string &line : lines)
            keys.push_back(Utf8ToAnsiText(line));
        std::vector<std::size_t> order(lines.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return compareTextCp1251(keys[a], keys[b]) < 0;
        });
        std::vector<std::string> sorted;
        sorted.reserve(lines.size());
        for (const std::size_t i : order)
            sorted.push_back(std::move(lines[i]));
        lines = std::move(sorted);
    }
    // A timed line removes the later lines of the same text within the
    // window after it, up to the first one beyond the window; the lines left
    // start windows of their own. Lines of different texts never meet and
    // lines without a time take no part, so each text's timed lines are
    // walked once, in the sorted order.
    std::vector<bool> removed(lines.size(), false);
    {
        std::map<std::string, std::vector<std::pair<std::size_t, QDateTime>>> byText;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            QDateTime time;
            if (lineTime(lines[i], time))
                byText[timedText(lines[i])].emplace_back(i, time);
        }
        for (const auto &[text, timed] : byText) {
            std::size_t anchor = 0;
            while (anchor < timed.size()) {
                std::size_t next = anchor + 1;
                while (next < timed.size() &&
                       timed[anchor].second.secsTo(timed[next].second) <= window)
                    removed[timed[next++].first] = true;
                anchor = next;
            }
        }
    }
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!removed[i]) {
                if (kept != i)
                    lines[kept] = std::move(lines[i]);
                ++kept;
            }
        lines.resize(kept);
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

// Universal functions on the record being formatted: field values with offsets
// and occurrences, sorting of occurrences, the RTF listing, copies in field
// 910, link parameters in field 991, stored objects in field 953, the second
// value list, and the companion function "UMARCI".
#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/RecordList.h"
#include "common/SafeFile.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "format/Formatter.h"
#include "format/UniversalFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

namespace {

// Copies one grouped entry may expand to: a larger count in a record would
// make the workstation allocate without bound.
constexpr int kMaxGroupCopies = 100000;

// A byte's upper-case form in code page 1251, so subfield codes match in either case, Cyrillic
// included.
int upperByte(char c) {
    return cp1251Upper(static_cast<unsigned char>(c));
}

// Equal bytes are settled without conversion; otherwise both texts are compared as Unicode without
// regard to case.
bool sameNoCase(const std::string &a, const std::string &b) {
    return a == b || utf8ToWide(a).compare(utf8ToWide(b), Qt::CaseInsensitive) == 0;
}

// A field selector: kind letter, tag, then "^" code, "*" offset, "." length
// and "#" occurrence ("#*" the last one).
struct FieldSelector {
    char kind = 0;
    // For kind G this is the number of the global variable instead of a tag.
    int tag = 0;
    std::string code; // "", "*" or one character
    // offset and length are 0 when their marker is absent; both go to MidChars except where a
    // handler reads them otherwise.
    int offset = 0;
    int length = 0;
    // hasOccurrence is set by any "#" after the kind letter, even when the text after it is not a
    // number, which then gives occurrence 0.
    bool hasOccurrence = false;
    bool lastOccurrence = false;
    int occurrence = 0;
};

// Each part runs from its marker to the nearest later marker, whatever their order, and the tag is
// the text between the kind and the first marker. Example "V200^a*2.5#3": caret 4, star 6, dot 8
// and hash 10 give tag 200, code "a", offset 2, length 5 and occurrence 3. "V200#*" gives the last
// occurrence. The last "." and "#" count, and "^" is looked for only after the kind letter.
FieldSelector parseSelector(std::string_view s) {
    FieldSelector sel;
    if (s.empty())
        return sel;
    sel.kind = s[0];
    const std::size_t npos = std::string_view::npos;
    const std::size_t caret = s.find('^', 1);
    const std::size_t hash = s.rfind('#');
    // A "*" right after "^" is the subfield code, and right after "#" the last occurrence.
    std::size_t star = npos;
    // Scanning from the end finds the last qualifying "*", and it stops before index 0 so a kind
    // letter "*" is never taken.
    for (std::size_t i = s.size(); i-- > 1;)
        if (s[i] == '*' && !(caret != npos && i == caret + 1) && !(hash != npos && i == hash + 1)) {
            star = i;
            break;
        }
    const std::size_t dot = s.rfind('.');
    // A dot or hash at index 0 would be the kind letter, so it is no marker.
    const std::size_t markers[] = {caret, star, dot == 0 ? npos : dot, hash == 0 ? npos : hash};
    const auto partAfter = [&](std::size_t at) {
        std::size_t end = s.size();
        for (const std::size_t m : markers)
            if (m != npos && m > at && m < end)
                end = m;
        return s.substr(at + 1, end - at - 1);
    };
    std::size_t first = s.size();
    for (const std::size_t m : markers)
        first = std::min(first, m);
    sel.tag = StrToIntOrZero(s.substr(1, first - 1));
    // A "^" as the last character leaves the code empty, which means the whole text.
    if (caret != npos && caret + 1 < s.size())
        sel.code = std::string(1, s[caret + 1]);
    if (star != npos)
        sel.offset = StrToIntOrZero(partAfter(star));
    if (dot != npos && dot != 0)
        sel.length = StrToIntOrZero(partAfter(dot));
    if (hash != npos && hash != 0) {
        sel.hasOccurrence = true;
        const std::string_view occ = partAfter(hash);
        if (occ == "*")
            sel.lastOccurrence = true;
        else
            sel.occurrence = StrToIntOrZero(occ);
    }
    return sel;
}

// The subfield (or the text before the first one, or the whole text) of a text.
std::string subfieldOf(const std::string &text, const std::string &code) {
    // "*" on a text with no "^" gives the whole text, since find returns npos.
    if (code.empty())
        return text;
    if (code == "*")
        return text.substr(0, text.find('^'));
    return GetSubfieldMy(text, code);
}

// Line n (counted from 0) of the global variables is split into lines; an index out of range gives
// no lines.
std::vector<std::string> variableLines(int n) {
    const TStringList &vars = Formatter().globalVariables;
    TStringList lines;
    if (n >= 0 && n < vars.Count())
        lines.SetText(vars[n]);
    std::vector<std::string> out;
    for (const auto &line : lines)
        out.push_back(line.text);
    return out;
}

// Lines before index 4 hold no fields; each later line's object is its tag, and the values keep
// record order.
std::vector<std::string> occurrenceValues(const TStringList &record, const FieldSelector &sel) {
    std::vector<std::string> values;
    for (int i = 4; i < record.Count(); ++i)
        if (record.Objects(i) == sel.tag)
            values.push_back(subfieldOf(record[i], sel.code));
    return values;
}

// One value of kind V or G: occurrence k of the field, or line k of the variable.
std::string fieldOrVariableValue(const TStringList &record, const FieldSelector &sel, int k) {
    // k counts from 1 for both kinds. The last occurrence is the line count or the field count,
    // and a k outside the range gives an empty text.
    if (sel.kind == 'G') {
        const std::vector<std::string> lines = variableLines(sel.tag);
        if (sel.lastOccurrence)
            k = static_cast<int>(lines.size());
        if (k < 1 || k > static_cast<int>(lines.size()))
            return {};
        return MidChars(subfieldOf(lines[static_cast<std::size_t>(k - 1)], sel.code), sel.offset,
                        sel.length);
    }
    if (sel.lastOccurrence)
        k = CountFieldOccurrences(record, sel.tag);
    if (k < 1)
        return {};
    const int field = FindFieldOccurrence(record, sel.tag, k);
    if (field < 1)
        return {};
    // Field number n stands on line n + 3 of the record list.
    return MidChars(subfieldOf(record[field + 3], sel.code), sel.offset, sel.length);
}

// The sort is stable, so values equal without regard to case keep their record order.
void sortUnicodeNoCase(std::vector<std::string> &values) {
    std::stable_sort(values.begin(), values.end(), [](const std::string &a, const std::string &b) {
        return utf8ToWide(a).compare(utf8ToWide(b), Qt::CaseInsensitive) < 0;
    });
}

// "A": one value of a field, variable line or sorted list of values.
void handleValue(TUniversalCall &call) {
    const FieldSelector sel = parseSelector(call.rest());
    const int k = sel.hasOccurrence ? sel.occurrence : call.repeat;
    if (sel.kind == 'V' || sel.kind == 'G') {
        SetUniversalOutput(fieldOrVariableValue(call.record(), sel, k));
        return;
    }
    if (sel.kind != 'I' && sel.kind != 'D')
        return;
    std::vector<std::string> values = occurrenceValues(call.record(), sel);
    const int count = static_cast<int>(values.size());
    const int index = sel.lastOccurrence ? count : k;
    if (index < 1 || index > count)
        return;
    sortUnicodeNoCase(values);
    const std::string &value =
        values[static_cast<std::size_t>(sel.kind == 'I' ? index - 1 : count - index)];
    // Here the offset counts bytes from 1 (0 also starts at the first byte).
    const std::size_t from = static_cast<std::size_t>(std::max(sel.offset, 1) - 1);
    // An offset at or past the value's end gives no output; the length still goes to MidChars.
    if (from >= value.size())
        return;
    SetUniversalOutput(MidChars(value.substr(from), 0, sel.length));
}

// "P": the distinct non-empty values of a subfield over all occurrences.
void handleDistinctValues(TUniversalCall &call) {
    const FieldSelector sel = parseSelector(call.rest());
    std::vector<std::string> distinct;
    for (const std::string &value : occurrenceValues(call.record(), sel)) {
        if (value.empty())
            continue;
        // Duplicates are found without regard to case, and the first spelling met is the one kept.
        if (std::none_of(distinct.begin(), distinct.end(),
                         [&](const std::string &seen) { return sameNoCase(seen, value); }))
            distinct.push_back(value);
    }
    const int count = static_cast<int>(distinct.size());
    // Occurrence 0 (or repeat 0) joins all distinct values with ", "; "#*" on an empty list also
    // gives 0 and so an empty text.
    const int k = sel.lastOccurrence ? count : sel.hasOccurrence ? sel.occurrence : call.repeat;
    if (k < 0 || count < k)
        return;
    std::string text;
    if (k > 0) {
        text = distinct[static_cast<std::size_t>(k - 1)];
    } else {
        for (std::size_t i = 0; i < distinct.size(); ++i)
            text += (i > 0 ? ", " : "") + distinct[i];
    }
    SetUniversalOutput(MidChars(text, sel.offset, sel.length));
}

// Element n of a text cut by the delimiters of kind L, R or D.
std::string cutElement(const std::string &text, int n, char kind, const std::string &left,
                       const std::string &right) {
    const std::size_t npos = std::string::npos;
    std::size_t p = 0;
    std::size_t s = 0;
    std::size_t e = 0;
    // For L an element runs from after each left delimiter to the next left one or the end. For R
    // the first element starts at 0 and each later one after the previous right delimiter. For D
    // an element runs from a left delimiter to the next right one. The closing search starts one
    // past the element start, so every element has at least one character. An element that would
    // start at the text's end gives an empty text. Example "a,b,c" with R "," and n 2: step 1
    // spans 0..1, step 2 starts at 2 and ends at 3, giving "b".
    for (int step = 1; step <= n; ++step) {
        if (kind == 'R') {
            s = step == 1 ? 0 : e + right.size();
        } else {
            const std::size_t at = text.find(left, p);
            if (at == npos)
                return {};
            s = at + left.size();
        }
        const std::string &closing = kind == 'L' ? left : right;
        const std::size_t found = s + 1 <= text.size() ? text.find(closing, s + 1) : npos;
        e = found == npos ? text.size() : found;
        if (e <= s)
            return {};
        // The next left delimiter is sought from the end of this element, so L and D elements
        // follow one another.
        p = e;
    }
    return text.substr(s, e - s);
}

// "1": mode?source, one element of a field, variable line or literal.
void handleElement(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    const std::size_t question = rest.find('?');
    if (question == std::string_view::npos)
        return;
    const std::string_view mode = rest.substr(0, question);
    const std::string_view source = rest.substr(question + 1);
    std::string text;
    // "@" makes the rest a literal text. Any other source is a selector, read as kind V unless it
    // is G, with the repeat index (at least 1) when no "#" is given.
    if (!source.empty() && source[0] == '@') {
        text = std::string(source.substr(1));
    } else {
        const FieldSelector sel = parseSelector(source);
        const int k = sel.hasOccurrence ? sel.occurrence : std::max(call.repeat, 1);
        FieldSelector fieldSel = sel;
        if (sel.kind != 'G')
            fieldSel.kind = 'V';
        text = fieldOrVariableValue(call.record(), fieldSel, k);
        // The whole value is output first, so a mode without L, R or D, or with odd D delimiters,
        // leaves that value as the result.
        SetUniversalOutput(text);
    }
    const std::size_t kindAt = mode.find_first_of("LRD");
    if (kindAt == std::string_view::npos)
        return;
    const char kind = mode[kindAt];
    const std::string_view countText = mode.substr(0, kindAt);
    int count = 0;
    // "*" takes the repeat index (at least 1); a count that is no number gives 0, and a count
    // below 1 outputs an empty text.
    if (countText == "*")
        count = std::max(call.repeat, 1);
    else if (!tryStrToInt(countText, count))
        count = 0;
    const std::string_view delimiters = mode.substr(kindAt + 1);
    std::string left;
    std::string right;
    if (kind == 'L') {
        left = delimiters;
    } else if (kind == 'R') {
        right = delimiters;
    } else {
        // D delimiters are halved: "()" gives left "(" and right ")".
        if (delimiters.size() % 2 != 0)
            return;
        left = delimiters.substr(0, delimiters.size() / 2);
        right = delimiters.substr(delimiters.size() / 2);
    }
    if (left.empty() && right.empty())
        return;
    SetUniversalOutput(count < 1 ? std::string() : cutElement(text, count, kind, left, right));
}

// "M": I or D, tag, "^" and subfield codes; the occurrences sorted by key.
void handleSortOccurrences(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    if (rest.empty())
        return;
    // Any first letter but D sorts ascending.
    const bool descending = rest[0] == 'D';
    const std::string_view tail = rest.substr(1);
    const std::size_t caret = tail.find('^');
    const int tag = StrToIntOrZero(tail.substr(0, caret));
    const std::string codes(caret == std::string_view::npos ? std::string_view()
                                                            : tail.substr(caret + 1));
    const TStringList &record = call.record();
    std::vector<int> fields;
    for (int i = 4; i < record.Count(); ++i)
        if (record.Objects(i) == tag)
            fields.push_back(i);
    if (fields.size() < 2)
        return;
    // Keys are the values of the listed codes, converted to code page 1251 and compared in that
    // code page; with no "^" every key is empty.
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const int line : fields)
        keyed.emplace_back(
            Utf8ToAnsiText(codes.empty() ? std::string() : GetFieldValue(record, line - 3, codes)),
            record[line]);
    // The sort is stable, and descending reverses the sorted list whole, so equal keys come out in
    // reversed record order too.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return compareTextCp1251(a.first, b.first) < 0;
    });
    if (descending)
        std::reverse(keyed.begin(), keyed.end());
    TStringList &target = call.editableRecord();
    // Only texts move: the sorted texts go back onto the lines the tag held, so other fields keep
    // their places.
    for (std::size_t i = 0; i < fields.size(); ++i)
        target.Put(fields[i], keyed[i].second);
}

// "0": the record as RTF lines.
void handleRtfListing(TUniversalCall &call) {
    const TStringList &record = call.record();
    // Occurrences are counted per tag for the "#tag/occurrence" label of each line.
    std::map<int, int> seen;
    long long dataSize = 0;
    int fields = 0;
    for (int i = 4; i < record.Count(); ++i) {
        const int tag = record.Objects(i);
        ++fields;
        dataSize += static_cast<long long>(record[i].size());
        // Field 953 holds stored objects, so only a placeholder is listed, though its bytes still
        // count in the data size.
        AppendUniversalOutput("\\b #" + std::to_string(tag) + "/" + std::to_string(++seen[tag]) +
                              ":_\\b0 " + (tag == 953 ? "[Internal Resource]" : record[i]) +
                              "\\par ");
    }
    // The record size is 12 bytes per field plus the data plus 32: two fields of 10 and 5 bytes
    // give 12 × 2 + 15 + 32 = 71.
    AppendUniversalOutput("\\par fields: " + std::to_string(fields) +
                          "  data size: " + std::to_string(dataSize) +
                          "  record size: " + std::to_string(12LL * fields + dataSize + 32));
}

std::string subfield(const std::string &field, char code) {
    return GetSubfieldMy(field, std::string(1, code));
}

// Counts per place (^D) of the fields 910, in order of first appearance.
void countPlaces(TUniversalCall &call, bool available) {
    // Output comes only at repeat index 0.
    if (call.repeat != 0)
        return;
    const TStringList &record = call.record();
    std::vector<std::pair<std::string, long long>> places;
    for (int i = 4; i < record.Count(); ++i) {
        if (record.Objects(i) != 910)
            continue;
        const std::string &field = record[i];
        const std::string status = asciiUpperCase(subfield(field, 'A'));
        const bool noC = subfield(field, 'C').empty();
        long long count = 1;
        // For all copies, statuses 2, 6 and 7 are skipped, and so are U and C without ^C. The
        // count is ^1 when it is a number, else 1.
        if (!available) {
            if (status == "2" || status == "6" || status == "7" ||
                ((status == "U" || status == "C") && noC))
                continue;
            int n = 1;
            count = tryStrToInt(subfield(field, '1'), n) ? n : 1;
        } else {
            // For available copies, ^C is needed and the status must be 0, U or E. A U field
            // counts ^1 minus ^2 and is skipped below 1; for example ^AU^15^22 counts 3.
            if (noC || (status != "0" && status != "U" && status != "E"))
                continue;
            if (status == "U") {
                count = static_cast<long long>(StrToIntOrZero(subfield(field, '1'))) -
                        StrToIntOrZero(subfield(field, '2'));
                if (count < 1)
                    continue;
            }
        }
        const std::string place = subfield(field, 'D');
        // Places compare without regard to case and keep the first spelling. The output is
        // "place(count)" joined by ", ", so an absent ^D shows as "(count)".
        auto it = std::find_if(places.begin(), places.end(),
                               [&](const auto &entry) { return sameNoCase(entry.first, place); });
        if (it == places.end())
            places.emplace_back(place, count);
        else
            it->second += count;
    }
    std::string text;
    for (std::size_t i = 0; i < places.size(); ++i)
        text +=
            (i > 0 ? ", " : "") + places[i].first + "(" + std::to_string(places[i].second) + ")";
    SetUniversalOutput(text);
}

void handleCopiesPerPlace(TUniversalCall &call) {
    countPlaces(call, false);
}

void handleAvailablePerPlace(TUniversalCall &call) {
    countPlaces(call, true);
}

// A text split into its prefix and its trailing digits.
struct Numbered {
    std::string prefix;
    std::string digits;
};

// "INV0042" splits into "INV" and "0042"; a text with no trailing digits gets an empty digits
// part.
Numbered splitTrailingDigits(const std::string &text) {
    std::size_t at = text.size();
    while (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9')
        --at;
    return {text.substr(0, at), text.substr(at)};
}

// The number with "0" put in front up to the width; a longer number stays whole.
std::string padded(long long number, std::size_t width) {
    std::string text = std::to_string(number);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

std::string withoutSubfield(std::string field, char code) {
    // Only the first such subfield goes, as for every deletion of a subfield.
    return DeleteSubfieldMy(field, std::string(1, code));
}

// "Z": grouped entries of field 910 (status "R") expanded into single copies.
void handleExpandGroups(TUniversalCall &call) {
    const TStringList &record = call.record();
    bool any = false;
    // The record is taken for editing only when some field 910 has status R.
    for (int i = 4; i < record.Count() && !any; ++i)
        any = record.Objects(i) == 910 && asciiUpperCase(subfield(record[i], 'A')) == "R";
    if (!any)
        return;
    TStringList &target = call.editableRecord();
    long long nextB = 1;
    long long nextH = 1;
    int occurrence = 0;
    for (int line = 4; line < target.Count(); ++line) {
        if (target.Objects(line) != 910)
            continue;
        ++occurrence;
        // The field text is copied here because its line is deleted below.
        const std::string field = target[line];
        if (asciiUpperCase(subfield(field, 'A')) != "R")
            continue;
        std::string b = subfield(field, 'B');
        // Without "/" the whole ^B is the number pattern and the count part is empty, which gives
        // one copy.
        if (b.find('/') == std::string::npos)
            b = "/" + b;
        const std::size_t slash = b.find('/');
        int copies = 1;
        if (!tryStrToInt(b.substr(0, slash), copies))
            copies = 1;
        // A count of 0 removes the group field and adds nothing.
        copies = std::clamp(copies, 0, kMaxGroupCopies);
        const Numbered pattern = splitTrailingDigits(b.substr(slash + 1));
        const std::string h = subfield(field, 'H');
        const bool hasH =
            field.find("^H") != std::string::npos || field.find("^h") != std::string::npos;
        const Numbered hPattern = splitTrailingDigits(h);
        long long numberB = 0;
        long long numberH = 0;
        // Numbering starts from the pattern's own digits when they parse; otherwise it goes on
        // from where the previous group stopped (1 at first).
        nextB = pattern.digits.empty() || !tryStrToInt64(pattern.digits, numberB) ? nextB : numberB;
        nextH =
            hPattern.digits.empty() || !tryStrToInt64(hPattern.digits, numberH) ? nextH : numberH;
        // Each copy keeps every other subfield of the group field.
        const std::string rest =
            withoutSubfield(withoutSubfield(withoutSubfield(field, 'A'), 'B'), 'H');
        const int first = FindFieldOccurrence(target, 910, 1);
        // The position is counted from the first field 910 by occurrence, so the copies take the
        // group's place when the fields 910 stand together.
        int at = first + occurrence - 1;
        target.Delete(line);
        for (int c = 0; c < copies; ++c, ++at) {
            std::string copy = "^A0";
            // Numbers keep the pattern's digit width: "^AR^B3/K007" gives ^BK007, ^BK008 and
            // ^BK009, each with ^A0. ^B is left out only when the pattern is empty and ^H is
            // present.
            if (!pattern.prefix.empty() || !pattern.digits.empty() || !hasH)
                copy += "^B" + pattern.prefix + padded(nextB++, pattern.digits.size());
            if (hasH)
                copy += "^H" + hPattern.prefix + padded(nextH++, hPattern.digits.size());
            AddField(target, 910, at, copy + rest);
        }
        // The scan goes on after the new fields.
        occurrence += copies - 1;
        // After the loop, at is one past the last copy's field number, and the loop's increment
        // then moves line to at + 3, the line of the field after the copies.
        line = at + 3 - 1;
    }
}

// "+E": tag#occ, the field number of the occurrence.
void handleFieldNumber(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    const std::size_t hash = rest.find('#');
    const int tag = StrToIntOrZero(rest.substr(0, hash));
    const std::string_view occText =
        hash == std::string_view::npos ? std::string_view() : rest.substr(hash + 1);
    // "#*" takes the repeat index; an occurrence of 0, or no "#", means the first.
    int occ = occText == "*" ? call.repeat : StrToIntOrZero(occText);
    if (occ == 0)
        occ = 1;
    if (tag < 1)
        return;
    const int field = FindFieldOccurrence(call.record(), tag, occ);
    if (field >= 1)
        SetUniversalOutput(std::to_string(field));
}

// "+N": G n#text or [V]tag#text, a count of lines or occurrences holding the text.
void handleCountContaining(TUniversalCall &call) {
    std::string_view rest = call.rest();
    // A leading G or g counts lines of a global variable; V, v or no letter counts fields of the
    // tag.
    const bool variable = !rest.empty() && (rest[0] == 'G' || rest[0] == 'g');
    if (!rest.empty() && (variable || rest[0] == 'V' || rest[0] == 'v'))
        rest.remove_prefix(1);
    const std::size_t hash = rest.find('#');
    const int number = StrToIntOrZero(rest.substr(0, hash));
    const std::string wanted =
        UpperCaseUtf8(hash == std::string_view::npos ? std::string_view() : rest.substr(hash + 1));
    std::vector<std::string> texts;
    if (variable) {
        texts = variableLines(number);
    } else {
        const TStringList &record = call.record();
        for (int i = 4; i < record.Count(); ++i)
            if (record.Objects(i) == number)
                texts.push_back(record[i]);
    }
    // The text is matched as an upper-cased substring of each line or field, and an empty text
    // counts them all. For example, "910#r" counts every field 910 holding "r" or "R".
    const long long count = std::count_if(texts.begin(), texts.end(), [&](const std::string &t) {
        return wanted.empty() || UpperCaseUtf8(t).find(wanted) != std::string::npos;
    });
    SetUniversalOutput(std::to_string(count));
}

// "+M": every field 991 replaced by one field per line of the argument.
void handleLinkKeys(TUniversalCall &call) {
    TStringList &record = call.editableRecord();
    // A list shorter than the four leading lines holds no record and is left alone.
    if (record.Count() < 4)
        return;
    // Deleting from the end keeps the indices still to visit valid.
    for (int i = record.Count() - 1; i >= 4; --i)
        if (record.Objects(i) == 991)
            record.Delete(i);
    TStringList lines;
    // An empty argument only removes the fields 991.
    lines.SetText(call.rest());
    for (const auto &line : lines)
        AddField(record, 991, 0, line.text);
}

// "+9D": n#file, the stored object of the n-th field 953 written to a file.
void handleObjectToFile(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    const std::size_t hash = rest.find('#');
    if (hash == std::string_view::npos)
        return;
    const std::string_view nText = rest.substr(0, hash);
    // "*" takes the repeat index, and a text that is no number takes the first occurrence.
    int n = 1;
    if (nText == "*")
        n = call.repeat;
    else if (!tryStrToInt(nText, n))
        n = 1;
    const std::string failed = "Format error &uf('+9D...";
    const int field = FindFieldOccurrence(call.record(), 953, n);
    // A missing object is a failure, not an empty file over an existing one.
    if (field < 1) {
        SetUniversalOutput(failed);
        return;
    }
    const std::string &text = call.record()[field + 3];
    // A Windows path means the same place under the home folder, as for "+9K".
    QString name = LocalPathFromSetting(utf8ToWide(rest.substr(hash + 1)));
    // The object's ^A supplies the extension when the name has none; its ^B, URL-decoded, is what
    // gets written.
    if (QFileInfo(name).suffix().isEmpty())
        name += "." + utf8ToWide(subfield(text, 'A'));
    // The old file stays whole unless the new one was written whole.
    if (name.isEmpty() || !SaveFileSafely(name, UrlDecodeTextMy(subfield(text, 'B'))))
        SetUniversalOutput(failed);
}

// "+9J": file mask, the first matching file as a field-953 value.
void handleFileToObject(TUniversalCall &call) {
    const QFileInfo mask(LocalPathFromSetting(utf8ToWide(call.rest())));
    QDir folder = mask.dir();
    // "*.*" matches every name, as on Windows.
    const QString pattern = mask.fileName() == u"*.*" ? QStringLiteral("*") : mask.fileName();
    // Names come in name order and include hidden and system files; only the first is read.
    const QStringList names =
        folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (names.isEmpty())
        return;
    QFile file(folder.filePath(names.front()));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // The output uses the same "^A suffix, ^B URL-encoded bytes" layout that "+9D" reads back. No
    // match, or an unreadable file, gives no output.
    SetUniversalOutput("^A" + wideToUtf8(QFileInfo(names.front()).suffix()) + "^B" +
                       UrlEncodeTextMy(std::string_view(bytes.constData(),
                                                        static_cast<std::size_t>(bytes.size()))));
}

// Returns the item whose tag is n in decimal, or null when there is no second list or no such
// item.
const TValueList *secondItem(const TUniversalCall &call, int n) {
    const std::vector<TValueList> *second = call.secondValues();
    if (second == nullptr)
        return nullptr;
    for (const TValueList &item : *second)
        if (item.tag == std::to_string(n))
            return &item;
    return nullptr;
}

std::string firstFieldOfRecord(const TStringList &record) {
    return record.Count() > 4 ? record[4] : std::string();
}

// "-": n[^c][#k], values of item n of the second value list.
void handleSecondValues(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    const std::size_t caret = rest.find('^');
    const std::size_t hash = rest.find('#');
    // n ends at the first "^" or "#"; a code right before "#" or at the end is no code.
    const int n = StrToIntOrZero(rest.substr(0, std::min(caret, hash)));
    if (n < 1)
        return;
    const std::string code =
        caret != std::string_view::npos && caret + 1 < rest.size() && caret + 1 != hash
            ? std::string(1, rest[caret + 1])
            : std::string();
    int k = call.repeat;
    // k is reset because a failed parse may have changed it.
    if (hash == std::string_view::npos || !tryStrToInt(rest.substr(hash + 1), k))
        k = call.repeat;
    const TValueList *item = secondItem(call, n);
    if (item == nullptr) {
        // Without the item, a non-empty field -n means the values exist only on the server, so the
        // run is passed there.
        const int field = FindFieldOccurrence(call.record(), -n, 1);
        if (field >= 1 && !call.record()[field + 3].empty())
            call.needServer();
        return;
    }
    std::vector<std::string> values;
    std::vector<std::string> wholeTexts;
    for (const auto &line : item->lines) {
        TStringList record;
        WireTextToRecord(line.text, record);
        const std::string text = firstFieldOfRecord(record);
        const std::size_t bar = text.find('|');
        // Each value is the first field of the wire record, after its first "|" when there is one.
        values.push_back(bar == std::string::npos ? text : text.substr(bar + 1));
        wholeTexts.push_back(text);
    }
    // A non-zero k picks the k-th non-empty value. A k of 0 joins all values with no separator,
    // taking the subfield from each whole text.
    if (k != 0) {
        int seen = 0;
        for (const std::string &value : values)
            if (!value.empty() && ++seen == k) {
                SetUniversalOutput(code.empty() ? value : GetSubfieldMy(value, code));
                return;
            }
        return;
    }
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += code.empty() ? values[i] : GetSubfieldMy(wholeTexts[i], code);
    SetUniversalOutput(text);
}

// "_": n, "1" when the field -n qualifies for the repeat index.
void handleSecondQualifies(TUniversalCall &call) {
    const int n = StrToIntOrZero(call.rest());
    const std::vector<TValueList> *second = call.secondValues();
    if (second == nullptr || second->empty())
        return;
    const int field = FindFieldOccurrence(call.record(), -n, 1);
    if (field < 1)
        return;
    const std::string &text = call.record()[field + 3];
    if (text.empty())
        return;
    // The field -n begins with a number before ",". It qualifies when that number reaches the
    // repeat index, or always at repeat 0; for example, "3,..." qualifies for repeats 1 to 3.
    if (call.repeat == 0 || StrToIntOrZero(text.substr(0, text.find(','))) >= call.repeat)
        SetUniversalOutput("1");
}

// --- UMARCI ---

// Occurrence occ of the tag, empty when missing.
std::string umarciField(const TStringList &record, std::string_view tagText, int repeat) {
    // Repeat 0 reads the first occurrence.
    const int field = FindFieldOccurrence(record, StrToIntOrZero(tagText), std::max(repeat, 1));
    return field >= 1 ? record[field + 3] : std::string();
}

void umarciSubfield(const TStringList &record, std::string_view rest, int repeat) {
    const std::size_t hash = rest.find('#');
    if (hash == std::string_view::npos || hash + 1 >= rest.size())
        return;
    const char code = rest[hash + 1];
    // One character between the code and the number is skipped: in "200#a,2" the code is a and the
    // number is 2. The number takes at most five digits.
    std::size_t at = hash + 3;
    std::size_t end = at;
    while (end < rest.size() && end - at < 5 && rest[end] >= '0' && rest[end] <= '9')
        ++end;
    if (at >= rest.size() || end == at)
        FailUniversalFunction("UMARCI 1 needs a subfield number");
    const int n = StrToIntOrZero(rest.substr(at, end - at));
    const std::string field = umarciField(record, rest.substr(0, hash), repeat);
    int seen = 0;
    for (std::size_t k = field.find('^'); k != std::string::npos; k = field.find('^', k + 1)) {
        // Codes compare without regard to case, and the n-th matching subfield runs to the next
        // "^" or the end.
        if (k + 1 < field.size() && upperByte(field[k + 1]) == upperByte(code) && ++seen == n) {
            const std::size_t from = k + 2;
            SetUniversalOutput(field.substr(from, field.find('^', from) - from));
            return;
        }
    }
}

void umarciCount(const TStringList &record, std::string_view rest, int repeat) {
    const std::size_t hash = rest.find('#');
    if (hash == std::string_view::npos)
        return;
    const std::string wanted = UpperCaseUtf8(rest.substr(hash + 1));
    const std::string field = UpperCaseUtf8(umarciField(record, rest.substr(0, hash), repeat));
    int count = 0;
    // Matches do not overlap and ignore case, so "AA" in "AAA" counts once; an empty text counts
    // 0.
    if (!wanted.empty())
        for (std::size_t at = field.find(wanted); at != std::string::npos;
             at = field.find(wanted, at + wanted.size()))
            ++count;
    SetUniversalOutput(std::to_string(count));
}

void umarciPiece(const TStringList &record, std::string_view rest, int repeat) {
    const std::size_t hash = rest.find('#');
    const std::size_t second =
        hash == std::string_view::npos ? std::string_view::npos : rest.find('#', hash + 1);
    if (second == std::string_view::npos)
        return;
    const QString field = utf8ToWide(umarciField(record, rest.substr(0, hash), repeat));
    const int n = StrToIntOrZero(rest.substr(hash + 1, second - hash - 1));
    const QString text = utf8ToWide(rest.substr(second + 1));
    // An n below 1, or an empty separator, outputs the whole field.
    if (n < 1 || text.isEmpty()) {
        SetUniversalOutput(wideToUtf8(field));
        return;
    }
    QString part = field;
    // Piece n is the text after the (n-1)-th separator up to the next one. For "a-b-c" with "-",
    // piece 2 is "b", piece 3 is "c" and piece 4 gives nothing. Piece 1 of a field without the
    // separator also gives nothing.
    for (int i = 1; i < n; ++i) {
        const qsizetype at = part.indexOf(text, 0, Qt::CaseInsensitive);
        if (at < 0)
            return;
        part = part.mid(at + text.size());
    }
    const qsizetype at = part.indexOf(text, 0, Qt::CaseInsensitive);
    if (n == 1 && at < 0)
        return;
    SetUniversalOutput(wideToUtf8(at < 0 ? part : part.left(at)));
}

void umarciEmbedded(const TStringList &record, std::string_view rest, int repeat) {
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return;
    const std::string_view tail = rest.substr(slash + 1);
    const std::size_t caret = tail.find('^');
    // The embedded field starts at "^1" followed by its tag and runs to the next "^1" or the end.
    const std::string mark = "^1" + std::string(tail.substr(0, caret));
    const std::string field = umarciField(record, rest.substr(0, slash), repeat);
    const std::size_t at = field.find(mark);
    if (at == std::string::npos)
        return;
    const std::size_t from = at + mark.size();
    const std::string embedded = field.substr(from, field.find("^1", from) - from);
    if (caret == std::string_view::npos || caret + 1 >= tail.size()) {
        SetUniversalOutput(embedded);
        return;
    }
    const char code = tail[caret + 1];
    // The code is looked for as written first, then in upper case.
    std::size_t sub = embedded.find(std::string("^") + code);
    if (sub == std::string::npos)
        sub = embedded.find(std::string("^") + static_cast<char>(upperByte(code)));
    if (sub == std::string::npos)
        return;
    SetUniversalOutput(embedded.substr(sub + 2, embedded.find('^', sub + 2) - sub - 2));
}

void umarciPunctuation(const TStringList &record, std::string_view rest, int repeat) {
    // The tag is the first three characters of the argument.
    std::string field = umarciField(record, rest.substr(0, 3), repeat);
    const auto dropFirst = [&](std::size_t from, std::string_view what, std::size_t count) {
        const std::size_t at = field.find(what, from);
        if (at != std::string::npos)
            field.erase(at, count);
    };
    // For each of D, E, F and C (in either case), only the first subfield counts. Each pattern is
    // removed at its first match from that subfield on.
    for (const char code : {'D', 'E', 'F', 'C'}) {
        std::size_t pos = std::string::npos;
        for (std::size_t k = field.find('^'); k != std::string::npos && pos == std::string::npos;
             k = field.find('^', k + 1))
            if (k + 1 < field.size() && upperByte(field[k + 1]) == code)
                pos = k;
        if (pos == std::string::npos)
            continue;
        if (pos + 2 < field.size() && field[pos + 2] == '(')
            field.erase(pos + 2, 1);
        dropFirst(pos, ":^", 1);
        dropFirst(pos, ";^", 1);
        dropFirst(pos, ")^", 1);
        // " : ^" and " ; ^" lose their three leading characters, leaving "^".
        dropFirst(pos, " : ^", 3);
        dropFirst(pos, " ; ^", 3);
        // One trailing ")" is removed for each code found.
        if (!field.empty() && field.back() == ')')
            field.pop_back();
    }
    SetUniversalOutput(field);
}

} // namespace

int ExecUmarciFunction(TFormatRun &run, int repeat, std::string argument) {
    // The output is cleared first and -1 is always returned, so every result comes through the
    // output.
    SetUniversalOutput({});
    if (argument.empty())
        return -1;
    const std::string_view rest = std::string_view(argument).substr(1);
    const TStringList &record = run.record();
    switch (argument[0]) {
    case '0': {
        // The record is taken for editing only when some field holds the byte 0x1F; each such byte
        // in every field then becomes "^".
        bool any = false;
        for (int i = 4; i < record.Count() && !any; ++i)
            any = record[i].find('\x1F') != std::string::npos;
        if (!any)
            break;
        TStringList &target = run.editableRecord();
        for (int i = 4; i < target.Count(); ++i) {
            std::string text = target[i];
            std::replace(text.begin(), text.end(), '\x1F', '^');
            target.Put(i, text);
        }
        break;
    }
    case '1':
        umarciSubfield(record, rest, repeat);
        break;
    case '2':
        umarciCount(record, rest, repeat);
        break;
    case '3':
        umarciPiece(record, rest, repeat);
        break;
    case '4':
        umarciEmbedded(record, rest, repeat);
        break;
    case '5':
        umarciPunctuation(record, rest, repeat);
        break;
    default:
        break;
    }
    return -1;
}

void RegisterRecordUniversalCodes() {
    RegisterUniversalCode("A", handleValue, TUniversalCase::Ascii);
    RegisterUniversalCode("P", handleDistinctValues, TUniversalCase::Ascii);
    RegisterUniversalCode("1", handleElement, TUniversalCase::Utf8Buf);
    RegisterUniversalCode("M", handleSortOccurrences, TUniversalCase::Utf8);
    RegisterUniversalCode("0", handleRtfListing);
    RegisterUniversalCode("O", handleCopiesPerPlace);
    RegisterUniversalCode("Y", handleAvailablePerPlace);
    RegisterUniversalCode("Z", handleExpandGroups);
    RegisterUniversalCode("+E", handleFieldNumber);
    RegisterUniversalCode("+N", handleCountContaining);
    RegisterUniversalCode("+M", handleLinkKeys);
    RegisterUniversalCode("+9D", handleObjectToFile);
    RegisterUniversalCode("+9J", handleFileToObject);
    RegisterUniversalCode("-", handleSecondValues);
    RegisterUniversalCode("_", handleSecondQualifies);
}

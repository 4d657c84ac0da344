/*
 * Small parsers and builders behind the value-choice tools. They check an input-mode answer, split
 * a chosen text into values by its result format and find subfield marks. They also trim menus,
 * make values from files, read plugin and rubricator parameters, and build the rubricator tree's
 * lines, jumps and search expressions. The functions keep no state of their own.
 */
#include "worksheet/ValueToolLogic.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextEscapes.h"
#include "common/WordEndings.h"
#include "entry/ValueChoice.h"

#include <QString>

bool ReadModeAnswer(const std::string &answer, bool recordEditor, TModeAnswer &result) {
    result = TModeAnswer();
    if (!answer.empty() && answer[0] == '@') {
        result.Message = answer.substr(1);
        return false;
    }
    const std::size_t comma = answer.find(',');
    // The record editor takes the number only from before a ",": an answer
    // without one names no mode. The subfield editor reads it whole.
    std::string number;
    // Example: the record editor reads "3" as mode -1 and "3,x" as mode 3 with info "x"; the
    // subfield editor reads "3" as mode 3.
    if (comma != std::string::npos || !recordEditor)
        number = answer.substr(0, comma);
    if (!tryStrToInt(number, result.Mode))
        result.Mode = -1;
    if (comma != std::string::npos)
        result.Info = answer.substr(comma + 1);
    const int m = result.Mode;
    bool allowed = false;
    if (recordEditor)
        allowed = (m >= 1 && m <= 6) || m == 8 || (m >= 10 && m <= 16);
    else
        allowed = m >= 1 && m <= 16 && m != 5 && m != 7 && m != 9;
    // A refused mode gets the fixed 8-bit message followed by the number, -1 included.
    if (!allowed)
        result.Message = Utf8ToAnsiText("Недопустимый метод ввод - ") + std::to_string(m);
    return allowed;
}

std::vector<std::string> SplitByResultFormat(const std::string &text,
                                             const std::string &resultFormat) {
    std::vector<std::string> values;
    if (text.empty() || resultFormat.empty())
        return values;
    const char rule = resultFormat[0];
    const std::string arg = resultFormat.substr(1);
    // "D" reads the arg as "pre|post": pre "<", post ">" and "<a><b>" give "a" and "b". Post is
    // searched from the rest's start, so one found before the pre ends the split.
    if (rule == 'D') {
        const std::size_t bar = arg.find('|');
        const std::string pre = arg.substr(0, bar);
        const std::string post = bar == std::string::npos ? std::string() : arg.substr(bar + 1);
        std::string rest = text;
        while (!rest.empty()) {
            const std::size_t p = rest.find(pre);
            const std::size_t s = rest.find(post);
            if (p == std::string::npos || s == std::string::npos || s < p + pre.size())
                break;
            values.push_back(rest.substr(p + pre.size(), s - p - pre.size()));
            rest = rest.substr(s + post.size());
            // With both empty each search finds position 0 and the rest never shrinks, so the loop
            // stops after one empty value.
            if (post.empty() && pre.empty())
                break;
        }
    } else if (rule == 'L' && arg.size() > 2 && arg[0] == '^') {
        // The first two characters, mark and code, are skipped, and each later "^" with the code
        // after it separates values: "^aX^bY" gives "X" and "Y".
        std::string rest = text.size() > 2 ? text.substr(2) : std::string();
        for (;;) {
            const std::size_t caret = rest.find('^');
            values.push_back(rest.substr(0, caret));
            if (caret == std::string::npos)
                break;
            rest = caret + 2 <= rest.size() ? rest.substr(caret + 2) : std::string();
        }
    } else if (rule == 'L') {
        // Here the arg leads each value: with ";" the text ";a;b" gives "a" and "b", and a text
        // not starting with it gives none.
        if (arg.empty() || text.compare(0, arg.size(), arg) != 0)
            return values;
        std::string rest = text.substr(arg.size());
        for (;;) {
            const std::size_t at = rest.find(arg);
            values.push_back(rest.substr(0, at));
            if (at == std::string::npos)
                break;
            rest = rest.substr(at + arg.size());
        }
    } else if (rule == 'R') {
        // "R" puts the arg after each value, so "a;b;" gives "a", "b" and a last empty value; an
        // empty arg keeps the text whole.
        if (arg.empty()) {
            values.push_back(text);
            return values;
        }
        std::string rest = text;
        for (;;) {
            const std::size_t at = rest.find(arg);
            values.push_back(rest.substr(0, at));
            if (at == std::string::npos)
                break;
            rest = rest.substr(at + arg.size());
        }
    }
    return values;
}

std::vector<std::string> MemoOpeningLines(const std::string &text,
                                          const std::string &resultFormat) {
    if (text.empty())
        return {};
    if (resultFormat.empty())
        return {text};
    const std::vector<std::string> values = SplitByResultFormat(text, resultFormat);
    TStringList list;
    for (const std::string &value : values)
        list.Add(value);
    // A value whose lines would not join back to it opens whole.
    if (values.empty() || JoinChosenValues(resultFormat, list) != text)
        return {text};
    return values;
}

std::vector<int> SubfieldMarksBackward(const std::u16string &text) {
    std::vector<int> marks;
    // Starting at size - 2 keeps a "^" in the last place from counting, and after a mark the
    // character just before it is skipped; "^aX^bY" gives 3, then 0.
    for (int k = static_cast<int>(text.size()) - 2; k >= 0;) {
        if (text[static_cast<std::size_t>(k)] == u'^') {
            marks.push_back(k);
            k -= 2;
        } else {
            --k;
        }
    }
    return marks;
}

void CutMenuEnd(TStringList &lines) {
    for (int i = 0; i < lines.Count(); ++i) {
        // The first line of five asterisks or of the single \x1a character ends the menu: it and
        // every line after it go.
        if (lines[i] == "*****" || lines[i] == "\x1a") {
            while (lines.Count() > i)
                lines.Delete(lines.Count() - 1);
            return;
        }
    }
}

std::string BinaryValue(const std::string &extension, const std::string &bytes) {
    return "^A" + extension + "^B" + UrlEncodeText(bytes);
}

namespace {

std::string fillControls(std::string text) {
    // Every byte below 32 becomes kControlFill, so no break or other control character is left in
    // the value.
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 32)
            c = kControlFill;
    return text;
}

} // namespace

std::string TextFileValue(const std::string &content, bool multi) {
    TStringList lines;
    lines.SetText(content);
    std::string result;
    if (multi) {
        for (int i = 0; i < lines.Count(); ++i)
            result += fillControls(lines[i]) + "\r\n";
    } else {
        result = fillControls(lines.Text());
    }
    // The last two characters go: in the multi case the CR LF after the last line; an empty
    // content stays empty.
    result.resize(result.size() >= 2 ? result.size() - 2 : 0);
    return result;
}

TPluginParameter ParsePluginParameter(const std::string &parameter) {
    TPluginParameter p;
    const std::size_t first = parameter.find(',');
    // Example: "*lib,func,fmt,x" gives Register set, Library "lib", Function "func" and
    // InputFormat "fmt,x", since all after the second comma is the format.
    p.Library = parameter.substr(0, first);
    if (!p.Library.empty() && p.Library[0] == '*') {
        p.Register = true;
        p.Library.erase(0, 1);
    }
    if (first == std::string::npos)
        return p;
    const std::string rest = parameter.substr(first + 1);
    const std::size_t second = rest.find(',');
    // Without the second "," the function name is empty: no function is found.
    if (second == std::string::npos)
        return p;
    p.Function = rest.substr(0, second);
    p.InputFormat = rest.substr(second + 1);
    return p;
}

std::string RubItemCode(const std::string &text) {
    return text.substr(0, text.find(' '));
}

int RubItemLevel(const std::string &text) {
    // The blank's position counted from 1: codes of 2, 5 and 8 characters give 1, 2 and 3.
    const std::size_t blank = text.find(' ');
    return static_cast<int>(((blank == std::string::npos ? text.size() : blank) + 1) / 3);
}

TRubTreeLines RubTreeLines(int index, int count, const std::function<int(int)> &levelAt) {
    TRubTreeLines lines;
    const int level = levelAt(index);
    // f is the lowest level met so far: an item of a level below it is the
    // next sibling of an ancestor of that level.
    int f = level;
    // Example: levels 1, 2, 3, 3, 2, 1 at index 2: item 3 sets HasNext, item 4 adds 2, item 5 adds
    // 1 and stops; a same-level item after f has fallen is ignored as under another parent.
    for (int j = index + 1; j < count; ++j) {
        const int h = levelAt(j);
        if (h == level && f == level) {
            lines.HasNext = true;
            if (level <= 1)
                break;
        } else if (h < f) {
            lines.Continuing.push_back(h);
            f = h;
            if (h <= 1)
                break;
        }
    }
    return lines;
}

void RubricatorSettings(const std::string &parameter, std::string &database, std::string &prefix) {
    const std::size_t comma = parameter.find(',');
    database = parameter.substr(0, comma);
    prefix = comma == std::string::npos ? std::string() : parameter.substr(comma + 1);
    if (database.empty())
        database = "HELP";
    if (prefix.empty())
        prefix = "R=";
}

bool RubJumpApplies(const std::string &search) {
    // Length in UTF-16 units of the UTF-8 text; 2, 5, 8 and so on match the code lengths
    // RubItemLevel gives levels 1, 2 and 3.
    return QString::fromStdString(search).size() % 3 == 2;
}

int RubJumpScan(const std::vector<std::string> &codes, const std::string &search, bool &equal) {
    equal = false;
    if (codes.empty())
        return -1;
    const QString key = QString::fromStdString(search);
    // The scan stops at the first greater code, case ignored, so it finds the place only in codes
    // sorted that way: "01", "02", "05" give 1 for "03", -1 for "00", 2 for "09".
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int c = QString::compare(QString::fromStdString(codes[i]), key, Qt::CaseInsensitive);
        if (c == 0) {
            equal = true;
            return static_cast<int>(i);
        }
        if (c > 0)
            return static_cast<int>(i) - 1;
    }
    return static_cast<int>(codes.size()) - 1;
}

TSearchQuery RubFragmentExpression(const std::string &textUtf8, bool morphology) {
    // Words between blanks; a leading blank or two in a row give an empty
    // word, a trailing blank none.
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < textUtf8.size()) {
        const std::size_t blank = textUtf8.find(' ', start);
        if (blank == std::string::npos) {
            words.push_back(textUtf8.substr(start));
            break;
        }
        words.push_back(textUtf8.substr(start, blank - start));
        start = blank + 1;
    }
    TSearchQuery expression;
    for (const std::string &word : words) {
        // A look-up that only shows: what cannot stand in a term is left out.
        TSearchQuery term;
        if (morphology) {
            term = TSearchQuery::Lenient({}, word, TTermForm::Morphology);
        } else {
            const std::string ansi = Utf8ToAnsiText(word);
            // The Russian ending is cut from the 8-bit word, never more than its length; a stem
            // over 3 bytes is searched truncated, a shorter one exact.
            const std::string stem = ansi.substr(
                0, ansi.size() - static_cast<std::size_t>(std::min<int>(
                                     GetRussianEndingLength(ansi), static_cast<int>(ansi.size()))));
            term = TSearchQuery::Lenient({}, AnsiToUtf8Text(stem),
                                         stem.size() > 3 ? TTermForm::Truncated : TTermForm::Exact);
        }
        expression *= term;
    }
    return expression;
}

std::vector<std::string> RubHitFields(const TStringList &hit, int tag) {
    std::vector<std::string> fields;
    // The first three lines are skipped; each further line's object holds its tag, and matches
    // come in list order.
    for (int i = 3; i < hit.Count(); ++i)
        if (hit.Objects(i) == tag)
            fields.push_back(hit[i]);
    return fields;
}

std::string RubHitField(const TStringList &hit, int tag) {
    const std::vector<std::string> fields = RubHitFields(hit, tag);
    return fields.empty() ? std::string() : fields.front();
}

TSearchQuery RubSeeAlsoExpression(const TStringList &hit) {
    TSearchQuery expression;
    for (const std::string &reference : RubHitFields(hit, 20))
        expression += TSearchQuery::Lenient({}, reference);
    return expression;
}

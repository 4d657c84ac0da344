/*
 * Post-processes formatted output text that starts with "{" or "\" (RTF) or "</>" (HTML).
 * ApplyOutputPostPasses first turns "[[...]]" style marks into RTF or HTML codes, unless mark
 * removal is set. It then turns numbered marks into link placeholders. After that it runs the
 * flag-driven passes (RTF stripping, punctuation tidying, mark removal) on the text from the cell
 * mark on. Each pass clears its own flag in the shared formatter state.
 */
#include "format/OutputMarkup.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "format/Formatter.h"

#include <array>
#include <string_view>

namespace {

// A text holding this mark is left alone by ConvertTagsToRtf. ExpandOutputLinkMarks tests the text
// type after it, and the flag-driven passes start at it.
constexpr std::string_view kCellMark = "&&&&&";

// An empty auto entry followed by sixteen colours, so "[[cN]]" becomes \cfN and picks entry N of
// this table.
constexpr std::string_view kRtfColourTable =
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
    "\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;"
    "\\red255\\green255\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue128;"
    "\\red0\\green128\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;"
    "\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;"
    "\\red192\\green192\\blue192;}";

// Parallel to the RTF table: entry N gives the same colour as \cfN, and entry 0 repeats entry 1
// for the auto slot.
constexpr std::array<std::string_view, 17> kHtmlColours = {
    "#000000", "#000000", "#0000FF", "#00FFFF", "#00FF00", "#FF00FF",
    "#FF0000", "#FFFF00", "#FFFFFF", "#000080", "#008080", "#008000",
    "#800080", "#800000", "#808000", "#808080", "#C0C0C0"};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The replacement of one style mark; false when the mark is not one.
bool styleMark(std::string_view mark, bool html, std::string &out, bool &colour) {
    // mark is the text between "[[" and "]]".
    const bool closing = startsWith(mark, "/");
    // The mark is the text between "[[" and "]]". A leading "/" makes it a closing mark, and a
    // bare "[[/]]" or "[[]]" is not a style mark.
    const std::string_view body = mark.substr(closing ? 1 : 0);
    if (body.empty())
        return false;
    const char letter = body[0];
    // The digits after the letter: "c5" gives 5 and "s12" gives 12. Letters that take no number
    // ignore it.
    const long long n = StrToIntOrZero(body.substr(1));
    struct Simple {
        char letter;
        const char *rtfOn, *rtfOff, *htmlOn, *htmlOff;
    };
    static constexpr Simple simple[] = {
        {'b', "\\b ", "\\b0 ", "<b>", "</b>"},       {'i', "\\i ", "\\i0 ", "<i>", "</i>"},
        {'u', "\\ul ", "\\ul0 ", "<u>", "</u>"},     {'p', "\\up ", "\\up0 ", "<sup>", "</sup>"},
        {'d', "\\dn ", "\\dn0 ", "<sub>", "</sub>"},
    };
    for (const Simple &s : simple) {
        if (s.letter == letter) {
            out = html ? (closing ? s.htmlOff : s.htmlOn) : (closing ? s.rtfOff : s.rtfOn);
            return true;
        }
    }
    if (letter == 'c') {
        // A colour index outside 0..16 falls back to 0, so the array access stays in range.
        const int index = (n >= 0 && n <= 16) ? static_cast<int>(n) : 0;
        if (html)
            out = closing ? std::string("</font>")
                          : "<font style=\"color: " + std::string(kHtmlColours[index]) + "\">";
        else
            out = closing ? std::string("\\cf0 ") : "\\cf" + std::to_string(index) + " ";
        // html is the same for a whole pass, so the flag that asks for the colour table only
        // becomes true in RTF output.
        colour = !html;
        return true;
    }
    if (letter == 's') {
        if (html)
            out = closing ? std::string("</font>")
                          : "<font style=\"font-size: " + std::to_string(n) + "pt\">";
        else
            out = closing ? std::string("\\fs16 ") : "\\fs" + std::to_string(2 * n) + " ";
        return true;
    }
    // Unknown letters return false, and the caller then copies the mark as it stands.
    return false;
}

} // namespace

void ConvertTagsToRtf(std::string &output) {
    // Texts of four bytes or fewer, texts holding the cell mark and texts without "[[" come back
    // unchanged.
    if (output.size() <= 4 || output.find(kCellMark) != std::string::npos ||
        output.find("[[") == std::string::npos)
        return;
    const bool rtf = output[0] == '{' || output[0] == '\\';
    const bool html = startsWith(output, "</>");
    if (!rtf && !html)
        return;
    std::string result;
    result.reserve(output.size() + 64);
    bool colour = false;
    std::size_t pos = 0;
    while (pos < output.size()) {
        const std::size_t open = output.find("[[", pos);
        if (open == std::string::npos)
            break;
        const std::size_t close = output.find("]]", open + 2);
        // A "[[" with no later "]]" ends the scan, and everything from pos on is copied verbatim
        // below.
        if (close == std::string::npos)
            break;
        result.append(output, pos, open - pos);
        std::string replacement;
        const std::string_view mark(output.data() + open + 2, close - open - 2);
        if (styleMark(mark, html, replacement, colour))
            result += replacement;
        else
            result.append(output, open, close + 2 - open);
        pos = close + 2;
    }
    result.append(output, pos);
    // The table goes inside the RTF text's opening brace; an RTF fragment that
    // starts with a control word gets it in front instead, where it still is a
    // group and not text.
    if (colour)
        result.insert(result[0] == '{' ? 1 : 0, kRtfColourTable);
    output = std::move(result);
}

void ExpandOutputLinkMarks(std::string &output, const TStringList &record) {
    const std::size_t cell = output.find(kCellMark);
    const std::size_t start = cell == std::string::npos ? 0 : cell + kCellMark.size();
    const std::string_view from = std::string_view(output).substr(start);
    const bool rtf = startsWith(from, "{");
    const bool html = startsWith(from, "</>");
    if (!rtf && !html)
        return;
    // The record's MFN, used in every HTML link tag built below.
    const std::string mfn = std::to_string(GetRecordMfn(record));
    // Built anew rather than replaced in place, so that many marks cost linear
    // time; no inserted text can start a mark with what follows it.
    std::string result;
    result.reserve(output.size() + 64);
    std::size_t pos = 0;
    std::size_t search = start;
    for (;;) {
        const std::size_t open = output.find("[[", search);
        if (open == std::string::npos)
            break;
        const std::size_t close = output.find("]]", open + 2);
        if (close == std::string::npos)
            break;
        // Only marks whose content reads as a nonzero number are links. Others, such as "[[b]]",
        // stay, and the search moves past their "[[" so that a later mark can still be found.
        const int n = StrToIntOrZero(std::string_view(output).substr(open + 2, close - open - 2));
        if (n == 0) {
            search = open + 2;
            continue;
        }
        result.append(output, pos, open - pos);
        if (rtf)
            result += " ... ";
        else
            result += "<KVORN TYPE=\"1\" VALUE=\"," + mfn + "," + std::to_string(n) + "\">&nbsp;";
        pos = search = close + 2;
    }
    // pos moves only when a mark is replaced, so zero means nothing changed and the text is kept
    // as it is.
    if (pos == 0)
        return;
    result.append(output, pos);
    output = std::move(result);
}

// Braces are dropped, while \\, \{ and \} keep their second character. Any other control word is
// skipped up to a blank, which is eaten too, or up to a backslash, which starts the next word. For
// example, "\b Hello\b0 " becomes "Hello". A lone backslash at the end is dropped.
void StripRtfCodes(std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '{' || c == '}') {
            ++i;
        } else if (c != '\\') {
            out += c;
            ++i;
        } else if (i + 1 >= text.size()) {
            ++i;
        } else if (text[i + 1] == '\\' || text[i + 1] == '{' || text[i + 1] == '}') {
            out += text[i + 1];
            i += 2;
        } else {
            std::size_t end = text.find_first_of(" \\", i + 1);
            if (end == std::string::npos)
                end = text.size();
            else if (text[end] == ' ')
                ++end;
            i = end;
        }
    }
    text = std::move(out);
}

namespace {

// Removes every dot that directly follows the mark (the dot after an end of
// bold): the same as deleting "mark." repeatedly, in one pass.
std::string dropDotsAfter(std::string_view text, std::string_view mark) {
    // Each dot is tested against the text already written. The tail still ends with the mark after
    // a dot is dropped, so ".</b>.." loses both dots.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '.' && out.size() >= mark.size() &&
            std::string_view(out).substr(out.size() - mark.size()) == mark)
            continue;
        out += c;
    }
    return out;
}

} // namespace

void TidyPunctuation(std::string &text) {
    // Each step builds a new text in one pass; deletions never make new
    // matches for a step's own pattern, so this equals deleting repeatedly.
    text = dropDotsAfter(text, ".\\b0 ");
    text = dropDotsAfter(text, ".</b>");
    static constexpr std::string_view kSeparator = ". - ";
    static constexpr std::string_view kFollowers[] = {". - ", "\\par", "<br>", "\r"};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A ". - " is dropped when another ". - ", "\par", "<br>" or "\r" comes right after it.
        // Thus "A. - . - \par" becomes "A\par".
        if (std::string_view(text).substr(i, kSeparator.size()) == kSeparator) {
            const std::string_view next = std::string_view(text).substr(i + kSeparator.size());
            bool followed = false;
            for (const std::string_view f : kFollowers)
                followed = followed || startsWith(next, f);
            if (followed) {
                i += kSeparator.size();
                continue;
            }
        }
        out += text[i++];
    }
    // A run of dots: three stay; of any other length one of the first two goes
    // and the scan goes on after the other one.
    text.clear();
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] != '.') {
            text += out[i++];
            continue;
        }
        std::size_t run = i;
        while (run < out.size() && out[run] == '.')
            ++run;
        std::size_t dots = run - i;
        // Each loop turn writes one dot for two, until one or three are left, and those are kept.
        // So a run of 2 gives 1, 4 gives 2, 5 gives 4 and 6 gives 3.
        while (dots >= 2 && dots != 3) {
            text += '.';
            dots -= 2;
        }
        text.append(dots, '.');
        i = run;
    }
}

// Every "[[...]]" span is deleted with its content, and a "[[" with no later "]]" stays.
void RemoveLinkMarks(std::string &text) {
    // The leftmost "[[" never follows a "[", so removing a mark joins nothing
    // into a new one.
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = text.find("[[", pos);
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find("]]", open + 2);
        if (close == std::string::npos)
            break;
        out.append(text, pos, open - pos);
        pos = close + 2;
    }
    if (pos == 0)
        return;
    out.append(text, pos);
    text = std::move(out);
}

void ApplyOutputPostPasses(std::string &output, const TStringList &record) {
    TFormatterState &state = Formatter();
    if (!state.markRemovalFlag)
        ConvertTagsToRtf(output);
    ExpandOutputLinkMarks(output, record);
    if (!state.rtfStripFlag && !state.punctuationFlag && !state.markRemovalFlag)
        return;
    const std::size_t cell = output.find(kCellMark);
    // The passes work on the part from the cell mark on, mark included, so any text before it
    // keeps its RTF codes, dots and marks.
    const std::size_t start = cell == std::string::npos ? 0 : cell;
    std::string tail = output.substr(start);
    if (state.rtfStripFlag) {
        StripRtfCodes(tail);
        // These flags are cleared once used, so the next output gets a pass only if its flag is
        // set again.
        state.rtfStripFlag = false;
    }
    if (state.punctuationFlag) {
        TidyPunctuation(tail);
        state.punctuationFlag = false;
    }
    if (state.markRemovalFlag) {
        RemoveLinkMarks(tail);
        state.markRemovalFlag = false;
    }
    output.replace(start, std::string::npos, tail);
}

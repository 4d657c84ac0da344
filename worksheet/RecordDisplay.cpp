// The formatted display's logic.
#include "worksheet/RecordDisplay.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"

namespace {

bool startsWithNoCase(const std::string &text, std::string_view head) {
    if (text.size() < head.size())
        return false;
    for (std::size_t i = 0; i < head.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != head[i])
            return false;
    return true;
}

// The number before the first comma; -1 without a comma or a number.
int linkType(std::string_view text) {
    const std::size_t comma = text.find(',');
    int type = -1;
    // "3,x" gives 3, while "abc" and "x,1" give -1.
    if (comma == std::string_view::npos || !tryStrToInt(text.substr(0, comma), type))
        return -1;
    return type;
}

std::string takeField(std::string_view &rest) {
    const std::size_t comma = rest.find(',');
    // The field runs up to the first comma, and the rest starts after it. Without a comma the
    // whole text is taken and the rest becomes empty.
    std::string field(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return field;
}

} // namespace

std::string DisplayFormatName(const QString &item, bool lastItem) {
    // The last item always stands for "*"; the others give their text before the first blank.
    if (lastItem)
        return "*";
    return WideToAnsi(item.section(QLatin1Char(' '), 0, 0));
}

std::string DisplayFormatReference(const std::string &name) {
    return name == "*" ? std::string("@") : "@" + name;
}

TDisplayOutput DisplayOutputFromAnswer(const TStringList &answer) {
    TStringList lines = answer;
    // -9999 marks an empty answer or a non-numeric first line. Any nonzero code appends an error
    // line: ["5","x"] becomes ["x","***Format error 5"].
    int code = -9999;
    if (!lines.IsEmpty()) {
        if (!tryStrToInt(lines[0], code))
            code = -9999;
        lines.Delete(0);
    }
    if (code != 0)
        lines.Append("***Format error " + std::to_string(code));
    TDisplayOutput out;
    // RTF is recognised only by a "{" at the start of the first remaining line.
    out.rtf = !lines.IsEmpty() && !lines[0].empty() && lines[0][0] == '{';
    std::string joined;
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0)
            joined += "\r\n";
        joined += lines[i];
    }
    out.text = utf8ToWide(joined);
    return out;
}

TViewerNavigation RouteDisplayNavigation(const std::string &address, const std::string &currentDb) {
    static constexpr std::string_view kKvorn = "KVORN:";
    // A rich link's text travels framed in double quotes, as the record viewer frames it.
    static constexpr char kRichLinkFrame = '"';
    // An address containing "?" skips this branch and goes to RouteViewerNavigation.
    if (startsWithNoCase(address, kKvorn) && address.find('?') == std::string::npos) {
        const std::string_view afterScheme = std::string_view(address).substr(kKvorn.size());
        // The type is read before decoding. A -1 (no comma or no number) also counts as at most 2,
        // so it becomes a rich link.
        const int type = linkType(afterScheme);
        // The library's decoding: "+" is a blank (the record viewer drops it).
        const std::string decoded = UrlDecodeText(afterScheme);
        if (type <= 2)
            return {TViewerNavigation::RichLink, kRichLinkFrame + decoded + kRichLinkFrame, {}};
        if (type == 3) {
            // 3, path code, database, file: an empty database is the current one.
            const std::size_t firstComma = decoded.find(',');
            // Fewer than two commas in the decoded text cancel the navigation.
            if (decoded.find(',', firstComma + 1) == std::string::npos)
                return {TViewerNavigation::Cancel, {}, {}};
            std::string_view rest = decoded;
            takeField(rest);
            const std::string pathCode = takeField(rest);
            std::string database = takeField(rest);
            const int path = StrToIntOrZero(pathCode);
            // Path codes 0 and 1 keep an empty database; any other code takes the current one,
            // converted to UTF-8.
            if (database.empty() && path != 0 && path != 1)
                database = AnsiToUtf8Text(currentDb);
            const std::string command = "3," + pathCode + "," + database + "," + std::string(rest);
            // The command is rebuilt in ANSI for the cache lookup, and an empty file name cancels.
            const QString file = ViewerCachedFile(Utf8ToAnsiText(command));
            if (file.isEmpty())
                return {TViewerNavigation::Cancel, {}, {}};
            return {TViewerNavigation::ShowFile, {}, file};
        }
    }
    // The record viewer's rule with links opened outside: "KVORNFILE:" and
    // other addresses go to the desktop.
    return RouteViewerNavigation(address, true);
}

TDisplayLink ParseDisplayLink(const std::string &link) {
    TDisplayLink out;
    if (link.empty())
        return out;
    std::string text = link.substr(1);
    // The first character is the frame, and the text runs up to its next occurrence: "|0,a.txt|x"
    // gives "0,a.txt".
    text = text.substr(0, text.find(link[0]));
    const bool query = !text.empty() && text[0] == '?';
    const std::size_t comma = text.find(',');
    // A link with no comma that is not a query comes back default-constructed.
    if (comma == std::string::npos && !query)
        return out;
    int type = 0;
    // A type that is not a number counts as 0.
    if (comma != std::string::npos && !tryStrToInt(std::string_view(text).substr(0, comma), type))
        type = 0;
    // Queries and types above 2 are handed back as "KVORN:" addresses for RouteDisplayNavigation.
    if (query || type > 2) {
        out.kind = TDisplayLink::Navigator;
        out.address = "KVORN:" + text;
        return out;
    }
    if (type < 0)
        return out;
    std::string rest = text.substr(comma + 1);
    // A leading "@" field is dropped up to its comma, and then one leading comma: "@x,a.txt" and
    // ",a.txt" both give "a.txt".
    if (!rest.empty() && rest[0] == '@') {
        const std::size_t next = rest.find(',');
        rest = next == std::string::npos ? std::string() : rest.substr(next + 1);
    }
    if (!rest.empty() && rest[0] == ',')
        rest.erase(0, 1);
    switch (type) {
    case 0:
        out.kind = TDisplayLink::Open;
        out.address = rest;
        break;
    // "DB,BRIEF,K=A" gives database DB, format BRIEF and term "K=A", while "DB,K=A" has no format.
    // A term containing a comma would be split at it.
    case 1: {
        // database "," format "," term, or database "," term
        out.kind = TDisplayLink::Record;
        std::string_view fields = rest;
        out.database = takeField(fields);
        const std::size_t formatEnd = fields.find(',');
        if (formatEnd != std::string_view::npos) {
            out.format = UpperCaseUtf8(fields.substr(0, formatEnd));
            fields.remove_prefix(formatEnd + 1);
        }
        out.term = std::string(fields);
        break;
    }
    // Only type 2 reaches this point, since types above 2 and negative types returned earlier.
    default:
        out.kind = TDisplayLink::NotHere;
        break;
    }
    return out;
}

bool IsDisplayWordChar(QChar c, const std::bitset<256> &alphabet) {
    // Characters above 255 always count as word characters; the others follow their bit in
    // alphabet.
    return c.unicode() > 255 || alphabet.test(c.unicode());
}

QString DisplayWordAt(const QString &text, int position, const std::bitset<256> &alphabet) {
    if (position < 0 || position >= text.size() || !IsDisplayWordChar(text[position], alphabet))
        return {};
    int from = position, to = position;
    // The word grows in both directions from position while the characters are word characters.
    while (from > 0 && IsDisplayWordChar(text[from - 1], alphabet))
        --from;
    while (to + 1 < text.size() && IsDisplayWordChar(text[to + 1], alphabet))
        ++to;
    return text.mid(from, to - from + 1);
}

bool FindWordInRecord(const TStringList &record, const QString &word,
                      const std::bitset<256> &alphabet, TWordPlace &place) {
    const QString wanted = word.toUpper();
    if (wanted.isEmpty())
        return false;
    const int fields = GetFieldCount(record);
    for (int n = 1; n <= fields; ++n) {
        const QString text = utf8ToWide(GetFieldValue(record, n, "")).toUpper();
        // Every hit is tested, so a hit that fails the boundary test does not stop the search; the
        // comparison ignores case because both sides are upper-cased.
        for (qsizetype at = text.indexOf(wanted); at >= 0; at = text.indexOf(wanted, at + 1)) {
            // A hit also counts as starting a word when the character two places back is "^".
            const bool startOk = at == 0 || !IsDisplayWordChar(text[at - 1], alphabet) ||
                                 (at >= 2 && text[at - 2] == u'^');
            const qsizetype end = at + wanted.size();
            const bool endOk = end == text.size() || !IsDisplayWordChar(text[end], alphabet);
            if (!startOk || !endOk)
                continue;
            const int tag = GetFieldTag(record, n);
            int occurrence = 1;
            // The occurrence number counts the earlier fields with the same tag.
            for (int k = 1; k < n; ++k)
                if (GetFieldTag(record, k) == tag)
                    ++occurrence;
            // The position is 1-based: a hit at index 0 gives 1.
            place = {tag, occurrence, static_cast<int>(at) + 1};
            return true;
        }
    }
    return false;
}

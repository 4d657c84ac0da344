/*
 * Turns a navigator address into a flat list of named parameters and sorts the addresses the
 * browser meets into routes. ParseNavigatorLink reads the comma fields before "?", whose meaning
 * depends on the command number, then the query's name=value pairs and the fields of a multipart
 * POST body, all into one TNavigatorParams. Names may repeat; GetNavigatorParam returns the first
 * match, compared without case.
 */
#include "viewer/NavigatorLink.h"

#include "common/Codecs.h"
#include "common/StringList.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"

namespace {

// The text up to the first comma; rest gets what follows it (empty without a comma).
std::string_view takeField(std::string_view &rest) {
    // For "3,1,,a.txt" this returns "3" and leaves "1,,a.txt"; a field with no comma after it
    // takes all of rest.
    const std::size_t comma = rest.find(',');
    const std::string_view field = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return field;
}

// A whole number of 0 or more; -1 for anything else.
int fieldNumber(std::string_view text) {
    int value = 0;
    // Empty text is refused before conversion, so a missing field reads as -1, not 0.
    if (text.empty() || !tryStrToInt(text, value) || value < 0)
        return -1;
    return value;
}

} // namespace

void TNavigatorParams::Add(std::string name, std::string value) {
    items_.emplace_back(std::move(name), std::move(value));
}

std::string TNavigatorParams::GetNavigatorParam(std::string_view name) const {
    for (const auto &[n, v] : items_)
        if (compareTextCp1251(n, name) == 0)
            return v;
    return {};
}

// The n-th item, counting from 1, whose name contains part. With names "AND_TERM" and "OR_TERM",
// part "TERM" and n 2, value is OR_TERM's and prefix is "OR_". An n of 0 or less never matches.
bool TNavigatorParams::GetNavigatorParamGroup(std::string_view part, int n, std::string &value,
                                              std::string &prefix) const {
    value.clear();
    prefix.clear();
    int found = 0;
    for (const auto &[name, v] : items_) {
        const std::size_t at = name.find(part);
        if (at == std::string::npos || ++found != n)
            continue;
        value = v;
        prefix = name.substr(0, at);
        return true;
    }
    return false;
}

void ParseNavigatorLink(std::string_view address, std::string_view postBody,
                        const std::string &currentDb, const TNavigatorSettings &settings,
                        TNavigatorParams &params) {
    params.Clear();
    const std::size_t question = address.find('?');
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : address.substr(question + 1);
    const std::string head = UrlDecodeTextMy(address.substr(0, question));
    // Skips six characters, the length of "KVORN:".
    std::string_view rest = std::string_view(head).substr(std::min<std::size_t>(6, head.size()));

    const std::string dbName = settings.Name("DBNAME");
    const int command = fieldNumber(takeField(rest));
    if (command >= 0)
        params.Add(settings.Name("COMMAND"), std::to_string(command));
    if (command == 0) {
        // The second field is dropped, and the rest stays whole as the URL, so commas in it
        // survive.
        takeField(rest);
        if (!rest.empty())
            params.Add(settings.Name("URL"), std::string(rest));
    } else if (command == 3) {
        const int path = fieldNumber(takeField(rest));
        if (path >= 0)
            params.Add(settings.Name("PATH"), std::to_string(path));
        if (path == 0 || path == 1) {
            // Paths 0 and 1 drop the database field and store an empty one.
            takeField(rest);
            params.Add(dbName, "");
            params.Add(settings.Name("FILENAME"), std::string(rest));
        } else if (path == 2 || path == 3 || path == 10 || path == 11 || path == 12) {
            const std::string_view db = takeField(rest);
            params.Add(dbName, db.empty() ? currentDb : std::string(db));
            // Path 12 keeps the whole rest, commas included, as the file name; the other paths
            // take only the next field.
            params.Add(settings.Name("FILENAME"), std::string(path == 12 ? rest : takeField(rest)));
        }
    } else {
        // The field after the command is dropped; "5,x,DB,FMT,A,B" gives database "DB", format
        // "FMT" and key "A,B".
        takeField(rest);
        const std::string_view db = takeField(rest);
        const std::string_view format = takeField(rest);
        if (!db.empty())
            params.Add(dbName, std::string(db));
        if (!format.empty())
            params.Add(settings.Name("PFTNAME"), std::string(format));
        if (!rest.empty())
            params.Add(settings.Name("KEY"), std::string(rest));
    }

    if (!query.empty()) {
        std::string text(query);
        // Splitting before decoding keeps an escaped "%26" inside its value instead of starting a
        // new pair.
        for (char &c : text)
            if (c == '&')
                c = '\n';
        TStringList lines;
        lines.SetText(UrlDecodeTextMy(text));
        for (const auto &line : lines) {
            const std::size_t eq = line.text.find('=');
            // A line without "=" is dropped; a value may itself hold "=".
            if (eq != std::string::npos)
                params.Add(line.text.substr(0, eq), line.text.substr(eq + 1));
        }
    }

    // A multipart form body: per field a boundary line, the header naming the
    // field, an empty line and the value.
    if (!postBody.empty()) {
        TStringList lines;
        lines.SetText(postBody);
        // A trailing group of fewer than four lines is ignored.
        for (int i = 0; i + 4 <= lines.Count(); i += 4) {
            const std::string &header = lines[i + 1];
            const std::size_t at = header.find("name=");
            if (at == std::string::npos || header.size() < at + 7)
                continue;
            // Takes the text after name=" up to the header's last character; a header ending
            // name="KEY" gives KEY.
            params.Add(header.substr(at + 6, header.size() - 1 - (at + 6)), lines[i + 3]);
        }
    }
}

bool IsKvornAddress(std::string_view address) {
    return startsWithNoCase(address, "KVORN:");
}

TNavigationRoute RouteNavigation(std::string_view address, std::string *localPath) {
    if (startsWithNoCase(address, "KVORNFILE:")) {
        // Ten characters, the length of "KVORNFILE:".
        if (localPath)
            *localPath = std::string(address.substr(10));
        return TNavigationRoute::LocalFile;
    }
    if (address == "about:blank")
        return TNavigationRoute::Pass;
    if (address == "about:blank#")
        return TNavigationRoute::PostProcess;
    return IsKvornAddress(address) ? TNavigationRoute::Command : TNavigationRoute::Ordinary;
}

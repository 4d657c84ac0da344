/*
 * Reads and rewrites menu files kept as string lists whose even lines are codes and odd lines
 * their explanations. The readers cut the lines where a TMenuEnd says the menu ends, and each of
 * the three writers adds one code and explanation pair by its own rule about the end line,
 * returning what it did. The file also builds server references and file names for menus, and
 * turns tab-indented tree menus into nodes with parent indexes and levels.
 */
#include "common/MenuFiles.h"

#include "common/Codecs.h"

namespace {

constexpr std::string_view kEofMark = "\x1A";

// The code-line endings look only at even indexes, so an explanation line that starts with "*"
// never ends the menu.
bool endsHere(const TStringList &lines, int i, TMenuEnd end) {
    const std::string &line = lines[i];
    switch (end) {
    case TMenuEnd::EndLine:
        return line == kMenuEndLine;
    case TMenuEnd::EndLineOrEofMark:
        return line == kMenuEndLine || line == kEofMark;
    case TMenuEnd::CodeLineMarker:
        return i % 2 == 0 && line.starts_with(kMenuEndLine);
    case TMenuEnd::CodeLineStar:
        return i % 2 == 0 && (line.empty() || line[0] == '*');
    }
    return false;
}

// A prefix test without regard to case in code page 1251; the reformat writer uses it to find the
// code at the start of any line.
bool beginsWithNoCase(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() &&
           compareTextCp1251(line.substr(0, prefix.size()), prefix) == 0;
}

} // namespace

TStringList MenuLinesBeforeEnd(const TStringList &lines, TMenuEnd end) {
    TStringList cut;
    cut.Reserve(lines.Count());
    // Lines are copied together with their objects up to the first ending line; with no ending,
    // the whole list is copied.
    for (int i = 0; i < lines.Count() && !endsHere(lines, i, end); ++i)
        cut.AddObject(lines[i], lines.Objects(i));
    return cut;
}

TStringList MenuPairs(const TStringList &lines, TMenuEnd end) {
    TStringList pairs = MenuLinesBeforeEnd(lines, end);
    // Example: codes A and B with only A's explanation make three lines, so the trailing B is
    // dropped and one pair is left.
    if (pairs.Count() % 2 != 0)
        pairs.Delete(pairs.Count() - 1);
    return pairs;
}

TStringList ReferenceMenuPairs(const TStringList &lines) {
    TStringList pairs;
    for (int i = 0; i < lines.Count(); i += 2) {
        if (lines[i] == kMenuEndLine)
            continue;
        pairs.Append(lines[i]);
        pairs.Append(i + 1 < lines.Count() ? lines[i + 1] : std::string());
    }
    return pairs;
}

TStringList ReferenceMenuLines(const TStringList &pairs) {
    TStringList lines;
    bool anyText = false;
    for (const auto &line : pairs) {
        // A list of blank rows gives no lines at all, not blank pairs.
        anyText = anyText || !line.text.empty();
        lines.Append(line.text);
    }
    if (lines.Count() % 2 != 0)
        lines.Append({});
    if (!anyText)
        lines.Clear();
    return lines;
}

int FindMenuCode(const TStringList &lines, std::string_view code, bool stopAtEndLine) {
    // Only even indexes are compared, so an explanation equal to the code never counts as a match.
    for (int i = 0; i < lines.Count(); i += 2) {
        if (stopAtEndLine && lines[i] == kMenuEndLine)
            return -1;
        if (compareTextCp1251(lines[i], code) == 0)
            return i;
    }
    return -1;
}

TMenuAddResult AddMenuPairKeepingEnd(TStringList &lines, const std::string &code,
                                     const std::string &text) {
    if (lines.IsEmpty()) {
        lines.Append(code);
        lines.Append(text);
        return TMenuAddResult::Created;
    }
    if (FindMenuCode(lines, code) >= 0)
        return TMenuAddResult::Unchanged;
    int at = lines.Count();
    if (lines[at - 1] == kMenuEndLine)
        --at;
    lines.Insert(at, code);
    lines.Insert(at + 1, text);
    return TMenuAddResult::Extended;
}

TMenuAddResult AddMenuPairToImportList(TStringList &lines, const std::string &code,
                                       const std::string &text) {
    if (FindMenuCode(lines, code, true) >= 0)
        return TMenuAddResult::Unchanged;
    // The end line is taken off before appending and put back afterwards, so it stays last; an end
    // line anywhere else is left where it is.
    const bool hadEnd = !lines.IsEmpty() && lines[lines.Count() - 1] == kMenuEndLine;
    if (hadEnd)
        lines.Delete(lines.Count() - 1);
    lines.Append(code);
    lines.Append(text);
    if (hadEnd)
        lines.Append(std::string(kMenuEndLine));
    return TMenuAddResult::Extended;
}

TMenuAddResult AddMenuPairWithEndLine(TStringList &lines, const std::string &code,
                                      const std::string &text) {
    if (lines.IsEmpty())
        return TMenuAddResult::Unchanged;
    // Codes and explanations alike are checked, so an explanation that begins with the code also
    // stops the add.
    for (const auto &line : lines)
        if (beginsWithNoCase(line.text, code))
            return TMenuAddResult::Unchanged;
    const int last = lines.Count() - 1;
    // The second branch handles a file whose end marker is followed by one more line; both lines
    // go before the new pair and a fresh end line are appended.
    if (lines[last].starts_with(kMenuEndLine)) {
        lines.Delete(last);
    } else if (last > 0 && lines[last - 1].starts_with(kMenuEndLine)) {
        lines.Delete(last);
        lines.Delete(last - 1);
    }
    lines.Append(code);
    lines.Append(text);
    lines.Append(std::string(kMenuEndLine));
    return TMenuAddResult::Extended;
}

std::string TMenuFileReference::Reference() const {
    return pathCode + '.' + database + '.' + name;
}

TMenuFileReference MenuFileReference(const std::string &database, std::string_view nameSpec) {
    // A spec without a backslash keeps the database folder ("10") and is the name as a whole.
    TMenuFileReference reference{"10", database, std::string(nameSpec)};
    const std::size_t slash = nameSpec.find('\\');
    if (slash == std::string_view::npos)
        return reference;
    reference.name = std::string(nameSpec.substr(0, slash));
    // Only the part between the first and any second backslash is upper-cased and tested; for
    // example "codes\sys\x" gives path "0", no database and the name "codes".
    std::string folder = asciiUpperCase(nameSpec.substr(slash + 1));
    folder = folder.substr(0, folder.find('\\'));
    if (folder.find("SYS") != std::string::npos) {
        reference.pathCode = "0";
        reference.database.clear();
    }
    return reference;
}

std::string MenuFileName(std::string_view name) {
    std::string file(name);
    // Any dot, even inside the name, counts as an extension: "list" becomes "list.mnu" but "a.b"
    // stays as it is.
    if (file.find('.') == std::string::npos)
        file += ".mnu";
    return file;
}

bool ParseTreeMenu(const TStringList &lines, std::vector<TTreeMenuNode> &nodes,
                   std::string &error) {
    nodes.clear();
    error.clear();
    // The depth of each line as written: a line is measured against the line
    // before it, not against the level its node got.
    std::vector<int> depths;
    for (const auto &line : lines) {
        const std::string &text = line.text;
        const std::size_t depthEnd = text.find_first_not_of("\t ");
        // Tabs and blanks count one each; a line of blanks alone has its full length as depth and
        // empty text.
        const int depth = static_cast<int>(depthEnd == std::string::npos ? text.size() : depthEnd);
        TTreeMenuNode node;
        node.text = depthEnd == std::string::npos ? std::string() : text.substr(depthEnd);
        if (!nodes.empty()) {
            const int previous = static_cast<int>(nodes.size()) - 1;
            const int previousDepth = depths.back();
            // Example: depths 0, 1, 3 stop at the third line because 3 exceeds 1 + 1; the two
            // nodes already pushed stay in the vector.
            if (depth > previousDepth + 1) {
                error =
                    "Invalid level (" + std::to_string(depth) + ") for item \"" + node.text + "\"";
                return false;
            }
            if (depth == previousDepth + 1) {
                node.parent = previous;
            } else {
                // A sibling of the line before, or of its ancestor at that depth.
                int sibling = previous;
                // Example: depths 0, 1, 2, 1 climb from node 2 to node 1, whose depth is no longer
                // deeper, so the last line takes node 1's parent, node 0.
                while (depths[static_cast<std::size_t>(sibling)] > depth &&
                       nodes[static_cast<std::size_t>(sibling)].parent >= 0)
                    sibling = nodes[static_cast<std::size_t>(sibling)].parent;
                node.parent = nodes[static_cast<std::size_t>(sibling)].parent;
            }
            // The level comes from the parent and not from the written depth, so a first line
            // written deep still has level 0 and its children level 1.
            node.level =
                node.parent < 0 ? 0 : nodes[static_cast<std::size_t>(node.parent)].level + 1;
        }
        depths.push_back(depth);
        nodes.push_back(std::move(node));
    }
    return true;
}

std::string TreeMenuNodeValue(std::string_view text, std::string_view delimiter) {
    if (delimiter.empty())
        return std::string(text);
    // When the delimiter is absent, find gives npos and substr keeps the whole text.
    return std::string(text.substr(0, text.find(delimiter)));
}

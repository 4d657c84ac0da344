/*
 * Keeps an ini as its raw list of text lines and answers every query by parsing those lines again,
 * with no index of sections or keys. sectionBlocks finds the line ranges under each matching
 * header, findKey searches them, and the readers and writers build on both. Each write edits
 * lines_ in place and then calls UpdateFile.
 */
#include "IniFile.h"

#include "Codecs.h"
#include "TextUtils.h"

namespace {

// Only spaces and tabs count as blanks; any other character, such as a stray CR, stays part of the
// text.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// "[name]" (blanks allowed around it and around the name).
bool parseSection(std::string_view line, std::string_view &name) {
    line = trimBlanks(line);
    if (line.empty() || line.front() != '[')
        return false;
    // Only the first "]" closes the name and the rest of the line is ignored, so "[Main] x" names
    // Main and "[]" gives an empty name.
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    name = trimBlanks(line.substr(1, close - 1));
    return true;
}

// "key=value"; comment lines (";") and lines without "=" are not keys.
bool parseKey(std::string_view line, std::string_view &key, std::string_view &value) {
    const std::string_view trimmed = trimBlanks(line);
    // Comments and header lines are rejected before the "=" search, so "[a=b]" is never taken as a
    // key.
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[')
        return false;
    // The split is at the first "=", so a value may hold "=": "a = b=c" gives key "a" and value
    // "b=c"; "=x" gives an empty key.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = trimBlanks(line.substr(0, eq));
    value = trimBlanks(line.substr(eq + 1));
    return true;
}

std::string joined(std::string_view a, std::string_view b, std::string_view c) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}

} // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
    lines_.LoadFromFile(fileName_);
}

void TIniFile::SetStrings(const TStringList &lines) {
    lines_.Clear();
    for (const auto &item : lines)
        lines_.Append(item.text);
}

void TIniFile::GetStrings(TStringList &lines) const {
    lines.Clear();
    for (const auto &item : lines_)
        lines.Append(item.text);
}

std::vector<std::pair<int, int>> TIniFile::sectionBlocks(std::string_view section) const {
    std::vector<std::pair<int, int>> blocks;
    const int count = lines_.Count();
    for (int i = 0; i < count; ++i) {
        std::string_view name;
        if (!parseSection(lines_[i], name) || !sameName(name, section))
            continue;
        // A block runs from the line after its header up to, not including, the next header of any
        // name, or to the end.
        int end = i + 1;
        while (end < count && !parseSection(lines_[end], name))
            ++end;
        blocks.emplace_back(i + 1, end);
        // The loop resumes at that next header, which may open another block of the same section:
        // "[A]", "x=1", "[B]", "[A]", "y=2" give blocks (1,2) and (4,5).
        i = end - 1;
    }
    return blocks;
}

int TIniFile::findKey(std::string_view section, std::string_view key) const {
    // Blocks and lines are searched in file order and the first match wins, so a repeated key
    // hides its later copies.
    for (const auto &[begin, end] : sectionBlocks(section))
        for (int i = begin; i < end; ++i) {
            std::string_view k, v;
            if (parseKey(lines_[i], k, v) && sameName(k, key))
                return i;
        }
    return -1;
}

bool TIniFile::SectionExists(std::string_view section) const {
    return !sectionBlocks(section).empty();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return findKey(section, key) >= 0;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    const int i = findKey(section, key);
    if (i < 0)
        return std::string(defaultValue);
    std::string_view k, v;
    parseKey(lines_[i], k, v);
    return std::string(v);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    // An absent key reads as "", which tryStrToInt rejects, so absence and a non-number both give
    // the default, while "0" gives 0.
    const std::string text = ReadString(section, key, "");
    int value = 0;
    return tryStrToInt(text, value) ? value : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // A missing or unreadable value returns the default unchanged; "2" or "-1" read as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::ReadSections(TStringList &names) const {
    names.Clear();
    for (const auto &item : lines_) {
        std::string_view name;
        // A name met again in a later header is skipped, keeping the spelling of its first header.
        if (parseSection(item.text, name) && names.IndexOf(name) < 0)
            names.Append(std::string(name));
    }
}

void TIniFile::ReadSection(std::string_view section, TStringList &keys) const {
    keys.Clear();
    for (const auto &[begin, end] : sectionBlocks(section))
        for (int i = begin; i < end; ++i) {
            std::string_view k, v;
            if (parseKey(lines_[i], k, v))
                keys.Append(std::string(k));
        }
}

void TIniFile::ReadSectionValues(std::string_view section, TStringList &values) const {
    values.Clear();
    for (const auto &[begin, end] : sectionBlocks(section))
        for (int i = begin; i < end; ++i) {
            std::string_view k, v;
            if (parseKey(lines_[i], k, v))
                values.Append(joined(k, "=", v));
        }
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const int at = findKey(section, key);
    if (at >= 0) {
        std::string_view k, v;
        // The key keeps its spelling from the file; only the value changes, and blanks around "="
        // are dropped.
        parseKey(lines_[at], k, v);
        lines_.Put(at, joined(k, "=", value));
        return UpdateFile();
    }
    std::string line = joined(key, "=", value);
    const auto blocks = sectionBlocks(section);
    // A missing section is appended at the end, spelled as the caller passed it.
    if (blocks.empty()) {
        lines_.Append(joined("[", section, "]"));
        lines_.Append(std::move(line));
        return UpdateFile();
    }
    // After the last key of the first block, so that blank lines and comments
    // that close the block stay where they are.
    auto [begin, end] = blocks.front();
    int insertAt = begin;
    // For block (1,4) holding "a=1", "" and ";end", insertAt ends at 2; a block with no keys gets
    // the line right after its header.
    for (int i = begin; i < end; ++i) {
        std::string_view k, v;
        if (parseKey(lines_[i], k, v))
            insertAt = i + 1;
    }
    lines_.Insert(insertAt, std::move(line));
    return UpdateFile();
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    const int at = findKey(section, key);
    // An absent key counts as success and nothing is saved.
    if (at < 0)
        return true;
    lines_.Delete(at);
    return UpdateFile();
}

bool TIniFile::EraseSection(std::string_view section) {
    const auto blocks = sectionBlocks(section);
    if (blocks.empty())
        return true;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        for (int i = it->second - 1; i >= it->first - 1; --i)
            lines_.Delete(i);
    return UpdateFile();
}

bool TIniFile::UpdateFile() const {
    // An empty file name marks an in-memory ini, which reports success without saving.
    return fileName_.empty() || lines_.SaveToFile(fileName_);
}

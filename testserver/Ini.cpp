/*
 * Keeps an ini as a vector of named sections whose entries are the lines as written. setLines
 * builds it and lines writes it back. value and setValue look up sections and keys by name without
 * regard to case, through find and indexOfKey. merge applies every key=value line of another
 * IniText through setValue. After setLines, section 0 is the nameless one for lines before the
 * first header.
 */
#include "Ini.h"

#include "common/Codecs.h"

namespace kvts {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return asciiUpperCase(a) == asciiUpperCase(b);
}

// Trims only spaces and tabs; an all-blank text gives an empty string.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool isSectionLine(std::string_view line, std::string &name) {
    const std::string t = trimmed(line);
    // "[ Main ]" gives "Main"; "[]" gives an empty name, which find matches to the nameless
    // section.
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    name = trimmed(std::string_view(t).substr(1, t.size() - 2));
    return true;
}

int indexOfKey(const TStringList &entries, std::string_view key) {
    for (int i = 0; i < entries.Count(); ++i) {
        const std::string &line = entries[i];
        const auto eq = line.find('=');
        // Matches the first line whose text before its first "=", trimmed, has the key's name;
        // lines without "=" never match, and no match gives -1.
        if (eq != std::string::npos && sameName(trimmed(std::string_view(line).substr(0, eq)), key))
            return i;
    }
    return -1;
}

} // namespace

void IniText::setLines(const TStringList &lines) {
    sections_.clear();
    sections_.push_back({});
    std::size_t current = 0;
    for (const auto &item : lines) {
        std::string name;
        if (isSectionLine(item.text, name)) {
            // A repeated section continues the first one of that name.
            const Section *existing = find(name);
            if (existing == nullptr) {
                sections_.push_back({name, {}});
                current = sections_.size() - 1;
            } else {
                // The section's index recovered from its address in sections_.
                current = static_cast<std::size_t>(existing - sections_.data());
            }
            continue;
        }
        // Blank lines are dropped; other lines without "=" (comments, for instance) are kept as
        // entries.
        if (!trimmed(item.text).empty())
            sections_[current].entries.Append(item.text);
    }
}

TStringList IniText::lines() const {
    TStringList out;
    for (const Section &section : sections_) {
        // The nameless section is written without a header and left out when empty; a named
        // section always writes its header, even when empty.
        if (section.name.empty() && section.entries.IsEmpty())
            continue;
        if (!section.name.empty())
            out.Append("[" + section.name + "]");
        out.AddStrings(section.entries);
    }
    return out;
}

IniText::Section *IniText::find(std::string_view name) {
    for (Section &section : sections_)
        if (sameName(section.name, name))
            return &section;
    return nullptr;
}

const IniText::Section *IniText::find(std::string_view name) const {
    for (const Section &section : sections_)
        if (sameName(section.name, name))
            return &section;
    return nullptr;
}

std::string IniText::value(std::string_view section, std::string_view key) const {
    const Section *s = find(section);
    if (s == nullptr)
        return {};
    const int i = indexOfKey(s->entries, key);
    if (i < 0)
        return {};
    const std::string &line = s->entries[i];
    // The text after the first "=" as written, untrimmed; a missing section or key also gives an
    // empty string.
    return line.substr(line.find('=') + 1);
}

void IniText::setValue(std::string_view section, std::string_view key, std::string_view value) {
    Section *s = find(section);
    if (s == nullptr) {
        // A new section is appended after all existing ones.
        sections_.push_back({std::string(section), {}});
        s = &sections_.back();
    }
    // A replaced key keeps its position, but the line is rewritten as key=value without its old
    // spacing.
    std::string line = std::string(key) + "=" + std::string(value);
    const int i = indexOfKey(s->entries, key);
    if (i < 0)
        s->entries.Append(std::move(line));
    else
        s->entries.Put(i, std::move(line));
}

void IniText::merge(const IniText &other) {
    for (const Section &section : other.sections_) {
        for (const auto &item : section.entries) {
            // Lines without "=" are not carried over; the key is trimmed, and the value is taken
            // as written.
            const auto eq = item.text.find('=');
            if (eq == std::string::npos)
                continue;
            setValue(section.name, trimmed(std::string_view(item.text).substr(0, eq)),
                     std::string_view(item.text).substr(eq + 1));
        }
    }
}

} // namespace kvts

// Ini files: "[Section]" lines followed by "key=value" lines. Section and key
// names match without regard to case (Latin and Cyrillic letters of code page
// 1251). The text is kept line by line as it came, so comments, lines this
// class does not understand and the order of everything survive a rewrite;
// only the lines of changed keys are rewritten.
//
// Two forms: an in-memory ini (the workstation ini, filled from lines of text
// with SetStrings) and a file ini bound to a code page 1251 file, which is
// read on construction and written back after every change.
#pragma once

#include "common/StringList.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TIniFile {
public:
    // An empty in-memory ini.
    TIniFile() = default;
    // An ini bound to a file. A missing file reads as empty and is created by the first write.
    explicit TIniFile(std::string fileName);

    const std::string &FileName() const { return fileName_; }

    // Replaces the whole content by the given lines / gives the content as lines.
    void SetStrings(const TStringList &lines);
    void GetStrings(TStringList &lines) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // The value of the first such key, blanks around it removed; the default when absent.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // The value as an integer (decimal, or hexadecimal after "$" or "0x"); the
    // default when the key is absent or its value is not such a number.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // A switch: read as an integer, 0 off and any other number on.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Section names in file order, each once (in its first spelling).
    void ReadSections(TStringList &names) const;
    // The key names of a section, in file order.
    void ReadSection(std::string_view section, TStringList &keys) const;
    // The "key=value" lines of a section, in file order.
    void ReadSectionValues(std::string_view section, TStringList &values) const;

    // Writing changes the first such key in place, else adds the key at the end
    // of the section's keys, else adds the section at the end. A file ini saves
    // at once; the result is false when the file could not be written.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);
    bool WriteBool(std::string_view section, std::string_view key, bool value);
    bool DeleteKey(std::string_view section, std::string_view key);
    // Removes every "[section]" block with that name, its keys and other lines.
    bool EraseSection(std::string_view section);

    // Writes the content to the file (CR LF line ends) through the safe writer;
    // false, and the file as it was, when it could not be written; true for an
    // in-memory ini.
    bool UpdateFile() const;

private:
    // The [begin, end) line ranges of every block of the section, headers excluded.
    std::vector<std::pair<int, int>> sectionBlocks(std::string_view section) const;
    // Index of the first line of the section holding the key, -1 when none.
    int findKey(std::string_view section, std::string_view key) const;

    TStringList lines_;
    std::string fileName_;
};

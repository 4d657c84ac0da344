// A workstation ini as the server keeps it: sections of key=value lines, names
// matched without regard to case, merged section by section when the
// workstation sends its changed settings back.
#pragma once

#include "common/StringList.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvts {

class IniText {
public:
    void setLines(const TStringList &lines);
    TStringList lines() const;

    std::string value(std::string_view section, std::string_view key) const;
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    // Every key of every section of the other ini replaces or joins ours.
    void merge(const IniText &other);

private:
    struct Section {
        std::string name;    // without brackets; empty for lines before the first section
        TStringList entries; // the section's lines as written
    };
    Section *find(std::string_view name);
    const Section *find(std::string_view name) const;

    std::vector<Section> sections_;
};

} // namespace kvts

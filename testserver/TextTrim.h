// Blanks and tabs cut from both ends of a text, as the test server's own file
// languages (key tables, jobs, table files) read their words.
#pragma once

#include <string>

namespace kvts {

inline std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace kvts

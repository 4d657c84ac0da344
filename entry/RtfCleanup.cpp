/*
 * Undoes the rich edit's escaping of braces and backslashes in place, writing CR over each removed
 * backslash so the length and every offset stay the same. It then either cuts the edit's wrapper
 * before an inner document or empties the first of two colour tables.
 */
#include "entry/RtfCleanup.h"

#include <string_view>

std::string NormalizeRtfText(std::string rtf) {
    const auto at = [&rtf](std::size_t i) { return i < rtf.size() ? rtf[i] : '\0'; };
    const auto brace = [](char c) { return c == '{' || c == '}'; };
    std::size_t q = 0;
    while (q + 1 < rtf.size()) {
        if (rtf[q] != '\\') {
            ++q;
            continue;
        }
        const char next = rtf[q + 1];
        if (brace(next)) {
            // "\{" becomes CR then "{", and the brace is stepped over so it is not read again.
            rtf[q] = '\r';
            q += 2;
        } else if (next == '\\' && at(q + 2) == '\\') {
            // Three backslashes: with a fourth or a brace next the first two go and the last pair
            // stays an escape; otherwise all three are skipped unchanged.
            if (at(q + 3) == '\\' || brace(at(q + 3))) {
                rtf[q] = rtf[q + 1] = '\r';
                q += 4;
            } else {
                q += 3;
            }
        } else if (next == '\\') {
            rtf[q] = '\r';
            q += 2;
        } else {
            ++q;
        }
    }

    const std::size_t inner = rtf.find("{\r\\rtf1");
    if (inner != std::string::npos) {
        // Everything from index 1 through the CR goes, e.g. inner 40 erases 41 characters, so
        // "\rtf1" follows the first character.
        rtf.erase(1, inner + 2 - 1);
        return rtf;
    }
    const std::string_view colourTable = "\\colortbl";
    const std::size_t firstTable = rtf.find(colourTable);
    if (firstTable != std::string::npos &&
        rtf.find(colourTable, firstTable + colourTable.size()) != std::string::npos) {
        const std::size_t close = rtf.find('}', firstTable);
        // The text from "\colortbl" up to but not including its closing brace goes, leaving that
        // group empty.
        rtf.erase(firstTable, close == std::string::npos ? std::string::npos : close - firstTable);
    }
    return rtf;
}

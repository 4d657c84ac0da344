#include "entry/OccurrenceRows.h"

#include "common/Codecs.h"

#include <algorithm>

namespace {

// One "^" + code + value part of a UTF-8 field text.
struct TOccurrencePart {
    std::string Code; // the code as written, one UTF-8 character (empty after a bare "^")
    std::string Raw;  // the whole part, "^" included
};

struct TSplitOccurrence {
    std::string Introduction;
    std::vector<TOccurrencePart> Parts;
};

std::size_t utf8CharLength(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

TSplitOccurrence splitOccurrence(const std::string &text) {
    TSplitOccurrence split;
    std::size_t mark = text.find('^');
    split.Introduction = text.substr(0, mark);
    while (mark != std::string::npos) {
        const std::size_t next = text.find('^', mark + 1);
        TOccurrencePart part;
        part.Raw = text.substr(mark, next == std::string::npos ? std::string::npos : next - mark);
        if (part.Raw.size() > 1)
            part.Code =
                part.Raw.substr(1, std::min(utf8CharLength(static_cast<unsigned char>(part.Raw[1])),
                                            part.Raw.size() - 1));
        split.Parts.push_back(std::move(part));
        mark = next;
    }
    return split;
}

bool isIntroductionCode(const std::string &code) {
    return !code.empty() && code[0] == '*';
}

// Which part of the occurrence each row shows: -1 for none. Rows of one code
// take that code's parts in turn, upper-case ones first.
std::vector<int> claimedParts(const std::vector<std::string> &codes,
                              const TSplitOccurrence &split) {
    // Each part's code in the 8-bit code page; -1 for a code the code page
    // lacks (it would come back as "?"), which no row's code can claim.
    std::vector<int> partCodes;
    for (const TOccurrencePart &part : split.Parts) {
        const std::string ansi = Utf8ToAnsiText(part.Code);
        const bool exact = ansi.size() == 1 && AnsiToUtf8Text(ansi) == part.Code;
        partCodes.push_back(exact ? static_cast<unsigned char>(ansi[0]) : -1);
    }
    std::vector<int> claimed(codes.size(), -1);
    std::vector<int> taken(256, 0); // rows of each upper-cased code seen so far
    for (std::size_t r = 0; r < codes.size(); ++r) {
        const std::string &code = codes[r];
        if (code.empty() || isIntroductionCode(code))
            continue;
        const unsigned char upper = cp1251Upper(static_cast<unsigned char>(code[0]));
        const unsigned char lower = cp1251Lower(upper);
        std::vector<int> candidates;
        for (std::size_t i = 0; i < partCodes.size(); ++i)
            if (partCodes[i] == upper)
                candidates.push_back(static_cast<int>(i));
        for (std::size_t i = 0; i < partCodes.size() && lower != upper; ++i)
            if (partCodes[i] == lower)
                candidates.push_back(static_cast<int>(i));
        const int k = taken[upper]++;
        if (k < static_cast<int>(candidates.size()))
            claimed[r] = candidates[static_cast<std::size_t>(k)];
    }
    return claimed;
}

std::string partValue(const TOccurrencePart &part) {
    return part.Raw.substr(1 + part.Code.size());
}

// An occurrence split into its parts, the part each row shows and the values
// the rows show.
struct TShownOccurrence {
    TSplitOccurrence Split;
    std::vector<int> Claimed;
    std::vector<std::string> Values;
};

TShownOccurrence showOccurrence(const std::vector<std::string> &codes,
                                const std::string &occurrence) {
    TShownOccurrence shown;
    shown.Split = splitOccurrence(occurrence);
    shown.Claimed = claimedParts(codes, shown.Split);
    shown.Values.resize(codes.size());
    bool introductionShown = false;
    for (std::size_t r = 0; r < codes.size(); ++r) {
        if (isIntroductionCode(codes[r])) {
            if (!introductionShown)
                shown.Values[r] = shown.Split.Introduction;
            introductionShown = true;
        } else if (shown.Claimed[r] >= 0) {
            shown.Values[r] =
                partValue(shown.Split.Parts[static_cast<std::size_t>(shown.Claimed[r])]);
        }
    }
    return shown;
}

} // namespace

std::vector<std::string> SubfieldRowCodes(const TSubfieldWorksheet &worksheet) {
    std::vector<std::string> codes;
    for (int r = 0; r < worksheet.RowCount(); ++r)
        codes.push_back(worksheet.Entry(r, kSubfieldCode));
    return codes;
}

std::vector<std::string> OccurrenceRowValues(const std::vector<std::string> &codes,
                                             const std::string &occurrence) {
    return showOccurrence(codes, occurrence).Values;
}

std::string BuildOccurrence(const std::vector<std::string> &codes,
                            const std::vector<std::string> &values, const std::string &original) {
    std::vector<std::string> rows(values);
    rows.resize(codes.size());
    const TShownOccurrence before = showOccurrence(codes, original);
    const std::vector<std::string> &shown = before.Values;
    if (rows == shown)
        return original;
    const TSplitOccurrence &split = before.Split;
    const std::vector<int> &claimed = before.Claimed;
    std::vector<int> rowOfPart(split.Parts.size(), -1);
    for (std::size_t r = 0; r < codes.size(); ++r)
        if (claimed[r] >= 0)
            rowOfPart[static_cast<std::size_t>(claimed[r])] = static_cast<int>(r);

    const bool introductionRow = std::any_of(codes.begin(), codes.end(), isIntroductionCode);
    std::string text = introductionRow ? std::string() : split.Introduction;
    for (std::size_t r = 0; r < codes.size(); ++r)
        if (isIntroductionCode(codes[r]))
            text += rows[r];
    // Every part where it stood: a changed value in its own place, an emptied
    // one gone, the rest (also what no row shows) as it was.
    for (std::size_t i = 0; i < split.Parts.size(); ++i) {
        const TOccurrencePart &part = split.Parts[i];
        const int r = rowOfPart[i];
        if (r < 0 || rows[static_cast<std::size_t>(r)] == shown[static_cast<std::size_t>(r)])
            text += part.Raw;
        else if (!rows[static_cast<std::size_t>(r)].empty())
            text += "^" + part.Code + rows[static_cast<std::size_t>(r)];
    }
    // Subfields the original did not have follow, in row order.
    for (std::size_t r = 0; r < codes.size(); ++r) {
        if (codes[r].empty() || isIntroductionCode(codes[r]) || claimed[r] >= 0 || rows[r].empty())
            continue;
        text += "^" + AnsiToUtf8Text(codes[r].substr(0, 1)) + rows[r];
    }
    return text;
}

std::vector<std::string> WithoutLoneTakenCodes(std::vector<std::string> values,
                                               const std::vector<bool> &taken) {
    const auto isTaken = [&taken](std::size_t i) { return i < taken.size() && taken[i]; };
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!values[i].empty() && !isTaken(i))
            return values;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (isTaken(i))
            values[i].clear();
    return values;
}

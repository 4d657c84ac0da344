/*
 * Gives a discipline record (tag 920 equal to "DISC" after trimming and upper-casing) a code in
 * field 3 subfield 0 when it lacks one. nextCodeNumber walks the index's ordered terms from the
 * "IDD=Д" prefix and takes the largest numeric suffix. runAutoinput pads the next number to two
 * digits and puts it first in field 3.
 */
#include "Autoinput.h"
#include "InvertedFile.h"
#include "TextTrim.h"

#include "common/Codecs.h"

#include <algorithm>

namespace kvts {

namespace {

const std::string kCodeLetter = "Д"; // UTF-8, as records keep it
const std::string kCodePrefix = "IDD=" + kCodeLetter;

// The subfield's value, codes compared without regard to case.
std::string subfieldOf(const std::string &field, char code) {
    // Returns the text after the code letter up to the next '^' or the end of the field; a '^'
    // that is the last character is not read.
    for (std::size_t pos = field.find('^'); pos != std::string::npos && pos + 1 < field.size();
         pos = field.find('^', pos + 1))
        if (std::toupper(static_cast<unsigned char>(field[pos + 1])) ==
            std::toupper(static_cast<unsigned char>(code)))
            return field.substr(pos + 2, field.find('^', pos + 2) - pos - 2);
    return {};
}

// The next free number after the highest "IDD=Д" + digits term.
long long nextCodeNumber(const InvertedFile &index) {
    long long highest = 0;
    const auto &terms = index.terms();
    for (auto it = terms.lower_bound(std::string_view(kCodePrefix));
         it != terms.end() && it->first.substr(0, kCodePrefix.size()) == kCodePrefix; ++it) {
        const std::string_view digits = it->first.substr(kCodePrefix.size());
        // Suffixes that are empty, longer than 12 characters or not all digits are skipped, so
        // stoll cannot overflow; "IDD=Д07" gives 7, "IDD=Д7a" is ignored.
        if (digits.empty() || digits.size() > 12 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        highest = std::max(highest, std::stoll(std::string(digits)));
    }
    // With no matching term this gives 1.
    return highest + 1;
}

} // namespace

bool runAutoinput(const InvertedFile &index, TStringList &fields) {
    const int kind = fields.IndexOfObject(920);
    if (kind < 0 || UpperCaseUtf8(trimmed(fields[kind])) != "DISC")
        return false;
    const int at = fields.IndexOfObject(3);
    if (at >= 0 && !trimmed(subfieldOf(fields[at], '0')).empty())
        return false;
    std::string number = std::to_string(nextCodeNumber(index));
    // Seven becomes "07" and 100 stays "100".
    if (number.size() < 2)
        number.insert(0, "0");
    const std::string code = "^0" + kCodeLetter + number;
    if (at < 0)
        fields.AddObject(code, 3);
    else {
        // Take out an empty ^0 the record may carry before adding the code.
        std::string text = fields[at];
        for (std::size_t pos = text.find('^'); pos != std::string::npos && pos + 1 < text.size();
             pos = text.find('^', pos + 1))
            if (text[pos + 1] == '0') {
                // Removes from the '^' up to the next subfield or the end; only a blank ^0 reaches
                // here, since a non-empty one returned false above.
                text.erase(pos, std::min(text.find('^', pos + 2), text.size()) - pos);
                break;
            }
        // The code goes ahead of the remaining subfields.
        fields.Put(at, code + text);
    }
    return true;
}

} // namespace kvts

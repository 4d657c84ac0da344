// Subfield, position and list routines on field texts from records. The first
// byte chooses a code, the rest is the text.
#include "common/TextUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const char code = static_cast<char>(data[0]);
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);

    const std::string value = GetSubfield(text, std::string_view(&code, 1));
    GetSubfield(text, "");
    if (DeleteSubfield(text, std::string_view(&code, 1)).size() > text.size())
        std::abort();

    const std::string field(text.substr(0, text.find('\0')));
    char dest[64];
    GetSubfieldBuf(field.c_str(), code, dest, sizeof dest);
    std::string inPlace = field;
    DeleteSubfieldBuf(inPlace.data(), code);

    for (int n = -1; n < 4; ++n) {
        GetHashPartInt(text, n);
        GetHashPartIntMy(text, n);
    }
    const std::string_view sub = text.substr(0, static_cast<unsigned char>(code) % 4);
    PosFrom(sub, text, static_cast<unsigned char>(code) % 8);
    LastPos(sub, text);
    PosOutsideQuotes(sub, text);
    MatchPrefixMask(sub, text);
    DigitsToInt(text, static_cast<unsigned char>(code) % 16);
    NormalizeServerAddress(text);
    // Expansion is capped per range, so the output stays within reach.
    const std::string expanded = ExpandNumberItems(text);
    if (expanded.size() > (text.size() + 1) * kExpandNumberItemsCap * 12)
        std::abort();
    return 0;
}

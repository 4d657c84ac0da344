// A wire line from the server (or from formatted output) read as a record list.
#include "common/RecordList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    TStringList record;
    WireTextToRecord(text, record);

    // The wire encoding only swaps line-break bytes, both ways.
    const std::string encoded = EncodeLineBreaks(text);
    if (encoded.size() != size || encoded.find_first_of("\r\n") != std::string::npos)
        std::abort();
    const std::string decoded = DecodeLineBreaks(text);
    if (EncodeLineBreaks(decoded) != encoded)
        std::abort();

    // A list written to the wire and read back keeps its line count when no
    // line holds a line break of its own.
    const std::string listWire = ListToWireText(record);
    TStringList lines;
    for (int i = 0; i < record.Count(); ++i)
        lines.Append(i == 0 ? record[0] : std::to_string(record.Objects(i)) + "#" + record[i]);
    if (listWire != EncodeLineBreaks(lines.Text()))
        std::abort();
    bool plain = true;
    for (const auto &item : record)
        plain = plain && item.text.find_first_of("\r\n") == std::string::npos;
    if (plain && !record.IsEmpty()) {
        TStringList back;
        WireTextToRecord(listWire, back);
        if (back.Count() != record.Count())
            std::abort();
    }
    return 0;
}

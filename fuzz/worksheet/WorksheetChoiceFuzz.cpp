// The worksheet choice file ("WS.OPT") from the server: the input's lines are
// the file. The choice list is loaded and a worksheet chosen for records whose
// type field holds each of the file's lines; the list always ends with a
// choice that every code matches.
#include "common/RecordList.h"
#include "common/StringList.h"
#include "worksheet/WorksheetFile.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    TStringList lines;
    lines.SetText(std::string_view(reinterpret_cast<const char *>(data), size));
    TWorksheetChoice choice;
    LoadWorksheetOptions(lines, "VUZ", choice);
    const int count = choice.List.Count();
    FuzzCheck(count >= 2 && count % 2 == 0);
    const std::string &last = choice.List[count - 2];
    FuzzCheck(last.find_first_not_of('+') == std::string::npos);
    // A type code computed by a format needs the formatter: not this reader's.
    const int tag = choice.List.Objects(0);
    if (tag < 1)
        return 0;
    for (int i = 0; i < lines.Count() && i < 16; ++i) {
        TStringList record;
        InitNewRecord(record);
        AddField(record, tag, -1, lines[i]);
        ChooseWorksheetForRecord(choice, record, "VUZ");
    }
    return 0;
}

// A record read answer as bytes from the server: split into lines, read into a
// record list, then every accessor and the way back to the wire.
#include "common/RecordList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TStringList answer;
    answer.SetText(std::string_view(reinterpret_cast<const char *>(data), size));
    TStringList record;
    if (ParseRecordAnswer(answer, record) != 0 || record.IsEmpty())
        std::abort();

    GetRecordStatusKind(record);
    IsRecordActualized(record);
    HasAutoinputError(record);
    IsRecordLocked(record);
    GetRecordMfn(record);
    const int fields = GetFieldCount(record);
    for (int n = 0; n <= fields + 1; ++n) {
        const int tag = GetFieldTag(record, n);
        FindFieldOccurrence(record, tag, 1);
        CountFieldOccurrences(record, tag);
        GetFieldValue(record, n, "");
        GetFieldValue(record, n, "*");
        GetFieldValue(record, n, "aB\xE0");
    }
    // The direct writer gives what packing, joining and encoding give.
    const std::string wire = RecordToWireText(record);
    TStringList packed;
    const bool packs = PackRecordLines(packed, record) == 0;
    if (wire != (packs ? EncodeLineBreaks(packed.Text()) : std::string()))
        std::abort();
    TStringList back;
    WireTextToRecord(wire, back);

    MarkRecordDeleted(record);
    UndeleteRecord(record);
    ClearRecordFields(record);
    return 0;
}

// Subfield worksheets (".WSS") from the server: the input's lines are the file.
// A worksheet that loads has ten entries for each of its rows and no more rows
// than the file's lines hold; an occurrence is built from the rows and a tool's
// answer spread over them.
#include "common/StringList.h"
#include "entry/OccurrenceRows.h"
#include "entry/SubfieldWorksheet.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    TStringList lines;
    lines.SetText(text);
    TSubfieldWorksheet worksheet;
    QString error;
    if (!ParseSubfieldWorksheet(lines, worksheet, error)) {
        FuzzCheck(!error.isEmpty() && worksheet.RowCount() == 0 && worksheet.Lines.IsEmpty());
        return 0;
    }
    const int rows = worksheet.RowCount();
    FuzzCheck(worksheet.Lines.Count() == rows * kSubfieldLineEntries);
    FuzzCheck(static_cast<long long>(rows) * kSubfieldLineEntries <= lines.Count() + 8);
    std::vector<std::string> values;
    for (int r = 0; r < rows; ++r) {
        worksheet.Mode(r);
        values.push_back(worksheet.Entry(r, kSubfieldName));
    }
    // Built against an occurrence made of the input itself; what the rows show
    // of it builds it back unchanged.
    const std::vector<std::string> codes = SubfieldRowCodes(worksheet);
    const std::string original(text.substr(0, 256));
    FuzzCheck(BuildOccurrence(codes, OccurrenceRowValues(codes, original), original) == original);
    const std::string occurrence = BuildOccurrence(codes, values, original);
    SpreadSubfieldAnswer(worksheet, values, 0, occurrence);
    SpreadSubfieldAnswer(worksheet, values, rows - 1, std::string(text.substr(0, 256)));
    return 0;
}

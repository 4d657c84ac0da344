// Worksheet files from the server: the input is the loaded worksheet's bytes,
// then, after each form feed, the bytes of one more file that include pages
// may name (every name reaches one of them). The worksheet is built with its
// includes, its pages' rows are made for a small record and the free-fields
// page is built; nothing may crash, hang or leave an inconsistent worksheet.
#include "common/RecordList.h"
#include "common/StringList.h"
#include "worksheet/WorksheetFile.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

TStringList linesOf(std::string_view text) {
    TStringList lines;
    lines.SetText(text);
    return lines;
}


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string_view> files;
    for (std::size_t from = 0;;) {
        const std::size_t feed = input.find('\f', from);
        files.push_back(input.substr(from, feed == std::string_view::npos ? feed : feed - from));
        if (feed == std::string_view::npos)
            break;
        from = feed + 1;
    }
    const TWorksheetReader reader = [&](const std::string &name, TStringList &lines) {
        if (files.size() < 2)
            return false;
        std::size_t hash = 0;
        for (const char c : name)
            hash = hash * 31 + static_cast<unsigned char>(c & ~0x20);
        lines = linesOf(files[1 + hash % (files.size() - 1)]);
        return !lines.IsEmpty();
    };

    TWorksheet worksheet;
    QString error;
    if (!BuildWorksheet(linesOf(files[0]), reader, nullptr, worksheet, error, "MAIN")) {
        FuzzCheck(!error.isEmpty() && worksheet.PageCount() == 0 && worksheet.Lines.IsEmpty());
        return 0;
    }
    const int pages = worksheet.PageCount();
    FuzzCheck(pages <= kMaxWorksheetPages);
    // Each page's lines lie inside the list, one page after the other.
    int next = pages + 1;
    for (int p = 0; p <= pages; ++p) {
        FuzzCheck(worksheet.PageFirstLine(p) == next);
        next += 10 * worksheet.PageLineCount(p);
    }
    FuzzCheck(next == worksheet.Lines.Count());

    TStringList record;
    InitNewRecord(record);
    AddField(record, 1, -1, "^Aa");
    AddField(record, 920, -1, "DISC");
    AddField(record, 920, -1, "VUZ");
    AddField(record, 7777, -1, "free");
    const TStringList marked;
    BuildFreeFieldsPage(worksheet, record);
    for (int p = 0; p <= pages; ++p)
        FuzzCheck(!PageRows(worksheet, p, record, marked).empty());
    return 0;
}

// The server's answers as the command builders and the server-file readers
// take them. The first byte picks the reader, the rest is the answer: its
// lines from the return code on, or (for the binary part) the bytes received.
//   0 dictionary   1 formatted records   2 search hits   3 posting MFNs
//   4 postings with a format   5 record read   6 record write   7 correction
//   8 one server file   9 the login answer and the settings it carries
//   10 several server files into the file cache   11 a binary file
#include "common/IniFile.h"
#include "common/RecordList.h"
#include "server/AnswerCheck.h"
#include "server/CommandAnswers.h"
#include "server/ServerFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The record list a write sends: read, with a field and a version.
TStringList sentRecord() {
    TStringList record;
    record.Append("0");
    record.AddObject("0", 12);
    record.Append("3");
    record.AddObject("{0F3E8A2C-0000-4000-8000-000000000001}", 2147483647);
    record.AddObject("^aТекст", 200);
    return record;
}

void touchRecord(const TStringList &record) {
    GetRecordMfn(record);
    const int fields = GetFieldCount(record);
    for (int n = 0; n <= fields; ++n)
        GetFieldValue(record, n, "*");
    RecordToWireText(record);
}

void postingsFull(TStringList &answer) {
    const int lines = answer.Count();
    TStringList texts;
    const int result = readPostingsFullAnswer(answer, texts);
    if (result == 1 && (answer.Count() != lines || texts.Count() != std::max(lines - 1, 0)))
        std::abort();
    if (result == 2 && (answer.Count() != 1 || answer[0] != "-2222" || !texts.IsEmpty()))
        std::abort();
    if (result != 1 && result != 2)
        std::abort();
}

void loginAnswer(TStringList &answer) {
    readLoginAnswer(answer);
    if (answer.IsEmpty())
        return;
    // What the login dialog does with an accepted answer.
    answer.Delete(0);
    TIniFile ini;
    ini.SetStrings(answer);
    TStringList sections;
    ini.ReadSections(sections);
    for (const auto &section : sections) {
        TStringList values;
        ini.ReadSectionValues(section.text, values);
    }
    ini.ReadInteger("Main", "BlockSocket", 0);
}

// Each line a file, as the group read caches them; read back as text and bytes.
void severalFiles(const TStringList &answer) {
    TServerFileCache cache;
    for (int i = 0; i < answer.Count(); ++i) {
        TStringList file;
        file.SetText(DecodeLineBreaks(answer[i]));
        const std::string key = TServerFileCache::Key("10.VUZ.F" + std::to_string(i));
        cache.PutText(key, file);
        TStringList back;
        std::string bytes;
        if (!cache.GetText(key, back) || back != file || !cache.GetBinary(key, bytes) ||
            bytes != file.Join("\r\n"))
            std::abort();
    }
}

void binaryFile(std::string_view received) {
    std::string text, binary;
    splitBinaryPart(received, false, text, binary);
    if (text.size() + binary.size() > received.size())
        std::abort();
    TServerFileCache cache;
    const std::string key = TServerFileCache::Key("10.vuz.Logo.png");
    cache.PutBinary(key, binary);
    std::string again;
    TStringList lines;
    if (!cache.GetBinary(key, again) || again != binary || !cache.GetText(key, lines))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char *>(data + 1), size - 1);
    TStringList answer;
    answer.SetText(rest);
    TStringList record = sentRecord();
    switch (data[0] % 12) {
    case 0:
        readTermsAnswer(answer);
        break;
    case 1:
        readFormattedRecordsAnswer(answer);
        break;
    case 2:
        readSearchAnswer(answer);
        break;
    case 3:
        readPostingMfnsAnswer(answer);
        break;
    case 4:
        postingsFull(answer);
        break;
    case 5:
        readRecordAnswer(answer, 12, data[0] & 0x80, record);
        if (record.IsEmpty())
            std::abort();
        touchRecord(record);
        break;
    case 6:
        readWriteRecordAnswer(answer, record);
        touchRecord(record);
        break;
    case 7:
        readCorrectRecordAnswer(answer, record);
        touchRecord(record);
        break;
    case 8:
        readFileAnswer(answer);
        break;
    case 9:
        loginAnswer(answer);
        break;
    case 10:
        severalFiles(answer);
        break;
    default:
        binaryFile(rest);
        break;
    }
    return 0;
}

// Text files from outside: the first byte picks the reader, the rest is the
// file's bytes.
//   0  an ini file (the client ini, the workstation ini the login sends):
//      every section, key and value is read, then written and read back
//   1  the message file: every message and placeholder of the table
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void iniFile(std::string_view text) {
    TStringList lines;
    lines.SetText(text);
    TIniFile ini;
    ini.SetStrings(lines);
    TStringList sections;
    ini.ReadSections(sections);
    for (const auto &section : sections) {
        if (!ini.SectionExists(section.text))
            std::abort();
        TStringList keys, values;
        ini.ReadSection(section.text, keys);
        ini.ReadSectionValues(section.text, values);
        for (const auto &key : keys) {
            if (!ini.ValueExists(section.text, key.text))
                std::abort();
            ini.ReadString(section.text, key.text, "");
            ini.ReadInteger(section.text, key.text, 0);
            ini.ReadBool(section.text, key.text, false);
        }
    }
    // The text survives a round trip, and a written key reads back.
    TStringList again;
    ini.GetStrings(again);
    if (again != lines)
        std::abort();
    const std::string section = sections.IsEmpty() ? "Main" : sections[0];
    if (!section.empty() && section.find_first_of("[]\r\n") == std::string::npos) {
        ini.WriteString(section, "FuzzKey", "value");
        if (ini.ReadString(section, "fuzzkey", "") != "value")
            std::abort();
        ini.WriteInteger(section, "FuzzKey", -12);
        if (ini.ReadInteger(section, "FUZZKEY", 0) != -12)
            std::abort();
        ini.DeleteKey(section, "FuzzKey");
        ini.EraseSection(section);
        if (ini.SectionExists(section))
            std::abort();
    }
}

void messageFile(std::string_view text) {
    TStringList lines;
    lines.SetText(text);
    TMessageTable table;
    table.SetLines(lines);
    for (int n = -1; n <= table.Count(); ++n) {
        table.Message(n);
        std::string replaced;
        const bool inBounds = table.Replace("@" + std::to_string(n), replaced);
        if (inBounds != table.InBounds(n) || (inBounds && replaced != table.Line(n)))
            std::abort();
    }
    // Every line as a placeholder too.
    for (const auto &item : lines) {
        std::string replaced;
        const int n = placeholderNumber(item.text);
        if (table.Replace(item.text, replaced) != table.InBounds(n))
            std::abort();
        QString wide;
        table.Replace(AnsiToWide(item.text), wide);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (data[0] % 2) {
    case 0:
        iniFile(text);
        break;
    default:
        messageFile(text);
        break;
    }
    return 0;
}

// String lists, in-memory ini files and 8-bit texts written in a test.
#pragma once

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/StringList.h"

#include <initializer_list>

inline TStringList linesOf(std::initializer_list<const char *> lines) {
    TStringList list;
    for (const char *line : lines)
        list.Append(line);
    return list;
}

inline TIniFile iniOf(std::initializer_list<const char *> lines) {
    TIniFile ini;
    ini.SetStrings(linesOf(lines));
    return ini;
}

// A UTF-8 text of the test in code page 1251.
inline std::string ansi(const char *utf8) {
    return Utf8ToAnsiText(utf8);
}

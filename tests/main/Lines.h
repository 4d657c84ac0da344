// String lists and in-memory ini files written line by line in a test.
#pragma once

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

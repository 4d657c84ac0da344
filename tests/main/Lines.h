// String lists, in-memory ini files, 8-bit texts and records written in a test.
#pragma once

#include "tests/support/TestRecords.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/RecordList.h"
#include "common/StringList.h"
#include "server/Commands.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>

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


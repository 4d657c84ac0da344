// String lists, in-memory ini files, 8-bit texts and records written in a test.
#pragma once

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

// A UTF-8 text of the test in code page 1251.
inline std::string ansi(const char *utf8) {
    return Utf8ToAnsiText(utf8);
}

// A new record of the fields (tag, text) written to the server's database; its MFN.
inline int addRecord(const std::string &db,
                     std::initializer_list<std::pair<int, std::string>> fields) {
    TStringList record;
    InitNewRecord(record);
    for (const auto &[tag, text] : fields)
        AddField(record, tag, 0, text);
    TStringList answer;
    EXPECT_EQ(RequestWriteRecord(db, false, true, record, answer), 1);
    const int mfn = answer.Count() > 0 ? StrToIntOrZero(answer[0]) : 0;
    EXPECT_GT(mfn, 0);
    return mfn;
}

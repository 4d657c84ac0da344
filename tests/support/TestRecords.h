// Records and texts the tests write to the test server.
#pragma once

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/StringList.h"
#include "common/TextUtils.h"
#include "server/Commands.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Code page 1251 text of a UTF-8 literal.
inline std::string ansi(std::string_view utf8) {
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

// The record every formatting test runs over: repeated fields, subfields, term
// marks, numbers and Cyrillic text (field texts are UTF-8, as from the server);
// the fixture that runs formats over it and the table check of universal codes.
#pragma once

#include "common/StringList.h"
#include "format/FormatRunner.h"
#include "format/Formatter.h"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline TStringList formatFixtureRecord() {
    TStringList r;
    r.Append("0");
    r.AddObject("0", 12);
    r.AddObject("1", 0);
    r.AddObject("{6F1C2A9B-0D3E-4F50-8A61-72B38C94D5E6}", 2147483647);
    r.AddObject("first", 10);
    r.AddObject("second", 10);
    r.AddObject("third", 10);
    r.AddObject("^aTitle^eSub", 200);
    r.AddObject("^aИванов^bИ.И.", 700);
    r.AddObject("12.5", 20);
    r.AddObject("<The> art", 21);
    r.AddObject("<Der=The> Kunst", 22);
    r.AddObject("1, 2.5; -1", 30);
    r.AddObject("2", 40);
    r.AddObject("3", 40);
    r.AddObject("^b2", 910);
    r.AddObject("^c3^aX", 910);
    return r;
}

// Program-wide state as at start, with two lines in global variable 1.
inline void resetFormatterForTest() {
    ResetFormatter();
    Formatter().globalVariables.Clear();
    Formatter().globalVariables.Append("");
    Formatter().globalVariables.Append("g1\r\ng2");
    RebuildGlobalVariables();
}

// One format and the output it must give.
struct FormatRow {
    std::string format;
    std::string expected;
};

// Formats run over the fixture record, the program-wide state reset before
// each test.
class FormatRunTest : public ::testing::Test {
protected:
    void SetUp() override { resetFormatterForTest(); }

    // Runs a UTF-8 format text, read-only for the fixture's record; code gets
    // the run's result.
    std::string run(const std::string &format, int *code = nullptr) {
        std::string output;
        const int result =
            RunFormat(std::as_const(record), "IBIS", {}, second, 32000, output, format);
        if (code != nullptr)
            *code = result;
        return output;
    }
    // Rows run one after another (each sees the global variables the rows
    // before it left); each must give its output and result 0.
    void expectRows(const std::vector<FormatRow> &rows) {
        for (const FormatRow &row : rows) {
            int code = -1;
            EXPECT_EQ(run(row.format, &code), row.expected) << row.format;
            EXPECT_EQ(code, 0) << row.format;
        }
    }

    TStringList record = formatFixtureRecord();
    const std::vector<TValueList> *second = nullptr;
};

// One argument of a universal function's code and the output it must give.
struct UfCase {
    const char *argument;
    const char *expected;
};

inline void expectAll(const std::function<std::string(std::string_view)> &code,
                      std::initializer_list<UfCase> cases) {
    for (const UfCase &c : cases)
        EXPECT_EQ(code(c.argument), c.expected) << c.argument;
}

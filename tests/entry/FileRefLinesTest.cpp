/*
 * Checks that resolving a worksheet's file references fetches the menus of every radio line (mode
 * 7) in one server request, decodes each into the line's parameter entry, and leaves other lines
 * alone; a second worksheet then gets the cached menus without a request. The fixture logs in
 * after the base setup, and addLine appends one ten-entry line.
 */
#include "entry/FileRefLines.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "server/ServerFiles.h"
#include "services/MenuReading.h"
#include "tests/server/WaitFormFixture.h"

#include <gtest/gtest.h>

namespace {

class FileRefLines : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        // Logging in needs the server that the base setup starts.
        if (!HasFatalFailure())
            logIn();
    }
    // A worksheet line of ten entries with its input mode and parameter.
    static void addLine(TStringList &lines, const std::string &mode, const std::string &menu) {
        for (const std::string &entry :
             {std::string("1"), std::string("Name"), std::string("0"), std::string("0"), mode, menu,
              std::string(), std::string(), std::string(), std::string()})
            lines.Append(entry);
    }
};

TEST_F(FileRefLines, RadioLinesGetTheirMenusInOneRequest) {
    TStringList system;
    system.Append(Utf8ToAnsiText("Да"));
    system.Append("1");
    TStringList answer;
    ASSERT_EQ(StoreMenuFile("0", "", "answers.mnu", system, answer), 1);
    // Forces the resolve below to ask the server instead of a cache.
    ClearServerFileCache();

    TStringList lines;
    lines.Append("header");
    addLine(lines, "7", "fo.mnu");
    addLine(lines, "1", "fo.mnu");
    addLine(lines, "7", "answers.mnu\\SYS");
    addLine(lines, "7", "absent.mnu");
    const int before = queries();
    ResolveFileRefLinesMy("VUZ", lines, 1);
    EXPECT_EQ(queries(), before + 1);

    TStringList menu;
    // The parameter is entry 5 of a line; after the header at index 0, line k starts at 1 + 10k.
    menu.SetText(DecodeLineBreaks(lines[1 + 5]));
    EXPECT_EQ(menu[0], Utf8ToAnsiText("Д/О"));
    EXPECT_EQ(menu[menu.Count() - 1], "*****");
    EXPECT_EQ(lines[11 + 5], "fo.mnu") << "not a radio line";
    EXPECT_EQ(DecodeLineBreaks(lines[21 + 5]), Utf8ToAnsiText("Да") + "\r\n1");
    EXPECT_EQ(lines[31 + 5], "") << "a missing menu shows no buttons";

    // The menus are cached now: a second worksheet asks nothing.
    TStringList again;
    // The upper-case name still matches the cached menu, so no request is made.
    addLine(again, "7", "FO.MNU");
    // This list has no header, so its line starts at index 0.
    ResolveFileRefLinesMy("VUZ", again, 0);
    EXPECT_EQ(queries(), before + 1);
    TStringList cached;
    cached.SetText(DecodeLineBreaks(again[5]));
    EXPECT_EQ(cached, menu);
}

} // namespace

// Opening a database in a pane (against the test server program) and the
// menus, format choice and worksheet it reads.
#include "main/PaneDatabase.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "main/BooksState.h"
#include "server/ServerFiles.h"
#include "tests/server/WaitFormFixture.h"

#include "tests/main/Lines.h"

#include <gtest/gtest.h>

namespace {

// Each test gets the wait-form fixture over the test server, a message table of 400 lines "m0" to
// "m399" so that any looked-up message reads as "m" plus its number (caption "m140", menu text
// "m305"), and a logged-in session.
class PaneDatabaseTest : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        TStringList messages;
        for (int i = 0; i < 400; ++i)
            messages.Append("m" + std::to_string(i));
        MessageTable().SetLines(messages);
        logIn();
    }
    void TearDown() override {
        // Message table and client configuration are reset before the base teardown, so no test's
        // settings reach the next one.
        resetMessageTableForTest();
        resetClientConfigurationForTest();
        TestServerWaitFormTest::TearDown();
    }
    // A fresh books state per test, so the panes start unopened.
    TBooksState state_;
};

} // namespace

TEST(PaneMenus, FormatMenuEntries) {
    struct Case {
        const char *name;
        TStringList menu;
        QStringList expected;
    };
    // Menus are read as code and text line pairs, with "*****" ending them. A code that starts
    // with "!KKK" in any case is hidden, so "!kkkA" is dropped while "X!KKK", which only contains
    // it, is kept.
    const Case cases[] = {
        {"codes upper-cased, an empty text gives the code alone",
         linesOf({"brief", "Brief", "full", "", "*****"}),
         {"BRIEF - Brief", "FULL"}},
        {"the prefix hides codes in any case, not further on",
         linesOf({"!kkkA", "hidden", "X!KKK", "shown"}),
         {"X!KKK - shown"}},
        {"a first code of stars", linesOf({"*****", "x", "A", "a"}), {}},
        {"an odd last line is ignored", linesOf({"A", "a", "B"}), {"A - a"}},
    };
    for (const Case &c : cases) {
        TStringList entries;
        ReadFormatMenu(c.menu, "!KKK", entries);
        QStringList got;
        for (const auto &e : entries)
            got.append(QString::fromStdString(e.text));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(PaneMenus, FormatChoiceTable) {
    TEntryContext pane;
    pane.ChoiceFormat = "before";
    // Six lines give four entries: entry 1 "BRIEFKO" is upper-cased from "briefko" and entry 3 is
    // "FULL". Objects 0 and 1 hold 920 and 4, taken from the first two lines. "920" is a positive
    // tag, so the expression "before" is left alone.
    ReadFormatChoice(linesOf({"920", "4", "PAZK briefko", "DISC full", "no-blank", "X y"}), pane);
    ASSERT_EQ(pane.FormatChoice.Count(), 4);
    EXPECT_EQ(pane.FormatChoice[1], "BRIEFKO");
    EXPECT_EQ(pane.FormatChoice[3], "FULL");
    EXPECT_EQ(pane.FormatChoice.Objects(0), 920);
    EXPECT_EQ(pane.FormatChoice.Objects(1), 4);
    EXPECT_EQ(pane.ChoiceFormat, "before");

    // Two lines: the table is emptied, the expression stays.
    ReadFormatChoice(linesOf({"v920", "4"}), pane);
    EXPECT_EQ(pane.FormatChoice.Count(), 0);
    EXPECT_EQ(pane.ChoiceFormat, "before");
    // A first line that is no positive tag becomes the expression.
    ReadFormatChoice(linesOf({"0", "2", "A B"}), pane);
    EXPECT_EQ(pane.ChoiceFormat, "0");
    EXPECT_EQ(pane.FormatChoice.Objects(0), 0);
}

TEST_F(PaneDatabaseTest, OpensTheDatabaseWithItsFilesInOneRead) {
    state_.CurrentPane = kLinkPane;
    const int before = queries();
    // The first opening costs two server queries, and the menus and format choice come with them;
    // MaxMfn 54 is the test database's size.
    EXPECT_EQ(OpenPaneDatabase(state_, "KVCAT"), 0);
    EXPECT_EQ(queries(), before + 2);
    const TEntryContext &pane = state_.Pane(kLinkPane);
    EXPECT_EQ(pane.DbName, "KVCAT");
    EXPECT_EQ(pane.State, kPaneOpened);
    EXPECT_EQ(pane.MaxMfn, 54);
    ASSERT_EQ(pane.FormatMenu.Count(), 3);
    EXPECT_EQ(pane.FormatMenu[2], "m305");
    EXPECT_EQ(pane.FormatMenu.Objects(0), 2);
    EXPECT_EQ(pane.SecondMenu.Count(), 1);
    EXPECT_EQ(pane.FormatChoice[0], "PAZK");

    // Opened again, the files come from the client file cache.
    EXPECT_EQ(OpenPaneDatabase(state_, "KVCAT"), 0);
    // A second opening of the same database costs only one query, the files coming from the cache.
    EXPECT_EQ(queries(), before + 3);
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

TEST_F(PaneDatabaseTest, AnUnknownDatabaseIsReportedAndTheListsStay) {
    state_.CurrentPane = kRightPane;
    ASSERT_EQ(OpenPaneDatabase(state_, "VUZ"), 0);
    const TStringList formats = state_.Pane(kRightPane).FormatMenu;
    // Failure returns -1 and shows one message box with the server's code (-1001). DbName already
    // names the new database and MaxMfn is negative, but the format menu read for VUZ is kept.
    EXPECT_EQ(OpenPaneDatabase(state_, "NOSUCH"), -1);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].caption, QStringLiteral("m140"));
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Ошибка при обращении к БД NOSUCH (-1001)"));
    const TEntryContext &pane = state_.Pane(kRightPane);
    EXPECT_EQ(pane.DbName, "NOSUCH");
    EXPECT_LT(pane.MaxMfn, 0);
    EXPECT_EQ(pane.FormatMenu, formats);
}

TEST_F(PaneDatabaseTest, LoadsAWorksheetIntoThePane) {
    // Two pages of 3 and 1 fields, one default from the workstation ini, one protected line.
    TStringList ws = linesOf({"2", "First", "Second", "3", "1"});
    for (int field = 0; field < 4; ++field)
        for (int entry = 0; entry < 10; ++entry)
            ws.Append(std::to_string(field) + "." + std::to_string(entry));
    ws.Put(5 + 4, "!0");             // field 0's input mode
    ws.Put(5 + 8, "@PRIVATE,DBN,x"); // field 0's default
    ws.Put(5 + 18, "@PRIVATE");      // field 1's default
    ws.Put(5 + 28, "@MAIN,NoKey,fallback");
    ws.Append("trailing");
    // Putting the file into the client file cache under the worksheet's key lets the load find it
    // there.
    FileCache().PutText(TServerFileCache::Key("10.VUZ.TEST.WS"), ws);
    WorkstationIni().SetStrings(linesOf({"[PRIVATE]", "DBN=CAT2"}));

    state_.CurrentPane = kLeftPane;
    state_.Pane(kLeftPane).DbName = "VUZ";
    ASSERT_TRUE(LoadWorksheetMy(state_, "TEST"));
    const TEntryContext &pane = state_.Pane(kLeftPane);
    ASSERT_EQ(pane.PageNames.Count(), 2);
    EXPECT_EQ(pane.PageNames[1], "Second");
    const TStringList &lines = pane.WorksheetLines;
    // The loaded lines are 3 page lines, 40 field lines and the trailing line. The pages' objects
    // are the field offsets 3, 33 (3 + 3×10) and 43 (33 + 10).
    ASSERT_EQ(lines.Count(), 3 + 40 + 1);
    EXPECT_EQ(lines[2], "0");
    EXPECT_EQ(lines.Objects(0), 3);
    EXPECT_EQ(lines.Objects(1), 33);
    EXPECT_EQ(lines.Objects(2), 43);
    EXPECT_EQ(lines[3 + 4], "0");
    // "!0" loses its "!", and that line gets object 1, while field 1's mode line keeps object 0.
    EXPECT_EQ(lines.Objects(3 + 4), 1);
    // "@PRIVATE,DBN,x" takes DBN from the workstation ini's [PRIVATE] section, giving "CAT2".
    // "@PRIVATE" with no key gives an empty line, and "@MAIN,NoKey,fallback", whose key is not in
    // the ini, falls back to its third part.
    EXPECT_EQ(lines[3 + 8], "CAT2");
    EXPECT_EQ(lines[3 + 18], "");
    EXPECT_EQ(lines[3 + 28], "fallback");
    EXPECT_EQ(lines.Objects(3 + 14), 0);

    // A page count that is no number, and a file without lines.
    FileCache().PutText(TServerFileCache::Key("10.VUZ.BAD.WS"), linesOf({"x", "P"}));
    // A page count that is no number, like a file without lines, makes the load fail.
    EXPECT_FALSE(LoadWorksheetMy(state_, "BAD"));
    FileCache().PutText(TServerFileCache::Key("10.VUZ.EMPTY.WS"), {});
    EXPECT_FALSE(LoadWorksheetMy(state_, "EMPTY"));
}

// The start-up's lists without a server: the database list's filtering by
// settings and reader mode, the rights, the upper-case table and the menus.
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "main/BooksState.h"
#include "main/Startup.h"

#include "tests/main/Lines.h"

#include <gtest/gtest.h>

namespace {

void readSettings(TBooksState &state, std::initializer_list<const char *> iniLines) {
    state.Settings.Read(iniOf(iniLines));
}

// "NAME flag" for each database offered.
QStringList offered(const TStringList &list) {
    QStringList result;
    for (const auto &item : list)
        result.append(QString::fromStdString(item.text) + " " + QString::number(item.object));
    return result;
}

// Name and caption lines in pairs, ended by "*****", so "AFTER" after the marker should never be
// offered. The expected lists show "-KVCAT" kept as "KVCAT" with object -1 and "vuz" upper-cased,
// while "-HELP" is never offered.
const TStringList kList = linesOf({"vuz", "University", "-KVCAT", "Catalogue", "-HELP", "Help",
                                   "RQST", "Req", "RDR", "Readers", "CMPL", "Complement", "RDR_Arh",
                                   "Archive", "BOOKS", "Books", "*****", "AFTER", "Never"});

} // namespace

TEST(StartupLists, DatabaseListIsFilteredBySettingsAndReaderMode) {
    struct Case {
        const char *name;
        std::initializer_list<const char *> ini;
        QStringList expected;
    };
    // With defaults, HELP, RQST and CMPL are left out. Reader mode also drops RDR_ARH, and it
    // drops CMPL even though NameCmplIn=1 asks for it.
    const Case cases[] = {
        {"defaults", {}, {"VUZ 0", "KVCAT -1", "RDR 0", "RDR_ARH 0", "BOOKS 0"}},
        {"no readers", {"[MAIN]", "AccessRDR=0"}, {"VUZ 0", "KVCAT -1", "RDR_ARH 0", "BOOKS 0"}},
        {"complement offered",
         {"[MAIN]", "NameCmplIn=1"},
         {"VUZ 0", "KVCAT -1", "RDR 0", "CMPL 0", "RDR_ARH 0", "BOOKS 0"}},
        {"reader mode",
         {"[MAIN]", "ReaderMode=1", "NameCmplIn=1"},
         {"VUZ 0", "KVCAT -1", "RDR 0", "BOOKS 0"}},
        // A service database named as the university database is kept.
        {"service university",
         {"[MAIN]", "NameVUZ=RQST"},
         {"VUZ 0", "KVCAT -1", "RQST 0", "RDR 0", "RDR_ARH 0", "BOOKS 0"}},
    };
    for (const Case &c : cases) {
        TBooksState state;
        readSettings(state, c.ini);
        TStringList list;
        QStringList items;
        FilterDatabaseList(state, kList, list, items);
        EXPECT_EQ(offered(list), c.expected) << c.name;
        EXPECT_EQ(items.size(), list.Count()) << c.name;
    }

    // Default settings again, this time to check the combo text form "NAME - Caption", with the
    // name upper-cased from "vuz".
    TBooksState state;
    TStringList list;
    QStringList items;
    FilterDatabaseList(state, kList, list, items);
    EXPECT_EQ(items.first(), QStringLiteral("VUZ - University"));
    EXPECT_EQ(items[1], QStringLiteral("KVCAT - Catalogue"));
}

// Readers access switched on after a start without it: the readers database
// joins the list with the object the list file gives it, once; switched off,
// it leaves, and a database whose name only begins with its name stays.
TEST(StartupLists, ReadersDatabaseSwitchedOnLaterJoinsWithItsFlag) {
    // "-rdr" marks the readers database with object -1 here, and RDR_Arh starts with its name. In
    // `missing`, RDR appears only after the end marker.
    const TStringList readOnly = linesOf(
        {"VUZ", "University", "-rdr", "Readers", "RDR_Arh", "Archive", "*****", "RDR", "Never"});
    const TStringList missing = linesOf({"VUZ", "University", "*****", "RDR", "Never"});
    struct Case {
        const char *name;
        const TStringList &file;
        QStringList switchedOn;
    };
    const Case cases[] = {
        {"written", kList, {"VUZ 0", "KVCAT -1", "RDR_ARH 0", "BOOKS 0", "RDR 0"}},
        {"read-only", readOnly, {"VUZ 0", "RDR_ARH 0", "RDR -1"}},
        {"not named", missing, {"VUZ 0", "RDR 0"}},
    };
    for (const Case &c : cases) {
        TBooksState state;
        readSettings(state, {"[MAIN]", "AccessRDR=0"});
        QStringList items;
        FilterDatabaseList(state, c.file, state.DatabaseList, items);
        // Must be set from the list file before switching on, because the object RDR gets comes
        // from this value: -1 for the read-only file, 0 when the file does not name it.
        state.ReadersDatabaseObject = ReadersDatabaseObject(state.Settings, c.file);
        const QStringList before = offered(state.DatabaseList);
        // Switching on twice checks that RDR is appended at the end only once.
        SwitchReadersDatabase(state, true);
        SwitchReadersDatabase(state, true);
        EXPECT_EQ(offered(state.DatabaseList), c.switchedOn) << c.name;
        // Switching off must give back exactly the list from before, so RDR_ARH stays even though
        // its name begins with RDR.
        SwitchReadersDatabase(state, false);
        EXPECT_EQ(offered(state.DatabaseList), before) << c.name;
    }
}

TEST(StartupLists, ReaderModeSwitchesRightsAndChoosesThePrivateDatabase) {
    struct Case {
        int mode;
        bool move;
        bool del;
        int showMove;
    };
    // Mode 1 gives neither move nor delete, mode 2 gives move, and mode 3 gives both; SHOWMOVE
    // follows move.
    for (const Case &c :
         {Case{1, false, false, 0}, Case{2, true, false, 1}, Case{3, true, true, 1}}) {
        TBooksState state;
        const std::string line = "ReaderMode=" + std::to_string(c.mode);
        readSettings(state, {"[MAIN]", line.c_str(), "NameDbnStart=VUZ", "AccessUpl=0", "[PRIVATE]",
                             "DBN=CAT2"});
        // Every mode turns AccessUpl on although the ini sets it to 0, and turns AccessGlob and
        // AccessCorrLink off.
        ApplyReaderMode(state.Settings);
        const TWorkstationSettings &s = state.Settings;
        EXPECT_FALSE(s.On(Key("AccessGlob"))) << c.mode;
        EXPECT_FALSE(s.On(Key("AccessCorrLink"))) << c.mode;
        EXPECT_TRUE(s.On(Key("AccessUpl"))) << c.mode;
        EXPECT_EQ(s.On(Key("AccessMove")), c.move) << c.mode;
        EXPECT_EQ(s.On(Key("AccessDel")), c.del) << c.mode;
        EXPECT_EQ(s.Int(Key("SHOWMOVE")), c.showMove) << c.mode;
        // In reader mode the start database comes from [PRIVATE] DBN, not from NameDbnStart.
        EXPECT_EQ(StartDatabaseName(s), "CAT2") << c.mode;
    }
    // Outside reader mode the start database is NameVUZ. With no [PRIVATE] section, the private
    // name comes out as KVCAT.
    TBooksState state;
    readSettings(state, {"[MAIN]", "NameVUZ=UNIV"});
    EXPECT_EQ(StartDatabaseName(state.Settings), "UNIV");
    EXPECT_EQ(PrivateDatabaseName(state.Settings), "KVCAT");
}

TEST(StartupLists, RightsHideButtonsAndDisableMenuItems) {
    TBooksState state;
    readSettings(state, {"[MAIN]", "AccessGlob=0", "AccessInRdr=0", "AccessRDR=1"});
    const auto buttons = AccessRightButtons(state.Settings);
    // Returns the on flag of the switch with that object name. An absent name fails the test and
    // yields false rather than stopping the test.
    const auto find = [](const std::vector<TControlSwitch> &switches, std::string_view name) {
        for (const TControlSwitch &s : switches)
            if (s.objectName == name)
                return s.on;
        ADD_FAILURE() << name;
        return false;
    };
    EXPECT_FALSE(find(buttons, "ToolButtonGlob"));
    EXPECT_FALSE(find(AccessRightMenuItems(state.Settings), "MenuServGlob"));
    EXPECT_TRUE(find(buttons, "ToolButtonLink"));
    EXPECT_FALSE(find(buttons, "ToolButtonTab"));
    // The students entry stays offered when the readers database is not.
    readSettings(state, {"[MAIN]", "AccessInRdr=0", "AccessRDR=0"});
    EXPECT_TRUE(find(AccessRightMenuItems(state.Settings), "ToolButtonInRdr"));
}

TEST(StartupLists, UpperCaseTableFromTheServersCodes) {
    // No table: the system's upper case of the characters 1 to 255.
    const std::string system = UpperCaseTableFrom({});
    // Holds one byte per code 1 to 255, so the upper case of code c sits at index c - 1.
    ASSERT_EQ(system.size(), 255u);
    EXPECT_EQ(system['a' - 1], 'A');
    EXPECT_EQ(system[0xE0 - 1], '\xC0'); // Cyrillic а
    EXPECT_EQ(system, DefaultUpperCaseTable());

    // Codes outside 1 to 255 and words are skipped; line breaks separate too.
    const std::string table = UpperCaseTableFrom(linesOf({"65 0 66 x 256", "67\t68"}));
    EXPECT_EQ(table, "ABCD");
}

TEST(StartupLists, MenusOfTheStartUp) {
    TStringList codes;
    TStringList menu;
    // Code and caption lines in pairs. The empty line ends the menu, so "x" and "ДОП" are never
    // read; codes come back upper-cased.
    for (const char *line : {"уч", "Учебная", "науч", "Научная", "", "x", "ДОП", "y"})
        menu.Append(Utf8ToAnsiText(line));
    ReadPurposeCodes(menu, codes);
    ASSERT_EQ(codes.Count(), 2);
    EXPECT_EQ(codes[0], "УЧ");
    EXPECT_EQ(codes[1], "НАУЧ");

    TStringList branches;
    // "Ф1" gets its caption in parentheses, while "F2", followed by "*****", stays bare; reading
    // ends before "never". The second branch carries object 2.
    ReadBranches(linesOf({Utf8ToAnsiText("Ф1").c_str(), Utf8ToAnsiText("Филиал").c_str(), "F2",
                          "*****", "*****", "never"}),
                 branches);
    ASSERT_EQ(branches.Count(), 2);
    EXPECT_EQ(branches[0], Utf8ToAnsiText("Ф1 (Филиал)"));
    EXPECT_EQ(branches[1], "F2");
    EXPECT_EQ(branches.Objects(1), 2);

    TStringList link;
    ReadLinkMenu(linesOf({"DISC", "Discipline", "*****", "VUZ"}), link);
    EXPECT_EQ(link.Count(), 2);
}

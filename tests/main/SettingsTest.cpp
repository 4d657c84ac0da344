// The settings table read from a workstation ini: defaults, kinds, completion
// rules, section names in any case, and the numbered item groups.
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "main/WorkstationSettings.h"

#include "tests/main/Lines.h"

#include <gtest/gtest.h>

// Reads one ini in which DictionSence holds a non-numeric value and many keys are absent. Each
// such key must come back with its table default, while the written keys NameVUZ, ListOpen and FIO
// keep their ini values. ListOpen=0 reads as off, and AccessRDR, never written, defaults to on.
TEST(WorkstationSettings, MissingOrMalformedKeysGiveTheirDefaults) {
    TWorkstationSettings s;
    s.Read(iniOf({"[main]", "DictionSence=abc", "NameVUZ=UNIV", "[Display]", "ListOpen=0",
                  "[private]", "FIO=Петрова"}));
    EXPECT_EQ(s.Text(Key("NameVUZ")), "UNIV");
    EXPECT_EQ(s.Text(Key("NameRdr")), "RDR");
    EXPECT_EQ(s.Int(Key("DictionSence")), 400);
    EXPECT_FALSE(s.On(Key("ListOpen")));
    EXPECT_TRUE(s.On(Key("AccessRDR")));
    EXPECT_EQ(s.Text(Key("Workdir")), "c:\\zadozuve\\");
    // A colour default written as a system colour number.
    EXPECT_EQ(static_cast<unsigned>(s.Int(Key("ColorActiv"))), 0xFF000018u);
    EXPECT_EQ(s.Int(Key("StrgColor2")), 0x02E0E0E0);
    EXPECT_EQ(s.Text(Key("FIO")), "Петрова");
    // Keys whose names are written this way in the settings.
    EXPECT_FALSE(s.On(Key("ShoeDebug")));
    // The expected default is converted to ANSI text first, so the table stores this value in that
    // encoding, not UTF-8.
    EXPECT_EQ(s.Text(Key("Spec-Prof")), Utf8ToAnsiText("Специальность/Профиль"));
}

// Each case reads into a fresh settings object, so no value from one line can leak into the next.
TEST(WorkstationSettings, ValuesAreCompletedAfterReading) {
    struct Case {
        const char *line;
        TSettingId id;
        std::string expected;
    };
    // Traced rules: a bare name gains the key's extension (Links becomes Links.mnu), an existing
    // extension of any case is kept (DEL.GBL), OperStatPft and SetPrivateWSS drop theirs, an empty
    // value stays empty, and PrefAddNewCont is upper-cased.
    const Case cases[] = {
        {"LinkMnu=Links", Key("LinkMnu"), "Links.mnu"},
        {"LinkMnu=Links.txt", Key("LinkMnu"), "Links.txt"},
        {"GlobDel=Del", Key("GlobDel"), "Del.gbl"},
        {"GlobDel=DEL.GBL", Key("GlobDel"), "DEL.GBL"},
        {"TaskDelDisc=DelDisc", Key("TaskDelDisc"), "DelDisc.pft"},
        {"OperStatPft=OperStat.pft", Key("OperStatPft"), "OperStat"},
        {"SetPrivateWSS=SetPriv.wss", Key("SetPrivateWSS"), "SetPriv"},
        {"NaznCatDelim=", Key("NaznCatDelim"), ""},
        {"FilialMnu=Filial", Key("FilialMnu"), "Filial.mnu"},
        {"FilialMnu=Filial.MNU", Key("FilialMnu"), "Filial.MNU"},
        {"PrefAddNewCont=discn=", Key("PrefAddNewCont"), "DISCN="},
        {"WssFor691=691ko", Key("WssFor691"), "691ko.wss"},
    };
    for (const Case &c : cases) {
        TWorkstationSettings s;
        // [Main] differs in case from [main] in the first test, and both must be found.
        s.Read(iniOf({"[Main]", c.line}));
        EXPECT_EQ(s.Text(c.id), c.expected) << c.line;
    }

    TWorkstationSettings s;
    // DbnFLC is cut to its first ten characters, and a zero MaxBriefSize is replaced by 100.
    s.Read(iniOf({"[Entry]", "DbnFLC=ABCDEFGHIJKL", "[Display]", "MaxBriefSize=0"}));
    EXPECT_EQ(s.Text(Key("DbnFLC")), "ABCDEFGHIJ");
    EXPECT_EQ(s.Int(Key("MaxBriefSize")), 100);
}

TEST(WorkstationSettings, ItemGroupsKeepOneEntryPerItem) {
    TWorkstationSettings s;
    // ItemNumb=3 gives three slots, so the unwritten ItemName1 reads as empty. ItemNumbCat=1 sizes
    // the Cat group separately.
    s.Read(iniOf({"[SearchKO]", "ItemNumb=3", "ItemName0=Дисциплины", "ItemName2=Кафедры",
                  "ItemPref0=DISC=", "ItemPref1=IDD=", "ItemPref2=KAF=", "ItemNumbCat=1",
                  "ItemNameBCat0=Заглавие", "[SearchUPL]", "ItemNumb=1", "ItemName0=Другое"}));
    // When both SearchKO and SearchUPL are present, SearchKO is the section used.
    EXPECT_EQ(s.ItemSection(), "SearchKO");
    const TStringList &names = s.Items(ItemKey("ItemName"));
    ASSERT_EQ(names.Count(), 3);
    EXPECT_EQ(names[0], "Дисциплины");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(names[2], "Кафедры");
    // Every key of the group has an entry per item, also those never written.
    EXPECT_EQ(s.Items(ItemKey("ItemIdentUpCat")).Count(), 3);
    EXPECT_EQ(s.Item(ItemKey("ItemPref"), 1), "IDD=");
    EXPECT_EQ(s.Items(ItemKey("ItemNameBCat")).Count(), 1);
    EXPECT_EQ(s.Items(ItemKey("ItemNameMv")).Count(), 0);

    TWorkstationSettings other;
    // With only SearchUPL present, it becomes the item section, and the upper-case [MAIN] does not
    // disturb reading.
    other.Read(iniOf({"[MAIN]", "MODEUND=2", "[SearchUPL]", "ItemNumb=1", "ItemName0=Другое"}));
    EXPECT_EQ(other.ItemSection(), "SearchUPL");
    EXPECT_EQ(other.Item(ItemKey("ItemName"), 0), "Другое");
}

// The table itself: numbers that parse, and each key once.
TEST(WorkstationSettings, TableDefaultsAreNumbersAndKeysAreUnique) {
    // kText defaults may be any string, but a default of every other kind must parse as an
    // integer.
    for (int i = 0; i < kSettingCount; ++i) {
        const TSettingDef &def = kWorkstationSettings[i];
        int value = 0;
        if (def.kind != kText) {
            EXPECT_TRUE(tryStrToInt(def.defaultValue, value)) << def.key;
        }
        // Because FindSetting returns i for each key, no earlier row repeats that key.
        EXPECT_EQ(FindSetting(def.key), i) << def.key;
    }
    // Lookup ignores case, and an unknown key gives -1.
    EXPECT_EQ(FindSetting("namevuz"), Key("NameVUZ").index);
    EXPECT_EQ(FindSetting("NoSuchKey"), -1);
}

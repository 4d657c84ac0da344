// The personal settings' logic: the worksheet's rows, the values they show,
// and the lines Apply sends with what it changes.
#include "main/PrivateSettings.h"
#include "common/ClientConfig.h"
#include "common/IniFile.h"
#include "main/BooksState.h"
#include "tests/main/Lines.h"

#include <gtest/gtest.h>

namespace {

class PrivateSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorkstationIni().SetStrings(
            linesOf({"[MAIN]", "AccessRdr=1", "[PRIVATE]", "PRPARNAME2=Шифр", "PRPARVALUE2=Д01",
                     "DebugKKO=1", "AnalogElRes=1", "DBNLike=KV2", "FIO=Иванова"}));
        state.Settings.Read(WorkstationIni());
    }
    void TearDown() override { resetClientConfigurationForTest(); }

    std::string ini(const char *section, const char *key) {
        return WorkstationIni().ReadString(section, key, "(none)");
    }

    TBooksState state;
};

} // namespace

TEST_F(PrivateSettingsTest, WorksheetRowsAndTheValuesTheyShow) {
    TStringList lines;
    lines.Append("2");
    for (const char *entries :
         {"AccessRdr|Читатели|0||7|yesno.mnu|!chk|Справка|x|", "FIO|Ф. И. О.|0||0|||||"}) {
        std::string text = entries;
        for (std::size_t at = 0, from = 0; at <= text.size(); ++at)
            if (at == text.size() || text[at] == '|') {
                lines.Append(text.substr(from, at - from));
                from = at + 1;
            }
    }
    const std::vector<TPrivateSettingRow> rows = ParsePrivateWorksheet(lines);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Key, "AccessRdr");
    EXPECT_EQ(rows[0].Mode, 7);
    EXPECT_EQ(rows[0].Parameter, "yesno.mnu");
    EXPECT_EQ(rows[0].Check, "!chk");
    EXPECT_EQ(rows[0].Help, "Справка");
    EXPECT_EQ(rows[1].Name, "Ф. И. О.");

    // Reader access on shows empty; batch actualisation as "1"/"0"; others the ini's value.
    EXPECT_EQ(ShownPrivateValue(state, "accessrdr"), "");
    state.Settings.SetOn(Key("AccessRDR"), false);
    EXPECT_EQ(ShownPrivateValue(state, "AccessRdr"), "1");
    state.BatchActualization = false;
    EXPECT_EQ(ShownPrivateValue(state, "RecUpdifBatch"), "0");
    EXPECT_EQ(ShownPrivateValue(state, "FIO"), "Иванова");
    EXPECT_EQ(ShownPrivateValue(state, "Missing"), "");
}

TEST_F(PrivateSettingsTest, ApplySendsThePairsTheRowsAndTheSixLines) {
    state.ChangedSettings.Append("[PRIVATE]"); // from showing the window
    TPrivateValues values = ReadPrivateValues();
    EXPECT_EQ(values[1].Name, "Шифр");
    values[8].Value = "новое";
    ApplyPrivateSettings(state, values,
                         {{"FIO", "Петрова"},
                          {"SemInKKO", "0"},
                          {"DebugKKO", "0"},
                          {"RecUpdifBatch", ""},
                          {"ShowAnalog", "1"},
                          {"LinkFull", "x"},
                          {"AccessRdr", "1"}});
    std::vector<std::string> expected{"[PRIVATE]", "[PRIVATE]"};
    for (int n = 1; n <= 9; ++n) {
        expected.push_back("PRPARNAME" + std::to_string(n) + "=" + (n == 2 ? "Шифр" : ""));
        expected.push_back("PRPARVALUE" + std::to_string(n) + "=" +
                           (n == 2   ? "Д01"
                            : n == 9 ? "новое"
                                     : ""));
    }
    for (const char *line :
         {"FIO=Петрова", "SemInKKO=0", "AnalogElRes=1", "AddDbnListName=", "ShowAnalog=1",
          "ShowElectro=", "DBNLike=KV2", "LinkFull=", "[MAIN]", "AccessRdr=0"})
        expected.push_back(line);
    std::vector<std::string> sent;
    for (const auto &line : state.ChangedSettings)
        sent.push_back(line.text);
    EXPECT_EQ(sent, expected);

    // The values are held at once, in the ini and in the settings the commands read.
    EXPECT_EQ(ini("PRIVATE", "PRPARVALUE9"), "новое");
    EXPECT_EQ(ini("PRIVATE", "FIO"), "Петрова");
    EXPECT_EQ(state.Settings.Text(Key("SemInKKO")), "0");
    EXPECT_EQ(ini("PRIVATE", "DebugKKO"), "0");
    EXPECT_TRUE(state.BatchActualization);
    EXPECT_TRUE(state.Settings.On(Key("ShowAnalog")));
    EXPECT_FALSE(state.Settings.On(Key("LinkFull")));
    EXPECT_FALSE(state.Settings.On(Key("AccessRDR")));
    EXPECT_EQ(ini("MAIN", "AccessRdr"), "0");

    // An empty AccessRdr row switches reader access on again.
    state.ChangedSettings.Clear();
    ApplyPrivateSettings(state, values, {{"AccessRdr", ""}, {"RecUpdifBatch", "0"}});
    EXPECT_TRUE(state.Settings.On(Key("AccessRDR")));
    EXPECT_FALSE(state.BatchActualization);
    EXPECT_EQ(state.ChangedSettings[state.ChangedSettings.Count() - 1], "AccessRdr=1");
}

// A line break of any kind in a name, a value or a row would start a settings
// line of its own ("[MAIN]", "AccessRdr=0"): the first one is named.
TEST_F(PrivateSettingsTest, AValueThatWouldStartALineOfItsOwnIsRefused) {
    const TPrivateValues plain = ReadPrivateValues();
    EXPECT_TRUE(RefusedPrivateValue(plain, {{"FIO", "О'Нил <b>&amp;</b> \"Иванова\""}}));
    for (const char *brk : {"\n", "\r", "\x1E", "\x1F"}) {
        const std::string forged = std::string("x") + brk + "[MAIN]" + brk + "AccessRdr=0";
        SCOPED_TRACE(testing::PrintToString(forged));
        TPrivateValues values = plain;
        values[3].Name = forged;
        EXPECT_EQ(RefusedPrivateValue(values, {}).Value, forged);
        values = plain;
        values[8].Value = forged;
        EXPECT_EQ(RefusedPrivateValue(values, {}).Value, forged);
        const TServerValue row = RefusedPrivateValue(plain, {{"FIO", "a"}, {"DBN", forged}});
        EXPECT_FALSE(row);
        EXPECT_EQ(row.Value, forged);
        EXPECT_EQ(row.Fault, TValueFault::LineBreak);
    }
}

// Ctrl+n's value goes back with the settings sent at exit: a line of its key
// already in the list (Apply's) takes the value where it stands, under its
// header; any other line goes last, in a [PRIVATE] group.
TEST_F(PrivateSettingsTest, AStoredValueJoinsTheSettingsSentAtExit) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char *what;
        Lines before;
        int n;
        std::string value;
        Lines after;
    };
    const Case cases[] = {
        {"only the start-up's line, outside any section",
         {"FIO=Петрова"},
         3,
         "Т03",
         {"FIO=Петрова", "[PRIVATE]", "PRPARVALUE3=Т03"}},
        {"a value stored before: one header for both",
         {"[PRIVATE]", "PRPARVALUE3=Т03"},
         5,
         "",
         {"[PRIVATE]", "PRPARVALUE3=Т03", "PRPARVALUE5="}},
        {"the same key again",
         {"[PRIVATE]", "PRPARVALUE3=Т03", "PRPARVALUE5=x"},
         3,
         "Т04",
         {"[PRIVATE]", "PRPARVALUE3=Т04", "PRPARVALUE5=x"}},
        {"Apply's line, a [MAIN] group after it",
         {"[PRIVATE]", "PRPARNAME2=Шифр", "PRPARVALUE2=Д01", "LinkFull=", "[MAIN]", "AccessRdr=0"},
         2,
         "Д02",
         {"[PRIVATE]", "PRPARNAME2=Шифр", "PRPARVALUE2=Д02", "LinkFull=", "[MAIN]", "AccessRdr=0"}},
        {"no line of the key, another section last",
         {"[PRIVATE]", "PRPARNAME4=Шифр", "[MAIN]"},
         4,
         "Д04",
         {"[PRIVATE]", "PRPARNAME4=Шифр", "[MAIN]", "[PRIVATE]", "PRPARVALUE4=Д04"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        state.ChangedSettings.Clear();
        for (const std::string &line : c.before)
            state.ChangedSettings.Append(line);
        EXPECT_TRUE(StorePrivateValue(state, c.n, c.value));
        Lines sent;
        for (const auto &line : state.ChangedSettings)
            sent.push_back(line.text);
        EXPECT_EQ(sent, c.after);
        EXPECT_EQ(ini("PRIVATE", PrivateValueKey(c.n).c_str()), c.value);
    }

    // A value with a line break would add a section and a key of its own:
    // refused, and neither the list nor the ini takes it.
    const std::string forged = "Д05\n[MAIN]\nAccessRdr=1";
    state.ChangedSettings = linesOf({"[PRIVATE]", "PRPARVALUE2=Д02"});
    const TServerValue refused = StorePrivateValue(state, 2, forged);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.Fault, TValueFault::LineBreak);
    EXPECT_EQ(state.ChangedSettings, linesOf({"[PRIVATE]", "PRPARVALUE2=Д02"}));
    EXPECT_EQ(ini("PRIVATE", "PRPARVALUE2"), "Д02");
}

TEST_F(PrivateSettingsTest, LauncherTakesOverTheStoredValues) {
    WorkstationIni().WriteString("PRIVATE", "DBN", "");
    WorkstationIni().WriteString("PRIVATE", "DatFinOs", "20000101");
    WorkstationIni().WriteString("PRIVATE", "AddDbnListName", "kat.mnu");
    WorkstationIni().WriteString("PRIVATE", "NumbComputers", "3");
    const TPrivateTakeOver taken = TakeOverPrivateSettings(state, true);
    EXPECT_EQ(taken.DatabaseText, "KVCAT, 20000101");
    EXPECT_EQ(state.PrivateDatabase, "KVCAT");
    EXPECT_EQ(state.HalfYearCode, "9"); // past the end of the autumn half-year
    EXPECT_EQ(state.Settings.Text(Key("AddDbnListName")), "kat.mnu");
    EXPECT_EQ(state.Settings.Int(Key("NumbComputers")), 3);
    EXPECT_FALSE(taken.AccessRdrChanged);
    EXPECT_TRUE(TakeOverPrivateSettings(state, false).AccessRdrChanged);
    EXPECT_EQ(state.Settings.Text(Key("DBNLike")), "KV2");
}

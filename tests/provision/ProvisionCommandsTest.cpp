// The provision commands' logic: the literature and branch choices, the
// parameter record, the header over the result table, the current-values
// layout, and the records and databases a computation covers.
#include "tests/provision/ProvisionFixture.h"

#include "main/Shutdown.h"
#include "main/WorkstationSettings.h"
#include "provision/ProvisionCommands.h"
#include "server/ServerFiles.h"

TEST(ProvisionCommands, LiteratureTypeOfTheDialogsItems) {
    struct Case {
        int item;
        std::string before;
        bool known;
        std::string after;
    };
    const Case cases[] = {
        {-1, "O", true, ""}, {0, "D", true, ""},   {1, "", true, "O"},    {2, "O", true, "D"},
        {3, "D", true, "D"}, {4, "O", false, "O"}, {-2, "D", false, "D"},
    };
    for (const Case &c : cases) {
        std::string type = c.before;
        EXPECT_EQ(LiteratureTypeOfItem(c.item, type), c.known) << c.item;
        EXPECT_EQ(type, c.after) << c.item;
    }
}

TEST(ProvisionCommands, ParameterRecordCarriesTheGroupingFlags) {
    TWorkstationSettings s;
    s.SetText(Key("FakInKKO"), "1");
    s.SetText(Key("SpecInKKO"), "0");
    s.SetText(Key("NaprInKKO"), "2");
    s.SetText(Key("VidInKKO"), "x"); // not a number: counts as 0
    s.SetText(Key("FOInKKO"), "1");
    s.SetText(Key("SemInKKO"), "");
    s.SetText(Key("GrInKKO"), "1");
    s.SetText(Key("AnalogElRes"), "");
    // Flags that are off ("0", not a number, empty) are left out.
    EXPECT_EQ(KKOParameterField(s), "^A1^N1^O1^E1^9");
    s.SetText(Key("AnalogElRes"), "1");
    s.SetText(Key("AddDbnListName"), "kat2");
    EXPECT_EQ(KKOParameterField(s), "^A1^N1^O1^E1^91^4kat2");

    // Read back as the subfields hold them ("0", the dialog's "no", stays);
    // absent subfields give empty values; ^9 is not taken.
    TakeKKOParameterField("^V1^F1^A0^C0^E^91^4dbs.mnu", s);
    EXPECT_EQ(s.Text(Key("VidInKKO")), "1");
    EXPECT_EQ(s.Text(Key("SemInKKO")), "1");
    EXPECT_EQ(s.Text(Key("FakInKKO")), "0");
    EXPECT_EQ(s.Text(Key("SpecInKKO")), "0");
    for (TSettingId id : {Key("NaprInKKO"), Key("FOInKKO"), Key("GrInKKO")})
        EXPECT_EQ(s.Text(id), "");
    // Taken back and built again: "0" is off as an empty flag is.
    EXPECT_EQ(KKOParameterField(s), "^V1^F1^91^4dbs.mnu");
    EXPECT_EQ(s.Text(Key("AddDbnListName")), "dbs.mnu");
    EXPECT_EQ(s.Text(Key("AnalogElRes")), "1");
}

// A parameter dialog that answers as scripted and keeps what it was given.
class ScriptedParameterDialog : public TKKOParameterDialog {
public:
    bool EditKKOParameters(TStringList &record, const std::string &worksheet,
                           const std::string &database, bool &offerAgain) override {
        given = record[4];
        givenWorksheet = worksheet;
        givenDatabase = database;
        record.Put(4, answer);
        offerAgain = !dontOfferAgain;
        return ok;
    }
    std::string answer;
    bool ok = true;
    bool dontOfferAgain = false;
    std::string given, givenWorksheet, givenDatabase;
};

TEST(ProvisionCommands, ParameterDialogOnlyWhileOfferedAndItsAnswersTakenAfterOk) {
    TBooksState state;
    state.Pane(kLinkPane).DbName = "KVCAT";
    TWorkstationSettings &s = state.Settings;
    s.SetText(Key("WssFor693"), "Kofor693.wss");
    ScriptedParameterDialog dialog;
    dialog.answer = "^V1^O1";
    EXPECT_TRUE(AskKKOParameters(state, nullptr)); // no dialog yet: stored parameters
    EXPECT_EQ(s.Text(Key("FakInKKO")), "1");

    ASSERT_TRUE(AskKKOParameters(state, &dialog));
    EXPECT_EQ(dialog.given, "^A1^C1^V1^O1^F1^91");
    EXPECT_EQ(dialog.givenWorksheet, "Kofor693.wss");
    EXPECT_EQ(dialog.givenDatabase, "KVCAT");
    EXPECT_EQ(s.Text(Key("FakInKKO")), "");
    EXPECT_EQ(s.Text(Key("VidInKKO")), "1");

    // Cancelled: nothing taken; the check box still decides the next offer.
    dialog.answer = "^A1";
    dialog.ok = false;
    dialog.dontOfferAgain = true;
    EXPECT_FALSE(AskKKOParameters(state, &dialog));
    EXPECT_EQ(s.Text(Key("FakInKKO")), "");
    EXPECT_FALSE(s.On(Key("PrModeCalcKKO")));
    dialog.given.clear();
    EXPECT_TRUE(AskKKOParameters(state, &dialog));
    EXPECT_EQ(dialog.given, "");
}

// The dialog's "no" for grouping by group over a "1" stored before: held as
// "0", it goes back at shut-down (an empty flag would not, and the stored "1"
// would come back at the next login), and the computation groups as with the
// flag off.
TEST_F(ProvisionTest, AGroupingFlagAnsweredNoIsSentBackAndGroupsAsOff) {
    TWorkstationSettings &s = state.Settings;
    s.SetText(Key("GrInKKO"), "1");
    ScriptedParameterDialog dialog;
    dialog.answer = "^A1^C1^V1^O1^F1^E0^91";
    ASSERT_TRUE(AskKKOParameters(state, &dialog));
    EXPECT_EQ(s.Text(Key("GrInKKO")), "0");
    EXPECT_EQ(s.Text(Key("NaprInKKO")), "");
    AppendShutdownSettings(state);
    EXPECT_GE(state.ChangedSettings.IndexOf("GrInKKO=0"), 0) << state.ChangedSettings.Join(" | ");

    // A student format that counts only while the records are not grouped by
    // group (field 1014 absent).
    TStringList format, answer;
    format.Append("if a(v1014) then (if p(v691) then '\"?',v691^A|-|,v691^N|-|,v691^C|-|,"
                  "v691^V|-|,v691^O|-|,v691^F|-|,'\"'/ fi) fi");
    ASSERT_TRUE(
        ServerFileWritten(PutServerTextFile("10", "KVCAT", "GrStud.pft", format, answer), answer));
    s.SetText(Key("Sch_Stud_VUZ"), "GrStud");
    const int book = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    listRecords({book});
    const auto computed = [&](const std::string &group) {
        protocol.Clear();
        engine.CalcKKO({}, {}, false, false, 692, 692, {}, false, {}, s.Text(Key("VidInKKO")),
                       s.Text(Key("FOInKKO")), s.Text(Key("SemInKKO")), s.Text(Key("SpecInKKO")),
                       s.Text(Key("NaprInKKO")), s.Text(Key("FakInKKO")), group, {}, "1", &noData,
                       &progress, protocol, false, halfYear);
        return rowOf(book) > 0 ? row(rowOf(book)) : std::string();
    };
    const std::string held = computed(s.Text(Key("GrInKKO")));
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held, computed({}));
    EXPECT_NE(held, computed("1"));
}

TEST(ProvisionCommands, BranchCodeOfTheDialogsItems) {
    TStringList branches;
    branches.AddObject(ansi("кф (Коломенский филиал)"), 0);
    branches.AddObject("SF", 2);
    struct Case {
        int item, object;
        bool known;
        std::string code;
    };
    const Case cases[] = {
        {0, 7, true, ""},      {1, 0, true, ansi("КФ")}, {2, 2, true, "SF"},
        {2, 4, false, "keep"}, {3, 0, false, "keep"},    {-1, 0, false, "keep"},
    };
    for (const Case &c : cases) {
        std::string code = "keep";
        EXPECT_EQ(BranchCodeOfItem(branches, c.item, c.object, code), c.known) << c.item;
        EXPECT_EQ(code, c.code) << c.item;
    }
}

TEST(ProvisionCommands, HeaderSectionsOverTheResultColumns) {
    const std::vector<int> widths{20, 200, 40, 50, 50, 50, 50, 50, 50, 50, 60, 70, 80};
    struct Case {
        bool autumn, boko;
        int autumnWidth, springWidth;
    };
    const Case cases[] = {
        // Columns 3 to L plus L - 3 grid lines; autumn's spring section is column L alone.
        {true, false, 7 * 50 + 60 + 7, 60},
        {true, true, 7 * 50 + 6, 50},
        // Spring: the columns after L.
        {false, false, 4 * 50 + 3, 3 * 50 + 60 + 70 + 80},
        {false, true, 6 * 50 + 5, 50 + 60 + 70 + 80},
    };
    for (const Case &c : cases) {
        const TKKOHeaderWidths w = KKOHeaderWidths(widths, c.autumn, c.boko);
        EXPECT_EQ(w.Autumn, c.autumnWidth) << c.autumn << c.boko;
        EXPECT_EQ(w.Spring, c.springWidth) << c.autumn << c.boko;
    }
    // A table narrower than column L has no spring section in autumn.
    EXPECT_EQ(KKOHeaderWidths({20, 200, 40, 50}, true, false).Spring, 0);
    // A section shown is as wide as its caption needs at least; one not shown
    // stays so.
    const TKKOHeaderWidths captions{500, 120};
    const TKKOHeaderWidths wide = KKOHeaderWidths(widths, true, false, captions);
    EXPECT_EQ(wide.Autumn, 500);
    EXPECT_EQ(wide.Spring, 120);
    EXPECT_EQ(KKOHeaderWidths(widths, false, false, {10, 10}).Spring, 3 * 50 + 60 + 70 + 80);
    EXPECT_EQ(KKOHeaderWidths({20, 200, 40, 50}, true, false, captions).Spring, 0);
}

TEST(ProvisionCommands, CurrentValuesLayoutFromItsWorksheet) {
    TStringList worksheet;
    worksheet.Append("2");
    const std::pair<const char *, const char *> columns[] = {{"Описание", "@brief"},
                                                             {"ККО", "v693^F"}};
    for (const auto &[title, format] : columns) {
        worksheet.Append({});
        worksheet.Append(ansi(title));
        for (int i = 0; i < 7; ++i)
            worksheet.Append({});
        worksheet.Append(format);
    }
    const TCurrentValuesLayout layout = CurrentValuesLayout(worksheet);
    EXPECT_EQ(layout.Titles, (QStringList{QStringLiteral("Описание"), QStringLiteral("ККО")}));
    EXPECT_EQ(layout.RowFormat, "&&&&&'&&&&&' '&&&&&'@brief'&&&&&'v693^F");
    EXPECT_EQ(CurrentValuesLayout({}).RowFormat, "&&&&&'&&&&&' ");
}

TEST_F(ProvisionTest, RecordsBySearchInPortionsWithTheirBriefLines) {
    for (int i = 0; i < 200; ++i)
        add("KVCAT",
            {{200, "^AПортион " + std::to_string(i)}, {691, discipline("Д/О", 1, "77.77")}});
    state.Settings.SetInt(Key("MaxSchPortion"), 100);
    state.Settings.SetText(Key("BriefPftKO"), "briefkonew");
    CollectKKORecordsBySearch(state, SearchTerm("SPEC=", "77.77"), &view, &progress);

    // T div P + 1 = 3 portions; the third would start past the 200th hit.
    EXPECT_EQ(view.messages, 2);
    EXPECT_EQ(progress.positions, (std::vector<int>{0, 33, 67}));
    EXPECT_FALSE(progress.visible);
    const TProvisionState &p = state.Provision;
    ASSERT_EQ(p.Records.Count(), 200);
    ASSERT_EQ(p.BriefLines.Count(), 200);
    for (int i : {0, 150, 199}) {
        EXPECT_EQ(p.Records[i], std::to_string(p.Records.Objects(i)));
        EXPECT_EQ(p.BriefLines.Objects(i), p.Records.Objects(i));
        EXPECT_EQ(p.BriefLines[i].rfind("Портион", 0), 0u) << p.BriefLines[i];
    }

    // No hits: no portion is asked for, nothing listed.
    CollectKKORecordsBySearch(state, SearchTerm("SPEC=", "00.00"), &view, &progress);
    EXPECT_EQ(view.messages, 2);
    EXPECT_TRUE(p.Records.IsEmpty());
    EXPECT_FALSE(progress.visible);
}

TEST_F(ProvisionTest, RecordsFromTheWholeBriefList) {
    const int a = add("KVCAT", {{200, "^AПервая"}});
    const int b = add("KVCAT", {{200, "^AВторая"}});
    TEntryContext &pane = state.Pane(kLinkPane);
    pane.BriefLines.AddObject(ansi("Вторая"), b);
    pane.BriefLines.AddObject(ansi("Первая"), a);
    CollectKKORecordsFromBriefList(state);
    const TProvisionState &p = state.Provision;
    ASSERT_EQ(p.Records.Count(), 2);
    EXPECT_EQ(p.Records.Objects(0), b);
    EXPECT_EQ(p.Records.Objects(1), a);
    EXPECT_EQ(p.BriefLines[0], ansi("Вторая"));
}

TEST_F(ProvisionTest, RecordsFromABriefListOfSeveralDatabasesLeaveTheFurtherOnesToTheirPasses) {
    const std::string d = discipline("Д/О", 1, "01.01");
    const int book = add("KVCAT", {{691, d}, {910, "^AU^110"}});
    const int resource = add("EBS", {{691, d}, {951, "^Ihttps://ebs.example/t"}});
    // The catalogue's record of the resource's MFN is a sample textbook of
    // other disciplines: it is no hit of the query.
    ASSERT_LT(resource, book);
    TEntryContext &pane = state.Pane(kLinkPane);
    pane.BriefLines.AddObject(ansi("Электронный"), resource);
    pane.BriefLines.AddObject(ansi("Печатный"), book);
    pane.BriefDatabases.AddObject("EBS", resource);
    pane.BriefDatabases.AddObject("kvcat", book);
    CollectKKORecordsFromBriefList(state);

    TProvisionState &p = state.Provision;
    ASSERT_EQ(p.Records.Count(), 1);
    EXPECT_EQ(p.Records.Objects(0), book);
    ASSERT_EQ(p.BriefLines.Count(), 1);
    EXPECT_EQ(p.BriefLines[0], ansi("Печатный"));

    p.RunDatabases.Append("KVCAT");
    p.RunDatabases.Append("EBS");
    engine.CalcKKO({}, SearchTerm("DISC=", "Тестовая дисциплина"), true, false, 692, 692, {}, false,
                   {}, "1", "1", "1", "1", {}, "1", {}, {}, "1", &noData, &progress, protocol,
                   false, halfYear);
    const TKKOTable &t = engine.Table;
    ASSERT_GT(rowOf(book), 0);
    EXPECT_EQ(t.Object(8, rowOf(book)), 1);
    // The resource's one row comes from its own database's pass.
    ASSERT_GT(rowOf(resource), 0);
    EXPECT_EQ(t.Object(8, rowOf(resource)), 2);
    EXPECT_EQ(rowOf(resource, 1), -1);
    EXPECT_TRUE(view.totalsCaption.startsWith(QStringLiteral("Всего наименований - 2.")))
        << view.totalsCaption.toStdString();
}

// A list read over further databases without a line of the link database:
// nothing is asked of the link database and nothing is listed, as after a
// search of the link database without hits (the command then computes
// nothing); the return-code line never becomes a record.
TEST_F(ProvisionTest, RecordsFromABriefListWithoutALinkDatabaseLineAreNone) {
    const int resource =
        add("EBS", {{691, discipline("Д/О", 1, "01.01")}, {951, "^Ihttps://ebs.example/t"}});
    TEntryContext &pane = state.Pane(kLinkPane);
    pane.BriefLines.AddObject(ansi("Электронный"), resource);
    pane.BriefDatabases.AddObject("EBS", resource);
    TProvisionState &p = state.Provision;
    p.Records.AddObject("9", 9); // a list of an earlier computation
    p.BriefLines.AddObject(ansi("Прежний"), 9);
    const qsizetype logged = server_.logText().count(u'\n');
    CollectKKORecordsFromBriefList(state);

    EXPECT_EQ(server_.logText().count(u'\n'), logged);
    EXPECT_TRUE(p.Records.IsEmpty()) << p.Records.Join(",");
    EXPECT_TRUE(p.BriefLines.IsEmpty());
    EXPECT_EQ(pane.BriefLines.Count(), 1);
}

TEST(ProvisionCommands, RunDatabasesFromTheFurtherDatabases) {
    TBooksState state;
    state.CurrentPane = kLinkPane;
    state.Pane(kLinkPane).DbName = "KVCAT";
    EXPECT_FALSE(ChooseKKORunDatabases(state));
    EXPECT_TRUE(state.Provision.RunDatabases.IsEmpty());

    state.Link.DatabaseList.Append("KV2");
    state.Link.DatabaseList.Append("KV3");
    EXPECT_TRUE(ChooseKKORunDatabases(state));
    EXPECT_EQ(state.Provision.RunDatabases.Join(","), "KVCAT,KV2,KV3");
    state.Link.DatabaseList.Insert(0, "kvcat");
    ChooseKKORunDatabases(state);
    EXPECT_EQ(state.Provision.RunDatabases.Join(","), "kvcat,KV2,KV3");
}

TEST_F(ProvisionTest, RunDatabasesFromTheMenuOfAddDbnListName) {
    // The sample's database-list menu in the university database's folder.
    state.Link.DatabaseList.Append("KV2");
    state.Settings.SetText(Key("NameVUZ"), "VUZ");
    state.Settings.SetText(Key("AddDbnListName"), "fo");
    EXPECT_TRUE(ChooseKKORunDatabases(state));
    TStringList menu;
    GetServerTextFile("10", "VUZ", "fo.mnu", menu);
    ASSERT_GE(menu.Count(), 2);
    EXPECT_EQ(state.Provision.RunDatabases[0], menu[0]);
    EXPECT_TRUE(state.Link.DatabaseList.IsEmpty());
}

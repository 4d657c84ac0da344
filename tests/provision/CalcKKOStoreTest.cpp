// The provision calculation in store mode: the occurrences written into 692
// and 693 (read back from the server), copies by status, fund and branch,
// analogues and electronic resources, the two ways of counting students,
// spring values, and the working fields that never reach the server.
#include "tests/provision/ProvisionFixture.h"

namespace {

using Occurrences = std::vector<std::string>;

} // namespace

TEST_F(ProvisionTest, CopiesByStatusFundAndBranch) {
    const std::string d = discipline("Д/О", 1, "01.01");
    // The ^L subfield ties this discipline to the КФ branch, whose students are counted apart and
    // get an occurrence of their own with ^L and their own ^E.
    const std::string branchDiscipline = discipline("Д/О", 1, "01.03", "^LКФ^0ТСТ01.03БД/О-S1");
    struct Case {
        const char *name;
        std::vector<std::pair<int, std::string>> fields;
        const char *statusYesKo;
        const char *branch;
        Occurrences expected;
    };
    // The first case's group of 10 with weight 2 gives ^K20, and 20 over 20 students gives ^P1.00.
    // In the second, status 6 is not counted, the two single copies give ^D2, and weight 3 makes
    // ^K 1 + 3 = 4, so ^P is 4/20 = 0.20.
    const Case cases[] = {
        {"a group with a weight",
         {{691, d}, {910, "^AU^110^=2"}},
         "",
         "",
         {"^D10^K20^E20^P1.00^F1^CO^B2025"}},
        {"single copies, written off, weighted",
         {{691, d}, {910, "^A6^14"}, {910, "^A0"}, {910, "^A1^=3"}},
         "",
         "",
         {"^D2^K4^E20^P0.20^F0.20^CO^B2025"}},
        {"no copies at all", {{691, d}}, "", "", {"^D0^E20^P0^F0^CO^B2025"}},
        {"branch copies do not count unless listed",
         {{691, d}, {910, "^AC^15^DКФ"}},
         "",
         "",
         {"^D0^E20^P0^F0^CO^B2025"}},
        {"branch copies listed",
         {{691, d}, {910, "^AC^15^DКФ"}},
         "C",
         "",
         {"^D5^E20^P0.25^F0.25^CO^B2025"}},
        // A listed single status adds its weight, a group its copies times the weight.
        {"a listed branch status with a weight",
         {{691, d}, {910, "^AC^15^=2"}},
         "C",
         "",
         {"^D5^K2^E20^P0.10^F0.10^CO^B2025"}},
        // The statuses are found as text: "0," within "10,".
        {"a status found within another",
         {{691, d}, {910, "^A0"}},
         "10",
         "",
         {"^D1^E20^P0.05^F0.05^CO^B2025"}},
        {"a group counts whatever the list",
         {{691, d}, {910, "^A0"}, {910, "^AU^12"}},
         "1,U",
         "",
         {"^D2^E20^P0.10^F0.10^CO^B2025"}},
        // Copies of the branch that did not count go to the branch of the half-year's link.
        {"the branches of the disciplines",
         {{691, d}, {691, branchDiscipline}, {910, "^AC^15^DКФ"}, {910, "^AU^14"}},
         "",
         "",
         {"^D4^E20^P0.20^F0.20^CO^B2025", "^LКФ^D5^E8^F0.63^CO^B2025"}},
        // The branch the link pane shows never narrows a stored value.
        {"a branch chosen in the link pane",
         {{691, branchDiscipline}, {910, "^AU^110"}, {910, "^AC^15^DКФ^=2"}, {910, "^AC^13^DАБ"}},
         "",
         "КФ",
         {"^D10^E0^P0^F0^CO^B2025", "^LКФ^D5^E8^F0.63^CO^B2025"}},
        {"a fund, the others and all copies",
         {{691, d}, {910, "^AU^16"}, {910, "^AU^14^Tз/о"}},
         "",
         "",
         {"^AЗ/О^D4^E20^F0.20^CO^B2025", "^D6^X!COM^E20^M0.30^CO^B2025",
          "^X!NOFOND^D10^E20^N0.50^P0.50^CO^B2025"}},
        {"two funds and common copies",
         {{691, d}, {910, "^AU^16"}, {910, "^AU^14^TЗ/О"}, {910, "^AU^12^TАБ"}},
         "",
         "",
         {"^AЗ/О^D4^E20^F0.20^CO^B2025", "^AАБ^D2^E20^F0.10^CO^B2025",
          "^D6^X!COM^E20^M0.30^CO^B2025", "^X!NOFOND^D12^E20^N0.60^P0.60^CO^B2025"}},
    };
    // Each case writes its own record, so no case sees another's copies; the settings and the
    // branch are set on every pass because state is shared by all passes.
    for (const Case &c : cases) {
        TStringList record;
        InitNewRecord(record);
        for (const auto &[tag, text] : c.fields)
            AddField(record, tag, 0, text);
        TStringList answer;
        // The write must return 1; answer[0] then holds the new record's MFN, which the store is
        // pointed at.
        ASSERT_EQ(RequestWriteRecord("KVCAT", false, true, record, answer), 1);
        const int mfn = StrToIntOrZero(answer[0]);
        listRecords({mfn});
        state.Settings.SetText(Key("StatusYesKo"), c.statusYesKo);
        state.Provision.BranchCode = ansi(c.branch);
        store();
        // The whole list of 693 occurrences is compared, so a missing or extra fund or branch
        // occurrence fails the case just as a wrong number does.
        EXPECT_EQ(occurrences(read("KVCAT", mfn), 693), c.expected) << c.name;
        // noData collects a line for each record left without a value; none of these cases may add
        // one.
        EXPECT_TRUE(noData.IsEmpty()) << c.name << noData.Text();
    }
}

TEST_F(ProvisionTest, StoredFieldsReplaceTheirHalfYearAndWorkingFieldsNeverReachTheServer) {
    // The record starts with an old 693 for 2024, two 692 half-years, and working fields 991 and
    // 1001 to 1020 that must not come back from the server.
    const int mfn = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")},
                                  {910, "^AU^110"},
                                  {991, "!Д/О!ТСТ!1!"},
                                  {1001, "9"},
                                  {1006, "1"},
                                  {1015, "D"},
                                  {1020, "1"},
                                  {693, "^D1^E1^F1^CO^B2024^G20241001"},
                                  {692, "^D7^E20^F0.35^CO^B2024/2025^G20241001"},
                                  {692, "^D9^E20^F0.45^CO^B2025/2026^G20251001"}});
    listRecords({mfn});
    // With show_glob_task on, the store writes a protocol naming the database, the field and the
    // value, which is checked below.
    state.Settings.SetOn(Key("show_glob_task"), true);
    store(693, "2025");
    TStringList record = read("KVCAT", mfn);
    // Only the new 2025 occurrence is left, because the 2024 one does not survive in 693. Both 692
    // occurrences are untouched by a store into 693.
    EXPECT_EQ(occurrences(record, 693), Occurrences{"^D10^E20^P0.50^F0.50^CO^B2025"});
    EXPECT_EQ(occurrences(record, 692).size(), 2u);
    for (int tag : {991, 1001, 1006, 1015, 1020})
        EXPECT_EQ(CountFieldOccurrences(record, tag), 0) << tag;
    EXPECT_GE(protocol.IndexOf(ansi("В поле 693")), 0) << protocol.Text();
    EXPECT_GE(protocol.IndexOf(ansi("База данных: ") + "KVCAT"), 0) << protocol.Text();
    EXPECT_GE(protocol.IndexOf(ansi("В поле: 693")), 0) << protocol.Text();
    EXPECT_GE(protocol.IndexOf("^D10^E20^P0.50^F0.50"), 0);
    // occurrences() gives values without ^G, so the date written with the value is checked on its
    // own in the first 693 occurrence.
    const int date = FindFieldOccurrence(record, 693, 1);
    EXPECT_EQ(GetFieldValue(record, date, "G"), "20251015");

    // The history keeps other half-years and replaces this one.
    store(692, "2025/2026");
    record = read("KVCAT", mfn);
    // Of the two 692 half-years, 2024/2025 keeps its old value and 2025/2026 is replaced by the
    // new calculation, which now carries ^P.
    EXPECT_EQ(occurrences(record, 692),
              (Occurrences{"^D7^E20^F0.35^CO^B2024/2025", "^D10^E20^P0.50^F0.50^CO^B2025/2026"}));
    EXPECT_EQ(occurrences(record, 693), Occurrences{"^D10^E20^P0.50^F0.50^CO^B2025"});
}

// A 699 with ^U1 adds the linked record's copies and one with ^U0 does not, as the analogue's own
// ^D6 and ^P0.30 show.
TEST_F(ProvisionTest, AnaloguesElectronicResourcesAndNoStudents) {
    const std::string d = discipline("Д/О", 1, "01.01");
    const int base =
        add("KVCAT", {{903, "ТСТ/Б-1"}, {691, d}, {910, "^AU^14"}, {699, "^U1^WТСТ/А-1"}});
    const int analogue =
        add("KVCAT", {{903, "ТСТ/А-1"}, {691, d}, {910, "^AU^16"}, {699, "^U0^WТСТ/Б-1"}});
    const int electronic = add("KVCAT", {{903, "ТСТ/Э-1"}, {691, d}, {951, "^Ihttps://e.example"}});
    const int withElectronic =
        add("KVCAT", {{903, "ТСТ/Б-2"}, {691, d}, {910, "^AU^12"}, {699, "^U1^WТСТ/Э-1"}});
    const std::string nobody = discipline("Д/О", 1, "99.99");
    const int electronicNobody = add("KVCAT", {{691, nobody}, {955, "^Aэлектронная версия"}});
    const int nobodysBook = add("KVCAT", {{691, nobody}, {910, "^AU^13"}});
    // base has 4 own copies over 20 students, so ^F is 4/20 = 0.20 while ^P is (4 + 6)/20 = 0.50.
    // An electronic resource by 951 or 955, or a link to one, gives ^P1 and ^F1 here. Nobody
    // studies discipline 99.99, so ^E is 0, and the book with copies gets 0.
    const std::pair<int, Occurrences> expected[] = {
        // Its analogue's 6 copies count in ^Q and ^P.
        {base, {"^D4^E20^Q6^P0.50^F0.20^CO^B2025"}},   {analogue, {"^D6^E20^P0.30^F0.30^CO^B2025"}},
        {electronic, {"^D0^E20^P1^F1^CO^B2025"}},      {withElectronic, {"^D2^E20^P1^F1^CO^B2025"}},
        {electronicNobody, {"^D0^E0^P1^F1^CO^B2025"}}, {nobodysBook, {"^D3^E0^P0^F0^CO^B2025"}},
    };
    // Each record is listed alone before its store, so every store writes only that record.
    for (const auto &[mfn, occurrence] : expected) {
        listRecords({mfn});
        store();
        EXPECT_EQ(occurrences(read("KVCAT", mfn), 693), occurrence) << mfn;
    }
}

// An analogue's copies go into the stored value. An analogue code that the
// query cannot hold as it is (ending in "$", it would take every code it
// begins) leaves the record unwritten with a line naming it; the run goes on.
TEST_F(ProvisionTest, AnAnalogueCodeTheQueryCannotHoldLeavesTheRecordUnwritten) {
    const std::string d = discipline("Д/О", 1, "01.01");
    add("KVCAT", {{903, "ТСТ/А-1"}, {691, d}, {910, "^AU^16"}, {699, "^U0^WТСТ/Б-1"}});
    const int base =
        add("KVCAT", {{903, "ТСТ/Б-1"}, {691, d}, {910, "^AU^14"}, {699, "^U1^WТСТ/А$"}});
    const int good = add("KVCAT", {{691, d}, {910, "^AU^12"}});
    // base and good go through one run, and good is still written after base fails.
    listRecords({base, good});
    store();
    // No 693 is written for base at all, rather than a value without the analogue's copies.
    EXPECT_EQ(CountFieldOccurrences(read("KVCAT", base), 693), 0);
    EXPECT_EQ(occurrences(read("KVCAT", good), 693), Occurrences{"^D2^E20^P0.10^F0.10^CO^B2025"});
    ASSERT_EQ(noData.Count(), 1) << noData.Text();
    // The line starts with "MFN=<mfn> - " and quotes the code as it stands in 699.
    EXPECT_EQ(noData[0].rfind("MFN=" + std::to_string(base) + " - ", 0), 0u) << noData[0];
    EXPECT_NE(noData[0].find(ansi("\"ТСТ/А$\"")), std::string::npos) << noData[0];
}

// The record carries semester 1 and semester 3 of one discipline with 10 copies, so the counting
// modes differ only in ^E and hence in ^P and ^F.
TEST_F(ProvisionTest, ReadersOrContingentsCountTheStudents) {
    const int mfn = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")},
                                  {691, discipline("Д/О", 3, "01.01")},
                                  {910, "^AU^110"}});
    struct Case {
        const char *name;
        bool readers;
        bool sumOnly;
        const char *expected;
    };
    // With readers, 10 copies over 8 gives 1.25. The contingents give 32 students, and 10/32 =
    // 0.3125 is stored as 0.31; both contingent ways agree here.
    const Case cases[] = {
        // Five readers of semester 1 and three of semester 3.
        {"readers", true, false, "^D10^E8^P1.25^F1.25^CO^B2025"},
        {"contingents matched against the branch key", false, false,
         "^D10^E32^P0.31^F0.31^CO^B2025"},
        {"the contingents' plain sum", false, true, "^D10^E32^P0.31^F0.31^CO^B2025"},
    };
    listRecords({mfn});
    for (const Case &c : cases) {
        // The record and its list stay the same across passes, and each store replaces the 693 of
        // the pass before.
        state.Settings.SetOn(Key("AccessRDR"), c.readers);
        state.Settings.SetOn(Key("NoBriefKontNoRdr"), c.sumOnly);
        store();
        EXPECT_EQ(occurrences(read("KVCAT", mfn), 693), Occurrences{c.expected}) << c.name;
    }
}

// A faculty code with an apostrophe, a "|" or bytes that are not text in a
// contingent's key: the students of that contingent are counted with the
// others, or the record is left as it was with a line that names the value;
// never counted as none.
TEST_F(ProvisionTest, AContingentKeyWithAnApostropheOrABarCountsItsStudentsOrLeavesTheRecord) {
    // A 693 is already present, so a case that leaves the record can be told apart from one that
    // writes.
    const std::string stored = "^D1^E1^P1^F1^CO^B2024";
    struct Case {
        const char *faculty;
        const char *expected; // empty: the record is left as it was
        const char *named;    // what its line says (UTF-8)
    };
    const Case cases[] = {
        {"O'Reilly", "^D10^E32^P0.31^F0.31^CO^B2025", ""},
        {"A|B", "", "A|B"},
        // Bytes that are not text: the count's key in code page 1251 could not hold them.
        {"X\xFF\xFEY", "", "не текст в UTF-8"},
    };
    for (const Case &c : cases) {
        // The faculty code goes into this contingent's ^A and into the record's second 691. When
        // counted, its 12 in ^Z join the 20 of the first discipline, giving ^E32 and 10/32 = 0.31.
        add("VUZ", {{920, "VUZ"}, {68, std::string("^A") + c.faculty + "^OД/О^F1^C01.01^VБ^Z12"}});
        const std::string own = std::string("^A") + c.faculty +
                                "^OД/О^VБ^C01.01^F1^DТестовая дисциплина^IТ01";
        const int mfn = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")},
                                      {691, own},
                                      {910, "^AU^110"},
                                      {693, stored}});
        listRecords({mfn});
        // noData is cleared on each pass so that its one line belongs to this case.
        noData.Clear();
        store();
        if (*c.expected) {
            EXPECT_EQ(occurrences(read("KVCAT", mfn), 693), Occurrences{c.expected}) << c.faculty;
            EXPECT_TRUE(noData.IsEmpty()) << noData.Text();
        } else {
            // Left as it was means the old 693 is still there unchanged, not that a zero is
            // written.
            EXPECT_EQ(occurrences(read("KVCAT", mfn), 693), Occurrences{stored})
                << c.faculty;
            ASSERT_EQ(noData.Count(), 1) << c.faculty;
            EXPECT_EQ(noData[0].rfind("MFN=" + std::to_string(mfn) + " - ", 0), 0u) << noData[0];
            // The line is turned into UTF-8 before the search, since named is UTF-8 and noData
            // holds ANSI text.
            EXPECT_NE(AnsiToUtf8Text(noData[0]).find(c.named), std::string::npos) << noData[0];
        }
    }
}

// A spring day gives semester 2, ^CV and year 2026, and ^S brings in the ^F stored in 692 for
// 2025/2026 alongside the new ^F.
TEST_F(ProvisionTest, SpringValuesWithTheAnnualCoefficient) {
    // Today must be set before any store, as the expected ^B and ^C follow from it.
    engine.Today = kSpringDay;
    const std::string spring = discipline("Д/О", 2, "01.01");
    const std::string history = "^D9^E20^F0.80^CO^B2025/2026^G20251015";
    const int current = add("KVCAT", {{691, spring}, {910, "^AU^18"}, {692, history}});
    const int none = add("KVCAT", {{691, spring}, {692, history}});
    const int noHistory = add("KVCAT", {{691, spring}, {910, "^AU^18"}});
    const int brokenHistory =
        add("KVCAT", {{691, spring}, {910, "^AU^18"}, {692, "^D9^E20^Fмного^CO^B2025/2026"}});
    // Here ^S is (0.80 + 0.40)/2 = 0.60 when both are nonzero. It is 0.80 with no copies and 0.40
    // when the 692 ^F is no number, and with no 692 there is no ^S.
    const std::pair<int, const char *> expected[] = {
        {current, "^D8^E20^P0.40^F0.40^S0.60^CV^B2026"},
        {none, "^D0^E20^P0^F0^S0.80^CV^B2026"},
        {noHistory, "^D8^E20^P0.40^F0.40^CV^B2026"},
        {brokenHistory, "^D8^E20^P0.40^F0.40^S0.40^CV^B2026"},
    };
    for (const auto &[mfn, occurrence] : expected) {
        listRecords({mfn});
        store(693, "2026");
        EXPECT_EQ(occurrences(read("KVCAT", mfn), 693), Occurrences{occurrence}) << mfn;
    }
    // A stored value that is no number reads as 0 and says so.
    EXPECT_GE(protocol.IndexOf("MFN=" + std::to_string(brokenHistory) +
                               ansi(": 692^F \"много\" не число, взято 0")),
              0)
        << protocol.Text();
}

// Three kinds of bad input share one run: a record without 691, an MFN that cannot be read, and a
// copy count that is no number.
TEST_F(ProvisionTest, BadRecordsLeaveLinesAndTheRunGoesOn) {
    const int noDisciplines = add("KVCAT", {{910, "^AU^13"}});
    const int badCount = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")}, {910, "^AU^1пять"}});
    const int good = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")}, {910, "^AU^12"}});
    // 999999 sits between real records, and its failure must not stop the two after it.
    listRecords({noDisciplines, 999999, badCount, good});
    store();
    // Only the first two reach noData, in list order; the bad count is no skip but a warning in
    // the protocol.
    EXPECT_EQ(noData.Text(), "MFN=" + std::to_string(noDisciplines) + ansi(" - нет поля 691\r\n") +
                                 ansi("MFN=999999 - запись не прочитана (-140)\r\n"));
    EXPECT_GE(protocol.IndexOf("MFN=" + std::to_string(badCount) +
                               ansi(": ^1 \"пять\" не число, взято 0")),
              0)
        << protocol.Text();
    // The unreadable ^1 counts as 0, so the record is still written, with ^D0.
    EXPECT_EQ(occurrences(read("KVCAT", badCount), 693), Occurrences{"^D0^E20^P0^F0^CO^B2025"});
    EXPECT_EQ(occurrences(read("KVCAT", good), 693), Occurrences{"^D2^E20^P0.10^F0.10^CO^B2025"});
    EXPECT_EQ(CountFieldOccurrences(read("KVCAT", noDisciplines), 693), 0);
}

TEST_F(ProvisionTest, AllFormsOfStudyButTheExtramural) {
    const int mfn = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")},
                                  {910, "^AU^16"},
                                  {910, "^AU^14^TЗ/О"},
                                  {910, "^AU^13^TАБ^=2"}});
    listRecords({mfn});
    state.Settings.SetOn(Key("AccessRDR"), true);
    // With KkoNOZO on, an extra !NOZO occurrence appears. Over 5 readers, З/О gives 4/5 = 0.80, АБ
    // 6/5 = 1.20, and !NOFOND 16/5 = 3.20 with ^K16 = 6 + 4 + 3 * 2.
    state.Settings.SetOn(Key("KkoNOZO"), true);
    store();
    // Five readers; the weighted copies outside the extramural fund: 6 + 3 * 2.
    EXPECT_EQ(
        occurrences(read("KVCAT", mfn), 693),
        (Occurrences{"^AЗ/О^D4^E5^F0.80^CO^B2025", "^AАБ^D3^K6^E5^F1.20^CO^B2025",
                     "^D6^X!COM^E5^M1.20^CO^B2025", "^X!NOFOND^D13^K16^E5^N3.20^P3.20^CO^B2025",
                     "^X!NOZO^D12^E5^Z2.40^CO^B2025"}));
}

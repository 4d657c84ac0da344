// The provision calculation in show mode: the result table's rows, markers and
// total rows, the summary, which textbooks count in the half-year, and an
// interruption.
#include "tests/provision/ProvisionFixture.h"

#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "server/Login.h"
#include "tests/server/TestPeer.h"

#include <functional>

// Eight catalogue records are run in show mode, and the selection points at the contingent found
// by the link term. All share an autumn main-literature discipline except b6, which has only a
// semester-2 one.
TEST_F(ProvisionTest, ShowModeRowsTotalsAndSummary) {
    const std::string autumn = discipline("Д/О", 1, "01.01", "^Gосновная");
    const int b1 = add("KVCAT", {{691, autumn}, {910, "^AU^110"}});
    const int b2 = add("KVCAT", {{691, autumn}, {910, "^AU^140"}});
    const int b3 = add("KVCAT", {{691, autumn}, {910, "^AU^18"}, {910, "^A0"}, {910, "^A0^=6"}});
    const int b4 =
        add("KVCAT", {{691, autumn}, {691, discipline("Д/О", 1, "01.02")}, {910, "^AU^112"}});
    const int b5 =
        add("KVCAT", {{691, autumn}, {691, discipline("Д/О", 2, "01.01")}, {910, "^AU^15"}});
    const int b6 = add("KVCAT", {{691, discipline("Д/О", 2, "01.01")}, {910, "^AU^13"}});
    const int b7 = add("KVCAT", {{691, autumn}, {951, "^Ihttps://ebs.example/b7"}});
    const int b8 = add("KVCAT", {{691, autumn}, {699, "^U0^WТСТ/Б-1"}, {910, "^AU^16"}});
    TStringList found;
    // The search must find exactly one contingent. The value in Objects(2) of its answer becomes
    // the selection's left MFN.
    ASSERT_EQ(RequestSearch("VUZ", SearchTerm("?", "ТСТ-01.01-Б-Д/О-1-"), 0, 1, "mfn", found), 1);
    const int contingent = found.Objects(2);
    listRecords({b1, b2, b3, b4, b5, b6, b7, b8});
    engine.Selection.LeftDatabase = "VUZ";
    engine.Selection.LeftMfn = contingent;
    engine.Selection.LeftTerm = "Тестовая дисциплина";
    show();

    const TKKOTable &t = engine.Table;
    // An autumn run reports half-year "0" and 12 columns. The spring test sees "9" and three more
    // columns.
    EXPECT_EQ(halfYear, "0");
    EXPECT_EQ(t.ColCount(), 12);
    EXPECT_EQ(t.FixedRows(), 1);
    EXPECT_EQ(t.Cell(3, 0), QStringLiteral("Экземпляры"));
    EXPECT_EQ(t.Cell(9, 0), QStringLiteral("Приведенный ККО"));
    // The forecast column takes the title of column 17, which this worksheet lacks.
    EXPECT_EQ(t.Cell(11, 0), QString());
    EXPECT_EQ(ansi("Приведенный ККО"), engine.TableWorksheetLines[82]);

    struct Row {
        int mfn;
        std::string cells;
    };
    // Each expected row joins its cells with "|". The coefficient is copies over students: for b1,
    // 10 / 20 = 0.50. For b4 it is 12 / 60 = 0.20, where b4's 60 students come from both of its
    // disciplines.
    const Row rows[] = {
        {b1, "Книга " + std::to_string(b1) + "| - |10|20|0.50|20|0.50||0.50||-"},
        // Above 1: shown without ".00", the reduced coefficient capped at 1.
        {b2, "Книга " + std::to_string(b2) + "| - |40|20|2|20|2||1||-"},
        {b3, "Книга " + std::to_string(b3) + "| - |10 (15)|20|0.75|20|0.75||0.75||-"},
        {b4, "Книга " + std::to_string(b4) + "| - |12|60|0.20|60|0.20||0.20||-"},
        // Spring disciplines too: the forecast repeats the coefficient.
        {b5, "Книга " + std::to_string(b5) + "| - |5|20|0.25|20|0.25||0.25||0.25"},
        {b7, "Книга " + std::to_string(b7) + "| - |-|20|1 (ЭУ)|20|1 (ЭУ)||1 (ЭУ)||-"},
        {b8, "Книга " + std::to_string(b8) + "| - |6|20|0.30|20|0.30||0.30||-"},
    };
    // The markers in objects 2, 3, 4 and 8 are the same on every shown record. Object 6 is set
    // only on the electronic b7, and object 7 only on b8.
    for (const Row &r : rows) {
        const int at = rowOf(r.mfn);
        ASSERT_GT(at, 0) << r.mfn;
        EXPECT_EQ(row(at), r.cells);
        EXPECT_EQ(t.Object(2, at), 3);
        EXPECT_EQ(t.Object(3, at), 4);
        EXPECT_EQ(t.Object(4, at), 11);
        EXPECT_EQ(t.Object(8, at), 1);
        EXPECT_EQ(t.Object(6, at), r.mfn == b7 ? 6 : 0);
        EXPECT_EQ(t.Object(7, at), r.mfn == b8 ? 8 : 0);
    }
    // b6 has only a spring discipline, so an autumn run gives it no row.
    EXPECT_EQ(rowOf(b6), -1);

    // Separator, average (provided records only: not the analogue), totals.
    const int separator = 8;
    // Rows 1 to 7 hold the seven shown records. That puts the separator at 8, the average at 9 and
    // the totals at 10, for 11 rows with the header.
    EXPECT_EQ(state.Provision.SeparatorRow, separator);
    EXPECT_EQ(t.Cell(0, separator), QStringLiteral("3"));
    EXPECT_EQ(row(separator), "||||||||||");
    EXPECT_EQ(t.Cell(0, separator + 1), QStringLiteral("2"));
    EXPECT_EQ(t.Object(5, separator + 1), 5);
    // The average leaves out b8. The coefficients 0.50 + 2 + 0.75 + 0.20 + 0.25 + 1 = 4.70 over 6
    // give 0.78. The capped ones, 0.50 + 1 + 0.75 + 0.20 + 0.25 + 1 = 3.70 over 6, give 0.62.
    EXPECT_EQ(row(separator + 1),
              " Среднее по книге (Сумма ККО без учета фондов / Кол-во наименований)| ||"
              "|0.78 (4.70 / 6)||0.78 (4.70 / 6)||0.62 (3.70 / 6)||");
    // Six textbooks have copies, all but b7. Their copies are 10 + 40 + 10 + 12 + 5 + 6 = 83, and
    // 88 when b3 counts its 15 instead of 10.
    EXPECT_EQ(row(separator + 2), " Всего учебников, экземпляров, студентов |6|83(88)|20|||||||");
    EXPECT_EQ(t.RowCount(), separator + 3);
    // Object 1 of every row, the header included, holds that row's own index.
    for (int r = 0; r < t.RowCount(); ++r)
        EXPECT_EQ(t.Object(1, r), r);

    // The summary counts all eight listed names, seven of them in the semester. Of those, six have
    // copies or electronic use, with one analogue left out.
    EXPECT_EQ(view.totalsCaption,
              QStringLiteral("Всего наименований - 8. В семестре - 7. Есть экз.,семестр,ЭУ - 6, "
                             "без учета аналогов в кол-ве 1.  Кол-во ЭУ - 1. Всего студентов по "
                             "\"Тестовая дисциплина\" - 20"));
    EXPECT_EQ(view.halfYearLabel, QStringLiteral(" - Данные для осеннего семестра"));
    EXPECT_TRUE(view.headerSections.contains(QStringLiteral("2:Весенний семестр")));
    EXPECT_EQ(view.maskRow.value(0), QStringLiteral("yesno.mnu"));
    EXPECT_TRUE(view.resultShown);
    EXPECT_FALSE(view.mfnLabelShown);
    // There is one MFN label per listed record, b6 included, though only seven records count as
    // processed.
    EXPECT_EQ(view.mfnLabels.size(), 8);
    EXPECT_EQ(progress.placedBeside.front(), true);
    // The last eight progress positions come one per listed record, as i * 100 / 8 with integer
    // division: 12, 25, 37 and on to 100.
    EXPECT_EQ(std::vector<int>(progress.positions.end() - 8, progress.positions.end()),
              (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100}));
    EXPECT_FALSE(progress.visible);
    EXPECT_EQ(state.ProvisionCounters[kCalculationRunning], 0);
    EXPECT_EQ(state.ProvisionCounters[kProcessedRecords], 7);
    EXPECT_TRUE(noData.IsEmpty());
    // The record left out says so, untraced as the run is.
    EXPECT_EQ(protocol.Text(), ansi("Нет в семестре\r\n"));
}

// Each case runs one fresh record, with one discipline and two copies, through show mode. The
// record ends up left out, as a plain row, or as a row marked 9 in object 7.
TEST_F(ProvisionTest, WhichTextbooksCountInTheHalfYear) {
    struct Case {
        const char *name;
        std::string field;
        bool spring = false;
        std::string selection;
        std::string literature;
        std::string branch;
        const char *semInKKO = "1";
        bool showNoCurrentSem = false;
        int expected = 0; // 0 left out, 1 a row, 9 a row outside the half-year
    };
    const Case cases[] = {
        {"autumn semester", discipline("Д/О", 1, "01.01"), false, {}, {}, {}, "1", false, 1},
        {"spring semester in autumn",
         discipline("Д/О", 2, "01.01"),
         false,
         {},
         {},
         {},
         "1",
         false,
         0},
        {"shown outside the half-year",
         discipline("Д/О", 2, "01.01"),
         false,
         {},
         {},
         {},
         "1",
         true,
         9},
        {"semesters not counted", discipline("Д/О", 2, "01.01"), false, {}, {}, {}, "0", false, 1},
        {"an autumn link",
         discipline("Д/О", 2, "01.01", "^0ТСТ01.01БД/О-S2"),
         false,
         {},
         {},
         {},
         "1",
         false,
         1},
        {"a spring link in spring",
         discipline("Д/О", 1, "01.01", "^9ТСТ01.01БД/О-S1"),
         true,
         {},
         {},
         {},
         "1",
         false,
         1},
        {"autumn semester in spring",
         discipline("Д/О", 1, "01.01"),
         true,
         {},
         {},
         {},
         "1",
         false,
         0},
        // Semester 0 is even: spring here, whatever the students' count makes of it.
        {"semester 0 in autumn", discipline("Д/О", 0, "01.01"), false, {}, {}, {}, "1", false, 0},
        {"semester 0 in spring", discipline("Д/О", 0, "01.01"), true, {}, {}, {}, "1", false, 1},
        {"no semester, no link", "^AТСТ^OД/О^VБ^C01.01", false, {}, {}, {}, "1", false, 0},
        {"a semester that is no number",
         "^AТСТ^OД/О^VБ^C01.01^Fx",
         false,
         {},
         {},
         {},
         "1",
         false,
         0},
        {"a semester that is no number in spring",
         "^AТСТ^OД/О^VБ^C01.01^Fx",
         true,
         {},
         {},
         {},
         "1",
         false,
         0},
        {"the selection found",
         discipline("Д/О", 1, "01.02"),
         false,
         " 01.02",
         {},
         {},
         "1",
         false,
         1},
        {"the selection missed",
         discipline("Д/О", 1, "01.01"),
         false,
         "01.02",
         {},
         {},
         "1",
         false,
         0},
        {"main literature",
         discipline("Д/О", 1, "01.01", "^Gосновная"),
         false,
         {},
         "O",
         {},
         "1",
         false,
         1},
        {"additional literature asked",
         discipline("Д/О", 1, "01.01", "^Gосновная"),
         false,
         {},
         "D",
         {},
         "1",
         false,
         0},
        {"the branch",
         discipline("Д/О", 1, "01.03", "^Lкф"),
         false,
         {},
         {},
         ansi("КФ"),
         "1",
         false,
         1},
        {"another branch", discipline("Д/О", 1, "01.01"), false, {}, {}, ansi("КФ"), "1", false, 0},
    };
    for (const Case &c : cases) {
        const int mfn = add("KVCAT", {{691, c.field}, {910, "^AU^12"}});
        listRecords({mfn});
        // The run's date alone picks the half-year: kSpringDay for spring cases, kAutumnDay
        // otherwise.
        engine.Today = c.spring ? kSpringDay : kAutumnDay;
        state.Provision.BranchCode = c.branch;
        // With SemInKKO "0" the semester no longer decides, so even a spring discipline gets a row
        // in autumn.
        state.Settings.SetText(Key("SemInKKO"), c.semInKKO);
        state.Settings.SetOn(Key("ShowNoCurrentSem"), c.showNoCurrentSem);
        // The no-data list is emptied per case so the checks below see only this case's entries.
        noData.Clear();
        show(c.selection, c.literature);
        const int at = rowOf(mfn);
        // A missing row maps to 0, a row whose object 7 is 9 maps to 9, and any other row maps to
        // 1.
        EXPECT_EQ(at < 0 ? 0 : engine.Table.Object(7, at) == 9 ? 9 : 1, c.expected) << c.name;
        // Only a row outside the half-year adds an entry to the no-data list.
        EXPECT_EQ(noData.IsEmpty(), c.expected != 9) << c.name;
        // The protocol notes "Нет в семестре" for records left out and for rows outside the
        // half-year. It notes nothing for plain rows.
        EXPECT_EQ(protocol.IndexOf(ansi("Нет в семестре")) >= 0, c.expected != 1) << c.name;
        if (c.expected == 9) {
            EXPECT_EQ(noData[0],
                      "MFN=" + std::to_string(mfn) + ansi(" - нет данных на текущее полугодие"));
        }
    }
}

// Three autumn records hold 1, 2 and 3 copies. The run is stopped while the second is worked on,
// so only the first two get rows.
TEST_F(ProvisionTest, AnInterruptionKeepsTheRowsMadeAndMakesNoTotals) {
    const std::string autumn = discipline("Д/О", 1, "01.01");
    const int b1 = add("KVCAT", {{691, autumn}, {910, "^AU^11"}});
    const int b2 = add("KVCAT", {{691, autumn}, {910, "^AU^12"}});
    const int b3 = add("KVCAT", {{691, autumn}, {910, "^AU^13"}});
    listRecords({b1, b2, b3});
    // The stop button is pressed while the second record is calculated.
    state.CalculationInterrupt = 1;
    // The callback raises the flag once two MFN labels exist, that is while b2 is in work. b2's
    // row is still finished.
    view.onMessages = [this] {
        if (view.mfnLabels.size() == 2)
            state.CalculationInterrupt = 1;
    };
    show();
    EXPECT_GT(rowOf(b1), 0);
    EXPECT_GT(rowOf(b2), 0);
    EXPECT_EQ(rowOf(b3), -1);
    // Only the header and two record rows remain: no separator, average or totals row follows an
    // interruption.
    EXPECT_EQ(engine.Table.RowCount(), 3);
    EXPECT_EQ(engine.Table.FixedRows(), 1);
    EXPECT_FALSE(view.resultShown);
    EXPECT_TRUE(view.totalsCaption.isEmpty());
    EXPECT_FALSE(view.mfnLabelShown);
    EXPECT_FALSE(progress.visible);
    EXPECT_EQ(state.ProvisionCounters[kCalculationRunning], 0);

    // The next run lowers the flag at its start and runs to its end.
    view.onMessages = nullptr;
    show();
    EXPECT_GT(rowOf(b3), 0);
    EXPECT_TRUE(view.resultShown);
}

TEST_F(ProvisionTest, AMissingResultWorksheetStopsTheRun) {
    TStringList messages;
    // The message table is filled with "m0" to "m399", so each message number shows as its own
    // text in the box.
    for (int i = 0; i < 400; ++i)
        messages.Append("m" + std::to_string(i));
    MessageTable().SetLines(messages);
    const int b1 = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")}, {910, "^AU^11"}});
    listRecords({b1});
    engine.Selection.TableWorksheet = "NOSUCH";
    // The query count taken here shows that exactly one server query is made before the missing
    // worksheet stops the run.
    const int before = queries();
    show();
    ASSERT_EQ(msgbox::shown().size(), 1);
    // The caption is message 140, and the text is message 313 followed by the worksheet name with
    // ".wss".
    EXPECT_EQ(msgbox::shown()[0].caption, QStringLiteral("m140"));
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("m313 NOSUCH.wss"));
    EXPECT_EQ(queries() - before, 1);
    EXPECT_EQ(engine.Table.RowCount(), 0);
    EXPECT_FALSE(view.mfnLabelShown);
    EXPECT_EQ(state.ProvisionCounters[kCalculationRunning], 0);
    // Resets the message table so later tests do not see these "m" texts.
    resetMessageTableForTest();
}

// The four spring records carry field 692 as the last autumn's data, and the spring table has
// three columns more than the autumn one.
TEST_F(ProvisionTest, SpringTableWithLastAutumnAndTheAnnualCoefficient) {
    engine.Today = kSpringDay;
    const std::string spring = discipline("Д/О", 2, "01.01");
    // From this history, b1 shows 9 (11) copies, 20 students and 0.80 for last autumn. With its
    // current 8 / 20 = 0.40, the annual coefficient is (0.80 + 0.40) / 2 = 0.60.
    const std::string history = "^D9^K11^E20^F0.80^CO^B2025/2026^G20251015";
    const int b1 = add("KVCAT", {{691, spring}, {910, "^AU^18"}, {692, history}});
    const int b2 = add("KVCAT", {{691, spring}, {692, history}});
    const int b3 = add("KVCAT", {{691, spring}, {910, "^AU^18"}});
    // Two funds and copies outside them: the common copies' last autumn is
    // the occurrence with ^M.
    const int b4 = add("KVCAT", {{691, spring},
                                 {910, "^AU^16"},
                                 {910, "^AU^14^TЗ/О"},
                                 {910, "^AU^12^TАБ"},
                                 {692, "^AЗ/О^D4^E20^F0.20^CO^B2025/2026"},
                                 {692, "^D5^K7^X!COM^M0.50^CO^B2025/2026"},
                                 {692, "^X!NOFOND^D12^E0^N0^P0^CO^B2025/2026"}});
    listRecords({b1, b2, b3, b4});
    show();
    // A spring run reports half-year "9".
    EXPECT_EQ(halfYear, "9");
    EXPECT_EQ(engine.Table.ColCount(), 15);
    EXPECT_EQ(view.halfYearLabel, QStringLiteral(" - Данные для весеннего семестра"));
    EXPECT_EQ(engine.Table.Cell(13, 0), QStringLiteral("Приведенное ККО"));
    // Last autumn's copies, students and coefficient ("-" when missing or 0);
    // the annual coefficient of both half-years, of the one there is, or the
    // current one without history.
    EXPECT_EQ(row(rowOf(b1)),
              "Книга " + std::to_string(b1) + "| - |9 (11)|20|0.80||8|20|0.40|20|0.40||0.40|0.60");
    // b2 has no copies now, so its current cells are "-" and its annual coefficient is last
    // autumn's 0.80 alone.
    EXPECT_EQ(row(rowOf(b2)),
              "Книга " + std::to_string(b2) + "| - |9 (11)|20|0.80||-|20|-|20|-||-|0.80");
    // b3 has no history, so its last-autumn cells are "-" and its annual coefficient is its
    // current 0.40.
    EXPECT_EQ(row(rowOf(b3)),
              "Книга " + std::to_string(b3) + "| - |-|-|-||8|20|0.40|20|0.40||0.40|0.40");
    // A fund's row has no last-autumn or annual cells, though its fund has a
    // last autumn.
    EXPECT_EQ(row(rowOf(b4)),
              "Книга " + std::to_string(b4) + "|Для З/О|||||4|20|0.20|20|0.20|0.50|0.20|");
    // The common copies show 5 (7) and 0.50 for last autumn. Now they have 6 / 20 = 0.30, so the
    // annual coefficient is (0.50 + 0.30) / 2 = 0.40.
    EXPECT_EQ(row(rowOf(b4, 2)), "|Общие экз-ры|5 (7)|-|0.50||6|20||20|0.30|||0.40");
    // The row without funds counts all 6 + 4 + 2 = 12 copies, giving 12 / 20 = 0.60. Its history
    // has 0 students, so the last-autumn coefficient is "-" and the annual one is the current
    // 0.60.
    EXPECT_EQ(row(rowOf(b4, 3)), "|Без учета фондов|12|-|-||12|20|0.60|20|0.60||0.60|0.60");
}

// One catalogue record and one EBS record share a discipline. "kvcat" is listed too, yet the
// databases label names only EBS, and the totals count two names.
TEST_F(ProvisionTest, FurtherDatabasesAreSearchedAgain) {
    const std::string d = discipline("Д/О", 1, "01.01");
    const int b1 = add("KVCAT", {{691, d}, {910, "^AU^110"}});
    const int e1 = add("EBS", {{691, d}, {951, "^Ihttps://ebs.example/t"}});
    listRecords({b1});
    state.Provision.RunDatabases.Append("kvcat");
    state.Provision.RunDatabases.Append("EBS");
    // CalcKKO is called directly with the discipline term as the search, not through show.
    engine.CalcKKO({}, SearchTerm("DISC=", "Тестовая дисциплина"), true, false, 692, 692, {}, false,
                   {}, "1", "1", "1", "1", {}, "1", {}, {}, "1", &noData, &progress, protocol,
                   false, halfYear);
    const TKKOTable &t = engine.Table;
    // Columns 2 to the fourth-last get a blank in front.
    EXPECT_EQ(row(rowOf(b1)),
              "Книга " + std::to_string(b1) + "|  - | 10| 20| 0.50| 20| 0.50| |0.50||-");
    const int e = rowOf(e1);
    ASSERT_GT(e, rowOf(b1));
    // That database has no student format.
    EXPECT_EQ(row(e), "|  - | -| -| 1 (ЭУ)| -| 1 (ЭУ)| |1 (ЭУ)||-");
    // The EBS row has 2 in object 8 and 12 in object 4, where the catalogue row has 1 and 11.
    EXPECT_EQ(t.Object(8, e), 2);
    EXPECT_EQ(t.Object(4, e), 12);
    EXPECT_EQ(t.Object(4, rowOf(b1)), 11);
    EXPECT_EQ(view.databasesLabel, QStringLiteral("Дополнительно БД: EBS. "));
    EXPECT_TRUE(view.totalsCaption.startsWith(QStringLiteral("Всего наименований - 2.")))
        << view.totalsCaption.toStdString();
}

// One textbook with the disciplines 01.01 and 01.02 has its totals checked against the students
// counted in each case's way. Each case checks the totals row's students cell and the tail of the
// summary.
TEST_F(ProvisionTest, StudentsOfTheWholeSelection) {
    const int b1 = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")},
                                 {691, discipline("Д/О", 1, "01.02")},
                                 {910, "^AU^16"}});
    TStringList found;
    ASSERT_EQ(RequestSearch("VUZ", SearchTerm("?", "ТСТ-01.01-Б-Д/О-1-"), 0, 1, "mfn", found), 1);
    const int contingent = found.Objects(2);
    // Readers of a faculty whose name holds an apostrophe, which a quoted term keeps.
    for (int i = 0; i < 3; ++i)
        add("RDR", {{920, "RDR"}, {90, "^AД'АРТ^OД/О^F1^C01.01^VБ"}});
    listRecords({b1});
    struct Case {
        const char *name;
        bool readers;
        bool totalStudBook;
        std::string leftDatabase;
        std::string prefix;
        std::string term;
        std::string rdrFormat;
        std::string vuzFormat;
        const char *students;
    };
    const Case cases[] = {
        // The students of every textbook's queries: 20 + 40.
        {"the textbooks' students", false, true, "VUZ", {}, {}, {}, {}, "60"},
        // The selected contingent's autumn semesters.
        {"the selected contingent", false, false, "VUZ", {}, {}, {}, {}, "20"},
        {"its readers", true, false, "VUZ", {}, {}, "'?ТСТ01.01БД/О-S1'", {}, "5"},
        {"its contingents", false, false, "VUZ", {}, {}, {}, "'\"?ТСТ-01.01-Б-Д/О-1-\"'", "20"},
        // Every autumn contingent of the faculty but the branch's: 20 + 10 + 40 + 12.
        {"a faculty term", false, false, "KVCAT", "FAK=", "ТСТ", {}, {}, "82"},
        {"a faculty term with an apostrophe", true, false, "KVCAT", "FAK=", "Д'АРТ", {}, {}, "3"},
        // The discipline's readers in autumn semesters: 5 + 2 + 10 + 2 + 3.
        {"a discipline term", true, false, "KVCAT", "DISC=", "Тестовая дисциплина", {}, {}, "22"},
    };
    engine.Selection.LinkKey = "!!!!!!!!";
    engine.Selection.LeftMfn = contingent;
    for (const Case &c : cases) {
        state.Settings.SetOn(Key("AccessRDR"), c.readers);
        state.Settings.SetOn(Key("TotalStudBook"), c.totalStudBook);
        engine.Selection.LeftDatabase = c.leftDatabase;
        engine.Selection.LeftPrefix = c.prefix;
        engine.Selection.LeftTerm = c.term;
        // Formats of the settings are in the interface code page.
        engine.Selection.SchRdrFormat = ansi(c.rdrFormat);
        engine.Selection.SchVuzFormat = ansi(c.vuzFormat);
        // Student queries are cleared so no case inherits those of the runs before it.
        state.Provision.StudentQueries.Clear();
        show();
        const TKKOTable &t = engine.Table;
        // The totals are the table's last row.
        const int totals = t.RowCount() - 1;
        // With a "!BOKODISC" worksheet the students of all textbooks stand three
        // columns right of the copies, else one.
        const int column = c.totalStudBook ? 6 : 4;
        EXPECT_EQ(t.Cell(column, totals).toStdString(), c.students) << c.name;
        // With TotalStudBook the summary names the books' students. Otherwise it names the
        // selected term with the same count as the totals row.
        if (c.totalStudBook) {
            EXPECT_TRUE(
                view.totalsCaption.endsWith(QStringLiteral(".  Всего студентов по книгам - 60")))
                << view.totalsCaption.toStdString();
        } else {
            EXPECT_TRUE(view.totalsCaption.endsWith(
                QString::fromStdString(". Всего студентов по \"" + c.term + "\" - " + c.students)))
                << view.totalsCaption.toStdString();
        }
    }
}

// A count of the whole selection's students that the server refuses shows the
// "not counted" mark in the total row and the summary, never a number, and
// the protocol gives the server's code. A peer in front of the test server
// refuses one kind of request: the totals' readers search, their contingents'
// search, or every count of a contingent's students.
TEST_F(ProvisionTest, ARefusedCountOfTheWholeSelectionShowsNotCounted) {
    // A single autumn record with six copies is enough, since only the count for the whole
    // selection is refused.
    listRecords({add("KVCAT", {{691, discipline("Д/О", 1, "01.01")}, {910, "^AU^16"}})});
    using Refused = std::function<bool(const PeerRequest &)>;
    const auto search = [](const char *database, const char *term) -> Refused {
        return [database, term](const PeerRequest &r) {
            return r.lines.value(0) == "K" && r.lines.value(10) == database &&
                   r.body.contains(term);
        };
    };
    // The third case refuses every "G" request whose body holds "DVUZ,|", the counts of a
    // contingent's students.
    struct Case {
        const char *name;
        bool readers;
        std::string prefix, term;
        Refused refused;
    };
    const Case cases[] = {
        {"the readers' search", true, "DISC=", "Тестовая дисциплина", search("RDR", "SEM=")},
        {"the contingents' search", false, "FAK=", "ТСТ", search("VUZ", "VFAK=")},
        {"the count of a contingent's students", false, "FAK=", "ТСТ",
         [](const PeerRequest &r) { return r.lines.value(0) == "G" && r.body.contains("DVUZ,|"); }},
    };
    engine.Selection.LinkKey = "!!!!!!!!";
    engine.Selection.LeftDatabase = "KVCAT";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state.Settings.SetOn(Key("AccessRDR"), c.readers);
        engine.Selection.LeftPrefix = c.prefix;
        engine.Selection.LeftTerm = c.term;
        // Each case uses a new peer that forwards to the test server and refuses only what the
        // case's check matches.
        TestPeer peer;
        peer.forwardRefusing(server_.port(), c.refused);
        TStringList answer;
        // Logging in through the peer's port sends the run's later requests through it.
        ASSERT_EQ(ConnectToServer("127.0.0.1", peer.portText(), "K", "LIBRARIAN", "lib", answer),
                  1);
        show();
        const TKKOTable &t = engine.Table;
        // The totals row shows "?" in its students column 4 in place of a number.
        EXPECT_EQ(t.Cell(4, t.RowCount() - 1), QStringLiteral("?"));
        EXPECT_TRUE(view.totalsCaption.endsWith(QStringLiteral(". Всего студентов по \"") +
                                                QString::fromStdString(c.term) +
                                                QStringLiteral("\" - ?")))
            << view.totalsCaption.toStdString();
        bool said = false;
        // A protocol item must start with the not-counted message and contain the server's code
        // -1003. An rfind at position 0 tests only the start.
        for (const auto &item : protocol)
            said =
                said || (item.text.rfind(ansi("Студенты всей выборки не подсчитаны: "), 0) == 0 &&
                         item.text.find("-1003") != std::string::npos);
        EXPECT_TRUE(said) << protocol.Text();
    }
}

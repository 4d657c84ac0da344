// The HTML provision tables: the number and cell rules without a server, and
// the discipline and faculty pages built against the test server program and
// compared byte for byte with golden files (KV_UPDATE_GOLDEN=1 rewrites them;
// a rewritten file is checked by hand before it is committed).
#include "ProvisionFixture.h"

#include "provision/DisciplineTable.h"
#include "provision/FacultyTable.h"
#include "provision/HtmlFrame.h"
#include "provision/ProgrammeTables.h"
#include "provision/ReportQuery.h"

#include "server/Login.h"
#include "server/ServerFiles.h"
#include "tests/server/TestPeer.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cstring>
#include <functional>

namespace {

TEST(HtmlNumbers, RoundHalfAwayFromZeroToAfterPointDecimals) {
    struct Case {
        double value;
        int afterPoint;
        const char *text;
    };
    const Case cases[] = {
        {0.125, 2, "0.13"},     {3, 2, "3.00"},     {3, 0, "3"},
        {0.125, 3, "0.125"},    {1.005, 2, "1.01"}, {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},          {0.004, 2, "0.00"}, {-0.004, 2, "0.00"},
        {99.995, 2, "100.00"},  {0, 2, "0.00"},     {123456.789, 2, "123457.00"},
        {0.0001234, 2, "0.00"}, {12.5, 1, "12.5"},  {0.45, 1, "0.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HtmlNumber(c.value, c.afterPoint), c.text) << c.value << " " << c.afterPoint;
}

TEST(HtmlNumbers, PercentCells) {
    EXPECT_EQ(HtmlPercentCell("2", "8", 2, false), "<td>25.00% </td>");
    EXPECT_EQ(HtmlPercentCell("3", "12", 2, true), "<td>25.00% (3/12) </td>");
    // Nothing to divide, or a share of 0: the dash.
    for (const auto &[part, whole] : {std::pair{"0", "8"}, {"2", "0"}, {"-", "8"}, {"-1", "8"}})
        EXPECT_EQ(HtmlPercentCell(part, whole, 2, false), "<td> - </td>") << part << "/" << whole;
}

TEST(HtmlText, EscapesOnlyTheMarkupCharacters) {
    EXPECT_EQ(HtmlText("A<B> & \"C\""), "A&lt;B&gt; &amp; &quot;C&quot;");
}

TEST(HtmlFrame, StoredCoefficientOfTheGeneralOccurrence) {
    TStringList occurrences;
    for (const char *o : {"^AФ1^P9", "^X!nofond^N0.5^F0.7", "^P0.2"})
        occurrences.Append(o);
    bool found = false;
    std::string notNumber;
    EXPECT_DOUBLE_EQ(StoredCoefficient(occurrences, 0, 2, "SPNF", false, found, notNumber), 0.5);
    EXPECT_TRUE(found);
    occurrences.Put(1, "^X!NOFOND^Pabc");
    EXPECT_DOUBLE_EQ(StoredCoefficient(occurrences, 0, 2, "SPNF", false, found, notNumber), 0);
    EXPECT_EQ(notNumber, "abc");
    // The first general occurrence decides even when it gives nothing, unless
    // empty ones pass.
    occurrences.Put(1, "^X!NOFOND^Bx");
    StoredCoefficient(occurrences, 0, 2, "SPNF", false, found, notNumber);
    EXPECT_FALSE(found);
    EXPECT_DOUBLE_EQ(StoredCoefficient(occurrences, 0, 2, "SPNF", true, found, notNumber), 0.2);
}

class HtmlTablesTest : public ProvisionTest {
protected:
    void SetUp() override {
        ProvisionTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        args.Database = "KVCAT";
        args.Databases.Append("KVCAT");
        args.HalfYear = "0";
        args.OutputFile = dir.filePath("page.html");
        state.Settings.SetOn(Key("AccessRDR"), true);
        // Menus come from the current pane's database.
        state.CurrentPane = kLinkPane;
    }

    // The textbooks of the tests' faculty; their MFNs.
    void addTextbooks() {
        // Two disciplines, one of them named in capitals with markup characters.
        add("KVCAT", {{920, "PAZK"},
                      {200, "^AУчебник А"},
                      {691, discipline("Д/О", 1, "01.01")},
                      {691, "^AТСТ^OД/О^VБ^C01.01^F1^DВТОРАЯ <ДИСЦИПЛИНА> & КО^IТ02"},
                      {910, "^aU^15"},
                      {693, "^P0.8"}});
        // An analogue textbook.
        add("KVCAT", {{920, "PAZK"},
                      {691, discipline("Д/О", 1, "01.01")},
                      {699, "^u0"},
                      {910, "^a0"},
                      {693, "^P0.4"}});
        // An electronic resource: it counts 1 in the average, its stored value aside.
        add("KVCAT", {{920, "PAZK"},
                      {691, discipline("Д/О", 1, "01.02")},
                      {951, "^Ihttp://e.example/1"},
                      {693, "^P0.5"}});
        // A stored coefficient that is no number counts as 0.
        add("KVCAT",
            {{920, "PAZK"}, {691, discipline("Д/О", 1, "01.01")}, {910, "^a0"}, {693, "^Pабв"}});
    }

    std::string page() const {
        QFile file(args.OutputFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }

    void expectGolden(const std::string &name) {
        const QString path =
            QStringLiteral(KV_SOURCE_DIR "/tests/provision/golden/") + QString::fromStdString(name);
        const std::string actual = page();
        if (qEnvironmentVariableIsSet("KV_UPDATE_GOLDEN")) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(actual.data(), static_cast<qint64>(actual.size()));
            return;
        }
        QFile golden(path);
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(actual, golden.readAll().toStdString()) << name;
    }

    QTemporaryDir dir;
    THtmlTableArgs args;
};

TEST_F(HtmlTablesTest, DisciplineTableOfTheTestsFaculty) {
    addTextbooks();
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    const THtmlTableResult result = BuildDisciplineProvisionTable(state, args);
    ASSERT_TRUE(result.Written);
    ASSERT_EQ(result.Notes.Count(), 1);
    EXPECT_NE(result.Notes[0].find(ansi("\"абв\" не число")), std::string::npos);
    const std::string text = page();
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF<HTML>\r\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 10), "</table>\r\n");
    // The record's markup characters show as text.
    EXPECT_NE(text.find("Вторая &lt;дисциплина&gt; &amp; ко (т02)"), std::string::npos);
    expectGolden("discipline-faculty-tst.html");
}

TEST_F(HtmlTablesTest, DisciplineChecksDoNotGrowWithTheTextbooks) {
    // The analogue, electronic and stored-coefficient checks of the lines are
    // asked for many records at once: thirty more textbooks of the same
    // disciplines take no further request.
    addTextbooks();
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    // The first build reads the format files into the cache.
    ASSERT_TRUE(BuildDisciplineProvisionTable(state, args).Written);
    int before = queries();
    ASSERT_TRUE(BuildDisciplineProvisionTable(state, args).Written);
    const int few = queries() - before;
    for (int i = 0; i < 30; ++i)
        add("KVCAT", {{920, "PAZK"},
                      {691, discipline("Д/О", 1, "01.01")},
                      {i % 2 ? 699 : 910, i % 2 ? "^u0" : "^a0"},
                      {693, "^P0." + std::to_string(i % 10)}});
    before = queries();
    ASSERT_TRUE(BuildDisciplineProvisionTable(state, args).Written);
    EXPECT_EQ(queries() - before, few);
    // The fifteen new textbooks without an analogue count in their row.
    EXPECT_NE(page().find("<td>18 </td>"), std::string::npos);
}

TEST_F(HtmlTablesTest, DisciplineTableVariants) {
    addTextbooks();
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    // All semesters, parameters, database names, students from the
    // contingents, the electronic-textbook filter and the debug texts.
    args.Parameters = "^=0^AТСТ^OД/О^11^31";
    args.DatabaseMode = 2;
    state.Settings.SetOn(Key("AccessRDR"), false);
    state.Settings.SetOn(Key("ShoeDebug"), true);
    ASSERT_TRUE(BuildDisciplineProvisionTable(state, args).Written);
    expectGolden("discipline-variants.html");
}

// The average of the same two books is the same in either order: a
// textbook and its analogue average the textbook's own value (the analogue
// is left out), and an electronic textbook counts 1, its stored value
// aside, wherever it comes.
TEST_F(HtmlTablesTest, DisciplineAverageDoesNotDependOnTheRecordsOrder) {
    using Field = std::pair<int, std::string>;
    struct Case {
        const char *first, *second; // the disciplines' names, one for each order
        std::vector<Field> one, other;
        const char *average;
    };
    const Case cases[] = {
        {"Первая", "Вторая", {{693, "^P0.5"}}, {{699, "^u0"}, {693, "^P0.4"}}, "<td>0.50 </td>"},
        {"Третья",
         "Четвёртая",
         {{951, "^Ihttp://e.example/2"}, {693, "^F0.20"}},
         {{693, "^F0.50"}},
         "<td>0.75 </td>"},
    };
    for (const Case &c : cases)
        for (const char *name : {c.first, c.second}) {
            const std::string d = std::string("^AТСТ^OД/О^VБ^C01.01^F1^D") + name + "^IП01";
            std::vector<Field> one{{920, "PAZK"}, {691, d}, {910, "^aU^12"}};
            std::vector<Field> other = one;
            one.insert(one.end(), c.one.begin(), c.one.end());
            other.insert(other.end(), c.other.begin(), c.other.end());
            for (const std::vector<Field> *fields :
                 {name == c.first ? &one : &other, name == c.first ? &other : &one}) {
                TStringList record, answer;
                InitNewRecord(record);
                for (const auto &[tag, text] : *fields)
                    AddField(record, tag, 0, text);
                ASSERT_EQ(RequestWriteRecord("KVCAT", false, true, record, answer), 1);
            }
        }
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    ASSERT_TRUE(BuildDisciplineProvisionTable(state, args).Written);
    const std::string text = page();
    for (const Case &c : cases)
        for (const char *name : {c.first, c.second}) {
            const std::size_t row = text.find(std::string("<tr><td>") + name + " (п01)</td>");
            ASSERT_NE(row, std::string::npos) << name;
            const std::size_t end = text.find("</tr>", row);
            const std::size_t last = text.rfind("<td>", end);
            EXPECT_EQ(text.substr(last, end - last), c.average) << name;
        }
}

TEST_F(HtmlTablesTest, DisciplineTableOverTheSampleData) {
    args.HalfYear = "9";
    ASSERT_TRUE(BuildDisciplineProvisionTable(state, args).Written);
    expectGolden("discipline-sample.html");
}

TEST_F(HtmlTablesTest, FacultyTableModes) {
    addTextbooks();
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    args.Parameters = "^AТСТ";
    for (int mode : {0, 1, 2}) {
        args.DatabaseMode = mode;
        ASSERT_TRUE(BuildFacultyProvisionTable(state, args).Written) << mode;
        const std::string text = page();
        EXPECT_EQ(text.rfind("<HTML>\r\n", 0), 0u) << "no byte-order mark";
        expectGolden("faculty-mode" + std::to_string(mode) + ".html");
    }
}

TEST_F(HtmlTablesTest, FacultyTableOverTheSampleDataWithProportionalCopies) {
    args.Parameters = "^#1";
    state.Settings.SetOn(Key("ShoeDebug"), true);
    ASSERT_TRUE(BuildFacultyProvisionTable(state, args).Written);
    expectGolden("faculty-sample.html");
}

// Copies shared out by readers: a faculty without readers gets none of them,
// in its own row and in the faculties' totals of mode 1. When its readers
// cannot be counted, its share is not known either.
TEST_F(HtmlTablesTest, FacultyWithoutReadersGetsNoShareOfTheCopies) {
    addTextbooks();
    add("KVCAT",
        {{920, "PAZK"}, {691, "^AТСБ^OД/О^VБ^C01.01^F1^DБез читателей^IТ09"}, {910, "^aU^15"}});
    args.Parameters = "^#1";
    // The row's cells from the name on: name, titles, copies, students.
    const auto cells = [this](const char *faculty) {
        TStringList lines;
        lines.SetText(page());
        const int row = lines.IndexOf("<tr><td>" + ansi(faculty) + "</td>");
        EXPECT_GE(row, 0) << faculty;
        std::vector<std::string> texts;
        for (int i = 1; row >= 0 && i <= 3; ++i)
            texts.push_back(lines[row + i]);
        return texts;
    };
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        args.DatabaseMode = mode;
        ASSERT_TRUE(BuildFacultyProvisionTable(state, args).Written);
        EXPECT_EQ(cells("ТСБ"),
                  (std::vector<std::string>{"<td>1 </td>", "<td>0 </td>", "<td>- </td>"}));
        const std::vector<std::string> shared = cells("ТСТ");
        ASSERT_EQ(shared.size(), 3u);
        EXPECT_EQ(shared[2], "<td>27 </td>");
        // 7 copies times 27 of all readers.
        const int copies = StrToIntOrZero(shared[1].substr(4, shared[1].find(' ') - 4));
        EXPECT_GT(copies, 0) << shared[1];
        EXPECT_LT(copies, 7) << shared[1];
    }

    // No readers at all under the contingent query: nothing to share by, the
    // copies stay whole.
    args.DatabaseMode = 0;
    args.ContingentQuery = TSearchQuery("\"FAK=НИКОГО\"");
    ASSERT_TRUE(BuildFacultyProvisionTable(state, args).Written);
    EXPECT_EQ(cells("ТСБ"),
              (std::vector<std::string>{"<td>1 </td>", "<td>5 </td>", "<td>- </td>"}));
    args.ContingentQuery = TSearchQuery();

    TestPeer peer;
    peer.forwardRefusing(server_.port(), [](const PeerRequest &r) {
        return r.lines.value(0) == "K" && r.lines.value(10) == "RDR" &&
               r.body.contains("\"FAK=ТСБ\"");
    });
    TStringList answer;
    ASSERT_EQ(ConnectToServer("127.0.0.1", peer.portText(), "K", "LIBRARIAN", "lib", answer), 1);
    ASSERT_TRUE(BuildFacultyProvisionTable(state, args).Written);
    const std::vector<std::string> unknown = cells("ТСБ");
    ASSERT_EQ(unknown.size(), 3u);
    for (const std::string &cell : {unknown[1], unknown[2]}) {
        EXPECT_EQ(cell.rfind("<td><span title=\"", 0), 0u) << cell;
        EXPECT_NE(cell.find("-1003"), std::string::npos) << cell;
    }
}

// A student count the server refuses is no number of students: the students
// cell and the ratio computed from it show the "not counted" mark with the
// reason as a tool tip, and the notes name the row. A peer in front of the
// test server refuses one request: the readers' count, the contingents'
// search or the count of a contingent's students. The faculty table's page
// is 8-bit, the discipline table's UTF-8.
TEST_F(HtmlTablesTest, ARefusedStudentCountShowsNotCountedInTheTable) {
    addTextbooks();
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    args.Parameters = "^AТСТ";
    using Refused = std::function<bool(const PeerRequest &)>;
    const auto search = [](const char *database, const char *format) -> Refused {
        return [database, format](const PeerRequest &r) {
            return r.lines.value(0) == "K" && r.lines.value(10) == database &&
                   r.lines.value(14) == format;
        };
    };
    const Refused count = [](const PeerRequest &r) {
        return r.lines.value(0) == "G" && r.body.contains("DVUZ,|");
    };
    using Build = THtmlTableResult (*)(TBooksState &, const THtmlTableArgs &);
    struct Case {
        const char *name;
        Build build;
        bool readers;
        Refused refused;
        std::string row;  // the row's first line
        int studentsCell; // its students cell, the ratio's after it
        bool ansiPage;
    };
    const std::string faculty = "<tr><td>" + ansi("ТСТ") + "</td>";
    const std::string discipline = "<tr><td>Тестовая дисциплина (т01)</td>";
    const Case cases[] = {
        {"the faculty's readers", &BuildFacultyProvisionTable, true, search("RDR", "mfn"), faculty,
         3, true},
        {"the faculty's contingents", &BuildFacultyProvisionTable, false, search("VUZ", "v68"),
         faculty, 3, true},
        {"the students of the faculty's contingents", &BuildFacultyProvisionTable, false, count,
         faculty, 3, true},
        {"the discipline's readers", &BuildDisciplineProvisionTable, true,
         [](const PeerRequest &r) {
             return r.lines.value(0) == "K" && r.lines.value(10) == "RDR" &&
                    r.body.contains("\"IDD=Т01\"");
         },
         discipline, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto cells = [this, &c] {
            TStringList lines;
            lines.SetText(page());
            const int row = lines.IndexOf(c.row);
            EXPECT_GE(row, 0);
            return std::pair{lines[row + c.studentsCell], lines[row + c.studentsCell + 1]};
        };
        state.Settings.SetOn(Key("AccessRDR"), c.readers);
        logIn();
        ASSERT_TRUE(c.build(state, args).Written);
        const auto [counted, ratio] = cells();
        EXPECT_GT(StrToIntOrZero(counted.substr(4, counted.find(' ') - 4)), 0) << counted;
        EXPECT_EQ(ratio.rfind("<td>0.", 0), 0u) << ratio;

        TestPeer peer;
        peer.forwardRefusing(server_.port(), c.refused);
        TStringList answer;
        ASSERT_EQ(ConnectToServer("127.0.0.1", peer.portText(), "K", "LIBRARIAN", "lib", answer),
                  1);
        const THtmlTableResult result = c.build(state, args);
        ASSERT_TRUE(result.Written);
        const auto [students, notRatio] = cells();
        const std::string mark = "\">?</span> </td>";
        EXPECT_EQ(students.rfind("<td><span title=\"", 0), 0u) << students;
        EXPECT_NE(students.find("-1003"), std::string::npos) << students;
        EXPECT_NE(students.find(c.ansiPage ? ansi(mark) : mark), std::string::npos) << students;
        EXPECT_EQ(notRatio, students);
        std::vector<std::string> notes;
        for (const auto &line : result.Notes)
            if (line.text.rfind(ansi("Студенты не подсчитаны: "), 0) == 0)
                notes.push_back(line.text);
        ASSERT_EQ(notes.size(), 1u) << result.Notes.Text();
        EXPECT_NE(notes[0].find("-1003"), std::string::npos) << notes[0];
    }
}

TEST_F(HtmlTablesTest, FacultyTableWithoutHitsWritesNoPage) {
    args.SelectionQuery = TSearchQuery("\"FAK=НЕТТАКОГО\"");
    EXPECT_FALSE(BuildFacultyProvisionTable(state, args).Written);
    EXPECT_FALSE(QFile::exists(args.OutputFile));
}

// Stops the build when the bar reaches its third step (the third speciality).
class StopAtThird : public THtmlProgress {
public:
    void Start() override {}
    void SetPosition(int) override {
        if (++steps == 3)
            *flag = 1;
    }
    void Finish() override {}
    unsigned char *flag = nullptr;
    int steps = 0;
};

class SpecTablesTest : public HtmlTablesTest {
protected:
    void SetUp() override {
        HtmlTablesTest::SetUp();
        // The sample catalogue keeps discipline identifiers under "IDD=".
        state.Settings.SetText(Key("PrefItemDisc"), "IDD=");
    }
    THtmlTableResult build(int mode) {
        const TSpecTableOptions options = SpecTableOptionsFor(state.Settings, mode);
        return BuildSpecProvisionTable(state, args, options, specialityMenu);
    }
    TStringList specialityMenu;
};

TEST_F(SpecTablesTest, SpecialityTableOverTheSampleData) {
    args.Parameters = "^OД/О^GОСНОВНАЯ";
    ASSERT_TRUE(build(kSpecTableBySpeciality).Written);
    const std::string text = page();
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF<HTML>\r\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 9), "</html>\r\n");
    expectGolden("programme-sample.html");
}

// The programme table shows a refused student count as the faculty and
// discipline tables do: the mark in the students and the ratio cells of each
// speciality, and a note naming it. The peer refuses the readers' search or
// the contingents' search.
TEST_F(SpecTablesTest, ARefusedStudentCountShowsNotCountedInTheTable) {
    args.Parameters = "^OД/О^GОСНОВНАЯ";
    struct Case {
        const char *name;
        bool readers;
        const char *database;
    };
    const Case cases[] = {{"the readers' search", true, "RDR"},
                          {"the contingents' search", false, "VUZ"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state.Settings.SetOn(Key("AccessRDR"), c.readers);
        TestPeer peer;
        peer.forwardRefusing(server_.port(), [&c](const PeerRequest &r) {
            return r.lines.value(0) == "K" && r.lines.value(10) == c.database;
        });
        TStringList answer;
        ASSERT_EQ(ConnectToServer("127.0.0.1", peer.portText(), "K", "LIBRARIAN", "lib", answer),
                  1);
        const THtmlTableResult result = build(kSpecTableBySpeciality);
        ASSERT_TRUE(result.Written);
        TStringList lines;
        lines.SetText(page());
        const int row = lines.IndexOf("<td>Информатика и вычислительная техника (09.03.01)</td>");
        ASSERT_GE(row, 0) << page();
        const std::string students = lines[row + 3];
        EXPECT_EQ(students.rfind("<td><span title=\"", 0), 0u) << students;
        EXPECT_NE(students.find("-1003"), std::string::npos) << students;
        EXPECT_NE(students.find("\">?</span> </td>"), std::string::npos) << students;
        EXPECT_EQ(lines[row + 4], students);
        bool named = false;
        for (const auto &line : result.Notes)
            named = named || (line.text.rfind(ansi("Студенты не подсчитаны: 09.03.01"), 0) == 0 &&
                              line.text.find("-1003") != std::string::npos);
        EXPECT_TRUE(named) << result.Notes.Text();
    }
}

TEST_F(SpecTablesTest, SectionsOneAndElevenOverTheSampleData) {
    args.Title = ansi("Раздел 1");
    args.Parameters = "^=0^-1^59";
    state.Settings.SetOn(Key("ShoeDebug"), true);
    ASSERT_TRUE(build(kSpecTableSection1).Written);
    expectGolden("section1-sample.html");
    // Disciplines, students from the contingents, the average stored coefficient.
    args.Title = ansi("Раздел 1.1");
    args.Parameters = "^AФИТ";
    state.Settings.SetOn(Key("ShoeDebug"), false);
    state.Settings.SetOn(Key("AccessRDR"), false);
    state.Settings.SetText(Key("GetKkoBook"), "1");
    ASSERT_TRUE(build(kSpecTableSection11).Written);
    expectGolden("section11-sample.html");
}

TEST_F(SpecTablesTest, SectionTwoSortedByYearWithBothCopies) {
    args.Title = ansi("Раздел 2");
    args.Parameters = "^/ГОД";
    state.Settings.SetText(Key("KMIinPart2"), ansi(" КМИ"));
    ASSERT_TRUE(build(kSpecTableSection2).Written);
    expectGolden("section2-sample.html");
}

TEST_F(SpecTablesTest, SectionFourProportionalWithElectronicMarks) {
    addTextbooks();
    add("KVCAT", {{920, "PAZK"},
                  {200, "^AКнига <1> & 2"},
                  {691, discipline("Д/О", 1, "01.01")},
                  {910, "^aU^13"},
                  {951, "^Ihttp://e.example/2"}});
    args.Title = ansi("Раздел 4");
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    args.Parameters = "^AТСТ^#1";
    ASSERT_TRUE(build(kSpecTableSection4).Written);
    const std::string text = page();
    // A record's markup characters show as text.
    EXPECT_NE(text.find("Книга &lt;1&gt; &amp; 2"), std::string::npos);
    EXPECT_NE(text.find("<td>3 (ЭУ)</td>"), std::string::npos);
    expectGolden("section4-tst.html");
}

// Readers of the current half-year: in autumn the semesters 0, 1, 3 ... count,
// in spring the even ones; with "^=0" every reader of the speciality.
TEST_F(SpecTablesTest, SpecialityReadersOfTheHalfYear) {
    addTextbooks();
    // A reader of the preparatory semester 0 beside the faculty's readers of
    // 01.01: five in semester 1 (full-time), two in semester 1 (extramural),
    // five in semester 2 and three in semester 3.
    add("RDR", {{920, "RDR"}, {90, "^AТСТ^OД/О^F0^C01.01^VБ"}});
    // A textbook of the spring half-year, so that the speciality has a row then too.
    add("KVCAT", {{920, "PAZK"}, {691, discipline("Д/О", 2, "01.01")}, {910, "^aU^12"}});
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    const struct {
        const char *halfYear;
        const char *parameters;
        const char *students;
    } cases[] = {{"0", "", "11"}, {"9", "", "5"}, {"0", "^=0", "16"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.halfYear) + c.parameters);
        args.HalfYear = c.halfYear;
        args.Parameters = c.parameters;
        ASSERT_TRUE(build(kSpecTableBySpeciality).Written);
        // The row's cells: name, titles, copies, students.
        const QStringList lines = QString::fromStdString(page()).split(QStringLiteral("\r\n"));
        qsizetype at = 0;
        while (at < lines.size() && !lines[at].contains(QStringLiteral("01.01")))
            ++at;
        ASSERT_LT(at + 3, lines.size());
        EXPECT_EQ(lines[at + 3].toStdString(), std::string("<td>") + c.students + " </td>");
    }
}

// A grid value holding an apostrophe reaches the tables' formats whole: the
// filter takes the textbook of the cycle as typed and leaves out the one
// spelled without the apostrophe, and the parameters' heading shows it. The
// faculty table's page is 8-bit, the speciality table's UTF-8.
TEST_F(SpecTablesTest, AParameterWithAnApostropheReachesTheFormatsWhole) {
    add("KVCAT",
        {{920, "PAZK"}, {691, discipline("Д/О", 1, "01.01", "^SКОМП'ЮТЕРНИЙ")}, {910, "^aU^15"}});
    add("KVCAT",
        {{920, "PAZK"}, {691, discipline("Д/О", 1, "01.01", "^SКОМПЮТЕРНИЙ")}, {910, "^aU^13"}});
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    args.Parameters = "^SКОМП'ЮТЕРНИЙ";
    const std::string heading = "Цикл: КОМП'ЮТЕРНИЙ<br>";

    ASSERT_TRUE(BuildFacultyProvisionTable(state, args).Written);
    TStringList lines;
    lines.SetText(page());
    const int faculty = lines.IndexOf("<tr><td>" + ansi("ТСТ") + "</td>");
    ASSERT_GE(faculty, 0) << page();
    // One title, its five copies.
    EXPECT_EQ(lines[faculty + 1], "<td>1 </td>");
    EXPECT_EQ(lines[faculty + 2], "<td>5 </td>");
    EXPECT_NE(page().find(ansi(heading)), std::string::npos);

    ASSERT_TRUE(build(kSpecTableBySpeciality).Written);
    lines.SetText(page());
    int speciality = 0;
    while (speciality < lines.Count() && lines[speciality].find("01.01") == std::string::npos)
        ++speciality;
    ASSERT_LT(speciality + 2, lines.Count()) << page();
    EXPECT_EQ(lines[speciality + 1], "<td>1 </td>");
    EXPECT_EQ(lines[speciality + 2], "<td>5 </td>");
    EXPECT_NE(page().find(heading), std::string::npos);
}

// A discipline identifier holding an apostrophe reaches the row's formats
// whole: its row counts its textbook. A speciality code holding one is still
// refused, since the readers' condition compares it; its rows stay out of the
// table and the notes name the code.
TEST_F(SpecTablesTest, AnApostropheInADisciplineCountsInACodeIsNoted) {
    add("KVCAT", {{920, "PAZK"},
                  {691, "^AТСТ^OД/О^VБ^C01.01^F1^DДисциплина с апострофом^IТ'01"},
                  {910, "^aU^15"}});
    add("KVCAT", {{920, "PAZK"}, {691, discipline("Д/О", 1, "01'01")}, {910, "^aU^13"}});
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    args.Title = ansi("Раздел 1.1");
    state.Settings.SetOn(Key("DecodeSpec"), false);
    const THtmlTableResult result = build(kSpecTableSection11);
    ASSERT_TRUE(result.Written);
    TStringList lines;
    lines.SetText(page());
    const int item = lines.IndexOf("<td>Т'01</td>");
    ASSERT_GE(item, 0) << page();
    // One title, its five copies.
    EXPECT_EQ(lines[item + 1], "<td>1 </td>");
    EXPECT_EQ(lines[item + 2], "<td>5 </td>");
    EXPECT_EQ(page().find("01'01"), std::string::npos) << page();
    ASSERT_FALSE(result.Notes.IsEmpty());
    for (const auto &note : result.Notes) {
        EXPECT_NE(note.text.find("01'01"), std::string::npos) << note.text;
        EXPECT_EQ(note.text.find(ansi("Т'01")), std::string::npos) << note.text;
    }
}

TEST_F(SpecTablesTest, EmptyParametersLeaveTheHeadingsOut) {
    args.Title = ansi("Раздел 1");
    ASSERT_TRUE(build(kSpecTableSection1).Written);
    const std::string text = page();
    EXPECT_EQ(text.find("<h2"), std::string::npos);
    EXPECT_EQ(text.find("<h4"), std::string::npos);
}

TEST_F(SpecTablesTest, StopDuringTheThirdSpecialityKeepsThreeSpecialities) {
    unsigned char stop = 0;
    StopAtThird progress;
    progress.flag = &stop;
    args.StopFlag = &stop;
    args.Progress = &progress;
    args.Title = ansi("Раздел 4");
    ASSERT_TRUE(build(kSpecTableSection4).Written);
    const std::string text = page();
    EXPECT_NE(text.find("<td>3</td>"), std::string::npos);
    EXPECT_EQ(text.find("<td>4</td>"), std::string::npos);
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(stop, 0);
}

// With [Main] show_glob_task on, the walk leaves its trace in TabSpec.pft of
// the work folder: every hit of a row with the filter's result, an analogue
// or methodical textbook marked; every book's plain copies, last marker line
// and the row's copies up to it; the new editions' hits, titles and copy
// lines; in sections 2 and 4 the copies of each book of a discipline's list.
// The methodical check serves the trace alone, so an untraced build never
// asks it.
TEST_F(SpecTablesTest, TraceFollowsEachRowsBooks) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    WorkstationIni().WriteString("Main", "Workdir", WideToAnsi(work.path()) + "/");
    const auto restore = qScopeGuard([] { WorkstationIni().SetStrings({}); });
    // A methodical textbook (kind code 21), a plain one, and one of the spring
    // half-year: a hit that the autumn filter leaves out.
    const std::string m = std::to_string(add("KVCAT", {{920, "PAZK"},
                                                       {691, discipline("Д/О", 1, "01.01")},
                                                       {900, "^221"},
                                                       {910, "^aU^13"},
                                                       {910, "^aU^15"}}));
    const std::string p = std::to_string(
        add("KVCAT", {{920, "PAZK"}, {691, discipline("Д/О", 1, "01.01")}, {910, "^aU^12"}}));
    const std::string s = std::to_string(
        add("KVCAT", {{920, "PAZK"}, {691, discipline("Д/О", 2, "01.01")}, {910, "^aU^14"}}));
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    args.Title = ansi("Раздел 1.1");
    // A copies format of one line per copy field: the first book gives 3 and 5.
    TStringList copiesFormat, answer;
    copiesFormat.Append(",(v910^1/)");
    ASSERT_TRUE(ServerFileWritten(
        PutServerTextFile("10", "KVCAT", "TraceEkz.pft", copiesFormat, answer), answer));
    state.Settings.SetText(Key("PftForEkzKMI"), "TraceEkz");
    const QString traceFile = work.filePath(QStringLiteral("TabSpec.pft"));

    ASSERT_TRUE(build(kSpecTableSection11).Written);
    EXPECT_FALSE(server_.logText().contains(QStringLiteral("Av900")));
    EXPECT_FALSE(QFile::exists(traceFile));

    state.Settings.SetOn(Key("show_glob_task"), true);
    const struct {
        int mode;
        std::vector<std::string> lines; // in this order, other lines between them
    } cases[] = {
        {kSpecTableSection11,
         {"Данные для специальности 01.01", "MFN: " + m + ": 1 - методич", "MFN: " + p + ": 1",
          "MFN: " + s + ":  - нет", "MFN: " + m + "-3-5-8", "MFN: " + p + "-2-2-10",
          // The spring book is a hit of the new editions' search, but no new title.
          "Отобрано: 3", "MFN=" + m + "-1", "MFN=" + p + "-1", "ответов 2", "MFN=" + m + " - 3",
          "MFN=" + m + " - 5", "MFN=" + p + " - 2", "Дисциплина на вывод Т01",
          "MFN: " + m + ": 1 - методич", "MFN: " + m + "-3-5-8", "Отобрано: 3"}},
        // A book list shows the first marker line of each book.
        {kSpecTableSection4,
         {"Дисциплина на вывод Т01", "MFN: " + m + "-3-5-8", "MFN: " + p + "-2-2-10",
          "MFN=" + m + "-3", "MFN=" + p + "-2"}},
        {kSpecTableSection2,
         {"Дисциплина на вывод Т01", "MFN: " + p + "-2-2-10", "MFN=" + m + "-3",
          "MFN=" + p + "-2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(build(c.mode).Written);
        TStringList trace;
        ASSERT_TRUE(trace.LoadFromFile(WideToAnsi(traceFile)));
        int at = 0;
        for (const std::string &line : c.lines) {
            while (at < trace.Count() && trace[at] != ansi(line))
                ++at;
            ASSERT_LT(at, trace.Count()) << line << "\n" << AnsiToUtf8Text(trace.Text());
            ++at;
        }
    }
}

TEST_F(SpecTablesTest, NoSpecialityWritesNoPage) {
    TSpecTableOptions options = SpecTableOptionsFor(state.Settings, kSpecTableSection1);
    options.CataloguePrefix = "НЕТТАКОГО=";
    EXPECT_FALSE(BuildSpecProvisionTable(state, args, options, specialityMenu).Written);
    EXPECT_FALSE(QFile::exists(args.OutputFile));
}

// A speciality's students from the university's contingents are the
// contingents the grid's slots name: the report run turns a faculty and a form
// of study typed in Cyrillic into the link key that the contingents' lines
// are matched against.
TEST_F(SpecTablesTest, ContingentStudentsOfTheFacultyAndFormChosenInTheGrid) {
    state.Settings.SetOn(Key("AccessRDR"), false);
    state.Settings.SetOn(Key("DecodeSpec"), false);
    add("KVCAT", {{920, "PAZK"}, {691, discipline("Д/О", 1, "01.01")}, {910, "^aU^15"}});
    const TReportGridRow faculty{"A", QStringLiteral("тст"), "FAK=", "!!A", ""};
    const TReportGridRow form{"O", QStringLiteral("Д/О"), "", "!O", ""};
    // Autumn contingents of 01.01: full-time 20 (semester 1) and 12
    // (semester 3), extramural 10.
    const struct {
        std::vector<TReportGridRow> rows;
        const char *students;
    } cases[] = {{{faculty}, "42"}, {{faculty, form}, "32"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.students);
        TReportQueryInput input;
        input.Rows = c.rows;
        input.PaneDatabase = "KVCAT";
        input.NodeDatabase = "KVCAT";
        const TReportQuery q = BuildReportQuery(state.Settings, input);
        args.SelectionQuery = q.SelectionQuery;
        args.ContingentQuery = q.ContingentQuery;
        args.SlotString = q.SlotString;
        args.Parameters = q.Parameters;
        ASSERT_TRUE(build(kSpecTableBySpeciality).Written);
        // The speciality row's cells: name, titles, copies, students, ratio.
        TStringList lines;
        lines.SetText(page());
        const int row = lines.IndexOf("<td>01.01</td>");
        ASSERT_GE(row, 0) << page();
        EXPECT_EQ(lines[row + 3], std::string("<td>") + c.students + " </td>");
        EXPECT_NE(lines[row + 4], "<td>- </td>");
    }
}

// Section 4 with proportional copies: the book serves two faculties, and the
// chosen faculty's share of their students (readers, or the contingents of
// the university database) is its share of the copies, cut to a whole number.
TEST_F(SpecTablesTest, SectionFourCopiesInTheFacultysShareOfTheStudents) {
    add("KVCAT", {{920, "PAZK"},
                  {200, "^AКнига двух факультетов"},
                  {691, discipline("Д/О", 1, "01.01")},
                  {691, "^AДРУ^OД/О^VБ^C01.01^F1^DТестовая дисциплина^IТ01"},
                  {910, "^aU^110"}});
    // Five readers of the tests' faculty beside three of the other; 20
    // students of its contingent beside 30.
    for (int i = 0; i < 3; ++i)
        add("RDR", {{920, "RDR"}, {90, "^AДРУ^OД/О^F1^C01.01^VБ"}, {69, "^DТ01"}});
    add("VUZ", {{920, "VUZ"}, {68, "^AДРУ^OД/О^F1^C01.01^VБ^Z30"}});
    args.Title = ansi("Раздел 4");
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    args.Parameters = "^AТСТ^#1";
    state.Settings.SetOn(Key("ShoeDebug"), true);
    const struct {
        bool readers;
        const char *copies;
    } cases[] = {{true, "<td>6(10*5 / 8)</td>"}, {false, "<td>4(10*20 / 50)</td>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.readers ? "readers" : "contingents");
        state.Settings.SetOn(Key("AccessRDR"), c.readers);
        ASSERT_TRUE(build(kSpecTableSection4).Written);
        const std::string text = page();
        const std::size_t book = text.find("Книга двух факультетов");
        ASSERT_NE(book, std::string::npos) << text;
        EXPECT_EQ(text.substr(text.find("\r\n", book) + 2, std::strlen(c.copies)), c.copies)
            << text.substr(book, 200);
    }
}

// A speciality has rows when its textbooks carry a discipline, with or without
// an identifier: a discipline without one gives the speciality row alone, and
// that row only once. A speciality whose textbooks carry no cycle has no row
// in section 1.
TEST_F(SpecTablesTest, SpecialityWhoseDisciplinesHaveNoIdentifierKeepsItsRow) {
    add("KVCAT", {{920, "PAZK"}, {691, discipline("Д/О", 1, "01.01")}, {910, "^aU^12"}});
    add("KVCAT", {{920, "PAZK"},
                  {691, "^AТСТ^OД/О^VБ^C01.02^F1^DДисциплина без идентификатора"},
                  {910, "^aU^13"}});
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    state.Settings.SetOn(Key("DecodeSpec"), false);
    const struct {
        int mode;
        int rows; // the row of each speciality: one, or none
    } cases[] = {{kSpecTableBySpeciality, 1}, {kSpecTableSection11, 1}, {kSpecTableSection1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        args.Title = c.mode == kSpecTableBySpeciality ? std::string() : ansi("Раздел");
        ASSERT_TRUE(build(c.mode).Written);
        const std::string text = page();
        for (const char *code : {"01.01", "01.02"}) {
            int found = 0;
            for (auto at = text.find(code); at != std::string::npos; at = text.find(code, at + 1))
                ++found;
            EXPECT_EQ(found, c.rows) << code << "\n" << text;
        }
    }
}

// The dictionary gives each speciality term whole: a code holding "#" is a
// code like any other, and the specialities after it are still listed.
TEST_F(SpecTablesTest, ASpecialityCodeHoldingASharpKeepsTheListGoing) {
    for (const char *code : {"AB#1", "ZZ.01"})
        add("KVCAT",
            {{920, "PAZK"},
             {691, std::string("^AТСТ^OД/О^VБ^C") + code + "^F1^DТестовая дисциплина^IТ01"},
             {910, "^aU^12"}});
    args.SelectionQuery = TSearchQuery("\"FAK=ТСТ\"");
    state.Settings.SetOn(Key("DecodeSpec"), false);
    ASSERT_TRUE(build(kSpecTableBySpeciality).Written);
    TStringList lines;
    lines.SetText(page());
    EXPECT_GE(lines.IndexOf("<td>AB#1</td>"), 0) << page();
    EXPECT_GE(lines.IndexOf("<td>ZZ.01</td>"), 0) << page();
}

} // namespace

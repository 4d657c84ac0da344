// Deleting curriculum data through global corrections on the test server.
#include "CurriculumFixture.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "curriculum/CurriculumDeletion.h"
#include "main/BooksState.h"
#include "main/GlobalCorrection.h"
#include "server/Commands.h"
#include "tests/support/TestRecords.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(CurriculumJobs, NamedJobLosesItsParametersAndGetsTheKey) {
    TStringList file;
    for (const char *line : {"2", "p1", "h1", "p2", "h2", "DEL", "991", "*", "", ""})
        file.Append(line);
    const TStringList job = PrepareNamedJob(file, JobLiteral("^AФИТ^OД/О"));
    std::vector<std::string> lines;
    for (const auto &line : job)
        lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"0", "ADD", "991", "", "mpu,'^AФИТ^OД/О'", "", "DEL",
                                               "991", "*", "", ""}));
    EXPECT_EQ(CurriculumJobText(job).find('\n'), std::string::npos);
    // A key that cannot stand in the literal gives no job at all.
    EXPECT_TRUE(PrepareNamedJob(file, JobLiteral("^AФИТ^O'Д/О")).IsEmpty());

    TDeletionProtocol protocol(3);
    for (int i = 0; i < 6; ++i)
        protocol.Add("line");
    ASSERT_EQ(protocol.Lines.Count(), 4);
    EXPECT_EQ(AnsiToUtf8Text(protocol.Lines[3]),
              "Формирование протокола прервано - более 3 строк!");
}

class CurriculumDeletion : public CurriculumTest {
protected:
    void SetUp() override {
        CurriculumTest::SetUp();
        del_.Db = "VUZ";
        del_.Menus = &menus_;
    }
    int occurrences(int mfn, int tag) {
        TStringList record;
        RequestReadRecord("VUZ", mfn, false, record);
        return CountFieldOccurrences(record, tag);
    }
    // The speciality of the first faculty's semester (its index) with the label.
    TSpecRec speciality(std::size_t semester, const std::string &label) {
        const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
        const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties.at(0).Fak);
        const auto specialities = LoadSpecialityNodes(ctx_, semesters.at(semester).Sem);
        const TCurriculumNode *node = find(specialities, label);
        return node ? node->Spec : TSpecRec{};
    }
    bool deleted(int mfn) {
        TStringList record;
        RequestReadRecord("VUZ", mfn, false, record);
        return IsRecordDeleted(record);
    }
    TDeletionContext del_;
};

TEST_F(CurriculumDeletion, DisciplineSemesterAndFaculty) {
    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties[0].Fak);
    const auto specialities = LoadSpecialityNodes(ctx_, semesters[0].Sem);
    const TCurriculumNode *bachelors = find(specialities, "09.03.01 - Б");
    ASSERT_NE(bachelors, nullptr);
    const auto disciplines = LoadDisciplineNodes(ctx_, bachelors->Spec);
    const TCurriculumNode *programming = find(disciplines, "Основы программирования (Д03)");
    ASSERT_NE(programming, nullptr);

    // The discipline leaves the speciality's semester only.
    ASSERT_EQ(occurrences(5, 84), 2);
    TDeletionProtocol protocol(100);
    std::string operation;
    // With show_glob_task the job the server gets is also written to the work folder.
    del_.ShowGlobTask = true;
    ASSERT_TRUE(DeleteDiscipline(del_, programming->Disc, "Д/О", protocol, operation));
    EXPECT_EQ(operation, "УПЛ: удаление данных дисциплины Д03");
    EXPECT_EQ(occurrences(5, 84), 1);
    EXPECT_EQ(msgbox::shown().size(), 1);
    TStringList trace;
    trace.LoadFromFile(QFile::encodeName(WorkFolder() + "!vDEL83.gbl.gbl").toStdString());
    ASSERT_GT(trace.Count(), 6);
    EXPECT_EQ(trace[0], "term");
    EXPECT_EQ(trace[1], "0");
    EXPECT_EQ(trace[2], "0");
    EXPECT_EQ(trace[3], "ADD");
    EXPECT_EQ(AnsiToUtf8Text(trace[6]), "mpu,'^AФИТ^OД/О^F1^C09.03.01^VБ^IД03'");
    // The job's follow-up task lines run; the protocol shows none of them.
    for (const auto &line : protocol.Lines)
        EXPECT_EQ(AnsiToUtf8Text(line.text).find("vDel691"), std::string::npos)
            << AnsiToUtf8Text(line.text);

    // A semester's contingents go, and its lines in the disciplines.
    protocol.Lines.Clear();
    ASSERT_TRUE(DeleteSemesters(del_, {semesters[7].Sem}, "Д/О", protocol, operation));
    EXPECT_EQ(operation, "УПЛ: удаление данных семестра ФИТ-8");
    EXPECT_TRUE(deleted(30));
    EXPECT_TRUE(deleted(38));
    EXPECT_FALSE(deleted(29));
    EXPECT_EQ(LoadSemesterNodes(ctx_, "Д/О", faculties[0].Fak).size(), 7u);
    EXPECT_GT(protocol.Lines.Count(), 1);

    // Answered No: nothing is sent.
    msgbox::setNextAnswer(msgbox::No);
    const auto extramural = LoadFacultyNodes(ctx_, "З/О");
    ASSERT_EQ(extramural.size(), 1u);
    EXPECT_FALSE(
        DeleteFaculty(del_, extramural[0].Fak, "З/О", extramural[0].Label, protocol, operation));
    EXPECT_FALSE(deleted(65));
    ASSERT_TRUE(
        DeleteFaculty(del_, extramural[0].Fak, "З/О", extramural[0].Label, protocol, operation));
    EXPECT_TRUE(deleted(65));
    for (int mfn : {58, 59, 60, 61})
        EXPECT_TRUE(deleted(mfn)) << mfn;
    EXPECT_TRUE(LoadFacultyNodes(ctx_, "З/О").empty());
    EXPECT_EQ(LoadFacultyNodes(ctx_, "Д/О").size(), 3u) << "the other form keeps its faculties";
}

// The semester "-" holds the contingents without a semester. Deleting it
// deletes that record only; the other semesters' records and the disciplines'
// links stay, and a discipline under "-" is refused rather than taken out of
// every semester.
TEST_F(CurriculumDeletion, TheSemesterDashReachesOnlyTheRecordsWithoutASemester) {
    const int dash =
        addRecord("VUZ", {{920, "VUZ"}, {68, "^AФИТ^OД/О^C09.03.01^VБ^Z5"}, {69, "^DД01"}});
    const TSearchQuery fit = QueryOfTerms({{"VFAK=", "ФИТ"}, {"VFO=", "Д/О"}});
    const int before = CountCurriculum("VUZ", fit).Total;
    ASSERT_EQ(occurrences(3, 84), 4);
    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties.at(0).Fak);
    const TCurriculumNode *none = find(semesters, "-");
    ASSERT_NE(none, nullptr);
    const auto specialities = LoadSpecialityNodes(ctx_, none->Sem);
    const TCurriculumNode *bachelors = find(specialities, "09.03.01 - Б");
    ASSERT_NE(bachelors, nullptr);
    const auto disciplines = LoadDisciplineNodes(ctx_, bachelors->Spec);
    const TCurriculumNode *analysis = find(disciplines, "Математический анализ (Д01)");
    ASSERT_NE(analysis, nullptr);

    TDeletionProtocol protocol(100);
    std::string operation;
    EXPECT_FALSE(DeleteDiscipline(del_, analysis->Disc, "Д/О", protocol, operation));
    EXPECT_EQ(occurrences(3, 84), 4) << "the semester-1 links stay";

    ASSERT_TRUE(DeleteSemesters(del_, {none->Sem}, "Д/О", protocol, operation));
    EXPECT_EQ(operation, "УПЛ: удаление данных семестра ФИТ--");
    EXPECT_TRUE(deleted(dash));
    EXPECT_EQ(CountCurriculum("VUZ", fit).Total, before - 1);
    EXPECT_FALSE(deleted(29));
    EXPECT_EQ(occurrences(3, 84), 4);
    EXPECT_EQ(labels(LoadSemesterNodes(ctx_, "Д/О", faculties.at(0).Fak)),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

// A code that cannot stand in a term or a literal stops the deletion before
// anything is sent: no other faculty's or discipline's records are touched.
TEST_F(CurriculumDeletion, ACodeThatWouldWidenTheDeletionIsRefused) {
    TDeletionProtocol protocol(100);
    std::string operation;
    const TFakRec quoted{"Q\"+\"VFO=З/О", "", ""};
    EXPECT_FALSE(DeleteFaculty(del_, quoted, "Д/О", "Q", protocol, operation));
    for (int mfn : {58, 59, 60, 61, 65})
        EXPECT_FALSE(deleted(mfn)) << mfn;
    ASSERT_EQ(msgbox::shown().size(), 1) << "the refusal only, no question";
    EXPECT_TRUE(msgbox::shown().back().text.contains(QStringLiteral("Q\"+\"VFO=З/О")));
    EXPECT_TRUE(protocol.Lines.IsEmpty());

    // An apostrophe in a part of the key would end its literal; dropped, the
    // key would name the real contingent and its link would go.
    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties[0].Fak);
    const auto specialities = LoadSpecialityNodes(ctx_, semesters[0].Sem);
    const TCurriculumNode *bachelors = find(specialities, "09.03.01 - Б");
    ASSERT_NE(bachelors, nullptr);
    const auto disciplines = LoadDisciplineNodes(ctx_, bachelors->Spec);
    const TCurriculumNode *programming = find(disciplines, "Основы программирования (Д03)");
    ASSERT_NE(programming, nullptr);
    TDiscRec disc = programming->Disc;
    disc.Kind += "'";
    EXPECT_FALSE(DeleteDiscipline(del_, disc, "Д/О", protocol, operation));
    EXPECT_TRUE(msgbox::shown().back().text.contains(QStringLiteral("апостроф")));
    EXPECT_EQ(occurrences(5, 84), 2);
    EXPECT_TRUE(protocol.Lines.IsEmpty());
}

// A request the server refuses is named with the server's code, and nothing
// after it is sent: the faculty and its contingents stay.
TEST_F(CurriculumDeletion, RefusedRequestStopsTheDeletionWithTheServersCode) {
    const auto extramural = LoadFacultyNodes(ctx_, "З/О");
    ASSERT_EQ(extramural.size(), 1u);
    const auto semesters = LoadSemesterNodes(ctx_, "З/О", extramural[0].Fak);
    ASSERT_FALSE(semesters.empty());
    del_.Db = "NOSUCH";
    struct Case {
        const char *name;
        std::function<bool(TDeletionProtocol &, std::string &)> run;
        const char *refusal;
        int requests; // the semesters read their job file first
    };
    const Case cases[] = {
        {"faculty",
         [&](TDeletionProtocol &protocol, std::string &operation) {
             return DeleteFaculty(del_, extramural[0].Fak, "З/О", extramural[0].Label, protocol,
                                  operation);
         },
         "Запись факультета (FAK): отказ сервера (код -1001)", 1},
        {"semester",
         [&](TDeletionProtocol &protocol, std::string &operation) {
             return DeleteSemesters(del_, {semesters[0].Sem}, "З/О", protocol, operation);
         },
         "Записи контингента (VUZ): отказ сервера (код -1001)", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDeletionProtocol protocol(100);
        std::string operation;
        const int before = queries();
        EXPECT_TRUE(c.run(protocol, operation));
        EXPECT_EQ(AnsiToUtf8Text(protocol.Refusal), c.refusal);
        ASSERT_GE(protocol.Lines.Count(), 2);
        EXPECT_EQ(AnsiToUtf8Text(protocol.Lines[protocol.Lines.Count() - 1]), c.refusal);
        EXPECT_EQ(queries() - before, c.requests) << "nothing is sent after the refusal";
    }
    EXPECT_FALSE(deleted(65));
    for (int mfn : {58, 59, 60, 61})
        EXPECT_FALSE(deleted(mfn)) << mfn;
}

TEST_F(CurriculumDeletion, SpecialitiesThroughTheirJob) {
    TBooksState state;
    const TSpecRec bachelors = speciality(1, "09.03.04 - Б");
    ASSERT_FALSE(bachelors.Speciality.empty());
    TDeletionProtocol protocol(100);
    std::string operation;
    ASSERT_TRUE(DeleteSpecialities(del_, state, {bachelors}, "Д/О", protocol, operation));
    EXPECT_EQ(operation, "УПЛ: данных со специальностью 09.03.04");
    // The job ran over the speciality's contingents with its key in 991.
    ASSERT_EQ(protocol.Lines.Count(), 2);
    EXPECT_EQ(AnsiToUtf8Text(protocol.Lines[0]),
              "УПЛ: удаление данных со специальностью ФИТ-2-09.03.04");
    EXPECT_NE(AnsiToUtf8Text(protocol.Lines[1]).find("по ключу ^AФИТ^OД/О^F2^C09.03.04^VБ"),
              std::string::npos);

    // Without its job file nothing is sent; the protocol keeps its first line
    // and the refusal names the file (the window shows both).
    del_.TaskDelSpec = "absent.gbl";
    TDeletionProtocol missing(100);
    const int before = queries();
    EXPECT_FALSE(DeleteSpecialities(del_, state, {bachelors}, "Д/О", missing, operation));
    EXPECT_EQ(queries() - before, 1) << "the file only";
    EXPECT_EQ(operation, "УПЛ: данных со специальностью 09.03.04");
    ASSERT_EQ(missing.Lines.Count(), 1);
    EXPECT_EQ(AnsiToUtf8Text(missing.Lines[0]),
              "УПЛ: удаление данных со специальностью ФИТ-2-09.03.04");
    EXPECT_NE(AnsiToUtf8Text(missing.Refusal).find("absent.gbl"), std::string::npos);
}

// The job runs in the batch windows' last protocol mode: with "no protocol"
// it is sent all the same and only the first line is in the protocol; with
// "to a file" (no file is open here) its lines stay on screen.
TEST_F(CurriculumDeletion, SpecialitiesJobKeepsTheBatchProtocolMode) {
    TBooksState state;
    const TSpecRec bachelors = speciality(0, "09.03.01 - Б");
    ASSERT_FALSE(bachelors.Speciality.empty());
    for (const auto &[mode, lines] :
         {std::pair{kProtocolOnScreen, 3}, {kProtocolNone, 1}, {kProtocolToFile, 3}}) {
        SCOPED_TRACE(mode);
        del_.ProtocolMode = mode;
        TDeletionProtocol protocol(100);
        std::string operation;
        const int before = queries();
        ASSERT_TRUE(DeleteSpecialities(del_, state, {bachelors}, "Д/О", protocol, operation));
        // Beside the job file: the search and the job.
        EXPECT_GE(queries() - before, 2) << "the job is sent in every mode";
        ASSERT_EQ(protocol.Lines.Count(), lines);
        EXPECT_EQ(AnsiToUtf8Text(protocol.Lines[0]),
                  "УПЛ: удаление данных со специальностью ФИТ-1-09.03.01");
        for (int i = 1; i < lines; ++i)
            EXPECT_NE(AnsiToUtf8Text(protocol.Lines[i]).find("по ключу ^AФИТ^OД/О^F1^C09.03.01^VБ"),
                      std::string::npos);
    }
}

} // namespace

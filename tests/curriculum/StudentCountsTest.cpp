// The student counts of the selected node, from the readers and from the
// contingent records of the test server's curriculum.
#include "CurriculumFixture.h"

#include "curriculum/StudentCounts.h"
#include "tests/support/TestRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using StudentCounts = CurriculumTest;

TEST_F(StudentCounts, ReadersAndContingentsGiveTheNumbers) {
    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    ASSERT_EQ(faculties.size(), 3u);
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties[0].Fak);
    const auto specialities = LoadSpecialityNodes(ctx_, semesters[0].Sem);
    const TCurriculumNode *bachelors = find(specialities, "09.03.01 - Б");
    ASSERT_NE(bachelors, nullptr);
    const auto disciplines = LoadDisciplineNodes(ctx_, bachelors->Spec);
    ASSERT_FALSE(disciplines.empty());

    // From the readers database.
    TStudentCounter readers(TCountSettings{});
    TStudentLabels labels = readers.Count(faculties[0], "Д/О");
    EXPECT_EQ(labels.Subject, "Контингент:  ФИТ-Д/О");
    EXPECT_EQ(labels.Number, "34");
    labels = readers.Count(semesters[0], "Д/О");
    EXPECT_EQ(labels.Subject, "Контингент:  ФИТ-Д/О-1");
    EXPECT_EQ(labels.Number, "10");
    // The sample has readers in every semester of the faculty.
    ASSERT_EQ(semesters.size(), 8u);
    for (const TCurriculumNode &semester : semesters)
        EXPECT_NE(readers.Count(semester, "Д/О").Number, "-") << semester.Label;
    labels = readers.Count(*bachelors, "Д/О");
    EXPECT_EQ(labels.Number, "5");
    EXPECT_EQ(readers.LastSpecialityCount, "5");
    labels = readers.Count(disciplines[0], "Д/О");
    EXPECT_EQ(labels.Subject, "По дисциплине:  " + disciplines[0].Label);
    EXPECT_EQ(labels.Number.rfind("5 (Всего студентов по дисциплине: ", 0), 0u) << labels.Number;
    EXPECT_EQ(std::count(labels.Number.begin(), labels.Number.end(), ')'), 1) << labels.Number;
    // A faculty of a branch is not counted from the readers.
    labels = readers.Count(faculties[1], "Д/О");
    EXPECT_EQ(labels.Number, "");

    // From the contingents' numbers.
    TCountSettings off;
    off.AccessRDR = false;
    TStudentCounter contingents(off);
    // 25 + 22 + 12 of the semester's contingents, and the "?" key of
    // 09.03.01 holds no branch, so the branch's 10 are in too.
    labels = contingents.Count(semesters[0], "Д/О");
    EXPECT_EQ(labels.Number, "69");
    labels = contingents.Count(*bachelors, "Д/О");
    EXPECT_EQ(labels.Number, "35");
    labels = contingents.Count(disciplines[0], "Д/О");
    EXPECT_NE(labels.Number.find(" (OC) / "), std::string::npos) << labels.Number;
    EXPECT_NE(labels.Number.find(" (ВC))"), std::string::npos) << labels.Number;
    EXPECT_EQ(labels.Number.rfind("35 (", 0), 0u) << "the speciality's number first";
    EXPECT_EQ(std::count(labels.Number.begin(), labels.Number.end(), ')'),
              std::count(labels.Number.begin(), labels.Number.end(), '('))
        << labels.Number;
    contingents.Count(semesters[0], "Д/О");
    EXPECT_EQ(contingents.Count(disciplines[0], "Д/О").Number.rfind(" (", 0), 0u)
        << "after a semester the first number is empty";

    // Without totals faculties and semesters show no number.
    TCountSettings noTotals;
    noTotals.AccessRdrTotal = false;
    TStudentCounter quiet(noTotals);
    EXPECT_EQ(quiet.Count(faculties[0], "Д/О").Number, "");
    EXPECT_EQ(quiet.Count(semesters[0], "Д/О").Number, "-");
    EXPECT_EQ(quiet.Count(*bachelors, "Д/О").Number, "5");
}

// The semester "-" stands for the contingent records without a semester:
// its number is theirs alone, as the speciality's under it, and they stay
// out of the numbered semesters.
TEST_F(StudentCounts, TheSemesterDashCountsItsRecordsWithoutASemester) {
    addRecord("VUZ", {{920, "VUZ"}, {68, "^AФИТ^OД/О^C09.03.01^VБ^Z5"}});
    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties.at(0).Fak);
    const TCurriculumNode *none = find(semesters, "-");
    ASSERT_NE(none, nullptr);
    const TCurriculumNode *first = find(semesters, "1");
    ASSERT_NE(first, nullptr);
    const auto specialities = LoadSpecialityNodes(ctx_, none->Sem);
    const TCurriculumNode *bachelors = find(specialities, "09.03.01 - Б");
    ASSERT_NE(bachelors, nullptr);

    TCountSettings off;
    off.AccessRDR = false;
    TStudentCounter contingents(off);
    const struct {
        const TCurriculumNode *node;
        const char *subject;
        const char *number;
    } cases[] = {
        {none, "Контингент:  ФИТ-Д/О", "5"},
        {bachelors, "Контингент:  ФИТ-09.03.01 (Информатика и вычислительная техника) -Б-Д/О", "5"},
        {first, "Контингент:  ФИТ-Д/О-1", "69"},
    };
    for (const auto &c : cases) {
        const TStudentLabels labels = contingents.Count(*c.node, "Д/О");
        EXPECT_EQ(labels.Subject, c.subject);
        EXPECT_EQ(labels.Number, c.number) << c.node->Label;
        EXPECT_EQ(labels.Failure, "") << c.node->Label;
    }
}

// With [Main] DefaultModeSpec 0 or 1 the readers of a speciality whose code
// has no "." include those of its profiles: the codes that continue it after
// a "." in the readers' contingents (the university's contingents name no
// profile of it). A profile itself, or another DefaultModeSpec, counts its
// own readers only.
TEST_F(StudentCounts, ProfilesOfASpecialityAreThoseOfItsReaders) {
    const auto readers = [](int count, const std::string &speciality) {
        const std::string contingent = "^AФИТ^OД/О^F1^C" + speciality + "^VБ";
        for (int i = 0; i < count; ++i)
            addRecord("RDR", {{920, "RDR"}, {68, contingent}, {90, contingent}});
    };
    readers(3, "090301");
    readers(2, "090301.01");
    addRecord("VUZ", {{920, "VUZ"}, {68, "^AФИТ^OД/О^F1^C090301^VБ^Z3"}});
    TCurriculumNode speciality;
    speciality.Kind = TNodeKind::Speciality;
    speciality.Spec.Faculty = "ФИТ";
    speciality.Spec.Speciality = "090301";
    speciality.Spec.Kind = "Б";
    speciality.Spec.Semester = "1";
    TCurriculumNode profile = speciality;
    profile.Spec.Speciality = "090301.01";
    const struct {
        const char *modeSpec;
        const TCurriculumNode &node;
        const char *number;
    } cases[] = {
        {"0", speciality, "5"}, {"1", speciality, "5"}, {"2", speciality, "3"},
        {"", speciality, "3"},  {"0", profile, "2"},
    };
    for (const auto &c : cases) {
        TCountSettings settings;
        settings.DefaultModeSpec = c.modeSpec;
        TStudentCounter counter(settings);
        EXPECT_EQ(counter.Count(c.node, "Д/О").Number, c.number)
            << "'" << c.modeSpec << "' " << c.node.Spec.Speciality;
    }
    // A profile whose code cannot stand in a term is not left out silently:
    // the count is not made, and the reason names it.
    readers(1, "090301.\"+\"X");
    TCountSettings settings;
    settings.DefaultModeSpec = "0";
    TStudentCounter counter(settings);
    const TStudentLabels labels = counter.Count(speciality, "Д/О");
    EXPECT_EQ(labels.Number, "?");
    EXPECT_NE(labels.Failure.find("090301.\"+\"X"), std::string::npos) << labels.Failure;
}

// A count the server refuses shows the "not counted" mark, never a number,
// an empty number or "-"; the reason with the server's code goes with it.
// A peer in front of the test server refuses one kind of request.
TEST_F(StudentCounts, ARefusedCountShowsNotCountedWithTheServersCode) {
    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    ASSERT_FALSE(faculties.empty());
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties[0].Fak);
    ASSERT_FALSE(semesters.empty());
    const auto specialities = LoadSpecialityNodes(ctx_, semesters[0].Sem);
    const TCurriculumNode *speciality = find(specialities, "09.03.01 - Б");
    ASSERT_NE(speciality, nullptr);
    using Refused = std::function<bool(const PeerRequest &)>;
    const auto search = [](const char *database, const char *format) -> Refused {
        return [database, format](const PeerRequest &r) {
            return r.lines.value(0) == "K" && r.lines.value(10) == database &&
                   (format == nullptr || r.lines.value(14) == format);
        };
    };
    const Refused count = [](const PeerRequest &r) {
        return r.lines.value(0) == "G" && r.body.contains("DVUZ,|");
    };
    // A speciality whose profiles are looked up.
    TCurriculumNode withProfiles = *speciality;
    withProfiles.Spec.Speciality = "090301";
    struct Case {
        const char *name;
        bool readers;
        const TCurriculumNode &node;
        Refused refused;
        const char *expected;
        const char *modeSpec = "";
    };
    const Case cases[] = {
        {"the readers of a faculty", true, faculties[0], search("RDR", nullptr), "?"},
        {"the contingents of a semester", false, semesters[0], search("VUZ", "v68"), "?"},
        {"the students of a semester's contingents", false, semesters[0], count, "?"},
        {"the students of a faculty's contingents", false, faculties[0], count, "? (OC) / ? (ВC)"},
        {"the contingents of a speciality", false, *speciality, search("VUZ", "v68^Z"), "?"},
        {"the profiles of a speciality", true, withProfiles, search("RDR", "v68^C"), "?", "0"},
    };
    for (const Case &c : cases) {
        TestPeer peer;
        peer.forwardRefusing(server_.port(), c.refused);
        TStringList answer;
        ASSERT_EQ(ConnectToServer("127.0.0.1", peer.portText(), "K", "LIBRARIAN", "lib", answer),
                  1);
        TCountSettings settings;
        settings.AccessRDR = c.readers;
        settings.DefaultModeSpec = c.modeSpec;
        TStudentCounter counter(settings);
        const TStudentLabels labels = counter.Count(c.node, "Д/О");
        EXPECT_EQ(labels.Number, c.expected) << c.name;
        EXPECT_NE(labels.Failure.find("-1003"), std::string::npos)
            << c.name << ": " << labels.Failure;
    }
}

TEST(StudentCountKeys, KeysHoldOnlyThePresentParts) {
    TSpecRec spec;
    spec.Faculty = "ФИТ";
    spec.Speciality = "09.03.01";
    spec.Direction = "-";
    spec.Kind = "Б";
    spec.Semester = "1";
    EXPECT_EQ(ReadersSpecialityKey(spec, "Д/О"), "?ФИТ09.03.01БД/О-S1");
    EXPECT_EQ(ContingentSpecialityKey(spec, "Д/О"), "?ФИТ-09.03.01-Б-Д/О-1-");
    spec.Semester = "-";
    EXPECT_EQ(ReadersSpecialityKey(spec, "Д/О"), "?ФИТ09.03.01БД/О");
    EXPECT_EQ(ContingentSpecialityKey(spec, "Д/О"), "?ФИТ-09.03.01-Б-Д/О-");
}

} // namespace

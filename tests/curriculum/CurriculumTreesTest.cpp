// The trees' loaders and the marks against the test server's curriculum.
#include "CurriculumFixture.h"

#include "common/Codecs.h"
#include "tests/support/TestRecords.h"

#include <gtest/gtest.h>

namespace {

using CurriculumTrees = CurriculumTest;

// Each level is loaded from a node of the level above: faculties for a form of study, then
// semesters of a faculty, specialities of a semester, and disciplines of a speciality.
TEST_F(CurriculumTrees, FacultyTreeOpensLevelByLevel) {
    ASSERT_TRUE(FacultyRecordsExist("VUZ"));
    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    // The branch's record of the same faculty is a root of its own.
    EXPECT_EQ(labels(faculties),
              (std::vector<std::string>{
                  "Факультет информационных технологий (ФИТ)",
                  "Факультет информационных технологий (ФИТ); институт - ИИТ; филиал - КФ",
                  "Экономический факультет (ЭФ)"}));
    // Under the form З/О only ЭФ has contingents.
    EXPECT_EQ(labels(LoadFacultyNodes(ctx_, "З/О")),
              std::vector<std::string>{"Экономический факультет (ЭФ)"});
    // Without a faculty menu a label is the code alone, the branch's too.
    TTreeContext bare = ctx_;
    const TCurriculumMenus noMenus;
    bare.Menus = &noMenus;
    EXPECT_EQ(labels(LoadFacultyNodes(bare, "Д/О")),
              (std::vector<std::string>{"(ФИТ)", "(ФИТ)", "(ЭФ)"}));

    const TCurriculumNode &fit = faculties[0];
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", fit.Fak);
    EXPECT_EQ(labels(semesters),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    // A semester node carries the AND of the form, faculty and semester terms, in that order.
    EXPECT_EQ(semesters[0].Sem.Query.Text(), "\"VFO=Д/О\"*\"VFAK=ФИТ\"*\"VSEM=1\"");
    EXPECT_EQ(semesters[0].StateImage, kStateUnmarked);

    // The branch's semesters are searched with the VFAKF and VFIL terms instead of VFAK.
    const auto branchSemesters = LoadSemesterNodes(ctx_, "Д/О", faculties[1].Fak);
    ASSERT_EQ(labels(branchSemesters), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(branchSemesters[0].Sem.Query.Text(),
              "\"VFO=Д/О\"*\"VFAKF=ФИТ\"*\"VFIL=КФ\"*\"VSEM=1\"");

    const auto specialities = LoadSpecialityNodes(ctx_, semesters[0].Sem);
    // Labels come out ordered by CompareCurriculumLabels, so the label starting with "-" sorts
    // before the numeric codes.
    EXPECT_EQ(labels(specialities),
              (std::vector<std::string>{"- (09.04.01) - М", "09.03.01 - Б", "09.03.04 - Б"}));
    const TCurriculumNode *bachelors = find(specialities, "09.03.01 - Б");
    ASSERT_NE(bachelors, nullptr);
    EXPECT_EQ(bachelors->Spec.Direction, "-");

    // Each discipline is a leaf with the discipline image and a real record MFN; labels are sorted
    // by name.
    const auto disciplines = LoadDisciplineNodes(ctx_, bachelors->Spec);
    ASSERT_EQ(disciplines.size(), 3u);
    for (const TCurriculumNode &node : disciplines) {
        EXPECT_EQ(node.Image, kImageDiscipline);
        EXPECT_FALSE(node.Expandable);
        EXPECT_GT(node.Disc.Mfn, 0);
    }
    EXPECT_EQ(
        labels(disciplines),
        (std::vector<std::string>{"Линейная алгебра и аналитическая геометрия (Д02)",
                                  "Математический анализ (Д01)", "Основы программирования (Д03)"}));

    const auto master = LoadDisciplineNodes(ctx_, find(specialities, "- (09.04.01) - М")->Spec);
    EXPECT_EQ(master.size(), 1u);
}

// Under the semester "-" a speciality lists the disciplines of its records
// without a semester only, not those of the same speciality in the semesters.
TEST_F(CurriculumTrees, TheSemesterDashListsOnlyItsOwnDisciplines) {
    // The added contingent record has no ^F semester, so it falls under the semester "-"; its MFN
    // must be the speciality node's.
    const int dash = addRecord("VUZ", {{920, "VUZ"}, {68, "^AФИТ^OД/О^C09.03.01^VБ^Z5"}});
    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties.at(0).Fak);
    const TCurriculumNode *none = find(semesters, "-");
    ASSERT_NE(none, nullptr);
    const auto specialities = LoadSpecialityNodes(ctx_, none->Sem);
    ASSERT_EQ(labels(specialities), std::vector<std::string>{"09.03.01 - Б"});
    EXPECT_EQ(specialities[0].Spec.Mfn, dash);
    // That record has no field 69, so it lists nothing, although the same speciality in semester 1
    // has three disciplines.
    EXPECT_TRUE(LoadDisciplineNodes(ctx_, specialities[0].Spec).empty());

    // A second record without a semester, with Д02 in field 69, supplies the dash speciality's
    // only discipline.
    addRecord("VUZ", {{920, "VUZ"}, {68, "^AФИТ^OД/О^C09.03.01^VБ"}, {69, "^DД02"}});
    EXPECT_EQ(labels(LoadDisciplineNodes(ctx_, specialities[0].Spec)),
              std::vector<std::string>{"Линейная алгебра и аналитическая геометрия (Д02)"});
}

TEST_F(CurriculumTrees, DepartmentTreeAndItsDisciplines) {
    const auto departments = LoadDepartmentNodes(ctx_);
    ASSERT_FALSE(departments.empty());
    const TCurriculumNode *pi = nullptr;
    // The scan keeps the last node whose department is ПИ.
    for (const TCurriculumNode &node : departments)
        if (node.Department == "ПИ")
            pi = &node;
    ASSERT_NE(pi, nullptr);
    EXPECT_TRUE(pi->Expandable);
    const auto disciplines = LoadDepartmentDisciplineNodes(ctx_, "ПИ");
    ASSERT_FALSE(disciplines.empty());
    const TCurriculumNode *programming = find(disciplines, "Основы программирования (Д03)");
    ASSERT_NE(programming, nullptr);
    EXPECT_EQ(programming->Kaf.Mfn, 5);
    // An unknown department yields an empty list, not an error.
    EXPECT_TRUE(LoadDepartmentDisciplineNodes(ctx_, "НЕТ").empty());

    // A marked discipline shows its mark when the department is opened again.
    marks_.MarkDiscipline(programming->Kaf, programming->Label, true);
    const auto again = LoadDepartmentDisciplineNodes(ctx_, "ПИ");
    EXPECT_EQ(find(again, programming->Label)->StateImage, kStateMarked);
    marks_.MarkDiscipline(programming->Kaf, programming->Label, false);
    EXPECT_TRUE(marks_.Disciplines.empty());
}

TEST_F(CurriculumTrees, SemesterAndSpecialityMarksExcludeEachOther) {
    const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
    const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties[0].Fak);
    const auto specialities = LoadSpecialityNodes(ctx_, semesters[1].Sem);
    ASSERT_FALSE(specialities.empty());

    // A toggle returns true when it marks. Marking a semester clears the speciality marks, and
    // marking a speciality clears the semester marks.
    EXPECT_TRUE(marks_.ToggleSpeciality(specialities[0].Spec));
    EXPECT_TRUE(marks_.ToggleSemester(semesters[0].Sem));
    EXPECT_TRUE(marks_.Specialities.empty());
    EXPECT_EQ(AnsiToUtf8Text(marks_.SemesterLabels[0]), "Факультет ФИТ Семестр 1");
    // Marked twice is listed once: the second press unmarks.
    EXPECT_FALSE(marks_.ToggleSemester(semesters[0].Sem));
    EXPECT_TRUE(marks_.Semesters.empty());

    EXPECT_TRUE(marks_.ToggleSemester(semesters[0].Sem));
    EXPECT_TRUE(marks_.ToggleSpeciality(specialities[0].Spec));
    EXPECT_TRUE(marks_.Semesters.empty());

    // A speciality marked before collapsing shows its mark again when reread.
    const auto reread = LoadSpecialityNodes(ctx_, semesters[1].Sem);
    EXPECT_EQ(reread[0].StateImage, kStateMarked);
    EXPECT_EQ(reread[1].StateImage, kStateUnmarked);
}

// Rebuilding the pages takes the menu's forms when the dictionary named none
// but "ВСЕ", which still comes last.
TEST(FormsOfStudy, TheMenuStandsInWhenTheDictionaryNamesNoFormButAll) {
    // The menu lists the forms as code/name pairs up to the end line, with ВСЕ among them.
    TStringList menu;
    for (const char *line : {"д/о", "Очная", "З/О", "Заочная", "ВСЕ", "Все", "*****"})
        menu.Append(Utf8ToAnsiText(line));
    const std::string first = Utf8ToAnsiText("Д/О");
    struct Case {
        const char *name;
        std::vector<const char *> vfo, ffo;
        bool menuWhenNoneFound;
        std::vector<std::string> forms;
    };
    // With only ВСЕ found, or nothing, and the menu allowed, the menu's forms are used. A real
    // form found replaces the menu. With menuWhenNoneFound false, the found В/О is followed by the
    // menu's forms. ВСЕ is last in every case.
    const Case cases[] = {
        {"only ВСЕ found", {"ВСЕ"}, {"ВСЕ-ВСЕ"}, true, {"Д/О", "З/О", "ВСЕ"}},
        {"nothing found", {}, {}, true, {"Д/О", "З/О", "ВСЕ"}},
        {"a form found", {"З/О"}, {"ФИТ-ВСЕ"}, true, {"З/О", "ВСЕ"}},
        {"the menu always", {"В/О"}, {}, false, {"В/О", "Д/О", "З/О", "ВСЕ"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TStringList vfo, ffo;
        for (const char *term : c.vfo)
            vfo.Append(term);
        for (const char *term : c.ffo)
            ffo.Append(term);
        const TStringList forms = FormsOfStudyFromTerms(vfo, ffo, first, menu, c.menuWhenNoneFound);
        std::vector<std::string> texts;
        for (const auto &line : forms)
            texts.push_back(line.text);
        EXPECT_EQ(texts, c.forms);
    }
}

TEST_F(CurriculumTrees, FormsOfStudyAndDictionaryFaculties) {
    // The form passed in, З/О, comes first, Д/О follows, and ВСЕ closes the list exactly once.
    const TStringList forms = BuildFormsOfStudy("VUZ", Utf8ToAnsiText("З/О"), menus_.FormOfStudy);
    ASSERT_GE(forms.Count(), 3);
    EXPECT_EQ(forms[0], "З/О");
    EXPECT_EQ(forms.IndexOf("Д/О"), 1);
    EXPECT_EQ(forms[forms.Count() - 1], "ВСЕ");
    EXPECT_EQ(forms.IndexOf("ВСЕ"), forms.Count() - 1) << "only once";

    // Without faculty records the dictionary's faculties with contingents of
    // the form are the roots.
    const TStringList faculties = ReadDictionaryFaculties("VUZ");
    EXPECT_GE(faculties.IndexOf("ФИТ"), 0);
    // Only ЭФ has З/О contingents; an empty form gives one root per dictionary faculty.
    const auto nodes = LoadDictionaryFacultyNodes(ctx_, "З/О", faculties);
    EXPECT_EQ(labels(nodes), std::vector<std::string>{"Экономический факультет (ЭФ)"});
    EXPECT_EQ(LoadDictionaryFacultyNodes(ctx_, "", faculties).size(),
              static_cast<std::size_t>(faculties.Count()));
}

} // namespace

// The small text routines of the curriculum editor, without a server.
#include "common/Codecs.h"
#include "curriculum/CurriculumData.h"

#include <gtest/gtest.h>

namespace {

std::string ansi(const char *utf8) {
    return Utf8ToAnsiText(utf8);
}

TEST(CurriculumText, MakeCodeFromNameTakesUpToFourCharactersOfEachWord) {
    struct Case {
        const char *name;
        int length;
        const char *code;
    };
    const Case cases[] = {
        {"Физико математический", 4, "Фима"},
        {"Физика", 6, "Физи"}, // never more than four characters of a word
        {"Физика", 1, "Ф"},
        {"Экономический факультет", 2, "Эф"},
        {"Информационных  технологий", 6, "Инфтех"}, // two blanks give an empty word
        {"", 4, ""},
        // What cannot stand in a term or a literal never gets into a code.
        {"Институт \"Прикладной математики\"", 4, "ИнПрма"},
        {"Д'Артаньян и $ компания", 4, "ДАико"},
        {"Курс \r\n\x1E\x1Fкоррекции", 2, "Кк"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MakeCodeFromName(ansi(c.name), c.length), ansi(c.code)) << c.name;
}

TEST(CurriculumText, SplitIndexAndSemesters) {
    EXPECT_EQ(SplitBySeparator("1/2//3", "/"), "1\r\n2\r\n\r\n3");
    EXPECT_EQ(SplitBySeparator("a, b", ", "), "a\r\nb");

    TStringList list;
    list.Append("Alpha (A1)");
    list.Append(ansi("Бета (Б)"));
    EXPECT_EQ(IndexOfKeyLine(list, "alp"), 0);
    EXPECT_EQ(IndexOfKeyLine(list, ansi("Бета")), 1);
    EXPECT_EQ(IndexOfKeyLine(list, "Gamma"), -1);

    EXPECT_EQ(NormalizeSemester(" 03"), "3");
    EXPECT_EQ(NormalizeSemester("-"), "-");
    EXPECT_EQ(NormalizeSemester(""), "");
    EXPECT_EQ(NormalizeSemester("II"), "II");
}

TEST(CurriculumText, LabelsSortPaddedSemestersByNumberAndIgnoreCase) {
    std::vector<std::string> labels{"10", " 3", "-", " 1", "б", "А", "38.03.01", "09.03.04"};
    std::stable_sort(labels.begin(), labels.end(), [](const auto &a, const auto &b) {
        return CompareCurriculumLabels(a, b) < 0;
    });
    EXPECT_EQ(labels,
              (std::vector<std::string>{"-", " 1", " 3", "09.03.04", "10", "38.03.01", "А", "б"}));
}

TEST(CurriculumText, MenuNamesStopAtTheEndLine) {
    TStringList menu;
    for (const char *line : {"fit", "Факультет ИТ", "*****", "", "EF", "hidden"})
        menu.Append(ansi(line));
    std::string name;
    ASSERT_TRUE(FindMenuName(menu, "FIT", true, name));
    EXPECT_EQ(name, ansi("Факультет ИТ"));
    EXPECT_FALSE(FindMenuName(menu, "EF", true, name));
    EXPECT_TRUE(FindMenuName(menu, "EF", false, name));
    EXPECT_EQ(CodeWithMenuName(menu, "XX"), "XX");
}

TEST(CurriculumText, QueriesAreBuiltTermByTermAndRefusedAtTheFirstBadValue) {
    EXPECT_EQ(QueryOfTerms({{"VFO=", "Д/О"}, {"VSEM=", "1"}}).Text(), "\"VFO=Д/О\"*\"VSEM=1\"");
    EXPECT_EQ(QueryOfTerms({{"VFO=", "Д"}, {"VFAK=", "Ф", TTermForm::Truncated}}).Text(),
              "\"VFO=Д\"*\"VFAK=Ф$\"");
    // The code of the deleted faculty that once widened its deletion to another one.
    const TSearchQuery widened = QueryOfTerms({{"VFAK=", "Q\"+\"VFO=З/О"}, {"VFO=", "Д/О"}});
    EXPECT_FALSE(widened.Ok());
    EXPECT_EQ(widened.Refusal().Value, "Q\"+\"VFO=З/О");
    // A refused query stays refused whatever is joined to it.
    EXPECT_FALSE(AndTerm(widened, {"VSEM=", "1"}).Ok());
}

} // namespace

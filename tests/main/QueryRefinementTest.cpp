// Query refinement: filter rows, the count on the test server and what applying hands over.
#include "main/QueryRefinement.h"

#include "SmallDatabase.h"

#include <gtest/gtest.h>

TEST(QueryRefinementTest, TermsGoIntoRowsOnceAndASecondTermForcesTheStarJoin) {
    TQueryRefinement refine;
    refine.BaseQuery = TSearchQuery("\"K=PHYSICS\"");
    refine.BaseQueryText = QStringLiteral("Тема PHYSICS");
    refine.Show();
    refine.ChooseSearchType("A=");
    // Nothing is added until a search type is chosen anew or the name typed.
    EXPECT_FALSE(refine.AddTerm("IVANOV", QStringLiteral("Автор"), false));
    refine.SearchTypeEdited();
    refine.SetJoinF(true);
    EXPECT_TRUE(refine.AddTerm("IVANOV", QStringLiteral("Автор"), false));
    EXPECT_FALSE(refine.AddTerm("ivanov", QStringLiteral("Автор"), false));
    EXPECT_TRUE(refine.JoinF);
    // A term that cannot stand in the query is refused and named, not altered.
    EXPECT_FALSE(refine.AddTerm("PET\"ROV", QStringLiteral("Автор"), false));
    EXPECT_EQ(refine.Refused.Fault, TValueFault::DoubleQuote);
    EXPECT_EQ(refine.Refused.Value, "PET\"ROV");
    EXPECT_EQ(refine.FilterRows[0].Text(), "\"A=IVANOV\"");
    EXPECT_TRUE(refine.AddTerm("PETROV", QStringLiteral("Автор"), false));
    EXPECT_TRUE(refine.Refused.Ok());
    EXPECT_EQ(refine.FilterRows[0].Text(), "\"A=IVANOV\"+\"A=PETROV\"");
    EXPECT_EQ(refine.FilterTexts[0], QStringLiteral("Автор IVANOV ИЛИ PETROV"));
    EXPECT_FALSE(refine.JoinF);
    EXPECT_FALSE(refine.JoinFEnabled);
    refine.SetJoinF(true);
    EXPECT_FALSE(refine.JoinF);

    // With truncation the stored row never equals a term alone.
    refine.ChooseSearchType("T=");
    refine.SetTruncate(true);
    EXPECT_TRUE(refine.AddTerm("AL", QStringLiteral("Заглавие"), false));
    EXPECT_EQ(refine.FilterRows[1].Text(), "\"T=AL$\"");
    EXPECT_EQ(refine.BuildCountExpression().Text(),
              "\"K=PHYSICS\" * (\"A=IVANOV\"+\"A=PETROV\") * (\"T=AL$\")");
    EXPECT_EQ(refine.QueryText, QStringLiteral("Тема PHYSICS И Автор IVANOV ИЛИ PETROV И "
                                               "Заглавие AL"));
}

TEST(QueryRefinementTest, LinkFilterRowsBuildTheStudentsCondition) {
    TQueryRefinement refine;
    refine.BaseQuery = TSearchQuery("\"D=X\"");
    refine.Show();
    refine.ChooseSearchType("fak=");
    refine.SearchTypeEdited();
    refine.AddTerm("ИЭФ", QStringLiteral("Факультет"), true);
    // An apostrophe would end the condition's literal: refused, nothing added.
    EXPECT_FALSE(refine.AddTerm("O'K", QStringLiteral("Факультет"), true));
    EXPECT_EQ(refine.Refused.Fault, TValueFault::Apostrophe);
    EXPECT_EQ(refine.FilterRows[0].Text(), "\"fak=ИЭФ\"");
    refine.AddTerm("OK", QStringLiteral("Факультет"), true);
    refine.ChooseSearchType("T=");
    refine.AddTerm("X", QStringLiteral("Заглавие"), true);
    refine.ChooseSearchType("SEM=");
    refine.AddTerm("3", QStringLiteral("Семестр"), true);
    refine.BuildCountExpression();
    EXPECT_EQ(refine.FiltrExpr.Text(), "fak='ИЭФ' and fak='OK' and SEM='3'");
    // Switched off in the settings, no condition.
    TQueryRefinement off;
    off.Show();
    off.ChooseSearchType("FAK=");
    off.SearchTypeEdited();
    off.AddTerm("ИЭФ", QStringLiteral("Факультет"), false);
    off.BuildCountExpression();
    EXPECT_EQ(off.FiltrExpr.Text(), "");
}

namespace {

class RefineServerTest : public SmallDatabaseTest {
protected:
    static void SetUpTestSuite() { startServer("REFINE", kSmallKeys, kSmallRecords); }
    static void TearDownTestSuite() { stopServer(); }
    void SetUp() override { connect(); }
};

} // namespace

TEST_F(RefineServerTest, TwoFilterRowsAreCountedSavedAndApplied) {
    TQueryRefinement refine;
    refine.BaseQuery = TSearchQuery("\"K=PHYSICS\"");
    refine.BaseQueryText = QStringLiteral("Тема PHYSICS");
    refine.Show();
    // Applying before any count warns: there is no count to hand over.
    EXPECT_TRUE(refine.ApplyNeedsWarning());

    refine.ChooseSearchType("A=");
    refine.SearchTypeEdited();
    refine.AddTerm("IVANOV", QStringLiteral("Автор"), false);
    refine.AddTerm("SIDOROV", QStringLiteral("Автор"), false);
    refine.ChooseSearchType("T=");
    refine.SetTruncate(true);
    refine.AddTerm("AL", QStringLiteral("Заглавие"), false);
    TSearchQuery refined;
    ASSERT_TRUE(refine.Count("REFINE", &refined));
    EXPECT_EQ(refined.Text(), "\"K=PHYSICS\" * (\"A=IVANOV\"+\"A=SIDOROV\") * (\"T=AL$\")");
    EXPECT_EQ(refine.ShownCount, 1);
    EXPECT_EQ(refine.CountAnswer.Join("|"), "0|1");
    EXPECT_EQ(refine.SavedQueries.size(), 2u);
    EXPECT_EQ(refine.SavedMarks[1], QStringLiteral("Автор IVANOV ИЛИ SIDOROV"));
    EXPECT_TRUE(refine.FilterRows.empty());
    EXPECT_EQ(refine.RefineOpen, 0);
    // A sound count is handed over without a warning, with the note of the refinement.
    EXPECT_FALSE(refine.ApplyNeedsWarning());
    EXPECT_EQ(refine.ApplyNote(refine.Query.Text()),
              QStringLiteral(" Уточнено - Тема PHYSICS И Автор IVANOV ИЛИ SIDOROV И Заглавие AL"));
    EXPECT_EQ(refine.ApplyNote(refine.BaseQuery.Text()), QString());

    // Counting without filter rows counts the query as it is; a count that
    // finds nothing shows 0 and keeps the rows.
    refine.ChooseSaved(0);
    EXPECT_EQ(refine.Query.Text(), "\"K=PHYSICS\"");
    refine.SetTruncate(false);
    refine.ChooseSearchType("A=");
    refine.AddTerm("NOBODY", QStringLiteral("Автор"), false);
    EXPECT_FALSE(refine.Count("REFINE"));
    EXPECT_EQ(refine.ShownCount, 0);
    EXPECT_EQ(refine.FilterRows[0].Text(), "\"A=NOBODY\"");
    EXPECT_EQ(refine.RefineOpen, 1);

    refine.Clear();
    ASSERT_TRUE(refine.Count("REFINE"));
    EXPECT_EQ(refine.ShownCount, 3);
    refine.Cancel();
    EXPECT_EQ(refine.FiltrExpr.Text(), "");
}

TEST(QueryRefinementTest, LinkFilterPrefixesBecomeTheFieldsOfTheStudentsCounted) {
    struct Case {
        const char *expression;
        bool readers;
        const char *expected;
    };
    const Case cases[] = {
        {"FAK='ФИТ'", true, "v90^A: 'ФИТ'"},
        {"FAK='ФИТ'", false, "v68^A: 'ФИТ'"},
        {"FO='Д/О' and VO='Б' and SPEC='09.03.01' and NAPR='09' and SEM='3'", true,
         "v90^O: 'Д/О' and v90^V: 'Б' and v90^C: '09.03.01' and v90^N: '09' and v90^F: '3'"},
        {"FO='Д/О' and VO='Б' and SPEC='09.03.01' and NAPR='09' and SEM='3'", false,
         "v68^O: 'Д/О' and v68^V: 'Б' and v68^C: '09.03.01' and v68^N: '09' and v68^F: '3'"},
        // Every occurrence, in whatever case the search item wrote the prefix.
        {"FAK='ФИТ' and fak='ЭФ' and Sem='1'", true, "v90^A: 'ФИТ' and v90^A: 'ЭФ' and v90^F: '1'"},
        {"", true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinkFilterForStudents(TSequentialCondition::FromSettings(c.expression), c.readers)
                      .Text(),
                  c.expected)
            << c.expression;
}

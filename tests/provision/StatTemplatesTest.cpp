// Statistics templates: the sections of a template file, the numbers of the
// column sums, and a template run over the sample data on the test server
// (rows in the work database, the server's table, the work records gone).
#include "provision/StatTemplates.h"

#include "tests/main/GlobalCorrectionFixture.h"
#include "tests/main/Lines.h"

#include <gtest/gtest.h>

TEST(StatTemplates, SectionsOfATemplate) {
    const TSmfTemplate t = ParseSmfTemplate(linesOf({
        "// a comment before any section",
        "[rowqry]",
        "'\"A\"'",
        "",
        "/* a comment line",
        "*/",
        "[ROWQRY]",
        "'ignored: a second header'",
        "[FLDSUM]",
        "'1'",
        "",
        "'2'",
        "[FLDMODE920]",
        "'m1'",
        "[FLDTEXT] ",
        "'no header: ends the mode section'",
        "[ROWFMT]",
        "anything",
        "[ADDDBN]",
        "'KVCAT'",
    }));
    // The lower-case header counts; the empty line and "*/" stay; comments go.
    EXPECT_EQ(t.RowQry, (std::vector<std::string>{"'\"A\"'", "", "*/"}));
    EXPECT_EQ(t.FldSum, (std::vector<std::string>{"'1'", "'2'"}));
    EXPECT_EQ(t.ModeTag, "920");
    EXPECT_EQ(t.FldMode, (std::vector<std::string>{"'m1'"}));
    EXPECT_TRUE(t.FldText.empty());
    EXPECT_EQ(t.AddDbn, (std::vector<std::string>{"'KVCAT'"}));

    EXPECT_EQ(ParseSmfTemplate(linesOf({"[FLDMODE]", "x"})).ModeTag, "");
}

TEST(StatTemplates, NumbersOfTheSums) {
    double sum = 0;
    for (const char *value : {"3", "2.5", "no number", " 1 ", "1,5", "+2", "-1", "1e400"})
        sum += ParseSumValue(value);
    EXPECT_DOUBLE_EQ(sum, 7.5);
    EXPECT_EQ(FormatSum(12), "12.00");
    EXPECT_EQ(FormatSum(0.5), "0.50");
    EXPECT_EQ(FormatSum(5.5), "5.50");

    EXPECT_TRUE(IsSmfFieldPrefix("CIKLD="));
    EXPECT_TRUE(IsSmfFieldPrefix("fak="));
    EXPECT_FALSE(IsSmfFieldPrefix("\"FAK=\""));
    EXPECT_FALSE(IsSmfFieldPrefix("FAK=FIT"));
}

namespace {

// A template run against the test server over a copy of the sample data.
class StatTemplateRunTest : public GlobalCorrectionServerTest {};

} // namespace

// Without row texts the sums start at field 1: a row with a single sum is a
// row of the table all the same.
TEST_F(StatTemplateRunTest, WithoutRowTextsARowOfOneSumIsStored) {
    data_.writeFile("databases/KVCAT/KoStatCycle.smf",
                    "[ROWQRY]\n'\"CIKLD=Б1.О\"'/'\"CIKLD=НЕТ\"'\n[FLDSUM]\n'1'\n");
    start();
    TSmfRequest request;
    request.Table = "KoStatCycle";
    request.Database = "KVCAT";
    request.WorkDatabase = "WORK";
    const TSmfResult result = BuildSmfReport(request);
    EXPECT_EQ(result.Rows, 2);
    EXPECT_EQ(result.RowsStored, 1);
    EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().value(0).text.toStdString();
    EXPECT_EQ(result.Rtf.rfind("{\\rtf", 0), 0u);
}

// A mode value reaches the column formats whole, an apostrophe of the user's
// parameters included: the mode section takes the value from the parameter
// string, and the column counts only where the mode field holds it unchanged.
TEST_F(StatTemplateRunTest, AModeValueWithAnApostropheReachesTheColumnsWhole) {
    data_.writeFile("databases/KVCAT/KoStatCycle.smf",
                    "[ROWQRY]\n'\"CIKLD=Б1.О\"'\n[FLDMODE990]\nv991^A\n"
                    "[FLDSUM]\nif v990=v991^A then '1' fi\n");
    start();
    for (const char *parameters : {"^AКОМПЮТЕРНИЙ", "^AКОМП'ЮТЕРНИЙ", "^AO'REILLY''"}) {
        SCOPED_TRACE(parameters);
        msgbox::resetForTest();
        TSmfRequest request;
        request.Table = "KoStatCycle";
        request.Database = "KVCAT";
        request.WorkDatabase = "WORK";
        request.Parameters = parameters;
        const TSmfResult result = BuildSmfReport(request);
        EXPECT_EQ(result.RowsStored, 1);
        EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().value(0).text.toStdString();
        EXPECT_EQ(result.Rtf.rfind("{\\rtf", 0), 0u);
    }
}

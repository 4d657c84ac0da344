// The values a report run builds from the heading check boxes and the grid:
// the joiners of the selection query on each kind of database, the
// alternatives of a multi-value row, the contingent and discipline queries,
// the slots, the search expression, and user values that cannot end the
// literals they are put into.
#include "provision/ReportQuery.h"
#include "common/Codecs.h"
#include "main/WorkstationSettings.h"

#include "tests/main/Lines.h"

#include <gtest/gtest.h>

namespace {

TReportGridRow row(const char *code, const char *value, const char *prefix = "",
                   const char *slot = "", const char *multiple = "") {
    return {code, QString::fromUtf8(value), prefix, slot, multiple};
}

TReportQuery build(std::vector<TReportGridRow> rows, const char *database = "KVCAT",
                   std::initializer_list<const char *> ini = {}) {
    TWorkstationSettings s;
    s.Read(iniOf(ini));
    TReportQueryInput input;
    input.Rows = std::move(rows);
    input.PaneDatabase = database;
    input.NodeDatabase = database;
    return BuildReportQuery(s, input);
}

} // namespace

TEST(ReportQuery, SelectionQueryJoinersByDatabase) {
    struct Case {
        const char *database;
        std::vector<TReportGridRow> rows;
        const char *query;
        const char *contingent;
    };
    const Case cases[] = {
        // Catalogue: a contingent code joins within the field occurrence.
        {"KVCAT",
         {row("A", "fit", "FAK="), row("N", "09.03.01", "SPEC=")},
         "\"FAK=FIT\" (F) \"SPEC=09.03.01\"",
         "\"FAK=fit\" (F) \"SPEC=09.03.01\""},
        // Catalogue: a code outside the set joins with "*".
        {"KVCAT",
         {row("A", "fit", "FAK="), row("D", "Math", "DISC=")},
         "\"FAK=FIT\" * \"DISC=MATH\"",
         "\"FAK=fit\""},
        // University: "(F)" only when the previous prefixed row's code is a contingent code too.
        {"VUZ",
         {row("D", "x", "DISC="), row("A", "fit", "VFAK="), row("O", "d", "VFO=")},
         "\"DISC=X\" * \"VFAK=FIT\" (F) \"VFO=D\"",
         ""},
        // Rows without a prefix add nothing to the query.
        {"KVCAT", {row("?", "1"), row("A", "fit", "FAK=")}, "\"FAK=FIT\"", "\"FAK=fit\""},
    };
    for (const Case &c : cases) {
        const TReportQuery q = build(c.rows, c.database);
        EXPECT_EQ(q.SelectionQuery.Text(), c.query) << c.query;
        EXPECT_EQ(q.ContingentQuery.Text(), c.contingent) << c.query;
    }
    // Without the readers database the contingent terms open with "V".
    const TReportQuery q = build({row("A", "fit", "FAK=")}, "KVCAT", {"[Main]", "AccessRDR=0"});
    EXPECT_EQ(q.ContingentQuery.Text(), "\"VFAK=fit\"");
}

TEST(ReportQuery, MultiValueRowExpandsIntoAlternatives) {
    const TReportQuery q = build({row("A", "fit", "FAK="), row("F", "1,2,", "SEM=", "", "1")});
    EXPECT_EQ(q.SelectionQuery.Text(), "\"FAK=FIT\" (F) \"SEM=1\" + \"FAK=FIT\" (F) \"SEM=2\"");
    EXPECT_EQ(q.Parameters, "^AFIT^F!1!!2!");
    EXPECT_FALSE(q.TwoMultipleRows);

    // A code outside the set: "*", and the following alternatives follow suit.
    const TReportQuery star = build({row("A", "fit", "FAK="), row("D", "a,b", "DISC=", "", "1")});
    EXPECT_EQ(star.SelectionQuery.Text(), "\"FAK=FIT\" * \"DISC=A\" + \"FAK=FIT\" * \"DISC=B\"");
    // Alone, the alternatives are the query.
    EXPECT_EQ(build({row("F", "1,2", "SEM=", "", "1")}).SelectionQuery.Text(),
              "\"SEM=1\" + \"SEM=2\"");
    // A row without a multiple-choice entry keeps its comma.
    EXPECT_EQ(build({row("D", "a,b", "DISC=")}).SelectionQuery.Text(), "\"DISC=A,B\"");

    EXPECT_TRUE(build({row("F", "1,2", "SEM=", "", "1"), row("A", "x,y", "FAK=", "", "1")})
                    .TwoMultipleRows);
}

TEST(ReportQuery, ParametersSlotsAndSwitches) {
    const TReportQuery q = build({row("A", "fit", "FAK=", "!1"), row("A", "second", "FAK="),
                                  row("?", "1"), row(".", "1"), row(":", "1"),
                                  row("S", "b1.o", "CIKLD=", "1!1"), row("B", "kaf", "KAFCH=")});
    // The first row of a code gives its subfield; "." is taken out afterwards.
    EXPECT_EQ(q.Parameters, "^AFIT^?1^:1^SB1.O^BKAF");
    EXPECT_TRUE(q.Provision);
    EXPECT_TRUE(q.SpecialityByDirection);
    EXPECT_TRUE(q.Diagnostics);
    EXPECT_EQ(q.DisciplineQuery.Text(), "\"DiscCKL=b1.o\" * \"DISCKH=kaf\"");
    // Slot 1 from the first row, slot 0 and 2 from the cycle row.
    EXPECT_EQ(q.SlotString, "b1.o!fit!b1.o!!!!!");

    TWorkstationSettings s;
    s.Read(iniOf({}));
    TReportQueryInput input;
    input.HeadingCodes = {"K", "M"};
    input.Rows = {row("A", "fit", "FAK=")};
    EXPECT_EQ(BuildReportQuery(s, input).Parameters, "^K1^M1^AFIT");
}

TEST(ReportQuery, SearchExpression) {
    TWorkstationSettings s;
    s.Read(iniOf({}));
    TReportQueryInput input;
    input.NodeDatabase = "KVCAT";
    input.PaneDatabase = "KVCAT";
    // Neither a fixed query nor a grid query: the catalogue searches everything.
    EXPECT_EQ(BuildReportQuery(s, input).SearchExpression.Text(), "\"!I=$\"");
    input.FixedQuery = TSearchQuery("t=$");
    EXPECT_EQ(BuildReportQuery(s, input).SearchExpression.Text(), "T=$");
    // The readers database runs without a search.
    input.FixedQuery.Clear();
    input.NodeDatabase = "RDR";
    EXPECT_EQ(BuildReportQuery(s, input).SearchExpression.Text(), "");
    // With a grid query the selection query is searched.
    input.NodeDatabase = "KVCAT";
    input.Rows = {row("A", "fit", "FAK=")};
    const TReportQuery q = BuildReportQuery(s, input);
    EXPECT_EQ(q.SearchExpression.Text(), "");
    EXPECT_EQ(EffectiveQuery(q).Text(), "\"FAK=FIT\"");
}

TEST(ReportQuery, UserValuesCannotEndTheirLiterals) {
    const TReportQuery q =
        build({row("A", "fi\"t' + \"X", "FAK="), row("N", "two\nlines", "SPEC=", "", "1"),
               row("D", "Комп'ютерні мережі", "DISC=", "1")});
    EXPECT_EQ(q.SelectionQuery.Text(),
              "\"FAK=FIT' + X\" (F) \"SPEC=TWO LINES\" * \"DISC=КОМП'ЮТЕРНІ МЕРЕЖІ\"");
    // The parameter string and the slots keep the value as typed, apostrophes
    // too: the formats carry them.
    EXPECT_EQ(q.Parameters, "^AFI\"T' + \"X^NTWO LINES^DКОМП'ЮТЕРНІ МЕРЕЖІ");
    EXPECT_EQ(q.SlotString, Utf8ToAnsiText("Комп'ютерні мережі!!!!!!!"));
    EXPECT_EQ(q.SelectionQuery.Text().find('\n'), std::string::npos);
}

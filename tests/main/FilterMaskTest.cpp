// The texts of the filter masks, alone and run by the test server's formatter.
#include "main/FilterMask.h"

#include "SmallDatabase.h"

#include "common/Codecs.h"
#include "main/LinkRefill.h"
#include "server/Commands.h"

#include <array>
#include <gtest/gtest.h>

namespace {

TStringList maskWorksheet(const std::vector<std::array<std::string, 10>> &columns) {
    TStringList lines;
    lines.Append(std::to_string(columns.size()));
    for (const auto &column : columns)
        for (const std::string &entry : column)
            lines.Append(entry);
    return lines;
}

// Author (filter v700^A) and subject (filter v610, menu SUBJ) columns.
std::vector<TMaskColumn> maskTableColumns() {
    return ReadMaskColumns(maskWorksheet({
        {"A", "Автор", "", "", "", "", "", "", "v700^A", "v700^A"},
        {"K", "Тема", "", "", "1", "SUBJ", "KX=", "K=", "v610", "v610"},
    }));
}

} // namespace

TEST(FilterMaskTest, WorksheetEntriesBecomeMaskColumns) {
    const std::vector<TMaskColumn> columns = maskTableColumns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[1].SubfieldCode, "K");
    EXPECT_TRUE(columns[1].FromMenu);
    EXPECT_EQ(columns[1].MenuName, "SUBJ");
    EXPECT_EQ(columns[0].MenuName, "");
    EXPECT_EQ(columns[1].ExtraPrefix, "KX=");
    EXPECT_EQ(columns[1].SearchPrefix, "K=");
    EXPECT_EQ(columns[1].FilterFormat, "v610");
    // A count past the worksheet's lines gives only the columns it holds.
    TStringList cut = maskWorksheet({{"A", "T", "", "", "", "", "", "", "f", "c"}});
    cut.Put(0, "5");
    EXPECT_EQ(ReadMaskColumns(cut).size(), 1u);
    EXPECT_TRUE(ReadMaskColumns(TStringList()).empty());
}

TEST(FilterMaskTest, TableMaskForOneAndTwoValues) {
    const std::vector<TMaskColumn> columns = maskTableColumns();
    const std::string cells = "'&&&&&''&&&&&'v700^A'&&&&&'v610";
    EXPECT_EQ(MaskColumnsText(columns), cells);

    const TTableMaskTexts one = BuildTableMask(columns, {"", "PHYSICS"});
    EXPECT_EQ(one.FilterCondition.Text(), "IF S('!'v610'!'): '!PHYSICS!' THEN ");
    EXPECT_EQ(one.RowFormat, one.FilterCondition.Text() + cells + " FI");

    const TTableMaskTexts two = BuildTableMask(columns, {"IVANOV", "PHYSICS"});
    EXPECT_EQ(two.RowFormat, "IF S('!'v700^A'!'): '!IVANOV!' and S('!'v610'!'): '!PHYSICS!' THEN " +
                                 cells + " FI");

    // Nothing typed: no condition and no row format, so the table is shown as it was.
    const TTableMaskTexts none = BuildTableMask(columns, {"", ""});
    EXPECT_EQ(none.FilterCondition.Text(), "");
    EXPECT_EQ(none.RowFormat, "");
}

TEST(FilterMaskTest, LinkMaskTextsAndQuery) {
    const std::vector<TMaskColumn> columns = maskTableColumns();
    const TSequentialCondition keyPrefix = LinkKeyPrefix("KEY");
    const std::string prefix = "&unifor('+MKEY'),";
    EXPECT_EQ(keyPrefix.Text(), prefix);
    const TLinkMaskTexts one = BuildLinkMask(columns, {"", "PHYSICS"}, keyPrefix, false);
    EXPECT_EQ(one.SubfieldString, "^KPHYSICS");
    EXPECT_EQ(one.MaskQuery.Text(), "(\"K=PHYSICS\")");
    EXPECT_EQ(one.ExtraConditions.Join("|"), "KX=PHYSICS");
    EXPECT_EQ(one.SubfieldCall, ",&uf('+7W1#','^KPHYSICS'),");
    EXPECT_EQ(one.ConditionTest, "IF (v700^A) and (v610) THEN '1' FI");
    EXPECT_EQ(one.NonEmptyTest, "IF s(v700^A)<>'' or s(v610)<>'' THEN '1' FI");
    EXPECT_EQ(one.FilterFormat.Text(), prefix + "," + one.SubfieldCall + one.ConditionTest);
    EXPECT_EQ(one.ColumnTest.Text(), prefix + "," + one.SubfieldCall + "," + one.NonEmptyTest);
    EXPECT_EQ(one.SavedValues, (std::vector<std::string>{"", "PHYSICS"}));
    const TSearchQuery linkQuery = SearchTerm("D=", "X");
    EXPECT_EQ(MaskedLinkQuery(linkQuery, one.MaskQuery).Text(), "\"D=X\"*(\"K=PHYSICS\")");
    // Without a link query the mask narrows nothing: it never becomes the query alone.
    EXPECT_TRUE(MaskedLinkQuery({}, one.MaskQuery).IsEmpty());
    EXPECT_EQ(MaskedLinkRowFormat(one, prefix, "v200"), prefix + "," + one.SubfieldCall + "v200");

    // Two values; with reader access on there are no extra conditions.
    std::vector<TMaskColumn> twoPrefixes = columns;
    twoPrefixes[0].SearchPrefix = "A=";
    const std::string ivanov = WideToAnsi(QStringLiteral("Иванов"));
    const TLinkMaskTexts two = BuildLinkMask(twoPrefixes, {ivanov, "PHYSICS"}, keyPrefix, true);
    EXPECT_EQ(two.SubfieldString, "^A" + ivanov + "^KPHYSICS");
    EXPECT_EQ(two.MaskQuery.Text(), "(\"A=" + AnsiToUtf8Text(ivanov) + "\"*\"K=PHYSICS\")");
    EXPECT_EQ(two.ExtraConditions.Count(), 0);
    EXPECT_EQ(MaskedLinkQuery(linkQuery, {}).Text(), "\"D=X\"");

    // An empty mask: the probe call stays, no query, no test without condition formats.
    const TLinkMaskTexts empty = BuildLinkMask(columns, {}, keyPrefix, false);
    EXPECT_EQ(empty.SubfieldCall, "&uf('+7W1#'),");
    EXPECT_EQ(empty.MaskQuery.Text(), "");
    std::vector<TMaskColumn> plain = columns;
    for (TMaskColumn &column : plain)
        column.FilterFormat.clear();
    EXPECT_FALSE(HasConditionFormat(plain));
    const TLinkMaskTexts untested = BuildLinkMask(plain, {"X"}, keyPrefix, false);
    EXPECT_EQ(untested.FilterFormat.Text(), "");
    EXPECT_EQ(untested.SubfieldCall, "&uf('+1'),");
}

TEST(FilterMaskTest, ValuesThatWouldEndTheirLiteralOrTermRefuseTheMask) {
    const std::vector<TMaskColumn> columns = maskTableColumns();
    const TSequentialCondition prefix = LinkKeyPrefix("KEY");
    struct Case {
        std::vector<std::string> values;
        TValueFault table; // BuildTableMask (a literal per value)
        TValueFault link;  // BuildLinkMask (the literal, and the term of column K)
    };
    const Case cases[] = {
        {{"O'Brien", ""}, TValueFault::Apostrophe, TValueFault::Apostrophe},
        {{"", "A\"+\"B"}, TValueFault::None, TValueFault::DoubleQuote},
        {{"", "PHYS\r\nICS"}, TValueFault::LineBreak, TValueFault::LineBreak},
        {{"", "PHYSICS$"}, TValueFault::None, TValueFault::Truncation},
        // A "^" is text in a literal and a term, but would begin a subfield of its own.
        {{"", "A^B"}, TValueFault::None, TValueFault::Delimiter},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values[0] + c.values[1]);
        const TTableMaskTexts table = BuildTableMask(columns, c.values);
        EXPECT_EQ(table.Refused.Fault, c.table);
        if (c.table != TValueFault::None) {
            EXPECT_EQ(table.FilterCondition.Text(), "");
            EXPECT_EQ(table.RowFormat, "");
        }
        const TLinkMaskTexts link = BuildLinkMask(columns, c.values, prefix, false);
        EXPECT_EQ(link.Refused.Fault, c.link);
        EXPECT_EQ(link.MaskQuery.Text(), "");
        EXPECT_EQ(link.ExtraConditions.Count(), 0);
        EXPECT_EQ(link.SubfieldString, "");
    }
    // The message names the value as typed.
    const TLinkMaskTexts caret = BuildLinkMask(columns, {"", "A^B"}, prefix, false);
    EXPECT_TRUE(ValueRefusalText(caret.Refused, false).contains(QStringLiteral("\"A^B\"")))
        << ValueRefusalText(caret.Refused, false).toStdString();
    // A double quote is text in a literal.
    const TTableMaskTexts quoted = BuildTableMask(columns, {"\"Jr\"", ""});
    EXPECT_EQ(quoted.FilterCondition.Text(), "IF S('!'v700^A'!'): '!\"Jr\"!' THEN ");
}

namespace {

class MaskServerTest : public SmallDatabaseTest {
protected:
    static void SetUpTestSuite() { startServer("MASKS", kSmallKeys, kSmallRecords); }
    static void TearDownTestSuite() { stopServer(); }
    void SetUp() override { connect(); }

    // The rows the row format gives for every record (an empty one for a record it hides).
    std::vector<std::string> formatted(const std::string &format) {
        std::vector<std::string> rows;
        for (int mfn = 1; mfn <= 4; ++mfn) {
            TStringList answer;
            EXPECT_EQ(RequestFormatRecord("MASKS", mfn, format, answer), 1);
            rows.push_back(answer.Count() > 1 ? answer[1] : "");
        }
        return rows;
    }
};

} // namespace

TEST_F(MaskServerTest, TheGuardedRowFormatShowsOnlyMatchingRecords) {
    const std::vector<TMaskColumn> columns = maskTableColumns();
    EXPECT_EQ(formatted(BuildTableMask(columns, {"IVANOV", "PHYSICS"}).RowFormat),
              (std::vector<std::string>{"", "", "&&&&&&&&&&IVANOV&&&&&PHYSICS", ""}));
}

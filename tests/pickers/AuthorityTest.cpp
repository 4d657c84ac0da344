/*
 * Tests the pure helpers behind the authority picker, with no window or server involved. One group
 * of tests splits a mode parameter into its database, term prefix, heading type and format part,
 * and picks the display, value and key formats from a format file's lines. Another builds picker
 * rows, statuses and full-view items from a record holding one main heading (tag 210) and two see
 * references (tag 410). The last finds the posting of a related heading in a search answer.
 */
#include "pickers/Authority.h"
#include "common/RecordList.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Missing parts fall back: an empty or absent heading type becomes "000", and a three-part
// parameter puts its third part in the format part. Everything after the third comma stays whole,
// commas included. A lone word is taken as the format part, with no database or prefix.
TEST(Authority, ModeParameterParts) {
    struct Case {
        const char *parameter, *db, *prefix, *type, *formats;
    } cases[] = {
        {"auth,A=,1,*", "AUTH", "A=", "1", "*"},
        {"AUTH,A=,1", "AUTH", "A=", "000", "1"},
        {"ATHRA,A=,0,@athr", "ATHRA", "A=", "0", "@athr"},
        {"ATHRA,A=,,v210,',',v410", "ATHRA", "A=", "000", "v210,',',v410"},
        {"ATHRA", "", "", "000", "ATHRA"},
    };
    for (const Case &c : cases) {
        const TAuthorityParameter p = ParseAuthorityParameter(c.parameter);
        EXPECT_EQ(p.DbName, c.db) << c.parameter;
        EXPECT_EQ(p.TermPrefix, c.prefix) << c.parameter;
        EXPECT_EQ(p.HeadingType, c.type) << c.parameter;
        EXPECT_EQ(p.FormatPart, c.formats) << c.parameter;
    }
}

// One line serves all three formats, and a second line also fills the key. Lines past the third
// are ignored. An empty list yields empty formats, and a single format given directly is used for
// all three.
TEST(Authority, FormatFileLines) {
    TStringList lines;
    lines.Append("d");
    TAuthorityFormats f = AuthorityFormatsOfLines(lines);
    EXPECT_EQ(f.Display + f.Value + f.Key, "ddd");
    lines.Append("v");
    f = AuthorityFormatsOfLines(lines);
    EXPECT_EQ(f.Display + f.Value + f.Key, "dvv");
    lines.Append("k");
    lines.Append("ignored");
    f = AuthorityFormatsOfLines(lines);
    EXPECT_EQ(f.Display + f.Value + f.Key, "dvk");
    f = AuthorityFormatsOfLines(TStringList());
    EXPECT_EQ(f.Display + f.Value + f.Key, "");
    f = AuthorityFormatsOf("v210", "ATHRA");
    EXPECT_EQ(f.Display + f.Value + f.Key, "v210v210v210");
}

// InitNewRecord must run before AddField. Each test starts from the same three fields: the main
// heading, then two see references.
class AuthorityRecord : public ::testing::Test {
protected:
    void SetUp() override {
        InitNewRecord(record_);
        AddField(record_, 210, 0, "Пушкин, Александр Сергеевич");
        AddField(record_, 410, 0, "Pushkin, Aleksandr");
        AddField(record_, 410, 0, "Пушкин, А. С.");
    }
    TStringList record_;
};

// Each heading becomes its own row. The main heading gets status "3" because see references exist,
// and its key is uppercased behind the "A=" prefix. Row 2 is the second 410 field, so its
// occurrence is 2, and it carries the MFN 4 passed in.
TEST_F(AuthorityRecord, SeeReferencesBecomeRowsOfTheirOwn) {
    const TAuthorityFormats formats{"(v***/)", "(v***/)", "(mpu,|A=|v***/)"};
    const std::vector<TAuthorityRow> rows = AuthorityFragmentRows(record_, 4, "ATHRA", formats);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Text, "Пушкин, Александр Сергеевич");
    EXPECT_EQ(rows[0].Status, "3");
    EXPECT_EQ(rows[0].Key, "A=ПУШКИН, АЛЕКСАНДР СЕРГЕЕВИЧ");
    EXPECT_EQ(rows[2].Text, "Пушкин, А. С.");
    EXPECT_EQ(rows[2].Status, "1");
    EXPECT_EQ(rows[2].Occurrence, 2);
    EXPECT_EQ(rows[2].Mfn, 4);
    // "***" twice: the tag in both places; the j-th see reference is line j.
    EXPECT_EQ(ApplyHeadingFormat("(v***,'|',v***/)", record_, "ATHRA", 410, 2),
              "Пушкин, А. С.|Пушкин, А. С.");
    // The "*" format gives the occurrence's own field value.
    EXPECT_EQ(ApplyHeadingFormat("*", record_, "ATHRA", 410, 1), "Pushkin, Aleksandr");
    // Fewer output lines than the occurrence: the whole output.
    EXPECT_EQ(ApplyHeadingFormat("v210", record_, "ATHRA", 210, 2), "Пушкин, Александр Сергеевич");
}

// Tag 210 gets "3" next to see references and "0" when alone. Tag 410 gets "1", and an absent tag
// gets "". StatusTag maps these back, with 0 for an empty status.
TEST_F(AuthorityRecord, StatusesAndTheirTags) {
    EXPECT_EQ(HeadingStatus(record_, 210), "3");
    EXPECT_EQ(HeadingStatus(record_, 410), "1");
    EXPECT_EQ(HeadingStatus(record_, 510), "");
    TStringList plain;
    InitNewRecord(plain);
    AddField(plain, 210, 0, "Жидков, Николай Петрович");
    EXPECT_EQ(HeadingStatus(plain, 210), "0");
    EXPECT_EQ(StatusTag("0"), 210);
    EXPECT_EQ(StatusTag("3"), 210);
    EXPECT_EQ(StatusTag("1"), 410);
    EXPECT_EQ(StatusTag(""), 0);
    // A hit's record in the answer form gets its identifier line back.
    TStringList hit;
    // The \x1F\x1E pairs separate lines. After conversion the 210 field is field 1 and the 410
    // value is field 2, so the three leading lines are not counted as fields.
    AuthorityRecordFromHit("0\x1F\x1E"
                           "4#0\x1F\x1E"
                           "0#1\x1F\x1E"
                           "210#A\x1F\x1E"
                           "410#B",
                           hit);
    EXPECT_EQ(FindFieldOccurrence(hit, 210, 1), 1);
    EXPECT_EQ(GetFieldValue(hit, 2, {}), "B");
}

// Each tag group opens with a title item that has an empty text, occurrence 0 and message 801 to
// 804, followed by one item per field. The swap tests a lone main heading, then restores the
// fixture record.
TEST_F(AuthorityRecord, FullViewGroupsTheHeadings) {
    using Items = std::vector<std::tuple<int, std::string, int, int>>; // message, text, occ, tag
    auto items = [&](const std::string &type) {
        Items out;
        for (const TAthrFullItem &item : AthrFullItems(record_, "ATHRA", "*", type))
            out.emplace_back(item.Message, item.Text, item.Occurrence, item.Tag);
        return out;
    };
    TStringList alone;
    InitNewRecord(alone);
    AddField(alone, 210, 0, "Жидков, Николай Петрович");
    std::swap(alone, record_);
    EXPECT_EQ(items("000"), (Items{{801, "", 0, 210}, {0, "Жидков, Николай Петрович", 1, 210}}));
    std::swap(alone, record_);
    AddField(record_, 710, 0, "Белкин, Иван Петрович");
    AddField(record_, 510, 0, "Жидков, Николай Петрович");
    const Items linked{{801, "", 0, 210},
                       {0, "Пушкин, Александр Сергеевич", 1, 210},
                       {802, "", 0, 410},
                       {0, "Pushkin, Aleksandr", 1, 410},
                       {0, "Пушкин, А. С.", 2, 410},
                       {803, "", 0, 510},
                       {0, "Жидков, Николай Петрович", 1, 510},
                       {804, "", 0, 710},
                       {0, "Белкин, Иван Петрович", 1, 710}};
    EXPECT_EQ(items("000"), linked);
    // A heading type that begins with "4" titles the linked headings like the see-also ones.
    Items typeFour = linked;
    // Index 7 is the 710 group's title.
    std::get<0>(typeFour[7]) = 803;
    EXPECT_EQ(items("4"), typeFour);
    // A format runs once per group; a see reference past the output's lines
    // has no text and is not listed.
    const std::vector<TAthrFullItem> formatted = AthrFullItems(record_, "ATHRA", "v***/", "000");
    // Output for the 410 group lands whole in occurrence 1. Item 4 is already the 510 title, so
    // the second see reference gets no item.
    ASSERT_GE(formatted.size(), 5u);
    EXPECT_EQ(formatted[1].Text, "Пушкин, Александр Сергеевич");
    EXPECT_EQ(formatted[3].Text, "Pushkin, AleksandrПушкин, А. С.");
    EXPECT_EQ(formatted[3].Occurrence, 1);
    EXPECT_EQ(formatted[4].Message, 803);
}

TEST(Authority, RelatedHeadingLeadsToItsOwnRecord) {
    const struct {
        std::vector<std::string> answer;
        int line;
    } cases[] = {
        {{"0"}, -1},
        {{"0", "4#710#1#1", "5#210#1#1"}, 2},
        {{"0", "2#510#1#1", "4#410#2#1"}, 2},
        {{"0", "4#410#1#1", "9#210#1#1"}, 2},
        {{"0", "8#510#1#1"}, -1},
    };
    for (const auto &c : cases) {
        TStringList answer;
        for (const std::string &line : c.answer)
            answer.Append(line);
        // The answer's size tells the failing case apart.
        EXPECT_EQ(RelatedHeadingPosting(answer), c.line) << answer.Count();
    }
}

} // namespace

// The report tree's nodes as the settings make them, the worksheet a node
// takes from a ".hdr" file, and which nodes offer heading check boxes.
#include "provision/ReportTree.h"
#include "common/Codecs.h"
#include "main/WorkstationSettings.h"

#include "tests/main/Lines.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Worksheets that "exist" for a test, as "DATABASE/name".
TServerFileExists existing(std::set<std::string> files) {
    return [files](const std::string &database, const std::string &name) {
        return files.count(database + "/" + name) != 0;
    };
}

} // namespace

TEST(ReportTree, NodesFollowTheSettings) {
    TWorkstationSettings s;
    s.Read(iniOf({"[Main]", "NameVUZ=UNIV", "NameRdr=READ", "[Display]",
                  "GRWssStatFak=", "GRWssItogCycl=NOSUCH KG_ITOG", "GRTabItogDisc=ItogDisc",
                  "GRUserTab=MyTable", "GRUserDbn=MYDB", "GRUserWss=MyWss"}));
    const auto nodes = MakeReportNodes(s, "CAT", existing({"CAT/KoListElectro.wss"}));
    ASSERT_EQ(nodes.size(), static_cast<std::size_t>(kReportNodeCount + 1));

    // Node 4 takes its table's worksheet only when that worksheet is there.
    EXPECT_EQ(nodes[4].Rec.Worksheet, "KoListElectro");
    EXPECT_EQ(nodes[4].Rec.FixedQuery.Text(), "\"FAK=$\"+\"SPEC=$\"");
    EXPECT_EQ(MakeReportNodes(s, "CAT", existing({}))[4].Rec.Worksheet, "");
    // Node 9 falls back to the discipline statistics' worksheet.
    EXPECT_EQ(nodes[9].Rec.Worksheet, "KG_CAT2");
    // Node 17: the first of two names is missing, the second is taken.
    EXPECT_EQ(nodes[17].Rec.Worksheet, "KG_ITOG");
    // Nodes 18 and 19: their table's worksheet when it is there, else a fixed one.
    EXPECT_EQ(nodes[18].Rec.Worksheet, "LicenDisc");
    EXPECT_EQ(nodes[18].Rec.Table, "ItogDisc");
    EXPECT_EQ(nodes[18].Rec.DisabledChecks, "CheckDisc CheckGrif");
    EXPECT_EQ(nodes[19].Rec.Worksheet, "KoKafDisc");

    EXPECT_EQ(nodes[1].Rec.Database, "CAT");
    EXPECT_EQ(nodes[21].Rec.Database, "UNIV");
    EXPECT_EQ(nodes[25].Rec.Database, "READ");
    EXPECT_EQ(nodes[24].Rec.Database, "READ");
    EXPECT_TRUE(nodes[24].Rec.Table.empty());
    EXPECT_EQ(nodes[16].Rec.FixedQuery.Text(), "T=$");
    EXPECT_EQ(nodes[12].Rec.Title, nodes[13].Rec.Title);
    EXPECT_FALSE(nodes[14].Rec.Title.empty());

    // Captions with the words of the settings.
    EXPECT_EQ(nodes[7].Caption, QStringLiteral("книги-студенты по специальностям/профилям"));
    EXPECT_EQ(nodes[12].Caption, QStringLiteral("Раздел1. Специальности по циклам"));
    EXPECT_EQ(nodes[1].Caption, QStringLiteral("ККО по полугодиям, студенты, экземпляры"));

    // Levels: four top nodes in the fixed part besides the readers' two.
    int tops = 0;
    for (int i = 0; i < kReportNodeCount; ++i)
        tops += nodes[static_cast<std::size_t>(i)].Level == 0 ? 1 : 0;
    EXPECT_EQ(tops, 6);
    const TReportNode &user = nodes[kUserNode];
    EXPECT_EQ(user.Level, 0);
    EXPECT_EQ(user.Rec.Database, "MYDB");
    EXPECT_EQ(user.Rec.Worksheet, "MyWss");
    EXPECT_EQ(user.Rec.Table, "MyTable");
}

TEST(ReportTree, WorksheetFromHeaderLine) {
    struct Case {
        const char *line;
        const char *worksheet;
    };
    const Case cases[] = {
        {"", "KoStat"},
        {"no at sign here", "KoStat"},
        {"@KG_CAT2F.wss!статистика", "KG_CAT2F"},
        {"title @KG_X.wss", "KG_X"},
        {"@KG_Y!x.wss", "KG_Y"},
        {"@abc", "abc"},
        {"@.ws", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorksheetFromHeader("KoStat", c.line), c.worksheet) << c.line;
}

TEST(ReportTree, OutputsAndHeadingGroups) {
    for (const char *html :
         {"KOSTATSPEC", "kostatfak", "KoStatDisc", "KOPART1", "KoPart11", "kopart2", "KOPART4"})
        EXPECT_TRUE(IsHtmlTable(html)) << html;
    for (const char *rtf : {"KOPART3", "KOLISTBOOK", "KoStatCycle", "", "KOPART"})
        EXPECT_FALSE(IsHtmlTable(rtf)) << rtf;

    EXPECT_EQ(HeadingGroupOf(0), THeadingGroup::Catalogue);
    EXPECT_EQ(HeadingGroupOf(19), THeadingGroup::Catalogue);
    EXPECT_EQ(HeadingGroupOf(20), THeadingGroup::University);
    EXPECT_EQ(HeadingGroupOf(23), THeadingGroup::University);
    EXPECT_EQ(HeadingGroupOf(24), THeadingGroup::Readers);

    TWorkstationSettings s;
    s.Read(iniOf({}));
    TIntList free = HeadingFreeNodes(s, -1);
    for (int i : {0, 6, 10, 20, 24, 26, 27, 31})
        EXPECT_TRUE(IsHeadingFree(free, i)) << i;
    for (int i : {1, 4, 5, 21, 25, 28, 32})
        EXPECT_FALSE(IsHeadingFree(free, i)) << i;

    s.Read(iniOf({"[Display]", "GRTabListHead4=1"}));
    free = HeadingFreeNodes(s, 32);
    EXPECT_TRUE(IsHeadingFree(free, 4));
    EXPECT_TRUE(IsHeadingFree(free, 32));
}

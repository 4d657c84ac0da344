// Paging and title sorting of the link pane against the test server program,
// over a catalogue of ten textbooks of one discipline shown three rows a page.
#include "LinkFixture.h"

#include "common/Codecs.h"
#include "main/LinkFillers.h"
#include "main/LinkKeySearch.h"
#include "main/LinkPaging.h"
#include "server/Commands.h"

#include <algorithm>

namespace {

// Titles out of alphabetical order: MFN n has title kTitles[n - 1].
const char *const kTitles[] = {"Ж", "Б", "И", "А", "Е", "В", "К", "Г", "З", "Д"};

class LinkPaging : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        QString records;
        for (int mfn = 1; mfn <= 10; ++mfn)
            records += QStringLiteral("MFN=%1\n200#^A%2\n691#^DД\n\n")
                           .arg(mfn)
                           .arg(QString::fromUtf8(kTitles[mfn - 1]));
        data_.writeFile("databases/KVP/index.keys", "T= 200 A whole\nDISC= 691 D whole\n");
        data_.writeFile("records/KVP.txt", records);
    }
    // The link pane searched for the discipline, its first page drawn.
    void show(bool table) {
        start("VUZ", "KVP");
        state_.CurrentPane = kLinkPane;
        TEntryContext &pane = state_.Pane(kLinkPane);
        pane.DbName = "KVP";
        pane.QueryFlag = 1;
        pane.HitTotal = 10;
        state_.Link.HitCount = 10;
        state_.Link.Query = TSearchQuery("\"DISC=Д\"");
        state_.Link.BriefFormat = "v200^A";
        state_.Views.LinkRowFormat = "'&&&&& &&&&&',v200^A";
        if (table)
            FillLinkTablePage(state_, table_, 0, state_.Link.Query, {}, state_.Views.LinkRowFormat);
        else
            FillLinkBriefPage(state_, brief_, 0, state_.Link.Query, nullptr,
                              state_.Link.BriefFormat);
        state_.CurrentPane = kLeftPane;
    }
    // The titles of the page, row 1 first.
    static std::string page(const TGridModel &grid) {
        std::string titles;
        for (int r = 1; r < grid.RowCount(); ++r)
            titles += grid.Cells(1, r).toStdString();
        return titles;
    }

    TGridModel table_{2, 4, 1};
    TGridModel brief_{6, 4, 1};
};

} // namespace

TEST_F(LinkPaging, StepButtonsReachEveryRowOfTheTableAndBack) {
    show(true);
    EXPECT_EQ(page(table_), "ЖБИ");
    TLinkTablePaging paging = LinkTablePaging(table_);
    EXPECT_FALSE(paging.Previous);
    EXPECT_TRUE(paging.Next);
    // Row 1 of every page: one row further at each step, until the last
    // row is past the last textbook.
    std::string firsts = table_.Cells(1, 1).toStdString();
    while (paging.Next) {
        paging = StepLinkTable(state_, table_, true);
        ASSERT_LT(firsts.size(), 40u);
        firsts += table_.Cells(1, 1).toStdString();
    }
    EXPECT_EQ(firsts, "ЖБИАЕВКГЗ");
    EXPECT_EQ(page(table_), "ЗД");
    EXPECT_EQ(state_.CurrentPane, kLeftPane);
    EXPECT_TRUE(paging.Previous);
    paging = StepLinkTable(state_, table_, false);
    EXPECT_EQ(page(table_), "ГЗД");
    EXPECT_TRUE(paging.Next);
}

TEST_F(LinkPaging, TableKeysAtThePagesEdges) {
    show(true);
    TLinkTablePaging paging;
    struct Step {
        const char *name;
        int row;
        TLinkGridKey key;
        bool handled;
        const char *page;
    };
    const Step steps[] = {
        {"up on the first page", 1, TLinkGridKey::Up, true, "ЖБИ"},
        {"down on a middle row", 2, TLinkGridKey::Down, false, "ЖБИ"},
        {"page down on a middle row", 2, TLinkGridKey::PageDown, false, "ЖБИ"},
        {"down on the last row", 3, TLinkGridKey::Down, true, "БИА"},
        {"page down on the last row", 3, TLinkGridKey::PageDown, true, "АЕВ"},
        {"page up on row 1", 1, TLinkGridKey::PageUp, true, "ЖБИ"},
        {"up on row 1", 1, TLinkGridKey::Up, true, "ЖБИ"},
        {"another key", 3, TLinkGridKey::Other, false, "ЖБИ"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        table_.SetRow(s.row);
        EXPECT_EQ(LinkTableKey(state_, table_, s.key, paging), s.handled);
        EXPECT_EQ(page(table_), s.page);
    }
    EXPECT_FALSE(paging.Previous);
    EXPECT_TRUE(paging.Next);
}

// An empty key shows the table from its first record, as it does the brief list.
TEST_F(LinkPaging, AnEmptyKeyShowsTheTableFromItsFirstRecord) {
    show(true);
    StepLinkTable(state_, table_, true);
    StepLinkTable(state_, table_, true);
    ASSERT_EQ(page(table_), "ИАЕ");
    const TLinkKeyFound found = FindKeyInLinkTable(state_, table_, QString());
    EXPECT_EQ(page(table_), "ЖБИ");
    EXPECT_EQ(found.Row, 1);
    EXPECT_EQ(table_.Objects(1, 1), 0);
}

// A key before every row of a sorted table walks back to the first record.
TEST_F(LinkPaging, AKeyBeforeThePageWalksBackToTheFirstRecord) {
    show(true);
    ASSERT_TRUE(SortLinkTable(state_, table_, 1, nullptr));
    ASSERT_EQ(page(table_), "АБВ");
    StepLinkTable(state_, table_, true);
    StepLinkTable(state_, table_, true);
    ASSERT_EQ(page(table_), "ВГД");
    const TLinkKeyFound found = FindKeyInLinkTable(state_, table_, QStringLiteral("А"));
    EXPECT_EQ(page(table_), "АБВ");
    EXPECT_EQ(found.Row, 1);
    EXPECT_EQ(table_.Objects(1, 1), 0);
    EXPECT_FALSE(found.Previous);
}

// Keys typed over the sorted table, each from its first page: the pages read
// on until the last row reaches the key, and the row selected on the last of them.
TEST_F(LinkPaging, TableKeysSelectTheirRowOnThePageReached) {
    show(true);
    ASSERT_TRUE(SortLinkTable(state_, table_, 1, nullptr));
    struct Case {
        const char *key;
        const char *page;
        int row;
    };
    const Case cases[] = {
        {"Б", "АБВ", 2},  // on the first page: no reading
        {"Г", "ВГД", 2},  // the row that equals the key
        {"ВЯ", "ВГД", 1}, // the row above the first greater one
        {"ГЯ", "ВГД", 3}, // the first greater row is the last: that row
        {"Я", "ИК", 2},   // past every record: the last record
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        FindKeyInLinkTable(state_, table_, QString());
        ASSERT_EQ(page(table_), "АБВ");
        table_.SetRow(1);
        const TLinkKeyFound found = FindKeyInLinkTable(state_, table_, QString::fromUtf8(c.key));
        EXPECT_EQ(page(table_), c.page);
        EXPECT_EQ(found.Row, c.row);
        EXPECT_EQ(table_.Row(), c.row);
    }
}

TEST_F(LinkPaging, BriefScrollBarMovesTheListAndMarksWhatItReaches) {
    show(false);
    EXPECT_EQ(page(brief_), "ЖБИ");
    brief_.SetRow(1);
    EXPECT_EQ(ScrollLinkBrief(state_, brief_, kBriefLineDown, 0), 1);
    EXPECT_EQ(page(brief_), "БИА");
    // The thumb past the last full page shows the last page.
    EXPECT_EQ(ScrollLinkBrief(state_, brief_, kBriefThumb, 9), 7);
    EXPECT_EQ(page(brief_), "ГЗД");
    // A line down on the last page does nothing.
    EXPECT_EQ(ScrollLinkBrief(state_, brief_, kBriefLineDown, 7), 7);
    EXPECT_EQ(page(brief_), "ГЗД");
    EXPECT_EQ(ScrollLinkBrief(state_, brief_, kBriefTop, 7), 0);
    EXPECT_EQ(page(brief_), "ЖБИ");

    // Every record marked: the rows reached join the marks, each once.
    state_.Marks[kLinkPane].AllMarked = 1;
    int position = 0;
    brief_.SetRow(3);
    EXPECT_TRUE(LinkBriefKey(state_, brief_, TLinkGridKey::PageDown, position));
    EXPECT_EQ(page(brief_), "ИАЕ");
    EXPECT_EQ(brief_.Cells(0, 3), "1");
    brief_.SetRow(1);
    EXPECT_TRUE(LinkBriefKey(state_, brief_, TLinkGridKey::PageUp, position));
    EXPECT_EQ(page(brief_), "ЖБИ");
    EXPECT_EQ(position, 0);
    std::vector<int> marked;
    for (int i = 0; i < state_.Link.BriefMarkedMfns.Count(); ++i)
        marked.push_back(state_.Link.BriefMarkedMfns.Get(i));
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<int>{1, 2, 3, 4, 5}));
    brief_.SetRow(2);
    EXPECT_FALSE(LinkBriefKey(state_, brief_, TLinkGridKey::Down, position));
}

TEST_F(LinkPaging, TitleSortsReadEverythingFirst) {
    setting("MAIN", "MaxBriefForSort", "20");
    show(false);
    ASSERT_TRUE(SortLinkBrief(state_, brief_));
    EXPECT_EQ(page(brief_), "АБВ");
    EXPECT_EQ(state_.Views.LinkBriefSortColumn, 1);
    EXPECT_EQ(state_.Pane(kLinkPane).BriefLines.Count(), 10);
    // The sorted list pages on in its order.
    brief_.SetRow(3);
    int position = 0;
    LinkBriefKey(state_, brief_, TLinkGridKey::PageDown, position);
    EXPECT_EQ(page(brief_), "ВГД");

    state_.Pane(kLinkPane).TableRows.Clear();
    state_.CurrentPane = kLinkPane;
    FillLinkTablePage(state_, table_, 0, state_.Link.Query, {}, state_.Views.LinkRowFormat);
    state_.CurrentPane = kLeftPane;
    ASSERT_TRUE(SortLinkTable(state_, table_, 1, nullptr));
    EXPECT_TRUE(state_.Link.TableComplete);
    EXPECT_EQ(state_.Views.LinkSortColumn, 1);
    EXPECT_EQ(page(table_), "АБВ");
    TLinkTablePaging paging = LinkTablePaging(table_);
    while (paging.Next)
        paging = StepLinkTable(state_, table_, true);
    EXPECT_EQ(page(table_), "ИК");
}

TEST_F(LinkPaging, ABriefListLongerThanTheSortLimitStaysAsItIs) {
    setting("MAIN", "MaxBriefForSort", "4");
    show(false);
    EXPECT_FALSE(SortLinkBrief(state_, brief_));
    EXPECT_EQ(page(brief_), "ЖБИ");
    EXPECT_EQ(state_.Views.LinkBriefSortColumn, 0);
}

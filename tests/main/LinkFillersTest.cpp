// The link pane's fillers and the table builders against the test server
// program, over small catalogues of the test's own.
#include "LinkFixture.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/ServerValues.h"
#include "main/LinkFillers.h"
#include "main/LinkKeySearch.h"
#include "main/RecordMarks.h"
#include "main/TableBuilders.h"
#include "server/Commands.h"

#include <QFile>
#include <QTimer>
#include <set>

namespace {

TStringList hitsOf(std::initializer_list<std::pair<const char *, int>> hits) {
    TStringList list;
    list.Append("0");
    list.Append(std::to_string(hits.size()));
    for (const auto &[text, mfn] : hits)
        list.AddObject(text, mfn);
    return list;
}

std::vector<std::string> textsOf(const TStringList &list) {
    std::vector<std::string> texts;
    for (const auto &line : list)
        texts.push_back(line.text);
    return texts;
}

// A catalogue of its own: title (200^A) and discipline (691^D) keys, records
// "MFN=n" blocks of "tag#text" lines.
void writeCatalogue(SampleDataCopy &data, const QString &name, const QString &records) {
    data.writeFile("databases/" + name + "/index.keys", "T= 200 A whole\nDISC= 691 D whole\n");
    data.writeFile("records/" + name + ".txt", records);
}

class Fillers : public LinkTest {
protected:
    // The pane of the current pane index searched for the query: its hit
    // count, a query flag of 1 and empty lists.
    void searchPane(const std::string &database, const TSearchQuery &query) {
        state_.CurrentPane = kLinkPane;
        TEntryContext &pane = state_.Pane(kLinkPane);
        pane.DbName = database;
        TStringList answer;
        ASSERT_EQ(RequestSearch(database, query, 0, 0, {}, answer), 1);
        pane.HitTotal = StrToIntOrZero(answer[1]);
        pane.QueryFlag = 1;
        query_ = query;
    }
    TSearchQuery query_;
};

} // namespace

TEST(SplitTableHitRows, CellsOfSeveralLinesSpreadOverRows) {
    struct Case {
        const char *name;
        TStringList hits;
        TRowSplit how;
        std::vector<std::string> rows;
        std::vector<int> objects;
    };
    const Case cases[] = {
        {"three lines beside one",
         hitsOf({{"key#####&&&&&a1\x1F\x1E"
                  "a2\x1F\x1E"
                  "a3&&&&&b1",
                  7}}),
         {},
         {"&&&&&a1&&&&&b1", "&&&&&a2&&&&&", "&&&&&a3&&&&&"},
         {7, 7, 7}},
        {"only separators", hitsOf({{"&&&&&&&&&&", 3}}), {}, {}, {}},
        {"hits without an MFN skipped",
         hitsOf({{"&&&&&x", 0}, {"&&&&&y", 4}}),
         {.SkipNoMfn = true},
         {"&&&&&y"},
         {4}},
        {"blank rows dropped, objects count the rows",
         hitsOf({{"&&&&& &&&&&", 5}, {"&&&&&p\x1F\x1Eq", 6}}),
         {.DropBlankRows = true, .IndexAsObject = true},
         {"&&&&&p", "&&&&&q"},
         {0, 1}},
    };
    for (const Case &c : cases) {
        TStringList rows;
        SplitTableHitRows(c.hits, 2, rows, c.how);
        EXPECT_EQ(textsOf(rows), c.rows) << c.name;
        std::vector<int> objects;
        for (const auto &row : rows)
            objects.push_back(row.object);
        EXPECT_EQ(objects, c.objects) << c.name;
    }
}

TEST_F(Fillers, BriefPageMarksAnaloguesAndElectronicTextbooksAndColoursFurtherDatabases) {
    writeCatalogue(data_, "KVX",
                   "MFN=1\n200#^AАналог\n691#^DД\n699#^U0^WX\n\n"
                   "MFN=2\n200#^AЭлектронный учебник\n691#^DД\n699#^U0^WY\n\n"
                   "MFN=3\n200#^AБазовый\n691#^DД\n699#^U1^WZ\n");
    writeCatalogue(data_, "KV2", "MFN=1\n200#^AВторой\n691#^DД\n");
    writeCatalogue(data_, "KV3", "MFN=1\n200#^AТретий\n691#^DД\n");
    setting("PRIVATE", "ShowAnalog", "1");
    setting("PRIVATE", "ShowElectro", "1");
    start("VUZ", "KVX");
    searchPane("KVX", SearchTerm("DISC=", "Д"));
    TStringList databases;
    for (const char *name : {"KVX", "KV2", "KV3"})
        databases.Append(name);
    state_.Pane(kLinkPane).HitTotal = 5;
    FillLinkBriefPage(state_, view_.brief, 0, query_, &databases, "v200^A");

    const struct {
        const char *text;
        const char *mark;
        const char *database;
        int colour;
    } rows[] = {{"Аналог", "AN", "KVX", 0},
                {"Электронный учебник", "EL", "KVX", 0},
                {"Базовый", "", "KVX", 0},
                {"Второй", "", "KV2", state_.Link.DatabaseColours[1]},
                {"Третий", "", "KV3", state_.Link.DatabaseColours[0]}};
    for (int i = 0; i < 5; ++i) {
        const int row = i + 1;
        EXPECT_EQ(view_.brief.Cells(1, row).toStdString(), rows[i].text) << row;
        EXPECT_EQ(view_.brief.Cells(4, row).toStdString(), rows[i].mark) << row;
        EXPECT_EQ(view_.brief.Cells(5, row).toStdString(), rows[i].database) << row;
        EXPECT_EQ(view_.brief.Objects(5, row), rows[i].colour) << row;
        EXPECT_EQ(view_.brief.Objects(1, row), i) << row;
    }
    // The analogue codes travel after "!!!".
    EXPECT_TRUE(logged("K").last().contains(QStringLiteral("v200^A,'!!!',v699^U")));
}

TEST_F(Fillers, UniversityDatabaseGetsNoAnalogueTail) {
    setting("PRIVATE", "ShowAnalog", "1");
    start();
    EXPECT_EQ(BriefFormatWithAnalogueTail(state_, "VUZ", "v1"), "v1");
    EXPECT_EQ(BriefFormatWithAnalogueTail(state_, "RDR", "v1"), "v1");
    EXPECT_EQ(BriefFormatWithAnalogueTail(state_, "KVCAT", "v1"), "v1,'!!!',v699^U");
}

TEST_F(Fillers, WholeBriefListIsSortedOnlyWhenItsEndCame) {
    writeCatalogue(data_, "KVX",
                   "MFN=1\n200#^Aвторой\n691#^DД\n\nMFN=2\n200#^AАльфа\n691#^DД\n\n"
                   "MFN=3\n200#^Abeta\n691#^DД\n");
    start("VUZ", "KVX");
    searchPane("KVX", SearchTerm("DISC=", "Д"));
    FillLinkBriefAll(state_, view_.brief, query_, "v200^A", nullptr);
    EXPECT_EQ(textsOf(state_.Pane(kLinkPane).BriefLines),
              (std::vector<std::string>{"beta", "Альфа", "второй"}));
    EXPECT_EQ(view_.brief.Cells(1, 1).toStdString(), "beta");
    EXPECT_TRUE(state_.Link.BriefComplete);

    const auto again = [this](int limit) {
        state_.Settings.SetInt(Key("MaxBriefForSort"), limit);
        state_.Pane(kLinkPane).BriefLines.Clear();
        state_.Pane(kLinkPane).BriefPosition = 0;
        state_.Link.BriefComplete = false;
        view_.brief.SetCell(1, 1, QStringLiteral("как было"));
        view_.brief.SetRowCount(2);
        FillLinkBriefAll(state_, view_.brief, query_, "v200^A", nullptr);
    };
    // A limit of exactly the hits, reached by portions of two: still sorted.
    again(3);
    EXPECT_EQ(textsOf(state_.Pane(kLinkPane).BriefLines),
              (std::vector<std::string>{"beta", "Альфа", "второй"}));
    EXPECT_EQ(view_.brief.Cells(1, 1).toStdString(), "beta");
    EXPECT_TRUE(state_.Link.BriefComplete);

    // With a limit below the hits the lines stay unsorted and the grid as it was.
    again(1);
    EXPECT_EQ(view_.brief.Cells(1, 1).toStdString(), "как было");
    EXPECT_FALSE(state_.Link.BriefComplete);
}

TEST_F(Fillers, InterruptDuringTheFirstPortionLeavesNoRows) {
    start();
    searchPane("KVCAT", SearchTerm("DISC=", "Математический анализ"));
    struct Interrupting : FakeLinkView {
        TBooksState *state = nullptr;
        void ShowProgress() override {
            FakeLinkView::ShowProgress();
            // The click comes while the first portion is read.
            QTimer::singleShot(0, [this] { RaiseCalculationInterrupt(*state); });
        }
    } display;
    display.state = &state_;
    FillLinkTableAll(state_, view_.table, nullptr, query_, &display, "'&&&&&',v903");
    EXPECT_TRUE(state_.Pane(kLinkPane).TableRows.IsEmpty());
    EXPECT_EQ(state_.Pane(kLinkPane).TablePosition, -1);
    EXPECT_FALSE(display.progressShown);
    EXPECT_FALSE(state_.Link.TableComplete);

    // Run to its end: the next operation lowers the flag first.
    state_.Pane(kLinkPane).TablePosition = 0;
    FillLinkTableAll(state_, view_.table, nullptr, query_, &view_, "'&&&&&',v903");
    EXPECT_EQ(state_.Pane(kLinkPane).TableRows.Count(), 4);
    EXPECT_TRUE(state_.Link.TableComplete);
    EXPECT_FALSE(view_.progressShown);
    ASSERT_FALSE(view_.progress.empty());
    EXPECT_EQ(view_.progress.back(), 100);
}

// A whole-table fill leaves its two dumps in the work folder, tracing
// switch or not: the lines of its last portion and every table row.
TEST_F(Fillers, AWholeTableFillDumpsItsLastPortionAndItsRows) {
    start();
    ASSERT_FALSE(state_.Settings.On(Key("show_glob_task")));
    searchPane("KVCAT", SearchTerm("DISC=", "Математический анализ"));
    view_.table.SetRowCount(2); // one data row: portions of 2 hits
    FillLinkTableAll(state_, view_.table, nullptr, query_, nullptr, "'&&&&&',v903");
    const TStringList &rows = state_.Pane(kLinkPane).TableRows;
    ASSERT_EQ(rows.Count(), 4);
    const auto dump = [](const char *name) {
        TStringList lines;
        EXPECT_TRUE(lines.LoadFromFile(QFile::encodeName(WorkFolder() + name).toStdString()))
            << name;
        return textsOf(lines);
    };
    EXPECT_EQ(dump("TabRecBuf-bas.txt"), textsOf(rows));
    const std::vector<std::string> last = dump("TMPL-bas.txt");
    ASSERT_EQ(last.size(), 2u);
    EXPECT_NE(last[1].find(rows[3].substr(5)), std::string::npos) << last[1];
}

TEST_F(Fillers, TablePagesFromAnyRowWithTheirHitIndexes) {
    start();
    searchPane("KVCAT", SearchTerm("DISC=", "Математический анализ"));
    view_.table.SetRowCount(3); // two data rows: portions of 4 hits
    // The title row is not a page's: every page leaves it as it was.
    view_.table.SetCell(1, 0, QStringLiteral("Шифр"));
    view_.table.SetCell(2, 0, QStringLiteral("Заглавие"));
    const auto titlesKept = [this] {
        return view_.table.Cells(1, 0) == QStringLiteral("Шифр") &&
               view_.table.Cells(2, 0) == QStringLiteral("Заглавие");
    };
    // A title of two lines spreads over two rows.
    const std::string format = "'&&&&&',v903,'&&&&&',v200^A,/,'*'";
    FillLinkTablePage(state_, view_.table, 0, query_, {}, format);
    EXPECT_TRUE(titlesKept());
    const TEntryContext &pane = state_.Pane(kLinkPane);
    EXPECT_EQ(pane.TableRows.Count(), 8);
    EXPECT_EQ(view_.table.Objects(1, 1), 0);
    EXPECT_EQ(view_.table.Objects(1, 2), 1);
    EXPECT_TRUE(view_.table.Cells(2, 2).isEmpty()); // the continuation row's first cell

    FillLinkTablePage(state_, view_.table, 4, query_, {}, format);
    EXPECT_EQ(view_.table.Objects(1, 1), 4);
    EXPECT_EQ(view_.table.Objects(1, 2), 5);
    // The last row: nothing after it.
    FillLinkTablePage(state_, view_.table, 7, query_, {}, format);
    EXPECT_EQ(view_.table.Objects(1, 1), 7);
    EXPECT_TRUE(view_.table.Cells(1, 2).isEmpty());
    EXPECT_EQ(view_.table.Objects(0, 2), 0);
    EXPECT_TRUE(titlesKept());
}

TEST_F(Fillers, MultiDatabaseTableGroupsTheLinesOfEachRecord) {
    start();
    state_.CurrentPane = kLinkPane;
    TStringList references;
    references.Append("KVCAT&&&1");
    references.Append("2");
    state_.Pane(kLinkPane).DbName = "KVCAT";
    FillMultiDbTable(state_, view_.table, references, nullptr,
                     "'&&&&&a&&&&&b&&&&&c',/,'plain1',/,'plain2'");
    EXPECT_EQ(textsOf(state_.Pane(kLinkPane).TableRows),
              (std::vector<std::string>{"KVCAT#####&&&&&a&&&&&b&&&&&c", "&&&&&&&&&&&&&&&plain1",
                                        "&&&&&&&&&&&&&&&plain2", "KVCAT#####&&&&&a&&&&&b&&&&&c",
                                        "&&&&&&&&&&&&&&&plain1", "&&&&&&&&&&&&&&&plain2"}));
    EXPECT_EQ(state_.Pane(kLinkPane).TableRows.Objects(0), 1);
    EXPECT_EQ(state_.Pane(kLinkPane).TableRows.Objects(1), 0);
    EXPECT_EQ(state_.Pane(kLinkPane).TableRows.Objects(3), 2);
    // The rows are dumped into the work folder, tracing switch or not.
    ASSERT_FALSE(state_.Settings.On(Key("show_glob_task")));
    TStringList dumped;
    ASSERT_TRUE(dumped.LoadFromFile(
        QFile::encodeName(WorkFolder() + QStringLiteral("TabRecBuf-NEW.txt")).toStdString()));
    EXPECT_EQ(textsOf(dumped), textsOf(state_.Pane(kLinkPane).TableRows));

    // Equal MFNs of two databases are two records.
    references.Clear();
    references.Append("KVCAT&&&1");
    references.Append("VUZ&&&1");
    state_.Pane(kLinkPane).TableRows.Clear();
    state_.Pane(kLinkPane).TablePosition = 0;
    FillMultiDbTable(state_, view_.table, references, nullptr, "'&&&&&a&&&&&b',/,'plain'");
    EXPECT_EQ(textsOf(state_.Pane(kLinkPane).TableRows),
              (std::vector<std::string>{"KVCAT#####&&&&&a&&&&&b", "&&&&&&&&&&plain",
                                        "VUZ#####&&&&&a&&&&&b", "&&&&&&&&&&plain"}));
}

TEST_F(Fillers, FollowUpTableTakesTheDatabaseAndTheQueries) {
    start();
    searchPane("KVCAT", SearchTerm("DISC=", "Математический анализ"));
    state_.Pane(kLinkPane).BriefPosition = 0;
    FillFollowUpTable(
        state_, view_.brief, query_,
        Utf8ToAnsiText("'Dbn=KVCAT',/,v903,'&&&',mfn,/,'&&&начало',/,'Query=T=',v200^A"), nullptr,
        3);
    const TEntryContext &pane = state_.Pane(kLinkPane);
    EXPECT_EQ(pane.BriefLines.Count(), 8);
    EXPECT_EQ(state_.FollowUpQueries.Count(), 4);
    EXPECT_EQ(view_.brief.RowCount(), 9);
    EXPECT_EQ(view_.brief.Cells(2, 1).toStdString(), "KVCAT");
    EXPECT_EQ(view_.brief.Objects(0, 1), StrToIntOrZero(wideToUtf8(view_.brief.Cells(3, 1))));
    EXPECT_GT(view_.brief.Objects(0, 1), 0);
    // A separator at the line's start is no separator.
    EXPECT_EQ(view_.brief.Cells(1, 2).toStdString(), "&&&начало");
    EXPECT_TRUE(view_.brief.Cells(3, 2).isEmpty());
    EXPECT_TRUE(state_.Link.BriefEnd);
    // The same search again (the same command a second time) shows the same
    // hits: it reads from the first hit, not past those shown before.
    state_.FollowUpQueries.Clear();
    FillFollowUpTable(
        state_, view_.brief, query_,
        Utf8ToAnsiText("'Dbn=KVCAT',/,v903,'&&&',mfn,/,'&&&начало',/,'Query=T=',v200^A"), nullptr,
        3);
    EXPECT_EQ(pane.BriefLines.Count(), 8);
    EXPECT_EQ(view_.brief.RowCount(), 9);
}

TEST_F(Fillers, KeyFieldJumpsIntoALaterPortionAndBack) {
    // Eight titles in mixed case; the list is sorted by its code page 1251
    // upper case, the grid shows two of them at a time.
    writeCatalogue(data_, "KVX",
                   "MFN=1\n200#^Aзоология\n691#^DД\n\nMFN=2\n200#^AБиология\n691#^DД\n\n"
                   "MFN=3\n200#^Aалгебра\n691#^DД\n\nMFN=4\n200#^AГеометрия\n691#^DД\n\n"
                   "MFN=5\n200#^Aвектор\n691#^DД\n\nMFN=6\n200#^AИстория\n691#^DД\n\n"
                   "MFN=7\n200#^Aдроби\n691#^DД\n\nMFN=8\n200#^AЖурнал\n691#^DД\n");
    start("VUZ", "KVX");
    searchPane("KVX", SearchTerm("DISC=", "Д"));
    state_.Link.Query = query_;
    state_.Link.BriefFormat = "v200^A";
    view_.brief.SetRowCount(3);
    FillLinkBriefAll(state_, view_.brief, query_, "v200^A", nullptr);
    ASSERT_EQ(view_.brief.Cells(1, 1).toStdString(), "алгебра");
    const int readsBefore = static_cast<int>(logged("K").size());
    ASSERT_GT(readsBefore, 0);

    // A lower-case key past the rows shown: the page of the sixth line.
    TLinkKeyFound found = FindKeyInLinkBrief(state_, view_.brief, QStringLiteral("зо"));
    EXPECT_EQ(found.Row, 1);
    EXPECT_EQ(found.HitPosition, 6);
    EXPECT_EQ(view_.brief.Cells(1, 1).toStdString(), "зоология");
    EXPECT_EQ(view_.brief.Cells(1, 2).toStdString(), "История");

    // Back: the first line not below the key.
    found = FindKeyInLinkBrief(state_, view_.brief, QStringLiteral("Г"));
    EXPECT_EQ(found.HitPosition, 3);
    EXPECT_EQ(view_.brief.Cells(1, found.Row).toStdString(), "Геометрия");

    // A key past every line shows the last page.
    found = FindKeyInLinkBrief(state_, view_.brief, QStringLiteral("Я"));
    EXPECT_EQ(view_.brief.Cells(1, 1).toStdString(), "зоология");
    // The whole list was read once; the jumps read nothing more.
    EXPECT_EQ(static_cast<int>(logged("K").size()), readsBefore);
}

// Marks area: after select all, every page read lists its records once.
TEST_F(Fillers, PagesReadAfterSelectAllListTheirRecordsOnce) {
    start();
    searchPane("KVCAT", SearchTerm("DISC=", "Математический анализ"));
    view_.table.SetRowCount(3);
    const std::string format = "'&&&&&',v903,'&&&&&',v200^A";
    FillLinkTablePage(state_, view_.table, 0, query_, {}, format);
    TPaneMarks &marks = state_.Marks[kLinkPane];
    SelectAllTableRows(view_.table, marks, true);
    for (int start : {2, 4, 6, 0, 2})
        FillLinkTablePage(state_, view_.table, start, query_, {}, format);
    const TEntryContext &pane = state_.Pane(kLinkPane);
    std::set<int> seen, listed;
    for (int i = 0; i < pane.TableRows.Count(); ++i)
        seen.insert(pane.TableRows.Objects(i));
    for (int i = 0; i < marks.MarkedMfns.Count(); ++i)
        EXPECT_TRUE(listed.insert(marks.MarkedMfns.Get(i)).second) << marks.MarkedMfns.Get(i);
    EXPECT_EQ(listed, seen);
    EXPECT_EQ(view_.table.Cells(0, 1), QStringLiteral("1"));
}

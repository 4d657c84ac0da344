// The paged dictionary views on in-memory grids, against the test server
// program over a dictionary of the test's own, and against a scripted peer for
// answers the server never gives.
#include "main/DictionView.h"

#include "MainWindowFixture.h"

#include "common/Codecs.h"
#include "common/IntList.h"
#include "main/GridFill.h"
#include "main/PaneChoice.h"
#include "server/Login.h"
#include "tests/server/WaitFormFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// TERM001 .. TERM150 with one record each, MULTI with three, and the short
// prefix S= with three terms.
constexpr int kTerms = 150;

QString dictionaryRecords() {
    QString out;
    for (int i = 1; i <= kTerms; ++i) {
        out += QStringLiteral("MFN=%1\n200#^ATERM%2\n").arg(i).arg(i, 3, 10, QLatin1Char('0'));
        if (i <= 3)
            out += QStringLiteral("300#%1\n").arg(QStringList{"ALPHA", "BETA", "GAMMA"}[i - 1]);
        out += QLatin1Char('\n');
    }
    for (int i = kTerms + 1; i <= kTerms + 3; ++i)
        out += QStringLiteral("MFN=%1\n200#^AMULTI\n\n").arg(i);
    return out;
}

// The dictionary in the server's order, without the prefix.
std::vector<std::string> allTerms() {
    std::vector<std::string> terms{"MULTI"};
    for (int i = 1; i <= kTerms; ++i)
        terms.push_back(QStringLiteral("TERM%1").arg(i, 3, 10, QLatin1Char('0')).toStdString());
    return terms;
}

class DictionServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new SampleDataCopy;
        data_->writeFile("databases/DICT/index.keys", "T=  200  A  whole\nS=  300  -  whole\n");
        data_->writeFile("records/DICT.txt", dictionaryRecords());
        server_ = new TestServerProcess(data_->path());
    }
    static void TearDownTestSuite() {
        delete server_;
        delete data_;
    }

    void SetUp() override {
        ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
        TWaitForm::setProgramTerminator([] {});
        window_ = std::make_unique<TWaitForm>();
        WaitForm = window_.get();
        TStringList answer;
        ASSERT_EQ(
            ConnectToServer("127.0.0.1", server_->portText(), "K", "LIBRARIAN", "lib", answer), 1);
    }
    void TearDown() override { WaitForm = nullptr; }

    int requests() const { return StrToIntOrZero(WaitForm->QueryNumber); }

    // A view of the dictionary on a grid of `rows` data rows.
    void setUpView(const std::string &prefix, int rows, int pagesPerPortion, bool freeKey) {
        view_ = TDictionContext();
        grid_ = TGridModel(4, rows + 1);
        view_.Grid = &grid_;
        view_.Database = "DICT";
        view_.Prefix = prefix;
        view_.PagesPerPortion = pagesPerPortion;
        view_.FreeKey = freeKey ? 1 : 0;
    }

    std::vector<std::string> shownTerms() const {
        std::vector<std::string> terms;
        for (int r = 1; r < grid_.RowCount(); ++r)
            if (!grid_.Cells(2, r).isEmpty())
                terms.push_back(grid_.Cells(2, r).toStdString());
        return terms;
    }
    std::string rowOne() const { return grid_.Cells(2, 1).toStdString(); }

    static SampleDataCopy *data_;
    static TestServerProcess *server_;
    std::unique_ptr<TWaitForm> window_;
    TGridModel grid_;
    TDictionContext view_;
};

SampleDataCopy *DictionServerTest::data_ = nullptr;
TestServerProcess *DictionServerTest::server_ = nullptr;

} // namespace

TEST(DictionPositionTest, FirstCharacterAndBase225BothWays) {
    EXPECT_EQ(TermToDictionPosition("A"), 34);
    EXPECT_EQ(TermToDictionPosition("0"), 17);
    EXPECT_EQ(TermToDictionPosition("яблоко"), 224);
    EXPECT_EQ(TermToDictionPosition("Ё"), 168 - 31);
    EXPECT_EQ(TermToDictionPosition(""), 0);
    EXPECT_EQ(TermToDictionPosition("\x1F"), 0);
    EXPECT_EQ(DictionPositionToTerm(34), "A");
    EXPECT_EQ(DictionPositionToTerm(0), "\x1F");
    EXPECT_EQ(DictionPositionToTerm(225), "\x20\x1F");
    for (int code = 32; code < 256; ++code) {
        const std::string term = AnsiToUtf8Text(std::string(1, static_cast<char>(code)));
        EXPECT_EQ(AnsiToUtf8Text(DictionPositionToTerm(TermToDictionPosition(term))), term);
    }
}

TEST_F(DictionServerTest, AShortPrefixIsReadOnceAndNeverAgain) {
    setUpView("S=", 5, 3, false);
    InitDictionViewMy(view_);
    EXPECT_EQ(view_.WholeList, 1);
    EXPECT_EQ(view_.FirstTerm, "ALPHA");
    EXPECT_EQ(view_.LastTerm, "GAMMA");
    EXPECT_EQ(shownTerms(), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
    EXPECT_EQ(grid_.Cells(1, 1), "1");
    EXPECT_EQ(grid_.Cells(0, 1), "0");
    EXPECT_FALSE(view_.ScrollBar.Enabled);

    const int before = requests();
    for (int code : {kLineDown, kPageDown, kLineUp, kPageUp})
        ScrollDictionViewMy(view_, code, 0);
    LocateDictionTermMy(view_, "BETA");
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(rowOne(), "BETA");
}

TEST_F(DictionServerTest, PagingDownCrossesPortionsShowingEveryTermOnce) {
    const std::vector<std::string> expected = allTerms();
    for (const bool freeKey : {false, true}) {
        SCOPED_TRACE(freeKey ? "free key" : "scroll bar");
        // Portions of 10 terms under pages of 5.
        setUpView("T=", 5, 2, freeKey);
        InitDictionViewMy(view_);
        EXPECT_EQ(view_.FirstTerm, freeKey ? "" : "MULTI");
        std::vector<std::string> seen = shownTerms();
        for (int page = 0; page < 100 && seen.size() < expected.size(); ++page) {
            const std::vector<std::string> before = shownTerms();
            ScrollDictionViewMy(view_, kPageDown, view_.ScrollBar.Position);
            const std::vector<std::string> shown = shownTerms();
            ASSERT_FALSE(shown.empty());
            // The last row of a page is row 1 of the next.
            ASSERT_EQ(shown.front(), before.back());
            seen.insert(seen.end(), shown.begin() + 1, shown.end());
        }
        EXPECT_EQ(seen, expected);
        if (!freeKey) {
            EXPECT_EQ(view_.ScrollBar.Position, view_.ScrollBar.Max);
        }

        // Line by line back from the end, across the portions' starts.
        auto at = std::find(expected.begin(), expected.end(), rowOne());
        ASSERT_NE(at, expected.end());
        while (at != expected.begin()) {
            ScrollDictionViewMy(view_, kLineUp, 0);
            ASSERT_EQ(rowOne(), *--at);
        }
    }
}

TEST_F(DictionServerTest, LineDownMovesOneTermAtATime) {
    const std::vector<std::string> expected = allTerms();
    setUpView("T=", 4, 1, true);
    InitDictionViewMy(view_);
    for (std::size_t i = 1; i + 4 <= expected.size(); ++i) {
        ScrollDictionViewMy(view_, kLineDown, 0);
        ASSERT_EQ(rowOne(), expected[i]);
    }
    // At the end the view stays, and once it knows, it reads no more.
    ScrollDictionViewMy(view_, kLineDown, 0);
    EXPECT_EQ(rowOne(), expected[expected.size() - 4]);
    EXPECT_FALSE(view_.NextEnabled);
    const int before = requests();
    ScrollDictionViewMy(view_, kLineDown, 0);
    EXPECT_EQ(requests(), before);

    // A page of one row still moves on: each read brings the term after the last.
    setUpView("T=", 1, 1, true);
    InitDictionViewMy(view_);
    for (int i = 0; i < 3; ++i)
        ScrollDictionViewMy(view_, kLineDown, 0);
    EXPECT_EQ(rowOne(), "TERM003");
}

TEST_F(DictionServerTest, PageUpOnTheFirstPageStays) {
    for (const bool freeKey : {false, true}) {
        setUpView("T=", 5, 3, freeKey);
        InitDictionViewMy(view_);
        ScrollDictionViewMy(view_, kPageUp, 0);
        EXPECT_EQ(rowOne(), "MULTI");
        ScrollDictionViewMy(view_, kLineUp, 0);
        EXPECT_EQ(rowOne(), "MULTI");
        if (freeKey) {
            EXPECT_FALSE(view_.PrevEnabled);
        }
    }
}

TEST_F(DictionServerTest, GoToAKey) {
    struct Case {
        const char *key;
        const char *rowOne;
    } cases[] = {
        {"TERM100", "TERM100"},  {"term050", "TERM050"},
        {"TERM1005", "TERM101"}, // between two terms: the next one
        {"ZZZ", "TERM150"},      // past the last term: the last term
        {"", "MULTI"},
    };
    for (const bool freeKey : {false, true}) {
        for (const Case &c : cases) {
            setUpView("T=", 5, 3, freeKey);
            InitDictionViewMy(view_);
            LocateDictionTermMy(view_, c.key);
            EXPECT_EQ(rowOne(), c.rowOne) << c.key << (freeKey ? " free key" : "");
        }
    }

    // The scroll bar's thumb at 34 ("A") shows the first term not less than "A".
    setUpView("T=", 5, 3, false);
    InitDictionViewMy(view_);
    LocateDictionTermMy(view_, "TERM120");
    const int position = ScrollDictionViewMy(view_, kGoTo, 34);
    EXPECT_EQ(rowOne(), "MULTI");
    EXPECT_EQ(position, view_.ScrollBar.Min);
}

TEST_F(DictionServerTest, MarksAndLookupValues) {
    setUpView("S=", 5, 3, false);
    TStringList marked;
    marked.Append("BETA");
    view_.MarkedTerms = &marked;
    view_.LookupOn = 1;
    view_.LookupList.Append("ALPHA");
    view_.LookupList.Append(Utf8ToAnsiText("Первый"));
    InitDictionViewMy(view_);
    EXPECT_EQ(grid_.Cells(0, 1), "");
    EXPECT_EQ(grid_.Cells(0, 2), "1");
    EXPECT_EQ(grid_.Cells(3, 1), QStringLiteral("Первый"));
    EXPECT_EQ(grid_.Cells(3, 2), "");

    // View C writes no marks.
    grid_ = TGridModel(4, 6);
    InitDictionViewAdv(view_);
    EXPECT_EQ(grid_.Cells(0, 2), "");
}

TEST_F(DictionServerTest, ViewCKeepsAWholeListInMemory) {
    setUpView("S=", 5, 3, true);
    InitDictionViewAdv(view_);
    ASSERT_EQ(view_.WholeList, 1);
    const int before = requests();
    LocateDictionTermAdv(view_, "ZZZ");
    EXPECT_EQ(rowOne(), "GAMMA");
    EXPECT_EQ(requests(), before);

    // Page down on a page whose last row shows the last term does nothing.
    setUpView("T=", 5, 3, false);
    InitDictionViewAdv(view_);
    LocateDictionTermAdv(view_, "TERM146");
    ASSERT_EQ(shownTerms().back(), "TERM150");
    ScrollDictionViewAdv(view_, kPageDown, 0);
    EXPECT_EQ(rowOne(), "TERM146");
    // View A's page down moves on to the last row's term.
    ScrollDictionViewMy(view_, kPageDown, 0);
    EXPECT_EQ(rowOne(), "TERM150");
}

// The value-choice window shows the counts in column 0: rows past the last
// term lose their counts with their terms.
TEST_F(DictionServerTest, ViewCEmptiesTheCountsOfRowsPastTheEnd) {
    setUpView("S=", 5, 3, true);
    view_.CountColumn = 0;
    InitDictionViewAdv(view_);
    ASSERT_FALSE(grid_.Cells(0, 2).isEmpty());
    LocateDictionTermAdv(view_, "ZZZ");
    EXPECT_EQ(grid_.Cells(1, 1).toStdString(), "GAMMA");
    for (int r = 2; r < grid_.RowCount(); ++r) {
        EXPECT_EQ(grid_.Cells(0, r).toStdString(), "") << r;
        EXPECT_EQ(grid_.Cells(1, r).toStdString(), "") << r;
    }
}

TEST_F(DictionServerTest, RecordRowsFromOneAndManyRecordTerms) {
    setUpView("T=", 5, 2, true);
    grid_ = TGridModel(2, 6);
    view_.Format = TableRowFormat({{"Title", "", "", "v200^a"}});
    TIntList marked;
    marked.Add(152);
    view_.MarkedRecords = &marked;
    InitDictionTableMy(view_);
    const std::vector<std::pair<int, QString>> firstPage{
        {151, "MULTI"}, {152, "MULTI"}, {153, "MULTI"}, {1, "TERM001"}, {2, "TERM002"}};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(grid_.Objects(0, r), firstPage[r - 1].first) << "row " << r;
        EXPECT_EQ(grid_.Cells(1, r), firstPage[r - 1].second) << "row " << r;
    }
    EXPECT_EQ(grid_.Cells(0, 2), "1");
    EXPECT_EQ(grid_.Cells(0, 1), "");
    EXPECT_FALSE(view_.PrevEnabled);

    // Line by line forward across portions: every record once, in order.
    std::vector<int> seen;
    for (int r = 1; r <= 5; ++r)
        seen.push_back(grid_.Objects(0, r));
    while (view_.NextEnabled && seen.size() < 200) {
        ScrollDictionTable(view_, kLineDown, 0);
        // The last step finds the end and moves no more.
        if (grid_.Objects(0, 5) != seen.back())
            seen.push_back(grid_.Objects(0, 5));
    }
    std::vector<int> expected{151, 152, 153};
    for (int mfn = 1; mfn <= kTerms; ++mfn)
        expected.push_back(mfn);
    EXPECT_EQ(seen, expected);

    // Back to the start, across the three records of one term.
    LocateDictionTableTerm(view_, "TERM003");
    ASSERT_EQ(grid_.Objects(0, 1), 3);
    for (const int mfn : {2, 1, 153, 152, 151}) {
        ScrollDictionTable(view_, kLineUp, 0);
        EXPECT_EQ(grid_.Objects(0, 1), mfn);
    }

    // Page down from the selected row: it becomes row 1.
    grid_.SetRow(4);
    ScrollDictionTable(view_, kPageDown, 0);
    EXPECT_EQ(grid_.Objects(0, 1), 1);
}

TEST_F(DictionServerTest, ATermWithMoreRecordsThanAPortion) {
    // Pages of two rows, portions of two records; MULTI has three.
    setUpView("T=", 2, 1, true);
    grid_ = TGridModel(2, 3);
    view_.Format = TableRowFormat({{"Title", "", "", "v200^a"}});
    InitDictionTableMy(view_);
    std::vector<int> seen{grid_.Objects(0, 1)};
    for (int i = 0; i < 4; ++i) {
        ScrollDictionTable(view_, kLineDown, 0);
        seen.push_back(grid_.Objects(0, 1));
    }
    EXPECT_EQ(seen, (std::vector<int>{151, 152, 153, 1, 2}));
}

TEST_F(DictionServerTest, ATermWithMorePostingsThanATermPortionShowsThemAll) {
    setUpView("T=", 5, 2, true);
    grid_ = TGridModel(2, 6);
    view_.Format = TableRowFormat({{"Title", "", "", "v200^a"}});
    view_.MaxTermPortion = 2; // MULTI has three records
    InitDictionTableMy(view_);
    EXPECT_EQ(grid_.Objects(0, 1), 151);
    EXPECT_EQ(grid_.Objects(0, 2), 152);
    EXPECT_EQ(grid_.Objects(0, 3), 153);
    EXPECT_EQ(grid_.Cells(1, 4), "TERM001");
}

TEST_F(DictionServerTest, TheWholeTableForASort) {
    setUpView("T=", 5, 2, true);
    grid_ = TGridModel(2, 6);
    view_.Format = TableRowFormat({{"Title", "", "", "v200^a"}});
    InitDictionTableMy(view_);
    // The hit count is below the number of rows: the read goes on to the end.
    ASSERT_TRUE(ReadWholeDictionTable(view_, 10));
    EXPECT_EQ(view_.RecordPortion.Count(), kTerms + 3);
}

TEST_F(DictionServerTest, AStoppedWholeReadLeavesTheTableAsItWas) {
    setUpView("T=", 5, 2, true);
    grid_ = TGridModel(2, 6);
    view_.Format = TableRowFormat({{"Title", "", "", "v200^a"}});
    InitDictionTableMy(view_);
    const auto lines = [this] {
        std::vector<std::string> out;
        for (const auto &line : view_.RecordPortion)
            out.push_back(line.text);
        return out;
    };
    const std::vector<std::string> before = lines();
    const int end = view_.EndOfList;
    std::vector<long long> steps;
    // Stopped at the second step: the rows read so far are dropped.
    EXPECT_FALSE(ReadWholeDictionTable(view_, 200, [&](long long done, long long total) {
        EXPECT_EQ(total, 200);
        steps.push_back(done);
        return steps.size() == 2;
    }));
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(view_.EndOfList, end);
    // Read to the end, the steps follow the rows read.
    steps.clear();
    ASSERT_TRUE(ReadWholeDictionTable(view_, 200, [&](long long done, long long) {
        steps.push_back(done);
        return false;
    }));
    EXPECT_EQ(view_.RecordPortion.Count(), kTerms + 3);
    ASSERT_FALSE(steps.empty());
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.back(), kTerms + 3);
}

namespace {

// A server answer of a dictionary request: "0", then the lines given.
PeerReply termAnswer(const PeerRequest &request, const QList<QByteArray> &lines) {
    QList<QByteArray> data{"0"};
    data.append(lines);
    return goodReply(request, data);
}

QByteArray termLine(int postings, int mfn, const QByteArray &term) {
    return QByteArray::number(postings) + "#" + QByteArray::number(mfn) + "#200#1#1\x1F\x1E" + term;
}

} // namespace

TEST_F(PeerWaitFormTest, ShortAndOddAnswersEndTheReadingWithWhatCame) {
    // A term line without its posting line, a line without "#", a term of the
    // prefix without records, then an empty portion in the middle.
    peer_.push([](const PeerRequest &r) {
        return termAnswer(r, {"1#T=AA", "T=AB", termLine(0, 3, "T=AC"), termLine(2, 4, "T=AD")});
    });
    peer_.push([](const PeerRequest &r) { return termAnswer(r, {}); });
    TStringList list;
    EXPECT_EQ(ReadDictionPortionMy("DB", "", "T=", list, true, 4), -1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "AA");
    EXPECT_EQ(list[1], "AD");
    EXPECT_EQ(list.Objects(1), 2);
    EXPECT_EQ(peer_.requests().size(), 2);
}

TEST_F(PeerWaitFormTest, ARowFormatThatFailsEndsTheTableReadOnce) {
    peer_.setFallback([](const PeerRequest &r) {
        if (r.lines.value(0) == "G")
            return goodReply(r, {"-1007"});
        return termAnswer(r, {termLine(1, 1, "T=A"), termLine(1, 2, "T=B"), termLine(1, 3, "T=C")});
    });
    TGridModel grid(2, 4);
    TDictionContext view;
    view.Grid = &grid;
    view.Database = "DB";
    view.Prefix = "T=";
    view.Format = "v200";
    view.FreeKey = 1;
    InitDictionTableMy(view);
    EXPECT_EQ(view.ErrorCode, -1007);
    EXPECT_TRUE(view.RecordPortion.IsEmpty());
    EXPECT_EQ(grid.Objects(0, 1), 0);
    int formats = 0;
    for (const PeerRequest &r : peer_.requests())
        formats += r.lines.value(0) == "G";
    EXPECT_EQ(formats, 1);
}

// A read the request layer refused because another window's request runs is
// no database error: the view says nothing of it, and a later read's failure
// is still said.
TEST_F(PeerWaitFormTest, AReadRefusedWhileAnotherRequestRunsIsNotReported) {
    peer_.setFallback([](const PeerRequest &r) {
        return termAnswer(r, {termLine(1, 1, "T=A"), termLine(1, 2, "T=B"), termLine(1, 3, "T=C")});
    });
    TGridModel grid(4, 3);
    TDictionContext view;
    view.Grid = &grid;
    view.Database = "DB";
    view.Prefix = "T=";
    view.FreeKey = 1;
    InitDictionViewMy(view);
    ASSERT_EQ(view.ErrorCode, 0);
    const QString lead = QStringLiteral("Ошибка при обращении к БД ");
    const TAnotherRequestRun waited = RunWhileAnotherRequestWaits(
        300, 10,
        [&] {
            LocateDictionTermMy(view, "Z");
            ReportDictionError(view, lead);
        },
        peer_.portText());
    EXPECT_TRUE(waited.running);
    EXPECT_EQ(waited.modals, 0);
    EXPECT_TRUE(msgbox::shown().isEmpty());
    peer_.setFallback([](const PeerRequest &r) { return goodReply(r, {"-140"}); });
    LocateDictionTermMy(view, "Y");
    ReportDictionError(view, lead);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown().first().text, lead + QStringLiteral("DB (-140)"));
}

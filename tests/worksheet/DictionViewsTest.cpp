// The library's dictionary views against the test server program, over a
// dictionary of the test's own: twelve terms of the prefix T= followed by
// terms of another prefix.
#include "worksheet/DictionViews.h"

#include "common/Codecs.h"
#include "main/GridAccess.h"
#include "server/Login.h"
#include "server/WaitForm.h"
#include "tests/main/MainWindowFixture.h"
#include "tests/server/TestServerProcess.h"

#include <gtest/gtest.h>

namespace {

QString dictionaryRecords() {
    QString out;
    for (int i = 1; i <= 12; ++i)
        out += QStringLiteral("MFN=%1\n200#^ATERM%2\n\n").arg(i).arg(i, 2, 10, QLatin1Char('0'));
    out += QStringLiteral("MFN=13\n300#AFTER\n\nMFN=14\n300#BEYOND\n\n");
    return out;
}

class LibraryDictionViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new SampleDataCopy;
        data_->writeFile("databases/DICT/index.keys", "T=  200  A  whole\nU=  300  -  whole\n");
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
        view_.Grid = &grid_;
        view_.Database = "DICT";
        view_.Prefix = "t=";
        view_.CountColumn = 1;
        view_.PagesPerPortion = 1;
    }
    void TearDown() override { WaitForm = nullptr; }

    QStringList column(int c) const {
        QStringList out;
        for (int r = 1; r < grid_.RowCount(); ++r)
            out << grid_.Cells(c, r);
        return out;
    }

    static SampleDataCopy *data_;
    static TestServerProcess *server_;
    std::unique_ptr<TWaitForm> window_;
    TGridModel grid_{4, 6};
    TDictionContext view_;
};

SampleDataCopy *LibraryDictionViewTest::data_ = nullptr;
TestServerProcess *LibraryDictionViewTest::server_ = nullptr;

} // namespace

TEST_F(LibraryDictionViewTest, PagesStopAtThePrefixAndLeftoverRowsAreEmptied) {
    InitDictionView(view_);
    EXPECT_EQ(column(2), (QStringList{"TERM01", "TERM02", "TERM03", "TERM04", "TERM05"}));
    EXPECT_EQ(column(1), (QStringList{"1", "1", "1", "1", "1"}));
    EXPECT_FALSE(view_.PrevEnabled);
    EXPECT_TRUE(view_.NextEnabled);

    // The last page: the terms of the other prefix never show, and the rows
    // below the last term are empty in every column.
    for (int r = 1; r < grid_.RowCount(); ++r)
        grid_.SetCell(0, r, QStringLiteral("x"));
    LocateDictionTerm(view_, "term10");
    EXPECT_EQ(column(2), (QStringList{"TERM10", "TERM11", "TERM12", "", ""}));
    EXPECT_EQ(column(1), (QStringList{"1", "1", "1", "", ""}));
    EXPECT_EQ(column(0), (QStringList{"x", "x", "x", "", ""}));
    EXPECT_FALSE(view_.NextEnabled);
    EXPECT_TRUE(view_.PrevEnabled);

    // A line up brings the term before; a page down from the first page
    // shows the old last row first.
    EXPECT_EQ(ScrollDictionView(view_, kLineUp, 7), 7);
    EXPECT_EQ(column(2).first(), QStringLiteral("TERM09"));
    InitDictionView(view_);
    ScrollDictionView(view_, kPageDown, 0);
    EXPECT_EQ(column(2).first(), QStringLiteral("TERM05"));
    ScrollDictionView(view_, kPageUp, 0);
    EXPECT_EQ(column(2).last(), QStringLiteral("TERM05"));

    // A start beyond the dictionary's last term shows that last term.
    LocateDictionTerm(view_, "ZZZ");
    EXPECT_EQ(column(2).first(), QStringLiteral("TERM12"));

    TStringList terms;
    EXPECT_EQ(ReadDictionPortion("DICT", "TERM11", "T=", terms, true, 5), -1);
    EXPECT_EQ(terms.Count(), 2);
}

TEST_F(LibraryDictionViewTest, FindTermInViewSelectsOnlyWithinThePage) {
    InitDictionView(view_);
    struct Case {
        const char *term;
        bool found;
        int row;
    } cases[] = {{"term03", true, 3},
                 {"TERM025", true, 3},
                 {"TERM05", true, 5},
                 {"TERM00", false, 0},
                 {"TERM06", false, 0}};
    for (const Case &c : cases) {
        grid_.SetRow(1);
        EXPECT_EQ(FindTermInView(view_, c.term), c.found) << c.term;
        if (c.found) {
            EXPECT_EQ(grid_.Row(), c.row) << c.term;
        }
    }
}

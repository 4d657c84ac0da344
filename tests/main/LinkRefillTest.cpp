// The link pane's refill against the test server program.
#include "LinkFixture.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "main/LinkTotals.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "tests/server/TestPeer.h"

#include <functional>

namespace {

// The left pane's disciplines linked to their textbooks in the catalogue.
class TextbookLinks : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        setting("SearchKO", "ItemNumb", "1");
        setting("SearchKO", "ItemName0", "Дисциплины");
        setting("SearchKO", "ItemPref0", "DISCN=");
        setting("SearchKO", "ItemSec991Cat0", "v3^0");
        setting("SearchKO", "ItemSecSchCat0", "'DISC=',v3^A");
        setting("SearchKO", "ItemSecNameCat0", "'Учебники: ',v3^A");
    }
};

} // namespace

TEST_F(TextbookLinks, DisciplineShowsItsTextbooksAsBriefList) {
    start();
    refillFor(QStringLiteral("Математический анализ"));
    EXPECT_EQ(view_.title, QStringLiteral("Учебники: Математический анализ"));
    EXPECT_EQ(state_.Link.KeyAnsi, Utf8ToAnsiText("Д01"));
    EXPECT_EQ(state_.Link.Query.Text(), "\"DISC=Математический анализ\"");
    EXPECT_EQ(state_.Link.HitCount, 4);
    EXPECT_FALSE(view_.tableMode);
    for (int row = 1; row <= 4; ++row) {
        EXPECT_FALSE(view_.brief.Cells(1, row).isEmpty()) << row;
        EXPECT_GT(view_.brief.Objects(0, row), 0) << row;
        EXPECT_EQ(view_.brief.Objects(1, row), row - 1);
    }
    EXPECT_TRUE(view_.brief.Cells(1, 5).isEmpty());
    // The hits come formatted with the key put into field 991 first.
    const QStringList searches = logged("K");
    ASSERT_EQ(searches.size(), 4);
    EXPECT_TRUE(searches[0].startsWith(
        QStringLiteral("VUZ | \"DISCN=Математический анализ\" | 1 | 1 | mfn")))
        << searches[0].toStdString();
    EXPECT_EQ(searches[1], QStringLiteral("KVCAT | \"DISC=МАТЕМАТИЧЕСКИЙ АНАЛИЗ\" | 0 | 0"));
    EXPECT_TRUE(searches[3].contains(QStringLiteral("| 14 | 1 | &unifor('+M")))
        << searches[3].toStdString();
    // No totals between a discipline and its textbooks.
    EXPECT_FALSE(view_.totalsShown);
}

TEST_F(TextbookLinks, AnAppliedRefinementHoldsForOneRefill) {
    start();
    // As the refine button leaves it: the refined query, the count answer as
    // the search pane's hits and the students condition.
    const TSearchQuery refinedQuery("\"DISC=Математический анализ\" * (\"FAK=ЭФ\")");
    TLinkPaneState &link = state_.Link;
    link.KeepRefinement = true;
    link.RefinementQuery = refinedQuery;
    state_.MarksArea.SearchHits.Append("0");
    state_.MarksArea.SearchHits.Append("3");
    state_.MarksArea.LinkFilterExpression = TSequentialCondition("v90^A: 'ЭФ'");

    refillFor(QStringLiteral("Математический анализ"));
    EXPECT_TRUE(view_.keptRefinement);
    EXPECT_EQ(link.Query.Text(), refinedQuery.Text());
    EXPECT_EQ(link.QueryCopy.Text(), refinedQuery.Text());
    EXPECT_EQ(link.HitCount, 3); // one of the four textbooks serves no ЭФ discipline
    EXPECT_FALSE(view_.brief.Cells(1, 3).isEmpty());
    EXPECT_TRUE(view_.brief.Cells(1, 4).isEmpty());
    EXPECT_EQ(view_.title, QStringLiteral("Учебники: Математический анализ"));
    EXPECT_EQ(state_.MarksArea.SearchHits.Join("|"), "0|3");
    EXPECT_EQ(state_.MarksArea.LinkFilterExpression.Text(), "v90^A: 'ЭФ'");
    EXPECT_FALSE(link.KeepRefinement);

    // The next refill is the term's own again and drops the refinement.
    refillFor(QStringLiteral("Математический анализ"));
    EXPECT_FALSE(view_.keptRefinement);
    EXPECT_EQ(link.Query.Text(), "\"DISC=Математический анализ\"");
    EXPECT_EQ(link.HitCount, 4);
    EXPECT_FALSE(view_.brief.Cells(1, 4).isEmpty());
    EXPECT_EQ(state_.MarksArea.LinkFilterExpression.Text(), "");
    EXPECT_EQ(link.RefinementQuery.Text(), "");
    ASSERT_GE(state_.MarksArea.SearchHits.Count(), 3); // the term's own search
    EXPECT_EQ(state_.MarksArea.SearchHits[1], "1");
}

TEST_F(TextbookLinks, TermsOfTheQueryAreQuotedAndTheKeyLosesItsApostrophes) {
    // The search format gives three terms, one framed in double quotes by the
    // format itself; the key holds apostrophes, which could not end the key
    // prefix's literal.
    setting("SearchKO", "ItemSecSchCat0", "'a'/'\"b x\"'/'c'/");
    setting("SearchKO", "ItemSec991Cat0", "\"O'Бр\"v3^0");
    start();
    refillFor(QStringLiteral("Математический анализ"));
    EXPECT_EQ(state_.Link.Query.Text(), "\"a\"+\"b x\"+\"c\"");
    EXPECT_EQ(state_.Link.KeyUtf8, "O'БрД01");
    EXPECT_EQ(state_.Link.KeyPrefix, Utf8ToAnsiText("&unifor('+MOБрД01'),"));
    EXPECT_EQ(logged("K").value(1).toStdString(), "KVCAT | \"A\"+\"B X\"+\"C\" | 0 | 0");
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

// The link query is the record set that the link pane's commands and batch
// jobs change: a term that cannot stand in it as it is is named, and the
// link database is not searched with an altered one.
TEST_F(TextbookLinks, ATermThatCannotStandInTheLinkQueryIsRefusedByName) {
    start();
    struct Case {
        const char *format;
        const char *named;
    };
    // A quote inside a term would have joined a term of its own ("+") to
    // the query; a trailing "$" would have made it a truncation.
    for (const Case c : {Case{"'a'/'b\"+\"x'/'c'/", "b\"+\"x"},
                         Case{"'DISC=',v3^A,'$'", "DISC=Математический анализ$"}}) {
        SCOPED_TRACE(c.format);
        state_.Views.Items.SearchFormats.Put(0, c.format);
        msgbox::resetForTest();
        refillFor(QStringLiteral("Математический анализ"));
        EXPECT_EQ(state_.Link.Query.Text(), "");
        EXPECT_EQ(state_.Link.HitCount, 0);
        EXPECT_TRUE(view_.brief.Cells(1, 1).isEmpty());
        ASSERT_EQ(msgbox::shown().size(), 1);
        EXPECT_TRUE(msgbox::shown()[0].text.contains(QString::fromUtf8(c.named)))
            << msgbox::shown()[0].text.toStdString();
    }
    // Only the selected term's own searches reached the server.
    for (const QString &search : logged("K"))
        EXPECT_TRUE(search.startsWith(QStringLiteral("VUZ | \"DISCN="))) << search.toStdString();
}

TEST_F(TextbookLinks, NoTermsOrNoRecordEndsTheRefillQuietly) {
    start();
    refillFor(QStringLiteral("Нет такой дисциплины"));
    EXPECT_EQ(state_.Link.HitCount, 0);
    EXPECT_TRUE(view_.brief.Cells(1, 1).isEmpty());
    EXPECT_EQ(view_.ended, 1);
    EXPECT_EQ(logged("K").size(), 1); // only the term's own search
}

// A format entry "@name" reads its file with ".pft" added where the name has
// no "." at all; a record that links to itself reads its brief format with
// ".pft" added unless the name already holds ".pft" or ".PFT".
TEST_F(TextbookLinks, FormatFileNamesGetPftByTheirRule) {
    data_.writeFile("databases/KVCAT/KV.BRIEF", "'dotted'\n");
    data_.writeFile("databases/KVCAT/KV.BRIEF.pft", "'named'\n");
    data_.writeFile("databases/KVCAT/kvbrief.pft", "'plain' /* a comment */\n");
    data_.writeFile("databases/KVCAT/kv.PFT", "'upper'\n");
    start();
    const struct {
        const char *entry;
        TPftExtension rule;
        const char *text;
    } cases[] = {
        {"@KV.BRIEF", TPftExtension::UnlessDotted, "'dotted'"},
        {"@KV.BRIEF", TPftExtension::UnlessNamed, "'named'"},
        {"@kvbrief", TPftExtension::UnlessDotted, "'plain' "},
        {"@kvbrief", TPftExtension::UnlessNamed, "'plain' "},
        {"@kv.PFT", TPftExtension::UnlessNamed, "'upper'"},
        {"v200", TPftExtension::UnlessNamed, "v200"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatEntryText(c.entry, "KVCAT", c.rule), c.text)
            << c.entry << " " << static_cast<int>(c.rule);
}

TEST_F(TextbookLinks, ContingentTableWithoutContingentsWarns) {
    // A discipline with contingent links (field 83) whose table search finds nothing.
    data_.writeFile("databases/KVCAT/Cont.wss", "1\nA\nКонтингент\n0\n\n0\n\n\n\n\nv68\n");
    setting("SearchKO", "ItemSecSchCat0", "'IDV=',v3^0");
    setting("SearchKO", "ItemSecTabCat0", "Cont");
    start();
    TStringList record;
    ASSERT_EQ(RequestReadRecord("VUZ", 3, false, record), 1);
    AddField(record, 83, 0, "^AФИТ");
    TStringList answer;
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, answer), 1);
    loadLinkTable("Cont");
    refillFor(QStringLiteral("Математический анализ"));
    EXPECT_TRUE(view_.tableMode);
    EXPECT_EQ(state_.Link.HitCount, 0);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text,
              QStringLiteral("Не созданы записи контингентов для дисциплины!"));
}

TEST_F(TextbookLinks, MissingTableWorksheetIsNamed) {
    setting("SearchKO", "ItemSecTabCat0", "NoSuch");
    start();
    refillFor(QStringLiteral("Математический анализ"));
    EXPECT_TRUE(view_.totalsShown);
    EXPECT_EQ(view_.totalsCaption, QStringLiteral("Не найден NOSUCH.WSS"));
}

namespace {

// The left pane's disciplines linked to their contingents, with the totals.
class ContingentLinks : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        setting("PRIVATE", "DBN", "KVCAT");
        setting("SearchKO", "ItemNumb", "1");
        setting("SearchKO", "ItemName0", "Дисциплины");
        setting("SearchKO", "ItemPref0", "DISCN=");
        setting("SearchKO", "ItemSec9910", "v3^0");
        setting("SearchKO", "ItemSecSch0", "'VDISC=',v3^0");
        setting("SearchKO", "ItemSecName0", "'Контингенты: ',v3^A");
        setting("SearchKO", "ItemSecSchVuz0", "'VDISC=',v3^0");
        setting("SearchKO", "ItemSecSchCat0", "'\"DISC=',v3^A,'\"'");
    }
};

} // namespace

TEST_F(ContingentLinks, DisciplineShowsItsContingentsWithBooksAndStudentsPerHalfYear) {
    start("VUZ", "VUZ");
    refillFor(QStringLiteral("Математический анализ"));
    EXPECT_EQ(view_.title, QStringLiteral("Контингенты: Математический анализ"));
    EXPECT_EQ(state_.Link.HitCount, 6);
    EXPECT_TRUE(view_.totalsShown);
    // Six first-semester contingents of 25, 22, 30, 27, 15 and 10 students
    // (one of a branch, one extramural); four textbooks.
    EXPECT_EQ(view_.totalsCaption.toStdString(),
              "Математический анализ:    ВСЕГО книг: 4   ВСЕГО студентов: 129 (ОС) / 0 (ВС)");

    state_.HalfYearCode = "9";
    ShowLinkTotals(state_, view_, 0, QStringLiteral("Математический анализ"));
    EXPECT_EQ(view_.totalsCaption.toStdString(),
              "Математический анализ:    ВСЕГО книг: 4   ВСЕГО студентов: 0 (ВС) / 129 (ОС)");
}

// A count the server refuses shows that it was not made, never 0: the
// contingent search or the count of a contingent's students (the students),
// or the format that gives the books' query (the books). A peer in front of
// the test server refuses that one kind of request.
TEST_F(ContingentLinks, ARefusedStudentCountShowsNotCountedWithTheServersCode) {
    start("VUZ", "VUZ");
    refillFor(QStringLiteral("Математический анализ"));
    struct Case {
        const char *name;
        std::function<bool(const PeerRequest &)> refused;
        const char *caption;
        const char16_t *toolTip;
    };
    const char *studentsNotCounted =
        "Математический анализ:    ВСЕГО книг: 4   ВСЕГО студентов: ? (ОС) / ? (ВС)";
    const Case cases[] = {
        {"the contingents' search",
         [](const PeerRequest &r) {
             return r.lines.value(0) == "K" && r.lines.value(10) == "VUZ" &&
                    r.lines.value(14) == "v68";
         },
         studentsNotCounted, u"Студенты (ОС) не подсчитаны: "},
        {"the count of a contingent's students",
         [](const PeerRequest &r) { return r.lines.value(0) == "G" && r.body.contains("DVUZ,|"); },
         studentsNotCounted, u"Студенты (ОС) не подсчитаны: "},
        {"the contingents' query format",
         [](const PeerRequest &r) {
             return r.lines.value(0) == "G" && r.body.contains("'VDISC=',v3^0");
         },
         studentsNotCounted, u"Студенты (ОС) не подсчитаны: формат ключа не выполнен"},
        {"the books' query format",
         [](const PeerRequest &r) {
             return r.lines.value(0) == "G" && r.body.contains("'\"DISC=',v3^A");
         },
         "Математический анализ:    ВСЕГО книг: ?   ВСЕГО студентов: 129 (ОС) / 0 (ВС)",
         u"Книги не подсчитаны: формат ключа не выполнен (код -1003)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestPeer peer;
        peer.forwardRefusing(server_->port(), c.refused);
        TStringList answer;
        ASSERT_EQ(ConnectToServer("127.0.0.1", peer.portText(), "K", "LIBRARIAN", "lib", answer),
                  1);
        ShowLinkTotals(state_, view_, 0, QStringLiteral("Математический анализ"));
        EXPECT_EQ(view_.totalsCaption.toStdString(), c.caption);
        const QString toolTip = QString::fromUtf16(c.toolTip);
        EXPECT_TRUE(view_.totalsToolTip.startsWith(toolTip)) << view_.totalsToolTip.toStdString();
        EXPECT_TRUE(view_.totalsToolTip.contains(u"-1003")) << view_.totalsToolTip.toStdString();
    }
}

TEST_F(ContingentLinks, BooksAreCountedInKvcatWhileNoPrivateDatabaseIsSet) {
    setting("PRIVATE", "DBN", "");
    start("VUZ", "VUZ");
    refillFor(QStringLiteral("Математический анализ"));
    EXPECT_TRUE(view_.totalsCaption.contains(QStringLiteral("ВСЕГО книг: 4 ")))
        << view_.totalsCaption.toStdString();
}

TEST_F(ContingentLinks, ReadersAreCountedByTheirSemestersWhenTheItemNamesThem) {
    data_.writeFile("databases/RDR/index.keys",
                    "V= 920 - whole\nVSPEC= 68 C whole\nSEM= 68 F whole\n");
    setting("SearchKO", "ItemSecSchRdr0", "'VSPEC=09.03.01'");
    start("VUZ", "VUZ");
    refillFor(QStringLiteral("Математический анализ"));
    const auto count = [](const TSearchQuery &semesters) {
        TStringList answer;
        RequestSearch("RDR", SearchTerm("VSPEC=", "09.03.01") * semesters.Grouped(), 0, 0, {},
                      answer);
        return QString::fromStdString(answer[1]);
    };
    const QString autumn = count(
        TSearchQuery("\"SEM=0\"+\"SEM=1\"+\"SEM=3\"+\"SEM=5\"+\"SEM=7\"+\"SEM=9\"+\"SEM=11\""));
    const QString spring =
        count(TSearchQuery("\"SEM=2\"+\"SEM=4\"+\"SEM=6\"+\"SEM=8\"+\"SEM=10\"+\"SEM=12\""));
    EXPECT_NE(autumn, QStringLiteral("0"));
    EXPECT_TRUE(view_.totalsCaption.endsWith(QStringLiteral("ВСЕГО студентов: ") + autumn +
                                             QStringLiteral(" (ОС) / ") + spring +
                                             QStringLiteral(" (ВС)")))
        << view_.totalsCaption.toStdString();
}

TEST(LinkTotalsCaption, HalfYearsInTheirOrderAndWhatWasNotCounted) {
    struct Case {
        TLinkTotals::TStudents students;
        const char *halfYear;
        bool springCounted;
        const char *expected;
    };
    const Case cases[] = {
        {TLinkTotals::Contingents, "0", true,
         "Д01:    ВСЕГО книг: 12   ВСЕГО студентов: 30 (ОС) / 25 (ВС)"},
        {TLinkTotals::Contingents, "9", true,
         "Д01:    ВСЕГО книг: 12   ВСЕГО студентов: 25 (ВС) / 30 (ОС)"},
        {TLinkTotals::Record, "9", true,
         "Д01:    ВСЕГО книг: 12   ВСЕГО студентов: 25 (ВС) / 30 (ОС)"},
        {TLinkTotals::Readers, "9", true,
         "Д01:    ВСЕГО книг: 12   ВСЕГО студентов: 30 (ОС) / 25 (ВС)"},
        {TLinkTotals::Contingents, "0", false,
         "Д01:    ВСЕГО книг: 12   ВСЕГО студентов: 30 (ОС) / ? (ВС)"},
    };
    for (const Case &c : cases) {
        TLinkTotals totals;
        totals.Students = c.students;
        totals.Books = {true, 12, {}};
        totals.Autumn = {true, 30, {}};
        totals.Spring = {c.springCounted, 25, c.springCounted ? "" : "-1003"};
        EXPECT_EQ(LinkTotalsCaption(QStringLiteral("Д01"), totals, c.halfYear),
                  QString::fromUtf8(c.expected));
    }
}

namespace {

// The left pane's disciplines shown as their own records in a link table
// built whole: the item has no search format.
class SelfLinkTable : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        data_.writeFile("databases/VUZ/Self.wss", "1\nA\nДисциплина\n0\n\n0\n\n\n\n\nv3^A\n");
        setting("DISPLAY", "WssDisplayPFT", "SELF.WSS");
        setting("SearchKO", "ItemNumb", "1");
        setting("SearchKO", "ItemName0", "Дисциплины");
        setting("SearchKO", "ItemPref0", "DISCN=");
        setting("SearchKO", "ItemSec9910", "v3^0");
        setting("SearchKO", "ItemSecName0", "'Дисциплина: ',v3^A");
        setting("SearchKO", "ItemSecTab0", "Self");
    }
};

} // namespace

// A row of the left record table shows that very record (its MFN), whatever
// its column 1 finds as a term; a row of the term list shows what its term
// finds.
TEST_F(SelfLinkTable, ShowsTheChosenTableRowsRecordOrTheTermsRecords) {
    start("VUZ", "VUZ");
    loadLinkTable("Self");
    struct Case {
        const char *name;
        bool leftTable;
        const char16_t *text; // column 1 of the table's row, column 2 of the term list's
        const char *searched; // the start of the table's searches, or none made
    };
    const Case cases[] = {
        {"record table row", true, u"Д01", nullptr},
        {"term list row", false, u"Математический анализ",
         "VUZ | \"DISCN=Математический анализ\" | "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TGridModel left(4, 3, 1);
        left.SetCell(c.leftTable ? 1 : 2, 1, QString::fromUtf16(c.text));
        left.SetObject(0, 1, c.leftTable ? 3 : 0);
        left.SetRow(1);
        FakeLinkView view; // as the selection leaves it: cleared
        const int searchesBefore = static_cast<int>(logged("K").size());
        FillLinkPane(state_, view, left, c.leftTable, 1, nullptr, "VUZ", 0);
        ASSERT_TRUE(state_.Link.SpecialTable);
        EXPECT_EQ(state_.Link.HitCount, 1);
        EXPECT_EQ(view.table.Cells(1, 1), QStringLiteral("Математический анализ"));
        EXPECT_EQ(view.table.Objects(0, 1), 3);
        EXPECT_TRUE(view.table.Cells(1, 2).isEmpty());
        // The table's own searches, with the row format after the key prefix.
        QStringList tableSearches;
        for (const QString &search : logged("K").mid(searchesBefore))
            if (search.contains(QStringLiteral("&unifor('+M")))
                tableSearches.append(search);
        EXPECT_EQ(!tableSearches.isEmpty(), c.searched != nullptr)
            << tableSearches.join(u'\n').toStdString();
        for (const QString &search : tableSearches)
            EXPECT_TRUE(c.searched && search.startsWith(QString::fromUtf8(c.searched)))
                << search.toStdString();
    }
}

// The record viewer's reading and paging against the test server program, and
// its link rules.
#include "common/LocalPaths.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/NavigatorCache.h"
#include "viewer/ViewerLinks.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Fixture that pairs the test server with one viewer engine; gtest builds a new fixture for each
// test, so every test opens engine_ afresh.
class RecordViewer : public ViewerServerTest {
protected:
    // The MFNs met paging forward from the start, then back to it.
    std::vector<int> pageThrough() {
        // The starting record is taken before any move, so with n records the list holds 2n-1
        // MFNs: the last record once (Previous leaves it), every other record twice, e.g. seven
        // MFNs give thirteen entries.
        std::vector<int> seen{engine_.Current().mfn};
        while (engine_.Next())
            seen.push_back(engine_.Current().mfn);
        while (engine_.Previous())
            seen.push_back(engine_.Current().mfn);
        return seen;
    }

    // The text of message 305 is handed to Open as its second argument, in the place where the
    // filter test passes a plain "Opt".
    static QString optimised() { return MessageTable().Message(305); }

    TRecordViewerEngine engine_;
};

TEST_F(RecordViewer, MfnListPagesAcrossPortionsBothWaysOnItsOwnCopy) {
    TViewerInput in = input(1);
    // Seven MFNs in a deliberately unsorted order, so the paging order can only come from the list
    // itself.
    in.Mfns = mfnList({7, 2, 5, 1, 9, 4, 3});
    ASSERT_EQ(engine_.Open(in, optimised()), 1);
    // The caller's list changes; the viewer pages the one it was given.
    in.Mfns = mfnList({40});
    EXPECT_EQ(engine_.Total(), 7);
    // The first portion is full, which shows the seven records span more than one portion.
    EXPECT_EQ(engine_.Portion().Count(), kPortion);
    EXPECT_FALSE(engine_.CanGoPrevious());

    // Counted from here so the requests made by Open itself are left out.
    const int before = queries();
    EXPECT_EQ(pageThrough(), (std::vector<int>{7, 2, 5, 1, 9, 4, 3, 4, 9, 1, 5, 2, 7}));
    // Portions 4-6 and 7 forward, 4-6 and 1-3 back: two requests each (the
    // parallel "(v691/)" portion of the catalogue).
    EXPECT_EQ(queries(), before + 8);
    // Position is 1-based over the whole list; Index is 0-based inside the current portion, so the
    // first record gives 1 and 0.
    EXPECT_EQ(engine_.Position(), 1);
    EXPECT_EQ(engine_.Index(), 0);

    // The parallel portion holds the same records' disciplines.
    ASSERT_EQ(engine_.Portion691().Count(), engine_.Portion().Count());
    // The object stored with entry 1 is 2, the second MFN of the list, so the parallel portion
    // keeps the list's order.
    EXPECT_EQ(engine_.Portion691().Objects(1), 2);
    // The line is decoded of its line-break marks and converted from UTF-8 before the text is
    // searched.
    EXPECT_NE(utf8ToWide(DecodeLineBreaks(engine_.Portion691()[1])).indexOf(u"ФИТ"), -1);

    // The default entry is the server's optimised display; the caption counts.
    EXPECT_EQ(engine_.FormatEntries().size(), 4);
    EXPECT_EQ(engine_.FormatName(), "");
    // The caption is built from the given prefix, the database, the total, the 1-based position
    // and the current MFN.
    EXPECT_EQ(engine_.Caption(QStringLiteral("Viewer")),
              QStringLiteral("Viewer.   БД: KVCAT.   всего - 7  Запись1   MFN=7"));
}

TEST_F(RecordViewer, OneRecordListNeitherGoesOnNorBack) {
    TViewerInput in = input(1);
    in.Mfns = mfnList({3});
    ASSERT_EQ(engine_.Open(in, optimised()), 1);
    EXPECT_FALSE(engine_.CanGoNext());
    EXPECT_FALSE(engine_.CanGoPrevious());
    // A refused step returns false and leaves the current record where it was.
    EXPECT_FALSE(engine_.Next());
    EXPECT_EQ(engine_.Current().mfn, 3);
}

TEST_F(RecordViewer, SearchResultPagesByHitsAndFormatChangesReadTheShownPortion) {
    TViewerInput in = input(2);
    in.Query = TSearchQuery("\"V=PAZK\"");
    ASSERT_EQ(engine_.Open(in, optimised()), 1);
    TStringList all;
    ASSERT_EQ(RequestSearch("KVCAT", in.Query, 0, 1, "", all), 1);
    EXPECT_EQ(engine_.Total(), StrToIntOrZero(all[1]));
    // More than one portion plus one record are needed for the forward loop below to cross into
    // the second portion.
    ASSERT_GT(engine_.Total(), kPortion + 1);

    for (int i = 0; i < kPortion + 1; ++i)
        ASSERT_TRUE(engine_.Next());
    // kPortion+1 steps from position 1 land on position kPortion+2, the second record of the
    // second portion: with portions of three, position 5 and index 1.
    EXPECT_EQ(engine_.Position(), kPortion + 2);
    EXPECT_EQ(engine_.Index(), 1);
    const int shown = engine_.Current().mfn;

    // Another format: the shown record's portion again, the same record.
    ASSERT_TRUE(engine_.ChooseFormat(1));
    EXPECT_EQ(engine_.FormatName(), "RTFW");
    EXPECT_EQ(engine_.Current().mfn, shown);
    // Entry 1 yields RTF text, unlike the HTML of entry 0.
    EXPECT_EQ(engine_.Current().text.substr(0, 6), "{\\rtf1");
    ASSERT_TRUE(engine_.ChooseFormat(0));
    EXPECT_NE(engine_.Current().text.find("<h3>"), std::string::npos);
    // Back to the last entry: the optimised display ("@") again.
    ASSERT_TRUE(engine_.ChooseFormat(3));
    EXPECT_EQ(engine_.FormatName(), "");
    EXPECT_EQ(engine_.Current().text.find("<h3>"), std::string::npos);
    EXPECT_FALSE(engine_.Current().text.empty());

    // Back across the boundary: the last record of the portion before.
    ASSERT_TRUE(engine_.Previous());
    // Two steps back from position kPortion+2 cross back into the first portion and land on its
    // last record.
    ASSERT_TRUE(engine_.Previous());
    EXPECT_EQ(engine_.Position(), kPortion);
    EXPECT_EQ(engine_.Index(), kPortion - 1);
    // Hits start at object 2 of the search list, so the kPortion-th hit sits at object
    // 2+kPortion-1.
    EXPECT_EQ(engine_.Current().mfn, all.Objects(2 + kPortion - 1));
}

// Links over several databases: a format change counts from the next record.
TEST_F(RecordViewer, LinkRecordsOfSeveralDatabasesTakeANewFormatFromTheNextRecord) {
    TViewerInput in = input(3);
    for (const auto &[mfn, database] : std::vector<std::pair<std::string, std::string>>{
             {"1", "KVCAT"}, {"2", "VUZ"}, {"3", "KVCAT"}}) {
        // The MFN and database lists are filled in step; entry i of one belongs to entry i of the
        // other.
        in.EditMfns.Append(mfn);
        in.EditDatabases.Append(database);
    }
    ASSERT_EQ(engine_.Open(in, optimised()), 1);
    EXPECT_EQ(engine_.Total(), 3);
    // One line in the parallel portion for the single KVCAT record shown.
    EXPECT_EQ(engine_.Portion691().Count(), 1);
    const std::string first = engine_.Current().text;

    // On link records the format cannot change on the shown record: the call fails and the text
    // stays as it was, yet format 0 shows on the next KVCAT record.
    EXPECT_FALSE(engine_.ChooseFormat(0));
    EXPECT_EQ(engine_.Current().text, first);
    ASSERT_TRUE(engine_.Next());
    EXPECT_EQ(engine_.CurrentDatabase(), "VUZ");
    EXPECT_EQ(engine_.Portion691().Count(), 0) << "the university database has no 691 portion";
    ASSERT_TRUE(engine_.Next());
    EXPECT_EQ(engine_.Current().mfn, 3);
    EXPECT_NE(engine_.Current().text.find("<h3>"), std::string::npos);
    EXPECT_FALSE(engine_.CanGoNext());
    ASSERT_TRUE(engine_.Previous());
    EXPECT_EQ(engine_.Current().mfn, 2);
    // The caption follows the database of the current record, not the one the viewer was opened
    // on.
    EXPECT_NE(engine_.Caption(QStringLiteral("V")).indexOf(u"БД: VUZ"), -1);
}

TEST_F(RecordViewer, ClientRecordIsFormattedOnTheClient) {
    TViewerInput in = input(0);
    // A record built only on the client has no MFN, so the viewer reports MFN 0.
    InitNewRecord(in.Record);
    AddField(in.Record, 200, 0, "^AНовый учебник^Eпособие");
    AddField(in.Record, 700, 0, "^AПетров^BИ. И.");
    // The named local format decides the first text; choosing entry 0 then gives the HTML with the
    // title as a heading.
    in.LocalFormat = "brief";
    ASSERT_EQ(engine_.Open(in, optimised()), 1);
    EXPECT_EQ(engine_.Total(), 1);
    EXPECT_EQ(engine_.Current().mfn, 0);
    EXPECT_NE(engine_.Current().text.find("Петров И. И. Новый учебник"), std::string::npos)
        << engine_.Current().text;
    ASSERT_TRUE(engine_.ChooseFormat(0));
    EXPECT_NE(engine_.Current().text.find("<h3>Новый учебник</h3>"), std::string::npos);
    EXPECT_FALSE(engine_.CanGoNext());
}

TEST_F(RecordViewer, DeletedRecordKeepsItsNegativeMfnAndAnaloguesAreListed) {
    // writeRecord returns the new record's MFN; the record carrying field 903 is the target that
    // field 699 of the next record points to.
    const int base =
        writeRecord("KVCAT", {{920, "PAZK"}, {200, "^AАналог для просмотра"}, {903, "ТЕСТ/АНА-1"}});
    const int withAnalogue = writeRecord(
        "KVCAT", {{920, "PAZK"}, {200, "^AОсновной учебник"}, {699, "^U1^WТЕСТ/АНА-1"}});
    // The last argument writes the record as deleted.
    const int deleted = writeRecord("KVCAT", {{920, "PAZK"}, {200, "^AУдалён"}}, true);
    ASSERT_GT(deleted, 0);

    TViewerInput in = input(1);
    in.Mfns = mfnList({withAnalogue, deleted, 1});
    ASSERT_EQ(engine_.Open(in, optimised()), 1);
    ASSERT_TRUE(engine_.Next());
    // A deleted record is shown with its MFN negated, while the caption still prints the positive
    // number.
    EXPECT_EQ(engine_.Current().mfn, -deleted);
    EXPECT_NE(engine_.Caption(QString()).indexOf(QStringLiteral("MFN=%1").arg(deleted)), -1);

    const QString analogues = engine_.AnalogueList(withAnalogue, "KVCAT");
    // Each analogue is listed as a numbered bold entry after a line break.
    EXPECT_TRUE(analogues.startsWith(u"<br><b> 1.  </b> ")) << analogues.toStdString();
    EXPECT_NE(analogues.indexOf(u"Аналог для просмотра"), -1);
    // A record without field 699 has no analogues, so the list is an empty string.
    EXPECT_TRUE(engine_.AnalogueList(base, "KVCAT").isEmpty());
}

// The filter goes with the search as its sequential condition.
class RecordViewerFilter : public PeerWaitFormTest {};

TEST_F(RecordViewerFilter, SearchWithFilterSendsItAsTheSequentialCondition) {
    // Empty workstation settings, so only the input below shapes the request.
    WorkstationIni().SetStrings({});
    peer_.setFallback([](const PeerRequest &r) {
        // Any request gets a reply whose second line is the hit count and whose later lines are
        // MFN#text records.
        return goodReply(r, {"0", "12", "5#<p>five</p>", "6#<p>six</p>"});
    });
    // A bare input rather than the fixture's, so every field sent is set here.
    TViewerInput in;
    in.ViewMode = 2;
    in.Database = "VUZ";
    in.Query = TSearchQuery("\"DISC=$\"");
    in.Filter = TSequentialCondition("if v920='DISC' then '1' fi");
    TRecordViewerEngine engine;
    ASSERT_EQ(engine.Open(in, QStringLiteral("Opt")), 1);
    const QList<PeerRequest> requests = peer_.requests();
    ASSERT_EQ(requests.size(), 1) << "no 691 portion for the university database";
    const QList<QByteArray> &lines = requests[0].lines;
    // The request ends with the database, the query, four fixed values around "@", and finally the
    // filter text.
    EXPECT_EQ(lines.mid(lines.size() - 8).join('|').toStdString(),
              "VUZ|\"DISC=$\"|10|1|@|0|0|if v920='DISC' then '1' fi");
    EXPECT_EQ(engine.Total(), 12);
    // Total and the first MFN come straight from the canned reply's count and first record line.
    EXPECT_EQ(engine.Current().mfn, 5);
}

TEST(ViewerLinks, EveryNavigationOfTheViewerIsRouted) {
    using K = TViewerNavigation;
    const struct {
        const char *address;
        bool newWindow;
        TViewerNavigation::Kind kind;
        const char *text;
    } cases[] = {
        {"KVORNFILE:/tmp/@KVORN_10_KVCAT_a.pdf", false, K::ShowFile, "/tmp/@KVORN_10_KVCAT_a.pdf"},
        {"kvornfile:/tmp/@KVORN_10_KVCAT_a%20b.pdf", true, K::OpenDesktop,
         "file:///tmp/@KVORN_10_KVCAT_a b.pdf"},
        {"about:blank#", false, K::Cancel, ""},
        {"https://library.example/book", false, K::OpenDesktop, "https://library.example/book"},
        {"KVORN:5,,KVCAT,weblist", false, K::OpenNavigator, "KVORN:5,,KVCAT,weblist"},
        {"KVORN:1,,KVCAT,webfull?X=1", false, K::OpenNavigator, "KVORN:1,,KVCAT,webfull?X=1"},
        {"KVORN:1,KVCAT,,A=%D0%A4", false, K::RichLink, "\"1,KVCAT,,A=Ф\""},
        {"kvorn:x,1", false, K::RichLink, "\"x,1\""},
        {"KVORN:3,7,KVCAT,a.gif", false, K::Cancel, ""},
    };
    // A shown file is compared by its local path, every other route by the address it carries.
    for (const auto &c : cases) {
        const TViewerNavigation route = RouteViewerNavigation(c.address, c.newWindow);
        EXPECT_EQ(route.kind, c.kind) << c.address;
        const std::string text =
            route.kind == K::ShowFile ? route.path.toStdString() : route.address;
        EXPECT_EQ(text, c.text) << c.address;
    }

    // The second viewer: ordinary addresses load inside unless they open in a new window.
    EXPECT_EQ(RouteSecondViewerNavigation("https://library.example/", false).kind, K::Load);
    EXPECT_EQ(RouteSecondViewerNavigation("https://library.example/", true).kind, K::OpenDesktop);
    EXPECT_EQ(RouteSecondViewerNavigation("KVORN:1,KVCAT,,A=X", false).kind, K::Cancel);
    EXPECT_EQ(RouteSecondViewerNavigation("KVORN:3,12,KVCAT,1", false).kind, K::Load);
}

TEST(ViewerLinks, RichLinksAreTakenApart) {
    const struct {
        const char *link;
        int type;
        const char *database;
        bool hasFormat;
        const char *format;
        const char *argument;
    } cases[] = {
        {"\"1,KVCAT,fullw,A=ФОМИН\"shown", 1, "KVCAT", true, "FULLW", "A=ФОМИН"},
        {"\"1,KVCAT,A=ФОМИН\"", 1, "KVCAT", false, "", "A=ФОМИН"},
        {"'1,@315,KVCAT,,A=X'", 1, "KVCAT", true, "", "A=X"},
        // One comma after the type is dropped: an empty database takes two.
        {"#2,,,BRIEF,\"K=A\" * \"K=B\"#", 2, "", true, "BRIEF", "\"K=A\" * \"K=B\""},
        {"\"2,,KVCAT,\"K=A\"\"", 2, "KVCAT", false, "", ""},
        {"\"x,docs/a.pdf\"", 0, "", false, "", ""},
    };
    for (const auto &c : cases) {
        TRichLink link;
        // Every case must parse; the cases show that quotes, apostrophes or hashes may enclose the
        // link, that text after the closing mark is ignored and that the format is upper-cased.
        ASSERT_TRUE(ParseRichLink(c.link, link)) << c.link;
        EXPECT_EQ(link.type, c.type) << c.link;
        EXPECT_EQ(link.database, c.database) << c.link;
        EXPECT_EQ(link.hasFormat, c.hasFormat) << c.link;
        EXPECT_EQ(link.format, c.format) << c.link;
        EXPECT_EQ(link.argument, c.argument) << c.link;
    }
    TRichLink link;
    // An empty link and a link with no comma both fail to parse.
    EXPECT_FALSE(ParseRichLink("", link));
    EXPECT_FALSE(ParseRichLink("\"no comma\"", link));
}

TEST_F(RecordViewer, RichLinksFindRecordsOnlyInKnownDatabases) {
    TRichLink link;
    ASSERT_TRUE(ParseRichLink("\"1,KVCAT,FULLW,A=ФОМИН\"", link));
    TStringList databases;
    databases.Append("KVCAT");
    const int portion = settings_.Int(Key("MaxSchPortion"));
    // The link's own database is in the known list, so it is searched even though the viewer's
    // database is VUZ.
    TRichLinkRecords records = FollowRichLink(link, "VUZ", databases, portion);
    ASSERT_EQ(records.kind, TRichLinkRecords::Records);
    EXPECT_EQ(records.database, "KVCAT");
    ASSERT_GE(StrToIntOrZero(records.mfns[0]), 1);
    // The first line holds the hit count and is followed by exactly that many MFN lines.
    EXPECT_EQ(records.mfns.Count(), StrToIntOrZero(records.mfns[0]) + 1);
    EXPECT_EQ(records.mfns[1], "1");

    ASSERT_TRUE(ParseRichLink("\"1,,,A=НИКТО\"", link));
    // With no database in the link the viewer's KVCAT is searched, and an unmatched author yields
    // NoRecords.
    EXPECT_EQ(FollowRichLink(link, "KVCAT", databases, portion).kind, TRichLinkRecords::NoRecords);
    ASSERT_TRUE(ParseRichLink("\"2,VUZ,\"V=DISC\"\"", link));
    // VUZ is not in the known list, so no search is made.
    EXPECT_EQ(FollowRichLink(link, "KVCAT", databases, portion).kind,
              TRichLinkRecords::UnknownDatabase);
    ASSERT_TRUE(ParseRichLink("#2,,,\"V=PAZK\"#", link));
    records = FollowRichLink(link, "KVCAT", databases, portion);
    ASSERT_EQ(records.kind, TRichLinkRecords::Records);
    EXPECT_GT(StrToIntOrZero(records.mfns[0]), 3);
    EXPECT_EQ(records.mfns[1], "1");
}

TEST_F(RecordViewer, CachedServerFilesAndPagesOfTheViewer) {
    // Command 3 caches a server file under the navigator's name, once.
    const QString path = ViewerCachedFile("3,10,KVCAT,logo.gif");
    // The file is stored under the same cache name the navigator uses for server files.
    EXPECT_EQ(path, CacheFilePath(ServerFileCacheName("10", "KVCAT", "logo.gif")));
    EXPECT_TRUE(QFile::exists(path));
    const int before = queries();
    EXPECT_EQ(ViewerCachedFile("3,10,KVCAT,logo.gif"), path);
    // The second call finds the cached file and asks the server nothing.
    EXPECT_EQ(queries(), before);
    EXPECT_TRUE(ViewerCachedFile("3,10,KVCAT,absent.gif").isEmpty());
    // A file the server lacks gives an empty path and leaves no cache file behind.
    EXPECT_FALSE(QFile::exists(CacheFilePath(ServerFileCacheName("10", "KVCAT", "absent.gif"))));

    // The viewer's pages: no running numbers, barcodes of type 3 unless set.
    TViewerInput in = input(1);
    in.Mfns = mfnList({1});
    ASSERT_EQ(engine_.Open(in, optimised()), 1);
    const TRenderContext context = engine_.RenderContext();
    // Barcode type 3 is the default when the settings give none.
    EXPECT_EQ(context.barcodeType, 3);
    // The KVORN tag is dropped, and the image address becomes the cache path built from the open
    // viewer's database with the file name upper-cased.
    EXPECT_EQ(PostProcessNavigatorHtml(
                  QStringLiteral("<p><KVORN TYPE=\"0\"></KVORN>. <img src=\"KVORN:10,,logo.gif\">"),
                  context),
              QStringLiteral("<p>. <img src=\"%1\">")
                  .arg(CacheFilePath(ServerFileCacheName("10", "KVCAT", "LOGO.GIF"))));
}

TEST(ViewerLinks, DesktopOpensWebAddressesAndDocumentsOnly) {
    QTemporaryDir folder;
    // Writes the bytes to a file in the temporary folder and returns its file URL.
    const auto file = [&](const char *name, const QByteArray &bytes) {
        QFile out(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return QUrl::fromLocalFile(out.fileName());
    };
    EXPECT_TRUE(MayOpenWithDesktop(QUrl(QStringLiteral("https://library.example/a"))));
    EXPECT_TRUE(MayOpenWithDesktop(QUrl(QStringLiteral("http://library.example"))));
    // Only http and https addresses are passed to the desktop; other schemes are refused.
    EXPECT_FALSE(MayOpenWithDesktop(QUrl(QStringLiteral("ftp://library.example/a"))));
    EXPECT_FALSE(MayOpenWithDesktop(QUrl(QStringLiteral("mailto:a@b.c"))));
    EXPECT_TRUE(MayOpenWithDesktop(file("book.pdf", "%PDF-1.4\n%%EOF\n")));
    EXPECT_TRUE(MayOpenWithDesktop(file("list.txt", "plain text")));
    // Local files are judged by their contents as well as their names: scripts, desktop entries
    // and executables are refused.
    EXPECT_FALSE(MayOpenWithDesktop(file("run.sh", "#!/bin/sh\necho x\n")));
    EXPECT_FALSE(MayOpenWithDesktop(file("start.desktop", "[Desktop Entry]\nExec=x\n")));
    EXPECT_FALSE(MayOpenWithDesktop(file("book.exe", "MZ\x90")));
    // A script named as a document stays closed.
    EXPECT_FALSE(MayOpenWithDesktop(file("report.pdf", "#!/bin/sh\nrm -rf ~\n")));
    // A file that does not exist is refused.
    EXPECT_FALSE(MayOpenWithDesktop(QUrl::fromLocalFile(folder.filePath("absent.pdf"))));
    EXPECT_EQ(DesktopAddress(QStringLiteral("c:\\docs\\a.pdf")),
              QUrl::fromLocalFile(LocalPathFromSetting(QStringLiteral("c:\\docs\\a.pdf"))));
    EXPECT_EQ(DesktopAddress(QStringLiteral("https://x.example/")).scheme(), u"https");
}

} // namespace

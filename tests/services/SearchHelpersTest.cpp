// The search and record helpers of the main window.
#include "services/SearchHelpers.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "tests/services/ServicesPeer.h"
#include "tests/services/ServicesServer.h"

#include <QDir>
#include <map>

namespace {

// Answers "K" for databases with the given numbers of hits: the count line,
// then for each hit from the first asked "MFN#text" (count 0 and first 0: no
// hit lines; count 0 from a first hit: every hit from there).
PeerScript searchPeer(std::map<QByteArray, int> totals) {
    return [totals](const PeerRequest &request) {
        const QList<QByteArray> params = request.lines.mid(10);
        const auto found = totals.find(params.value(0));
        const int total = found == totals.end() ? 0 : found->second;
        const int count = params.value(2).toInt();
        const int first = params.value(3).toInt();
        QList<QByteArray> lines = {"0", QByteArray::number(total)};
        if (first > 0) {
            const int last = count > 0 ? std::min(total, first + count - 1) : total;
            for (int mfn = first; mfn <= last; ++mfn)
                lines << QByteArray::number(mfn) +
                             (params.value(4).isEmpty() ? "" : "#hit " + QByteArray::number(mfn));
        }
        return goodReply(request, lines);
    };
}

PeerScript errorPeer(const QByteArray &code) {
    return [code](const PeerRequest &r) { return goodReply(r, {code}); };
}

class SearchHelpersPeer : public ServicesPeerTest {};

TStringList listOf(std::initializer_list<const char *> lines) {
    TStringList list;
    for (const char *line : lines)
        list.Append(line);
    return list;
}

} // namespace

TEST_F(SearchHelpersPeer, AllPortionsAreReadAfterTheCount) {
    struct Case {
        const char *name;
        int total, portion, first;
        std::vector<std::string> requests;
        int lines;
    };
    const std::vector<Case> cases = {
        {"25 in portions of 10",
         25,
         10,
         1,
         {"K|DB|Q|0|0|F", "K|DB|Q|10|1|F", "K|DB|Q|10|11|F", "K|DB|Q|10|21|F"},
         25},
        // The third pass would start beyond the last hit.
        {"20 in portions of 10",
         20,
         10,
         1,
         {"K|DB|Q|0|0|F", "K|DB|Q|10|1|F", "K|DB|Q|10|11|F"},
         20},
        {"portion size 0: all at once", 25, 0, 1, {"K|DB|Q|0|0|F", "K|DB|Q|0|1|F"}, 25},
        {"from hit 5", 8, 10, 5, {"K|DB|Q|0|0|F", "K|DB|Q|10|5|F"}, 4},
        {"nothing found", 0, 10, 1, {"K|DB|Q|0|0|F"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peer_.setFallback(searchPeer({{"DB", c.total}}));
        const qsizetype before = peer_.requests().size();
        TStringList hits;
        hits.Append("old");
        EXPECT_EQ(SearchAllPortions("DB", TSearchQuery("Q"), c.portion, c.first, "F", hits),
                  c.lines);
        const std::vector<std::string> all = sent();
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.requests);
        if (c.lines == 0) {
            EXPECT_TRUE(hits.IsEmpty());
            continue;
        }
        ASSERT_EQ(hits.Count(), c.lines + 2);
        EXPECT_EQ(hits[0], "0");
        EXPECT_EQ(hits[1], std::to_string(c.lines));
        EXPECT_EQ(hits[2], "hit " + std::to_string(c.first));
        EXPECT_EQ(hits.Objects(2), c.first);
        EXPECT_EQ(hits.Objects(hits.Count() - 1), c.first + c.lines - 1);
    }
}

TEST_F(SearchHelpersPeer, AFailedPortionIsReportedAndWhatWasReadIsKept) {
    peer_.setFallback(searchPeer({{"DB", 25}}));
    // The count and the first portion are answered, the second fails.
    peer_.push(searchPeer({{"DB", 25}}));
    peer_.push(searchPeer({{"DB", 25}}));
    peer_.push(errorPeer("-140"));
    TStringList hits;
    EXPECT_EQ(SearchAllPortions("DB", TSearchQuery("Q"), 10, 1, "", hits), kSearchFailed);
    // No pass after the failure.
    EXPECT_EQ(sent(), (std::vector<std::string>{"K|DB|Q|0|0|", "K|DB|Q|10|1|", "K|DB|Q|10|11|"}));
    ASSERT_EQ(hits.Count(), 12);
    EXPECT_EQ(hits[1], "10");
    // Without a format the server sends MFNs alone: empty texts.
    EXPECT_EQ(hits[2], "");
    EXPECT_EQ(hits.Objects(11), 10);

    // A count the server refuses: failed, nothing read.
    peer_.push(errorPeer("-140"));
    hits.Append("old");
    EXPECT_EQ(SearchAllPortions("DB", TSearchQuery("Q"), 10, 1, "", hits), kSearchFailed);
    EXPECT_TRUE(hits.IsEmpty());
}

TEST_F(SearchHelpersPeer, SearchOverSeveralDatabases) {
    peer_.setFallback(searchPeer({{"ONE", 3}, {"TWO", 2}, {"ZERO", 0}, {"FOUR", 4}}));
    TStringList hits;
    TStringList databases;
    EXPECT_EQ(
        SearchInDatabases(listOf({"ONE", "TWO"}), TSearchQuery("Q"), 10, 1, "F", hits, databases),
        0);
    ASSERT_EQ(hits.Count(), 7);
    EXPECT_EQ(hits[1], "5");
    EXPECT_EQ(databases.Count(), 7);
    EXPECT_EQ(databases.Join(","), "0,5,ONE,ONE,ONE,TWO,TWO");
    const RecDbnMfn fifth = HitDatabase(hits, databases, 5);
    EXPECT_EQ(fifth.database, "TWO");
    EXPECT_EQ(fifth.mfn, 1);
    EXPECT_EQ(hits[5], "hit 1");

    // Counting only: the totals are added up, no hit lines.
    EXPECT_EQ(
        SearchInDatabases(listOf({"FOUR", "ZERO"}), TSearchQuery("Q"), 0, 0, "", hits, databases),
        0);
    EXPECT_EQ(hits.Join(","), "0,4");
    EXPECT_EQ(databases.Join(","), "0,4");

    // Nothing found, and a database whose search fails adds nothing.
    peer_.push(errorPeer("-140"));
    EXPECT_EQ(
        SearchInDatabases(listOf({"ONE", "ZERO"}), TSearchQuery("Q"), 10, 1, "", hits, databases),
        -1);
    EXPECT_TRUE(hits.IsEmpty());
    EXPECT_TRUE(databases.IsEmpty());
}

using SearchHelpersServer = ServicesServerTest;

TEST_F(SearchHelpersServer, PortionsAndDatabasesAgainstTheTestServer) {
    // The university database holds 23 discipline records.
    const TSearchQuery query = SearchTerm("V=", "DISC");
    TStringList whole;
    EXPECT_EQ(SearchAllPortions("VUZ", query, 0, 1, "", whole), 23);
    int before = queries();
    TStringList hits;
    EXPECT_EQ(SearchAllPortions("VUZ", query, 7, 1, "", hits), 23);
    EXPECT_EQ(queries(), before + 5); // the count and four portions
    EXPECT_EQ(hits, whole);
    EXPECT_EQ(hits[1], "23");
    EXPECT_GT(hits.Objects(23), hits.Objects(2));

    // A query the server cannot read fails.
    EXPECT_EQ(SearchAllPortions("VUZ", TSearchQuery("(\"V=DISC\""), 7, 1, "", hits), kSearchFailed);

    TStringList databases;
    EXPECT_EQ(SearchInDatabases(listOf({"KVCAT", "VUZ"}), query, 0, 1, "", hits, databases), 0);
    EXPECT_EQ(hits.Count(), 25);
    EXPECT_EQ(databases[2], "VUZ");
    EXPECT_EQ(HitDatabase(hits, databases, 23).mfn, whole.Objects(23));
}

TEST(SearchHelpers, HalfYearCodeAroundItsBounds) {
    struct Case {
        const char *datFinOs;
        QDate day;
        const char *code;
    };
    const std::vector<Case> cases = {
        {"20270131", QDate(2027, 1, 31), "0"}, {"20270131", QDate(2027, 2, 1), "9"},
        {"20270131", QDate(2026, 12, 1), "0"}, {"", QDate(2026, 9, 1), "0"},
        {"", QDate(2026, 8, 31), "9"},         {"", QDate(2026, 12, 31), "0"},
        {"", QDate(2027, 1, 1), "9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.datFinOs) + " " + c.day.toString().toStdString());
        TStringList ini;
        ini.Append("[PRIVATE]");
        ini.Append(std::string("DatFinOs=") + c.datFinOs);
        WorkstationIni().SetStrings(ini);
        EXPECT_EQ(GetHalfYearCode(c.day), c.code);
    }
    WorkstationIni().SetStrings(TStringList());
}

// The half-year code, not the month, decides: a spring code in December
// (a passed DatFinOs) and an autumn code in January (an autumn extended by it).
TEST(SearchHelpers, AcademicYearsFollowTheHalfYear) {
    EXPECT_EQ(AcademicYears(QDate(2026, 10, 1), "0"), "2026/2027");
    EXPECT_EQ(AcademicYears(QDate(2026, 3, 1), "1"), "2025/2026");
    EXPECT_EQ(AcademicYears(QDate(2026, 12, 15), "9"), "2025/2026");
    EXPECT_EQ(AcademicYears(QDate(2027, 1, 15), "0"), "2027/2028");
}

TEST(SearchHelpers, TaskParameters) {
    TTaskParams p = ParseTaskParams("TASK=Link%DBN=X%");
    EXPECT_EQ(p.Task, "Link");
    EXPECT_EQ(p.Dbn, "X");
    EXPECT_EQ(p.Query + p.V991 + p.Mfn, "");
    EXPECT_FALSE(p.Ambiguous);

    // Any order, a value running to the end, case counts: "task=" names no
    // parameter, so the "%" before it was part of the value.
    p = ParseTaskParams("MFN=12%QUERY=K=A$%V991=^a1^b2%task=no%TASK=T");
    EXPECT_EQ(p.Task, "T");
    EXPECT_EQ(p.Query, "K=A$");
    EXPECT_EQ(p.V991, "^a1^b2%task=no");
    EXPECT_EQ(p.Mfn, "12");

    // A name counts only at the start of its own part.
    p = ParseTaskParams("TASK=T%V991=^AxMFN=7%QUERY=\"K=50%\"%");
    EXPECT_EQ(p.V991, "^AxMFN=7");
    EXPECT_EQ(p.Mfn, "");
    EXPECT_EQ(p.Query, "\"K=50%\"");
    EXPECT_FALSE(p.Ambiguous);
    EXPECT_EQ(ParseTaskParams("QUERY=50%%").Query, "50%");

    // A value holding "%" and a name cannot be told from the line's own.
    for (const char *line : {"TASK=T%V991=^Ax%MFN=5%MFN=7%", "TASK=T%QUERY=a%TASK=U%"})
        EXPECT_TRUE(ParseTaskParams(line).Ambiguous) << line;
}

TEST(SearchHelpers, SubfieldBlanksAreTrimmed) {
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, 0, "  ^a  text  ^b x   y  ");
    AddField(record, 201, 0, "^atidy");
    AddField(record, 202, 0, "plain    words ^");
    AddField(record, 203, 0, "   ");
    EXPECT_EQ(TrimSubfieldBlanks(record), 10 + 3 + 3);
    EXPECT_EQ(GetFieldValue(record, 1, ""), "^atext^bx  y");
    EXPECT_EQ(GetFieldValue(record, 2, ""), "^atidy");
    EXPECT_EQ(GetFieldValue(record, 3, ""), "plain  words^");
    EXPECT_EQ(GetFieldCount(record), 4);
    EXPECT_EQ(GetFieldValue(record, 4, ""), "");
}

TEST(SearchHelpers, LowerCaseUtf8) {
    EXPECT_EQ(LowerCaseUtf8("ПРИВЕТ, World Ё"), "привет, world ё");
    EXPECT_EQ(LowerCaseUtf8(""), "");
}

TEST(SearchHelpers, FullFileNames) {
    const std::string start = StartFolder();
    const std::string home = QDir::homePath().toStdString();
    EXPECT_EQ(MakeFullFileName("ab"), start);
    EXPECT_EQ(MakeFullFileName(".\\export\\"), start + "export/");
    EXPECT_EQ(MakeFullFileName("c:.\\export"), start + "export");
    EXPECT_EQ(MakeFullFileName("export\\out.txt"), start + "export/out.txt");
    EXPECT_EQ(MakeFullFileName("c:\\zadozuve\\"), home + "/zadozuve/");
    EXPECT_EQ(MakeFullFileName("/tmp/x"), "/tmp/x");
    // Code page 1251 names stay code page 1251.
    EXPECT_EQ(MakeFullFileName(Utf8ToAnsiText("d:\\Отчёты")), Utf8ToAnsiText(home + "/Отчёты"));
}

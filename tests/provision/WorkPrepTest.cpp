// The work database preparation: the key description, the databases it
// searches, distinct keys, run keys no two runs share, and preparations over
// the sample catalogue whose records stay, each set under its own key.
#include "provision/WorkPrep.h"
#include "common/Codecs.h"
#include "server/Commands.h"
#include "services/SearchHelpers.h"

#include "tests/main/Lines.h"
#include "tests/server/WaitFormFixture.h"

#include <gtest/gtest.h>
#include <set>

TEST(WorkPrep, KeyDescriptionDatabasesAndDistinctKeys) {
    EXPECT_EQ(KeyFormatOfDescription(linesOf({"[Options]", "[KeyOptions]", "a", "b", "v1"})), "v1");
    // "[KeyOptions]" among the last three lines gives no key format.
    EXPECT_EQ(KeyFormatOfDescription(linesOf({"x", "[KeyOptions]", "a", "b"})), "");
    EXPECT_EQ(KeyFormatOfDescription(linesOf({"[Options]", "a", "b", "c"})), "");

    EXPECT_EQ(WorkPrepDatabases("KVCAT", linesOf({"EBS", "kvcat"})), linesOf({"EBS", "kvcat"}));
    EXPECT_EQ(WorkPrepDatabases("KVCAT", linesOf({"EBS"})), linesOf({"KVCAT", "EBS"}));

    const TStringList distinct = DistinctKeys(linesOf({"Д01", "д01", "", "Abc", "ABC", "Д02", ""}));
    EXPECT_EQ(distinct, linesOf({"Д01", "", "Abc", "Д02"}));

    std::set<std::string> keys;
    // More keys than one millisecond's serials, asked faster than the clock moves.
    for (int i = 0; i < 1000; ++i) {
        const std::string key = NewWorkRunKey();
        EXPECT_EQ(key.find_first_not_of("0123456789"), std::string::npos) << key;
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 1000u);
}

class WorkPrepServerTest : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        if (!HasFatalFailure())
            logIn();
    }
};

TEST_F(WorkPrepServerTest, RecordsOfTheDistinctKeysAreWrittenAndStay) {
    TWorkPrepRequest request;
    request.Table = "KOLISTBOOK";
    request.Database = "KVCAT";
    request.Query = TSearchQuery("\"FAK=ЭФ\"");
    request.Parameters = "^AЭФ";
    request.WorkDatabase = "WORK";
    request.AdditionalDatabases = linesOf({"EBS", "KVCAT"});
    const TWorkPrepResult result = PrepareWorkDatabase(request);
    // The discipline codes of every 691 of the faculty's textbooks, each once.
    EXPECT_EQ(result.KeysFound, 68) << server_.logText().toStdString();
    EXPECT_EQ(result.DistinctKeys, 11);
    EXPECT_EQ(result.RecordsWritten, 11);
    ASSERT_FALSE(result.RunKey.empty());

    TStringList hits;
    ASSERT_EQ(SearchAllPortions("WORK", SearchTerm({}, result.RunKey), 0, 1, "mfn", hits), 11);
    TStringList record;
    ASSERT_EQ(RequestReadRecord("WORK", hits.Objects(2), false, record), 1);
    EXPECT_EQ(record[4], result.RunKey);
    EXPECT_EQ(record.Objects(4), 920);
    EXPECT_EQ(record[5], "Д01");
    EXPECT_EQ(record.Objects(5), 1);
    EXPECT_EQ(record[6], "^AЭФ");
    EXPECT_EQ(record.Objects(6), 991);

    // A second preparation writes a set of its own; the first one stays.
    const TWorkPrepResult again = PrepareWorkDatabase(request);
    ASSERT_NE(again.RunKey, result.RunKey);
    for (const std::string &key : {result.RunKey, again.RunKey}) {
        hits.Clear();
        EXPECT_EQ(SearchAllPortions("WORK", SearchTerm({}, key), 0, 1, "mfn", hits), 11) << key;
    }
}

TEST_F(WorkPrepServerTest, TheParameterStringReachesTheKeyFormatWhole) {
    // A key format that gives the parameter string the search put in field 991.
    TStringList answer;
    ASSERT_TRUE(
        ServerFileWritten(PutServerTextFile("10", "KVCAT", "PARAMKEY.srw",
                                            linesOf({"[KeyOptions]", "", "", "v991"}), answer),
                          answer));
    TWorkPrepRequest request;
    request.Table = "PARAMKEY";
    request.Database = "KVCAT";
    request.Query = TSearchQuery("\"FAK=ЭФ\"");
    request.WorkDatabase = "WORK";
    for (const std::string parameters : {"^AO'REILLY", "^A'", "^AЭФ^B''"}) {
        request.Parameters = parameters;
        const TWorkPrepResult result = PrepareWorkDatabase(request);
        EXPECT_TRUE(result.Refused.Ok()) << parameters;
        EXPECT_EQ(result.DistinctKeys, 1) << parameters;
        TStringList hits;
        ASSERT_EQ(SearchAllPortions("WORK", SearchTerm({}, result.RunKey), 0, 1, "mfn", hits), 1)
            << parameters;
        TStringList record;
        ASSERT_EQ(RequestReadRecord("WORK", hits.Objects(2), false, record), 1);
        EXPECT_EQ(record[5], parameters);
    }

    // A line break cannot stand in the format: refused and named, nothing sent.
    request.Parameters = "^AЭФ\n^BX";
    const int sent = queries();
    const TWorkPrepResult refused = PrepareWorkDatabase(request);
    EXPECT_EQ(refused.Refused.Fault, TValueFault::LineBreak);
    EXPECT_TRUE(ValueRefusalText(refused.Refused, false).contains(QStringLiteral("^BX")))
        << ValueRefusalText(refused.Refused, false).toStdString();
    EXPECT_EQ(queries(), sent);
    EXPECT_TRUE(refused.RunKey.empty());
}

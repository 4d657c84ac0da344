// The generator of the benchmarks' large data set: the same seed gives the
// same folder, and the test server serves what it writes.
#include "testserver/LargeDataSet.h"
#include "TestClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvts::test;

namespace {

QByteArray recordsDigest(const QString &folder) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char *name : {"KVCAT.txt", "RDR.txt", "VUZ.txt"}) {
        QFile file(folder + "/records/" + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        hash.addData(file.readAll());
    }
    return hash.result();
}

} // namespace

TEST(LargeDataSetTest, SeedDecidesTheBytesAndTheServerServesThem) {
    QTemporaryDir dir;
    const kvts::LargeDataSizes sizes{300, 40, 60, 120};
    QString error;
    ASSERT_TRUE(kvts::writeLargeDataSet(sampleFolder(), dir.path() + "/a", 7, sizes, error))
        << error.toStdString();
    // A journal left by a server that ran on the folder before goes with the old records.
    QDir().mkpath(dir.path() + "/b/records");
    QFile journal(dir.path() + "/b/records/KVCAT.journal");
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("MFN=1\n200#old\n\n");
    journal.close();
    ASSERT_TRUE(kvts::writeLargeDataSet(sampleFolder(), dir.path() + "/b", 7, sizes, error));
    EXPECT_FALSE(QFile::exists(dir.path() + "/b/records/KVCAT.journal"));
    ASSERT_TRUE(kvts::writeLargeDataSet(sampleFolder(), dir.path() + "/c", 8, sizes, error));
    EXPECT_EQ(recordsDigest(dir.path() + "/a"), recordsDigest(dir.path() + "/b"));
    EXPECT_NE(recordsDigest(dir.path() + "/a"), recordsDigest(dir.path() + "/c"));
    EXPECT_FALSE(
        kvts::writeLargeDataSet(sampleFolder(), dir.path() + "/d", 7, {0, 1, 1, 1}, error));

    ServerThread server(dir.path() + "/a");
    ASSERT_TRUE(server.ok());
    TestClient client(server.port());
    ASSERT_EQ(client.login().line(0), "0");
    const auto total = [&](const char *db, const char *query) {
        return client.send("K", {db, query, "0", "0", ""}).line(1);
    };
    EXPECT_EQ(total("KVCAT", "\"V=PAZK\""), "300");
    EXPECT_EQ(total("VUZ", "\"V=DISC\""), "40");
    EXPECT_EQ(total("VUZ", "\"V=VUZ\""), "60");
    EXPECT_EQ(total("RDR", "\"V=RDR\""), "120");
    // The shapes of the sample: contingent keys, disciplines of the catalogue.
    EXPECT_NE(total("VUZ", "\"?Ф$\""), "0");
    EXPECT_NE(total("KVCAT", "\"IDD=Д$\""), "0");
    // The curriculum: a faculty record per faculty and form and one for the
    // branch; disciplines by faculty and semester.
    EXPECT_EQ(total("VUZ", "\"V=FAK\""), "80");
    EXPECT_EQ(total("VUZ", "\"FFO=Ф01-З/О\" + \"FFO=Ф01КФ-Д/О\""), "2");
    EXPECT_NE(total("VUZ", "\"DFAK=Ф01\" * \"DSS= 1\""), "0");
    EXPECT_EQ(total("TEZ", "\"U=\""), "2"); // the picker databases come along
}

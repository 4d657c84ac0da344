// Record commands of the test server: "O", "C" and "D" with their answer shapes.
#include "TestClient.h"
#include "common/Codecs.h"

#include "testserver/Database.h"
#include "testserver/Search.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvts::test;

namespace {

// The record wire text: MFN#status, 0#version, 2147483647#GUID, tag#text...
std::string recordWire(int mfn, int status, int version, const std::string &guid,
                       const std::vector<std::pair<int, std::string>> &fields) {
    // The text is built with CR LF line ends and handed to wire() for the transfer form. For
    // example, recordWire(2, 0, 1, g, {{200, "x"}}) gives the lines "2#0", "0#1", "2147483647#"
    // followed by g, and "200#x".
    std::string text = std::to_string(mfn) + "#" + std::to_string(status) + "\r\n0#" +
                       std::to_string(version) + "\r\n2147483647#" + guid + "\r\n";
    for (const auto &[tag, value] : fields)
        text += std::to_string(tag) + "#" + value + "\r\n";
    return wire(text);
}

// Every write here sends this GUID, and the reads check that it comes back as sent.
const std::string kGuid = "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";

class RecordTest : public LoggedInServerTest {
protected:
    // Sends "C" for KVCAT with the lock flag "1" or "0"; who picks another logged-in client and
    // defaults to the fixture's client.
    Answer read(int mfn, bool lock = false, TestClient *who = nullptr) {
        return (who ? who : &client)
            ->send("C", {"KVCAT", std::to_string(mfn), lock ? "1" : "0", ""}, true);
    }
    int nextMfn(const char *db = "KVCAT") { return StrToIntOrZero(client.send("O", {db}).line(0)); }
};

} // namespace

TEST_F(RecordTest, NextMfnOfEachDatabase) {
    EXPECT_EQ(nextMfn("KVCAT"), StrToIntOrZero(kNextKvcat));
    // The database name is matched without regard to case; an unknown name answers -1001.
    EXPECT_EQ(nextMfn("vuz"), StrToIntOrZero(kNextVuz));
    EXPECT_EQ(client.send("O", {"NOSUCH"}).line(0), "-1001");
}

TEST_F(RecordTest, ReadAnswersStatusVersionGuidAndFields) {
    const Answer answer = read(1);
    ASSERT_TRUE(answer.accepted);
    EXPECT_EQ(answer.line(0), "0");
    EXPECT_EQ(answer.line(1), "1#0");
    EXPECT_EQ(answer.line(2), "0#1");
    EXPECT_EQ(answer.line(3).substr(0, 12), "2147483647#{");
    // 11 characters for "2147483647#" and 38 for a GUID in braces.
    EXPECT_EQ(answer.line(3).size(), 11u + 38u);
    EXPECT_EQ(answer.line(4), "920#PAZK");
    EXPECT_EQ(answer.line(7), "200#^AМатематический анализ^Eучебник для вузов^FВ. П. Фомин");
    // The GUID stays the same from one read to the next.
    EXPECT_EQ(read(1).line(3), answer.line(3));
}

TEST_F(RecordTest, ReadOutsideTheDatabaseAnswersTheCodeAlone) {
    // MFN 0, a negative MFN, the first MFN not yet given and one far past the end are all outside
    // the database.
    for (int mfn : {0, -3, StrToIntOrZero(kNextKvcat), 1000}) {
        const Answer answer = read(mfn);
        ASSERT_EQ(answer.lines.Count(), 1) << mfn;
        EXPECT_EQ(answer.line(0), "-140");
    }
    EXPECT_EQ(client.send("C", {"NOSUCH", "1", "0", ""}, true).line(0), "-1001");
}

TEST_F(RecordTest, NewRecordGetsTheNextMfnAndIsFoundAtOnce) {
    const std::string title = "200#^AНовый учебник по базам данных";
    const Answer written = client.send(
        "D",
        {"KVCAT", "0", "1",
         recordWire(0, 0, 0, kGuid, {{920, "PAZK"}, {200, "^AНовый учебник по базам данных"}})});
    ASSERT_TRUE(written.accepted);
    ASSERT_EQ(written.lines.Count(), 3);
    EXPECT_EQ(written.line(0), kNextKvcat); // a positive code: the record's MFN
    EXPECT_EQ(written.line(1), kNextKvcat + "#0");
    // Line 2 is the record as the server now holds it, from the version on.
    TStringList copy;
    copy.SetText(unwire(written.line(2)));
    // Four lines: the version, the GUID and the two fields 920 and 200.
    ASSERT_EQ(copy.Count(), 4);
    EXPECT_EQ(copy[0], "0#1");
    EXPECT_EQ(copy[1], "2147483647#" + kGuid);
    EXPECT_EQ(copy[3], title);
    EXPECT_EQ(nextMfn(), StrToIntOrZero(kNextKvcat) + 1);
    EXPECT_EQ(client.send("K", {"KVCAT", "\"K=НОВЫЙ\"", "10", "1", ""}).line(2), kNextKvcat);
}

TEST_F(RecordTest, WriteChecksTheVersion) {
    const std::string fields = "^AИзменённое заглавие";
    // Record 2 is stored at version 1, so this write matches it and raises it to 2.
    Answer answer =
        client.send("D", {"KVCAT", "0", "1", recordWire(2, 0, 1, kGuid, {{200, fields}})});
    EXPECT_EQ(answer.line(0), "2");
    // The same version again is outdated now: -608 with the server's copy.
    answer = client.send("D", {"KVCAT", "0", "1", recordWire(2, 0, 1, kGuid, {{200, "^Aстарое"}})});
    ASSERT_EQ(answer.lines.Count(), 3);
    EXPECT_EQ(answer.line(0), "-608");
    EXPECT_EQ(answer.line(1), "-608#0");
    TStringList copy;
    copy.SetText(unwire(answer.line(2)));
    // The copy shows version 2 and the title of the first write, not the title of the refused one.
    EXPECT_EQ(copy[0], "0#2");
    EXPECT_EQ(copy[2], "200#" + fields);
    EXPECT_EQ(read(2).line(4), "200#" + fields);
    // An MFN past the end cannot be written either; it answers -140, as reads do.
    EXPECT_EQ(
        client.send("D", {"KVCAT", "0", "1", recordWire(99, 0, 1, kGuid, {{200, "x"}})}).line(0),
        "-140");
}

TEST_F(RecordTest, WriteWithoutActualizingAnswersTwoLinesAndLeavesTheIndex) {
    // The two flags after the database are keeping the lock and actualizing; both are off here,
    // and the lock test below shows what the first one does.
    const Answer answer = client.send(
        "D", {"KVCAT", "0", "0", recordWire(3, 0, 1, kGuid, {{200, "^AНеактуализованная"}})});
    ASSERT_EQ(answer.lines.Count(), 2);
    EXPECT_EQ(answer.line(0), "3");
    EXPECT_EQ(answer.line(1), "3#256"); // not actualized
    // The dictionary still holds the old title, not the new one.
    EXPECT_EQ(client.send("K", {"KVCAT", "\"K=НЕАКТУАЛИЗОВАННАЯ\"", "0", "0", ""}).line(1), "0");
    // The old title word and the old control number still find record 3.
    EXPECT_EQ(client.send("K", {"KVCAT", "\"K=АНАЛИЗ\" * \"I=Д01/БЕЛ-3\"", "0", "0", ""}).line(1),
              "1");
    // Writing it again with actualization brings the index up to date.
    client.send("D",
                {"KVCAT", "0", "1", recordWire(3, 0, 2, kGuid, {{200, "^AНеактуализованная"}})});
    EXPECT_EQ(client.send("K", {"KVCAT", "\"K=НЕАКТУАЛИЗОВАННАЯ\"", "0", "0", ""}).line(1), "1");
    // The new copy holds only field 200, so actualizing also drops the keys of fields that are no
    // longer in it, such as the control number.
    EXPECT_EQ(client.send("K", {"KVCAT", "\"I=Д01/БЕЛ-3\"", "0", "0", ""}).line(1), "0");
}

TEST_F(RecordTest, DeletedRecordIsReadWithMinus603AndLeavesTheIndex) {
    // Status 1 in the record written marks it deleted.
    ASSERT_EQ(
        client.send("D", {"KVCAT", "0", "1", recordWire(4, 1, 1, kGuid, {{200, "^Aудалить"}})})
            .line(0),
        "4");
    const Answer answer = read(4);
    // -603 comes with the record itself, its status 1 and its fields, not with the code alone.
    EXPECT_EQ(answer.line(0), "-603");
    EXPECT_EQ(answer.line(1), "4#1");
    EXPECT_EQ(answer.line(4), "200#^Aудалить");
    // Its title word no longer finds it.
    EXPECT_EQ(client.send("K", {"KVCAT", "\"K=УДАЛИТЬ\"", "0", "0", ""}).line(1), "0");
}

TEST_F(RecordTest, LocksBelongToTheirClient) {
    TestClient other(server.port());
    other.clientId = "515151";
    other.user = WideToAnsi(QStringLiteral("ИВАНОВА"));
    other.password = "1";
    ASSERT_EQ(other.login().line(0), "0");

    // Status 64 is the lock bit set by this read.
    EXPECT_EQ(read(5, true).line(1), "5#64");
    // Another client reads it with the lock bit, cannot lock or write it.
    EXPECT_EQ(read(5, false, &other).line(1), "5#64");
    // A refused lock answers the code alone, -602.
    EXPECT_EQ(read(5, true, &other).lines.Count(), 1);
    EXPECT_EQ(read(5, true, &other).line(0), "-602");
    EXPECT_EQ(
        other.send("D", {"KVCAT", "0", "1", recordWire(5, 0, 1, kGuid, {{200, "x"}})}).line(0),
        "-602");
    // The owner writes it with the lock kept, then without: the lock goes.
    EXPECT_EQ(
        client.send("D", {"KVCAT", "1", "1", recordWire(5, 0, 1, kGuid, {{200, "y"}})}).line(1),
        "5#64");
    // The version is 2 because the write just before raised it from 1.
    EXPECT_EQ(
        client.send("D", {"KVCAT", "0", "1", recordWire(5, 0, 2, kGuid, {{200, "z"}})}).line(1),
        "5#0");
    // Unregistering drops the client's locks.
    read(6, true);
    client.send("B", {"LIBRARIAN"});
    // After "B", another client can lock record 6, which this client had locked.
    EXPECT_EQ(read(6, true, &other).line(0), "0");
}

TEST_F(RecordTest, ChangesSurviveARestartAndTheSampleStaysUnchanged) {
    client.send("D", {"KVCAT", "0", "1", recordWire(0, 0, 0, kGuid, {{200, "^AСохранённый"}})});
    // The restart checks that the new record was kept in the folder.
    server.restart();
    client = TestClient(server.port());
    ASSERT_EQ(client.login().line(0), "0");
    // The record written first takes the MFN that was next before the write.
    const int saved = StrToIntOrZero(kNextKvcat);
    EXPECT_EQ(read(saved).line(4), "200#^AСохранённый");
    EXPECT_EQ(read(saved).line(3), "2147483647#" + kGuid);

    // A server started on the bundled sample folder works on a copy.
    ServerThread onSample(sampleFolder());
    ASSERT_TRUE(onSample.ok());
    TestClient sampleClient(onSample.port());
    ASSERT_EQ(sampleClient.login().line(0), "0");
    sampleClient.send("D", {"KVCAT", "0", "1", recordWire(0, 0, 0, kGuid, {{200, "^Ax"}})});
    sampleClient.send("L", {"10.KVCAT.&new.txt&text"});
    // After the restart, the next MFN is back to the sample's own, and the file made by "L" is not
    // in the sample folder.
    onSample.restart();
    TestClient again(onSample.port());
    ASSERT_EQ(again.login().line(0), "0");
    EXPECT_EQ(again.send("O", {"KVCAT"}).line(0), kNextKvcat);
    EXPECT_FALSE(QFile::exists(sampleFolder() + "/databases/KVCAT/new.txt"));
}

// The catalogue as a server started now on the folder would load it.
std::unique_ptr<kvts::Database> loadCatalogue(const QString &folder) {
    auto db = std::make_unique<kvts::Database>();
    QString error;
    // EXPECT rather than ASSERT lets the function return the database even when loading fails, so
    // the caller still gets an object.
    EXPECT_TRUE(db->load("KVCAT", folder + "/records/KVCAT.txt",
                         folder + "/databases/KVCAT/index.keys", error))
        << error.toStdString();
    return db;
}

std::vector<int> found(const kvts::Database &db, const std::string &expression) {
    std::vector<int> mfns;
    // Runs the expression over the loaded index and returns the MFNs it collects.
    kvts::runSearch(db.index(), expression, mfns);
    return mfns;
}

TEST_F(RecordTest, WritesAreOnDiskBeforeTheyAreAnswered) {
    const int added = StrToIntOrZero(kNextKvcat);
    ASSERT_EQ(client.send("D", {"KVCAT", "0", "1",
                                recordWire(0, 0, 0, kGuid, {{200, "^AЖурнальная"}})})
                  .line(0),
              kNextKvcat);
    ASSERT_EQ(client.send("D", {"KVCAT", "0", "1", recordWire(2, 0, 1, kGuid, {{200, "^AВторая"}})})
                  .line(0),
              "2");
    // What a server stopped now, without saving, would find in the folder.
    const auto db = loadCatalogue(server.folder());
    EXPECT_EQ(found(*db, "\"K=ЖУРНАЛЬНАЯ\""), std::vector<int>{added});
    EXPECT_EQ(found(*db, "\"K=ВТОРАЯ\""), std::vector<int>{2});
    ASSERT_NE(db->record(2), nullptr);
    // Record 2 was at version 1, and one write raised it to 2.
    EXPECT_EQ(db->record(2)->version, 2);
    EXPECT_EQ(db->nextMfn(), added + 1);
}

TEST(RecordJournalTest, JournalRecordsReplaceTheFilesAndSavingFoldsThemIn) {
    QTemporaryDir dir;
    const QString records = dir.path() + "/records/T.txt";
    const QString keys = dir.path() + "/index.keys";
    QDir().mkpath(dir.path() + "/records");
    auto writeFile = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    writeFile(keys, "K= 200 - words\n");
    // Records are separated by an empty line.
    writeFile(records, "MFN=1\n200#один\n\nMFN=2\n200#два\n\n");
    // Later records of an MFN win; a record beyond the end leaves a gap; a
    // record the server could not finish writing is left out.
    writeFile(dir.path() + "/records/T.journal",
              "MFN=2 VERSION=2\n200#два бис\n\nMFN=4\n200#четыре\n\nMFN=2 VERSION=3\n"
              "200#два три\n\nMFN=5\n200#обрыв");
    kvts::Database db;
    QString error;
    ASSERT_TRUE(db.load("T", records, keys, error)) << error.toStdString();
    auto check = [](const kvts::Database &db) {
        // 5 is one past MFN 4 from the journal; MFN 3, skipped by it, is a gap and has no record.
        EXPECT_EQ(db.nextMfn(), 5);
        EXPECT_EQ(db.record(3), nullptr);
        ASSERT_NE(db.record(2), nullptr);
        // The version is 3 because the later of the two journal entries for MFN 2 wins.
        EXPECT_EQ(db.record(2)->version, 3);
        EXPECT_EQ(found(db, "K=ДВА"), std::vector<int>{2});
        // БИС was only in the superseded entry, so it finds nothing.
        EXPECT_EQ(found(db, "K=БИС"), std::vector<int>{});
        EXPECT_EQ(found(db, "K=ЧЕТЫРЕ"), std::vector<int>{4});
        // The MFN 5 entry has no closing empty line, so it is the unfinished one and leaves no
        // keys.
        EXPECT_EQ(found(db, "K=ОБРЫВ"), std::vector<int>{});
    };
    check(db);
    // Saving writes the state into the records file and removes the journal, so a new load from
    // the files alone must give the same result.
    ASSERT_TRUE(db.save());
    EXPECT_FALSE(QFile::exists(dir.path() + "/records/T.journal"));
    kvts::Database again;
    ASSERT_TRUE(again.load("T", records, keys, error)) << error.toStdString();
    check(again);
}

TEST(RecordGapTest, AbsentRecordsAnswerMinus605) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/data";
    ASSERT_TRUE(kvts::copyFolder(sampleFolder(), folder));
    QFile::remove(folder + "/BUNDLED-SAMPLE");
    QFile records(folder + "/records/RDR.txt");
    ASSERT_TRUE(records.open(QIODevice::Append));
    // MFN 80 is appended past the sample's last RDR record, which leaves absent MFNs before it.
    records.write("MFN=80\n920#RDR\n10#Последний\n");
    records.close();
    ServerThread server(folder);
    ASSERT_TRUE(server.ok());
    TestClient client(server.port());
    ASSERT_EQ(client.login().line(0), "0");
    // 81 is one past the highest MFN, gaps included.
    EXPECT_EQ(client.send("O", {"RDR"}).line(0), "81");
    // MFN 75 lies in the gap, so reading it and writing it both answer -605 with no record lines.
    const Answer absent = client.send("C", {"RDR", "75", "0", ""}, true);
    ASSERT_EQ(absent.lines.Count(), 1);
    EXPECT_EQ(absent.line(0), "-605");
    EXPECT_EQ(client.send("D", {"RDR", "0", "1", recordWire(75, 0, 1, kGuid, {{10, "x"}})}).line(0),
              "-605");
    EXPECT_EQ(client.send("C", {"RDR", "80", "0", ""}, true).line(5), "10#Последний");
}

TEST(RecordGapTest, AbsentRecordsAreBoundedInAll) {
    // Every MFN up to the highest takes a place in memory: a records file
    // that names MFN 2,147,483,647 must not make the server take it.
    const auto load = [](const QByteArray &text, QString &error) {
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        kvts::Database db;
        // Reads from memory with no keys file; "RDR.txt" is the name used in errors.
        return db.read("RDR", {}, buffer, "RDR.txt", error);
    };
    QString error;
    EXPECT_TRUE(load("MFN=1\n10#a\n\nMFN=1000002\n10#b\n", error)) << error.toStdString();
    EXPECT_FALSE(load("MFN=1\n10#a\n\nMFN=1000003\n10#b\n", error));
    EXPECT_EQ(error, "RDR.txt:4: more than 1,000,000 absent records (gaps between MFNs)");
    EXPECT_FALSE(load("MFN=2147483647\n10#a\n", error));
}

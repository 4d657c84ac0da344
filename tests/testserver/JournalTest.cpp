// The records journal of a writable folder: a record write is answered only
// once the journal holds it, a journal torn by a crash is cut back at start,
// and a write the journal cannot take (a full disk) is answered as failed and
// leaves the record as it was, in memory as after a restart.
#include "TestClient.h"
#include "common/Codecs.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>

using namespace kvts;

namespace {

Request journalRequest(const std::string &command, const std::string &params) {
    Request r;
    parseRequestText(QByteArray::fromStdString(command + "\nK\n" + command +
                                               "\n77\n1\nlib\nLIBRARIAN\n\n\n\n" + params),
                     r);
    return r;
}

// "D" of a record: database, lock 0, actualize 1, the record as one wire line.
std::string writeParams(int mfn, int version, const Lines &fields) {
    std::string wire = std::to_string(mfn) + "#0\x1F\x1E" + "0#" + std::to_string(version);
    for (const std::string &field : fields)
        wire += "\x1F\x1E" + field;
    return "T\n0\n1\n" + wire;
}

// A server core on a writable data folder of one small database T, as the
// server process holds it; ending it without flush() is what a kill leaves.
class JournalFolder {
public:
    JournalFolder() {
        folder_ = dir_.path() + "/data";
        QDir().mkpath(folder_ + "/server");
        QDir().mkpath(folder_ + "/databases/T");
        QDir().mkpath(folder_ + "/records");
        QFile::copy(test::sampleFolder() + "/server/users.txt", folder_ + "/server/users.txt");
        put("databases/T/index.keys", "K=       200  -  words\n");
        put("records/T.txt", kRecords);
    }
    static constexpr const char *kRecords = "MFN=1\n200#один\n\nMFN=2\n200#два\n\n";

    void put(const QString &name, const QByteArray &bytes) const {
        QFile file(folder_ + "/" + name);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    QByteArray journal() const {
        QFile file(journalPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString journalPath() const { return folder_ + "/records/T.journal"; }

    // A started server: the folder loaded and the client logged in.
    std::unique_ptr<ServerCore> start(QString *error = nullptr) const {
        auto core = std::make_unique<ServerCore>();
        QString why;
        if (!core->open(folder_, true, why)) {
            if (error)
                *error = why;
            return nullptr;
        }
        core->handle(journalRequest("A", "LIBRARIAN\nlib"));
        return core;
    }

private:
    QTemporaryDir dir_;
    QString folder_;
};

// The stored record's fields, "tag#text" each; empty when it is not there.
Lines fieldsOf(ServerCore &core, int mfn) {
    const TStringList lines =
        core.handle(journalRequest("C", "T\n" + std::to_string(mfn) + "\n0\n")).lines;
    Lines out;
    if (lines.Count() == 0 || lines[0] != "0")
        return out;
    for (int i = 4; i < lines.Count(); ++i)
        out.push_back(lines[i]);
    return out;
}

int nextMfn(ServerCore &core) {
    return StrToIntOrZero(core.handle(journalRequest("O", "T")).lines[0]);
}

std::string written(ServerCore &core, const std::string &params) {
    const TStringList lines = core.handle(journalRequest("D", params)).lines;
    return lines.Count() > 0 ? lines[0] : std::string();
}

} // namespace

TEST(JournalTest, ATornJournalIsCutBackAndTheNextRecordsSurviveARestart) {
    JournalFolder data;
    // Three writes as a server makes them: a new record, a change of MFN 1,
    // another new record; then the server is killed.
    {
        auto core = data.start();
        ASSERT_TRUE(core);
        ASSERT_EQ(written(*core, writeParams(0, 0, {"200#три", "300#третья"})), "3");
        ASSERT_EQ(written(*core, writeParams(1, 1, {"200#один бис"})), "1");
        ASSERT_EQ(written(*core, writeParams(0, 0, {"200#четыре"})), "4");
    }
    const QByteArray whole = data.journal();
    std::vector<qsizetype> ends; // where each record's empty line ends
    for (qsizetype at = whole.indexOf("\n\n"); at >= 0; at = whole.indexOf("\n\n", at + 1))
        ends.push_back(at + 2);
    ASSERT_EQ(ends.size(), 3u);
    ASSERT_EQ(ends.back(), whole.size());

    // A crash in the middle of the appends: at every fifth byte, and next to
    // where each record ends. Then one more record is written and
    // acknowledged, the server is killed again and started once more.
    std::set<qsizetype> cuts;
    for (qsizetype cut = 0; cut < whole.size(); cut += 5)
        cuts.insert(cut);
    for (const qsizetype end : ends)
        cuts.insert({end - 2, end - 1, end});
    cuts.erase(whole.size());
    for (const qsizetype cut : cuts) {
        SCOPED_TRACE("journal cut at byte " + std::to_string(cut));
        data.put("records/T.txt", JournalFolder::kRecords);
        data.put("records/T.journal", whole.left(cut));
        const auto kept =
            std::count_if(ends.begin(), ends.end(), [&](qsizetype e) { return e <= cut; });
        const int added = kept == 3 ? 5 : kept >= 1 ? 4 : 3;
        {
            QString error;
            auto core = data.start(&error);
            ASSERT_TRUE(core) << error.toStdString();
            ASSERT_EQ(written(*core, writeParams(0, 0, {"200#после обрыва", "300#новая"})),
                      std::to_string(added));
        }
        QString error;
        auto core = data.start(&error);
        ASSERT_TRUE(core) << error.toStdString();
        EXPECT_EQ(nextMfn(*core), added + 1);
        EXPECT_EQ(fieldsOf(*core, added), (Lines{"200#после обрыва", "300#новая"}));
        EXPECT_EQ(fieldsOf(*core, 1), kept >= 2 ? Lines{"200#один бис"} : Lines{"200#один"});
        EXPECT_EQ(fieldsOf(*core, 2), Lines{"200#два"});
        if (kept >= 1) {
            EXPECT_EQ(fieldsOf(*core, 3), (Lines{"200#три", "300#третья"}));
        }
        if (kept == 3) {
            EXPECT_EQ(fieldsOf(*core, 4), Lines{"200#четыре"});
        }
        if (HasFailure())
            break;
    }
}

TEST(JournalTest, AWriteTheJournalCannotTakeIsAnsweredAsFailedAndNotKept) {
    JournalFolder data;
    // The server runs on a disk whose files may not grow past 4 KB: a record
    // of 20 KB, and one that a global correction makes that large, do not fit;
    // a small change after them does. Then the server is killed.
    const std::string large(20000, 'x');
    const std::string job = "!0\x1F\x1E"
                            "ADD\x1F\x1E"
                            "300\x1F\x1E\x1F\x1E'" +
                            large + "'\x1F\x1E\x1F\x1E";
    const auto server = [&] {
        auto core = data.start();
        if (!core)
            return false;
        bool ok = true;
        const auto check = [&](bool good, const char *what) {
            if (!good)
                std::fprintf(stderr, "full disk: %s\n", what);
            ok = ok && good;
        };
        // A new record: refused, and no MFN taken.
        check(written(*core, writeParams(0, 0, {"200#" + large})) == "-1005",
              "a new record is answered -1005");
        check(nextMfn(*core) == 3, "the next MFN stays 3");
        // A global correction: its record line says the write failed, and
        // the record reads as it was.
        const TStringList lines =
            core->handle(journalRequest("5", "T\n1\n" + job + "\n\n0\n0\n\n1\n1")).lines;
        check(lines.Count() == 2 && lines[1].find("#UPDATE=-1005") != std::string::npos &&
                  lines[1].find("UPDUF") == std::string::npos,
              "the correction's record line has UPDATE=-1005");
        check(fieldsOf(*core, 1) == Lines{"200#один"}, "record 1 reads as it was");
        // A change that fits: the journal was cut back to its whole records.
        check(written(*core, writeParams(2, 1, {"200#два бис"})) == "2",
              "a small change is written");
        return ok;
    };
    EXPECT_EQ(RunWithFileSizeLimit(4096, server), std::optional<bool>(true));

    QString error;
    auto core = data.start(&error);
    ASSERT_TRUE(core) << error.toStdString();
    EXPECT_EQ(nextMfn(*core), 3);
    EXPECT_EQ(fieldsOf(*core, 1), Lines{"200#один"});
    EXPECT_EQ(fieldsOf(*core, 2), Lines{"200#два бис"});
    EXPECT_FALSE(data.journal().contains("xxxx"));
}

TEST(JournalTest, AJournalThatCannotBeReadStopsTheStart) {
    // Its records were answered as written; a server that left it out would
    // drop them with the next save of the records file.
    JournalFolder data;
    ASSERT_TRUE(QDir().mkpath(data.journalPath()));
    QString error;
    EXPECT_FALSE(data.start(&error));
    EXPECT_TRUE(error.contains("T.journal")) << error.toStdString();
}

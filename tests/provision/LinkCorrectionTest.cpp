// The batch recomputation: records from a search, a list or a scan of the
// database, in portions; the protocol lines; a refused write; an interruption.
#include "provision/LinkCorrection.h"
#include "tests/provision/ProvisionFixture.h"
#include "tests/server/TestPeer.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>

namespace {

using Occurrences = std::vector<std::string>;

std::vector<std::string> lines(const TStringList &list) {
    std::vector<std::string> out;
    for (const auto &item : list)
        out.push_back(item.text);
    return out;
}

TStringList mfnList(std::initializer_list<int> mfns) {
    TStringList list;
    for (int mfn : mfns)
        list.Append(std::to_string(mfn));
    return list;
}

class LinkCorrectionTest : public ProvisionTest {
protected:
    void SetUp() override {
        ProvisionTest::SetUp();
        host.Today = kAutumnDay;
        host.JobName = "KO693";
        state.CurrentPane = kLinkPane;
        state.Settings.SetInt(Key("MaxPortionGlob"), 2);
    }
    void run(const TSearchQuery &query, const TStringList &mfns, bool collectKeys = false) {
        host.Protocol.Clear();
        RunLinkCorrection(host, 693, true, "2025/2026", query, mfns, &progress, {}, collectKeys);
    }
    TLinkCorrectionHost host{state};
};

} // namespace

TEST_F(LinkCorrectionTest, RecomputesTheHitsOfAQueryOrTheRecordsOfAList) {
    const std::string d = discipline("Д/О", 1, "01.01");
    const int b1 = add("KVCAT", {{691, d}, {910, "^AU^110"}});
    const int b2 = add("KVCAT", {{691, d}, {910, "^AU^14"}});
    const int b3 = add("KVCAT", {{691, d}, {691, discipline("З/О", 1, "01.01")}, {910, "^AU^12"}});
    run(SearchTerm("FAK=", "ТСТ"), {}, true);
    EXPECT_EQ(lines(host.Protocol), std::vector<std::string>{ansi("Откорректировано записей 3")});
    EXPECT_EQ(occurrences(read("KVCAT", b1), 693),
              Occurrences{"^D10^E20^P0.50^F0.50^CO^B2025/2026"});
    EXPECT_EQ(occurrences(read("KVCAT", b3), 693),
              Occurrences{"^D2^E30^P0.07^F0.07^CO^B2025/2026"});
    // The readers' keys of the disciplines, each once.
    EXPECT_EQ(lines(state.Provision.ReaderKeys),
              (std::vector<std::string>{"?ТСТ01.01БД/О-S1", "?ТСТ01.01БЗ/О-S1"}));
    EXPECT_EQ(progress.positions.front(), 0);
    EXPECT_EQ(progress.positions.back(), 100);

    // A record without disciplines and an MFN without a record are reported.
    const int bare = add("KVCAT", {{910, "^AU^11"}});
    run({}, mfnList({b2, bare, 999999}));
    EXPECT_EQ(lines(host.Protocol), (std::vector<std::string>{
                                        "MFN=" + std::to_string(bare) + ansi(" - нет поля 691"),
                                        ansi("MFN=999999 - нет записи"),
                                        ansi("Откорректировано записей 1"),
                                    }));
}

// A quote in a discipline link would end the term of the student query that
// the student format makes of it and widen it over every contingent ("?$"):
// the record keeps its stored values and a line names the query; the run
// goes on with the next record.
TEST_F(LinkCorrectionTest, AStudentQueryAValueWidensLeavesTheRecordAsItWas) {
    const std::string stored = "^D1^E12^P0.83^F0.83^CO^B2024/2025";
    const int quoted = add(
        "KVCAT",
        {{691, "^AX\"+\"?$\"+\"^OД/О^VБ^C01.01^F1^DТест^IТ01"}, {910, "^AU^110"}, {693, stored}});
    const int plain = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    run({}, mfnList({quoted, plain}));
    EXPECT_EQ(occurrences(read("KVCAT", quoted), 693), Occurrences{stored});
    EXPECT_EQ(occurrences(read("KVCAT", plain), 693),
              Occurrences{"^D10^E20^P0.50^F0.50^CO^B2025/2026"});
    const std::vector<std::string> protocol = lines(host.Protocol);
    ASSERT_EQ(protocol.size(), 2u);
    EXPECT_EQ(
        protocol[0].rfind("MFN=" + std::to_string(quoted) + ansi(" - запрос на студентов"), 0), 0u)
        << protocol[0];
    EXPECT_NE(protocol[0].find("X\"+\"?$"), std::string::npos) << protocol[0];
    EXPECT_EQ(protocol[1], ansi("Откорректировано записей 1"));
}

// A student search the server refuses is a count that failed, never "no
// students": the record keeps its stored values, a line names it, and the
// run is not said to be done. A peer in front of the test server refuses
// the first search of each kind.
TEST_F(LinkCorrectionTest, ARefusedStudentSearchLeavesTheRecordAsItWasAndTheRunPartDone) {
    const std::string stored = "^D1^E12^P0.83^F0.83^CO^B2024/2025";
    const int mfn =
        add("KVCAT", {{691, discipline("Д/О", 1, "01.01")}, {910, "^AU^110"}, {693, stored}});
    const quint16 port = static_cast<quint16>(std::stoi(server_.portText()));
    struct Case {
        const char *name;
        bool readers;
        QByteArray database;
        QByteArray format;
    };
    const Case cases[] = {
        {"contingents that carry numbers", false, "VUZ", "v68^Z"},
        {"contingents", false, "VUZ", "v68"},
        {"readers", true, "RDR", "mfn"},
    };
    for (const Case &c : cases) {
        TestPeer peer;
        std::atomic<int> refused = 0;
        peer.setFallback([&c, &refused, port](const PeerRequest &r) {
            if (r.lines.value(0) == "K" && r.lines.value(10) == c.database &&
                r.lines.value(14) == c.format && refused++ == 0)
                return goodReply(r, {"-1003"});
            return forwardedReply(r, port);
        });
        TStringList answer;
        ASSERT_EQ(ConnectToServer("127.0.0.1", peer.portText(), "K", "LIBRARIAN", "lib", answer),
                  1);
        state.Settings.SetOn(Key("AccessRDR"), c.readers);
        run({}, mfnList({mfn}));
        EXPECT_EQ(refused, 1) << c.name;
        EXPECT_EQ(occurrences(read("KVCAT", mfn), 693), Occurrences{stored}) << c.name;
        EXPECT_FALSE(host.Complete) << c.name;
        const std::vector<std::string> protocol = lines(host.Protocol);
        ASSERT_EQ(protocol.size(), 2u) << c.name;
        EXPECT_EQ(protocol[0].rfind("MFN=" + std::to_string(mfn) + " - ", 0), 0u) << protocol[0];
        EXPECT_NE(protocol[0].find("-1003"), std::string::npos) << protocol[0];
        EXPECT_EQ(protocol[1], ansi("Пересчёт выполнен не полностью. Откорректировано записей 0"));
    }
}

TEST_F(LinkCorrectionTest, ARefusedWriteLeavesTheRecordAsItWas) {
    const int b1 = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    // Another workstation holds the record's lock.
    TWaitForm other;
    WaitForm = &other;
    logIn();
    TStringList locked;
    ASSERT_EQ(RequestReadRecord("KVCAT", b1, true, locked), 1);
    WaitForm = window_.get();

    run({}, mfnList({b1}));
    EXPECT_EQ(lines(host.Protocol),
              (std::vector<std::string>{"MFN=" + std::to_string(b1) + ansi(" - не записано (-602)"),
                                        ansi("Откорректировано записей 0")}));
    const TStringList record = read("KVCAT", b1);
    EXPECT_EQ(CountFieldOccurrences(record, 693), 0);
    EXPECT_EQ(GetFieldCount(record), 2);
}

TEST_F(LinkCorrectionTest, AnInterruptionTakesEffectBetweenPortions) {
    const std::string d = discipline("Д/О", 1, "01.01");
    const int b1 = add("KVCAT", {{691, d}, {910, "^AU^11"}});
    const int b2 = add("KVCAT", {{691, d}, {910, "^AU^12"}});
    const int b3 = add("KVCAT", {{691, d}, {910, "^AU^13"}});
    host.ProcessMessages = [this] { state.BatchInterrupt = 1; };
    run({}, mfnList({b1, b2, b3}));
    EXPECT_EQ(lines(host.Protocol), std::vector<std::string>{ansi("Задание KO693 прервано!")});
    EXPECT_EQ(CountFieldOccurrences(read("KVCAT", b3), 693), 0);

    // Stopped in its last portion the run ends as usual.
    run({}, mfnList({b3}));
    EXPECT_EQ(lines(host.Protocol), std::vector<std::string>{ansi("Откорректировано записей 1")});
}

TEST_F(LinkCorrectionTest, WithoutQueryAndListEveryRecordWithDisciplines) {
    state.CurrentPane = kRightPane;
    state.Pane(kRightPane).DbName = "WORK";
    const std::string d = discipline("Д/О", 1, "01.01");
    const int w1 = add("WORK", {{691, d}, {910, "^AU^11"}});
    const int w2 = add("WORK", {{910, "^AU^11"}});
    const int w3 = add("WORK", {{691, d}});
    run({}, {});
    EXPECT_EQ(lines(host.Protocol), std::vector<std::string>{ansi("Откорректировано записей 2")});
    // No student format in that database: no students.
    EXPECT_EQ(occurrences(read("WORK", w1), 693), Occurrences{"^D1^E0^P0^F0^CO^B2025/2026"});
    EXPECT_EQ(CountFieldOccurrences(read("WORK", w2), 693), 0);
    EXPECT_EQ(occurrences(read("WORK", w3), 693), Occurrences{"^D0^E0^P0^F0^CO^B2025/2026"});
}

TEST_F(LinkCorrectionTest, TracesOnlyWhenTracingIsOnAndNeverStopTheRun) {
    const int b1 = add("KVCAT", {{691, discipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    QTemporaryDir work;
    const QString trace = work.filePath(QStringLiteral("Form693Test.txt"));
    WorkstationIni().WriteString("Main", "Workdir", WideToAnsi(work.path()) + "/");
    run({}, mfnList({b1}));
    EXPECT_FALSE(QFile::exists(trace));

    state.Settings.SetOn(Key("show_glob_task"), true);
    run({}, mfnList({b1}));
    TStringList written;
    ASSERT_TRUE(written.LoadFromFile(WideToAnsi(trace)));
    EXPECT_GE(written.IndexOf(ansi("В поле 693")), 0) << written.Text();

    // A work folder that cannot be made: the trace is lost, the run is not.
    QFile blocker(work.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WorkstationIni().WriteString("Main", "Workdir", WideToAnsi(blocker.fileName()) + "/sub/");
    run({}, mfnList({b1}));
    EXPECT_EQ(lines(host.Protocol), std::vector<std::string>{ansi("Откорректировано записей 1")});
}

namespace {

// The recomputation beside a scripted peer that fails one request of a run
// after others have passed.
class LinkCorrectionPeer : public PeerWaitFormTest {
protected:
    void SetUp() override {
        PeerWaitFormTest::SetUp();
        state.Pane(kLinkPane).DbName = "KVCAT";
        state.CurrentPane = kLinkPane;
        state.Settings.SetInt(Key("MaxPortionGlob"), 2);
    }
    // The protocol (UTF-8) of a run; no record is written in any of them.
    std::vector<std::string> run(const TSearchQuery &query, const TStringList &mfns) {
        TLinkCorrectionHost host(state);
        RunLinkCorrection(host, 693, true, "2025/2026", query, mfns, nullptr, {}, false);
        EXPECT_FALSE(host.Complete);
        EXPECT_TRUE(host.Corrected.empty());
        std::vector<std::string> out;
        for (const auto &line : host.Protocol)
            out.push_back(AnsiToUtf8Text(line.text));
        return out;
    }
    TBooksState state;
};

// The hit lines of a search answer, one "MFN#" a line.
QList<QByteArray> hitLines(int total, std::initializer_list<int> mfns) {
    QList<QByteArray> lines = {"0", QByteArray::number(total)};
    for (int mfn : mfns)
        lines << QByteArray::number(mfn) + "#";
    return lines;
}

} // namespace

// A request that fails after others passed leaves the records it was to name
// or read out: the protocol names the database, the step and the server's
// code, and the run does not end as done.
TEST_F(LinkCorrectionPeer, AFailedLaterPageOrPortionIsSaidAndTheRunIsNotDone) {
    peer_.setFallback([](const PeerRequest &r) -> PeerReply {
        const QByteArray command = r.lines.value(0);
        if (command == "O")
            return goodReply(r, {"301"});
        if (command == "K" && r.lines.size() > 17) {
            // The scan: the sequential search over a block of MFNs.
            const int from = r.lines.value(15).toInt();
            if (from == 101)
                return goodReply(r, {"-140"});
            return goodReply(r, hitLines(1, {from + 4}));
        }
        if (command == "K") {
            // 150 hits, read a hundred a request; the second page fails.
            const int count = r.lines.value(12).toInt();
            const int first = r.lines.value(13).toInt();
            if (first > 100)
                return goodReply(r, {"-1003"});
            QList<QByteArray> lines = hitLines(150, {});
            for (int mfn = first; first > 0 && mfn < first + count; ++mfn)
                lines << QByteArray::number(mfn) + "#";
            return goodReply(r, lines);
        }
        if (command == "G") {
            // Every record asked for is missing; the portion with MFN 3 fails.
            QList<QByteArray> lines = {"0"};
            for (qsizetype i = 13; i < r.lines.size(); ++i) {
                if (r.lines[i] == "3")
                    return goodReply(r, {"-140"});
                if (!r.lines[i].isEmpty())
                    lines << "-" + r.lines[i] + "#";
            }
            return goodReply(r, lines);
        }
        return goodReply(r);
    });
    const auto sentCommands = [this] {
        std::string out;
        for (const PeerRequest &request : peer_.requests())
            out += request.lines.value(0).toStdString();
        return out;
    };

    // The search: no record is recomputed when its hits are not all known.
    EXPECT_EQ(run(SearchTerm("FAK=", "ТСТ"), {}),
              (std::vector<std::string>{
                  "Поиск записей в БД KVCAT не выполнен (код -1003), записи не пересчитаны",
                  "Пересчёт выполнен не полностью. Откорректировано записей 0"}));
    EXPECT_EQ(sentCommands(), "KKK");

    // The scan of the database: the block that failed is left out, the rest run.
    EXPECT_EQ(run({}, {}), (std::vector<std::string>{
                               "Поиск записей в БД KVCAT среди MFN 101-200 не выполнен (код "
                               "-140), эти записи не пересчитаны",
                               "MFN=5 - нет записи",
                               "MFN=205 - нет записи",
                               "Пересчёт выполнен не полностью. Откорректировано записей 0",
                           }));

    // A list in portions of two: the second portion cannot be read.
    EXPECT_EQ(run({}, mfnList({1, 2, 3})),
              (std::vector<std::string>{
                  "MFN=1 - нет записи",
                  "MFN=2 - нет записи",
                  "Чтение записей БД KVCAT не выполнено (код -140), не пересчитаны MFN 3",
                  "Пересчёт выполнен не полностью. Откорректировано записей 0",
              }));
}

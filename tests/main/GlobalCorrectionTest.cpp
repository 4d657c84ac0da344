// The global-correction engine against the test server program: the three
// record sources, failed portions, follow-up jobs and the interruption.
#include "main/GlobalCorrection.h"
#include "tests/main/GlobalCorrectionFixture.h"
#include "tests/server/TestPeer.h"
#include "tests/support/TestRecords.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// The calling window: records what the engine shows; onPass runs when a
// pass shows its database.
class RecordingView : public TGlobalCorrectionView {
public:
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void ShowProgressBar() override { progressShown = true; }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void ShowLabels(const std::string &database) override {
        databases.push_back(database);
        if (onPass)
            onPass(static_cast<int>(databases.size()));
    }
    void HideLabels() override { hidden = true; }
    void EnableForm() override { ++enabled; }

    std::function<void(int)> onPass;
    std::vector<std::string> databases;
    std::vector<int> progress;
    bool progressShown = false;
    bool hidden = false;
    int enabled = 0;
};

// The wait window of a test: when armed, presses the stop button twice as
// soon as the request it waits for is on its way.
class StopOnWait : public TWaitView {
public:
    void beginWait() override {
        if (!armed)
            return;
        armed = false;
        QTimer::singleShot(0, [] {
            WaitForm->TerminatorButtonClick();
            WaitForm->TerminatorButtonClick();
        });
    }
    void showWaitWindow() override {}
    void setProgress(int) override {}
    void endWait() override {}

    bool armed = false;
};

// A job that adds field 9000 "x" to each record.
std::string markingJob() {
    return InlineJobText(linesOf({"0", "ADD", "9000", "", "'x'", ""}));
}

// The marking job over the records of a list, in portions.
TGlobalCorrectionJob markingJobOver(const std::string &database, TStringList &list, int portion) {
    TGlobalCorrectionJob job;
    job.PortionSize = portion;
    job.Database = database;
    job.JobText = markingJob();
    job.MfnList = &list;
    return job;
}

TStringList mfnList(int from, int to) {
    TStringList list;
    list.Append(std::to_string(to - from + 1));
    for (int mfn = from; mfn <= to; ++mfn)
        list.Append(std::to_string(mfn));
    return list;
}

class EngineTest : public GlobalCorrectionServerTest {
protected:
    int marked(const std::string &database, int mfn) {
        return static_cast<int>(fieldTexts(database, mfn, 9000).size());
    }
};

} // namespace

TEST_F(EngineTest, QueryHitsInPortions) {
    start();
    settings({"[DISPLAY]", "MaxShowPortion=2", "[MAIN]", "show_glob_task=1"});
    // The control numbers "Д01/…" are records 1, 2, 3 and 49.
    for (const char *format : {"", "@brief"}) {
        SCOPED_TRACE(format);
        TGlobalCorrectionJob job;
        job.PortionSize = 3;
        job.Database = "KVCAT";
        job.JobText = markingJob();
        job.Query = TSearchQuery("\"I=Д01$\"");
        job.Format = format;
        RecordingView view;
        TStringList protocol;
        TStringList errors;
        TGlobalCorrectionReport report;
        EXPECT_EQ(ExecuteGlobalCorrection(state_, &view, job, protocol, &errors, &report), 0);
        EXPECT_TRUE(errors.IsEmpty());
        EXPECT_EQ(report.Processed, 4);
        EXPECT_EQ(report.Changed, 4);
        EXPECT_TRUE(view.progressShown);
        EXPECT_EQ(view.progress, (std::vector<int>{0, 50, 100}));
        EXPECT_TRUE(view.hidden);
    }
    // Two runs: every hit twice, the record after them never.
    EXPECT_EQ(correctionRecords(),
              (QStringList{"3 | 1 | 2 | 3", "1 | 49", "3 | 1 | 2 | 3", "1 | 49"}));
    for (int mfn : {1, 2, 3, 49})
        EXPECT_EQ(marked("KVCAT", mfn), 2);
    EXPECT_EQ(marked("KVCAT", 4), 0);
    // The trace keeps the last portion.
    EXPECT_EQ(workFile("MFN-GlobLinkCorrX.txt"), QStringLiteral("1\r\n49\r\n"));
}

TEST_F(EngineTest, MfnListWithoutItsCountLine) {
    start();
    TStringList list = mfnList(4, 8);
    TGlobalCorrectionJob job = markingJobOver("KVCAT", list, 2);
    job.ThirdFlag = false;
    job.Autoin = false;
    TStringList protocol;
    TGlobalCorrectionReport report;
    EXPECT_EQ(ExecuteGlobalCorrection(state_, nullptr, job, protocol, nullptr, &report), 0);
    // The caller's list lost its count line; each portion ends with "*" and "&".
    EXPECT_EQ(list, linesOf({"4", "5", "6", "7", "8"}));
    EXPECT_EQ(correctionRecords(),
              (QStringList{"2 | 4 | 5 | * | &", "2 | 6 | 7 | * | &", "1 | 8 | * | &"}));
    EXPECT_EQ(report.Processed, 5);
    for (int mfn = 4; mfn <= 8; ++mfn)
        EXPECT_EQ(marked("KVCAT", mfn), 1);
    EXPECT_EQ(marked("KVCAT", 3), 0);
}

TEST_F(EngineTest, WholeDatabaseInRanges) {
    start();
    // VUZ holds 68 records: "O" answers 69.
    TStringList list = linesOf({"0"});
    TGlobalCorrectionJob job = markingJobOver("VUZ", list, 25);
    RecordingView view;
    TStringList protocol;
    TGlobalCorrectionReport report;
    EXPECT_EQ(ExecuteGlobalCorrection(state_, &view, job, protocol, nullptr, &report), 0);
    EXPECT_EQ(correctionRecords(), (QStringList{"0 | 1 | 25", "0 | 26 | 50", "0 | 51 | 69"}));
    EXPECT_EQ(view.enabled, 2);
    EXPECT_TRUE(view.progressShown);
    EXPECT_EQ(report.Processed, 68);
    EXPECT_EQ(marked("VUZ", 1), 1);
    EXPECT_EQ(marked("VUZ", 68), 1);
}

TEST_F(EngineTest, FailedPortionGoesToErrorsAndTheRunGoesOn) {
    // Each record of "5" takes the server 200 ms, so the stop comes long
    // before the portion's answer could.
    start(200);
    TStringList list = mfnList(1, 6);
    TGlobalCorrectionJob job = markingJobOver("KVCAT", list, 2);
    RecordingView view;
    // The request window's stop button pressed twice once the second
    // portion's request waits for its answer (the second press drops the
    // connection), and No to repeating it: that command fails.
    StopOnWait stop;
    WaitForm->setView(&stop);
    view.onPass = [&stop](int pass) { stop.armed = pass == 2; };
    msgbox::setNextAnswer(msgbox::No);
    TStringList protocol;
    TStringList errors = linesOf({"earlier"});
    EXPECT_EQ(ExecuteGlobalCorrection(state_, &view, job, protocol, &errors, nullptr), 2);
    WaitForm->setView(nullptr);
    // Errors are code page 1251.
    EXPECT_EQ(errors[1], Utf8ToAnsiText("Неудача при выполнении 3-4"));
    EXPECT_EQ(errors.Count(), 2);
    EXPECT_EQ(marked("KVCAT", 5), 1);
    EXPECT_EQ(marked("KVCAT", 6), 1);
}

TEST_F(EngineTest, FollowUpsMergedIntoOneJobPerTask) {
    data_.writeFile("databases/KVCAT/Fup.gbl", "0\nADD\n9001\n\n(v991/)\n\nDEL\n991\n*\n\n\n");
    start();
    settings({"[MAIN]", "show_glob_task=1"});
    // Records 2 to 4 each ask for task Fup on record 1 with their control
    // number, for a job file that is missing, and without a task.
    const std::string job = InlineJobText(
        linesOf({"0", "PROT",
                 "'LINKCORRTASK=Fup%DBN=KVCAT%QUERY=\"I=Д01/ФОМ-1\"%V991='v903'%'/"
                 "'LINKCORRTASK=Nofile%DBN=KVCAT%QUERY=\"I=Д01/ФОМ-1\"%'/'LINKCORRDBN=KVCAT%'"}));
    TStringList list = mfnList(2, 4);
    TGlobalCorrectionJob correction;
    correction.PortionSize = 10;
    correction.Database = "KVCAT";
    correction.JobText = job;
    correction.MfnList = &list;
    RecordingView view;
    TStringList protocol;
    EXPECT_EQ(ExecuteGlobalCorrection(state_, &view, correction, protocol, nullptr, nullptr), 0);

    // One follow-up command over record 1, its three values added once each.
    EXPECT_EQ(correctionRecords(), (QStringList{"3 | 2 | 3 | 4", "1 | 1"}));
    EXPECT_EQ(fieldTexts("KVCAT", 1, 9001),
              (std::vector<std::string>{"Д01/ОРЛ-2", "Д01/БЕЛ-3", "Д02/ГАВ-4"}));
    EXPECT_TRUE(fieldTexts("KVCAT", 1, 991).empty());
    EXPECT_EQ(view.databases, (std::vector<std::string>{"KVCAT", "KVCAT"}));
    EXPECT_EQ(workFile("!SEC-Fup-KVCAT.gbl"),
              QStringLiteral("Запрос:\r\n\"I=Д01/ФОМ-1\"\r\nЗаписи:\r\n1\r\n1\r\nЗадание:\r\n0\r\n"
                             "DEL\r\n991\r\n*\r\n\r\n\r\n"
                             "ADD\r\n991\r\n\r\n'Д01/ОРЛ-2'\r\n\r\n"
                             "ADD\r\n991\r\n\r\n'Д01/БЕЛ-3'\r\n\r\n"
                             "ADD\r\n991\r\n\r\n'Д02/ГАВ-4'\r\n\r\n"
                             "ADD\r\n9001\r\n\r\n(v991/)\r\n\r\nDEL\r\n991\r\n*\r\n\r\n\r\n"));
    // The missing job file is said in a box and in the protocol, the line
    // without a task in the protocol.
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("m139 Nofile.gbl БД: KVCAT"));
    EXPECT_EQ(msgbox::shown()[0].caption, QStringLiteral("m140!"));
    EXPECT_EQ(protocol, linesOf({"Продолжение без задания (TASK) пропущено: DBN=KVCAT%",
                                 "m139 Nofile.gbl БД: KVCAT"}));
    EXPECT_EQ(state_.FollowUpTasks.Count(), 9);

    // Mode 9 collects the follow-up lines and runs none of them.
    TStringList again = mfnList(2, 2);
    correction.MfnList = &again;
    correction.ProtocolMode = kProtocolNoFollowUps;
    ExecuteGlobalCorrection(state_, nullptr, correction, protocol, nullptr, nullptr);
    EXPECT_EQ(correctionRecords().size(), 3);
    EXPECT_EQ(state_.FollowUpTasks.Count(), 3);
}

// A repeat group writes a follow-up line per occurrence of field 9001. Its
// lines are taken as the server formats the statement over the record: after
// the job when nothing changes 9001 behind it and autoinput is off, before it
// otherwise, and where the job adds a literal to 9001 ahead of it, over the
// record read before the job with the literal added. A record whose value
// adds a line of its own gives none, and a job that changes 9001 by a format
// both ahead of the statement and behind it gives none that can be checked:
// each such record is named in the protocol.
TEST_F(EngineTest, ARepeatGroupsFollowUpsAreTheLinesTheServerFormatsOverTheRecord) {
    start();
    const int two = addRecord("KVCAT", {{920, "PAZK"}, {9001, "a"}, {9001, "b"}});
    const int forged =
        addRecord("KVCAT", {{920, "PAZK"}, {9001, "c%@@@LINKCORRTASK=T%DBN=KVCAT%V991=z"}});
    const char *group = "(if p(v9001) then 'LINKCORRTASK=T%DBN=KVCAT%V991='v9001'%'/ fi)";
    struct Case {
        const char *name;
        TStringList job;
        bool autoinput;
        const char *taken;   // the follow-up lines taken, joined by "|"
        const char *refusal; // the refusal of the records, after their MFN
        int requests;        // of command "G"
    };
    const Case cases[] = {
        {"after the job", linesOf({"0", "PROT", group}), false,
         "TASK=T%DBN=KVCAT%V991=a%|"
         "TASK=T%DBN=KVCAT%V991=b%",
         "значение записи содержит разделитель", 1},
        {"before it", linesOf({"0", "PROT", group, "DEL", "9001", "*", "", ""}), true,
         "TASK=T%DBN=KVCAT%V991=a%|TASK=T%DBN=KVCAT%V991=b%",
         "значение записи содержит разделитель", 1},
        {"neither",
         linesOf(
             {"0", "ADD", "9001", "", "'d',v920", "", "PROT", group, "DEL", "9001", "*", "", ""}),
         false, "", "строки задания по записи не удалось сверить", 0},
        // The records read in one request, each formatted with the literal added.
        {"the job's literal added",
         linesOf({"0", "ADD", "9001", "", "'d'", "", "PROT", group, "DEL", "9001", "*", "", ""}),
         false, "TASK=T%DBN=KVCAT%V991=d%|TASK=T%DBN=KVCAT%V991=d%", "", 3},
    };
    // The formatting requests ("G") the server has had.
    auto formatted = [this] {
        return server_->logText().split(u'\n').filter(QRegularExpression("^\\S+ G ")).size();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = formatted();
        TStringList list;
        list.Append("2");
        list.Append(std::to_string(two));
        list.Append(std::to_string(forged));
        TGlobalCorrectionJob job;
        job.Database = "KVCAT";
        job.JobText = InlineJobText(c.job);
        job.MfnList = &list;
        job.Autoin = c.autoinput;
        job.ProtocolMode = kProtocolNoFollowUps;
        TStringList protocol;
        ExecuteGlobalCorrection(state_, nullptr, job, protocol, nullptr, nullptr);
        EXPECT_EQ(state_.FollowUpTasks.Join("|"), c.taken);
        EXPECT_EQ(formatted() - before, c.requests);
        const std::string shown = protocol.Join("|");
        if (!*c.refusal) {
            EXPECT_EQ(shown.find("БД KVCAT: "), std::string::npos) << shown;
            continue;
        }
        EXPECT_NE(shown.find("MFN " + std::to_string(forged) + " БД KVCAT: " + c.refusal),
                  std::string::npos)
            << shown;
        if (!*c.taken) {
            EXPECT_NE(shown.find("MFN " + std::to_string(two) + " БД KVCAT: " + c.refusal),
                      std::string::npos)
                << shown;
        }
    }
}

// A job whose statements can write follow-up lines asks for their lines
// once for many portions: 25 records in portions of 10 are three commands
// "5" and one "G", and every record's line is taken. A server that refuses
// "G" (the batch's request, then each portion's own) leaves nothing to check
// the lines against: every record is refused, and the job itself still runs
// over all of them.
TEST_F(EngineTest, TheStatementsLinesComeInOneRequestForManyPortions) {
    start();
    TStringList job = linesOf({"0", "ADD", "9000", "", "'x'", "", "PROT",
                               "'LINKCORRTASK=T%DBN=KVCAT%MFN='f(mfn,1,0)'%'"});
    auto run = [&](TStringList &list) {
        TGlobalCorrectionJob correction = markingJobOver("KVCAT", list, 10);
        correction.JobText = InlineJobText(job);
        correction.ProtocolMode = kProtocolNoFollowUps;
        TStringList protocol;
        ExecuteGlobalCorrection(state_, nullptr, correction, protocol, nullptr, nullptr);
        return protocol;
    };
    auto formatted = [this] {
        return server_->logText().split(u'\n').filter(QRegularExpression("^\\S+ G ")).size();
    };
    const qsizetype before = formatted();
    TStringList list = mfnList(1, 25);
    run(list);
    EXPECT_EQ(formatted() - before, 1);
    EXPECT_EQ(correctionRecords().size(), 3);
    ASSERT_EQ(state_.FollowUpTasks.Count(), 25);
    EXPECT_EQ(state_.FollowUpTasks[24], "TASK=T%DBN=KVCAT%MFN=25%");

    TestPeer peer;
    peer.forwardRefusing(server_->port(),
                         [](const PeerRequest &r) { return r.lines.value(0) == "G"; });
    TStringList answer;
    ASSERT_EQ(ConnectToServer("127.0.0.1", peer.portText(), "K", "LIBRARIAN", "lib", answer), 1);
    TStringList again = mfnList(1, 25);
    const TStringList protocol = run(again);
    EXPECT_EQ(correctionRecords().size(), 6);
    EXPECT_TRUE(state_.FollowUpTasks.IsEmpty()) << state_.FollowUpTasks.Text();
    int refused = 0;
    for (const auto &line : protocol)
        refused +=
            line.text.find("строки задания по записи не удалось сверить") != std::string::npos;
    EXPECT_EQ(refused, 25) << protocol.Text();
    int asked = 0;
    for (const PeerRequest &r : peer.requests())
        asked += r.lines.value(0) == "G";
    EXPECT_EQ(asked, 4);
    for (int mfn = 1; mfn <= 25; ++mfn)
        EXPECT_EQ(marked("KVCAT", mfn), 2) << mfn;
}

TEST_F(EngineTest, StopDuringTheThirdOfFivePortions) {
    start(30);
    TStringList list = mfnList(1, 10);
    TGlobalCorrectionJob job = markingJobOver("KVCAT", list, 2);
    RecordingView view;
    // The batch window's stop button while the third portion runs.
    view.onPass = [this](int pass) {
        if (pass == 3)
            QTimer::singleShot(20, [this] { state_.BatchInterrupt = 1; });
    };
    TStringList protocol;
    TGlobalCorrectionReport report;
    EXPECT_EQ(ExecuteGlobalCorrection(state_, &view, job, protocol, nullptr, &report), 0);
    // The third portion went whole; the last two were never sent.
    EXPECT_EQ(correctionRecords(), (QStringList{"2 | 1 | 2", "2 | 3 | 4", "2 | 5 | 6"}));
    for (int mfn = 1; mfn <= 10; ++mfn)
        EXPECT_EQ(marked("KVCAT", mfn), mfn <= 6 ? 1 : 0) << mfn;
    EXPECT_TRUE(report.Interrupted);
    EXPECT_EQ(report.Processed, 6);
    ASSERT_GE(protocol.Count(), 2);
    EXPECT_EQ(protocol[0], "Выполнение прервано!");
    EXPECT_EQ(protocol[1], "Выполнение прервано после записей 5-6 БД KVCAT, обработано записей: 6");
}

// A stop pressed while the last portion runs still marks the run
// interrupted, though every record went.
TEST_F(EngineTest, StopDuringTheLastPortion) {
    start();
    struct Case {
        const char *database;
        TStringList list;
        const char *stoppedAfter;
        int processed;
    };
    for (const Case &c : {Case{"KVCAT", mfnList(1, 3), "1-3 БД KVCAT", 3},
                          Case{"VUZ", linesOf({"0"}), "1-69 БД VUZ", 68}}) {
        SCOPED_TRACE(c.database);
        state_.BatchInterrupt = 0;
        TStringList list = c.list;
        TGlobalCorrectionJob job = markingJobOver(c.database, list, 100);
        RecordingView view;
        view.onPass = [this](int) { state_.BatchInterrupt = 1; };
        TStringList protocol;
        TGlobalCorrectionReport report;
        EXPECT_EQ(ExecuteGlobalCorrection(state_, &view, job, protocol, nullptr, &report), 0);
        EXPECT_EQ(view.databases.size(), 1u);
        EXPECT_EQ(view.enabled, 0);
        EXPECT_TRUE(report.Interrupted);
        EXPECT_EQ(report.Processed, c.processed);
        ASSERT_GE(protocol.Count(), 2) << protocol.Text();
        EXPECT_EQ(protocol[0], "Выполнение прервано!");
        EXPECT_EQ(protocol[1], std::string("Выполнение прервано после записей ") + c.stoppedAfter +
                                   ", обработано записей: " + std::to_string(c.processed));
    }
}

// Without a query a follow-up takes the run's own records, which name records
// of the run's database only; a value with an apostrophe is refused with a
// line, the follow-up's other values go.
TEST_F(EngineTest, FollowUpsKeepToTheRunsRecordsAndRefuseApostrophes) {
    data_.writeFile("databases/EBS/Own.gbl", "0\nADD\n9002\n\n'own'\n\n");
    data_.writeFile("databases/KVCAT/Other.gbl", "0\nADD\n9003\n\n'other'\n\n");
    data_.writeFile("databases/KVCAT/Fup.gbl", "0\nADD\n9001\n\n(v991/)\n\n");
    start();
    const int obrien = addRecord("EBS", {{9009, "O'Brien"}});
    const int smith = addRecord("EBS", {{9009, "Smith"}});
    const std::string job = InlineJobText(
        linesOf({"0", "PROT",
                 "'LINKCORRTASK=Own%'/'LINKCORRTASK=Other%DBN=KVCAT%'/"
                 "'LINKCORRTASK=Fup%DBN=KVCAT%QUERY=\"I=Д01/ФОМ-1\"%V991='v9009'%'"}));
    TStringList list = linesOf({"0"});
    TGlobalCorrectionJob correction;
    correction.Database = "EBS";
    correction.JobText = job;
    correction.MfnList = &list;
    TStringList protocol;
    EXPECT_EQ(ExecuteGlobalCorrection(state_, nullptr, correction, protocol, nullptr, nullptr), 0);

    EXPECT_EQ(fieldTexts("EBS", smith, 9002), (std::vector<std::string>{"own"}));
    EXPECT_EQ(fieldTexts("EBS", obrien, 9002), (std::vector<std::string>{"own"}));
    for (int mfn = 1; mfn <= 7; ++mfn)
        EXPECT_TRUE(fieldTexts("KVCAT", mfn, 9003).empty()) << mfn;
    EXPECT_EQ(fieldTexts("KVCAT", 1, 9001), (std::vector<std::string>{"Smith"}));
    EXPECT_GE(
        protocol.IndexOf("Продолжение без запроса (QUERY) в другой БД пропущено: Other БД: KVCAT"),
        0)
        << protocol.Text();
    EXPECT_GE(protocol.IndexOf("Поле 991: Значение \"O'Brien\" не передано серверу: апостроф (') "
                               "не может стоять в литерале задания."),
              0)
        << protocol.Text();
}

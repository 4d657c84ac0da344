// Batch jobs and link tasks against the test server program: a plain job
// with its parameter over marked records, the pane's query and the whole
// database, the refusals, the interruption, the semester archive and the
// link tasks of a discipline and of catalogue records.
#include "batch/BatchRun.h"
#include "batch/BatchServer.h"
#include "batch/LinkTasks.h"
#include "batch/ui/BatchHosts.h"
#include "controls/FormLog.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "main/GlobalCorrection.h"
#include "main/GridAccess.h"
#include "main/Startup.h"
#include "main/Subsystems.h"
#include "main/ui/EntryFormsAdapter.h"
#include "provision/LinkCorrection.h"
#include "tests/main/GlobalCorrectionFixture.h"
#include "tests/server/TestPeer.h"
#include "tests/server/WaitFormFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

// The MFNs of a search that must not fail.
std::vector<int> hitsOf(const std::string &database, const TSearchQuery &query, int count) {
    std::vector<int> mfns;
    std::string code;
    EXPECT_TRUE(SearchMfns(database, query, count, mfns, &code)) << query.Text() << ": " << code;
    return mfns;
}

class View : public TGlobalCorrectionView {
public:
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void ShowProgressBar() override {}
    void SetProgress(int) override {}
    void ShowLabels(const std::string &) override {
        ++passes;
        if (onPass)
            onPass(passes);
    }
    void HideLabels() override {}
    void EnableForm() override {}
    std::function<void(int)> onPass;
    int passes = 0;
};

class Recompute : public TLinkCorrection {
public:
    explicit Recompute(TBooksState &state) : state_(state) {}
    TLinkCorrectionEnd RunLinkCorrection(int tag, bool actualize, const std::string &years,
                                         const TSearchQuery &query, const TStringList &mfns,
                                         const std::string &modeSpec, bool collect,
                                         TStringList &protocol) override {
        ++runs;
        if (!partDone.empty()) {
            protocol.Append(Utf8ToAnsiText(partDone));
            return {false, false};
        }
        TLinkCorrectionHost host(state_);
        host.JobName = jobName;
        host.ProcessMessages = onMessages;
        ::RunLinkCorrection(host, tag, actualize, years, query, mfns, nullptr, modeSpec, collect);
        protocol.AddStrings(host.Protocol);
        this->query = query.Text();
        this->mfns = mfns.Text();
        return {host.Complete, host.Interrupted};
    }
    void SetJobName(const std::string &name) override { jobName = name; }
    int runs = 0;
    std::string query;
    std::string mfns;
    // Set: the recomputation ends part-done with this line (UTF-8).
    std::string partDone;
    // What the batch-job window would give the run: the job named in an
    // interruption line, and its events between records and portions.
    std::string jobName;
    std::function<void()> onMessages;

private:
    TBooksState &state_;
};

// The windows around a run, scripted.
class Host : public TBatchJobHost, public TLinkTaskHost {
public:
    explicit Host(TBooksState &state) : recompute(state) {}
    TGlobalCorrectionView *CorrectionView() override { return &view; }
    bool EditWorksheetParameter(const std::string &worksheet, const std::string &, const QString &,
                                std::string &value) override {
        asked.push_back(worksheet);
        prepared = value;
        value = answer;
        return ok;
    }
    bool ChooseMenuValue(const std::string &menu, const QString &, std::string &value) override {
        asked.push_back(menu);
        value = answer;
        return ok;
    }
    QString ProtocolFileName() override { return fileName; }
    void ShowProtocol(const QString &caption, const QStringList &lines) override {
        shownCaption = caption;
        shown = lines;
    }
    TLinkCorrection *LinkCorrection() override { return &recompute; }
    bool PickDisciplines(const std::string &, const TStringList &, std::vector<int> &) override {
        return false;
    }
    void SetWaitCursor(bool) override {}
    void ShowRecordMfn(int) override {}
    void SetRecordProgress(int) override {}
    void ProcessMessages() override {}

    View view;
    Recompute recompute;
    std::vector<std::string> asked;
    std::string answer;
    std::string prepared;
    bool ok = true;
    QString fileName;
    QString shownCaption;
    QStringList shown;
};

class BatchRunTest : public GlobalCorrectionServerTest {
protected:
    void open(const std::string &database) {
        state_.CurrentPane = kLeftPane;
        state_.ActivePane = kLeftPane;
        state_.Pane(kLeftPane).DbName = database;
    }
    int run(const std::string &job, int mode = 0) {
        TBatchRunOptions options;
        options.JobName = job;
        options.ProtocolMode = mode;
        options.Today = QDate(2026, 10, 5);
        return RunBatchJob(state_, batch_, host_, options);
    }
    void mark(std::initializer_list<int> mfns) {
        batch_.BatchMfns.Clear();
        for (int mfn : mfns)
            batch_.BatchMfns.Add(mfn);
    }
    int sent() const { return static_cast<int>(correctionRecords().size()); }
    // A new record of the database with the fields given, in order; its MFN.
    int addRecord(const std::string &database,
                  std::initializer_list<std::pair<int, std::string>> fields) {
        TStringList record, answer;
        InitNewRecord(record);
        for (const auto &[tag, text] : fields)
            AddField(record, tag, 0, text);
        EXPECT_EQ(RequestWriteRecord(database, false, true, record, answer), 1);
        return GetRecordMfn(record);
    }
    int addVuzRecord(std::initializer_list<std::pair<int, std::string>> fields) {
        return addRecord("VUZ", fields);
    }
    QStringList shownTexts() const {
        QStringList texts;
        for (const auto &box : msgbox::shown())
            texts << box.text;
        return texts;
    }

    TBatchState batch_;
    Host host_{state_};
};

TEST_F(BatchRunTest, PlainJobWithItsParameterOverEachRecordSource) {
    data_.writeFile("databases/KVCAT/Mark.gbl", "1\nfo.mnu\nФорма обучения\nADD\n9000\n\n'%1'\n\n");
    start();
    settings({"[MAIN]", "MaxPortionGlob=100"});
    open("KVCAT");
    // The value choice gives UTF-8 text.
    host_.answer = "З/О";
    // Marked records.
    mark({4, 5});
    EXPECT_EQ(run("Mark"), 1);
    EXPECT_EQ(host_.asked, std::vector<std::string>{"fo.mnu"});
    for (int mfn : {4, 5}) {
        EXPECT_EQ(fieldTexts("KVCAT", mfn, 9000), std::vector<std::string>{"З/О"});
        EXPECT_EQ(fieldTexts("KVCAT", mfn, 991), std::vector<std::string>{"З/О"});
    }
    EXPECT_EQ(host_.shownCaption, QStringLiteral("m927"));
    EXPECT_TRUE(host_.shown.contains(
        QStringLiteral("Сообщения задания Mark.gbl от 20261005, база данных KVCAT")));
    // The marked terms of the pane's term list.
    mark({});
    batch_.SelectedView.ListShown = true;
    state_.Marks[kLeftPane].MarkedTermQuery = TSearchQuery("\"I=Д01$\"");
    EXPECT_EQ(run("Mark.gbl"), 1);
    for (int mfn : {1, 2, 3, 49})
        EXPECT_EQ(fieldTexts("KVCAT", mfn, 9000).size(), 1u) << mfn;
    EXPECT_TRUE(fieldTexts("KVCAT", 6, 9000).empty());
    // The pane's record table: every record of its item that its filter keeps.
    batch_.SelectedView.ListShown = false;
    batch_.SelectedView.ItemPrefix = "I=";
    state_.Views.LeftFilter = TSequentialCondition("IF val(mfn)<3 THEN ");
    EXPECT_EQ(run("Mark.gbl"), 1);
    for (int mfn : {1, 2})
        EXPECT_EQ(fieldTexts("KVCAT", mfn, 9000).size(), 2u) << mfn;
    for (int mfn : {3, 49})
        EXPECT_EQ(fieldTexts("KVCAT", mfn, 9000).size(), 1u) << mfn;
    state_.Views.LeftFilter.Clear();
    batch_.SelectedView.ListShown = true;
    // The whole database asks first: No sends nothing, Yes every record.
    state_.Marks[kLeftPane].MarkedTermQuery.Clear();
    const int before = sent();
    msgbox::setNextAnswer(msgbox::No);
    EXPECT_EQ(run("Mark"), 0);
    EXPECT_EQ(sent(), before);
    msgbox::setNextAnswer(msgbox::Yes);
    EXPECT_EQ(run("Mark"), 1);
    EXPECT_EQ(fieldTexts("KVCAT", 6, 9000).size(), 1u);
    EXPECT_EQ(fieldTexts("KVCAT", 4, 9000).size(), 2u);
}

// The menu parameter chosen in the value-choice window itself, reached
// through the program's entry forms: the records get the value as chosen.
TEST_F(BatchRunTest, MenuParameterFromTheValueChoiceWindowIsWrittenAsChosen) {
    data_.writeFile("databases/KVCAT/Mark.gbl", "1\nfo.mnu\nФорма обучения\nADD\n9000\n\n'%1'\n\n");
    start();
    open("KVCAT");
    TAdvEntryFormMy choice;
    AdvEntryFormMy = &choice;
    EntryFormsAdapter forms(state_);
    View view;
    TBatchWindowHost host(nullptr, &view, &forms, nullptr, state_, nullptr);
    // Picks the menu's row of the code once the window shows the menu, and
    // closes the protocol window of the run.
    bool picked = false;
    int ticks = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *shown = QApplication::activeModalWidget();
        if (!shown || IsRequestInProgressMy())
            return;
        if (auto *log = qobject_cast<TFormLog *>(shown)) {
            log->reject();
            return;
        }
        auto *choice = qobject_cast<TAdvEntryFormMy *>(shown);
        if (!choice || choice->MNUStringGrid->Cells(0, 1).isEmpty()) {
            // A window that never gets ready is closed: the test fails instead of hanging.
            if (++ticks > 1000) {
                ADD_FAILURE() << "the value-choice window did not get ready: "
                              << shown->metaObject()->className();
                shown->close();
            }
            return;
        }
        for (int row = 1; row < choice->MNUStringGrid->RowCount(); ++row)
            if (choice->MNUStringGrid->Cells(0, row) == QStringLiteral("З/О")) {
                choice->MNUStringGrid->FocusCell(0, row);
                picked = true;
            }
        if (picked)
            choice->OKBitBtnClick();
        else
            choice->reject();
    });
    driver.start(10);
    mark({4});
    TBatchRunOptions options;
    options.JobName = "Mark";
    options.Today = QDate(2026, 10, 5);
    EXPECT_EQ(RunBatchJob(state_, batch_, host, options), 1);
    AdvEntryFormMy = nullptr;
    EXPECT_TRUE(picked);
    EXPECT_EQ(fieldTexts("KVCAT", 4, 9000), std::vector<std::string>{"З/О"});
    EXPECT_EQ(fieldTexts("KVCAT", 4, 991), std::vector<std::string>{"З/О"});
}

// A job its caller prepared for the university database runs there, whatever
// pane is current.
TEST_F(BatchRunTest, PreparedJobRunsInTheDatabaseItsCallerNames) {
    data_.writeFile("databases/VUZ/Named.gbl", "0\nADD\n9000\n\n'vuz'\n\n");
    start();
    open("KVCAT");
    state_.Pane(kLinkPane).DbName = "KVCAT";
    state_.CurrentPane = kLinkPane;
    PrepareBatchJob(batch_, "VUZ", "Named", {5}, true);
    EXPECT_EQ(run(batch_.CurrentJobName), 1);
    EXPECT_EQ(fieldTexts("VUZ", 5, 9000), std::vector<std::string>{"vuz"});
    EXPECT_TRUE(fieldTexts("KVCAT", 5, 9000).empty());
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u'|').toStdString();
    // Without a name the current pane's database is the job's.
    PrepareBatchJob(batch_, {}, "Named", {5}, true);
    EXPECT_EQ(run(batch_.CurrentJobName), 0);
    ASSERT_FALSE(shownTexts().isEmpty());
    EXPECT_EQ(shownTexts().last(), QStringLiteral("m139 KVCAT\\Named.gbl"));
}

TEST_F(BatchRunTest, RefusalsSendNothing) {
    data_.writeFile("databases/KVCAT/Two.gbl", "2\na\nb\nc\nd\nADD\n9000\n\n'x'\n\n");
    data_.writeFile("databases/KVCAT/Literal.gbl", "1\nда'нет\nЗначение\nADD\n9000\n\n'%1'\n\n");
    data_.writeFile("databases/KVCAT/Sheet.gbl", "1\n692g.wss\nГоды\nADD\n9000\n\n'%1'\n\n");
    start();
    open("KVCAT");
    mark({4});
    struct Case {
        const char *job;
        bool dialogOk;
        const char *answer;  // the dialog's value
        const char *message; // the box the run shows, or empty
    };
    const Case cases[] = {
        {"Two", true, "", "m611"},
        {"Nope", true, "", "m139 KVCAT\\Nope.gbl"},
        {"Literal", true, "", "Значение \"да'нет\" не передано серверу: апостроф"},
        {"Sheet", false, "", ""},
        // A line break would split the job's statements.
        {"Sheet", true, "^U2025\r\n2026", "Значение \"^U2025  2026\" не передано серверу"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.job);
        msgbox::resetForTest();
        host_.ok = c.dialogOk;
        host_.answer = c.answer;
        EXPECT_EQ(run(c.job), 0);
        if (*c.message) {
            ASSERT_FALSE(shownTexts().isEmpty());
            EXPECT_TRUE(shownTexts().first().startsWith(QString::fromUtf8(c.message)))
                << shownTexts().first().toStdString();
        }
    }
    EXPECT_EQ(sent(), 0);
    EXPECT_TRUE(fieldTexts("KVCAT", 4, 9000).empty());
}

// A record's own text that would split its statement or end its literal
// leaves that record out with a protocol line; the other records run with
// the job's statements as they are.
TEST_F(BatchRunTest, APerRecordTextThatCannotStandInTheJobLeavesItsRecordOut) {
    data_.writeFile("databases/KVCAT/Plain.gbl", "0\nADD\n9000\n\n'x'\n\n");
    start();
    open("KVCAT");
    mark({4, 5, 6});
    batch_.Per991.AddObject("^Aa\r\nDEL\r\n9000", 4);
    batch_.Per991.AddObject("^Ab", 5);
    batch_.Per991.AddObject("^Ac'", 6);
    EXPECT_EQ(run("Plain"), 1);
    EXPECT_EQ(fieldTexts("KVCAT", 5, 991), std::vector<std::string>{"^Ab"});
    EXPECT_EQ(fieldTexts("KVCAT", 5, 9000), std::vector<std::string>{"x"});
    for (int mfn : {4, 6}) {
        EXPECT_TRUE(fieldTexts("KVCAT", mfn, 991).empty()) << mfn;
        EXPECT_TRUE(fieldTexts("KVCAT", mfn, 9000).empty()) << mfn;
    }
    const QString shown = host_.shown.join(u'|');
    EXPECT_TRUE(shown.contains(QStringLiteral("MFN 4: Значение"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("MFN 6: Значение"))) << shown.toStdString();
    ASSERT_EQ(correctionRecords().size(), 1);
    EXPECT_TRUE(correctionRecords().first().startsWith(QStringLiteral("1 | 5")))
        << correctionRecords().first().toStdString();
}

// The job that is recognised and never sent says so: the run does not end as done.
TEST_F(BatchRunTest, RecognisedDeletionJobSaysThatNothingWasDone) {
    start();
    open("KVCAT");
    mark({4});
    EXPECT_EQ(run("DelItem"), 0);
    EXPECT_EQ(sent(), 0);
    EXPECT_TRUE(shownTexts().contains(
        QStringLiteral("Задание DelItem.gbl не выполняется: записи не изменены")))
        << shownTexts().join(u'|').toStdString();
    EXPECT_TRUE(host_.shownCaption.isEmpty()) << "no protocol of a finished run";
}

// A protocol to a file is written before the run is said to be done, and the
// box names the file; a file that cannot be written is said instead.
TEST_F(BatchRunTest, AProtocolFileIsNamedOnceItIsWritten) {
    data_.writeFile("databases/KVCAT/Plain.gbl", "0\nADD\n9000\n\n'x'\n\n");
    start();
    open("KVCAT");
    mark({4});
    host_.fileName = QStringLiteral("/elsewhere/prot");
    EXPECT_EQ(run("Plain", 1), 1);
    const QString written = work_.filePath(QStringLiteral("prot.txt"));
    EXPECT_EQ(shownTexts(), QStringList{"m811\nПротокол записан в файл " + written});
    EXPECT_TRUE(workFile(QStringLiteral("prot.txt"))
                    .contains(QStringLiteral("Сообщения задания Plain.gbl от 20261005")));
    // A folder where the file should be: the write fails and nothing says "done".
    msgbox::resetForTest();
    ASSERT_TRUE(QDir(work_.path()).mkdir(QStringLiteral("taken.txt")));
    host_.fileName = QStringLiteral("taken");
    run("Plain", 1);
    EXPECT_EQ(shownTexts(), QStringList{"Не удалось записать протокол в файл " +
                                        work_.filePath(QStringLiteral("taken.txt"))});
}

// The job row's texts before and after the run, each under caption 138 + "!":
// a text ending in "?" asks Yes or No with the question icon, any other is a
// plain box with OK alone.
TEST_F(BatchRunTest, TheJobsTextsBeforeAndAfterTheRun) {
    data_.writeFile("databases/KVCAT/Plain.gbl", "0\nADD\n9000\n\n'x'\n\n");
    start();
    open("KVCAT");
    mark({4});
    struct Box {
        const char *text;
        msgbox::Icon icon;
        int buttons;
    };
    const Box plainBefore{"Отметит записи", msgbox::NoIcon, msgbox::Ok};
    const Box askBefore{"Отметить записи?", msgbox::Question, msgbox::Yes | msgbox::No};
    const Box plainAfter{"Записи отмечены", msgbox::NoIcon, msgbox::Ok};
    const Box askAfter{"Проверить записи?", msgbox::Question, msgbox::Yes | msgbox::No};
    struct Case {
        Box before, after;
    };
    for (const Case &c : {Case{plainBefore, askAfter}, Case{askBefore, plainAfter}}) {
        SCOPED_TRACE(c.before.text);
        msgbox::resetForTest();
        TBatchRunOptions options;
        options.JobName = "Plain";
        options.TextBefore = QString::fromUtf8(c.before.text);
        options.TextAfter = QString::fromUtf8(c.after.text);
        options.Today = QDate(2026, 10, 5);
        EXPECT_EQ(RunBatchJob(state_, batch_, host_, options), 1);
        const QList<msgbox::Request> &boxes = msgbox::shown();
        ASSERT_EQ(boxes.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const Box &expected = i == 0 ? c.before : c.after;
            EXPECT_EQ(boxes[i].text, QString::fromUtf8(expected.text));
            EXPECT_EQ(boxes[i].caption, QStringLiteral("m138!"));
            EXPECT_EQ(boxes[i].icon, expected.icon) << expected.text;
            EXPECT_EQ(boxes[i].buttons, expected.buttons) << expected.text;
        }
    }
    EXPECT_EQ(fieldTexts("KVCAT", 4, 9000).size(), 2u);

    // No to the question before the run runs nothing: the job would change
    // records the user has just declined to change.
    msgbox::resetForTest();
    msgbox::setNextAnswer(msgbox::No);
    TBatchRunOptions declined;
    declined.JobName = "Plain";
    declined.TextBefore = QString::fromUtf8(askBefore.text);
    declined.Today = QDate(2026, 10, 5);
    EXPECT_EQ(RunBatchJob(state_, batch_, host_, declined), 0);
    EXPECT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(fieldTexts("KVCAT", 4, 9000).size(), 2u);
}

// Cancelling the protocol file's dialog ends a batch job and a link task
// alike, before anything is sent.
TEST_F(BatchRunTest, ACancelledProtocolFileEndsTheRunBeforeItSendsAnything) {
    data_.writeFile("databases/KVCAT/Plain.gbl", "0\nADD\n9000\n\n'x'\n\n");
    start();
    open("KVCAT");
    mark({4});
    host_.fileName.clear();
    EXPECT_EQ(run("Plain", kProtocolToFile), 0);
    batch_.MarkedMfnTexts = linesOf({"1"});
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, kProtocolToFile, QDate(2026, 10, 5)), 0);
    EXPECT_EQ(sent(), 0);
    EXPECT_EQ(host_.recompute.runs, 0);
    EXPECT_TRUE(fieldTexts("KVCAT", 4, 9000).empty());
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u'|').toStdString();
}

// The protocol window takes lines up to [Main] MaxSizeLog and then once the
// line that says it was cut; the protocol file keeps every line.
TEST_F(BatchRunTest, TheProtocolShownStopsAtItsSizeAndTheFileKeepsEveryLine) {
    data_.writeFile("databases/KVCAT/Said.gbl", "0\nADD\n9000\n\n'x'\n\nPROT\n'said'\n");
    start();
    settings({"[MAIN]", "MaxSizeLog=3", "MaxPortionGlob=2"});
    open("KVCAT");
    mark({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(run("Said"), 1);
    const QString cut = QStringLiteral("Формирование протокола прервано - более 3 строк!");
    ASSERT_EQ(host_.shown.size(), 4) << host_.shown.join(u'|').toStdString();
    EXPECT_EQ(host_.shown.last(), cut);
    EXPECT_EQ(host_.shown.count(cut), 1);
    for (int mfn : {1, 6})
        EXPECT_EQ(fieldTexts("KVCAT", mfn, 9000).size(), 1u) << mfn;
    host_.fileName = QStringLiteral("prot");
    EXPECT_EQ(run("Said", 1), 1);
    const QString file = workFile(QStringLiteral("prot.txt"));
    EXPECT_FALSE(file.contains(cut));
    EXPECT_EQ(file.count(QStringLiteral("said")), 6) << file.toStdString();
}

TEST_F(BatchRunTest, StopButtonEndsTheRunBetweenPortions) {
    data_.writeFile("databases/KVCAT/Plain.gbl", "0\nADD\n9000\n\n'x'\n\n");
    start();
    settings({"[MAIN]", "MaxPortionGlob=2"});
    open("KVCAT");
    mark({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    host_.view.onPass = [this](int pass) {
        if (pass == 3)
            state_.BatchInterrupt = 1;
    };
    EXPECT_EQ(run("Plain"), 1);
    EXPECT_EQ(sent(), 3);
    EXPECT_EQ(fieldTexts("KVCAT", 6, 9000).size(), 1u);
    EXPECT_TRUE(fieldTexts("KVCAT", 7, 9000).empty());
    // The stop ends with its run: the jobs that follow are not stopped by it.
    EXPECT_EQ(state_.BatchInterrupt, 0);
}

// A link task starts unstopped whatever an earlier run left, and its own
// stop ends with it: the next link task recomputes every one of its records.
// The interruption line names the link task's job.
TEST_F(BatchRunTest, ALinkTaskIsStoppedOnlyByItsOwnStop) {
    data_.writeFile("databases/KVCAT/LinkKat.gbl", "0\nADD\n9000\n\n'x'\n\n");
    start();
    settings({"[MAIN]", "MaxPortionGlob=1"});
    open("KVCAT");
    const std::vector<std::string> kind = fieldTexts("KVCAT", 1, 920);
    ASSERT_FALSE(kind.empty());
    state_.LinkMenu = linesOf({kind.front().c_str(), "LinkKat"});
    const QString stopped = QStringLiteral("прервано");
    host_.recompute.onMessages = [this] { state_.BatchInterrupt = 1; };
    batch_.MarkedMfnTexts = linesOf({"1", "2"});
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, kProtocolOnScreen, QDate(2026, 10, 5)), 1);
    EXPECT_EQ(host_.shown.value(0), QStringLiteral("Задание LinkKat.gbl прервано!"))
        << host_.shown.join(u'|').toStdString();
    EXPECT_EQ(state_.BatchInterrupt, 0);

    host_.recompute.onMessages = nullptr;
    state_.BatchInterrupt = 1;
    host_.shown.clear();
    batch_.MarkedMfnTexts = linesOf({"3", "4"});
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, kProtocolOnScreen, QDate(2026, 10, 5)), 1);
    EXPECT_FALSE(host_.shown.join(u'|').contains(stopped)) << host_.shown.join(u'|').toStdString();
    EXPECT_FALSE(fieldTexts("KVCAT", 4, 693).empty());
}

TEST_F(BatchRunTest, ArchiveRecomputesAndRunsTheUpdateJob) {
    start();
    settings({"[MAIN]", "Update694gbl=Update694"});
    open("KVCAT");
    mark({1});
    state_.HalfYearCode = "0";
    host_.answer = "^U2025/2026";
    msgbox::setNextAnswer(msgbox::Yes);
    EXPECT_EQ(run("KO693"), 1);
    EXPECT_EQ(host_.asked, std::vector<std::string>{"692g.wss"});
    ASSERT_FALSE(shownTexts().isEmpty());
    EXPECT_EQ(shownTexts().first(),
              QStringLiteral("В архив данные осеннего семестра 2025/2026 годов. Выполнить?"));
    EXPECT_EQ(host_.recompute.runs, 1);
    EXPECT_FALSE(fieldTexts("KVCAT", 1, 692).empty());
    // The update job ran over the same record only.
    EXPECT_EQ(correctionRecords().size(), 1);
    EXPECT_TRUE(correctionRecords().first().startsWith(QStringLiteral("1 | 1")));
}

// Stopped between portions, the recomputation's interruption line stands at
// the top of the protocol, above the run's header, on screen and in the file.
TEST_F(BatchRunTest, AnInterruptedRecomputationPutsItsLineAboveTheRunsHeader) {
    start();
    settings({"[MAIN]", "MaxPortionGlob=1"});
    open("KVCAT");
    state_.HalfYearCode = "0";
    host_.answer = "^U2025/2026";
    host_.recompute.jobName = "KO693";
    host_.recompute.onMessages = [this] { state_.BatchInterrupt = 1; };
    const QString stopped = QStringLiteral("Задание KO693 прервано!");
    const QString header =
        QStringLiteral("Сообщения задания KO693.gbl от 20261005, база данных KVCAT");
    mark({1, 2});
    msgbox::setNextAnswer(msgbox::Yes);
    EXPECT_EQ(run("KO693"), 1);
    EXPECT_EQ(host_.recompute.runs, 1);
    EXPECT_EQ(host_.shown.mid(0, 2), (QStringList{stopped, header}));
    EXPECT_TRUE(fieldTexts("KVCAT", 2, 692).empty()) << "the second portion did not run";

    mark({1, 2});
    host_.fileName = QStringLiteral("stopped");
    msgbox::setNextAnswer(msgbox::Yes);
    EXPECT_EQ(run("KO693", kProtocolToFile), 1);
    const QStringList file = workFile(QStringLiteral("stopped.txt")).split(QStringLiteral("\r\n"));
    ASSERT_GE(file.size(), 3);
    EXPECT_EQ(file[0], stopped);
    EXPECT_EQ(file[2], header);
}

TEST_F(BatchRunTest, RecomputationChecksTheYearsAndShowsItsSwitches) {
    start();
    open("KVCAT");
    mark({1});
    state_.HalfYearCode = "0";
    settings({"[PRIVATE]", "PrModeCalcKKO=1", "FakInKKO=1", "SemInKKO=1", "SpecInKKO=0",
              "NaprInKKO=0", "VidInKKO=0", "FOInKKO=0", "GrInKKO=0"});
    // Without a year end of its own the years are not asked.
    // The switches that are off are left out, and a "no" answered is kept as "0" (off).
    host_.answer = "^A1^F0";
    EXPECT_EQ(run("Form693"), 1);
    EXPECT_EQ(host_.asked, std::vector<std::string>{"Kofor693.wss"});
    EXPECT_EQ(host_.prepared, "^A1^F1");
    EXPECT_EQ(state_.Settings.Text(Key("FakInKKO")), "1");
    EXPECT_EQ(state_.Settings.Text(Key("SemInKKO")), "0");

    settings({"[PRIVATE]", "DatFinOs=20270131", "PrModeCalcKKO=0"});
    host_.asked.clear();
    host_.answer = "^U2024/2025";
    EXPECT_EQ(run("Form693"), 1);
    EXPECT_EQ(host_.asked, std::vector<std::string>{"692g.wss"});
    EXPECT_EQ(host_.prepared, "^U2026/2027");
    EXPECT_EQ(host_.recompute.runs, 2);
}

// The archive and the recomputation write only into the records the run
// chose: a pane's filter keeps records 1 and 2 of "I=Д01$" (3 and 49 have
// field 691 too), and a run over the whole database asks first.
TEST_F(BatchRunTest, ArchiveAndRecomputationKeepToTheRecordsOfTheRun) {
    start();
    open("KVCAT");
    state_.Pane(kLinkPane).DbName = "KVCAT";
    state_.HalfYearCode = "0";
    host_.answer = "^U2025/2026";
    // The provision fields of the records the filter leaves out.
    const auto leftOut = [this] {
        std::vector<std::vector<std::string>> fields;
        for (int mfn : {3, 49})
            for (int tag : {692, 693})
                fields.push_back(fieldTexts("KVCAT", mfn, tag));
        return fields;
    };
    const auto untouched = leftOut();
    struct Case {
        const char *job;
        int pane;
    };
    for (const Case &c : {Case{"Form693", kLeftPane}, Case{"KO693", kLinkPane}}) {
        SCOPED_TRACE(c.job);
        state_.CurrentPane = c.pane;
        state_.ActivePane = c.pane;
        batch_.SelectedView.Pane = c.pane;
        if (c.pane == kLeftPane) {
            // The left pane's record table of its item, with a filter condition.
            batch_.SelectedView.ListShown = false;
            batch_.SelectedView.ItemPrefix = "I=";
            state_.Views.LeftFilter = TSequentialCondition("IF val(mfn)<3 THEN ");
        } else {
            // The link pane's query under its mask.
            batch_.SelectedView.ListShown = true;
            state_.Pane(kLinkPane).QueryFlag = 1;
            state_.Link.Query = TSearchQuery("\"I=Д01$\"");
            state_.Link.BriefFilter = TSequentialCondition("IF val(mfn)<3 THEN '1' FI");
            msgbox::setNextAnswer(msgbox::Yes);
        }
        const int runs = host_.recompute.runs;
        EXPECT_EQ(run(c.job), 1);
        EXPECT_EQ(host_.recompute.runs, runs + 1);
        EXPECT_EQ(host_.recompute.query, "");
        EXPECT_EQ(host_.recompute.mfns, "1\r\n2\r\n");
        EXPECT_EQ(leftOut(), untouched);
    }
    EXPECT_FALSE(fieldTexts("KVCAT", 2, 692).empty());
    EXPECT_FALSE(fieldTexts("KVCAT", 2, 693).empty());

    // No records of a pane: the whole database is asked for, and No runs nothing.
    state_.Views.LeftFilter.Clear();
    state_.CurrentPane = kLeftPane;
    state_.ActivePane = kLeftPane;
    batch_.SelectedView.Pane = kLeftPane;
    batch_.SelectedView.ListShown = true;
    for (const char *job : {"Form693", "KO693"}) {
        SCOPED_TRACE(job);
        msgbox::resetForTest();
        msgbox::setNextAnswer(msgbox::No);
        const int runs = host_.recompute.runs;
        EXPECT_EQ(run(job), 0);
        EXPECT_EQ(host_.recompute.runs, runs);
        EXPECT_TRUE(
            shownTexts().contains(QStringLiteral("Выполнить корректировку для всей БД KVCAT?")))
            << shownTexts().join(u'|').toStdString();
    }
}

// The link-value replacements run over the service record alone, so the
// selected table's filter, here one that keeps no record, does not stop them.
TEST_F(BatchRunTest, LinkValueReplacementsRunWhateverThePanesTableFilterKeeps) {
    for (const char *job : {"RepItem", "RepMark"})
        data_.writeFile(QStringLiteral("databases/KVCAT/%1.gbl").arg(job),
                        QStringLiteral("1\n692g.wss\nЗамена\nADD\n9001\n\n'%1'\n\n").arg(job));
    start();
    settings({"[SearchKO]", "ItemNumb=1", "ItemPref0=I=", "ItemDelim0=I", "ItemDelimVal0=*"});
    open("KVCAT");
    // The marked-records replacement takes the search item's delimiter and the link key.
    state_.Views.LeftItemIndex = 0;
    state_.Link.KeyAnsi = "Д01";
    batch_.SelectedView.Pane = kLeftPane;
    batch_.SelectedView.ListShown = false;
    batch_.SelectedView.ItemPrefix = "I=";
    state_.Views.LeftFilter = TSequentialCondition("IF val(mfn)<0 THEN ");
    host_.answer = "^Aold^Anew";
    for (const char *job : {"RepItem", "RepMark"}) {
        SCOPED_TRACE(job);
        msgbox::resetForTest();
        msgbox::setNextAnswer(msgbox::Yes);
        const int before = sent();
        EXPECT_EQ(run(job), 1) << shownTexts().join(u'|').toStdString();
        EXPECT_FALSE(shownTexts().contains(QStringLiteral("m301")))
            << shownTexts().join(u'|').toStdString();
        ASSERT_EQ(sent(), before + 1);
        const std::vector<int> service = hitsOf("KVCAT", TSearchQuery("\"GLOB\""), 1);
        ASSERT_EQ(service.size(), 1u);
        EXPECT_EQ(fieldTexts("KVCAT", service.front(), 991),
                  std::vector<std::string>{"^Aold^Anew^W^!^/^|^+^=^_^?^[^]"});
        const std::vector<std::string> done = fieldTexts("KVCAT", service.front(), 9001);
        EXPECT_NE(std::find(done.begin(), done.end(), job), done.end());
    }
}

// Opening the left database list and closing it without a choice forgets the
// search type chosen last for the next database, not the one the pane shows:
// the marked-records replacement still takes that search type's delimiter.
class BatchRunWindowTest : public MainWindowTest {};

TEST_F(BatchRunWindowTest, MarkedRecordsReplacementAfterTheDatabaseListClosedWithoutAChoice) {
    data_.writeFile(QStringLiteral("databases/VUZ/RepMark.gbl"),
                    QStringLiteral("1\n692g.wss\nЗамена\nADD\n9001\n\n'RepMark'\n\n"));
    data_.setIni(QStringLiteral("SearchKO"), QStringLiteral("ItemDelim2"), QStringLiteral("K"));
    data_.setIni(QStringLiteral("SearchKO"), QStringLiteral("ItemDelimVal2"), QStringLiteral("*"));
    // A department is linked by its term as the list shows it.
    data_.setIni(QStringLiteral("SearchKO"), QStringLiteral("ItemSec991Cat2"), QStringLiteral("*"));
    data_.setIni(QStringLiteral("SearchKO"), QStringLiteral("ItemSecNameCat2"),
                 QStringLiteral("'Кафедра'"));
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    TBooksState &state = f.State();
    ASSERT_EQ(state.Pane(kLeftPane).DbName, "VUZ");
    f.ComboBoxSchType1->setCurrentIndex(2);
    emit f.ComboBoxSchType1->activated(2);
    ASSERT_TRUE(linkRefillEnded());

    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(f.ComboBoxDbName1, Qt::Key_F4);
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.VarListBox->isVisible(); }, 2000));
    QTest::keyClick(f.VarListBox, Qt::Key_Escape);
    ASSERT_FALSE(f.VarListBox->isVisible());
    ASSERT_EQ(f.ComboBoxSchType1->currentIndex(), 2);
    EXPECT_EQ(state.LeftSearchItemIndex, -1);
    const std::string key = state.Link.KeyAnsi;
    ASSERT_FALSE(key.empty());

    // The database has no service record yet: the run makes it as the next record.
    TStringList answer;
    ASSERT_EQ(RequestMaxMfn("VUZ", answer), 1);
    const int service = StrToIntOrZero(answer[0]);
    TBatchState batch;
    batch.BatchMfns.Add(1);
    Host host(state);
    host.answer = "^Aold^Anew";
    msgbox::resetForTest();
    msgbox::setNextAnswer(msgbox::Yes);
    TBatchRunOptions options;
    options.JobName = "RepMark";
    const int result = RunBatchJob(state, batch, host, options);
    QStringList texts;
    for (const auto &box : msgbox::shown())
        texts << box.text;
    EXPECT_EQ(result, 1) << texts.join(u'|').toStdString();
    TStringList record;
    ASSERT_EQ(RequestReadRecord("VUZ", service, false, record), 1);
    const int field = FindFieldOccurrence(record, 992, 1);
    ASSERT_GE(field, 0) << record.Text();
    EXPECT_EQ(GetFieldValue(record, field, ""), AnsiToUtf8Text("^XK^Y" + key));
}

// The contingent marked by the terms of the left pane's term list is taken
// whichever pane was selected last.
TEST_F(BatchRunTest, ContingentReplacementTakesTheLeftPanesMarkedTerms) {
    start();
    open("VUZ");
    state_.Pane(kLinkPane).DbName = "VUZ";
    state_.Marks[kLeftPane].MarkedTermQuery = TSearchQuery("\"?ФИТ-09.03.04-Б-Д/О-5-\"");
    for (const int pane : {kLeftPane, kRightPane, kLinkPane}) {
        SCOPED_TRACE(pane);
        msgbox::resetForTest();
        state_.ActivePane = pane;
        host_.asked.clear();
        host_.prepared.clear();
        // The parameter dialog is cancelled: nothing is changed.
        host_.ok = false;
        EXPECT_EQ(run("RepCont"), 0);
        EXPECT_FALSE(shownTexts().contains(QStringLiteral("Не отмечена запись.")));
        EXPECT_EQ(host_.asked, std::vector<std::string>{"83K.wss"});
        EXPECT_EQ(host_.prepared.rfind("^AФИТ^C09.03.04^VБ^OД/О^F5", 0), 0u) << host_.prepared;
    }
}

TEST_F(BatchRunTest, ContingentReplacementInItsOneDiscipline) {
    start();
    open("VUZ");
    // Contingent 35 (ФИТ, semester 5 of 09.03.04) is linked to discipline Д14.
    mark({35});
    const std::vector<int> discipline = hitsOf("VUZ", SearchTerm("IDD=", "Д14"), 1);
    ASSERT_EQ(discipline.size(), 1u);
    host_.answer = "^AФИТ^OД/О^F6^C09.03.04^VБ";
    EXPECT_EQ(run("RepCont"), 1);
    EXPECT_EQ(host_.asked, std::vector<std::string>{"83K.wss"});
    // One discipline: no picker, its code and department in the prepared value.
    EXPECT_EQ(host_.prepared.rfind("^AФИТ^C09.03.04^VБ^OД/О^F5", 0), 0u) << host_.prepared;
    EXPECT_NE(host_.prepared.find("^DД14^B"), std::string::npos) << host_.prepared;
    EXPECT_TRUE(host_.shown.join(u'|').contains(QStringLiteral("Заменить: ")))
        << host_.shown.join(u'|').toStdString();
    const std::vector<std::string> links = fieldTexts("VUZ", discipline.front(), 84);
    EXPECT_TRUE(std::any_of(links.begin(), links.end(), [](const std::string &link) {
        return link.find("^F6") != std::string::npos && link.find("09.03.04") != std::string::npos;
    })) << server_->logText().toStdString();
}

// Kept and joined by a new contingent (subfield 1): the catalogue's links of
// the kept contingent stay and each gets its twin for the new one; the links
// of the discipline's other contingent are not touched.
TEST_F(BatchRunTest, ContingentKeptAndJoinedChangesOnlyItsOwnLinks) {
    start();
    open("VUZ");
    mark({35});
    host_.answer = "^AФИТ^OД/О^F6^C09.03.04^VБ^11";
    EXPECT_EQ(run("RepCont"), 1);
    EXPECT_TRUE(host_.shown.join(u'|').contains(QStringLiteral("Замена с сохранением: ")));
    const std::string discipline = "^DОперационные системы^IД14^SБ1.О^G";
    for (const auto &[mfn, kind] : {std::pair{33, "основная"}, {34, "дополнительная"}}) {
        const std::vector<std::string> links = fieldTexts("KVCAT", mfn, 691);
        EXPECT_EQ(links, (std::vector<std::string>{
                             "^AФИТ^OД/О^VБ^C09.03.01^F5" + discipline + kind,
                             "^AФИТ^OД/О^VБ^C09.03.04^F5" + discipline + kind,
                             "^AФИТ^OД/О^VБ^C09.03.04^F6" + discipline + kind,
                         }))
            << mfn;
    }
    EXPECT_TRUE(host_.shown.join(u'|').contains(
        QStringLiteral("Добавлена связь с дисциплиной Д14: ФИТ Д/О 09.03.04 6")))
        << host_.shown.join(u'|').toStdString();
}

// Requests of the special procedures that the server refuses end them with
// the server's code in a box (and, after a change, in the protocol).
TEST_F(BatchRunTest, RefusedRequestsOfTheSpecialJobsGiveTheServersCode) {
    // Jobs the server cannot run: an unknown statement.
    data_.writeFile("databases/KVCAT/RepMark.gbl", "1\n692g.wss\nЗамена\nNOSUCH\n");
    data_.writeFile("databases/RDR/LinkRdr.gbl", "0\nNOSUCH\n");
    start();
    open("KVCAT");
    state_.ActivePane = kLinkPane;
    mark({4});
    host_.answer = "^AД01^BД02";
    EXPECT_EQ(run("RepMark"), 0);
    EXPECT_TRUE(shownTexts().contains(
        QStringLiteral("Задание RepMark.gbl не выполнено: отказ сервера (код -1011)")))
        << shownTexts().join(u'|').toStdString();

    msgbox::resetForTest();
    open("VUZ");
    mark({35});
    host_.answer = "^AФИТ^OД/О^F6^C09.03.04^VБ^11";
    EXPECT_EQ(run("RepCont"), 1);
    const QString refused =
        QStringLiteral("Связь читателей с контингентом: отказ сервера (код -1011)");
    EXPECT_TRUE(shownTexts().contains(refused)) << shownTexts().join(u'|').toStdString();
    EXPECT_TRUE(host_.shown.contains(refused));
}

TEST_F(BatchRunTest, DisciplineLinkTaskLinksFoundContingentsAndMakesMissingOnes) {
    start();
    open("VUZ");
    // A new discipline taught in two semesters of a speciality without contingents.
    TStringList record, answer;
    InitNewRecord(record);
    AddField(record, 920, 0, "DISC");
    AddField(record, 3, 0, "^0Д90^AНовая дисциплина");
    AddField(record, 5, 0, "ПИ");
    AddField(record, 83, 0, "^AФИТ^OД/О^VБ^F7/8^C01.01.01");
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, answer), 1);
    const int added = GetRecordMfn(record);
    ASSERT_GT(added, 0);
    // Discipline 66 is taught to the existing contingent of record 35.
    batch_.MarkedMfnTexts = linesOf({"66"});
    batch_.MarkedMfnTexts.Add(std::to_string(added));
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, 0, QDate(2026, 10, 5)), 1);
    EXPECT_EQ(host_.shownCaption, QStringLiteral("m1049"));
    EXPECT_EQ(fieldTexts("VUZ", 35, 69), (std::vector<std::string>{"^DД14", "^DД22^BПИ"}));
    EXPECT_TRUE(fieldTexts("VUZ", 35, 1001).empty());
    EXPECT_EQ(host_.shown.count(QStringLiteral("Создана новая запись VUZ")), 2)
        << host_.shown.join(u'|').toStdString();
    for (const char *key : {"ФИТ01.01.01БД/О-S7", "ФИТ01.01.01БД/О-S8"}) {
        const std::vector<int> made = hitsOf("VUZ", SearchTerm("!", key), 0);
        ASSERT_EQ(made.size(), 1u) << key;
        EXPECT_EQ(fieldTexts("VUZ", made.front(), 69).front().rfind("^DД90^BПИ^W", 0), 0u);
    }
}

// Over the records of a pane's query the task takes the kind of the first
// hit as the marked run does, and links the discipline alike.
TEST_F(BatchRunTest, DisciplineLinkTaskOverAQueryLinksAsOverMarkedRecords) {
    start();
    open("VUZ");
    state_.Link.Query = SearchTerm("IDD=", "Д22");
    batch_.SelectedView.Pane = kLinkPane;
    batch_.SelectedView.ListShown = true;
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, 0, QDate(2026, 10, 5)), 1);
    EXPECT_EQ(fieldTexts("VUZ", 35, 69), (std::vector<std::string>{"^DД14", "^DД22^BПИ"}))
        << host_.shown.join(u'|').toStdString();
    EXPECT_EQ(host_.shownCaption, QStringLiteral("m1049"));
}

// A quote in a discipline's contingent would end the term of its query and
// let the rest widen it over other contingents: that contingent is left out
// with a protocol line, the discipline's other contingent is made and linked
// alone.
TEST_F(BatchRunTest, DisciplineLinkTaskRunsOnlyOverItsOwnContingents) {
    data_.writeFile("databases/VUZ/LinkDiscSelf.gbl", "0\nADD\n9000\n\n'x'\n\n");
    start();
    open("VUZ");
    TStringList answer;
    RequestMaxMfn("VUZ", answer);
    const int before = StrToIntOrZero(answer[0]);
    TStringList record;
    InitNewRecord(record);
    AddField(record, 920, 0, "DISC");
    AddField(record, 3, 0, "^0Д91^AДисциплина с кавычкой");
    AddField(record, 5, 0, "ПИ");
    AddField(record, 83, 0, "^AФИТ^OД/О^VБ^F7^C01\"+\"VFO=Д/О\"+\"");
    AddField(record, 83, 0, "^AФИТ^OД/О^VБ^F8^C01.01.02");
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, answer), 1);
    const int added = GetRecordMfn(record);
    ASSERT_GT(added, 0);
    batch_.MarkedMfnTexts.Add(std::to_string(added));
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, 0, QDate(2026, 10, 5)), 1);
    const QString shown = host_.shown.join(u'|');
    EXPECT_TRUE(shown.contains(QStringLiteral("двойная кавычка"))) << shown.toStdString();
    EXPECT_EQ(host_.shown.count(QStringLiteral("Создана новая запись VUZ")), 1)
        << shown.toStdString();
    // The job reached the one contingent record made, and nothing else.
    const std::vector<int> made = hitsOf("VUZ", SearchTerm("!", "ФИТ01.01.02БД/О-S8"), 0);
    ASSERT_EQ(made.size(), 1u);
    RequestMaxMfn("VUZ", answer);
    EXPECT_EQ(StrToIntOrZero(answer[0]), added + 2) << "one contingent record made";
    std::vector<int> marked;
    for (int mfn = 1; mfn < before; ++mfn)
        if (!fieldTexts("VUZ", mfn, 9000).empty())
            marked.push_back(mfn);
    EXPECT_TRUE(marked.empty()) << marked.size() << " records reached, first " << marked.front();
    EXPECT_EQ(fieldTexts("VUZ", made.front(), 9000), std::vector<std::string>{"x"});
}

// A discipline whose contingent data hold a quote: the follow-up query that
// vAdd83 makes of them would end its term and widen it over every contingent
// ("?$"). That follow-up runs nothing and says so; the discipline beside it,
// with plain data, is linked to its one contingent.
TEST_F(BatchRunTest, AFollowUpQueryAValueWidensRunsNothing) {
    start();
    open("VUZ");
    const int quoted = addVuzRecord({{920, "DISC"},
                                     {3, "^0Д95^AДисциплина с кавычкой"},
                                     {5, "ПИ"},
                                     {83, "^AX\"+\"?$\"+\"^OД/О^VБ^F5^C09.03.04"}});
    const int plain = addVuzRecord(
        {{920, "DISC"}, {3, "^0Д96^AДисциплина"}, {5, "ПИ"}, {83, "^AФИТ^OД/О^VБ^F5^C09.03.04"}});
    ASSERT_GT(quoted, 0);
    mark({quoted, plain});
    EXPECT_EQ(run("vAdd83"), 1);
    std::vector<int> linked95, linked96;
    for (int mfn = 1; mfn < quoted; ++mfn)
        for (const std::string &link : fieldTexts("VUZ", mfn, 69)) {
            if (link.find("^DД95") != std::string::npos)
                linked95.push_back(mfn);
            if (link.find("^DД96") != std::string::npos)
                linked96.push_back(mfn);
        }
    EXPECT_TRUE(linked95.empty()) << linked95.size() << " contingents linked";
    EXPECT_EQ(linked96, std::vector<int>{35});
    const QString shown = host_.shown.join(u'|');
    EXPECT_TRUE(shown.contains(QStringLiteral("Продолжение AddDiscKont не выполнено")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("X\"+\"?$"))) << shown.toStdString();
    EXPECT_EQ(host_.shown.filter(QStringLiteral("Продолжение AddDiscKont не выполнено")).size(), 1)
        << shown.toStdString();

    // Without a protocol the refusal is still said, and the run is not "done".
    // (The job took field 83 out of the records it ran over.)
    const int again = addVuzRecord({{920, "DISC"},
                                    {3, "^0Д98^AДисциплина с кавычкой"},
                                    {5, "ПИ"},
                                    {83, "^AX\"+\"?$\"+\"^OД/О^VБ^F5^C09.03.04"}});
    host_.shown.clear();
    msgbox::resetForTest();
    mark({again});
    EXPECT_EQ(run("vAdd83", kProtocolNone), 1);
    const QString none = host_.shown.join(u'|');
    EXPECT_TRUE(none.contains(QStringLiteral("Продолжение AddDiscKont не выполнено")))
        << none.toStdString();
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("m811")))
        << shownTexts().join(u'|').toStdString();
    for (int mfn = 1; mfn < quoted; ++mfn)
        for (const std::string &link : fieldTexts("VUZ", mfn, 69))
            EXPECT_EQ(link.find("^DД98"), std::string::npos) << mfn;
}

// The answer of a global correction separates its items with "#" and the
// job's protocol lines with "@@@", with no escape. A discipline whose values
// hold them would forge whole follow-up lines of another task over another
// database: none of them runs, and the protocol says why, naming the record
// where its lines are not what the job wrote over it.
TEST_F(BatchRunTest, AValueHoldingTheAnswersSeparatorsRunsNoFollowUpOfItsRecord) {
    const struct {
        const char *code;
        const char *contingent;
        const char *said; // in the protocol; "MFN": the record's refusal
    } forged[] = {
        {"Д77",
         "^AФИТ@@@GBL_PROTOCOL=LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD=Д01\"%@@@"
         "^OД/О^VБ^F5^C09.03.04",
         "MFN"},
        // The "#" cuts nothing: the line is the job's own, and it names its
        // database twice.
        {"Д78%#GBL_PROTOCOL=LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD=Д01\"",
         "^AФИТ^OД/О^VБ^F5^C09.03.04", "параметр назван в строке дважды"},
    };
    start();
    open("VUZ");
    for (const auto &f : forged) {
        const int record = addVuzRecord({{920, "DISC"},
                                         {3, std::string("^0") + f.code + "^AДисциплина"},
                                         {5, "ПИ"},
                                         {83, f.contingent}});
        ASSERT_GT(record, 0);
        host_.shown.clear();
        mark({record});
        EXPECT_EQ(run("vAdd83"), 1);
        const QString shown = host_.shown.join(u'|');
        EXPECT_EQ(fieldTexts("KVCAT", 49, 951).size(), 1u) << f.code << ": " << shown.toStdString();
        EXPECT_FALSE(server_->logText().contains(QStringLiteral(" 5 KVCAT")))
            << server_->logText().toStdString();
        const QString said = f.said == std::string("MFN")
                                 ? QStringLiteral("Запись MFN %1 БД VUZ: значение записи "
                                                  "содержит разделитель")
                                       .arg(record)
                                 : QString::fromUtf8(f.said);
        EXPECT_TRUE(shown.contains(said)) << f.code << ": " << shown.toStdString();
    }
}

// A faculty code that holds "#" is a value like any other: the discipline is
// linked to its contingent through vAdd83 and its follow-up AddDiscKont.
TEST_F(BatchRunTest, AContingentWhoseCodeHoldsASharpIsLinked) {
    start();
    open("VUZ");
    for (const char *faculty : {"C#", "A#B"}) {
        SCOPED_TRACE(faculty);
        const int contingent = addVuzRecord(
            {{920, "VUZ"}, {68, std::string("^A") + faculty + "^OД/О^VБ^F5^C09.03.04^Z12"}});
        const int discipline =
            addVuzRecord({{920, "DISC"},
                          {3, "^0Д79^AДисциплина"},
                          {5, "ПИ"},
                          {83, std::string("^A") + faculty + "^OД/О^VБ^F5^C09.03.04"}});
        ASSERT_GT(discipline, 0);
        host_.shown.clear();
        mark({discipline});
        EXPECT_EQ(run("vAdd83"), 1);
        const QString shown = host_.shown.join(u'|');
        EXPECT_EQ(fieldTexts("VUZ", contingent, 69), std::vector<std::string>{"^DД79"})
            << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("не выполнен"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("MFN %1").arg(discipline)))
            << shown.toStdString();
    }
}

// Two ordinary job shapes that a value's follow-up line fitted: a conditional
// follow-up after a protocol line (its IF false for the record), and a
// follow-up line with a line break after it. A discipline whose name or code
// holds the answer's separators and a line of DelLinkDLS over KVCAT deletes
// nothing there, and the protocol says what the record wrote or why it was
// refused.
TEST_F(BatchRunTest, AFollowUpLineAValueAddsRunsNothingWhateverTheJobsShape) {
    data_.writeFile("databases/VUZ/ProtIf.gbl",
                    "0\nPROT\n'Disc 'v3^A\nIF\nif p(v999) then '1' fi\nPROT\n"
                    "'LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD='v3^0'\"%'\nFI\n");
    data_.writeFile("databases/VUZ/ProtSlash.gbl",
                    "0\nPROT\n'LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD='v3^0'\"%'/\n");
    const std::string line = "LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD=Д01\"%";
    const struct {
        const char *job;
        std::string discipline;
        const char *said; // in the protocol; "MFN": the record's refusal
    } cases[] = {
        {"ProtIf", "^0Д96^AName@@@" + line, "MFN"},
        {"ProtIf", "^0Д96^AName#GBL_PROTOCOL=" + line,
         "Disc Name#GBL_PROTOCOL=LINKCORRTASK=DelLinkDLS"},
        {"ProtSlash", "^0Д96\"%@@@LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD=Д01^AName", "MFN"},
    };
    start();
    open("VUZ");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.job + (" " + c.discipline));
        const int record = addVuzRecord({{920, "DISC"}, {3, c.discipline}, {5, "ПИ"}});
        ASSERT_GT(record, 0);
        host_.shown.clear();
        mark({record});
        EXPECT_EQ(run(c.job), 1);
        const QString shown = host_.shown.join(u'|');
        EXPECT_EQ(fieldTexts("KVCAT", 49, 951).size(), 1u) << shown.toStdString();
        EXPECT_FALSE(server_->logText().contains(QStringLiteral(" 5 KVCAT")))
            << server_->logText().toStdString();
        const QString said = c.said == std::string("MFN")
                                 ? QStringLiteral("Запись MFN %1 БД VUZ: значение записи "
                                                  "содержит разделитель")
                                       .arg(record)
                                 : QString::fromUtf8(c.said);
        EXPECT_TRUE(shown.contains(said)) << shown.toStdString();
    }
}

// A protocol line that tells the time of the run differs from the server's
// own formatting of it whenever the server writes it in another second (here
// a second a record): the follow-up statement beside it still runs for every
// discipline, one a portion, and deletes each one's links in KVCAT. The
// forgery of a follow-up line after a protocol line stays refused on the same
// slow server.
TEST_F(BatchRunTest, AProtocolLineTellingTheTimeLeavesEveryFollowUpToRun) {
    data_.writeFile("databases/VUZ/ProtTime.gbl",
                    "0\nPROT\n'Обработано в '&unifor('39')\nPROT\n"
                    "'LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD='v3^0'\"%'\n");
    data_.writeFile("databases/VUZ/ProtIf.gbl",
                    "0\nPROT\n'Disc 'v3^A\nIF\nif p(v999) then '1' fi\nPROT\n"
                    "'LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD='v3^0'\"%'\nFI\n");
    start(1000);
    settings({"[MAIN]", "MaxPortionGlob=1"});
    open("VUZ");
    const std::string forged = "LINKCORRTASK=DelLinkDLS%DBN=KVCAT%QUERY=\"IDD=Д01\"%";
    const struct {
        const char *job;
        std::vector<std::string> codes; // of the disciplines, each with a textbook in KVCAT
        std::string name;               // of every discipline
        bool linksDeleted;
        const char *said; // in the protocol; "MFN": the first discipline's refusal
    } cases[] = {
        {"ProtTime", {"Д71", "Д72", "Д73"}, "Дисциплина", true, "Обработано в "},
        {"ProtIf", {"Д74"}, "Name@@@" + forged, false, "MFN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.job);
        std::vector<int> disciplines, textbooks;
        for (const std::string &code : c.codes) {
            textbooks.push_back(addRecord(
                "KVCAT",
                {{920, "PAZK"}, {691, "^I" + code}, {951, "^Ihttps://ebs.example/" + code}}));
            disciplines.push_back(
                addVuzRecord({{920, "DISC"}, {3, "^0" + code + "^A" + c.name}, {5, "ПИ"}}));
        }
        host_.shown.clear();
        batch_.BatchMfns.Clear();
        for (int mfn : disciplines)
            batch_.BatchMfns.Add(mfn);
        EXPECT_EQ(run(c.job), 1);
        const QString shown = host_.shown.join(u'|');
        for (int textbook : textbooks)
            EXPECT_EQ(fieldTexts("KVCAT", textbook, 951).empty(), c.linksDeleted)
                << textbook << ": " << shown.toStdString();
        EXPECT_EQ(fieldTexts("KVCAT", 49, 951).size(), 1u) << shown.toStdString();
        const QString said = c.said == std::string("MFN")
                                 ? QStringLiteral("Запись MFN %1 БД VUZ: значение записи "
                                                  "содержит разделитель")
                                       .arg(disciplines.front())
                                 : QString::fromUtf8(c.said);
        EXPECT_TRUE(shown.contains(said)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("не удалось сверить"))) << shown.toStdString();
    }
}

// vAdd83 writes one follow-up line per contingent of a discipline, a pass of
// its repeat group each. Its variant here hands each contingent over whole in
// V991: a contingent that holds "@@@" and a second line of the same task and
// database, its query its own, makes one line more than the discipline has
// contingents. That record runs no follow-up, and neither contingent is
// linked. Disciplines with two contingents link both of them, through the
// variant and through vAdd83 itself.
TEST_F(BatchRunTest, AFollowUpLineMoreThanTheRecordsContingentsRunsNothing) {
    data_.writeFile(
        "databases/VUZ/vAdd83k.gbl",
        "0\nPROT\n(if p(v83) then 'LINKCORRTASK=AddDiscKont%DBN=VUZ%QUERY=\"?'v83^A'-',"
        "if p(v83^N) then v83^N'-' fi,if p(v83^C) then v83^C'-' fi,if p(v83^V) then v83^V'-' fi,"
        "v83^O'-',if p(v83^F) then v83^F'-' fi,'\"%V991=^D'v3^0'^K'v83'%'/ fi)\n"
        "DEL\n83\n*\n\n\n");
    start();
    open("VUZ");
    auto linked = [this](int contingent, const std::string &code) {
        for (const std::string &link : fieldTexts("VUZ", contingent, 69))
            if (link.find("^D" + code) != std::string::npos)
                return true;
        return false;
    };
    // MFN 35 is the contingent of the discipline's own line, 43 the one of the
    // line its value adds.
    const int forged =
        addVuzRecord({{920, "DISC"},
                      {3, "^0Д80^AДисциплина"},
                      {5, "ПИ"},
                      {83, "^AФИТ^OД/О^VБ^F5^C09.03.04^X%@@@LINKCORRTASK=AddDiscKont%DBN=VUZ%"
                           "QUERY=\"?ЭФ-38.03.01-Б-Д/О-5-\"%V991=^DД80^K"}});
    ASSERT_GT(forged, 0);
    mark({forged});
    EXPECT_EQ(run("vAdd83k"), 1);
    const QString shown = host_.shown.join(u'|');
    EXPECT_FALSE(linked(43, "Д80")) << shown.toStdString();
    EXPECT_FALSE(linked(35, "Д80")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Запись MFN %1 БД VUZ: значение записи содержит "
                                              "разделитель")
                                   .arg(forged)))
        << shown.toStdString();

    for (const char *job : {"vAdd83k", "vAdd83"}) {
        const std::string code = job == std::string("vAdd83") ? "Д81" : "Д82";
        const int two = addVuzRecord({{920, "DISC"},
                                      {3, "^0" + code + "^AДисциплина двух контингентов"},
                                      {5, "ПИ"},
                                      {83, "^AФИТ^OД/О^VБ^F5^C09.03.04"},
                                      {83, "^AЭФ^OД/О^VБ^F5^C38.03.01"}});
        host_.shown.clear();
        mark({two});
        EXPECT_EQ(run(job), 1);
        for (int contingent : {35, 43})
            EXPECT_TRUE(linked(contingent, code))
                << job << " " << contingent << ": " << host_.shown.join(u'|').toStdString();
    }
}

// With [Main] LinkGroup on a discipline's contingent is found by its group.
TEST_F(BatchRunTest, DisciplineLinkTaskFindsTheContingentOfItsGroup) {
    start();
    open("VUZ");
    settings({"[MAIN]", "LinkGroup=1"});
    const int group = addVuzRecord({{920, "VUZ"}, {68, "^AФИТ^OД/О^F7^C01.01.05^VБ^EГР-17^Z12"}});
    const int discipline = addVuzRecord({{920, "DISC"},
                                         {3, "^0Д97^AГрупповая дисциплина"},
                                         {5, "ПИ"},
                                         {83, "^AФИТ^OД/О^VБ^F7^C01.01.05^EГР-17"}});
    // A contingent without a group has nothing to be found by: refused, and
    // no record is made for it.
    const int noGroup = addVuzRecord({{920, "DISC"},
                                      {3, "^0Д99^AДисциплина без группы"},
                                      {5, "ПИ"},
                                      {83, "^AФИТ^OД/О^VБ^F7^C01.01.05"}});
    batch_.MarkedMfnTexts.Add(std::to_string(discipline));
    batch_.MarkedMfnTexts.Add(std::to_string(noGroup));
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, 0, QDate(2026, 10, 5)), 1);
    const QString shown = host_.shown.join(u'|');
    EXPECT_EQ(fieldTexts("VUZ", group, 69), std::vector<std::string>{"^DД97^BПИ"})
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Создана новая запись VUZ"))) << shown.toStdString();
    EXPECT_TRUE(host_.shown.contains(QStringLiteral("MFN %1: Значение \"\" не передано серверу: "
                                                    "значение пусто.")
                                         .arg(noGroup)))
        << shown.toStdString();
    TStringList answer;
    RequestMaxMfn("VUZ", answer);
    EXPECT_EQ(StrToIntOrZero(answer[0]), noGroup + 1) << "no contingent record made";
    EXPECT_FALSE(shown.contains(QStringLiteral("Поиск контингента не выполнен")))
        << shown.toStdString();
}

// The link task takes its job from the link menu read at start-up, not from
// the folder of the database it runs over.
TEST_F(BatchRunTest, TheLinkTaskTakesItsJobFromTheLinkMenuReadAtStartUp) {
    start();
    open("VUZ");
    settings({"[MAIN]", "LinkDiscGbl=1"});
    const int discipline = addVuzRecord({{920, "DISC"}, {3, "^0Д98^AДисциплина"}, {5, "ПИ"}});
    state_.LinkMenu = linesOf({"DISC", "StartUpJob"});
    batch_.MarkedMfnTexts.Add(std::to_string(discipline));
    msgbox::resetForTest();
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, 0, QDate(2026, 10, 5)), 0);
    ASSERT_FALSE(shownTexts().isEmpty());
    EXPECT_EQ(shownTexts().first(), QStringLiteral("m139 VUZ\\StartUpJob.gbl"));
}

// The readers of a catalogue link task are searched ten keys a query: a
// search that fails in the second query leaves its readers out, and the
// protocol says so instead of showing the run as done.
TEST_F(BatchRunTest, AReaderSearchThatFailsInItsSecondQueryIsSaid) {
    data_.writeFile("databases/KVCAT/Link.MNU", "RDR\nLinkRdr\n*****\n");
    start();
    // Every request goes to the test server through a peer, which answers
    // the second reader query with a syntax error.
    TestPeer peer;
    const quint16 port = static_cast<quint16>(std::stoi(server_->portText()));
    QByteArray firstGroup;
    int failed = 0;
    peer.setFallback([&, port](const PeerRequest &r) {
        if (r.lines.value(0) == "K" && r.lines.value(10) == "RDR" &&
            r.lines.value(11).contains('+')) {
            if (firstGroup.isEmpty())
                firstGroup = r.lines.value(11);
            if (r.lines.value(11) != firstGroup) {
                ++failed;
                return goodReply(r, {"-1003"});
            }
        }
        return forwardedReply(r, port);
    });
    TStringList answer;
    ASSERT_EQ(ConnectToServer("127.0.0.1", peer.portText(), "K", "LIBRARIAN", "lib", answer), 1);
    open("KVCAT");
    ReadLinkMenuOfPane(state_);
    for (int mfn = 1; mfn <= 53; ++mfn)
        batch_.MarkedMfnTexts.Add(std::to_string(mfn));
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, 0, QDate(2026, 10, 5)), 1);
    ASSERT_GT(state_.Provision.ReaderKeys.Count(), 10);
    EXPECT_GT(failed, 0);
    const QString shown = host_.shown.join(u'|');
    EXPECT_TRUE(shown.contains(QStringLiteral("Поиск читателей не выполнен (код -1003)")))
        << shown.toStdString();
}

class SearchMfnsPeer : public PeerWaitFormTest {};

// The hits are read a hundred a request after the count: a request that fails
// on the way is a failed search, whatever was read before it.
TEST_F(SearchMfnsPeer, AFailedSecondPageIsAFailedSearch) {
    peer_.setFallback([](const PeerRequest &r) {
        const int count = r.lines.value(12).toInt();
        const int first = r.lines.value(13).toInt();
        if (first > 100)
            return goodReply(r, {"-1003"});
        QList<QByteArray> lines = {"0", "150"};
        // A hit line of the format "mfn": the MFN, "#" and the output.
        for (int mfn = first; first > 0 && mfn < first + count; ++mfn)
            lines << QByteArray::number(mfn) + "#" + QByteArray::number(mfn);
        return goodReply(r, lines);
    });
    std::vector<int> mfns;
    std::string code;
    EXPECT_FALSE(SearchMfns("DB", SearchTerm("K=", "X", TTermForm::Truncated), 0, mfns, &code));
    EXPECT_EQ(code, "-1003");
    EXPECT_EQ(mfns.size(), 100u);
    // The first hits only, in one request.
    EXPECT_TRUE(SearchMfns("DB", SearchTerm("K=", "X", TTermForm::Truncated), 5, mfns, &code));
    EXPECT_EQ(mfns, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(LinkTaskRecords, WhatTheSelectedPaneShows) {
    TBooksState state;
    state.Marks[kLeftPane].MarkedTermQuery = TSearchQuery("\"I=Д01\"");
    state.Link.Query = TSearchQuery("\"IDD=Д01\"");
    TGridModel rightTable(3, 4, 1);
    rightTable.SetObject(0, 1, 7);
    rightTable.SetObject(0, 3, 9);
    state.Views.RightTable.Grid = &rightTable;
    struct Case {
        int pane;
        bool listShown;
        const char *prefix;
        std::string query;
        std::vector<std::string> mfns;
    };
    const Case cases[] = {
        {kLeftPane, true, "I=", "\"I=Д01\"", {}}, {kLeftPane, false, "I=", "\"I=$\"", {}},
        {kLeftPane, false, "", "", {}},           {kRightPane, false, "K=", "\"K=$\"", {"7", "9"}},
        {kLinkPane, true, "", "\"IDD=Д01\"", {}},
    };
    for (const Case &c : cases) {
        TPaneView view;
        view.Pane = c.pane;
        view.ListShown = c.listShown;
        view.ItemPrefix = c.prefix;
        TStringList mfns;
        EXPECT_EQ(LinkTaskQuery(state, view, mfns).Text(), c.query) << c.pane << c.prefix;
        std::vector<std::string> texts;
        for (const auto &line : mfns)
            texts.push_back(line.text);
        EXPECT_EQ(texts, c.mfns) << c.pane;
    }
}

TEST_F(BatchRunTest, CatalogueLinkTaskRecomputesItsRecords) {
    start();
    open("KVCAT");
    batch_.MarkedMfnTexts = linesOf({"1"});
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, 0, QDate(2026, 10, 5)), 1);
    EXPECT_EQ(host_.recompute.runs, 1);
    EXPECT_FALSE(fieldTexts("KVCAT", 1, 693).empty());
    // Without records or a query nothing runs.
    batch_.MarkedMfnTexts.Clear();
    msgbox::resetForTest();
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, 0, QDate(2026, 10, 5)), 1);
    ASSERT_FALSE(shownTexts().isEmpty());
    EXPECT_EQ(shownTexts().first(), QStringLiteral("m301"));
    EXPECT_EQ(host_.recompute.runs, 1);
    // The transfer pane's table: its item's search, its rows telling the kind.
    TGridModel rightTable(3, 3, 1);
    rightTable.SetObject(0, 1, 1);
    state_.Views.RightTable.Grid = &rightTable;
    batch_.SelectedView.Pane = kRightPane;
    batch_.SelectedView.ItemPrefix = "TEK=";
    msgbox::resetForTest();
    EXPECT_EQ(RunLinkTask(state_, batch_, host_, 0, QDate(2026, 10, 5)), 1);
    EXPECT_EQ(host_.recompute.runs, 2);
    EXPECT_EQ(host_.recompute.query, "\"TEK=$\"");
    EXPECT_EQ(host_.recompute.mfns, "1\r\n");
    state_.Views.RightTable.Grid = nullptr;
}

// Over the transfer pane's table with nothing marked the task runs over the
// table's search, not only the rows its page shows; a press after a run that
// ended early (its parameter dialog cancelled, its job file missing) runs over
// the same records as the first press of a window opened afresh.
TEST_F(BatchRunTest, ALinkTaskOverTheRightTableAfterARunEndedEarlyRunsOverTheTablesSearch) {
    data_.writeFile("databases/VUZ/TableLink.gbl", "1\nTable.wss\nЗначение\nADD\n9000\n\n'%1'\n\n");
    start();
    open("VUZ");
    std::vector<int> records;
    for (int i = 0; i < 3; ++i)
        records.push_back(addVuzRecord({{920, "ZZTABLE"}}));
    // The table shows the first of them only.
    TGridModel rightTable(3, 2, 1);
    rightTable.SetObject(0, 1, records.front());
    state_.Views.RightTable.Grid = &rightTable;
    batch_.SelectedView.Pane = kRightPane;
    batch_.SelectedView.ItemPrefix = "V=ZZTABLE";
    host_.answer = "x";
    const auto changed = [&](std::size_t times) {
        for (int mfn : records)
            EXPECT_EQ(fieldTexts("VUZ", mfn, 9000).size(), times) << mfn;
    };
    const std::function<void()> earlyEnds[] = {
        [this] { host_.ok = false; },
        [this] {
            state_.LinkMenu = linesOf({"ZZTABLE", "NoSuchJob"});
        },
    };
    std::size_t times = 0;
    for (const auto &endEarly : earlyEnds) {
        state_.LinkMenu = linesOf({"ZZTABLE", "TableLink"});
        host_.ok = true;
        endEarly();
        msgbox::resetForTest();
        EXPECT_EQ(RunLinkTask(state_, batch_, host_, kProtocolOnScreen, QDate(2026, 10, 5)), 0);
        changed(times);
        state_.LinkMenu = linesOf({"ZZTABLE", "TableLink"});
        host_.ok = true;
        EXPECT_EQ(RunLinkTask(state_, batch_, host_, kProtocolOnScreen, QDate(2026, 10, 5)), 1);
        changed(++times);
        EXPECT_TRUE(batch_.MarkedMfnTexts.IsEmpty());
    }
    state_.Views.RightTable.Grid = nullptr;
}

// A recomputation left part-done (a search or read that failed) is no run
// said to be done, whatever becomes of the protocol.
TEST_F(BatchRunTest, ACatalogueLinkTaskWhoseRecomputationIsPartDoneIsNotSaidDone) {
    start();
    open("KVCAT");
    batch_.MarkedMfnTexts = linesOf({"1"});
    host_.recompute.partDone = "Пересчёт выполнен не полностью. Откорректировано записей 0";
    for (const int mode : {kProtocolNone, kProtocolToFile}) {
        msgbox::resetForTest();
        host_.fileName = QStringLiteral("part");
        EXPECT_EQ(RunLinkTask(state_, batch_, host_, mode, QDate(2026, 10, 5)), 1);
        ASSERT_FALSE(shownTexts().isEmpty()) << mode;
        EXPECT_TRUE(shownTexts().last().contains(QStringLiteral("не полностью")))
            << mode << ": " << shownTexts().last().toStdString();
        EXPECT_FALSE(shownTexts().contains(MessageTable().Message(608))) << mode;
    }
}

} // namespace

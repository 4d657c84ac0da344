// The analogue window's logic and its launcher against the test server
// program: base records in portions, candidate statuses, the 691 marks, the
// linking and unlinking jobs read back from the records they changed, and the
// window's full-text button.
#include "provision/Analog.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "controls/DesktopHandler.h"
#include "controls/MyAdvStringGrid.h"
#include "main/AnalogLauncher.h"
#include "main/Subsystems.h"
#include "provision/ui/FormAnalog.h"
#include "server/Commands.h"
#include "tests/provision/ProvisionFixture.h"
#include "tests/server/WaitFormFixture.h"
#include "tests/support/AnotherRequest.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/GridHint.h"
#include "tests/support/OtherButtonPress.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TextFit.h"
#include "tests/support/TypedLetter.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <initializer_list>

namespace {

using Texts = std::vector<std::string>;

class RecordingHost : public TAnalogHost {
public:
    void ShowProtocol(const QString &caption, const QStringList &lines) override {
        captions.append(caption);
        protocol = lines;
    }
    QStringList captions;
    QStringList protocol;
};

// A record viewer that counts the times it is asked to show records and
// keeps the databases it is asked to show them in.
struct CountingViewer : TRecordViewer {
    void ShowRecords(int, const std::string &) override { ++shown; }
    void ShowRecordsIn(const std::string &database, int) override {
        ++shown;
        databases.push_back(database);
    }
    void Raise() override {}
    void Close() override {}
    void ShowText(const TStringList &) override {}
    void HideReaderBookAnalogButtons() override {}
    void ShowRecordsModal(const std::string &, const TStringList &, TStringList *) override {}
    int shown = 0;
    Texts databases;
};

class AnalogTest : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        if (HasFatalFailure())
            return;
        logIn();
        for (int pane = 0; pane < 3; ++pane)
            state.Pane(pane).DbName = "KVCAT";
    }

    Texts field(const std::string &db, int mfn, int tag) {
        TStringList record;
        EXPECT_EQ(RequestReadRecord(db, mfn, false, record), 1);
        Texts out;
        for (int n = 1; n <= GetFieldCount(record); ++n)
            if (GetFieldTag(record, n) == tag)
                out.push_back(record[n + 3]);
        return out;
    }
    // Base records by MFN list, candidates by MFN (brief text "Кандидат n").
    TAnalogStart start(std::initializer_list<int> base, std::initializer_list<int> candidates,
                       bool electronic = false, const std::string &candidateDb = "KVCAT") {
        TAnalogStart s;
        s.Electronic = electronic;
        s.Databases = {"KVCAT", "KVCAT", candidateDb};
        s.BaseMfns.Append(std::to_string(base.size()));
        for (int mfn : base)
            s.BaseMfns.Append(std::to_string(mfn));
        for (int mfn : candidates)
            s.Candidates.AddObject("Кандидат " + std::to_string(mfn), mfn);
        s.CandidateCount = s.Candidates.Count();
        s.CandidatePane = electronic ? kRightPane : kLeftPane;
        return s;
    }
    void showSession(const TAnalogStart &s) {
        session.SetStart(s);
        session.Show();
    }
    Texts statuses() const { return session.StatusList(); }
    std::vector<int> rowMfns() const {
        std::vector<int> mfns;
        for (std::size_t i = 0; i < session.StatusList().size(); ++i)
            mfns.push_back(session.Candidates.Objects(0, static_cast<int>(i) + 1));
        return mfns;
    }
    int globalCorrections() const {
        int n = 0;
        for (const QString &line : server_.logText().split(u'\n'))
            if (line.section(u' ', 1, 1) == "5")
                ++n;
        return n;
    }
    // A base textbook with five contingent occurrences.
    int baseWithFive() {
        return addRecord("KVCAT", {{903, "ТСТ/БАЗ-1"},
                                   {200, "^AБазовый учебник"},
                                   {691, "^AФ1^D Дисциплина 1"},
                                   {691, "^AФ2^D Дисциплина 2"},
                                   {691, "^AФ3^D Дисциплина 3"},
                                   {691, "^AФ4^D Дисциплина 4"},
                                   {691, "^AФ5^D Дисциплина 5"}});
    }

    TBooksState state;
    TAnalogSession session{state};
    RecordingHost host;
};

TEST_F(AnalogTest, PagesThroughBaseRecordsInPortions) {
    // 250 base MFNs (the sample's 53 records over and over), portions of 100.
    TAnalogStart s = start({}, {});
    s.BaseMfns.Clear();
    s.BaseMfns.Append("250");
    for (int p = 1; p <= 250; ++p)
        s.BaseMfns.Append(std::to_string((p - 1) % 53 + 1));
    msgbox::setNextAnswer(msgbox::Ok);
    showSession(s);
    ASSERT_EQ(session.Total, 250);
    ASSERT_EQ(session.BaseBrief.Count(), 100);
    ASSERT_EQ(session.BaseLinks.Count(), 100);
    EXPECT_FALSE(session.Controls.PrevEnabled);
    EXPECT_TRUE(session.Controls.NextEnabled);
    auto mfnAt = [](int position) { return (position - 1) % 53 + 1; };
    auto portionHolds = [&](int from) {
        for (int i = 0; i < 100; ++i) {
            if (session.BaseBrief.Objects(i) != mfnAt(from + i) ||
                session.BaseLinks.Objects(i) != mfnAt(from + i))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(portionHolds(1));
    session.Index = 99;
    session.Position = 100;
    session.Next();
    EXPECT_EQ(session.Position, 101);
    EXPECT_EQ(session.Index, 0);
    EXPECT_TRUE(portionHolds(101));
    EXPECT_EQ(session.ShownMfn(), mfnAt(101));
    session.Previous();
    EXPECT_EQ(session.Position, 100);
    EXPECT_EQ(session.Index, 99);
    EXPECT_TRUE(portionHolds(1));
    EXPECT_EQ(session.ShownMfn(), mfnAt(100));
    EXPECT_TRUE(session.Controls.PrevEnabled);
    EXPECT_TRUE(session.Controls.NextEnabled);
}

TEST_F(AnalogTest, CandidateStatusesOfABaseAnAnalogueAndAnElectronicResource) {
    // Sample MFN 1 lists MFN 3 as its analogue; MFN 2 is not tied.
    showSession(start({1}, {2, 3, 1}));
    EXPECT_EQ(session.RecordKind, kAnalogKindBase);
    EXPECT_EQ(rowMfns(), (std::vector<int>{3, 2}));
    EXPECT_EQ(statuses(), (Texts{"2", "0"}));
    // The candidate equal to the base record is reported and left out.
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown()[0].text.contains("MFN-аналог совпадает"));
    // A mark survives moving to another record and back.
    session.ClickStatus(2);
    EXPECT_EQ(statuses(), (Texts{"2", "1"}));
    EXPECT_EQ(session.MarkedCandidates, (std::set<int>{2}));

    // MFN 3 is itself an analogue: only unlinking is offered, its base is listed.
    msgbox::resetForTest();
    showSession(start({3}, {}));
    EXPECT_EQ(session.RecordKind, kAnalogKindAnalogue);
    EXPECT_TRUE(session.Controls.Group2Visible);
    EXPECT_FALSE(session.Controls.MoveVisible);
    EXPECT_EQ(session.BaseMfn, 1);
    EXPECT_EQ(msgbox::shown().size(), 1);

    // Catalogue MFN 7 has the full text that EBS MFN 2 holds; EBS MFN 3 is a candidate.
    msgbox::resetForTest();
    showSession(start({7}, {3, 2}, true, "EBS"));
    EXPECT_EQ(session.RecordKind, kAnalogKindElectronic);
    EXPECT_EQ(rowMfns(), (std::vector<int>{2, 3}));
    EXPECT_EQ(statuses(), (Texts{"4", "6"}));
    session.ClickStatus(2);
    session.ClickStatus(1);
    EXPECT_EQ(statuses(), (Texts{"5", "7"}));
}

TEST_F(AnalogTest, LinkingSendsTheMarkedOccurrencesOrAllOfThem) {
    const int base = baseWithFive();
    const int first = addRecord("KVCAT", {{903, "ТСТ/АН-1"}, {200, "^AАналог 1"}});
    const int second = addRecord("KVCAT", {{903, "ТСТ/АН-2"}, {200, "^AАналог 2"}});

    showSession(start({base}, {first, second}));
    ASSERT_EQ(session.ContingentRows, (Texts{"1", "2", "3", "4", "5"}));
    session.ClickOccurrence(4);
    session.ClickOccurrence(2);
    session.ClickStatus(1);
    msgbox::setNextAnswer(msgbox::Yes);
    session.Link(host, 1);
    EXPECT_EQ(field("KVCAT", first, 699), Texts{"^U0^WТСТ/БАЗ-1"});
    EXPECT_EQ(field("KVCAT", first, 691), (Texts{"^AФ2^D Дисциплина 2", "^AФ4^D Дисциплина 4"}));
    EXPECT_EQ(host.captions, QStringList{"Подбор записей-аналогов"});
    // The job's follow-up task line is not part of the protocol.
    EXPECT_FALSE(host.protocol.join("\n").contains("LINKCORR"));
    EXPECT_TRUE(session.MarkedCandidates.empty());

    // Nothing marked: every occurrence goes.
    session.ClickStatus(2);
    msgbox::setNextAnswer(msgbox::Yes);
    session.Link(host, 0);
    EXPECT_EQ(field("KVCAT", second, 691).size(), 5U);
    EXPECT_TRUE(field("KVCAT", base, 699).empty());

    // "без переноса данных КО": tied, and no contingent data copied.
    const int third = addRecord("KVCAT", {{903, "ТСТ/АН-3"}, {200, "^AАналог 3"}});
    showSession(start({base}, {third}));
    session.ClickStatus(1);
    msgbox::resetForTest();
    msgbox::setNextAnswer(msgbox::Yes);
    session.Link(host, 2);
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_EQ(msgbox::shown().front().text, "Без переноса данных КО в запись-аналог?");
    EXPECT_EQ(field("KVCAT", third, 699), Texts{"^U0^WТСТ/БАЗ-1"});
    EXPECT_TRUE(field("KVCAT", third, 691).empty());
}

TEST_F(AnalogTest, LinkingRefusals) {
    const int base = baseWithFive();
    const int candidate = addRecord("KVCAT", {{903, "ТСТ/АН-1"}});
    showSession(start({base}, {candidate}));
    // No answer: nothing happens.
    msgbox::resetForTest();
    msgbox::setNextAnswer(msgbox::No);
    session.ClickStatus(1);
    session.Link(host, 0);
    // Nothing marked.
    session.ClickStatus(1);
    msgbox::setNextAnswer(msgbox::Yes);
    session.Link(host, 0);
    EXPECT_TRUE(msgbox::shown().back().text.contains("Не отмечены  предполагаемые аналоги"));
    EXPECT_EQ(globalCorrections(), 0);
    EXPECT_TRUE(host.captions.isEmpty());
}

TEST_F(AnalogTest, UnlinkingAfterASortTakesOnlyTheRowsMarkedForIt) {
    const int base = addRecord(
        "KVCAT",
        {{903, "ТСТ/БАЗ-2"}, {699, "^U1^WТСТ/В-1"}, {699, "^U1^WТСТ/А-2"}, {699, "^U1^WТСТ/Б-3"}});
    const int v1 = addRecord("KVCAT", {{903, "ТСТ/В-1"}, {200, "^AВ"}, {699, "^U0^WТСТ/БАЗ-2"}});
    const int a2 = addRecord("KVCAT", {{903, "ТСТ/А-2"}, {200, "^AА"}, {699, "^U0^WТСТ/БАЗ-2"}});
    const int b3 = addRecord("KVCAT", {{903, "ТСТ/Б-3"}, {200, "^AБ"}, {699, "^U0^WТСТ/БАЗ-2"}});
    showSession(start({base}, {}));
    ASSERT_EQ(statuses(), (Texts{"2", "2", "2"}));
    msgbox::resetForTest();
    msgbox::setNextAnswer(msgbox::Yes);
    msgbox::setNextAnswer(msgbox::Yes);
    for (int row = 1; row <= 3; ++row)
        if (session.Candidates.Objects(0, row) != a2)
            session.ClickStatus(row);
    session.SortByHeader();
    // Sorted by the brief texts: А, Б, В; the statuses went with their rows.
    ASSERT_EQ(rowMfns(), (std::vector<int>{a2, b3, v1}));
    EXPECT_EQ(statuses(), (Texts{"2", "3", "3"}));
    const int before = globalCorrections();
    session.Unlink(host);
    // One job on the two analogues, one on the base textbook.
    EXPECT_EQ(globalCorrections() - before, 2);
    EXPECT_TRUE(field("KVCAT", v1, 699).empty());
    EXPECT_TRUE(field("KVCAT", b3, 699).empty());
    EXPECT_EQ(field("KVCAT", a2, 699), Texts{"^U0^WТСТ/БАЗ-2"});
    EXPECT_TRUE(field("KVCAT", base, 699).empty());
    EXPECT_EQ(host.captions, QStringList{"Удаление связи аналог-базовый учебник"});
}

TEST_F(AnalogTest, UnlinkingFromAnAnalogueWithMarkedDataWantsMarks) {
    msgbox::setNextAnswer(msgbox::Ok);
    showSession(start({3}, {}));
    session.Group2Item = 1;
    session.Unlink(host);
    EXPECT_EQ(msgbox::shown().back().text, "Не отмечены данные КО. Проверьте выбранный режим.");
    EXPECT_EQ(globalCorrections(), 0);
}

// Nothing to unlink is said, and nothing is sent: a base textbook with no
// analogue set for unlinking, and a catalogue record without contingent data
// beside a marked electronic resource.
TEST_F(AnalogTest, UnlinkingWithNothingToUnlinkSaysSo) {
    const int base = baseWithFive();
    const int analogue = addRecord("KVCAT", {{903, "ТСТ/АН-9"}});
    const int bare = addRecord("KVCAT", {{903, "ТСТ/КН-9"}, {200, "^AБез контингентов"}});
    const int resource =
        addRecord("EBS", {{903, "ЭБС/Т-9"}, {951, "^Ihttps://ebs.example.org/t9"}});
    struct Case {
        const char *name;
        TAnalogStart start;
        const char *text;
    };
    const Case cases[] = {
        {"analogues", start({base}, {analogue}), "Нет данных записей-аналогов на удаление!"},
        {"electronic resources", start({bare}, {resource}, true, "EBS"),
         "Нет данных ЭР на удаление!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        showSession(c.start);
        ASSERT_EQ(session.Candidates.Objects(0, 1), c.start.Candidates.Objects(0));
        session.ClickStatus(1);
        msgbox::resetForTest();
        session.Unlink(host);
        ASSERT_FALSE(msgbox::shown().isEmpty());
        EXPECT_EQ(msgbox::shown().back().text, c.text);
        EXPECT_EQ(globalCorrections(), 0);
        EXPECT_TRUE(host.captions.isEmpty());
    }
    EXPECT_EQ(field("EBS", resource, 951), Texts{"^Ihttps://ebs.example.org/t9"});
}

// A logically deleted base record shown after one whose linked row was
// marked for unlinking has no statuses of its own: unlinking sends nothing.
TEST_F(AnalogTest, ADeletedBaseRecordTakesNoStatusesFromTheRecordBefore) {
    const int base =
        addRecord("KVCAT", {{903, "ТСТ/БАЗ-7"}, {200, "^AБаза"}, {699, "^U1^WТСТ/З-7"}});
    const int analogue =
        addRecord("KVCAT", {{903, "ТСТ/З-7"}, {200, "^AЗ"}, {699, "^U0^WТСТ/БАЗ-7"}});
    const int gone = addRecord("KVCAT", {{903, "ТСТ/УД-7"}, {200, "^AУдалённая"}});
    TStringList record, answer;
    ASSERT_EQ(RequestReadRecord("KVCAT", gone, false, record), 1);
    MarkRecordDeleted(record);
    ASSERT_EQ(RequestWriteRecord("KVCAT", false, true, record, answer), 1);

    showSession(start({base, gone}, {}));
    ASSERT_EQ(statuses(), Texts{"2"});
    msgbox::setNextAnswer(msgbox::Yes);
    session.ClickStatus(1);
    ASSERT_EQ(statuses(), Texts{"3"});
    session.Next();
    ASSERT_TRUE(session.DeletedShown);
    EXPECT_TRUE(statuses().empty());
    msgbox::resetForTest();
    session.Unlink(host);
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_EQ(msgbox::shown().back().text, "Нет данных записей-аналогов на удаление!");
    EXPECT_EQ(globalCorrections(), 0);
    EXPECT_EQ(field("KVCAT", analogue, 699), Texts{"^U0^WТСТ/БАЗ-7"});
    EXPECT_EQ(field("KVCAT", base, 699), Texts{"^U1^WТСТ/З-7"});
}

// With the job traces on, each unlinking job's trace names its records one a
// line before the job, with no count line.
TEST_F(AnalogTest, UnlinkingTracesNameTheirRecordsWithoutACount) {
    QTemporaryDir work;
    WorkstationIni().WriteString("Main", "Workdir", WideToAnsi(work.path()) + "/");
    const auto restore = qScopeGuard([] { WorkstationIni().SetStrings({}); });
    state.Settings.SetOn(Key("show_glob_task"), true);
    const int base = addRecord("KVCAT", {{903, "ТСТ/БАЗ-8"}, {699, "^U1^WТСТ/А-8"}});
    const int analogue =
        addRecord("KVCAT", {{903, "ТСТ/А-8"}, {200, "^AА"}, {699, "^U0^WТСТ/БАЗ-8"}});
    showSession(start({base}, {}));
    ASSERT_EQ(statuses(), Texts{"2"});
    msgbox::setNextAnswer(msgbox::Yes);
    session.ClickStatus(1);
    session.Unlink(host);
    for (const auto &[name, mfn] :
         {std::pair{"DelAnalog.gbl", analogue}, {"DelanalogBase.gbl", base}}) {
        SCOPED_TRACE(name);
        QFile file(work.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0].trimmed(), QByteArray::number(mfn));
        EXPECT_FALSE(lines[1].trimmed() == QByteArray::number(mfn));
    }
}

TEST_F(AnalogTest, ValuesWithApostrophesStayOutOfTheJob) {
    const int base =
        addRecord("KVCAT", {{903, "ТСТ/БАЗ-3"}, {691, "^AФ1^DO'Brien"}, {691, "^AФ2^DДа"}});
    const int candidate = addRecord("KVCAT", {{903, "ТСТ/АН-3"}});
    showSession(start({base}, {candidate}));
    session.ClickStatus(1);
    msgbox::setNextAnswer(msgbox::Yes);
    session.Link(host, 0);
    EXPECT_EQ(field("KVCAT", candidate, 691), Texts{"^AФ2^DДа"});
    EXPECT_TRUE(host.protocol.join("\n").contains("O'Brien"));
}

TEST_F(AnalogTest, ElectronicResourceLinkAndUnlink) {
    const int book = addRecord("KVCAT", {{903, "ТСТ/КН-1"}, {691, "^AФ1^DДисциплина"}});
    const int resource =
        addRecord("EBS", {{903, "ЭБС/Т-1"}, {951, "^Ihttps://ebs.example.org/t1"}});
    showSession(start({book}, {resource}, true, "EBS"));
    ASSERT_EQ(statuses(), Texts{"6"});
    session.ClickStatus(1);
    msgbox::setNextAnswer(msgbox::Yes);
    session.Link(host, 0);
    EXPECT_EQ(host.captions.back(), "Перенос ссылок на электронные ресурсы");
    // The job's own protocol line, and its parameter fields cleared again.
    EXPECT_TRUE(host.protocol.contains("Ссылка перенесена: ЭБС/Т-1"));
    EXPECT_TRUE(field("EBS", resource, 993).empty());

    // Unlinking the marked resource clears its full text.
    showSession(start({book}, {resource}, true, "EBS"));
    session.ClickStatus(1);
    ASSERT_EQ(statuses(), Texts{"7"});
    session.Unlink(host);
    EXPECT_TRUE(field("EBS", resource, 951).empty());
}

TEST_F(AnalogTest, LauncherRefusals) {
    struct Case {
        const char *name;
        std::string leftDb;
        bool leftMarks;
        bool rightTerms;
        const char *text;
    };
    const Case cases[] = {
        {"nothing marked", "KVCAT", false, false, "Не отмечены записи в каталоге!"},
        {"marks in the university database", "VUZ", true, false,
         "Не отмечены записи для связывания в окне переноса!"},
        {"transfer terms marked", "VUZ", true, true, "Отмечены записи не в каталоге!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBooksState s;
        s.Pane(kLeftPane).DbName = c.leftDb;
        s.Pane(kLinkPane).DbName = "VUZ";
        if (c.leftMarks)
            s.Marks[kLeftPane].MarkedTerms.Append("X");
        if (c.rightTerms)
            s.Marks[kRightPane].MarkedTerms.Append("Y");
        msgbox::resetForTest();
        TAnalogStart out;
        EXPECT_FALSE(PrepareAnalogStart(s, false, {}, out));
        ASSERT_EQ(msgbox::shown().size(), 1);
        EXPECT_EQ(msgbox::shown()[0].text, c.text);
    }
}

TEST_F(AnalogTest, LauncherTakesMarkedRecordsAndCandidates) {
    state.Marks[kLeftPane].MarkedMfns.Add(1);
    state.Marks[kRightPane].MarkedMfns.Add(2);
    state.Marks[kRightPane].MarkedMfns.Add(4);
    TAnalogStart out;
    ASSERT_TRUE(PrepareAnalogStart(state, false, {false, true, false}, out));
    EXPECT_EQ(out.BaseKind, 1);
    EXPECT_EQ(out.BaseMfns.Join(","), "1,1");
    EXPECT_EQ(out.CandidatePane, kRightPane);
    EXPECT_EQ(out.CandidateCount, 2);
    EXPECT_EQ(out.Candidates.Objects(1), 4);

    // Candidates from another catalogue are refused in the analogue mode.
    state.Pane(kRightPane).DbName = "EBS";
    msgbox::resetForTest();
    EXPECT_FALSE(PrepareAnalogStart(state, false, {false, true, false}, out));
    EXPECT_TRUE(msgbox::shown().back().text.contains("в одной БД каталога"));
    // The electronic mode takes them.
    EXPECT_TRUE(PrepareAnalogStart(state, true, {false, true, false}, out));

    // Marked terms of the transfer dictionary: only the records the user
    // left chosen among their records are candidates, not every record the
    // terms find.
    state.Pane(kRightPane).DbName = "KVCAT";
    state.Marks[kRightPane].MarkedMfns.Clear();
    state.Marks[kRightPane].MarkedTermQuery = TSearchQuery("\"T=$\"");
    state.RightMarkedRecords.Append("4");
    ASSERT_TRUE(PrepareAnalogStart(state, false, {false, true, true}, out));
    EXPECT_EQ(out.CandidatePane, kRightPane);
    EXPECT_EQ(out.CandidateCount, 1);
    ASSERT_EQ(out.Candidates.Count(), 1);
    EXPECT_EQ(out.Candidates.Objects(0), 4);
}

TEST_F(AnalogTest, WindowOpensOnlyWebAddresses) {
    const int book = addRecord("KVCAT", {{903, "ТСТ/КН-2"}});
    const int web = addRecord("EBS", {{903, "ЭБС/W"}, {951, "^Ihttps://ebs.example.org/w"}});
    const int local = addRecord("EBS", {{903, "ЭБС/F"}, {951, "^Ifile:///etc/passwd"}});
    QList<QUrl> opened;
    SetDesktopOpenerForTest([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    TFormAnalog form(state);
    form.Launch(start({book}, {web, local}, true, "EBS"));
    auto *grid = form.StringGrid2;
    for (int row : {1, 2}) {
        grid->FocusCell(1, row);
        form.ToolButtonURLClick();
    }
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), "https://ebs.example.org/w");
    EXPECT_TRUE(msgbox::shown().back().text.contains("file:///etc/passwd"));
    SetDesktopOpenerForTest({});
}

// A link or unlink that ends without a job leaves the choices the user made.
TEST_F(AnalogTest, TheLinkChoicesStayAfterACommandThatSendsNoJob) {
    TFormAnalog form(state);
    form.Launch(start({1}, {2}));
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.RadioGroup1->isVisibleTo(&form));
    form.RadioGroup1->SetItemIndex(2);
    msgbox::setNextAnswer(msgbox::No);
    form.ToolButtonMoveClick();
    EXPECT_EQ(form.RadioGroup1->ItemIndex(), 2) << "after No to the link question";
    form.RadioGroup1->SetItemIndex(1);
    form.ToolButtonDelClick();
    EXPECT_EQ(form.RadioGroup1->ItemIndex(), 1) << "after an unlink with nothing to unlink";
    EXPECT_EQ(globalCorrections(), 0);
}

// Marks, statuses and the title sort answer the left button only.
TEST_F(AnalogTest, OnlyTheLeftButtonMarksChangesStatusesAndSorts) {
    TFormAnalog form(state);
    form.Launch(start({1}, {2, 3, 1}));
    form.resize(1000, 600);
    QCoreApplication::processEvents();
    const auto press = [](TMyAdvStringGrid *grid, int row, Qt::MouseButton button) {
        const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
        QTest::mousePress(grid->viewport(), button, Qt::NoModifier, at);
        QTest::mouseRelease(grid->viewport(), button, Qt::NoModifier, at);
    };
    const auto column0 = [](TMyAdvStringGrid *grid) {
        QStringList cells;
        for (int r = 0; r < grid->RowCount(); ++r)
            cells << grid->Cells(0, r) + u'|' + grid->Cells(1, r);
        return cells.join(u'\n').toStdString();
    };
    const std::string marks = column0(form.StringGrid1), statuses = column0(form.StringGrid2);
    ASSERT_GE(form.StringGrid2->RowCount(), 3);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        press(form.StringGrid1, 1, button);
        press(form.StringGrid2, 2, button);
        press(form.StringGrid2, 0, button);
    }
    EXPECT_EQ(column0(form.StringGrid1), marks);
    EXPECT_EQ(column0(form.StringGrid2), statuses);
    press(form.StringGrid2, 2, Qt::LeftButton);
    EXPECT_NE(column0(form.StringGrid2), statuses);
    press(form.StringGrid1, 1, Qt::LeftButton);
    EXPECT_NE(column0(form.StringGrid1), marks);
}

// A double click on a mark or a status is two presses: the cell ends as it was
// ("0" is an empty cell's meaning; a linked analogue asks its question once,
// for the first press), and the viewer shows the row's record.
TEST_F(AnalogTest, ADoubleClickOnAMarkOrAStatusIsTwoPressesAndShowsTheRecord) {
    CountingViewer viewer;
    TFormAnalog form(state);
    form.SetRecordViewer(&viewer);
    // Sample MFN 1 lists MFN 3 as its analogue; MFN 2 is a candidate.
    form.Launch(start({1}, {2, 3, 1}));
    form.resize(1000, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWindow *window = form.windowHandle();
    ASSERT_NE(window, nullptr);
    const struct {
        const char *what;
        TMyAdvStringGrid *grid;
        int row;
        int questions;
    } cases[] = {{"candidate", form.StringGrid2, 2, 0},
                 {"linked analogue", form.StringGrid2, 1, 1},
                 {"691 occurrence", form.StringGrid1, 1, 0}};
    const auto meaning = [](const QString &cell) {
        return cell == QStringLiteral("0") ? QString() : cell;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMyAdvStringGrid *grid = c.grid;
        ASSERT_LT(c.row, grid->RowCount());
        const QString before = meaning(grid->Cells(0, c.row));
        const int mfn = grid->Objects(0, c.row);
        ASSERT_GT(mfn, 0);
        const int shown = viewer.shown;
        msgbox::resetForTest();
        msgbox::setNextAnswer(msgbox::Yes);
        // Other buttons' double clicks neither show the record nor change a mark.
        for (const Qt::MouseButton button : kNotLeftButtons) {
            DoubleClickItem(grid, grid->model()->index(c.row, 0), button);
            EXPECT_EQ(meaning(grid->Cells(0, c.row)), before) << button;
            EXPECT_EQ(viewer.shown, shown) << button;
            QTest::qWait(QApplication::doubleClickInterval() + 100);
        }
        const QPoint at = grid->visualRect(grid->model()->index(c.row, 0)).center();
        QTest::mouseDClick(window, Qt::LeftButton, {}, grid->viewport()->mapTo(&form, at));
        EXPECT_EQ(meaning(grid->Cells(0, c.row)), before);
        EXPECT_EQ(msgbox::shown().size(), c.questions);
        EXPECT_EQ(viewer.shown, shown + 1);
        ASSERT_EQ(state.Viewer.ViewMfns.Count(), 2);
        EXPECT_EQ(state.Viewer.ViewMfns[1], std::to_string(mfn));
        // The next double click is not taken for the end of this one.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    }
}

// The window keeps the databases it was opened with: after a pane has taken
// another database, a double click shows the row's record in the database of
// the grid the row belongs to, not in the pane's new one.
TEST_F(AnalogTest, ADoubleClickShowsTheRecordInTheDatabaseItWasListedFrom) {
    const int book = addRecord("KVCAT", {{903, "ТСТ/КН-3"}, {691, "^AФ1^D Дисциплина 1"}});
    const int resource = addRecord("EBS", {{903, "ЭБС/V"}});
    CountingViewer viewer;
    TFormAnalog form(state);
    form.SetRecordViewer(&viewer);
    form.Launch(start({book}, {resource}, true, "EBS"));
    for (int pane = 0; pane < 3; ++pane)
        state.Pane(pane).DbName = "IBIS";
    const struct {
        const char *what;
        bool candidateGrid;
        int mfn;
        const char *database;
        int pane;
    } cases[] = {{"691 occurrence", false, book, "KVCAT", kLeftPane},
                 {"candidate", true, resource, "EBS", kRightPane}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        form.StringGrid2DblClick(c.candidateGrid, 1);
        ASSERT_FALSE(viewer.databases.empty());
        EXPECT_EQ(viewer.databases.back(), c.database);
        EXPECT_EQ(state.CurrentPane, c.pane);
        ASSERT_EQ(state.Viewer.ViewMfns.Count(), 2);
        EXPECT_EQ(state.Viewer.ViewMfns[1], std::to_string(c.mfn));
    }
    EXPECT_EQ(viewer.shown, 2);
}

// A left double click anywhere in either grid shows the current row's record:
// on a data row that row's, below the last row or on the header row the
// record of the row that was current. A right double click shows nothing.
TEST_F(AnalogTest, ADoubleClickAnywhereInAGridShowsTheCurrentRowsRecord) {
    CountingViewer viewer;
    TFormAnalog form(state);
    form.SetRecordViewer(&viewer);
    form.Launch(start({baseWithFive()}, {2, 3, 1}));
    form.resize(1000, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    enum Place { DataRow, FreeArea, HeaderRow };
    const struct {
        const char *what;
        TMyAdvStringGrid *grid;
        Place place;
    } cases[] = {{"691 occurrence", form.StringGrid1, DataRow},
                 {"691 table's free area", form.StringGrid1, FreeArea},
                 {"691 table's header", form.StringGrid1, HeaderRow},
                 {"candidate", form.StringGrid2, DataRow},
                 {"candidate grid's free area", form.StringGrid2, FreeArea},
                 {"candidate grid's header", form.StringGrid2, HeaderRow}};
    const auto settle = [] { QTest::qWait(QApplication::doubleClickInterval() + 100); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMyAdvStringGrid *grid = c.grid;
        const int last = grid->RowCount() - 1;
        ASSERT_GE(last, 3);
        const auto cellCentre = [&](int row) {
            return grid->visualRect(grid->model()->index(row, 1)).center();
        };
        // The second row is made current; the data row's case clicks the third.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(2));
        settle();
        ASSERT_EQ(grid->Row(), 2);
        const QRect lastRow = grid->visualRect(grid->model()->index(last, 1));
        ASSERT_LT(lastRow.bottom() + 20, grid->viewport()->height());
        const QPoint at = c.place == DataRow ? cellCentre(3)
                          : c.place == FreeArea
                              ? QPoint(lastRow.center().x(), lastRow.bottom() + 10)
                              : cellCentre(0);
        const int row = c.place == DataRow ? 3 : 2;
        const int shown = viewer.shown;
        DoubleClickAt(grid->viewport(), at, Qt::RightButton);
        EXPECT_EQ(viewer.shown, shown);
        settle();
        DoubleClickAt(grid->viewport(), at, Qt::LeftButton);
        EXPECT_EQ(viewer.shown, shown + 1);
        EXPECT_EQ(grid->Row(), row);
        const int mfn = grid->Objects(0, row);
        EXPECT_GT(mfn, 0);
        const TStringList &mfns = state.Viewer.ViewMfns;
        EXPECT_EQ(mfns.Count() == 2 ? mfns[1] : "none", std::to_string(mfn));
        settle();
    }
}

// Each grid keeps the row the user chose in it, by the arrow keys or by a
// click in any column: a mark, a status or a sort in the other grid leaves it
// there, and the double click and the full-text button take that row.
TEST_F(AnalogTest, EachGridKeepsItsRowWhenTheOtherGridChanges) {
    std::vector<int> resources;
    for (int n = 1; n <= 3; ++n)
        resources.push_back(
            addRecord("EBS", {{903, "ЭБС/Р-" + std::to_string(n)},
                              {951, "^Ihttps://ebs.example.org/r" + std::to_string(n)}}));
    QList<QUrl> opened;
    SetDesktopOpenerForTest([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    const auto openerBack = qScopeGuard([] { SetDesktopOpenerForTest({}); });
    CountingViewer viewer;
    TFormAnalog form(state);
    form.SetRecordViewer(&viewer);
    form.Launch(start({baseWithFive()}, {resources[0], resources[1], resources[2]}, true, "EBS"));
    form.resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_GE(form.StringGrid1->RowCount(), 6);
    ASSERT_EQ(form.StringGrid2->RowCount(), 4);
    const auto settle = [] { QTest::qWait(QApplication::doubleClickInterval() + 100); };
    const auto cellCentre = [](TMyAdvStringGrid *grid, int row, int column) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    };
    const struct {
        const char *what;
        TMyAdvStringGrid *chosen;
        int clickedRow, column, downs;
        TMyAdvStringGrid *other;
        int otherRow, otherColumn; // the other grid's click: a mark, a status, the sort
        int rows691, candidateRow;
    } cases[] = {
        {"Down keys in the candidate grid, then a 691 mark", form.StringGrid2, 1, 1, 2,
         form.StringGrid1, 2, 0, 2, 3},
        {"a click in 691 column 1, then a candidate status click", form.StringGrid1, 4, 1, 0,
         form.StringGrid2, 1, 0, 4, 1},
        {"Down keys in the 691 table, then a candidate sort", form.StringGrid1, 1, 2, 2,
         form.StringGrid2, 0, 1, 3, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(c.chosen->viewport(), Qt::LeftButton, {},
                          cellCentre(c.chosen, c.clickedRow, c.column));
        for (int n = 0; n < c.downs; ++n)
            QTest::keyClick(c.chosen, Qt::Key_Down);
        settle();
        QTest::mouseClick(c.other->viewport(), Qt::LeftButton, {},
                          cellCentre(c.other, c.otherRow, c.otherColumn));
        settle();
        EXPECT_EQ(form.StringGrid1->Row(), c.rows691);
        EXPECT_EQ(form.StringGrid2->Row(), c.candidateRow);
        // A double click below each grid's last row shows its current row's record.
        for (auto [grid, row] : {std::pair{form.StringGrid1, c.rows691},
                                 std::pair{form.StringGrid2, c.candidateRow}}) {
            const QRect lastRow = grid->visualRect(grid->model()->index(grid->RowCount() - 1, 1));
            ASSERT_LT(lastRow.bottom() + 20, grid->viewport()->height());
            DoubleClickAt(grid->viewport(), QPoint(lastRow.center().x(), lastRow.bottom() + 10),
                          Qt::LeftButton);
            const TStringList &mfns = state.Viewer.ViewMfns;
            EXPECT_EQ(mfns.Count() == 2 ? mfns[1] : "none", std::to_string(grid->Objects(0, row)));
            settle();
        }
        // The full text is the current candidate's.
        form.ToolButtonURL->click();
        ASSERT_FALSE(opened.isEmpty());
        const int mfn = form.StringGrid2->Objects(0, c.candidateRow);
        const auto at = std::find(resources.begin(), resources.end(), mfn);
        ASSERT_NE(at, resources.end());
        EXPECT_EQ(opened.back().toString().toStdString(),
                  "https://ebs.example.org/r" + std::to_string(at - resources.begin() + 1));
    }
}

// While another request runs (the record viewer's, say), every command of the
// window does nothing: no question, no message, no request, no mark or status
// changed, no record shown and no address opened.
TEST_F(AnalogTest, CommandsDoNothingWhileAnotherRequestRuns) {
    CountingViewer viewer;
    int opened = 0;
    SetDesktopOpenerForTest([&opened](const QUrl &) {
        ++opened;
        return true;
    });
    const auto openerBack = qScopeGuard([] { SetDesktopOpenerForTest({}); });
    TFormAnalog form(state);
    form.SetRecordViewer(&viewer);
    // Sample MFN 1 lists MFN 3 as its analogue; MFN 2 is a candidate.
    form.Launch(start({1}, {2, 3, 1}));
    form.resize(1000, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Candidate 2 marked for linking, analogue 3 for unlinking: both jobs
    // would have work to do.
    for (int row = 1; row < form.StringGrid2->RowCount(); ++row) {
        const QString status = form.StringGrid2->Cells(0, row);
        if (status.isEmpty() || status == "0" || status == "2") {
            msgbox::setNextAnswer(msgbox::Yes);
            form.StringGrid2MouseDown(row, 0);
        }
    }
    msgbox::resetForTest();
    const auto cells = [](TMyAdvStringGrid *grid) {
        QStringList lines;
        for (int r = 0; r < grid->RowCount(); ++r)
            lines << grid->Cells(0, r) + u'|' + grid->Cells(1, r);
        return lines.join(u'\n').toStdString();
    };
    const std::string marks = cells(form.StringGrid1), statuses = cells(form.StringGrid2);
    ASSERT_NE(statuses.find("1|"), std::string::npos);
    ASSERT_NE(statuses.find("3|"), std::string::npos);
    ASSERT_TRUE(form.ToolButtonMove->isEnabled() && form.ToolButtonDel->isEnabled());
    const int pane = state.CurrentPane;
    const int logged = server_.logText().count(u'\n');

    // The commands run while another window's request waits for a slow peer.
    EXPECT_TRUE(RunWhileAnotherRequestWaitsInAModalWindow(
        [&] {
            form.ToolButtonMove->click();
            form.ToolButtonDel->click();
            form.StringGrid2->FocusCell(1, 1);
            form.ToolButtonURLClick();
            // The grids' presses: marks, statuses, the title sort and the double
            // click that shows a record.
            for (int row : {1, 2}) {
                form.StringGrid1MouseDown(row, 0);
                form.StringGrid2MouseDown(row, 0);
                form.StringGrid2DblClick(false, row);
                form.StringGrid2DblClick(true, row);
            }
            form.StringGrid2MouseDown(0, 1);
        },
        server_.portText()));
    EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().front().text.toStdString();
    EXPECT_EQ(server_.logText().count(u'\n'), logged);
    EXPECT_EQ(cells(form.StringGrid1), marks);
    EXPECT_EQ(cells(form.StringGrid2), statuses);
    EXPECT_EQ(viewer.shown, 0);
    EXPECT_EQ(state.CurrentPane, pane);
    EXPECT_EQ(opened, 0);
}

TEST_F(AnalogTest, CandidateGridHintsTheWholeTextOfAClippedCell) {
    TFormAnalog form(state);
    form.resize(1000, 700);
    form.show();
    QCoreApplication::processEvents();
    ExpectHintOnlyForTheClippedCell(form.StringGrid2);
}

// A letter typed in the textbook or the candidate grid looks no row up: the
// double click, the move and the deletion take the row chosen.
TEST_F(AnalogTest, ATypedLetterMovesNoRowOfEitherGrid) {
    TFormAnalog form(state);
    form.resize(1000, 700);
    form.show();
    QCoreApplication::processEvents();
    for (TMyAdvStringGrid *grid : {form.StringGrid1, form.StringGrid2}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ExpectATypedLetterMovesNoRow(grid, 1);
    }
}

// Only the left button chooses a row of either grid: a right or middle press
// on another row leaves the row the move, the deletion and the full text take.
TEST_F(AnalogTest, ARightOrMiddlePressMovesNoRowOfEitherGrid) {
    TFormAnalog form(state);
    form.resize(1000, 700);
    form.show();
    QCoreApplication::processEvents();
    for (TMyAdvStringGrid *grid : {form.StringGrid1, form.StringGrid2}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ExpectOtherButtonsMoveNoRow(grid, 1);
    }
}

TEST_F(AnalogTest, WindowWithSampleData) {
    for (int fontSize : {1, 4}) {
        FontSizeScope scope(fontSize);
        // Three marked textbooks and three marked candidates, as the launcher takes them.
        TBooksState books;
        for (int pane = 0; pane < 3; ++pane)
            books.Pane(pane).DbName = "KVCAT";
        for (int mfn : {1, 16, 28})
            books.Marks[kLeftPane].MarkedMfns.Add(mfn);
        for (int mfn : {2, 4, 5})
            books.Marks[kRightPane].MarkedMfns.Add(mfn);
        TAnalogStart launched;
        ASSERT_TRUE(PrepareAnalogStart(books, false, {false, true, false}, launched));
        TFormAnalog form(books);
        form.Launch(launched);
        form.resize(1100, 600);
        EXPECT_TEXTS_FIT(form);
        EXPECT_EQ(form.StringGrid2->Cells(0, 1), "2");
        if (fontSize == 1) {
            EXPECT_TRUE(form.grab().save(ScreenshotPath(QStringLiteral("analogue-window.png"))));
        }
    }
}

} // namespace

// Hand-overs to the cataloguer and the batch programs, against the test server
// and the peer programs of tests/main/peers, which record the parameter ini
// they are given; the cataloguer peer adds records and returns.
#include "MainWindowFixture.h"

#include "common/ClientConfig.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "controls/MyAdvStringGrid.h"
#include "main/ChosenRecords.h"
#include "main/Handover.h"
#include "main/HandoverBatch.h"
#include "main/HandoverChannel.h"
#include "tests/main/Lines.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

namespace {

constexpr int kPeerWaitMs = 30000;

QStringList sectionKeys(const TIniFile &ini, const char *section) {
    TStringList keys;
    ini.ReadSection(section, keys);
    QStringList names;
    for (const auto &key : keys)
        names.append(QString::fromStdString(key.text));
    return names;
}

int fileMode(const QString &path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 0777);
}

class HandoverTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        previousRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        // A runtime folder of the test's own, which the peers it starts inherit.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        for (const char *program : {kCataloguerProgram, kPrintProgram, kGlobalCorrectionProgram})
            QFile::link(QStringLiteral(KV_HANDOVER_PEER),
                        home_.filePath(QString::fromLatin1(program)));
    }

    void TearDown() override {
        if (serving_.state() != QProcess::NotRunning) {
            serving_.kill();
            serving_.waitForFinished();
        }
        MainWindowTest::TearDown();
        if (hadRuntime_)
            qputenv("XDG_RUNTIME_DIR", previousRuntime_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    QString privateFolder() const { return runtime_.path() + QStringLiteral("/kvorn"); }
    QString startFile(const QString &name) const { return home_.filePath(name); }

    // The parameter ini as the peer program read it.
    bool waitForPeer(const char *program) {
        const QString record = startFile(QString::fromLatin1(program) + QStringLiteral(".ini"));
        return QTest::qWaitFor([&record] { return QFile::exists(record); }, kPeerWaitMs);
    }
    TIniFile peerIni(const char *program) const {
        return TIniFile(
            startFile(QString::fromLatin1(program) + QStringLiteral(".ini")).toStdString());
    }
    QStringList peerArguments(const char *program) const {
        QFile file(startFile(QString::fromLatin1(program) + QStringLiteral(".args")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The left pane shows its record table with these MFNs marked.
    void markLeftTable(std::initializer_list<int> mfns) {
        form_->StrG1->hide();
        form_->StrgTab->show();
        TPaneMarks &marks = form_->State().Marks[kLeftPane];
        for (const int mfn : mfns) {
            marks.MarkedMfns.Add(mfn);
            marks.MarkCounts.Add(1);
        }
        form_->State().ActivePane = kLeftPane;
    }

    // "O" requests for the left pane's database (the link pane asks for its own).
    qsizetype vuzMaxMfnRequests() const {
        return loggedRequests(QStringLiteral("O")).filter(QStringLiteral("O VUZ")).size();
    }

    QTemporaryDir runtime_;
    QProcess serving_;
    bool hadRuntime_ = false;
    QByteArray previousRuntime_;
};

// The link menu of the sample's university database, narrowed to disciplines.
void linkDisciplinesOnly(SampleDataCopy &data) {
    data.writeFile(QStringLiteral("databases/VUZ/Link.MNU"),
                   QStringLiteral("DISC\nДисциплина учебного плана\n*****\n"));
}

TEST_F(HandoverTest, TwoMarkedRecordsToTheStartedCataloguerAndItsReturn) {
    linkDisciplinesOnly(data_);
    // The cataloguer adds one discipline.
    QFile plan(startFile(QStringLiteral("ckvornc_new_unicode.plan")));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write("DISC\n");
    plan.close();
    start();
    ASSERT_TRUE(form_->Started());
    TBooksState &state = form_->State();
    // Two faculties: a type the link menu does not name.
    markLeftTable({1, 2});
    QStringList linked;
    QObject::connect(form_->ToolButtonLink, &QToolButton::clicked, [&] {
        for (const auto &mfn : state.Handover.Mfns)
            linked.append(QString::fromStdString(mfn.text));
    });
    msgbox::setNextAnswer(msgbox::Yes);
    const qsizetype maxMfnRequests = vuzMaxMfnRequests();

    form_->ToolButtonCorr->click();
    // The started cataloguer works: the window waits for its return.
    EXPECT_FALSE(form_->isEnabled());
    EXPECT_TRUE(state.Handover.Pending);
    EXPECT_EQ(state.Handover.RecordType, "FAK");
    EXPECT_EQ(state.Views.RecordSourceKind, kLeftTableGrid);
    const int next = state.Handover.NextMfnAtHandover;
    ASSERT_GT(next, 2);
    ASSERT_TRUE(waitForPeer(kCataloguerProgram));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.Handover.Pending; }, kPeerWaitMs));
    EXPECT_TRUE(form_->isEnabled());

    // The keys, in order, as the peer read them.
    const TIniFile seen = peerIni(kCataloguerProgram);
    EXPECT_EQ(sectionKeys(seen, "CONTEXT"),
              QStringList({"DBN", "CurFrom", "mfn0", "FROM0", "mfn1", "FROM1", "CurMfn", "Marked",
                           "CONTEXT", "query", "QUERYTEXT", "ReturnHandle", "USERNAME",
                           "Userpassword", "SetPrivate", "WS"}));
    const auto value = [&seen](const char *key) { return seen.ReadString("CONTEXT", key, "?"); };
    EXPECT_EQ(value("DBN"), "VUZ");
    EXPECT_EQ(value("CurFrom"), "1");
    EXPECT_EQ(value("mfn0"), "1");
    EXPECT_EQ(value("mfn1"), "2");
    EXPECT_EQ(value("FROM0"), "");
    EXPECT_EQ(value("CurMfn"), "1");
    EXPECT_EQ(value("Marked"), "2");
    EXPECT_EQ(value("CONTEXT"), "0");
    EXPECT_EQ(value("query"), "");
    EXPECT_EQ(value("ReturnHandle"), std::to_string(QCoreApplication::applicationPid()));
    EXPECT_EQ(value("USERNAME"), "LIBRARIAN");
    EXPECT_EQ(value("Userpassword"), "lib");
    EXPECT_EQ(seen.ReadString("MAIN", "APPLIDENT", ""), "K");

    // The ini lies owner-only in the private folder, its password blanked by the return.
    const QStringList arguments = peerArguments(kCataloguerProgram);
    ASSERT_EQ(arguments.size(), 1);
    const QString ini = privateFolder() + QStringLiteral("/ckvorncK.ini");
    EXPECT_EQ(arguments[0], ini);
    EXPECT_EQ(fileMode(privateFolder()), 0700);
    EXPECT_EQ(fileMode(ini), 0600);
    EXPECT_FALSE(QFile::exists(startFile(QStringLiteral("ckvorncK.ini"))));
    const TIniFile after(ini.toStdString());
    EXPECT_EQ(after.ReadString("CONTEXT", "Userpassword", "?"), "");
    EXPECT_EQ(after.ReadString("CONTEXT", "USERNAME", ""), "LIBRARIAN");

    // The new discipline is of a type to link: one question, and the
    // link-records command gets the handed records and the new one.
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text,
              QStringLiteral("Выполнить корректировку связанных записей?"));
    EXPECT_EQ(linked, QStringList({"1", "2", QString::number(next)}));
    EXPECT_EQ(state.Handover.NextMfnAtReturn, next + 1);
    EXPECT_FALSE(state.Handover.Pending);
    EXPECT_TRUE(form_->PanelForOut->isHidden());
    // Refilled: the next MFN asked again and the pane's database opened again.
    EXPECT_EQ(vuzMaxMfnRequests(), maxMfnRequests + 3);

    // A second return without a hand-over changes nothing (once the link
    // pane's refill has ended).
    QTest::qWait(500);
    const qsizetype requests = server_->logText().count(u'\n');
    ASSERT_TRUE(
        PostWindowMessage(form_->CataloguerHandover().WindowSocket(), {kKvornMessage, 0, 0, {}}));
    QTest::qWait(200);
    EXPECT_EQ(server_->logText().count(u'\n'), requests);
    EXPECT_EQ(msgbox::shown().size(), 1);
}

TEST_F(HandoverTest, ACataloguerThatEndsWithoutItsReturnGivesTheWindowBack) {
    QFile plan(startFile(QStringLiteral("ckvornc_new_unicode.plan")));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write("EXIT\n");
    plan.close();
    start();
    ASSERT_TRUE(form_->Started());
    markLeftTable({1});
    form_->ToolButtonCorr->click();
    EXPECT_FALSE(form_->isEnabled());
    ASSERT_TRUE(waitForPeer(kCataloguerProgram));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->isEnabled(); }, kPeerWaitMs));
    // A return that still came would be taken.
    EXPECT_TRUE(form_->State().Handover.Pending);
}

TEST_F(HandoverTest, OnlyTheReturnOfAPendingHandOverCounts) {
    start();
    ASSERT_TRUE(form_->Started());
    // The link pane's refill after the start-up has run; its requests are not the hand-over's.
    ASSERT_TRUE(linkRefillEnded(10000));
    QCoreApplication::processEvents();
    TBooksState &state = form_->State();
    TCataloguerHandover &handover = form_->CataloguerHandover();
    const qsizetype requests = server_->logText().count(u'\n');

    // A return without a hand-over would format the whole database.
    handover.KvornMessage({kKvornMessage, 0, 0, {}});
    // Another parameter, or another message, is no return.
    state.Handover.Pending = true;
    handover.KvornMessage({kKvornMessage, 2, 0, {}});
    handover.KvornMessage({kKvornMessage + 1, 0, 0, {}});
    EXPECT_TRUE(state.Handover.Pending);
    QCoreApplication::processEvents();
    EXPECT_EQ(server_->logText().count(u'\n'), requests);
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

TEST_F(HandoverTest, RunningCataloguerGetsTheQueryAndReturns) {
    start();
    ASSERT_TRUE(form_->Started());
    ASSERT_TRUE(linkRefillEnded(10000));
    TBooksState &state = form_->State();
    serving_.setWorkingDirectory(home_.path());
    serving_.start(home_.filePath(QString::fromLatin1(kCataloguerProgram)),
                   {QStringLiteral("--serve")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFile::exists(startFile(QStringLiteral("ckvornc_new_unicode.ready"))); },
        kPeerWaitMs));
    // Marked terms of the left dictionary.
    state.ActivePane = kLeftPane;
    state.Marks[kLeftPane].MarkedTermQuery = TSearchQuery("\"V=FAK\"");

    form_->ToolButtonCorr->click();
    // A running cataloguer is only told: the window stays enabled.
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_TRUE(state.Handover.Pending);
    ASSERT_TRUE(waitForPeer(kCataloguerProgram));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.Handover.Pending; }, kPeerWaitMs));

    const TIniFile seen = peerIni(kCataloguerProgram);
    EXPECT_EQ(sectionKeys(seen, "CONTEXT"),
              QStringList({"DBN", "CurMfn", "Marked", "CONTEXT", "query", "queryTEXT",
                           "ReturnHandle", "USERNAME", "Userpassword", "SetPrivate", "WS"}));
    EXPECT_EQ(seen.ReadString("CONTEXT", "CONTEXT", ""), "1");
    EXPECT_EQ(seen.ReadString("CONTEXT", "CurMfn", ""), "0");
    EXPECT_EQ(seen.ReadString("CONTEXT", "Marked", ""), "0");
    EXPECT_EQ(seen.ReadString("CONTEXT", "query", ""), "\"V=FAK\"");
    EXPECT_EQ(seen.ReadString("CONTEXT", "queryTEXT", ""), "\"V=FAK\"");
    EXPECT_EQ(peerArguments(kCataloguerProgram),
              QStringList({"--serve", privateFolder() + QStringLiteral("/ckvorncK.ini")}));
    // The query's hits are the records handed over; faculties are linked by the sample's menu.
    EXPECT_EQ(state.Handover.Mfns.Count(), 4);
    EXPECT_EQ(state.Handover.RecordType, "FAK");
    // The peer may have ended already (waitForFinished would then say false):
    // wait until the process is seen to have ended.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return serving_.state() == QProcess::NotRunning; }, kPeerWaitMs));
    EXPECT_EQ(serving_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(serving_.exitCode(), 0);
}

TEST(HandoverKeys, AnEarlierLongerHandOverKeepsItsKeys) {
    TBooksState state;
    state.Panes[kLeftPane].DbName = "VUZ";
    TIniFile ini;
    TChosenRecords three;
    three.Mfns = {4, 5, 6};
    WriteCataloguerKeys(ini, state, three, "U", "P", 9, true);
    TChosenRecords query;
    query.Query = TSearchQuery("\"V=FAK\"");
    WriteCataloguerKeys(ini, state, query, "U", "P", 9, true);
    // The query's keys; the MFN keys of the earlier run stay as they were.
    EXPECT_EQ(ini.ReadString("CONTEXT", "Marked", ""), "0");
    EXPECT_EQ(ini.ReadString("CONTEXT", "CurMfn", ""), "0");
    EXPECT_EQ(ini.ReadString("CONTEXT", "CONTEXT", ""), "1");
    EXPECT_EQ(ini.ReadString("CONTEXT", "QUERYTEXT", ""), "\"V=FAK\"");
    EXPECT_EQ(ini.ReadString("CONTEXT", "mfn2", ""), "6");
    EXPECT_EQ(ini.ReadString("CONTEXT", "CurFrom", ""), "1");
}

TEST(HandoverKeys, LinkRecordTypes) {
    const TStringList menu = linesOf({"DISC", "Дисциплина", "vuz", "Контингент", "FAK"});
    EXPECT_TRUE(IsLinkRecordType(menu, "DISC", true));
    // Codes match without regard to case; explanations are no codes.
    EXPECT_TRUE(IsLinkRecordType(menu, "VUZ", true));
    EXPECT_FALSE(IsLinkRecordType(menu, "Дисциплина", false));
    // A last code without its explanation links new records only.
    EXPECT_TRUE(IsLinkRecordType(menu, "FAK", false));
    EXPECT_FALSE(IsLinkRecordType(menu, "FAK", true));
    EXPECT_FALSE(IsLinkRecordType({}, "DISC", false));
}

TEST(HandoverChannel, MessageLines) {
    TWindowMessage message;
    ASSERT_TRUE(DecodeWindowMessage("2024 1 4711 /run/user/ini with blank.ini\n", message));
    EXPECT_EQ(message.Message, 2024);
    EXPECT_EQ(message.WParam, 1);
    EXPECT_EQ(message.LParam, 4711);
    EXPECT_EQ(message.Text, "/run/user/ini with blank.ini");
    TWindowMessage back;
    ASSERT_TRUE(DecodeWindowMessage(EncodeWindowMessage(message), back));
    EXPECT_EQ(back.Text, message.Text);
    ASSERT_TRUE(DecodeWindowMessage("2024 0 -1", message));
    EXPECT_EQ(message.WParam, 0);
    EXPECT_TRUE(message.Text.isEmpty());
    for (const char *bad : {"", "2024", "2024 0", "2024 x 0", "2024  0 0", "2024 0 0\nmore"})
        EXPECT_FALSE(DecodeWindowMessage(bad, message)) << bad;
}

TEST_F(HandoverTest, PrintHandOverWritesEveryKeyAndStartsTheProgram) {
    data_.setIni("PRIVATE", "//Comment", "1");
    data_.setIni("PRIVATE", "", "no key");
    data_.setIni("MAIN", "EmailAble", "1");
    data_.setIni("MAIN", "EMAILADRESSPFT", "'reader@example.org'");
    data_.setIni("MAIN", "MAILPASSWORD", "mail-secret");
    start();
    ASSERT_TRUE(form_->Started());
    markLeftTable({3, 5, 7});

    form_->ToolButtonOut->click();
    ASSERT_TRUE(waitForPeer(kPrintProgram));
    const QString ini = privateFolder() + QStringLiteral("/kvornbat.ini");
    EXPECT_EQ(peerArguments(kPrintProgram), QStringList{ini});
    EXPECT_EQ(fileMode(ini), 0600);

    const TIniFile seen = peerIni(kPrintProgram);
    const QStringList keys = sectionKeys(seen, "Main");
    const QStringList handed{
        "ServerIP",     "ServerPort",  "WebServer", "WebCgi",         "ApplIdent", "UserName",
        "UserPassword", "WaitNoModal", "Paperable", "PftMnu",         "TabMnu",    "OPTION",
        "WorkDir",      "MaxMfn",      "RECUPDIF",  "Dbname",         "EMAILABLE", "MailSSL",
        "MAILHOST",     "MAILPORT",    "MAILFROM",  "MAILFROMADRESS", "MAILUSER",  "MAILPASSWORD",
        "EMAILADRESS",  "Mode",        "Marked",    "MFN0",           "MFN1",      "MFN2",
        "Sexp",         "Query",       "QueryText", "Caption",        "Hits",      "DebugSumForm"};
    // The personal settings come first, without comments and lines without a key.
    const qsizetype first = keys.indexOf(QStringLiteral("ServerIP"));
    ASSERT_GT(first, 0);
    EXPECT_EQ(keys.mid(first), handed);
    EXPECT_TRUE(keys.mid(0, first).contains(QStringLiteral("DBN")));
    EXPECT_FALSE(keys.mid(0, first).contains(QStringLiteral("//Comment")));
    EXPECT_FALSE(keys.mid(0, first).contains(QString()));

    const auto value = [&seen](const char *key) { return seen.ReadString("Main", key, "?"); };
    EXPECT_EQ(value("ServerPort"), server_->portText());
    EXPECT_EQ(value("ApplIdent"), "K");
    EXPECT_EQ(value("UserName"), "LIBRARIAN");
    EXPECT_EQ(value("UserPassword"), "lib");
    EXPECT_EQ(value("Dbname"), "VUZ");
    EXPECT_EQ(value("Mode"), "0");
    EXPECT_EQ(value("Marked"), "3");
    EXPECT_EQ(value("MFN2"), "7");
    EXPECT_EQ(value("Sexp"), "");
    EXPECT_EQ(value("Hits"), "0");
    EXPECT_EQ(value("EMAILADRESS"), "reader@example.org");
    EXPECT_EQ(value("MAILPASSWORD"), "mail-secret");
    EXPECT_EQ(value("Caption"), "");

    // The workstation ends: no password stays in the file.
    form_.reset();
    FormBooks = nullptr;
    const TIniFile after(ini.toStdString());
    EXPECT_EQ(after.ReadString("Main", "UserPassword", "?"), "");
    EXPECT_EQ(after.ReadString("Main", "MAILPASSWORD", "?"), "");
    EXPECT_EQ(after.ReadString("Main", "UserName", ""), "LIBRARIAN");
}

// The curriculum editor told to read its trees again.
struct CurriculumReloads : TCurriculumWindows {
    void CloseImportWindow() override {}
    void ClearCurriculumLoaded() override { ++cleared; }
    int cleared = 0;
};

TEST_F(HandoverTest, GlobalCorrectionHandOver) {
    start();
    ASSERT_TRUE(form_->Started());
    TBooksState &state = form_->State();
    CurriculumReloads curriculum;
    TSubsystems subsystems = form_->Subsystems();
    subsystems.Curriculum = &curriculum;
    form_->SetSubsystems(subsystems);
    state.ActivePane = kLeftPane;
    state.Marks[kLeftPane].MarkedTermQuery = TSearchQuery("\"V=FAK\"");

    // The started program may change curriculum records.
    form_->ToolButtonGlob->click();
    EXPECT_EQ(curriculum.cleared, 1);
    ASSERT_TRUE(waitForPeer(kGlobalCorrectionProgram));
    const TIniFile seen = peerIni(kGlobalCorrectionProgram);
    EXPECT_EQ(sectionKeys(seen, "Main"),
              QStringList({"ServerIP", "ServerPort", "ApplIdent", "UserName", "UserPassword",
                           "WaitNoModal", "MaxMfn", "RECUPDIF", "Dbname", "WsFdt", "Mode", "Hits",
                           "Marked", "Sexp", "Query", "QueryText"}));
    EXPECT_EQ(seen.ReadString("Main", "Mode", ""), "1");
    EXPECT_EQ(seen.ReadString("Main", "Hits", ""), "4");
    EXPECT_EQ(seen.ReadString("Main", "WsFdt", ""), "DEFAULT");
    EXPECT_EQ(seen.ReadString("Main", "Query", ""), "\"V=FAK\"");
    EXPECT_EQ(state.Views.RecordSourceKind, kLeftTermsGrid);

    // Nothing chosen: the whole database only after the question; No starts
    // nothing and leaves the records' keys as they were.
    QFile::remove(startFile(QStringLiteral("KvornGBL_Plus.ini")));
    state.Marks[kLeftPane].MarkedTermQuery.Clear();
    msgbox::setNextAnswer(msgbox::No);
    form_->MenuServGlob->trigger();
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text,
              QStringLiteral("Вы действительно хотите выполнить корректировку ВСЕЙ БД?"));
    const TIniFile kept((privateFolder() + QStringLiteral("/kvornbat.ini")).toStdString());
    EXPECT_EQ(kept.ReadString("Main", "Mode", ""), "0");
    EXPECT_EQ(kept.ReadString("Main", "Query", ""), "\"V=FAK\"");
    EXPECT_EQ(kept.ReadString("Main", "UserPassword", "?"), "");
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(startFile(QStringLiteral("KvornGBL_Plus.ini"))));
    EXPECT_EQ(curriculum.cleared, 1);

    // A read-only database is refused before anything is written.
    const int at = state.DatabaseList.IndexOf("VUZ");
    ASSERT_GE(at, 0);
    state.DatabaseList.PutObject(at, -1);
    state.Marks[kLeftPane].MarkedTermQuery = TSearchQuery("\"V=DISC\"");
    form_->ToolButtonGlob->click();
    ASSERT_EQ(msgbox::shown().size(), 2);
    EXPECT_EQ(msgbox::shown()[1].text, QStringLiteral("База данных недоступна для изменения"));
    const TIniFile untouched((privateFolder() + QStringLiteral("/kvornbat.ini")).toStdString());
    EXPECT_EQ(untouched.ReadString("Main", "Query", ""), "\"V=FAK\"");
    EXPECT_EQ(curriculum.cleared, 1);
    form_->SetSubsystems({});
}

TEST_F(HandoverTest, ProgramsThatCannotStartAreReported) {
    start();
    ASSERT_TRUE(form_->Started());
    form_->State().ActivePane = kLeftPane;
    form_->State().Marks[kLeftPane].MarkedTermQuery = TSearchQuery("\"V=FAK\"");
    const QString ini = privateFolder() + QStringLiteral("/kvornbat.ini");

    // A missing print program is named, before the parameter ini (with the
    // password) is written.
    QFile::remove(startFile(QString::fromLatin1(kPrintProgram)));
    form_->ToolButtonOut->click();
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Не найдено приложение ") +
                                           startFile(QString::fromLatin1(kPrintProgram)));
    EXPECT_FALSE(QFile::exists(ini));

    // A program file that is no program: reported, and the password it would
    // have read does not stay in the ini.
    const QString glob = startFile(QString::fromLatin1(kGlobalCorrectionProgram));
    QFile::remove(glob);
    QFile text(glob);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a program\n");
    text.close();
    form_->ToolButtonGlob->click();
    ASSERT_EQ(msgbox::shown().size(), 2);
    EXPECT_TRUE(msgbox::shown()[1].text.startsWith(
        QStringLiteral("Не удалось запустить программу KvornGBL_Plus: ")))
        << msgbox::shown()[1].text.toStdString();
    const TIniFile written(ini.toStdString());
    EXPECT_EQ(written.ReadString("Main", "UserName", ""), "LIBRARIAN");
    EXPECT_EQ(written.ReadString("Main", "UserPassword", "?"), "");

    // A missing cataloguer: its own message after the program's, and the window stays enabled.
    QFile::remove(startFile(QString::fromLatin1(kCataloguerProgram)));
    form_->ToolButtonCorr->click();
    ASSERT_EQ(msgbox::shown().size(), 4);
    EXPECT_EQ(msgbox::shown()[3].text,
              QStringLiteral("Неудача при запуске модуля Каталогизатора!"));
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_FALSE(form_->State().Handover.Pending);
}

} // namespace

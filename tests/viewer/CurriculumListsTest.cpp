// The record viewer's student query and the lists of its curriculum buttons,
// against the test server program's sample, and which buttons each database
// offers in the viewer.
#include "common/ClientConfig.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "server/Login.h"
#include "tests/server/TestPeer.h"
#include "tests/viewer/PageScript.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/StudentQuery.h"
#include "viewer/ui/FormForEntryMemo.h"
#include "viewer/ui/FormLookRead.h"
#include "viewer/ui/RecordViewerEntry.h"
#include "viewer/ui/ViewerBrowser.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The main window's provision state as the main window holds it.
struct MainWindowProvision : TViewerProvisionState {
    std::string halfYear, branch;
    bool coefficientDown = false;
    TStringList queries;
    std::string linkItem, linkKey, searchType;
    std::string HalfYearCode() const override { return halfYear; }
    std::string BranchCode() const override { return branch; }
    bool CoefficientDown() const override { return coefficientDown; }
    TStringList ProvisionQueries() const override { return queries; }
    std::string LinkItemText() const override { return linkItem; }
    std::string LinkKey() const override { return linkKey; }
    std::string SearchTypeText() const override { return searchType; }
};

// The text of the students list the viewer opened, once it shows `part` (or
// what it shows when it never does).
QString studentsListShowing(QStringView part) {
    QString text;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            text = runPageScript(FormLookRead->DisplayWebBrowser, "document.body.innerText")
                       .toString();
            return text.contains(part);
        },
        10000))
        << text.toStdString();
    return text;
}

class CurriculumLists : public ViewerServerTest {
protected:
    void TearDown() override {
        msgbox::resetForTest();
        delete FormForEntryMemo;
        ViewerServerTest::TearDown();
    }
    TCurriculumContext context(const std::string &database, const std::string &halfYear,
                               const std::string &branch = {}) const {
        TCurriculumContext c;
        c.Database = database;
        c.HalfYearCode = halfYear;
        c.BranchCode = branch;
        c.Settings = &settings_;
        return c;
    }
};

// A discipline's query is its code, a contingent's its key (the university has
// no query file in the sample, so the built-in format makes them); a reader
// has none.
TEST_F(CurriculumLists, StudentQueryOfUniversityRecords) {
    const int discipline = writeRecord("VUZ", {{920, "DISC"}, {3, "^0д77^Aтестовая дисциплина"}});
    const int contingent =
        writeRecord("VUZ", {{920, "VUZ"}, {68, "^Aфит^N09.03.01^CБ^VД/О^O1^F3^Z25"}});
    EXPECT_EQ(ComputeStudentQuery(context("VUZ", "0"), discipline, 0, 0), "IDD=Д77");
    EXPECT_EQ(ComputeStudentQuery(context("VUZ", ""), contingent, 0, 0),
              "?ФИТ-09.03.01-Б-Д/О-1-3-");
    EXPECT_EQ(ComputeStudentQuery(context("RDR", "0"), 1, 0, 0), "");
}

// A textbook's query comes from its field 691 in the half-year chosen: the
// university's contingent keys, or with [Main] AccessRDR on and no branch
// the readers' keys, each in parentheses.
TEST_F(CurriculumLists, StudentQueryOfATextbookByHalfYearBranchAndAccess) {
    const int book = writeRecord(
        "KVCAT", {{920, "PAZK"}, {200, "^AУчебник"}, {691, "^Aфит^N09.03.01^CБ^VД/О^O1^F3^Iд77"}});
    struct Case {
        const char *access, *branch, *halfYear, *query;
    } cases[] = {
        {"0", "", "0", "\"?ФИТ-09.03.01-Б-Д/О-1-3-\""},
        {"0", "", "9", ""}, // semester 3 is an autumn one
        {"1", "", "", "(\"?ФИТ09.03.01БД/О1-S3\")"},
        {"1", "КФ", "0", "\"?ФИТ-09.03.01-Б-Д/О-1-3-\""},
    };
    for (const Case &c : cases) {
        settings_.SetOn(Key("AccessRDR"), c.access == std::string("1"));
        EXPECT_EQ(
            ComputeStudentQuery(context("KVCAT", c.halfYear, Utf8ToAnsiText(c.branch)), 0, book, 0),
            c.query)
            << c.access << " " << c.branch << " " << c.halfYear;
    }
    // Without the parallel portion there is no query.
    EXPECT_EQ(ComputeStudentQuery(context("KVCAT", "0"), 0, 0, book), "");
}

// In the provision view the grouping switches reach the student format as
// fields 1008 to 1013; one that is off is empty there, also when an ini of an
// earlier version holds "0" for it (a format testing the field reads it unset).
TEST_F(CurriculumLists, SwitchesThatAreOffReachTheStudentFormatEmpty) {
    const int book = writeRecord(
        "KVCAT", {{920, "PAZK"}, {200, "^AУчебник"}, {691, "^AФИТ^N09.03.01^VБ^OД/О^F1"}});
    settings_.SetText(Key("VidInKKO"), "0");
    settings_.SetText(Key("FOInKKO"), "1");
    settings_.SetText(Key("SemInKKO"), "");
    settings_.SetText(Key("SpecInKKO"), "0");
    settings_.SetText(Key("NaprInKKO"), "x");
    settings_.SetText(Key("FakInKKO"), "1");
    settings_.SetOn(Key("show_glob_task"), true);
    TCurriculumContext provision = context("KVCAT", "0");
    provision.ProvisionView = "1";
    ComputeStudentQuery(provision, 0, book, 0);
    settings_.SetOn(Key("show_glob_task"), false);
    TStringList trace;
    trace.LoadFromFile(QFile::encodeName(WorkFolder() + "Temp_record.txt").toStdString());
    std::vector<std::string> switches;
    for (int i = 0; i < trace.Count(); ++i)
        if (trace[i].rfind("#10", 0) == 0 && trace[i] >= "#1008" && trace[i] < "#1014")
            switches.push_back(trace[i]);
    EXPECT_EQ(switches, (std::vector<std::string>{"#1008: ", "#1009: 1",
                                                  "#1010: ", "#1011: ", "#1012: ", "#1013: 1"}));
}

// A discipline's textbooks, found by its code in the catalogue, and a reader's
// disciplines; a missing format file lists no data.
TEST_F(CurriculumLists, TextbooksAndDisciplinesLists) {
    const int discipline = writeRecord("VUZ", {{920, "DISC"}, {3, "^0Д77^AТест"}});
    writeRecord("KVCAT", {{920, "PAZK"},
                          {700, "^AКозлов^BП. Р."},
                          {200, "^AЗадачник по тестам"},
                          {691, "^AФИТ^F3^IД77"}});
    const TViewerList books = TextbooksUsedList(settings_, "VUZ", discipline);
    EXPECT_EQ(books.Caption, QStringLiteral("Используются учебники"));
    EXPECT_TRUE(books.Text.startsWith(u"<br><b> 1.  </b> ")) << books.Text.toStdString();
    EXPECT_TRUE(books.Text.contains(u"Козлов")) << books.Text.toStdString();

    const int reader = writeRecord("RDR", {{10, "Иванов"}, {69, "^DМатанализ"}, {69, "^DФизика"}});
    const TViewerList disciplines = DisciplinesList(settings_, reader);
    EXPECT_EQ(disciplines.Text, QStringLiteral("<br>Матанализ<br>Физика"));

    settings_.SetText(Key("DiscForRDR"), "NoSuchFormat");
    EXPECT_EQ(DisciplinesList(settings_, reader).Text, QStringLiteral("<br> Нет данных"));
    const int empty = writeRecord("VUZ", {{920, "DISC"}, {3, "^0Д78^AБез учебников"}});
    EXPECT_EQ(TextbooksUsedList(settings_, "VUZ", empty).Text, QStringLiteral("<br> Нет данных"));

    // A code with a quote would end the term: the search "IDD=Д77" + "..." would
    // list another discipline's textbooks. Nothing is searched; the list says why.
    const int quoted = writeRecord("VUZ", {{920, "DISC"}, {3, "^0Д77\"+\"X^AКавычка"}});
    const TViewerList refused = TextbooksUsedList(settings_, "VUZ", quoted);
    EXPECT_FALSE(refused.Text.contains(u"Козлов")) << refused.Text.toStdString();
    EXPECT_TRUE(refused.Message.contains(QStringLiteral("IDD=Д77\"+\"X")))
        << refused.Message.toStdString();
}

// The students of a contingent query are listed and counted; an empty query
// is an error, a query that finds nobody in the university a warning. Without
// [Main] AccessRDR the university's contingents give the students.
TEST_F(CurriculumLists, StudentsList) {
    settings_.SetOn(Key("AccessRDR"), false);
    const TViewerList list =
        StudentsList(context("VUZ", "0"), 7, UpperCaseUtf8("\"?ФИТ-09.03.01-Б-Д/О-1-\""));
    EXPECT_FALSE(list.Error) << list.Message.toStdString();
    EXPECT_EQ(list.Caption, QStringLiteral("MFN=7. Студенты: осенний семестр"));
    EXPECT_TRUE(list.Text.startsWith(QStringLiteral("<BR><b>(Без учета выделенных фондов")));
    const qsizetype at = list.Text.indexOf(u"Всего (осн) - ");
    ASSERT_NE(at, -1) << list.Text.toStdString();
    EXPECT_GT(list.Text.mid(at + 14).section(u'<', 0, 0).toInt(), 0) << list.Text.toStdString();

    // With [Main] show_glob_task on, the query and the counted hits (each
    // with its MFN) are kept in the work folder.
    settings_.SetOn(Key("show_glob_task"), true);
    const std::string query = UpperCaseUtf8("\"?ФИТ-09.03.01-Б-Д/О-1-\"");
    StudentsList(context("VUZ", "0"), 7, query);
    TStringList trace;
    trace.LoadFromFile(QFile::encodeName(WorkFolder() + "QueryRDR_in_Memo.txt").toStdString());
    ASSERT_GT(trace.Count(), 1);
    EXPECT_EQ(trace[0], query);
    EXPECT_TRUE(QString::fromStdString(trace[1]).contains(QRegularExpression(" - [1-9][0-9]*$")))
        << trace[1];
    settings_.SetOn(Key("show_glob_task"), false);

    const TViewerList noQuery = StudentsList(context("VUZ", "0"), 7, "");
    EXPECT_TRUE(noQuery.Error && noQuery.Stop);
    const TViewerList nobody = StudentsList(context("VUZ", ""), 7, "\"?НЕТ-ТАКИХ-\"");
    EXPECT_TRUE(nobody.Stop);
    EXPECT_FALSE(nobody.Error);
    EXPECT_TRUE(nobody.Message.startsWith(u"Нет студентов для текущего полугодия по запросу: "));
}

// A student count the server refuses is no "nobody studies by the query": the
// list goes on, its total says the count was not made, and the warning gives
// the server's code. A peer in front of the test server refuses one request:
// the counting search of the contingents or of the readers, or the count of a
// contingent's students.
TEST_F(CurriculumLists, ARefusedStudentCountShowsNotCountedInTheList) {
    const int book = writeRecord(
        "KVCAT", {{920, "PAZK"}, {200, "^AУчебник"}, {691, "^AФИТ^N09.03.01^VБ^OД/О^F1"}});
    settings_.SetOn(Key("AccessRDR"), true);
    const std::string readersQuery = ComputeStudentQuery(context("KVCAT", ""), 0, book, 0);
    ASSERT_FALSE(readersQuery.empty());
    struct Case {
        const char *name;
        const char *access;
        std::function<bool(const PeerRequest &)> refused;
    };
    const auto countingSearch = [](const char *database, const char *format) {
        return [database, format](const PeerRequest &r) {
            return r.lines.value(0) == "K" && r.lines.value(10) == database &&
                   r.lines.value(14) == format;
        };
    };
    const Case cases[] = {
        {"the contingents' search", "0", countingSearch("VUZ", "v68")},
        {"the count of a contingent's students", "0",
         [](const PeerRequest &r) { return r.lines.value(0) == "G" && r.body.contains("DVUZ,|"); }},
        {"the readers' search", "1", countingSearch("RDR", "'1'")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings_.SetOn(Key("AccessRDR"), c.access == std::string("1"));
        const std::string query = c.access == std::string("1")
                                      ? readersQuery
                                      : UpperCaseUtf8("\"?ФИТ-09.03.01-Б-Д/О-1-\"");
        TestPeer peer;
        std::atomic<int> refusals = 0;
        peer.forwardRefusing(server_.port(), [&c, &refusals](const PeerRequest &r) {
            const bool refused = c.refused(r);
            refusals += refused;
            return refused;
        });
        TStringList answer;
        ASSERT_EQ(ConnectToServer("127.0.0.1", peer.portText(), "K", "LIBRARIAN", "lib", answer),
                  1);
        const TViewerList list = StudentsList(context("VUZ", "0"), 7, query);
        EXPECT_GT(refusals, 0);
        EXPECT_FALSE(list.Stop || list.Error) << list.Message.toStdString();
        EXPECT_TRUE(list.Text.contains(u"Всего (осн) - ?<")) << list.Text.toStdString();
        EXPECT_TRUE(list.Message.startsWith(u"Студенты не подсчитаны: "))
            << list.Message.toStdString();
        EXPECT_TRUE(list.Message.contains(u"-1003")) << list.Message.toStdString();
    }
}

// In the provision view the query is the one the provision calculation used
// for the record, under a heading of the link pane's item when it has a key;
// a record the calculation did not reach has no students (counted in the
// university's contingents, [Main] AccessRDR off).
TEST_F(CurriculumLists, StudentsInTheProvisionView) {
    settings_.SetOn(Key("AccessRDR"), false);
    TCurriculumContext provision = context("VUZ", "0");
    provision.CoefficientDown = true;
    provision.ProvisionQueries.AddObject(UpperCaseUtf8("\"?ФИТ-09.03.01-Б-Д/О-1-\""), 7);
    provision.LinkItemText = "Теория вероятностей";
    provision.SearchTypeText = "Дисциплина";
    const QString heading = QStringLiteral("Для Теория вероятностей (Дисциплина)");
    provision.LinkKey = "Д77";
    const TViewerList list = StudentsList(provision, 7, "IGNORED");
    EXPECT_FALSE(list.Error || list.Stop) << list.Message.toStdString();
    EXPECT_TRUE(list.Text.startsWith(QStringLiteral("<TR><TD><b>") + heading))
        << list.Text.toStdString();
    const qsizetype at = list.Text.indexOf(u" Всего - ");
    ASSERT_NE(at, -1) << list.Text.toStdString();
    EXPECT_GT(list.Text.mid(at + 9).section(u'<', 0, 0).toInt(), 0) << list.Text.toStdString();
    EXPECT_TRUE(list.Text.endsWith(u"<BR><TR>Все студенты</TR>"));

    provision.LinkKey = "*";
    const TViewerList none = StudentsList(provision, 8, "IGNORED");
    EXPECT_FALSE(none.Text.contains(heading)) << none.Text.toStdString();
    EXPECT_TRUE(none.Text.contains(u" Всего - 0<")) << none.Text.toStdString();
}

// The provision view counts its students as the calculation does: the half-year
// only while the semester switch is on; off (nothing, as the provision
// parameters keep it, or "0") and past semesters shown count every semester.
TEST_F(CurriculumLists, ProvisionStudentsFollowTheSemesterSwitch) {
    settings_.SetOn(Key("AccessRDR"), false);
    TCurriculumContext provision = context("VUZ", "0");
    provision.CoefficientDown = true;
    provision.ProvisionView = "1";
    provision.LinkKey = "Д77";
    provision.ProvisionQueries.AddObject(UpperCaseUtf8("\"?ЭФ-$\""), 7);
    const auto total = [&](const char *semester, bool pastSemesters) {
        settings_.SetText(Key("SemInKKO"), semester);
        settings_.SetOn(Key("ShowNoCurrentSem"), pastSemesters);
        const QString text = StudentsList(provision, 7, "IGNORED").Text;
        const qsizetype at = text.indexOf(u" Всего - ");
        EXPECT_NE(at, -1) << text.toStdString();
        return text.mid(at + 9).section(u'<', 0, 0).toInt();
    };
    const int halfYear = total("1", false);
    const int every = total("0", false);
    EXPECT_GT(every, halfYear);
    EXPECT_EQ(total("", false), every);
    EXPECT_EQ(total("1", true), every);
}

// With [Main] AccessRDR on, a textbook's students are the readers of its
// contingents, each reader counted once.
TEST_F(CurriculumLists, StudentsOfATextbookAreReaders) {
    settings_.SetOn(Key("AccessRDR"), true);
    const int book = writeRecord(
        "KVCAT", {{920, "PAZK"}, {200, "^AУчебник"}, {691, "^AФИТ^N09.03.01^VБ^OД/О^F1"}});
    const std::string query = ComputeStudentQuery(context("KVCAT", ""), 0, book, 0);
    EXPECT_EQ(query, "(\"?ФИТ09.03.01БД/О-S1\")");
    const TViewerList list = StudentsList(context("KVCAT", ""), book, query);
    EXPECT_TRUE(list.Message.isEmpty()) << list.Message.toStdString();
    EXPECT_TRUE(list.Text.contains(u"(Без учета полугодия)"));
    const qsizetype at = list.Text.indexOf(u"Всего (осн) - ");
    ASSERT_NE(at, -1) << list.Text.toStdString();
    EXPECT_GT(list.Text.mid(at + 14).section(u'<', 0, 0).toInt(), 0) << list.Text.toStdString();
}

// The workstation ini without an [Main] AccessRDR line: the viewer takes it
// on, as the rest of the workstation does, so a textbook's students are the
// readers of its contingents, in the viewer's query and in its list.
TEST_F(CurriculumLists, WithoutAnAccessRdrLineTheViewerCountsReaders) {
    ASSERT_EQ(WorkstationIni().ReadString("Main", "AccessRDR", "none"), "none");
    // The settings as the main window's start-up reads them from that ini.
    settings_.Read(WorkstationIni());
    const int book = writeRecord(
        "KVCAT", {{920, "PAZK"}, {200, "^AУчебник"}, {691, "^AФИТ^N09.03.01^VБ^OД/О^F1"}});
    TViewerInput in = input(1);
    in.Mfns = mfnList({book});
    msgbox::resetForTest();
    TFormForEntryMemo *viewer = ShowRecordViewer(nullptr, in);
    EXPECT_EQ(viewer->StudentQuery(), "(\"?ФИТ09.03.01БД/О-S1\")");
    ASSERT_TRUE(viewer->BitBtnReader->isVisibleTo(viewer));
    QTest::mouseClick(viewer->BitBtnReader, Qt::LeftButton);
    EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().value(0).text.toStdString();
    ASSERT_NE(FormLookRead, nullptr);
    studentsListShowing(u"Всего (осн) - 5");
}

// The main window stays usable while the viewer shows: a branch and a
// half-year chosen there meanwhile are those of the next record's student
// query and of the students list.
TEST_F(CurriculumLists, TheViewerTakesTheBranchChosenWhileItShows) {
    settings_.SetOn(Key("AccessRDR"), true);
    const std::initializer_list<std::pair<int, std::string>> fields = {
        {920, "PAZK"}, {200, "^AУчебник"}, {691, "^Aфит^N09.03.01^CБ^VД/О^O1^F3^Iд77"}};
    const int first = writeRecord("KVCAT", fields);
    const int second = writeRecord("KVCAT", fields);
    MainWindowProvision mainWindow;
    TViewerInput in = input(1);
    in.Mfns = mfnList({first, second});
    in.Provision = &mainWindow;
    TFormForEntryMemo *viewer = ShowRecordViewer(nullptr, in);
    EXPECT_EQ(viewer->StudentQuery(), "(\"?ФИТ09.03.01БД/О1-S3\")");

    mainWindow.branch = Utf8ToAnsiText("КФ");
    mainWindow.halfYear = "0";
    viewer->NextRecordBitBtn->click();
    EXPECT_EQ(viewer->StudentQuery(), "\"?ФИТ-09.03.01-Б-Д/О-1-3-\"");
    msgbox::resetForTest();
    ASSERT_TRUE(viewer->BitBtnReader->isVisibleTo(viewer));
    QTest::mouseClick(viewer->BitBtnReader, Qt::LeftButton);
    ASSERT_NE(FormLookRead, nullptr);
    studentsListShowing(u"Всего (филиал) - ");
}

// A provision calculation made for another item while the viewer shows: the
// students list is headed by that item, its search type and key.
TEST_F(CurriculumLists, TheProvisionStudentsListIsHeadedByTheItemChosenWhileItShows) {
    settings_.SetOn(Key("AccessRDR"), false);
    const int book = writeRecord("KVCAT", {{920, "PAZK"}, {200, "^AУчебник"}});
    MainWindowProvision mainWindow;
    mainWindow.halfYear = "0";
    mainWindow.coefficientDown = true;
    mainWindow.queries.AddObject(UpperCaseUtf8("\"?ЭФ-$\""), book);
    mainWindow.linkItem = "Математический анализ";
    mainWindow.linkKey = "*";
    mainWindow.searchType = "Автор";
    TViewerInput in = input(1);
    in.Mfns = mfnList({book});
    in.Provision = &mainWindow;
    TFormForEntryMemo *viewer = ShowRecordViewer(nullptr, in);

    mainWindow.queries.Clear();
    mainWindow.queries.AddObject(UpperCaseUtf8("\"?ФИТ-09.03.01-Б-Д/О-1-\""), book);
    mainWindow.linkItem = "Теория вероятностей";
    mainWindow.linkKey = "Д77";
    mainWindow.searchType = "Дисциплина";
    msgbox::resetForTest();
    ASSERT_TRUE(viewer->BitBtnReader->isVisibleTo(viewer));
    QTest::mouseClick(viewer->BitBtnReader, Qt::LeftButton);
    EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().value(0).text.toStdString();
    ASSERT_NE(FormLookRead, nullptr);
    const QString text = studentsListShowing(u"Всего - ");
    EXPECT_TRUE(text.contains(u"Для Теория вероятностей (Дисциплина)")) << text.toStdString();
}

// Which list buttons the viewer offers by the pane's database and the main
// window's state; a button's list shows in the second viewer.
TEST_F(CurriculumLists, ButtonsByDatabaseAndTheirListsInTheSecondViewer) {
    const int reader = writeRecord("RDR", {{10, "Петров"}, {69, "^DХимия"}});
    struct Case {
        const char *database, *prefix;
        bool similar;
        int mode;
        bool reader, book, disc;
    } cases[] = {
        {"RDR", "", false, 1, false, true, true},
        {"VUZ", "DISCN=", false, 1, true, true, false},
        {"VUZ", "discn=", true, 1, false, false, false},
        {"VUZ", "FFO=", false, 1, false, false, false},
        {"KVCAT", "", false, 1, true, false, false},
        {"KVCAT", "", true, 1, false, false, false},
    };
    for (const Case &c : cases) {
        TViewerInput in = input(c.mode);
        in.Database = c.database;
        in.SearchPrefix = c.prefix;
        in.SimilarRecords = c.similar;
        in.Mfns = mfnList({std::string(c.database) == "RDR" ? reader : 1});
        TFormForEntryMemo *viewer = ShowRecordViewer(nullptr, in);
        EXPECT_EQ(viewer->BitBtnReader->isVisibleTo(viewer), c.reader) << c.database << c.prefix;
        EXPECT_EQ(viewer->BitBtnBook->isVisibleTo(viewer), c.book) << c.database << c.prefix;
        EXPECT_EQ(viewer->BitBtnDisc->isVisibleTo(viewer), c.disc) << c.database << c.prefix;
        if (std::string(c.database) == "RDR") {
            viewer->BitBtnDisc->click();
            ASSERT_NE(FormLookRead, nullptr);
            EXPECT_TRUE(FormLookRead->isVisible());
            EXPECT_EQ(FormLookRead->windowTitle(),
                      QStringLiteral("Дисциплины, изучаемые студентом"));
        }
        viewer->close();
    }
}

// A discipline in the viewer with its textbooks beside it. With
// KV_SCREENSHOT_DIR set, the windows are saved there (docs/ keeps them).
TEST_F(CurriculumLists, DisciplineTextbooksInTheSecondViewer) {
    const int discipline = writeRecord("VUZ", {{920, "DISC"}, {3, "^0Д77^AТеория вероятностей"}});
    writeRecord("KVCAT", {{920, "PAZK"},
                          {700, "^AКозлов^BП. Р."},
                          {200, "^AЗадачник по теории вероятностей"},
                          {691, "^AФИТ^F3^IД77"}});
    TViewerInput in = input(1);
    in.Database = "VUZ";
    in.DisplayFormats.Clear();
    in.SearchPrefix = "DISCN=";
    in.Mfns = mfnList({discipline});
    TFormForEntryMemo *viewer = ShowRecordViewer(nullptr, in);
    viewer->resize(820, 400);
    EXPECT_EQ(viewer->StudentQuery(), "IDD=Д77");
    viewer->BitBtnBook->click();
    ASSERT_NE(FormLookRead, nullptr);
    EXPECT_EQ(FormLookRead->windowTitle(), QStringLiteral("Используются учебники"));
    const QByteArray folder = qgetenv("KV_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QTest::qWait(1500);
        viewer->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("viewer-discipline.png"));
        FormLookRead->grab().save(
            QDir(QString::fromLocal8Bit(folder)).filePath("viewer-textbooks-used.png"));
    }
}

} // namespace

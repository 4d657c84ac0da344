// The report window against the test server program: the tree as the
// settings make it, the worksheet a node takes, the parameter grid's keys and
// pickers, and reports run end to end into files (server tables, a statistics
// template, tables over the work database, HTML tables through their builder),
// with the user's previous file kept whenever a build fails.
#include "ReportWindowFixture.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/DesktopHandler.h"
#include "controls/FileDialog.h"
#include "controls/Form4.h"
#include "controls/FormLog.h"
#include "controls/MyAdvStringGrid.h"
#include "main/BooksState.h"
#include "main/ui/SetPrivateForm.h"
#include "server/Commands.h"
#include "tests/support/AnotherRequest.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/FakeXdgOpen.h"
#include "tests/support/GridHint.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRecords.h"
#include "tests/support/TextFit.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/WorksheetLibrary.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <map>

namespace {

// A worksheet of ten lines a row: code, name, -, -, mode, parameter, slot,
// help, prefix, multiple choice.
QString worksheet(const QList<QStringList> &rows) {
    QString text = QString::number(rows.size()) + u'\n';
    for (const QStringList &row : rows) {
        const QStringList entries = {
            row[0], row[1], QStringLiteral("0"), {}, row[2], row[3], row[4], row[5],
            row[6], row[7]};
        text += entries.join(u'\n') + u'\n';
    }
    return text;
}

// The test's worksheet: a protected multi-value row, a second multi-value
// row, the further databases' rows, a radio choice and rows whose input mode
// a format gives.
const QList<QStringList> kTestRows = {
    {"A", "Факультет", "1", "fak.mnu", "!!A", "Факультет дисциплин", "FAK=", ""},
    {"F", "Семестр", "!0", "", "", "Номер семестра", "SEM=", "1"},
    {"C", "Специальность", "0", "", "", "", "SPEC=", "1"},
    {"7", "Дополнительные БД", "0", "", "", "", "", ""},
    {"@", "Список БД", "0", "", "", "", "", ""},
    {"R", "Вид издания", "7", "vid.mnu", "", "", "VID=", ""},
    {"X", "Метод: память", "17", "'4,abc'", "", "", "", ""},
    {"Y", "Метод: радио", "17", "'7,yesno.mnu'", "", "", "", ""},
    {"Z", "Метод: нет", "17", "''", "", "", "", ""},
    {"N", "Метод: без запятой", "17", "'4'", "", "", "", ""},
};

class FakePickers : public TReportValuePickers {
public:
    QStringList calls;
    QStringList captions;
    std::string picked;
    bool ChooseValue(const QString &caption, int mode, const std::string &parameter,
                     std::string &value) override {
        calls.append(QStringLiteral("choose %1 %2").arg(mode).arg(AnsiToWide(parameter)));
        captions.append(caption);
        value = picked;
        return true;
    }
    bool EditMemo(const QString &, QString &text) override {
        calls.append(QStringLiteral("memo"));
        text = QStringLiteral("memo text");
        return true;
    }
    bool ChooseFromMenu(const QString &, const std::string &, const std::string &,
                        std::string &) override {
        return false;
    }
    bool ChooseTerms(const QString &, const std::string &, const std::string &,
                     std::string &) override {
        return false;
    }
    bool HasUpMenuItems() override { return false; }
    bool ChooseFromUpMenu(std::string &) override { return false; }
    bool ChoosePrivateValue(QString &) override { return false; }
};

class FakeHtmlTable : public THtmlTableBuilder {
public:
    bool succeed = true;
    QList<THtmlTableRequest> requests;
    // Called while the table is built.
    std::function<void()> building;
    bool Build(const THtmlTableRequest &request) override {
        requests.append(request);
        if (building)
            building();
        if (!succeed)
            return false;
        QFile file(request.OutputFile);
        file.open(QIODevice::WriteOnly);
        file.write("<HTML>new</HTML>");
        return true;
    }
};

// The records of the work database by their run keys (field 920): the records
// of every run stay there.
std::map<std::string, int> workRecordsByRun() {
    std::map<std::string, int> runs;
    TStringList answer;
    EXPECT_EQ(RequestMaxMfn("WORK", answer), 1);
    const int next = StrToIntOrZero(answer[0]);
    for (int mfn = 1; mfn < next; ++mfn) {
        TStringList record;
        if (RequestReadRecord("WORK", mfn, false, record) == 1 && record[0] == "0")
            ++runs[GetFieldValue(record, FindFieldOccurrence(record, 920, 1), "")];
    }
    return runs;
}

// The query of a logged table request ("database | table | heading |
// parameters | query ...").
QString tableQuery(const QString &request) {
    return request.split(QStringLiteral(" | ")).value(4);
}

} // namespace

TEST_F(ReportWindowTest, TreeWithTheReadersDatabaseAndTheUserNode) {
    data_.setIni("Display", "GRUserTab", "KOLISTBOOK");
    data_.setIni("Display", "GRUserTabText", "Мой отчет");
    data_.setIni("Display", "GRUserDbn", "KVCAT");
    startReports();
    ASSERT_TRUE(report_);
    EXPECT_EQ(report_->UserNodeIndex(), 32);
    EXPECT_EQ(report_->NodeAt(32)->text(0), QStringLiteral("Мой отчет"));
    EXPECT_EQ(report_->NodeAt(33), nullptr);
    EXPECT_EQ(report_->NodeAt(24)->text(0), QStringLiteral("Студенты "));
    // Shown again, the user node stays the only one.
    report_->close();
    report_->show();
    EXPECT_EQ(report_->NodeAt(33), nullptr);
    // Heading check boxes by node: a catalogue list, a university report, a
    // reader list, a heading node.
    selectNode(1);
    EXPECT_TRUE(report_->CheckFO->isEnabled());
    EXPECT_FALSE(report_->CheckBoxFOVuz->isEnabled());
    selectNode(21);
    EXPECT_TRUE(report_->CheckBoxFOVuz->isEnabled());
    EXPECT_FALSE(report_->CheckFO->isEnabled());
    selectNode(25);
    EXPECT_TRUE(report_->CheckBoxFORdr->isEnabled());
    selectNode(18);
    EXPECT_FALSE(report_->CheckFO->isEnabled());
    selectNode(32);
    EXPECT_FALSE(report_->CheckBoxFORdr->isEnabled());
}

TEST_F(ReportWindowTest, SizesTheUserLeftAreKeptForTheExit) {
    startReports();
    ASSERT_TRUE(report_);
    report_->resize(report_->width(), 640);
    const QList<int> sizes = report_->PanelClient->sizes();
    report_->PanelClient->setSizes({sizes[0], sizes[1] + sizes[2] - 260, 260});
    const int sortWidth = report_->PanelSort->width();
    report_->close();
    const TWorkstationSettings &s = form_->State().Settings;
    EXPECT_EQ(s.Int(Key("SaveFormReportHeight")), 640);
    EXPECT_EQ(s.Int(Key("SavePanelSortWidth")), sortWidth);
    EXPECT_NE(sortWidth, 200);
}

// The window has no Cancel button (Выход only closes it): Esc, in the tree,
// on a button or on the window, leaves it open; Выход closes it.
TEST_F(ReportWindowTest, EscapeLeavesTheWindowOpen) {
    startReports();
    ASSERT_TRUE(report_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(report_.get()));
    const struct {
        const char *name;
        QWidget *focus;
    } cases[] = {
        {"tree", report_->TreeView1},
        {"Выход", report_->BitBtn2},
        {"Выполнить", report_->BitBtn1},
        {"window", report_.get()},
    };
    for (const auto &c : cases) {
        QTest::keyClick(c.focus, Qt::Key_Escape);
        EXPECT_TRUE(report_->isVisible()) << c.name;
        if (!report_->isVisible())
            report_->show();
    }
    report_->BitBtn2->click();
    EXPECT_FALSE(report_->isVisible());
}

TEST_F(ReportWindowTest, TreeWithoutTheReadersDatabase) {
    data_.setIni("Main", "AccessRDR", "0");
    data_.setIni("Display", "GRUserTab", "KOLISTBOOK");
    data_.setIni("Display", "GRUserTabText", "Мой отчет");
    data_.setIni("Display", "GRUserDbn", "KVCAT");
    startReports();
    ASSERT_TRUE(report_);
    EXPECT_EQ(report_->UserNodeIndex(), 24);
    EXPECT_EQ(report_->NodeAt(24)->text(0), QStringLiteral("Мой отчет"));
    EXPECT_EQ(report_->NodeAt(25), nullptr);
    report_->close();
    report_->show();
    EXPECT_EQ(report_->NodeAt(25), nullptr);
    // The user node runs its own report, whatever its index says.
    selectNode(24);
    EXPECT_EQ(report_->SelectedReport().Table, "KOLISTBOOK");
}

TEST_F(ReportWindowTest, WorksheetOfANode) {
    data_.setIni("Display", "GRWssItogCycl", "NOSUCH KG_CAT");
    data_.setIni("Display", "GRWssList3", "NOSUCH");
    startReports();
    ASSERT_TRUE(report_);
    // Node 10 has none of its own: its table's ".hdr" names KG_CAT2F.wss.
    selectNode(10);
    EXPECT_EQ(report_->Worksheet().FileName, "KG_CAT2F.wss");
    EXPECT_EQ(report_->WSSStringGrid->RowCount(), report_->Worksheet().RowCount + 1);
    EXPECT_EQ(report_->WSSStringGrid->Cells(0, 1), QStringLiteral("Факультет"));
    // Node 17: the first name is missing, the second is taken; its grid holds data.
    selectNode(17);
    EXPECT_EQ(report_->Worksheet().FileName, "KG_CAT.wss");
    EXPECT_EQ(report_->PanelSelectTop1->text(), QStringLiteral("Данные для формирования: "));
    selectNode(1);
    EXPECT_EQ(report_->PanelSelectTop1->text(), QStringLiteral("Отобрать по ..."));
    messages();
    selectNode(3);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("В БД KVCAT не найден РЛ NOSUCH")});
    EXPECT_EQ(report_->WSSStringGrid->RowCount(), 2);
    // A node of the university database opens it in the current pane.
    selectNode(1);
    EXPECT_EQ(form_->State().CurrentPaneRecord().DbName, "KVCAT");
    selectNode(21);
    EXPECT_EQ(form_->State().CurrentPaneRecord().DbName, "VUZ");
}

// Only a left click chooses a report: a right or middle click, single or
// double, on another node leaves the chosen report, the values typed into its
// grid and the database of the current pane as they were.
TEST_F(ReportWindowTest, OnlyTheLeftButtonChoosesAReport) {
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    setValue("A", QStringLiteral("ЭФ"));
    ASSERT_EQ(report_->WSSStringGrid->Cells(1, rowOf("A")), QStringLiteral("ЭФ"));
    QTreeWidget *tree = report_->TreeView1;
    QTreeWidgetItem *other = report_->NodeAt(21);
    ASSERT_NE(other, nullptr);
    tree->scrollToItem(other);
    // Its text starts in sight; a long name runs past the tree's right edge.
    const QRect rect = tree->visualItemRect(other);
    const QPoint at(rect.left() + 10, rect.center().y());
    for (const Qt::MouseButton button : kNotLeftButtons) {
        for (const bool twice : {false, true}) {
            SCOPED_TRACE(testing::Message() << (button == Qt::RightButton ? "right" : "middle")
                                            << (twice ? " double" : " single"));
            if (twice)
                DoubleClickAt(tree->viewport(), at, button);
            else
                QTest::mouseClick(tree->viewport(), button, {}, at);
            EXPECT_EQ(report_->AbsoluteIndex(tree->currentItem()), 1);
            EXPECT_EQ(report_->WSSStringGrid->Cells(1, rowOf("A")), QStringLiteral("ЭФ"));
            EXPECT_EQ(form_->State().CurrentPaneRecord().DbName, "KVCAT");
        }
    }
    // The left button chooses it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(tree->currentItem(), other);
    EXPECT_EQ(form_->State().CurrentPaneRecord().DbName, "VUZ");
}

// Likewise only a left click chooses a parameter row: a right or middle
// click, single or double, on another row's value leaves the value editor and
// the help text on the current row, and a radio-choice row whose value is
// none of its codes keeps that value.
TEST_F(ReportWindowTest, OnlyTheLeftButtonChoosesAParameterRow) {
    data_.setIni("Display", "GRWssList1", "KG_TEST");
    data_.writeFile("databases/KVCAT/KG_TEST.wss", worksheet(kTestRows));
    data_.writeFile("databases/KVCAT/vid.mnu", QStringLiteral("У\nУчебник\nП\nПособие\n*****\n"));
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    setValue("A", QStringLiteral("ЭФ"));
    const int current = rowOf("A");
    const int radio = rowOf("R");
    TMyAdvStringGrid *grid = report_->WSSStringGrid;
    const QModelIndex cell = grid->model()->index(radio, 1);
    grid->scrollTo(cell);
    const QPoint at = grid->visualRect(cell).center();
    for (const Qt::MouseButton button : kNotLeftButtons) {
        for (const bool twice : {false, true}) {
            SCOPED_TRACE(testing::Message() << (button == Qt::RightButton ? "right" : "middle")
                                            << (twice ? " double" : " single"));
            if (twice)
                DoubleClickAt(grid->viewport(), at, button);
            else
                QTest::mouseClick(grid->viewport(), button, {}, at);
            EXPECT_EQ(grid->Row(), current);
            EXPECT_TRUE(report_->WSSVarEdit->isVisible());
            EXPECT_EQ(report_->WSSVarEdit->text(), QStringLiteral("ЭФ"));
            EXPECT_FALSE(report_->WSSVarPanel->isVisible());
            EXPECT_EQ(report_->MemoHelp->toPlainText(), QStringLiteral("Факультет дисциплин"));
            EXPECT_EQ(grid->Cells(1, radio), QString());
        }
    }
    // The left button chooses it, and the empty value becomes the first code.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(grid->Row(), radio);
    EXPECT_TRUE(report_->WSSVarPanel->isVisible());
    EXPECT_EQ(grid->Cells(1, radio), QStringLiteral("У"));
    EXPECT_EQ(grid->Cells(1, current), QStringLiteral("ЭФ"));
}

TEST_F(ReportWindowTest, ServerTableSavedAsRtf) {
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    setValue("A", QStringLiteral("ЭФ"));
    const QString file = run(QStringLiteral("list"));
    ASSERT_TRUE(QFile::exists(file + QStringLiteral(".rtf")));
    const QList<QStringList> rows = RtfTableRows(FileBytes(file + QStringLiteral(".rtf")));
    // The heading, one row per textbook of the faculty, the totals.
    ASSERT_EQ(rows.size(), 28);
    EXPECT_EQ(rows[0], (QStringList{"Описание", "Шифр", "Экз.", "Студенты", "ККО"}));
    EXPECT_EQ(rows.last()[0], QStringLiteral("Всего"));
    EXPECT_EQ(FileDialog::shown().last().filter, QStringLiteral("File RTF (*.rtf)"));
    EXPECT_EQ(opened_.files, QStringList{file + QStringLiteral(".rtf")});
    // The request: the parameter string and the selection query.
    const QStringList tables = requests(QStringLiteral("7"));
    ASSERT_EQ(tables.size(), 1);
    const QStringList params = tables[0].split(QStringLiteral(" | "));
    EXPECT_EQ(params[0], QStringLiteral("KVCAT"));
    EXPECT_EQ(params[1], QStringLiteral("@KOLISTBOOK"));
    EXPECT_EQ(params[3], QStringLiteral("^AЭФ"));
    EXPECT_EQ(params[4], QStringLiteral("\"FAK=ЭФ\""));
}

// The tables of the sample's list reports read a record's values from its own
// field 693 occurrence, never from its fund or "!NOFOND" occurrences too:
// MFN 1 holds both, with 26 copies and 210 students each. With nothing chosen
// the purchase plan covers every described record.
TEST_F(ReportWindowTest, ListTablesTakeTheRecordsOwnProvisionValues) {
    startReports();
    ASSERT_TRUE(report_);
    struct Case {
        int node;
        QString faculty;
        QString heading;
        QString mfn1; // the cells after the description
    };
    const Case cases[] = {
        {5, QString(), "Описание|Экз.|Студенты|Закупить", "24|210|79"},
        {2, QStringLiteral("ФИТ"), "Описание|Экз.|Студенты|ККО|Докупить", "24|210|0.12|184"},
        {5, QStringLiteral("ФИТ"), "Описание|Экз.|Студенты|Закупить", "24|210|79"},
    };
    for (const Case &c : cases) {
        selectNode(c.node);
        if (!c.faculty.isEmpty())
            setValue("A", c.faculty);
        messages();
        const QString file = run(QStringLiteral("list%1").arg(c.node));
        const QStringList said = messages();
        EXPECT_TRUE(said.filter(QStringLiteral("нет результатов")).isEmpty())
            << said.join(u'\n').toStdString();
        const QList<QStringList> rows = RtfTableRows(FileBytes(file + QStringLiteral(".rtf")));
        ASSERT_GT(rows.size(), 2) << c.node;
        EXPECT_EQ(rows[0].join(u'|'), c.heading) << c.node;
        QString mfn1;
        for (const QStringList &row : rows)
            if (row[0].startsWith(QStringLiteral("Фомин")) &&
                row[0].contains(QStringLiteral("Математический анализ")))
                mfn1 = row.mid(1).join(u'|');
        EXPECT_EQ(mfn1, c.mfn1) << c.node << " " << c.faculty.toStdString();
    }
}

namespace {

// The current provision values (field 693) of every hit that has them.
std::map<int, QStringList> currentValues(const TStringList &hits) {
    std::map<int, QStringList> values;
    for (int i = 2; i < hits.Count(); ++i) {
        TStringList record;
        if (RequestReadRecord("KVCAT", hits.Objects(i), false, record) != 1)
            continue;
        for (int n = 1; n <= GetFieldCount(record); ++n)
            if (GetFieldTag(record, n) == 693)
                values[hits.Objects(i)].append(QString::fromStdString(record[n + 3]));
    }
    return values;
}

} // namespace

TEST_F(ReportWindowTest, TheListOfTextbooksTotalsCopiesNotYears) {
    startReports();
    ASSERT_TRUE(report_);
    selectNode(3);
    setValue("A", QStringLiteral("ФИТ"));
    const QList<QStringList> rows = RtfTableRows(FileBytes(run(QStringLiteral("new.rtf"))));
    ASSERT_GT(rows.size(), 3);
    ASSERT_EQ(rows[0], (QStringList{"Описание", "Год", "Экз.", "Новизна"}));
    int copies = 0;
    for (qsizetype r = 1; r + 1 < rows.size(); ++r)
        copies += rows[r][2].toInt();
    EXPECT_GT(copies, 0);
    EXPECT_EQ(rows.last(), (QStringList{"Всего", "", QString::number(copies), ""}));
}

TEST_F(ReportWindowTest, AReportTheDesktopCannotOpenIsSaidSo) {
    startReports();
    ASSERT_TRUE(report_);
    // The desktop's own handler, which finds no program for the file.
    SetDesktopOpenerForTest({});
    FakeXdgOpen desktop(3);
    selectNode(1);
    setValue("A", QStringLiteral("ЭФ"));
    messages();
    const QString file = run(QStringLiteral("list.rtf"));
    EXPECT_TRUE(messages().last().endsWith(MessageTable().Message(570)));
    const QString said = QStringLiteral("Не удалось открыть файл ") + file +
                         QStringLiteral(": нет программы, открывающей файлы этого типа");
    EXPECT_TRUE(QTest::qWaitFor([&] { return msgbox::shown().last().text == said; }, 10000))
        << msgbox::shown().last().text.toStdString();
    EXPECT_EQ(desktop.addresses(), QStringList{file});
}

// "Пересчитать ККО" = 1: the report's hits get freshly computed current
// values, stamped with the year, and they are written before the server is
// asked for the table.
TEST_F(ReportWindowTest, ProvisionRecomputedBeforeTheTable) {
    startReports();
    ASSERT_TRUE(report_);
    TStringList hits;
    ASSERT_EQ(RequestSearch("KVCAT", SearchTerm("FAK=", "ЭФ"), 0, 1, "mfn", hits), 1);
    ASSERT_GT(hits.Count(), 2);
    const std::map<int, QStringList> before = currentValues(hits);

    selectNode(1);
    setValue("A", QStringLiteral("ЭФ"));
    const int row = rowOf("?");
    ASSERT_GT(row, 0);
    report_->WSSStringGrid->FocusCell(1, row);
    auto *yes = report_->WSSVarPanel->findChild<QRadioButton *>(QStringLiteral("RadioChoice0"));
    ASSERT_NE(yes, nullptr);
    yes->click();
    ASSERT_EQ(report_->WSSStringGrid->Cells(1, row), QStringLiteral("1"));
    messages();
    const QString file = run(QStringLiteral("recalc.rtf"));
    for (const QString &text : messages())
        EXPECT_FALSE(text.startsWith(QStringLiteral("Пересчет"))) << text.toStdString();
    EXPECT_EQ(RtfTableRows(FileBytes(file)).size(), 28);

    const std::map<int, QStringList> after = currentValues(hits);
    const QString stamp = QStringLiteral("^B") + QDate::currentDate().toString(u"yyyy");
    int changed = 0;
    for (const auto &[mfn, values] : after) {
        const auto old = before.find(mfn);
        if (old != before.end() && old->second == values)
            continue;
        ++changed;
        for (const QString &value : values)
            EXPECT_TRUE(value.contains(stamp)) << mfn << " " << value.toStdString();
    }
    EXPECT_GT(changed, 0);

    // The writes come before the table request.
    const QStringList log = server_->logText().split(u'\n');
    qsizetype lastWrite = -1, table = -1;
    for (qsizetype i = 0; i < log.size(); ++i) {
        const QString command = log[i].section(u' ', 1, 1);
        if (command == QStringLiteral("D"))
            lastWrite = i;
        else if (command == QStringLiteral("7"))
            table = i;
    }
    ASSERT_GE(lastWrite, 0);
    EXPECT_LT(lastWrite, table);
}

// A record the recalculation could not give new values is named in the
// protocol window before the table is built from what is stored.
TEST_F(ReportWindowTest, RecalculationNamesTheRecordsThatKeptTheirValues) {
    startReports();
    ASSERT_TRUE(report_);
    TFormLog log;
    FormLog = &log;
    // Written-off copies of two funds: nothing to store.
    const int nothing = addRecord(
        "KVCAT", {{691, "^AЭФ^OД/О^VБ^F1^DДисциплина"}, {910, "^A6^14^TЗ/О"}, {910, "^A6^11^TАБ"}});
    selectNode(1);
    setValue("A", QStringLiteral("ЭФ"));
    const int row = rowOf("?");
    ASSERT_GT(row, 0);
    report_->WSSStringGrid->FocusCell(1, row);
    auto *yes = report_->WSSVarPanel->findChild<QRadioButton *>(QStringLiteral("RadioChoice0"));
    ASSERT_NE(yes, nullptr);
    yes->click();
    QString caption, lines;
    onNextDialog([&](QWidget *dialog) {
        caption = dialog->windowTitle();
        lines = log.LogMemo->toPlainText();
        dialog->close();
    });
    run(QStringLiteral("kept.rtf"));
    FormLog = nullptr;
    EXPECT_EQ(caption, QStringLiteral("Пересчет ККО: значения не изменены"));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("MFN=%1 - нет данных для записи, поле 693 не изменено").arg(nothing)))
        << lines.toStdString();
}

// The compute command of the main window and a report that recalculates the
// coefficients share one literature type: after the report, the item that
// keeps the type as it was ("Основной без учета дополнительной") computes for
// all literature, not for the main literature chosen before.
TEST_F(ReportWindowTest, AProvisionReportClearsTheLiteratureTypeTheComputeCommandKept) {
    startReports();
    ASSERT_TRUE(report_);
    addRecord("VUZ", {{920, "DISC"}, {3, "^0Т01^AТестовая дисциплина"}});
    addRecord("VUZ", {{920, "VUZ"}, {68, "^AТСТ^OД/О^F1^C01.01^VБ^Z20"}});
    addRecord("KVCAT", {{200, "^AУчебник"},
                        {691, "^AТСТ^OД/О^VБ^C01.01^F1^DТестовая дисциплина^IТ01"},
                        {910, "^AU^110"}});
    // Computes for the discipline with the literature dialog's item; the
    // label the table shows for its literature, the button released again.
    const auto compute = [this](int item) {
        showTerms({QStringLiteral("Тестовая дисциплина"), QStringLiteral("Другая")});
        form_->StrG1->FocusCell(2, 2);
        form_->StrG1->FocusCell(2, 1);
        EXPECT_TRUE(linkRefillEnded());
        onNextDialog([item](QWidget *dialog) {
            auto *literature = qobject_cast<TForm4 *>(dialog);
            ASSERT_NE(literature, nullptr);
            literature->SetItemIndex(item);
            literature->ButtonOK->click();
        });
        form_->ToolButtonKum->click();
        EXPECT_TRUE(form_->State().Link.ProvisionTable);
        const QString label = form_->LabelLinkTitDop->text();
        form_->ToolButtonKum->click();
        EXPECT_TRUE(linkRefillEnded());
        return label;
    };
    const QString mainLiterature = QStringLiteral("  Для основной литературы");
    EXPECT_EQ(compute(1), mainLiterature);
    EXPECT_EQ(compute(3), mainLiterature);

    selectNode(1);
    setValue("A", QStringLiteral("ЭФ"));
    const int row = rowOf("?");
    ASSERT_GT(row, 0);
    report_->WSSStringGrid->FocusCell(1, row);
    auto *yes = report_->WSSVarPanel->findChild<QRadioButton *>(QStringLiteral("RadioChoice0"));
    ASSERT_NE(yes, nullptr);
    yes->click();
    run(QStringLiteral("literature.rtf"));
    ASSERT_EQ(requests(QStringLiteral("7")).size(), 1);

    const QString all = compute(3);
    EXPECT_TRUE(all.startsWith(QStringLiteral(" - Данные для "))) << all.toStdString();
}

TEST_F(ReportWindowTest, ParametersOfAMultiValueRun) {
    data_.setIni("Display", "GRWssList1", "KG_TEST");
    data_.writeFile("databases/KVCAT/KG_TEST.wss", worksheet(kTestRows));
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    setValue("A", QStringLiteral("ФИТ"));
    setValue("F", QStringLiteral("1,2"));
    run(QStringLiteral("multi.rtf"));
    const QStringList tables = requests(QStringLiteral("7"));
    ASSERT_EQ(tables.size(), 1);
    const QStringList params = tables[0].split(QStringLiteral(" | "));
    EXPECT_EQ(params[3], QStringLiteral("^AФИТ^F!1!!2!"));
    EXPECT_EQ(params[4], QStringLiteral("\"FAK=ФИТ\" (F) \"SEM=1\" + \"FAK=ФИТ\" (F) \"SEM=2\""));

    // A second multi-value row stops the run before anything is asked.
    setValue("C", QStringLiteral("09.03.01,09.03.04"));
    messages();
    const int searches = static_cast<int>(requests(QStringLiteral("K")).size());
    run(QStringLiteral("multi2.rtf"));
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Выбор более одного значения - только один раз!")});
    EXPECT_EQ(requests(QStringLiteral("K")).size(), searches);
    EXPECT_EQ(requests(QStringLiteral("7")).size(), 1);
}

TEST_F(ReportWindowTest, CancelledSaveDialogSendsNothing) {
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    setValue("A", QStringLiteral("ЭФ"));
    const qsizetype before = server_->logText().count(u'\n');
    run({});
    EXPECT_EQ(server_->logText().count(u'\n'), before);
    EXPECT_EQ(FileDialog::shown().size(), 1);
    EXPECT_TRUE(opened_.files.isEmpty());
}

// The save dialog never asks before an existing file: the report replaces
// it. A name that cannot be written (here a folder) gives message 568 and the
// dialog again.
TEST_F(ReportWindowTest, SaveDialogReplacesAnExistingFileAndAsksAgainForAnUnwritableOne) {
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    setValue("A", QStringLiteral("ЭФ"));
    ASSERT_TRUE(QDir(out_.path()).mkdir(QStringLiteral("taken.rtf")));
    const QString file = out_.filePath(QStringLiteral("old.rtf"));
    {
        QFile previous(file);
        previous.open(QIODevice::WriteOnly);
        previous.write("previous");
    }
    messages();
    FileDialog::setNextFileName(out_.filePath(QStringLiteral("taken.rtf")));
    run(QStringLiteral("old.rtf"));

    const QStringList shown = messages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown[0], MessageTable().Message(568));
    ASSERT_EQ(FileDialog::shown().size(), 2);
    for (const FileDialog::Request &dialog : FileDialog::shown())
        EXPECT_TRUE(dialog.options.testFlag(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(FileBytes(file).substr(0, 5), "{\\rtf");
    EXPECT_EQ(opened_.files, QStringList{file});
}

TEST_F(ReportWindowTest, FailedBuildKeepsThePreviousFile) {
    startReports();
    ASSERT_TRUE(report_);
    const QString file = out_.filePath(QStringLiteral("debts.rtf"));
    {
        QFile previous(file);
        previous.open(QIODevice::WriteOnly);
        previous.write("previous");
    }
    // The sample has no table for the list of debts: the server refuses it.
    selectNode(31);
    messages();
    run(QStringLiteral("debts.rtf"));
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Сервер не выполнил формирование таблицы")));
    EXPECT_EQ(FileBytes(file), "previous");
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("debts.rtf")});
    EXPECT_TRUE(opened_.files.isEmpty());
}

TEST_F(ReportWindowTest, StatisticsTemplateSums) {
    startReports();
    ASSERT_TRUE(report_);
    selectNode(10);
    setValue("A", QStringLiteral("ЭФ"));
    const QString file = run(QStringLiteral("cycles.rtf"));
    // Textbooks of the faculty and their copies per cycle, counted by hand
    // from the sample: groups count their ^1, branch copies and written-off
    // ones none; no textbook of the faculty lies in the third cycle.
    const QList<QStringList> rows = RtfTableRows(FileBytes(file));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{"Цикл", "Наименований", "Экземпляров"}));
    EXPECT_EQ(rows[1], (QStringList{"Обязательная часть", "18.00", "309.00"}));
    EXPECT_EQ(rows[2], (QStringList{"Часть по выбору", "8.00", "126.00"}));
    EXPECT_EQ(rows[3], (QStringList{"Всего", "26", "435"}));
    // The rows stay in the work database under the run's key, the one the
    // server's table selected.
    const std::map<std::string, int> runs = workRecordsByRun();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.begin()->second, 2);
    const QStringList tables = requests(QStringLiteral("7"));
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tableQuery(tables[0]),
              QStringLiteral("\"%1\"").arg(QString::fromStdString(runs.begin()->first)));
}

TEST_F(ReportWindowTest, TableOverTheWorkDatabase) {
    data_.setIni("Display", "GRWssList1", "KG_TEST");
    data_.writeFile("databases/KVCAT/KG_TEST.wss", worksheet(kTestRows));
    // The report's own database stands in the list: it is searched once.
    data_.writeFile("databases/VUZ/dbs.mnu", QStringLiteral("EBS\nЭБС\nKVCAT\nКаталог\n*****\n"));
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    setValue("A", QStringLiteral("ЭФ"));
    setValue("7", QStringLiteral("1"));
    setValue("@", QStringLiteral("dbs"));
    messages();
    const QString file = run(QStringLiteral("work.rtf"));
    EXPECT_TRUE(messages().contains(QStringLiteral("БД WORK подготовлена. Продолжить?")));
    // One record a distinct discipline code of the faculty's textbooks.
    const QList<QStringList> rows = RtfTableRows(FileBytes(file));
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows[1][0], QStringLiteral("Д01"));
    EXPECT_EQ(rows[11][0], QStringLiteral("Д20"));
    int catalogueSearches = 0;
    for (const QString &search : requests(QStringLiteral("K")))
        catalogueSearches +=
            search.startsWith(QStringLiteral("KVCAT | \"FAK=ЭФ\" | 0 | 1")) ? 1 : 0;
    EXPECT_EQ(catalogueSearches, 1);
    const QStringList tables = requests(QStringLiteral("7"));
    ASSERT_EQ(tables.size(), 1);
    EXPECT_TRUE(tables[0].startsWith(QStringLiteral("WORK | @KOLISTBOOK")));
    // The records stay; a second run writes its own and its table shows them
    // alone; a run stopped at the question keeps what it wrote.
    std::map<std::string, int> runs = workRecordsByRun();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.begin()->second, 11);
    EXPECT_EQ(tableQuery(tables[0]),
              QStringLiteral("\"%1\"").arg(QString::fromStdString(runs.begin()->first)));
    EXPECT_EQ(RtfTableRows(FileBytes(run(QStringLiteral("again.rtf")))).size(), 12);
    msgbox::setNextAnswer(msgbox::No);
    run(QStringLiteral("stopped.rtf"));
    EXPECT_EQ(requests(QStringLiteral("7")).size(), 2);
    runs = workRecordsByRun();
    ASSERT_EQ(runs.size(), 3u);
    for (const auto &[key, records] : runs)
        EXPECT_EQ(records, 11) << key;
    // The report's menu is the report's: the link pane keeps its own databases.
    EXPECT_EQ(form_->State().AdditionalDatabases.Count(), 2);
    EXPECT_TRUE(form_->State().Link.DatabaseList.IsEmpty());
    report_->close();
    EXPECT_EQ(form_->State().AdditionalDatabases.Count(), 0);
}

// The program's own HTML tables, end to end over the sample catalogue: the
// faculty table and the speciality table.
TEST_F(ReportWindowTest, HtmlTablesOfTheSample) {
    startReports();
    ASSERT_TRUE(report_);
    for (const int node : {9, 7}) {
        SCOPED_TRACE(node);
        selectNode(node);
        setValue("A", QStringLiteral("ЭФ"));
        const QString file = run(QStringLiteral("table%1.html").arg(node));
        const std::string page = FileBytes(file);
        // The page starts at once, or after a byte-order mark.
        EXPECT_LE(page.find("<HTML>"), 3u) << page.substr(0, 200);
        EXPECT_TRUE(opened_.files.contains(file));
    }
}

// With "7" above 0 and no menu of databases, the tables cover the catalogues
// the user ticked beside the link pane; without "7" only the report's own.
TEST_F(ReportWindowTest, TheDisciplineTableCoversTheTickedCatalogues) {
    data_.writeFile("databases/KV2/index.keys", "!I= 920 - whole\nDISC= 691 D whole\n");
    data_.writeFile("records/KV2.txt", "MFN=1\n920#PAZK\n200#^AИз второго каталога\n"
                                       "691#^DОсобый курс^IД99\n");
    data_.writeFile("databases/dbnam2.mnu",
                    "VUZ\nУчебный процесс университета\nRDR\nЧитатели (студенты)\nKVCAT\n"
                    "Каталог учебной литературы\nKV2\nВторой каталог\nEBS\nЭБС\n*****\n");
    startReports();
    ASSERT_TRUE(report_);
    // The report window is modal: the user ticks while it is closed.
    report_->close();
    form_->LoopSBdbn->click();
    TMyAdvStringGrid *ticks = form_->MNUStringGrid;
    ASSERT_TRUE(ticks->isVisible());
    for (int r = 1; r < ticks->RowCount(); ++r)
        if (ticks->Cells(1, r).startsWith(QStringLiteral("KV2")) ||
            ticks->Cells(1, r).startsWith(QStringLiteral("EBS")))
            QTest::mousePress(ticks->viewport(), Qt::LeftButton, {},
                              ticks->visualRect(ticks->model()->index(r, 0)).center());
    form_->OKBitBtn->click();
    ASSERT_EQ(form_->State().Link.DatabaseList.Join(","), "KVCAT,KV2,EBS");

    report_->show();
    // The node's catalogue is opened in the left pane, which refills the link pane.
    selectNode(8);
    setValue("7", QStringLiteral("1"));
    const std::string page = FileBytes(run(QStringLiteral("ticked.html")));
    EXPECT_NE(page.find("(данные по БД: KVCAT, KV2, EBS)"), std::string::npos) << page;
    EXPECT_NE(page.find("Особый курс"), std::string::npos);

    setValue("7", QString());
    const std::string own = FileBytes(run(QStringLiteral("own.html")));
    EXPECT_NE(own.find("(данные по БД: KVCAT)"), std::string::npos);
    EXPECT_EQ(own.find("Особый курс"), std::string::npos);
}

// A stored coefficient that is not a number counts 0 in the table, and the
// protocol window names it after the build.
TEST_F(ReportWindowTest, TheTableNamesAStoredValueThatIsNotANumber) {
    startReports();
    ASSERT_TRUE(report_);
    TFormLog log;
    FormLog = &log;
    const int odd = addRecord(
        "KVCAT", {{920, "PAZK"}, {691, "^AЭФ^OД/О^VБ^F1^DНечисловой курс^IД77"}, {693, "^Sабв"}});
    selectNode(8);
    QString caption, lines;
    onNextDialog([&](QWidget *dialog) {
        caption = dialog->windowTitle();
        lines = log.LogMemo->toPlainText();
        dialog->close();
    });
    const std::string page = FileBytes(run(QStringLiteral("odd.html")));
    FormLog = nullptr;
    EXPECT_NE(page.find("Нечисловой курс"), std::string::npos);
    EXPECT_EQ(caption, QStringLiteral("Таблица KOSTATDISC: замечания по данным"));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("MFN=%1: 693 \"абв\" не число, считается 0").arg(odd)))
        << lines.toStdString();
}

TEST_F(ReportWindowTest, HtmlTablesGoToTheirBuilder) {
    startReports();
    ASSERT_TRUE(report_);
    selectNode(9);
    // Without a builder the table says so before anything is asked.
    report_->SetEngines(TReportEngines{});
    messages();
    const qsizetype searches = requests(QStringLiteral("K")).size();
    run(QStringLiteral("faculties.html"));
    EXPECT_EQ(messages().size(), 1);
    EXPECT_TRUE(FileDialog::shown().isEmpty());
    // The main window's start searches too; the run adds no search.
    EXPECT_EQ(requests(QStringLiteral("K")).size(), searches);

    FakeHtmlTable builder;
    TReportEngines engines;
    engines.FacultyTable = &builder;
    report_->SetEngines(engines);
    setValue("A", QStringLiteral("ФИТ"));
    const QString file = run(QStringLiteral("faculties.html"));
    ASSERT_EQ(builder.requests.size(), 1);
    const THtmlTableRequest &request = builder.requests[0];
    EXPECT_EQ(request.Kind, THtmlTableKind::Faculty);
    EXPECT_EQ(request.Table, "KOSTATFAK");
    EXPECT_EQ(request.Parameters, "^AФИТ");
    // The builder writes the chosen file, whole or not at all.
    EXPECT_EQ(request.OutputFile, file);
    EXPECT_EQ(FileDialog::shown().last().filter, QStringLiteral("File HTML (*.html)"));
    EXPECT_EQ(FileBytes(file), "<HTML>new</HTML>");
    EXPECT_EQ(opened_.files, QStringList{file});

    // A build that fails leaves the file as it was.
    QFile::remove(file);
    {
        QFile previous(file);
        previous.open(QIODevice::WriteOnly);
        previous.write("previous");
    }
    builder.succeed = false;
    run(QStringLiteral("faculties.html"));
    EXPECT_EQ(FileBytes(file), "previous");
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The stop button shows while a table that heeds it is built: the tables by
// speciality and the licensing sections. The faculty and discipline tables,
// the statistics templates, the work database and the server's tables run to
// their end without it.
TEST_F(ReportWindowTest, TheStopButtonShowsOnlyWhileItCanStopTheTable) {
    startReports();
    ASSERT_TRUE(report_);
    FakeHtmlTable speciality, faculty;
    TReportEngines engines;
    engines.SpecialityTables = &speciality;
    engines.FacultyTable = &faculty;
    report_->SetEngines(engines);
    const struct {
        int node;
        FakeHtmlTable *builder;
        bool shown;
    } cases[] = {{7, &speciality, true}, {12, &speciality, true}, {9, &faculty, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.node);
        selectNode(c.node);
        setValue("A", QStringLiteral("ФИТ"));
        bool shown = !c.shown;
        c.builder->building = [this, &shown, node = c.node] {
            shown = report_->BitBtnStop->isVisible();
            if (node == 7) {
                EXPECT_TRUE(report_->grab().save(
                    ScreenshotPath(QStringLiteral("report-window-building.png"))));
            }
        };
        messages();
        run(QStringLiteral("table%1.html").arg(c.node));
        EXPECT_EQ(c.builder->requests.size(), 1) << messages().join(u'\n').toStdString();
        c.builder->requests.clear();
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(report_->BitBtnStop->isVisible());
    }

    // A server's table: the button stays hidden while the run waits for the server.
    selectNode(1);
    setValue("A", QStringLiteral("ЭФ"));
    bool shownDuringRun = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, report_.get(), [this, &shownDuringRun] {
        shownDuringRun |= report_->BitBtnStop->isVisible();
    });
    watch.start(0);
    run(QStringLiteral("list.rtf"));
    watch.stop();
    EXPECT_FALSE(shownDuringRun);
    EXPECT_EQ(requests(QStringLiteral("7")).size(), 1);
}

// A press of any mouse button on «Прервать» while a speciality or licensing
// table is built raises the stop flag the table heeds.
TEST_F(ReportWindowTest, AnyMouseButtonPressedOnStopStopsTheTable) {
    startReports();
    ASSERT_TRUE(report_);
    FakeHtmlTable speciality;
    TReportEngines engines;
    engines.SpecialityTables = &speciality;
    report_->SetEngines(engines);
    const struct {
        const char *name;
        Qt::MouseButton button;
    } presses[] = {{"left", Qt::LeftButton}, {"right", Qt::RightButton}, {"middle", Qt::MiddleButton}};
    for (const int node : {7, 12}) {
        selectNode(node);
        setValue("A", QStringLiteral("ФИТ"));
        std::map<std::string, int> flags;
        speciality.building = [&] {
            QPushButton *stop = report_->BitBtnStop;
            for (const auto &press : presses) {
                report_->StopFlag = 0;
                QTest::mousePress(stop, press.button, {}, stop->rect().center());
                flags[press.name] = report_->StopFlag;
                QTest::mouseRelease(stop, press.button, {}, stop->rect().center());
            }
        };
        run(QStringLiteral("table%1.html").arg(node));
        EXPECT_EQ(speciality.requests.size(), 1) << node;
        speciality.requests.clear();
        EXPECT_EQ(flags, (std::map<std::string, int>{{"left", 1}, {"middle", 1}, {"right", 1}}))
            << node;
    }
}

TEST_F(ReportWindowTest, GridKeysAndPickers) {
    data_.setIni("Display", "GRWssList1", "KG_TEST");
    data_.writeFile("databases/KVCAT/KG_TEST.wss", worksheet(kTestRows));
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    QLineEdit *edit = report_->WSSVarEdit;

    // A protected row refuses typing and pasting but stores its value.
    setValue("F", QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, rowOf("F")), QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(WorkstationIni().ReadString("PRIVATE", "PRPARVALUE3", ""), "5");
    // A writable row takes it back with Alt+3; Enter goes to the next row.
    report_->WSSStringGrid->FocusCell(1, rowOf("A"));
    edit->clear();
    QTest::keyClick(edit, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, rowOf("A")), QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(report_->WSSStringGrid->Row(), rowOf("F"));
    // Down moves a row only from the radio choice; the edit keeps it.
    report_->WSSStringGrid->FocusCell(1, rowOf("A"));
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(report_->WSSStringGrid->Row(), rowOf("A"));
    // F6 switches the system to its next keyboard layout, on a writable row
    // only; the value stays as typed.
    {
        auto layout = std::make_unique<FixedKeyboardLayout>(KeyboardLayout::usEnglish);
        const FixedKeyboardLayout &fixed = *layout;
        setKeyboardLayout(std::move(layout));
        QTest::keyClick(edit, Qt::Key_F6);
        const int onWritable = fixed.nextSwitches();
        report_->WSSStringGrid->FocusCell(1, rowOf("F"));
        QTest::keyClick(edit, Qt::Key_F6);
        const int onProtected = fixed.nextSwitches() - onWritable;
        setKeyboardLayout(nullptr);
        EXPECT_EQ(onWritable, 1);
        EXPECT_EQ(onProtected, 0);
        EXPECT_EQ(report_->WSSStringGrid->Cells(1, rowOf("A")), QStringLiteral("5"));
    }
    // With AdvEntry every row is read-only for typing.
    form_->State().Settings.SetOn(Key("AdvEntry"), true);
    report_->WSSStringGrid->FocusCell(1, rowOf("A"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, rowOf("A")), QStringLiteral("5"));
    form_->State().Settings.SetOn(Key("AdvEntry"), false);

    // Without pickers the button stays hidden; with them a picked value is
    // spread over the rows of its subfields.
    EXPECT_FALSE(report_->WSSVarBitBtn->isVisible());
    FakePickers pickers;
    TReportEngines engines;
    engines.Pickers = &pickers;
    report_->SetEngines(engines);
    report_->WSSStringGrid->FocusCell(1, rowOf("A"));
    EXPECT_TRUE(report_->WSSVarBitBtn->isVisible());
    pickers.picked = "free^F3^Cspec";
    // A double click of the left button in the edit acts as the button; the
    // other buttons' double clicks open nothing.
    for (const Qt::MouseButton button : kNotLeftButtons) {
        DoubleClickAt(edit, edit->rect().center(), button);
        EXPECT_TRUE(pickers.calls.isEmpty()) << button;
    }
    DoubleClickAt(edit, edit->rect().center(), Qt::LeftButton);
    ASSERT_FALSE(pickers.calls.isEmpty());
    EXPECT_EQ(pickers.calls.last(), QStringLiteral("choose 1 fak.mnu"));
    // The picker is titled by the parameter it fills (message 315).
    EXPECT_EQ(pickers.captions.last(), QStringLiteral("Подполе: \"Факультет\""));
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, rowOf("A")), QStringLiteral("free"));
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, rowOf("F")), QStringLiteral("3"));
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, rowOf("C")), QStringLiteral("spec"));

    // Input modes given by a format: the memo, a mode not allowed, no output,
    // a number without a comma (no mode: nothing opens).
    report_->WSSStringGrid->FocusCell(1, rowOf("X"));
    report_->WSSVarBitBtn->click();
    EXPECT_EQ(pickers.calls.last(), QStringLiteral("memo"));
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, rowOf("X")), QStringLiteral("memo text"));
    messages();
    report_->WSSStringGrid->FocusCell(1, rowOf("Y"));
    report_->WSSVarBitBtn->click();
    report_->WSSStringGrid->FocusCell(1, rowOf("Z"));
    report_->WSSVarBitBtn->click();
    const int callsBefore = pickers.calls.size();
    report_->WSSStringGrid->FocusCell(1, rowOf("N"));
    report_->WSSVarBitBtn->click();
    EXPECT_EQ(pickers.calls.size(), callsBefore);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Недопустимый метод ввод - 7"),
                                       QStringLiteral("Недопустимый метод ввод - -1"),
                                       QStringLiteral("Недопустимый метод ввод - -1")}));
}

// A command of the report window that would ask the server for something
// does nothing while another window's request waits for it: no picker opens,
// no box shows and the values stay. Once the request has ended the picker
// button opens its picker.
TEST_F(ReportWindowTest, CommandsDoNothingWhileAnotherWindowsRequestRuns) {
    data_.setIni("Display", "GRWssList1", "KG_TEST");
    data_.writeFile("databases/KVCAT/KG_TEST.wss", worksheet(kTestRows));
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    FakePickers pickers;
    pickers.picked = "free^F3^Cspec";
    TReportEngines engines;
    engines.Pickers = &pickers;
    report_->SetEngines(engines);
    report_->WSSStringGrid->FocusCell(1, rowOf("A"));
    ASSERT_TRUE(report_->WSSVarBitBtn->isVisible());
    QLineEdit *edit = report_->WSSVarEdit;
    const auto window = [&] {
        QStringList lines{QString::number(pickers.calls.size())};
        for (const char *code : {"A", "F", "C"})
            lines << report_->WSSStringGrid->Cells(1, rowOf(code));
        return lines.join(u',').toStdString();
    };
    const struct {
        const char *command;
        std::function<void()> run;
    } cases[] = {
        {"picker button", [&] { report_->WSSVarBitBtn->click(); }},
        {"double click in the value editor",
         [&] { DoubleClickAt(edit, edit->rect().center(), Qt::LeftButton); }},
        {"F2 in the value editor", [&] { QTest::keyClick(edit, Qt::Key_F2); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        messages();
        const std::string before = window();
        bool enabled = false;
        const TAnotherRequestRun waited = runWhileAnotherRequestWaits(20, [&] {
            enabled = report_->isEnabled() && report_->WSSVarBitBtn->isEnabled();
            c.run();
        });
        EXPECT_EQ(waited.answer, 1);
        EXPECT_TRUE(waited.running);
        EXPECT_TRUE(enabled) << "the window takes the command";
        EXPECT_EQ(waited.modals, 0);
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(window(), before);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    }

    report_->WSSVarBitBtn->click();
    ASSERT_EQ(pickers.calls.size(), 1);
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, rowOf("F")), QStringLiteral("3"));
}

// Ctrl+3 keeps the value as private value 3 where every editor takes it: the
// personal settings window's Apply keeps it (not the value its grid held
// before), and Alt+3 in the record editor inserts it.
TEST_F(ReportWindowTest, APrivateValueKeptInTheGridIsTheOneApplyAndTheRecordEditorUse) {
    data_.setIni("Display", "GRWssList1", "KG_TEST");
    data_.setIni("PRIVATE", "PRPARVALUE3", "старое");
    data_.writeFile("databases/KVCAT/KG_TEST.wss", worksheet(kTestRows));
    data_.writeFile("databases/KVCAT/ALT3.ws", "1\nПоля\n1\n200\nЗаглавие\n0\n0\n0\n\n\n\n\n\n");
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    setValue("A", QStringLiteral("новое"));
    QTest::keyClick(report_->WSSVarEdit, Qt::Key_3, Qt::ControlModifier);

    onNextDialog([](QWidget *dialog) {
        auto *settings = qobject_cast<TSetPrivateForm *>(dialog);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->SetUnnamedStringGrid->Cells(2, 3), QStringLiteral("новое"));
        settings->ApplyBitBtn->click();
    });
    form_->ToolButtonSetPrive->click();
    EXPECT_EQ(AnsiToWide(WorkstationIni().ReadString("PRIVATE", "PRPARVALUE3", "")),
              QStringLiteral("новое"));
    EXPECT_GE(form_->State().ChangedSettings.IndexOf(Utf8ToAnsiText("PRPARVALUE3=новое")), 0);

    // The record editor takes its private values as the program hands them.
    class SettingsValues : public TWsPrivateValues {
    public:
        QString Value(int n) override { return PrivateValueOfSettings(n); }
        bool Choose(QString &value) override { return ChoosePrivateValueOfSettings(value); }
    } values;
    resetWsStateForTest();
    TWorksheetLibraryImpl library(&values);
    TIniFile ini;
    ini.WriteBool("WS", "DISPLAYABLE", false);
    ASSERT_EQ(library.WsInit(ini), 0);
    TStringList record;
    InitNewRecord(record);
    onNextDialog([](QWidget *) {
        QApplication::processEvents();
        ASSERT_TRUE(WSForm->WSVarEdit->isVisible());
        QTest::keyClick(WSForm->WSVarEdit, Qt::Key_3, Qt::AltModifier);
        WSForm->EntrySaveToolButton->click();
    });
    EXPECT_EQ(library.WsEditRecords("KVCAT", "ALT3", "", record, QString()), kWsSave);
    resetWsStateForTest();
    const int title = FindFieldOccurrence(record, 200, 1);
    ASSERT_GT(title, 0);
    EXPECT_EQ(record[title + 3], "новое");
}

// Ctrl+n keeps the value for the next login: closing the main window sends it
// back with the other settings, in a [PRIVATE] group of its own.
TEST_F(ReportWindowTest, APrivateValueStoredWithCtrlDigitIsSentAtExit) {
    data_.setIni("Display", "GRWssList1", "KG_TEST");
    data_.writeFile("databases/KVCAT/KG_TEST.wss", worksheet(kTestRows));
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    setValue("A", QStringLiteral("FIZ"));
    QTest::keyClick(report_->WSSVarEdit, Qt::Key_4, Qt::ControlModifier);
    form_->close();
    const QStringList sent = requests("8");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].startsWith(
        QStringLiteral("FIO=LIBRARIAN | [PRIVATE] | PRPARVALUE4=FIZ | [PRIVATE] | ")))
        << sent[0].toStdString();
}

// After the personal settings were applied, a value stored later with Ctrl+n
// is the one the exit sends, not the one applied before it.
TEST_F(ReportWindowTest, AValueStoredAfterApplyIsTheOneSentAtExit) {
    data_.setIni("Display", "GRWssList1", "KG_TEST");
    data_.setIni("PRIVATE", "PRPARVALUE3", "OLD");
    data_.writeFile("databases/KVCAT/KG_TEST.wss", worksheet(kTestRows));
    startReports();
    ASSERT_TRUE(report_);
    onNextDialog([](QWidget *dialog) {
        auto *settings = qobject_cast<TSetPrivateForm *>(dialog);
        ASSERT_NE(settings, nullptr);
        settings->ApplyBitBtn->click();
    });
    form_->ToolButtonSetPrive->click();
    selectNode(1);
    setValue("A", QStringLiteral("NEW"));
    QTest::keyClick(report_->WSSVarEdit, Qt::Key_3, Qt::ControlModifier);
    form_->close();
    const QStringList sent = requests("8");
    ASSERT_EQ(sent.size(), 2); // Apply's, then the exit's
    EXPECT_TRUE(sent[0].contains(QStringLiteral("| PRPARVALUE3=OLD |")));
    EXPECT_TRUE(sent[1].contains(QStringLiteral("| PRPARVALUE3=NEW | PRPARNAME4=")))
        << sent[1].toStdString();
    EXPECT_EQ(sent[1].count(QStringLiteral("PRPARVALUE3=")), 1);
}

TEST_F(ReportWindowTest, RadioChoiceOfInputModeSeven) {
    data_.setIni("Display", "GRWssList1", "KG_TEST");
    data_.writeFile("databases/KVCAT/KG_TEST.wss", worksheet(kTestRows));
    data_.writeFile("databases/KVCAT/vid.mnu",
                    QStringLiteral("У\nУчебник\nП\nПособие\nМ\n\n*****\nX\nскрыт\n"));
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    const int row = rowOf("R");
    // An empty value is not among the codes: the first one is written.
    report_->WSSStringGrid->FocusCell(1, row);
    ASSERT_TRUE(report_->WSSVarPanel->isVisible());
    EXPECT_FALSE(report_->WSSVarEdit->isVisible());
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, row), QStringLiteral("У"));
    QList<QRadioButton *> buttons;
    for (int i = 0; i < 10; ++i)
        buttons.append(report_->WSSVarPanel->findChild<QRadioButton *>(
            QStringLiteral("RadioChoice%1").arg(i)));
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_TRUE(buttons[2]->isVisible());
    EXPECT_FALSE(buttons[3]->isVisible());
    // A description left empty shows the code.
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("М"));

    buttons[1]->click();
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, row), QStringLiteral("П"));
    // Ctrl+4 keeps the choice as personal value 4, Alt+4 chooses it again.
    QTest::keyClick(buttons[1], Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(AnsiToWide(WorkstationIni().ReadString("PRIVATE", "PRPARVALUE4", "")),
              QStringLiteral("П"));
    buttons[2]->click();
    QTest::keyClick(buttons[2], Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, row), QStringLiteral("П"));
    EXPECT_TRUE(buttons[1]->isChecked());
    // Down goes to the next row, whose editor is the edit again; coming back,
    // the cell's value (in another case) checks its button.
    QTest::keyClick(buttons[1], Qt::Key_Down);
    EXPECT_EQ(report_->WSSStringGrid->Row(), row + 1);
    EXPECT_FALSE(report_->WSSVarPanel->isVisible());
    report_->WSSStringGrid->SetCellText(1, row, QStringLiteral("м"));
    report_->WSSStringGrid->FocusCell(1, row);
    EXPECT_TRUE(buttons[2]->isChecked());
    EXPECT_EQ(report_->WSSStringGrid->Cells(1, row), QStringLiteral("м"));
}

TEST_F(ReportWindowTest, ReadOnlyDatabaseDisablesTheGrid) {
    data_.writeFile(
        "databases/dbnam2.mnu",
        QStringLiteral("-VUZ\nУчебный процесс\nRDR\nЧитатели\nKVCAT\nКаталог\n*****\n"));
    startReports();
    ASSERT_TRUE(report_);
    EXPECT_TRUE(messages().contains(QStringLiteral("База данных недоступна для изменения")));
    EXPECT_FALSE(report_->WSSStringGrid->isEnabled());
}

// A value, a report name or a help text that its place cuts shows whole as
// the hint of the mouse over it; one that fits shows none.
TEST_F(ReportWindowTest, CutTextsShowWholeAsHints) {
    startReports();
    ASSERT_TRUE(report_);
    selectNode(1);
    const int row = rowOf("A");
    ASSERT_GT(row, 0);
    TMyAdvStringGrid *grid = report_->WSSStringGrid;
    const QString value = QStringLiteral("Факультет информационных технологий, "
                                         "экономический факультет, юридический факультет и "
                                         "факультет иностранных языков");
    setValue("A", value);
    EXPECT_EQ(HintUnderMouse(grid, 1, row), value);
    setValue("A", QStringLiteral("ЭФ"));
    EXPECT_EQ(HintUnderMouse(grid, 1, row), QString());

    QTreeWidget *tree = report_->TreeView1;
    const auto hintOf = [tree](QTreeWidgetItem *node) {
        const QRect rect = tree->visualItemRect(node);
        return HintAfterMouseMove(tree, tree->viewport(),
                                  QPoint(rect.left() + 4, rect.center().y()));
    };
    QTreeWidgetItem *section4 = report_->NodeAt(15);
    tree->scrollToItem(section4);
    tree->horizontalScrollBar()->setValue(0);
    ASSERT_GT(tree->visualItemRect(section4).left() +
                  tree->fontMetrics().horizontalAdvance(section4->text(0)),
              tree->viewport()->width());
    EXPECT_EQ(hintOf(section4), section4->text(0));
    tree->scrollToItem(report_->NodeAt(0));
    EXPECT_EQ(hintOf(report_->NodeAt(0)), QString());

    QPlainTextEdit *help = report_->MemoHelp;
    help->setPlainText(value + QStringLiteral(" ") + value);
    EXPECT_EQ(HintAfterMouseMove(help, help->viewport(), QPoint(5, 5)), help->toPlainText());
    help->setPlainText(QStringLiteral("Факультет"));
    EXPECT_EQ(HintAfterMouseMove(help, help->viewport(), QPoint(5, 5)), QString());
}

TEST_F(ReportWindowTest, TextsFitAndPicture) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    for (int fontSize : {1, 4}) {
        SCOPED_TRACE(fontSize);
        FontSizeScope scope(fontSize);
        TFormReport window(form_->State());
        EXPECT_TEXTS_FIT(window);
    }
    // A narrow window grows within the screen for the report names; what the
    // screen cannot hold the tree scrolls to.
    TFormReport window(form_->State());
    window.resize(500, 600);
    window.show();
    EXPECT_GT(window.width(), 500);
    EXPECT_LE(window.frameGeometry().width(), window.screen()->availableGeometry().width());
    QTreeWidget *tree = window.TreeView1;
    int longest = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        longest = std::max(longest, tree->visualItemRect(*it).left() +
                                        tree->fontMetrics().horizontalAdvance((*it)->text(0)));
    EXPECT_TRUE(longest <= tree->viewport()->width() ||
                tree->horizontalScrollBar()->maximum() >= longest - tree->viewport()->width())
        << longest;

    window.resize(1200, 600);
    window.PanelClientResize();
    window.TreeView1->setCurrentItem(window.NodeAt(1));
    window.CheckFak->setChecked(true);
    window.WSSStringGrid->FocusCell(1, 1);
    window.WSSVarEdit->setText(QStringLiteral("ЭФ"));
    QTest::qWait(100);
    window.grab().save(ScreenshotPath(QStringLiteral("report-window.png")));
}

// The operation-log viewer: the local file's lines, the rewrite, the filter
// of the log table, and the windows over the log file and the log database.
#include "MainWindowFixture.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/FileDialog.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "main/GridAccess.h"
#include "main/LogViewer.h"
#include "main/Subsystems.h"
#include "main/ui/FormLookLog.h"
#include "main/ui/FormMaskLog.h"
#include "tests/support/GridHint.h"
#include "tests/support/HeldButton.h"
#include "tests/support/TextFit.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <set>

namespace {

void writeAnsi(const QString &path, const QStringList &lines) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString &line : lines)
        file.write(QByteArray::fromStdString(WideToAnsi(line) + "\r\n"));
}

std::vector<std::string> textsOf(const TStringList &list) {
    std::vector<std::string> texts;
    for (const auto &line : list)
        texts.push_back(line.text);
    return texts;
}

QStringList readAnsiLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringList lines =
        AnsiToWide(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
            .split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(LogFileLines, ParsedAndWrittenBackWithTheirOtherSubfields) {
    struct Case {
        const char *line;
        const char *date, *operation, *protocol, *written;
    } cases[] = {
        {"^A20250915^B12^CЗапись откорректирована^DLIBRARIAN", "20250915", "12",
         "Запись откорректирована", "^A20250915^B12^CЗапись откорректирована^DLIBRARIAN"},
        // Codes in small letters; ^X kept; a continuation line without a date.
        {"^cвторая строка^dUSER", "", "", "вторая строка", "^A^B^Cвторая строка^dUSER"},
        {"^A20250916^BПеренос^XТекст^C", "20250916", "Перенос", "", "^A20250916^BПеренос^C^XТекст"},
        {"", "", "", "", ""},
    };
    for (const Case &c : cases) {
        const TLogFileRow row = ParseLogLine(WideToAnsi(QString::fromUtf8(c.line)));
        EXPECT_EQ(AnsiToWide(row.Date), QString::fromUtf8(c.date)) << c.line;
        EXPECT_EQ(AnsiToWide(row.Operation), QString::fromUtf8(c.operation)) << c.line;
        EXPECT_EQ(AnsiToWide(row.Protocol), QString::fromUtf8(c.protocol)) << c.line;
        EXPECT_EQ(AnsiToWide(LogFileLine(row)), QString::fromUtf8(c.written)) << c.line;
    }
}

TEST(LogFileLines, KeySearchFindsTheFirstDateAtOrAfterTheKey) {
    const std::vector<QString> dates{{}, "20250901", "20250901", "20250915", "20251001"};
    EXPECT_EQ(LogFileKeyRow(dates, 1, "202509"), 1);
    EXPECT_EQ(LogFileKeyRow(dates, 1, "2025091"), 3);
    EXPECT_EQ(LogFileKeyRow(dates, 4, "20250901"), 1);
    EXPECT_EQ(LogFileKeyRow(dates, 1, "2026"), 4);
}

TEST(LogTableFilter, ValuesBecomeSearchTermsFilterTextAndWords) {
    const auto ansi = [](const char *text) { return WideToAnsi(QString::fromUtf8(text)); };
    const std::vector<TLogColumn> columns{{"A", ansi("Дата"), "DT=", "$", "v907^A"},
                                          {"B", ansi("Пользователь"), "U=", "", "v907^B"},
                                          {"O", ansi("Операция"), "1", "", "v200"}};
    const TLogFilter filter =
        BuildLogFilter(columns, {"2025\"09", "O'BRIEN", QStringLiteral("Перенос")});
    EXPECT_EQ(filter.SearchAdditions.Text(), "\"DT=202509$\"*\"U=O'BRIEN\"");
    EXPECT_EQ(AnsiToWide(filter.FilterText), QStringLiteral("^A2025\"09^BOBRIEN^OПеренос"));
    EXPECT_EQ(filter.InWords,
              QStringLiteral("Дата: 2025\"09; Пользователь: O'BRIEN; Операция: Перенос"));
    const TSearchQuery logQuery = SearchTerm("V=", "K");
    EXPECT_EQ(LogLinkQuery(logQuery, filter).Text(), "\"V=K\"*\"DT=202509$\"*\"U=O'BRIEN\"");
    EXPECT_EQ(LogLeadingFormat(filter), "&uf('+1'),,&uf('+7W1#','" + filter.FilterText + "'),");
    // A value of quotes alone leaves nothing of the date: the prefix alone,
    // which finds no entry, never every date.
    EXPECT_EQ(BuildLogFilter(columns, {"\"\"", "", ""}).SearchAdditions.Text(), "\"DT=\"");
    // All values empty: the log query alone.
    const TLogFilter none = BuildLogFilter(columns, {"", "", ""});
    EXPECT_EQ(LogLinkQuery(logQuery, none).Text(), "\"V=K\"");
    EXPECT_EQ(LogLeadingFormat(none), "&uf('+1'),");
}

TEST(LogTableSave, HtmNameReplacesOnlyTheFileNamesExtension) {
    EXPECT_EQ(LogHtmFileName("/home/u/my.folder/record"), "/home/u/my.folder/record.htm");
    EXPECT_EQ(LogHtmFileName("/home/u/my.folder/record.txt"), "/home/u/my.folder/record.htm");
    EXPECT_EQ(LogHtmFileName("/home/u/rec.a.b"), "/home/u/rec.htm");
    EXPECT_EQ(LogHtmFileName("/home/u/.hidden"), "/home/u/.hidden.htm");
}

TEST(LogTableMoves, EachMoveBeginsItsPageAtTheEdgeOrReadsNothing) {
    // Four data rows; each case gives row 1's and the last row's table index
    // (0 in the last row: it holds nothing).
    struct Case {
        int first, last;
        TLogTableMove move;
        int start;
    } cases[] = {
        {10, 13, TLogTableMove::Next, 11},    {10, 13, TLogTableMove::LineDown, 11},
        {10, 0, TLogTableMove::Next, -1},     {10, 0, TLogTableMove::LineDown, -1},
        {10, 13, TLogTableMove::Prev, 9},     {10, 13, TLogTableMove::LineUp, 9},
        {0, 3, TLogTableMove::Prev, -1},      {0, 3, TLogTableMove::LineUp, -1},
        {10, 13, TLogTableMove::PageUp, 6},   {2, 5, TLogTableMove::PageUp, 0},
        {0, 3, TLogTableMove::PageUp, -1},    {10, 13, TLogTableMove::PageDown, 13},
        {10, 0, TLogTableMove::PageDown, -1}, {10, 13, TLogTableMove::Home, 0},
    };
    for (const Case &c : cases) {
        TGridModel grid(8, 5, 1);
        grid.SetObject(1, 1, c.first);
        grid.SetObject(1, 4, c.last);
        EXPECT_EQ(LogTableMoveStart(grid, c.move), c.start)
            << c.first << " " << c.last << " " << static_cast<int>(c.move);
    }
}

namespace {

class LogFileView : public ::testing::Test {
protected:
    void SetUp() override {
        msgbox::resetForTest();
        // The window's captions and titles as the sample message file gives them.
        writeMessageFile(dir_.path());
        MessageTable().LoadFromFile(dir_.filePath(QStringLiteral("KVORNMSG.TXT")).toStdString());
        WorkstationIni().WriteString("Main", "Workdir", WideToAnsi(dir_.path()));
        path_ = dir_.filePath(QStringLiteral("LogKO"));
        state_.Settings.SetInt(Key("MaxSizeLog"), 3);
    }
    void TearDown() override {
        WorkstationIni().SetStrings({});
        resetMessageTableForTest();
    }

    QTemporaryDir dir_;
    QString path_;
    TBooksState state_;
};

} // namespace

TEST_F(LogFileView, SizeQuestionThenDeletionAndRewriteKeepingTheUser) {
    writeAnsi(path_,
              {QStringLiteral("^A20250915^B0^XПодбор^Cпервая^DLIB"),
               QStringLiteral("^Cвторая^DLIB"), QStringLiteral("^A20250916^BПеренос^Cтретья^DANN"),
               QStringLiteral("^Cчетвёртая^DANN")});
    TFormLookLog form(state_);
    // The grid reaches MaxSizeLog rows with the second line: OK asks again for
    // the third, Cancel switches the question off.
    msgbox::setNextAnswer(msgbox::Ok);
    msgbox::setNextAnswer(msgbox::Cancel);
    ASSERT_TRUE(form.FormShow());
    EXPECT_EQ(msgbox::shown().size(), 2);
    // Three lines, each on its own line of the box.
    EXPECT_EQ(msgbox::shown().first().text,
              QStringLiteral("Размер таблицы протокола > 3. Рекомендуется очистить.\n"
                             "Да - продолжить\nОтмена - да, больше не подавать сообщение"));
    EXPECT_TRUE(state_.LogSizeWarningAnswered);
    ASSERT_EQ(form.StringGrid1->RowCount(), 5);
    EXPECT_EQ(form.StringGrid1->Cells(1, 1), QStringLiteral("Подбор"));
    EXPECT_EQ(form.StringGrid1->Cells(1, 3), QStringLiteral("Перенос"));
    EXPECT_EQ(form.StringGrid1->Cells(0, 2), QString());
    form.show();
    if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR"))
        form.grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") +
                         QStringLiteral("/log-file.png"));

    // The third row goes; the continuation rows take the dates above them on exit.
    form.StringGrid1->FocusCell(1, 3);
    form.ButtonDel->click();
    EXPECT_EQ(form.StringGrid1->RowCount(), 4);
    msgbox::setNextAnswer(msgbox::Yes);
    form.ButtonExit->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(readAnsiLines(path_),
              (QStringList{QStringLiteral("^A20250915^B0^Cпервая^XПодбор^DLIB"),
                           QStringLiteral("^A20250915^B^Cвторая^DLIB"),
                           QStringLiteral("^A20250915^B^Cчетвёртая^DANN")}));
}

TEST_F(LogFileView, SizeQuestionComesOnceTheGridWithItsTitleRowReachesTheLimit) {
    // Two lines and their title row make the grid's three rows.
    writeAnsi(path_, {QStringLiteral("^A20250915^B1^Cодна"), QStringLiteral("^Cдве")});
    TFormLookLog form(state_);
    msgbox::setNextAnswer(msgbox::Ok);
    ASSERT_TRUE(form.FormShow());
    EXPECT_EQ(msgbox::shown().size(), 1);
    EXPECT_FALSE(state_.LogSizeWarningAnswered);
}

TEST_F(LogFileView, DeletingEverythingAsksOnExitAndTheOnlyEmptiedRowIsNotWritten) {
    writeAnsi(path_, {QStringLiteral("^A20250915^B1^Cодна^DLIB")});
    TFormLookLog form(state_);
    ASSERT_TRUE(form.FormShow());
    // The grid empties at once; the question about the file comes on exit.
    form.ButtonDelAll->click();
    EXPECT_TRUE(msgbox::shown().isEmpty());
    EXPECT_EQ(form.StringGrid1->Cells(2, 1), QString());
    // No on the rewrite question leaves the file as it was.
    msgbox::setNextAnswer(msgbox::No);
    form.ButtonExit->click();
    EXPECT_EQ(readAnsiLines(path_).size(), 1);
    ASSERT_TRUE(form.FormShow());
    form.ButtonDel->click();
    msgbox::setNextAnswer(msgbox::Yes);
    form.ButtonExit->click();
    EXPECT_TRUE(readAnsiLines(path_).isEmpty());
    EXPECT_TRUE(QFile::exists(path_));
}

// One click of the close box closes the window, after the exit step asked
// once whether to write the changed file back.
TEST_F(LogFileView, TheCloseBoxClosesAtOnceAfterOneRewriteQuestion) {
    writeAnsi(path_, {QStringLiteral("^A20250915^B1^Cодна^DLIB"),
                      QStringLiteral("^A20250916^B1^Cдве^DLIB")});
    state_.Settings.SetInt(Key("MaxSizeLog"), 10);
    TFormLookLog form(state_);
    ASSERT_TRUE(form.FormShow());
    ASSERT_TRUE(msgbox::shown().isEmpty());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.StringGrid1->FocusCell(1, 1);
    form.ButtonDel->click();
    msgbox::setNextAnswer(msgbox::Yes);
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(readAnsiLines(path_), QStringList{QStringLiteral("^A20250916^B1^Cдве^DLIB")});
}

namespace {

// Runs the step once the modal window is on screen and no request of the
// main window's timers is waiting for its answer (keys would be discarded).
void whenShown(QWidget *window, std::function<void()> step) {
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, window, step] {
        if (!window->isVisible() || IsRequestInProgressMy())
            return;
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start();
}

class LogTableView : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        msgbox::resetForTest();
        FileDialog::resetForTest();
    }
};

} // namespace

TEST_F(LogTableView, PagesTheLogDatabaseAndFiltersByTheMask) {
    data_.setIni(QStringLiteral("MAIN"), QStringLiteral("NameDbnLog"), QStringLiteral("KVLOG"));
    // The worksheet offers the date (truncated) and the user as filter columns.
    data_.writeFile(QStringLiteral("databases/KVLOG/LogShowk.wss"),
                    QStringLiteral("4\nA\nДата\nDT=\n\n0\n$\n\n\n\nv907^A\n"
                                   "B\nПользователь\nU=\n\n0\n\n\n\n\nv907^B\n"
                                   "\nОперация\n0\n\n0\n\n\n\n\nv200\n"
                                   "\nПротокол\n0\n\n0\n\n\n\n\n(v300/)\n"));
    start();
    whenShown(FormLookLog, [] {
        TFormLookLog &log = *FormLookLog;
        EXPECT_TRUE(log.PanelForTab->isVisible());
        EXPECT_TRUE(log.windowTitle().contains(QStringLiteral(" по БД KVLOG (")));
        EXPECT_EQ(log.StrgTabLink->Cells(2, 0), QStringLiteral("Пользователь"));
        int rows = 0;
        for (int r = 1; r < log.StrgTabLink->RowCount(); ++r)
            rows += log.StrgTabLink->Objects(0, r) > 0 ? 1 : 0;
        EXPECT_GT(rows, 3);
        // A record's second protocol line takes a row of its own.
        EXPECT_FALSE(log.StrgTabLink->Cells(4, 2).isEmpty());
        EXPECT_EQ(log.StrgTabLink->Cells(1, 2), QString());

        whenShown(FormMaskLog, [] {
            FormMaskLog->StrgMask->FocusCell(0, 1);
            FormMaskLog->VarEdit->setText(QStringLiteral("20250916"));
            FormMaskLog->BitBtnSet->click();
        });
        log.SpeedButtonFiltr->click();
        EXPECT_EQ(log.PanelFiltrName->text(), QStringLiteral("Дата: 20250916"));
        EXPECT_EQ(log.StrgTabLink->Cells(1, 1), QStringLiteral("20250916"));
        for (int r = 1; r < log.StrgTabLink->RowCount(); ++r) {
            const QString date = log.StrgTabLink->Cells(1, r);
            EXPECT_TRUE(date.isEmpty() || date == QStringLiteral("20250916")) << r;
        }

        // The selected record saved as a web page, named in its own folder.
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("a.b")));
        FileDialog::setNextFileName(dir.filePath(QStringLiteral("a.b/record.txt")));
        log.StrgTabLink->FocusCell(1, 1);
        log.SpeedButtonSave->click();
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.b/record.htm"))));

        if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR"))
            log.grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") +
                            QStringLiteral("/log-table.png"));
        log.ButtonExitNew->click();
    });
    form_->ToolButtonLog->click();
    EXPECT_EQ(form_->State().CurrentPaneRecord().DbName, "VUZ");
}

// A log worksheet that cannot be read closes the table view at once, and the
// pane it opened the log database in gets its own database back.
TEST_F(LogTableView, AnUnreadableWorksheetGivesThePaneItsDatabaseBack) {
    data_.setIni(QStringLiteral("MAIN"), QStringLiteral("NameDbnLog"), QStringLiteral("KVLOG"));
    data_.setIni(QStringLiteral("ENTRY"), QStringLiteral("LogWssShow"),
                 QStringLiteral("NoSuchSheet"));
    start();
    ASSERT_EQ(form_->State().CurrentPaneRecord().DbName, "VUZ");
    bool shown = false;
    // Should the window wait for the user after all, it is closed again.
    QTimer::singleShot(3000, FormLookLog, [&shown] {
        shown = FormLookLog->isVisible();
        if (shown)
            FormLookLog->ButtonExitNew->click();
    });
    form_->ToolButtonLog->click();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(FormLookLog->isVisible());
    EXPECT_EQ(form_->State().CurrentPaneRecord().DbName, "VUZ");
}

// Without a worksheet to show the table, the window still names the log
// database and its highest record number, and opens no database in the pane.
TEST_F(LogTableView, WithoutAWorksheetTheCaptionNamesTheLogDatabase) {
    data_.setIni(QStringLiteral("MAIN"), QStringLiteral("NameDbnLog"), QStringLiteral("KVLOG"));
    data_.setIni(QStringLiteral("ENTRY"), QStringLiteral("LogWssShow"), QString());
    start();
    QString caption;
    whenShown(FormLookLog, [&caption] {
        caption = FormLookLog->windowTitle();
        FormLookLog->ButtonExitNew->click();
    });
    form_->ToolButtonLog->click();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(" по БД KVLOG \\((\\d+)\\)$")).match(caption);
    ASSERT_TRUE(match.hasMatch()) << caption.toStdString();
    EXPECT_GT(match.captured(1).toInt(), 0);
    EXPECT_EQ(form_->State().CurrentPaneRecord().DbName, "VUZ");
}

namespace {

struct LogFakeViewer : TRecordViewer {
    std::vector<std::string> calls;
    void ShowRecords(int viewMode, const std::string &) override {
        calls.push_back("show " + std::to_string(viewMode));
    }
    void Raise() override {}
    void Close() override {}
    void ShowText(const TStringList &) override {}
    void HideReaderBookAnalogButtons() override { calls.push_back("hide"); }
    void ShowRecordsModal(const std::string &database, const TStringList &,
                          TStringList *) override {
        calls.push_back("modal " + database);
    }
};

void pressKey(TMyAdvStringGrid *grid, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &press);
}

} // namespace

TEST_F(LogTableView, KeysPageThroughALogOfManyPagesAndRowsComeInMarkedWhenAllAre) {
    data_.setIni(QStringLiteral("MAIN"), QStringLiteral("NameDbnLog"), QStringLiteral("KVLOG"));
    // 60 operations, one table row each; the first user's name is too long for its column.
    QString records;
    for (int mfn = 1; mfn <= 60; ++mfn)
        records += QStringLiteral("MFN=%1\n920#K\n907#^A%2^B%3\n200#Операция %1\n"
                                  "300#Строка протокола %1\n\n")
                       .arg(mfn)
                       .arg(QDate(2025, 9, 1).addDays(mfn).toString(QStringLiteral("yyyyMMdd")))
                       .arg(mfn == 1 ? QStringLiteral("БИБЛИОТЕКАРЬ-КАТАЛОГИЗАТОР") : "ANN");
    data_.writeFile(QStringLiteral("records/KVLOG.txt"), records);
    start();
    LogFakeViewer viewer;
    TSubsystems subsystems = form_->Subsystems();
    subsystems.Viewer = &viewer;
    form_->SetSubsystems(subsystems);
    TBooksState &state = form_->State();
    // The link pane's refill after the start-up clears its marks: it ends first.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !form_->TimerScroll->isActive() && !IsRequestInProgressMy(); }));
    bool paged = false;
    whenShown(FormLookLog, [&] {
        state.Marks[kLinkPane].AllMarked = 1;
        TFormLookLog &log = *FormLookLog;
        TMyAdvStringGrid *grid = log.StrgTabLink;
        const int last = grid->RowCount() - 1;
        // The grid shows fewer rows than a portion holds (two pages), the log many portions.
        ASSERT_GE(last, 3);
        ASSERT_LT(2 * last, 60);
        const auto first = [grid] { return grid->Objects(1, 1); };
        const TPaneMarks &marks = state.Marks[kLinkPane];
        const auto listed = [&marks](int mfn) { return marks.MarkedMfns.IndexOf(mfn) >= 0; };

        // Page Down away from the last row only selects it; on it, the page starts there.
        grid->FocusCell(1, 2);
        pressKey(grid, Qt::Key_PageDown);
        EXPECT_EQ(first(), 0);
        EXPECT_EQ(grid->Row(), last);
        pressKey(grid, Qt::Key_PageDown);
        EXPECT_EQ(first(), last - 1);
        EXPECT_EQ(grid->Row(), last);
        // Down on the last row brings one row in: marked, its record listed.
        {
            const QSignalBlocker quiet(log.FindKeyLink);
            log.FindKeyLink->setText(QStringLiteral("2025"));
        }
        pressKey(grid, Qt::Key_Down);
        EXPECT_EQ(first(), last);
        EXPECT_EQ(grid->Cells(0, last), QStringLiteral("1"));
        EXPECT_TRUE(listed(grid->Objects(0, last)));
        EXPECT_TRUE(log.FindKeyLink->text().isEmpty());
        // Up inside the page moves the selection only; on row 1 it reads one row back.
        grid->FocusCell(1, 2);
        pressKey(grid, Qt::Key_Up);
        EXPECT_EQ(grid->Row(), 1);
        EXPECT_EQ(first(), last);
        pressKey(grid, Qt::Key_Up);
        EXPECT_EQ(first(), last - 1);
        EXPECT_TRUE(listed(grid->Objects(0, 1)));
        // Page Up on row 1 goes back a page, not before the first row.
        pressKey(grid, Qt::Key_PageUp);
        EXPECT_EQ(first(), 0);
        EXPECT_FALSE(log.LinkTabPrevButton->isEnabled());

        // Page Down to the end: the last record shows, then the keys read nothing more.
        grid->FocusCell(1, last);
        for (int i = 0; i < 60 && grid->Objects(1, last) > 0; ++i)
            pressKey(grid, Qt::Key_PageDown);
        EXPECT_FALSE(log.LinkTabNextButton->isEnabled());
        const int end = first();
        bool lastRecordShown = false;
        for (int r = 1; r <= last; ++r)
            lastRecordShown |= grid->Objects(0, r) == 60;
        EXPECT_TRUE(lastRecordShown);
        pressKey(grid, Qt::Key_Down);
        EXPECT_EQ(first(), end);
        pressKey(grid, Qt::Key_Home);
        EXPECT_EQ(first(), 0);
        EXPECT_EQ(grid->Row(), 1);

        // A clipped cell shows its whole text as the hint; the mark column's fits.
        EXPECT_EQ(HintUnderMouse(grid, 2, 1), QStringLiteral("БИБЛИОТЕКАРЬ-КАТАЛОГИЗАТОР"));
        EXPECT_EQ(HintUnderMouse(grid, 0, 1), QString());

        // The paging buttons go on paging while held; the next button's
        // steps come while its clicks keep coming.
        EXPECT_TRUE(RepeatsWhileHeld(log.LinkTabNextButton));
        const auto idle = [&log] {
            return !IsRequestInProgressMy() && !log.NextButtonTimer->isActive();
        };
        ASSERT_TRUE(QTest::qWaitFor(idle));
        const int held = first();
        EXPECT_TRUE(MovesWhileHeld(log.LinkTabNextButton, [&] { return first() >= held + 2; }));
        ASSERT_TRUE(QTest::qWaitFor(idle));
        grid->FocusCell(1, last);
        for (int page = 0; page < 3; ++page)
            pressKey(grid, Qt::Key_PageDown);
        EXPECT_TRUE(RepeatsWhileHeld(log.LinkTabPrevButton));
        ASSERT_TRUE(QTest::qWaitFor([] { return !IsRequestInProgressMy(); }));
        pressKey(grid, Qt::Key_Home);

        // The record is shown without the buttons that mean nothing for a log record.
        log.SpeedButtonLook->click();
        EXPECT_EQ(viewer.calls, (std::vector<std::string>{"hide", "modal KVLOG"}));
        paged = true;
        log.ButtonExitNew->click();
    });
    form_->ToolButtonLog->click();
    EXPECT_TRUE(paged);
}

// The table view pages with the link pane's query, row format and reading
// state; closed, it gives them back, so the link table pages through its own
// records again and not through the log's.
TEST_F(LogTableView, ClosedItGivesTheLinkTableItsQueryAndRecordsBack) {
    data_.setIni(QStringLiteral("MAIN"), QStringLiteral("NameDbnLog"), QStringLiteral("KVLOG"));
    useContingentLinkTable(QStringLiteral("v68^A"));
    start();
    form_->resize(1000, 640);
    showTerms({QStringLiteral("Математический анализ")});
    form_->StrG1->FocusCell(2, 1);
    ASSERT_TRUE(linkRefillEnded());
    TMyAdvStringGrid *table = form_->StrgTabLink;
    ASSERT_TRUE(table->isVisible());
    ASSERT_GT(table->Objects(0, 1), 0);
    // A key in the link table makes its pane the current one.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Right);
    TBooksState &state = form_->State();
    ASSERT_EQ(state.CurrentPane, kLinkPane);
    const std::string query = state.Link.Query.Text();
    const std::string rowFormat = state.Views.LinkRowFormat;
    const int keyColumn = state.Link.KeyColumn;
    const std::vector<std::string> rows = textsOf(state.Pane(kLinkPane).TableRows);
    std::set<int> records;
    for (int i = 0; i < state.Pane(kLinkPane).TableRows.Count(); ++i)
        records.insert(state.Pane(kLinkPane).TableRows.Objects(i));
    ASSERT_FALSE(rows.empty());

    bool shown = false;
    whenShown(FormLookLog, [&shown] {
        shown = FormLookLog->StrgTabLink->Objects(0, 1) > 0;
        FormLookLog->ButtonExitNew->click();
    });
    form_->ToolButtonLog->click();
    ASSERT_TRUE(shown);
    EXPECT_EQ(state.CurrentPaneRecord().DbName, "VUZ");
    EXPECT_EQ(state.Link.Query.Text(), query);
    EXPECT_EQ(state.Views.LinkRowFormat, rowFormat);
    EXPECT_EQ(state.Link.KeyColumn, keyColumn);
    EXPECT_EQ(textsOf(state.Pane(kLinkPane).TableRows), rows);
    // The next page of the link table shows the discipline's contingents.
    form_->LinkTabPrevButtonClick();
    for (int r = 1; r < table->RowCount(); ++r) {
        if (table->Objects(0, r) != 0) {
            EXPECT_TRUE(records.count(table->Objects(0, r))) << r;
        }
    }
    EXPECT_GT(table->Objects(0, 1), 0);
}

namespace {

// A record viewer whose window shows without waiting, or modally.
struct WindowViewer : TRecordViewer {
    WindowViewer() {
        window.setObjectName(QStringLiteral("RecordViewer"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(&button);
        QObject::connect(&button, &QPushButton::clicked, [this] { ++clicks; });
    }
    void ShowRecords(int, const std::string &) override { window.show(); }
    void ShowRecordsModal(const std::string &database, const TStringList &mfns,
                          TStringList *) override {
        shownDatabase = database;
        shownMfns = textsOf(mfns);
        window.exec();
    }
    void Raise() override {}
    void Close() override { window.close(); }
    void ShowText(const TStringList &) override {}
    void HideReaderBookAnalogButtons() override {}
    QDialog window;
    QPushButton button{QStringLiteral("Далее")};
    int clicks = 0;
    std::string shownDatabase;
    std::vector<std::string> shownMfns;
};

} // namespace

// The record opened from the modal log viewer takes the user's clicks.
TEST_F(LogTableView, ItsRecordViewerTakesAClick) {
    data_.setIni(QStringLiteral("MAIN"), QStringLiteral("NameDbnLog"), QStringLiteral("KVLOG"));
    start();
    WindowViewer viewer;
    TSubsystems subsystems = form_->Subsystems();
    subsystems.Viewer = &viewer;
    form_->SetSubsystems(subsystems);
    int mfn = 0;
    whenShown(FormLookLog, [&] {
        TFormLookLog &log = *FormLookLog;
        log.StrgTabLink->FocusCell(1, 1);
        mfn = log.StrgTabLink->Objects(0, 1);
        whenShown(&viewer.window, [&viewer] {
            // A click through the window system, which a modal window above blocks.
            QTest::mouseClick(viewer.window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              viewer.button.geometry().center());
            viewer.window.close();
        });
        log.SpeedButtonLook->click();
        ASSERT_TRUE(QTest::qWaitFor([&viewer] { return !viewer.window.isVisible(); }, 5000));
        log.ButtonExitNew->click();
    });
    form_->ToolButtonLog->click();
    ASSERT_GT(mfn, 0);
    EXPECT_EQ(viewer.clicks, 1);
    EXPECT_EQ(viewer.shownDatabase, "KVLOG");
    EXPECT_EQ(viewer.shownMfns, (std::vector<std::string>{"1", std::to_string(mfn)}));
}

// The table's columns and rows are laid out again at every size of the window.
TEST_F(LogTableView, TheTableFillsTheWindowAtEverySize) {
    data_.setIni(QStringLiteral("MAIN"), QStringLiteral("NameDbnLog"), QStringLiteral("KVLOG"));
    QString records;
    for (int mfn = 1; mfn <= 60; ++mfn)
        records += QStringLiteral("MFN=%1\n920#K\n907#^A2025%2^BANN\n200#Операция %1\n"
                                  "300#Строка %1\n\n")
                       .arg(mfn)
                       .arg(1000 + mfn);
    data_.writeFile(QStringLiteral("records/KVLOG.txt"), records);
    start();
    bool checked = false;
    whenShown(FormLookLog, [&checked] {
        TFormLookLog &log = *FormLookLog;
        TMyAdvStringGrid *grid = log.StrgTabLink;
        const auto fills = [grid] {
            int height = 0;
            for (int r = 0; r < grid->RowCount(); ++r)
                height += grid->rowHeight(r);
            int width = 0;
            for (int c = 0; c < grid->ColCount(); ++c)
                width += grid->columnWidth(c);
            return height == grid->viewport()->height() && width + 8 == grid->viewport()->width() &&
                   grid->Objects(0, 1) > 0 && grid->Objects(0, grid->RowCount() - 1) > 0;
        };
        const auto sizes = [grid] {
            int height = 0;
            for (int r = 0; r < grid->RowCount(); ++r)
                height += grid->rowHeight(r);
            int width = 0;
            for (int c = 0; c < grid->ColCount(); ++c)
                width += grid->columnWidth(c);
            return QStringLiteral("%1 rows of %2 in %3; columns %4 in %5; first %6, last %7")
                .arg(grid->RowCount())
                .arg(height)
                .arg(grid->viewport()->height())
                .arg(width)
                .arg(grid->viewport()->width())
                .arg(grid->Objects(0, 1))
                .arg(grid->Objects(0, grid->RowCount() - 1))
                .toStdString();
        };
        EXPECT_TRUE(QTest::qWaitFor(fills, 2000)) << sizes();
        const int rows = grid->RowCount();
        for (const QSize size : {QSize(1100, 760), QSize(700, 380)}) {
            log.resize(size);
            EXPECT_TRUE(QTest::qWaitFor(fills, 2000))
                << size.width() << "x" << size.height() << ": " << sizes();
        }
        EXPECT_LT(grid->RowCount(), rows);
        checked = true;
        log.ButtonExitNew->click();
    });
    form_->ToolButtonLog->click();
    EXPECT_TRUE(checked);
}

TEST_F(LogFileView, TheProtocolColumnTakesTheRestOfTheWidth) {
    writeAnsi(path_, {QStringLiteral("^A20250915^B1^Cодна^DLIB")});
    TFormLookLog form(state_);
    ASSERT_TRUE(form.FormShow());
    form.show();
    TMyAdvStringGrid *grid = form.StringGrid1;
    const auto rest = [grid] {
        return grid->viewport()->width() - grid->columnWidth(0) - grid->columnWidth(1) - 4;
    };
    for (const int width : {1100, 700}) {
        form.resize(width, 400);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return grid->columnWidth(2) == std::max(300, rest()); }, 2000))
            << width << ": " << grid->columnWidth(2) << " of " << rest();
    }
    EXPECT_EQ(grid->columnWidth(3), 0);
}

TEST(LogViewerHints, WholeTextOfClippedCellsInTheFileGridAndTheFilter) {
    TBooksState state;
    TFormLookLog log(state);
    log.show();
    const QString longText = QStringLiteral("Перенос данных в БД KVCAT, задание LinkDisc.gbl");
    log.StringGrid1->SetCellText(1, 1, longText);
    log.StringGrid1->SetCellText(0, 1, QStringLiteral("1"));
    EXPECT_EQ(HintUnderMouse(log.StringGrid1, 1, 1), longText);
    EXPECT_EQ(HintUnderMouse(log.StringGrid1, 0, 1), QString());

    TFormMaskLog mask;
    mask.SetTitles({QStringLiteral("Дата"), QStringLiteral("Пользователь")});
    mask.show();
    mask.StrgMask->setColumnWidth(1, 40);
    EXPECT_EQ(HintUnderMouse(mask.StrgMask, 1, 0), QStringLiteral("Пользователь"));
    EXPECT_EQ(HintUnderMouse(mask.StrgMask, 0, 0), QString());
}

TEST(LogViewerTexts, FitAtSmallAndLargeFonts) {
    TBooksState state;
    for (int fontSize : {1, 4}) {
        FontSizeScope scope(fontSize);
        TFormLookLog log(state);
        EXPECT_TEXTS_FIT(log);
        log.Panel1->hide();
        log.PanelForTab->show();
        EXPECT_TEXTS_FIT(log);
        TFormMaskLog mask;
        mask.SetTitles({QStringLiteral("Дата"), QStringLiteral("Пользователь")});
        EXPECT_TEXTS_FIT(mask);
    }
}

// Resizing the filter dialog makes the first column current, with the value
// editor over it; a value typed into another column stays in that column's
// cell, so the filter the viewer builds from the dialog is the same.
TEST(LogFilterDialog, AResizeMovesTheEditorToTheFirstColumnKeepingWhatWasTyped) {
    TFormMaskLog dialog;
    dialog.SetTitles({QStringLiteral("Дата"), QStringLiteral("Операция"),
                      QStringLiteral("Пользователь")});
    dialog.show();
    QTest::keyClicks(dialog.VarEdit, QStringLiteral("20250916"));
    QTest::mouseClick(dialog.StrgMask->viewport(), Qt::LeftButton, {},
                      dialog.StrgMask->CellRect(2, 1).center());
    ASSERT_EQ(dialog.StrgMask->Col(), 2);
    QTest::keyClicks(dialog.VarEdit, QStringLiteral("IVANOV"));
    const QStringList typed{QStringLiteral("20250916"), QString(), QStringLiteral("IVANOV")};
    ASSERT_EQ(dialog.Values(), typed);

    dialog.resize(dialog.width() + 120, dialog.height());
    EXPECT_EQ(dialog.StrgMask->Col(), 0);
    EXPECT_EQ(dialog.VarEdit->geometry().topLeft(), dialog.StrgMask->CellRect(0, 1).topLeft());
    EXPECT_EQ(dialog.VarEdit->text(), QStringLiteral("20250916"));
    EXPECT_EQ(dialog.Values(), typed);
    const auto ansi = [](const char *text) { return WideToAnsi(QString::fromUtf8(text)); };
    const std::vector<TLogColumn> columns{{"A", ansi("Дата"), "DT=", "$", "v907^A"},
                                          {"O", ansi("Операция"), "1", "", "v200"},
                                          {"B", ansi("Пользователь"), "U=", "", "v907^B"}};
    const TLogFilter filter = BuildLogFilter(columns, dialog.Values());
    EXPECT_EQ(filter.SearchAdditions.Text(), "\"DT=20250916$\"*\"U=IVANOV\"");
    EXPECT_EQ(filter.InWords, QStringLiteral("Дата: 20250916; Пользователь: IVANOV"));
}
